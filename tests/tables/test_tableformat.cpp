// Table formats by name and content, the readers and writers the makers give for a file
// name, and tables read and written by the run engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "common/runengine.h"
#include "common/starfields.h"
#include "tablefixture.h"
#include "tables/csvnames.h"
#include "tables/tableformat.h"

using namespace quorvel;
using namespace tablefixture;

TEST(TableFormats, ChosenByNameAndExtension) {
    const struct {
        const char* name;
        tableformat format;
    } cases[] = {{"a.fits", tableformat::fits},    {"A.FIT", tableformat::fits},
                 {"a.fits.gz", tableformat::fits}, {"a.fits[1]", tableformat::fits},
                 {"a.vot", tableformat::votable},  {"a.xml", tableformat::votable},
                 {"a.tsv", tableformat::tsv},      {"a.ecsv", tableformat::ecsv},
                 {"a.csv", tableformat::csv},      {"-", tableformat::csv},
                 {"results", tableformat::csv}};
    for (const auto& c : cases) EXPECT_EQ(tableformatofname(c.name), c.format) << c.name;
    tableformat f = tableformat::csv;
    EXPECT_TRUE(tableformatnamed("VOTable", f));
    EXPECT_EQ(f, tableformat::votable);
    EXPECT_FALSE(tableformatnamed("xls", f));
}

TEST(TableReaders, CommaSeparatedFilesStayWithTheRun) {
    testutil::scratchdir dir;
    std::string error;
    const auto csv = dir.write("stars.txt", "Name,V\nHD 1,5\n");
    EXPECT_FALSE(opentablereader(csv, tablesystem::stromgren, "", error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(opentablereader("-", tablesystem::stromgren, "", error));
    EXPECT_EQ(error, "");
}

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

TEST(TableReaderNames, GzipStarFileIsLeftToTheRunUncompressed) {
    // A gzip-compressed comma-separated star file, of any name and on standard input, is
    // handed over uncompressed (an open file holding exactly its bytes, known by the
    // compressed file) for the run to read as it reads the plain file; one whose header
    // names its columns in another order is read by its names; a header read by position
    // gets the notice naming the compressed file; one cut short is an error naming it.
    testutil::scratchdir dir;
    const std::string classic =
        "Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,parallax,e(parallax),"
        "vsini\nHD 1,5.5,,0.25,,0.2,,0.9,,2.6,,G2V,,,\n";
    const auto uncompressed = [](int fd) {
        std::string bytes;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
        bool byname;    // read by its reader, from its header's names
        bool position;  // left to the run with the notice of a header read by position
    } cases[] = {
        {"stars.csv.gz", classic, false, false},
        {"stars.csv", classic, false, false},
        {"stars.dat.gz", classic, false, false},
        {"empty.csv.gz", "", false, false},
        {"export.csv.gz", "Vmag,Name,c1,m1,b-y\n5.5,HD 1,0.9,0.2,0.25\n", true, false},
        {"position.csv.gz", "a,b,c,d,e\nHD 1,5.5,0.25,0.2,0.9\n", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.write(c.name, testutil::gzipstored(c.bytes));
        std::string error;
        starfileinput star;
        auto reader = opentablereader(path, tablesystem::stromgren, "", error, false, &star);
        ASSERT_EQ(error, "");
        if (c.byname) {
            ASSERT_TRUE(reader);
            EXPECT_TRUE(reader->identity().same(fileidofpath(path)));
            EXPECT_EQ(star.fd, -1);
            continue;
        }
        EXPECT_FALSE(reader);
        ASSERT_GE(star.fd, 0);
        EXPECT_TRUE(star.id.same(fileidofpath(path)));
        EXPECT_EQ(uncompressed(star.fd), c.bytes);
        EXPECT_EQ(star.notice, c.position ? csvpositionnotice(path) : "");
        // Forced by position: the same file, without the notice.
        starfileinput forced;
        EXPECT_FALSE(opentablereader(path, tablesystem::stromgren, "", error, true, &forced));
        ASSERT_GE(forced.fd, 0);
        EXPECT_EQ(forced.notice, "");
        EXPECT_EQ(uncompressed(forced.fd), c.bytes);
    }
    const std::string packed = testutil::gzipstored(classic);
    const auto cut = dir.write("cut.csv.gz", packed.substr(0, packed.size() - 12));
    std::string error;
    starfileinput star;
    EXPECT_FALSE(opentablereader(cut, tablesystem::stromgren, "", error, false, &star));
    EXPECT_NE(error.find("is cut short"), std::string::npos) << error;
    EXPECT_NE(error.find(cut), std::string::npos) << error;
    EXPECT_EQ(star.fd, -1);
    // On standard input (a pipe).
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::write(p[1], packed.data(), packed.size()), static_cast<ssize_t>(packed.size()));
    ::close(p[1]);
    const int saved = ::dup(0);
    ::dup2(p[0], 0);
    ::close(p[0]);
    starfileinput piped;
    const auto reader = opentablereader("-", tablesystem::stromgren, "", error, false, &piped);
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_FALSE(reader);
    EXPECT_EQ(error, "");
    ASSERT_GE(piped.fd, 0);
    EXPECT_EQ(uncompressed(piped.fd), classic);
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

// ---------------------------------------------------------------------------------------
// Tables in the run engine.

namespace {

// A system that writes back the name and V of every star.
class echosystem : public runsystem {
  public:
    std::string header() const override { return "Name,V,"; }
    recordoutcome reduce(dateiinfo& info, std::string& line, recordflags&) const override {
        line = info.fields[1] + "," + info.fields[2] + ",";
        return recordoutcome::line;
    }
};

}  // namespace

TEST(TableRuns, EngineReadsTheTableAndWritesTheResultTable) {
    testutil::scratchdir dir;
    auto cols = stromgrencolumns();
    cols[6].texts[2] = "#3 is a star";  // not a comment line
    const auto input = dir.write("cat.fits", makefits(cols, 3));
    const auto output = (dir.path() / "out.tsv").string();
    std::string error;
    auto reader = opentablereader(input, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    auto writer = opentablewriter(output, tableformat::tsv, tablesystem::stromgren, {}, error);
    ASSERT_TRUE(writer) << error;
    runfiles files;
    files.inputfile = input;
    files.outputfile = output;
    files.threads = 2;
    files.reader = reader.get();
    files.writer = writer.get();
    testutil::runlog log;
    const runsummary s = runfile(files, echosystem(), log.progress());
    EXPECT_EQ(s.result.status, filerunstatus::done) << s.result.error;
    EXPECT_EQ(s.stars, 3);
    EXPECT_EQ(log.maximum, 3);
    EXPECT_EQ(log.position, 3);
    EXPECT_EQ(testutil::readfile(output),
              "# unit of V: mag\nName\tV\tWarningFlags\nHD 1\t5.65\t0\nalpha CMa, Sirius\t7.1\t0\n"
              "#3 is a star\t8\t0\n");

    // A table cut short in its rows after it was opened (a file shrinking under the run):
    // the run stops with the reason, naming the file.
    const auto cut = dir.write("cut.fits", makefits(cols, 3));
    reader = opentablereader(cut, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    std::filesystem::resize_file(cut, 2 * 2880 + 20);
    writer = opentablewriter(output, tableformat::ecsv, tablesystem::stromgren, {}, error);
    files.inputfile = cut;
    files.reader = reader.get();
    files.writer = writer.get();
    testutil::runlog log2;
    const runsummary s2 = runfile(files, echosystem(), log2.progress());
    EXPECT_EQ(s2.result.status, filerunstatus::inputfailed);
    EXPECT_NE(s2.result.error.find(cut), std::string::npos) << s2.result.error;
}

namespace {

// A system that writes back every field it reads, numbers as the bits readnumericfield
// gives them (value, number, kind), by texts or with the numbers handed over.
class fieldsystem : public runsystem {
  public:
    explicit fieldsystem(bool typed) : typed_(typed) {}
    std::string header() const override { return "Fields,"; }
    std::uint32_t numberfields() const override { return typed_ ? numbers_ : 0; }
    recordoutcome reduce(dateiinfo& info, std::string& line, recordflags& flags) const override {
        return reducenumbers(info, fieldnumbers{}, line, flags);
    }
    recordoutcome reducenumbers(dateiinfo& info, const fieldnumbers& numbers, std::string& line,
                                recordflags&) const override {
        for (int f = 1; f <= 15; ++f) {
            if (((numbers_ >> (f - 1)) & 1u) == 0) {
                line += info.fields[f];
            } else {
                const fieldvalue v = numbers.has(f) ? numbers.value[static_cast<std::size_t>(f - 1)]
                                                    : readnumericfield(info.fields[f]);
                unsigned char b[10];
                std::memcpy(b, &v.number, 10);
                char hex[64];
                std::snprintf(hex, sizeof hex, "%08x/%d/", std::bit_cast<std::uint32_t>(v.value),
                              static_cast<int>(v.kind));
                line += hex;
                for (const unsigned char c : b) line += "0123456789abcdef"[c >> 4];
            }
            line += ';';
        }
        line += info.endoffile ? "end," : ",";
        return recordoutcome::line;
    }

  private:
    bool typed_;
    static constexpr std::uint32_t numbers_ = 0x7FFEu & ~(1u << 11);  // fields 2-11, 13-15
};

}  // namespace

TEST(TableRuns, StarsReadWithTheirNumbersAreThoseReadFromTheirLines) {
    // The same FITS table run once from the rows' lines (a system that takes no numbers) and
    // once with the numbers read from the values: the same result bytes, stars, progress and
    // last star, with blank rows (every field null), rows read from their lines (a quoted
    // name) among the others, and the end of the input on the last row.
    const std::size_t n = 9000;  // several chunks
    std::vector<fitscolumn> cols = {{"Star", 'A', 16, {}, {}, ""},  {"Vmag", 'E', 1, {}, {}, ""},
                                    {"e_Vmag", 'E', 1, {}, {}, ""}, {"b-y", 'D', 1, {}, {}, ""},
                                    {"m1", 'J', 1, {}, {}, "-99"},  {"c1", 'E', 1, {}, {}, ""},
                                    {"SpType", 'A', 8, {}, {}, ""}};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-2.0, 12.0);
    for (std::size_t r = 0; r < n; ++r) {
        const bool blank = r % 997 == 5;
        const bool quoted = r % 1009 == 3;
        cols[0].texts.push_back(blank    ? ""
                                : quoted ? "HD \"" + std::to_string(r) + "\""
                                         : "HD " + std::to_string(r));
        cols[1].numbers.push_back(blank ? qnan : std::round(uniform(random) * 1000) / 1000);
        cols[2].numbers.push_back(blank        ? qnan
                                  : r % 7 == 0 ? 1.6
                                               : std::abs(uniform(random)) / 100);
        cols[3].numbers.push_back(blank ? qnan : uniform(random) / 10);
        cols[4].numbers.push_back(blank || r % 11 == 0 ? -99 : static_cast<double>(r % 50));
        cols[5].numbers.push_back(blank ? qnan : r % 13 == 0 ? 0.0 : uniform(random) * 1e-4);
        cols[6].texts.push_back(blank ? "" : r % 2 ? "A0V" : "#F5");
    }
    testutil::scratchdir dir;
    const auto input = dir.write("cat.fits", makefits(cols, n));
    std::string outputs[2];
    runsummary summaries[2];
    testutil::runlog logs[2];
    for (int typed = 0; typed < 2; ++typed) {
        std::string error;
        auto reader = opentablereader(input, tablesystem::stromgren, "", error);
        ASSERT_TRUE(reader) << error;
        runfiles files;
        files.inputfile = input;
        files.outputfile = (dir.path() / ("out" + std::to_string(typed) + ".csv")).string();
        files.threads = 2;
        files.reader = reader.get();
        summaries[typed] = runfile(files, fieldsystem(typed == 1), logs[typed].progress());
        EXPECT_EQ(summaries[typed].result.status, filerunstatus::done);
        outputs[typed] = testutil::readfile(files.outputfile);
    }
    EXPECT_EQ(summaries[1].stars, static_cast<long long>(n - 10));  // 10 blank rows
    EXPECT_EQ(summaries[1].stars, summaries[0].stars);
    EXPECT_EQ(summaries[1].laststar.fields.field, summaries[0].laststar.fields.field);
    EXPECT_EQ(summaries[1].laststar.fields[1], "HD 8999");
    EXPECT_EQ(logs[1].numbers, logs[0].numbers);
    EXPECT_EQ(logs[1].position, logs[0].position);
    EXPECT_EQ(outputs[1].size(), outputs[0].size());
    EXPECT_TRUE(outputs[1] == outputs[0]);
    EXPECT_NE(outputs[1].find("end,\r\n"), std::string::npos);
}

TEST(TableWriters, OpenedByNameOrRefusedWithTheReason) {
    testutil::scratchdir dir;
    std::string error;
    EXPECT_FALSE(opentablewriter((dir.path() / "no/such/dir/r.vot").string(), tableformat::votable,
                                 tablesystem::stromgren, settings(), error));
    EXPECT_NE(error.find("no/such/dir/r.vot"), std::string::npos);
    EXPECT_FALSE(
        opentablewriter("-", tableformat::fits, tablesystem::stromgren, settings(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(
        opentablewriter("r.csv", tableformat::csv, tablesystem::stromgren, settings(), error));
    EXPECT_EQ(error, "");
}

TEST(TableReaderContent, EveryFormatByItsBytesCompressedOrOnStandardInput) {
    // A table is read as what its bytes are, under a telling name, a misleading one or
    // gzip-compressed; the reader of a compressed table is known by the compressed file.
    // On standard input (a pipe) each table is read by its reader, and a star file is
    // left to the run with every byte still in the pipe.
    testutil::scratchdir dir;
    const std::string ecsv =
        "# %ECSV 1.0\n# ---\n# datatype:\n# - {name: Name, datatype: string}\n"
        "# - {name: V, datatype: float64}\n# - {name: b-y, datatype: float64}\n"
        "# - {name: m1, datatype: float64}\n# - {name: c1, datatype: float64}\n"
        "Name V b-y m1 c1\n\"real 1\" 5.5 0.25 0.2 0.9\n";
    const std::pair<const char*, std::string> tables[] = {{"fits", stromgrenfits("real")},
                                                          {"vot", stromgrenvot("real")},
                                                          {"tsv", stromgrentsv("real")},
                                                          {"ecsv", ecsv}};
    for (const auto& [ext, bytes] : tables) {
        SCOPED_TRACE(ext);
        for (const std::string& name :
             {std::string("cat.") + ext, std::string("cat.") + ext + ".gz",
              std::string("cat.dat.gz"), std::string("cat.csv")}) {
            const bool packed = name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0;
            const auto path = dir.write(name, packed ? testutil::gzipstored(bytes) : bytes);
            std::string error;
            const auto stars = names(path, error);
            ASSERT_FALSE(stars.empty()) << name << ": " << error;
            EXPECT_EQ(stars[0], "real 1") << name;
            auto reader = opentablereader(path, tablesystem::stromgren, "", error);
            ASSERT_TRUE(reader) << error;
            EXPECT_TRUE(reader->identity().same(fileidofpath(path))) << name;
        }
        for (const bool packed : {false, true}) {
            const std::string data = packed ? testutil::gzipstored(bytes) : bytes;
            int p[2];
            ASSERT_EQ(::pipe(p), 0);
            ASSERT_EQ(::write(p[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
            ::close(p[1]);
            const int saved = ::dup(0);
            ::dup2(p[0], 0);
            ::close(p[0]);
            std::string error;
            const auto stars = names("-", error);
            ::dup2(saved, 0);
            ::close(saved);
            ASSERT_FALSE(stars.empty()) << error;
            EXPECT_EQ(stars[0], "real 1");
        }
    }
    const std::string star = "Name,V,b-y,m1,c1\nHD 1,5.5,0.25,0.2,0.9\n";
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::write(p[1], star.data(), star.size()), static_cast<ssize_t>(star.size()));
    ::close(p[1]);
    const int saved = ::dup(0);
    ::dup2(p[0], 0);
    ::close(p[0]);
    std::string error;
    EXPECT_FALSE(opentablereader("-", tablesystem::stromgren, "", error));
    EXPECT_EQ(error, "");
    std::string left(256, '\0');
    const ssize_t got = ::read(0, left.data(), left.size());
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_EQ(left.substr(0, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), star);
}
