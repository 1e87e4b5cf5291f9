// Star tables read by the names they are given and by the sizes their files can hold: file
// names that CFITSIO's file-name syntax would read as more (filters, extensions, URLs,
// standard input, compressed files), gzip-compressed FITS, headers and VOTable fields
// that promise more than their files hold, unsigned 64-bit integers, and names with quotes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/outputfile.h"
#include "common/runengine.h"
#include "common/tableformats.h"
#include "common/tablemapping.h"
#include "fitsfixture.h"
#include "testutil.h"

using namespace quorvel;

namespace {

namespace fs = std::filesystem;
using testutil::fitscolumn;
using testutil::makefits;
using testutil::putbig;

// A Strömgren table of three stars whose names begin with `tag`.
std::string stromgrenfits(const std::string& tag) {
    return makefits({{"Name", 'A', 16, {}, {tag + " 1", tag + " 2", tag + " 3"}, ""},
                     {"Vmag", 'E', 1, {5.5, 6.5, 7.5}, {}, ""},
                     {"b-y", 'E', 1, {0.25, 0.5, 0.125}, {}, ""},
                     {"m1", 'E', 1, {0.2, 0.15, 0.1}, {}, ""},
                     {"c1", 'E', 1, {0.9, 0.4, 0.3}, {}, ""}},
                    3);
}

std::string stromgrenvot(const std::string& tag) {
    return "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE>"
           "<FIELD name=\"Name\" datatype=\"char\" arraysize=\"*\"/>"
           "<FIELD name=\"V\" datatype=\"float\"/><FIELD name=\"b-y\" datatype=\"float\"/>"
           "<FIELD name=\"m1\" datatype=\"float\"/><FIELD name=\"c1\" datatype=\"float\"/>"
           "<DATA><TABLEDATA><TR><TD>" +
           tag +
           " 1</TD><TD>5.5</TD><TD>0.25</TD><TD>0.2</TD><TD>0.9</TD></TR>"
           "</TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n";
}

std::string stromgrentsv(const std::string& tag) {
    return "Name\tV\tb-y\tm1\tc1\n" + tag + " 1\t5.5\t0.25\t0.2\t0.9\n";
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        files[rel] = e.is_regular_file() ? testutil::readfile(e.path().string()) : "<folder>";
    }
    return files;
}

// The names of the stars of a table, or the error that stopped it.
std::vector<std::string> names(const std::string& path, std::string& error) {
    std::vector<std::string> out;
    error.clear();
    auto reader = opentablereader(path, tablesystem::stromgren, "", error);
    if (!reader) return out;
    row r;
    while (reader->next(r)) out.push_back(r[1]);
    error = reader->error();
    return out;
}

// The current folder for the life of the object.
class inside {
  public:
    explicit inside(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
    ~inside() { fs::current_path(saved_); }

  private:
    fs::path saved_;
};

// Writes a file, making the folders of its name.
void put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path().empty() ? fs::path(".") : file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string base64(const std::string& bytes) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t k = 0;
    for (; k + 2 < bytes.size(); k += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[k]) << 16) |
                           (static_cast<unsigned char>(bytes[k + 1]) << 8) |
                           static_cast<unsigned char>(bytes[k + 2]);
        for (int s = 18; s >= 0; s -= 6) out += a[(v >> s) & 63];
    }
    if (bytes.size() - k == 1) {
        const unsigned v = static_cast<unsigned char>(bytes[k]) << 16;
        out += std::string() + a[(v >> 18) & 63] + a[(v >> 12) & 63] + "==";
    } else if (bytes.size() - k == 2) {
        const unsigned v = (static_cast<unsigned char>(bytes[k]) << 16) |
                           (static_cast<unsigned char>(bytes[k + 1]) << 8);
        out += std::string() + a[(v >> 18) & 63] + a[(v >> 12) & 63] + a[(v >> 6) & 63] + "=";
    }
    return out;
}

// A VOTable of the given FIELDs whose data is the binary stream `bytes`.
std::string binaryvot(const std::string& fields, const std::string& bytes,
                      const char* tag = "BINARY") {
    return std::string("<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE>") + fields + "<DATA><" +
           tag + "><STREAM encoding=\"base64\">" + base64(bytes) + "</STREAM></" + tag +
           "></DATA></TABLE></RESOURCE></VOTABLE>\n";
}

const char* const vfields =
    "<FIELD name=\"V\" datatype=\"float\"/><FIELD name=\"b-y\" datatype=\"float\"/>"
    "<FIELD name=\"m1\" datatype=\"float\"/><FIELD name=\"c1\" datatype=\"float\"/>";

std::string fourfloats() {
    std::string s;
    for (const float v : {5.5f, 0.25f, 0.2f, 0.9f}) putbig(s, v);
    return s;
}

// The card "KEY     = value" of a FITS header replaced by one with another value.
std::string withcard(std::string fits, const std::string& key, const std::string& value) {
    const std::string card = testutil::fitscard(key, value);
    for (std::size_t at = 0; at + 80 <= fits.size(); at += 80) {
        if (fits.compare(at, 8, card, 0, 8) == 0) {
            fits.replace(at, 80, card);
            return fits;
        }
    }
    ADD_FAILURE() << "no card " << key;
    return fits;
}

// The table header of a FITS file (its second HDU) with one more card before its END.
std::string withextracard(std::string fits, const std::string& key, const std::string& value) {
    const std::string end = std::string("END").append(77, ' ');
    const std::size_t at = fits.find(end, 2880);
    if (at == std::string::npos || at % 80 != 0) {
        ADD_FAILURE() << "no END";
        return fits;
    }
    fits.replace(at, 160, testutil::fitscard(key, value) + end);
    return fits;
}

// A primary image of the given BITPIX and axes before the table of a FITS file.
std::string withimage(const std::string& fits, const std::string& bitpix,
                      const std::vector<std::string>& axes,
                      const std::vector<std::pair<std::string, std::string>>& more = {}) {
    std::string h = testutil::fitscard("SIMPLE", "T") + testutil::fitscard("BITPIX", bitpix) +
                    testutil::fitscard("NAXIS", std::to_string(axes.size()));
    for (std::size_t k = 0; k < axes.size(); ++k)
        h += testutil::fitscard("NAXIS" + std::to_string(k + 1), axes[k]);
    for (const auto& [key, value] : more) h += testutil::fitscard(key, value);
    h += testutil::fitscard("EXTEND", "T") + std::string("END").append(77, ' ');
    testutil::fitspad(h, ' ');
    return h + fits.substr(2880);
}

// Address space limited to what the process has now and `more` bytes, for the life of
// the object: an allocation beyond it fails. Nothing under AddressSanitizer, which
// reserves far more address space than it uses.
class addresslimit {
  public:
    explicit addresslimit(std::size_t more) {
#if defined(__SANITIZE_ADDRESS__)
        (void)more;
#else
        std::ifstream status("/proc/self/status");
        std::string line;
        std::size_t kb = 0;
        while (std::getline(status, line)) {
            if (line.rfind("VmSize:", 0) == 0) kb = std::stoul(line.substr(7));
        }
        if (kb == 0 || ::getrlimit(RLIMIT_AS, &saved_) != 0) return;
        rlimit limited = saved_;
        limited.rlim_cur = kb * 1024 + more;
        set_ = ::setrlimit(RLIMIT_AS, &limited) == 0;
#endif
    }
    ~addresslimit() {
        if (set_) ::setrlimit(RLIMIT_AS, &saved_);
    }

  private:
    rlimit saved_{};
    bool set_ = false;
};

}  // namespace

TEST(TableReaderNames, EveryNameIsTheFileOfThatName) {
    // Each name means the file of exactly that name: it is read, or it is a "Cannot open"
    // naming it; no other file is created, changed or read (decoys of the names CFITSIO's
    // syntax would make of it lie beside it, holding other stars).
    const struct {
        const char* name;
        char kind;  // 'f' FITS, 'v' VOTable, 't' tab-separated, '-' no such file
    } cases[] = {
        {"cat.fits+1", 'f'},
        {"cat(!notes.csv)", 'f'},
        {"evil(!/abs/path)/x.fits", 'f'},
        {"stdin_cat.fits", 'f'},
        {"STDIN.fits", 'f'},
        {"Stdin", 'f'},
        {"cat.fits[1][@secret.txt]", 'f'},
        {"cat.fits[1:2,3]", 'f'},
        {"http://example.invalid/cat.fits", 'f'},
        {"file:cat.fits", 'f'},
        {"mem://cat.fits", '-'},
        {"ftp://example.invalid/cat.fits", '-'},
        {"run[2024]/cat.fits", 'f'},
        {" cat.fits", 'f'},
        {"~/cat.fits", 'f'},
        {"gone.fits", '-'},  // gone.fits.gz beside it is not read in its place
        {"cat.vot[1]", 'v'},
        {" cat.tsv", 't'},
        {"stdin.vot", 'v'},
    };
    testutil::scratchdir dir;
    const inside here(dir.path());
    put("cat.fits", stromgrenfits("decoy"));
    put("cat.fits.gz", testutil::gzipstored(stromgrenfits("decoy")));
    put("gone.fits.gz", testutil::gzipstored(stromgrenfits("decoy")));
    put("cat.vot", stromgrenvot("decoy"));
    put("cat.tsv", stromgrentsv("decoy"));
    put("cat", stromgrenfits("decoy"));
    put("notes.csv", "Name,V\nHD 1,5\n");
    put("secret.txt", "secret\n");
    put("evil", stromgrenfits("decoy"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string real = c.kind == 'v'   ? stromgrenvot("real")
                                 : c.kind == 't' ? stromgrentsv("real")
                                                 : stromgrenfits("real");
        if (c.kind != '-') put(c.name, real);
        const auto before = snapshot(dir.path());
        std::string error;
        const auto stars = names(c.name, error);
        EXPECT_EQ(snapshot(dir.path()), before);
        if (c.kind == '-') {
            EXPECT_TRUE(stars.empty());
            EXPECT_NE(error.find("Cannot open \"" + std::string(c.name) + "\""), std::string::npos)
                << error;
            continue;
        }
        EXPECT_EQ(error, "");
        ASSERT_FALSE(stars.empty());
        for (const auto& s : stars) EXPECT_EQ(s.substr(0, 5), "real ");
        // The reader's file is the file of that name.
        auto reader = opentablereader(c.name, tablesystem::stromgren, "", error);
        ASSERT_TRUE(reader) << error;
        EXPECT_TRUE(reader->identity().same(fileidofpath(c.name)));
        fs::remove(c.name);
    }
    // A name longer than CFITSIO's 1024 characters.
    fs::path deep;
    for (int k = 0; k < 12; ++k) deep /= std::string(100, static_cast<char>('a' + k));
    deep /= "cat.fits";
    put(deep, stromgrenfits("real"));
    std::string error;
    EXPECT_EQ(names(deep.string(), error).size(), 3u) << error;
}

TEST(TableReaderNames, GzipFitsUnderAnyNameAndOtherCompressions) {
    // gzip content reads as its table whatever its name (several members too); one cut
    // short or damaged, and the compressions that are not read, are errors naming the file;
    // the reader's identity is the compressed file's.
    testutil::scratchdir dir;
    const std::string table = stromgrenfits("packed");
    const std::string packed = testutil::gzipstored(table);
    const std::string members =
        testutil::gzipstored(table.substr(0, 4000)) + testutil::gzipstored(table.substr(4000));
    std::string damaged = packed;
    damaged[damaged.size() - 6] ^= 0x55;  // the CRC
    // A table of 100 000 bytes of rows: its gzip check comes long after the rows end.
    std::vector<fitscolumn> many = {{"Name", 'A', 4, {}, {}, ""},
                                    {"Vmag", 'E', 1, {}, {}, ""},
                                    {"b-y", 'E', 1, {}, {}, ""},
                                    {"m1", 'E', 1, {}, {}, ""},
                                    {"c1", 'E', 1, {}, {}, ""}};
    for (int k = 0; k < 5000; ++k) {
        many[0].texts.push_back(std::to_string(k));
        for (std::size_t c = 1; c < 5; ++c) many[c].numbers.push_back(0.5);
    }
    std::string bigdamaged = testutil::gzipstored(makefits(many, 5000));
    bigdamaged[bigdamaged.size() - 6] ^= 0x55;
    std::string error;
    for (const char* name : {"cat.fits.gz", "catalogue.dat", "cat.fits"}) {
        const auto path = dir.write(name, packed);
        EXPECT_EQ(names(path, error).size(), 3u) << name << ": " << error;
        EXPECT_EQ(error, "");
        auto reader = opentablereader(path, tablesystem::stromgren, "", error);
        ASSERT_TRUE(reader) << error;
        EXPECT_TRUE(reader->identity().same(fileidofpath(path)));
    }
    EXPECT_EQ(names(dir.write("members.fits.gz", members), error).size(), 3u) << error;
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } broken[] = {
        {"cut.fits.gz", packed.substr(0, packed.size() / 2), "is cut short"},
        {"crc.fits.gz", damaged, "is damaged"},
        {"bigcrc.fits.gz", bigdamaged, "is damaged"},
        {"csv.fits.gz", testutil::gzipstored("Name,V\nHD 1,5\n"), "holds no FITS file"},
        {"csv.gz", testutil::gzipstored("Name,V\nHD 1,5\n"), "holds no FITS table"},
        {"cat.fits.Z", std::string("\x1f\x9d\x90SIMPLE", 9), "Unix compress"},
        {"cat.fits.zip", "PK\3\4" + std::string(40, '\0'), "compressed with zip"},
        {"cat.fits.bz2", "BZh91AY&SY" + std::string(40, '\0'), "compressed with bzip2"},
        {"twice.fits.gz", testutil::gzipstored(packed), "compressed with gzip inside"},
    };
    for (const auto& b : broken) {
        const auto path = dir.write(b.name, b.bytes);
        const auto stars = names(path, error);
        EXPECT_TRUE(stars.empty()) << b.name;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.name << ": " << error;
        EXPECT_NE(error.find(path), std::string::npos) << b.name << ": " << error;
    }
}

TEST(FitsTableSizes, SizesBeyondTheRowOrTheFileAreNamedErrors) {
    // Sizes a header gives that its file cannot hold: each a named error at once, without
    // an allocation of what the header asks for.
    const std::string good = stromgrenfits("HD");
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"NAXIS2 of 10^15 rows", withcard(good, "NAXIS2", "1000000000000000"), "is cut short"},
        {"NAXIS1 of 10^15 bytes", withcard(good, "NAXIS1", "1000000000000000"), "is cut short"},
        {"rows beyond 2^64 bytes",
         withcard(withcard(good, "NAXIS1", "4611686018427387904"), "NAXIS2", "8"),
         "larger than any file"},
        {"negative NAXIS2", withcard(good, "NAXIS2", "-3"), "NAXIS2 = -3"},
        {"NAXIS2 not a number", withcard(good, "NAXIS2", "'many'"), "which is not a size"},
        {"rows of no bytes", withcard(withcard(good, "NAXIS1", "0"), "NAXIS2", "1000000000"),
         "rows of no bytes"},
        {"heap beyond the file", withcard(good, "PCOUNT", "1000000000000"), "is cut short"},
        {"THEAP outside the data", withextracard(good, "THEAP", "10"), "THEAP = 10"},
        // CFITSIO copies a column name into 70 bytes: one of 70 characters without quotes
        // overran them (fuzz/findings/tables-cfitsio-ttype70).
        {"unquoted column name filling its card", withcard(good, "TTYPE2", std::string(70, 'x')),
         "has TTYPE2 in HDU 2 without quotes"},
        {"and with no blank after its =",
         withcard(good, "TTYPE2", std::string(70, 'x')).replace(2880 + 10 * 80 + 9, 1, "y"),
         "has TTYPE2 in HDU 2 without quotes"},
        {"a size with no blank after its =",
         std::string(good).replace(2880 + 4 * 80, 80,
                                   std::string("NAXIS2  =1000000000").append(61, ' ')),
         "is cut short"},
        {"TFORM repeat beyond the row", withcard(good, "TFORM1", "'2000000000A'"), "NAXIS1 = 32"},
        // 4 x (2^62 + 1) bytes wrap to 4 in CFITSIO's sum of the columns' widths.
        {"TFORM repeat beyond 2^64 bytes", withcard(good, "TFORM2", "'4611686018427387905E'"),
         "TFORM2 = '4611686018427387905E'"},
        {"image data beyond 2^64 bytes", withimage(good, "16", {"4294967296", "4294967296"}),
         "larger than any file"},
        {"image data beyond the file", withimage(good, "-64", {"1000000", "1000"}),
         "has a header cut short in HDU 2"},
        {"random groups beyond the file",
         withimage(good, "8", {"0", "3"},
                   {{"GROUPS", "T"}, {"PCOUNT", "2"}, {"GCOUNT", "1000000000000"}}),
         "has a header cut short in HDU 2"},
    };
    testutil::scratchdir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir.write("bad.fits", c.bytes);
        std::string error;
        std::vector<std::string> stars;
        {
            const addresslimit limit(512u << 20);
            stars = names(path, error);
        }
        EXPECT_TRUE(stars.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    // A TNULL its column's type cannot hold, in a used column.
    auto cols = std::vector<fitscolumn>{
        {"Name", 'A', 8, {}, {"HD 1"}, ""}, {"Vmag", 'E', 1, {5.5}, {}, ""},
        {"b-y", 'E', 1, {0.25}, {}, ""},    {"m1", 'E', 1, {0.2}, {}, ""},
        {"c1", 'E', 1, {0.9}, {}, ""},      {"vsini", 'B', 1, {12}, {}, "300"}};
    std::string error;
    EXPECT_TRUE(names(dir.write("tnull.fits", makefits(cols, 1)), error).empty());
    EXPECT_NE(error.find("TNULL6 = 300"), std::string::npos) << error;
}

TEST(VOTableSizes, FieldSizesBeyondTheRecordOrTheFileAreNamedErrors) {
    // A unicodeChar name of 2^63 + 1 elements: count * 2 wrapped to 2 bytes once, and the
    // name was filled from the bytes after the record. Now every size a FIELD or the stream
    // gives is checked before it is used.
    std::string name;
    putbig(name, static_cast<std::uint16_t>('H'));
    putbig(name, static_cast<std::uint16_t>('D'));
    const std::string wrapped =
        "<FIELD name=\"Name\" datatype=\"unicodeChar\" arraysize=\"9223372036854775809\"/>";
    std::string huge;  // a variable count the rest of the file cannot hold
    putbig(huge, std::uint32_t{0xFFFFFFF0u});
    const struct {
        const char* what;
        std::string doc;
        const char* says;
    } cases[] = {
        {"unicodeChar count wrapping", binaryvot(wrapped + vfields, name + fourfloats()),
         "arraysize=\"9223372036854775809\""},
        {"BINARY2 too",
         binaryvot(wrapped + vfields, std::string(1, '\0') + name + fourfloats(), "BINARY2"),
         "arraysize=\"9223372036854775809\""},
        {"product beyond 64 bits",
         binaryvot("<FIELD name=\"Name\" datatype=\"char\" arraysize=\"4294967296x4294967296\"/>" +
                       std::string(vfields),
                   "HD" + fourfloats()),
         "arraysize=\"4294967296x4294967296\""},
        {"record larger than the file",
         binaryvot("<FIELD name=\"Name\" datatype=\"char\" arraysize=\"100000000\"/>" +
                       std::string(vfields),
                   "HD" + fourfloats()),
         "more than the whole file holds"},
        {"bits beyond 64-bit bytes",
         binaryvot("<FIELD name=\"f\" datatype=\"bit\" arraysize=\"18446744073709551615\"/>" +
                       std::string("<FIELD name=\"Name\" datatype=\"char\" arraysize=\"2\"/>") +
                       vfields,
                   "HD" + fourfloats()),
         "more than the whole file holds"},
        {"not a size",
         binaryvot(
             "<FIELD name=\"Name\" datatype=\"char\" arraysize=\"ten\"/>" + std::string(vfields),
             "HD" + fourfloats()),
         "arraysize=\"ten\""},
        {"variable count beyond the file",
         binaryvot("<FIELD name=\"Name\" datatype=\"unicodeChar\" arraysize=\"*\"/>" +
                       std::string(vfields),
                   huge + name + fourfloats()),
         "more than the rest of the file holds"},
        {"declared entities",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE VOTABLE [<!ENTITY a \"aaaaaaaaaa\">]>\n"
         "<VOTABLE><RESOURCE><TABLE><FIELD name=\"Name\" datatype=\"char\" arraysize=\"*\"/>" +
             std::string(vfields) +
             "<DATA><TABLEDATA><TR><TD>&a;&a;</TD><TD>5</TD><TD>0.2</TD><TD>0.2</TD>"
             "<TD>0.9</TD></TR></TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n",
         "declares the XML entity \"a\""},
        // The checks of BINARY passed by (fuzz/findings/tables-votable-stream-outside-binary).
        {"STREAM outside BINARY", binaryvot(wrapped + vfields, name + fourfloats(), "BHNARY"),
         "a STREAM outside BINARY and BINARY2"},
    };
    testutil::scratchdir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir.write("bad.vot", c.doc);
        std::string error;
        const auto stars = names(path, error);
        EXPECT_TRUE(stars.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    // The same sizes, read as they are meant: a two-element unicodeChar name and a
    // variable-length one (BINARY2 opens each record with its null flags); an arraysize in
    // TABLEDATA is only a description.
    std::string two;
    putbig(two, std::uint32_t{2});
    const struct {
        const char* what;
        std::string doc;
    } good[] = {
        {"fixed", binaryvot("<FIELD name=\"Name\" datatype=\"unicodeChar\" arraysize=\"2\"/>" +
                                std::string(vfields),
                            name + fourfloats())},
        {"variable", binaryvot("<FIELD name=\"Name\" datatype=\"unicodeChar\" arraysize=\"*\"/>" +
                                   std::string(vfields),
                               std::string(1, '\0') + two + name + fourfloats(), "BINARY2")},
        {"TABLEDATA",
         "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE>" + wrapped + vfields +
             "<DATA><TABLEDATA><TR><TD>HD</TD><TD>5.5</TD><TD>0.25</TD><TD>0.2</TD><TD>0.9</TD>"
             "</TR></TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n"},
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.what);
        std::string error;
        const auto stars = names(dir.write("good.vot", g.doc), error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(stars.size(), 1u);
        EXPECT_EQ(stars[0], "HD");
    }
}

TEST(TableReaderNumbers, UnsignedAndOffsetIntegersAreExact) {
    // A K column with TZERO = 2^63 holds unsigned 64-bit integers; one with TZERO = 1000
    // signed ones beyond what CFITSIO's double-precision scaling keeps. Both read exactly,
    // by row, in chunk lines and as numbers, with TNULL on the stored value; a J column with
    // TZERO = 2^31 holds unsigned 32-bit integers.
    std::vector<fitscolumn> cols = {{"Name", 'A', 8, {}, {"a", "b", "c", "d", "e"}, ""},
                                    {"Vmag", 'E', 1, {5, 5, 5, 5, 5}, {}, ""},
                                    {"b-y", 'E', 1, {0.25, 0.25, 0.25, 0.25, 0.25}, {}, ""},
                                    {"m1", 'E', 1, {0.2, 0.2, 0.2, 0.2, 0.2}, {}, ""},
                                    {"c1", 'E', 1, {0.9, 0.9, 0.9, 0.9, 0.9}, {}, ""},
                                    {"vsini", 'K', 1, {0, 0, 0, 0, 0}, {}, ""},
                                    {"Plx", 'K', 1, {0, 0, 0, 0, 0}, {}, ""},
                                    {"e_Plx", 'J', 1, {0, 0, 0, 0, 0}, {}, ""}};
    cols[5].tzero = "9223372036854775808";
    cols[5].tnull = "-9223372036854775807";
    cols[6].tzero = "1000";
    cols[7].tzero = "2147483648";
    // The stored integers (each row 8 + 16 + 8 + 8 + 4 bytes, then those of the K, K and J
    // columns).
    const std::int64_t unsigned64[] = {
        std::numeric_limits<std::int64_t>::min(),                     // 0
        std::numeric_limits<std::int64_t>::min() + 9007199254740992,  // 2^53
        std::numeric_limits<std::int64_t>::min() + 9007199254740993,  // 2^53 + 1
        std::numeric_limits<std::int64_t>::max(),                     // 2^64 - 1
        -9223372036854775807,                                         // TNULL
    };
    const std::int64_t offset[] = {std::numeric_limits<std::int64_t>::max(), -5,
                                   std::numeric_limits<std::int64_t>::min(), 9007199254740993, 0};
    const std::int32_t unsigned32[] = {-2147483647 - 1, -1, 0, 2147483647, 7};
    const std::string expected[5][3] = {
        {"0", "9223372036854776807", "0"},
        {"9007199254740992", "995", "2147483647"},
        {"9007199254740993", "-9223372036854774808", "2147483648"},
        {"18446744073709551615", "9007199254741993", "4294967295"},
        {"", "1000", "2147483655"},
    };
    testutil::scratchdir dir;
    // Rows read as their bytes, and (rows wider than 1 MiB) column by column by CFITSIO.
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "column by column" : "as bytes");
        auto table = cols;
        if (wide) table.push_back({"pad", 'A', 1100000, {}, {"", "", "", "", ""}, ""});
        std::string fits = makefits(table, 5);
        const std::size_t stride = wide ? 44 + 1100000 : 44;
        for (std::size_t r = 0; r < 5; ++r) {
            std::string bytes;
            putbig(bytes, unsigned64[r]);
            putbig(bytes, offset[r]);
            putbig(bytes, unsigned32[r]);
            fits.replace(2 * 2880 + r * stride + 24, 20, bytes);
        }
        const auto path = dir.write("u64.fits", fits);
        std::string error;
        auto byrow = opentablereader(path, tablesystem::stromgren, "", error);
        auto bychunk = opentablereader(path, tablesystem::stromgren, "", error);
        ASSERT_TRUE(byrow && bychunk) << error;
        row r;
        for (std::size_t k = 0; k < 5; ++k) {
            ASSERT_TRUE(byrow->next(r)) << byrow->error();
            EXPECT_EQ(r[15], expected[k][0]) << k;
            EXPECT_EQ(r[13], expected[k][1]) << k;
            EXPECT_EQ(r[14], expected[k][2]) << k;
        }
        EXPECT_FALSE(byrow->next(r));
        EXPECT_EQ(byrow->error(), "");
        std::size_t k = 0;
        while (const auto chunk = bychunk->nextchunk()) {
            for (std::size_t c = 0; c < chunk->rows; ++c, ++k) {
                ASSERT_LT(k, 5u);
                std::vector<char> line;
                bychunk->appendline(*chunk, c, line);
                row fields;
                splitfields(line.data(), line.data() + line.size() - 1, fields);
                EXPECT_EQ(fields[15], expected[k][0]) << k;
                EXPECT_EQ(fields[13], expected[k][1]) << k;
                row numbered;
                fieldnumbers numbers;
                ASSERT_TRUE(bychunk->readrow(*chunk, c, 0x7FFEu, 0, numbered, numbers));
                if (!expected[k][0].empty()) {
                    ASSERT_TRUE(numbers.has(15));
                    EXPECT_EQ(numbers.value[14].number, readnumericfield(expected[k][0]).number);
                }
            }
        }
        EXPECT_EQ(k, 5u);
        EXPECT_EQ(bychunk->error(), "");
    }
}

TEST(TableReaderNames, QuotesAndCommasInNamesSurviveARunToCsv) {
    // A name holding a double quote and a comma, from a FITS table and a VOTable, reaches
    // the CSV result as that name in CSV's own quoting (the quotes doubled inside quotes);
    // one opening with a quote too. Line ends, which a star-file line cannot hold, become
    // blanks.
    const std::string names[] = {"alpha \"CMa\", Sirius", "\"Vega\"", "say \"hi\"", "two\nlines"};
    const std::string csv[] = {"\"alpha \"\"CMa\"\", Sirius\"", "\"\"\"Vega\"\"\"", "say \"hi\"",
                               "two lines"};
    std::vector<fitscolumn> cols = {{"Name", 'A', 24, {}, {}, ""},
                                    {"Vmag", 'E', 1, {5, 6, 7, 8}, {}, ""},
                                    {"b-y", 'E', 1, {0.25, 0.25, 0.25, 0.25}, {}, ""},
                                    {"m1", 'E', 1, {0.2, 0.2, 0.2, 0.2}, {}, ""},
                                    {"c1", 'E', 1, {0.9, 0.9, 0.9, 0.9}, {}, ""}};
    std::string vot =
        "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE>"
        "<FIELD name=\"Name\" datatype=\"char\" arraysize=\"*\"/>" +
        std::string(vfields) + "<DATA><TABLEDATA>";
    for (int k = 0; k < 4; ++k) {
        cols[0].texts.push_back(names[k]);
        std::string escaped;
        for (char ch : names[k]) {
            escaped += ch == '"'    ? std::string("&quot;")
                       : ch == '\n' ? "&#10;"
                                    : std::string(1, ch);
        }
        vot += "<TR><TD>" + escaped + "</TD><TD>" + std::to_string(5 + k) +
               "</TD><TD>0.25</TD><TD>0.2</TD><TD>0.9</TD></TR>";
    }
    vot += "</TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n";

    class echo : public runsystem {
      public:
        std::string header() const override { return "Name,V,"; }
        recordoutcome reduce(dateiinfo& info, std::string& line, recordflags&) const override {
            line = info.fields[1] + "," + info.fields[2] + ",";
            return recordoutcome::line;
        }
    };
    testutil::scratchdir dir;
    for (const auto& [file, bytes] :
         {std::pair<std::string, std::string>{"names.fits", makefits(cols, 4)},
          {"names.vot", vot}}) {
        SCOPED_TRACE(file);
        const auto input = dir.write(file, bytes);
        const auto output = (dir.path() / "out.csv").string();
        std::string error;
        auto reader = opentablereader(input, tablesystem::stromgren, "", error);
        ASSERT_TRUE(reader) << error;
        runfiles files;
        files.inputfile = input;
        files.outputfile = output;
        files.reader = reader.get();
        testutil::runlog log;
        const runsummary s = runfile(files, echo(), log.progress());
        ASSERT_EQ(s.result.status, filerunstatus::done) << s.result.error;
        std::istringstream lines(testutil::readfile(output));
        std::string line;
        std::getline(lines, line);  // header
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(std::getline(lines, line));
            if (!line.empty() && line.back() == '\r') line.pop_back();
            EXPECT_EQ(line, csv[k] + "," + std::to_string(5 + k) + ",") << k;
        }
    }
}
