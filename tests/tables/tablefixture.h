// The fixtures the table tests share: star tables of each format, the Strömgren result
// header and line, the settings a result table records, and readers of what was written.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/outputfile.h"
#include "common/records.h"
#include "fitsfixture.h"
#include "tables/tableformat.h"
#include "testutil.h"

namespace tablefixture {

using namespace quorvel;

using testutil::fitscolumn;
using testutil::makefits;
using testutil::putbig;

inline const double qnan = std::numeric_limits<double>::quiet_NaN();

// A Strömgren table as a catalogue gives it: its own order, its own names, extra columns.
inline std::vector<fitscolumn> stromgrencolumns() {
    return {
        {"RAdeg", 'D', 1, {10.5, 11.25, 12.0}, {}, ""},
        {"beta", 'E', 1, {2.72, qnan, 2.9}, {}, ""},
        {"Vmag", 'E', 1, {5.65, 7.1, 8.0}, {}, ""},
        {"b-y", 'E', 1, {0.123, 0.3, -0.05}, {}, ""},
        {"m1", 'D', 1, {0.2, 0.15, 0.1}, {}, ""},
        {"c1", 'D', 1, {0.9, 0.4, 1e-7}, {}, ""},
        {"Star", 'A', 24, {}, {"HD 1", "alpha CMa, Sirius", "HD 3"}, ""},
        {"SpType", 'A', 8, {}, {"A0V", "", "B9,5V"}, ""},
        {"vsini", 'J', 1, {120, -99, 15}, {}, "-99"},
        {"e_Vmag", 'E', 1, {0.01, 0.02, 0.03}, {}, ""},
    };
}

inline std::vector<row> readall(tablereader& reader) {
    std::vector<row> rows;
    row r;
    while (reader.next(r)) rows.push_back(r);
    return rows;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

inline const std::string stromgrenheader =
    "Name,V,e(V),(b-y),e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,vsini,(b-y)0,m0,c0,"
    "E(b-y),e(E(b-y)),dc0,dm0,Mv,e(Mv),r0,dmb,Fe/H,e(Fe/H),Mass,Radius,Region,Warnings,"
    "Ribas 1997 Teff,e(Teff),Ribas 1997 logg,e(logg),"
    "Castelli 1997 Teff,e(Teff),Castelli 1997 logg,e(logg),";

inline std::string stromgrenline(const std::string& name, int k) {
    return name + ", " + std::to_string(5 + k) +
           ".6500,NA, 0.1230,NA, 0.2000,NA, 0.9000,NA, 2.7200,NA,A0V, 120.0000, 0.005, 0.201,"
           " 0.899, 0.0050,NA, 0.0100,-0.0020, 1.1000,NA,     54,-0.1000, 0.1000,NA, 2.3000,"
           " 1.9000,A0-A3,Hbeta estimated from spectral type; out of Ribas1997 calibration; ,"
           "   9500,NA, 4.0000,NA,   9600,    200, 4.1000, 0.1000,,";
}

inline tablesettings settings() {
    tablesettings s;
    s.values = {{"program", "Quorvel Kest test"}, {"calibrations", "ribas,castelli"}};
    s.warningtexts = {"spectaltype and HBeta ...", "out of Ribas1997 calibration; ",
                      "Hbeta estimated from spectral type; "};
    return s;
}

// A FITS result of the Strömgren test header written line after line with write();
// its path.
inline std::string fitsbylines(const testutil::scratchdir& dir,
                               const std::vector<std::string>& lines) {
    const auto path = (dir.path() / "byline.fits").string();
    std::string error;
    auto w = opentablewriter(path, tableformat::fits, tablesystem::stromgren, settings(), error);
    EXPECT_TRUE(w) << error;
    if (!w) return path;
    EXPECT_TRUE(w->begin(stromgrenheader));
    for (const auto& l : lines) EXPECT_TRUE(w->write(l));
    EXPECT_TRUE(w->finish()) << w->error();
    return path;
}

// The result table of one Strömgren star (a quoted name holding a comma) written in
// `format` into dir/file through opentablewriter: the file's text.
inline void writeonestar(const testutil::scratchdir& dir, const char* file, tableformat format,
                         std::string& text) {
    const auto path = (dir.path() / file).string();
    std::string error;
    auto w = opentablewriter(path, format, tablesystem::stromgren, settings(), error);
    ASSERT_TRUE(w) << error;
    ASSERT_TRUE(w->begin(stromgrenheader));
    ASSERT_TRUE(w->write(stromgrenline("\"alpha CMa, Sirius\"", 0)));
    ASSERT_TRUE(w->finish()) << w->error();
    text = testutil::readfile(path);
}

// Whether two field values are the same bits (value, number in extended precision, kind).
inline bool samefieldvalue(const fieldvalue& a, const fieldvalue& b, bool number = true) {
    return a.kind == b.kind &&
           std::bit_cast<std::uint32_t>(a.value) == std::bit_cast<std::uint32_t>(b.value) &&
           (!number || std::memcmp(&a.number, &b.number, 10) == 0);
}

// The two files hold the same bytes (else where they first differ).
inline ::testing::AssertionResult samefile(const std::string& a, const std::string& b) {
    const std::string x = testutil::readfile(a), y = testutil::readfile(b);
    if (x == y) return ::testing::AssertionSuccess();
    const auto at = std::mismatch(x.begin(), x.end(), y.begin(), y.end()).first - x.begin();
    return ::testing::AssertionFailure()
           << "sizes " << x.size() << " and " << y.size() << ", first difference at byte " << at;
}

namespace fs = std::filesystem;

// A Strömgren table of three stars whose names begin with `tag`.
inline std::string stromgrenfits(const std::string& tag) {
    return makefits({{"Name", 'A', 16, {}, {tag + " 1", tag + " 2", tag + " 3"}, ""},
                     {"Vmag", 'E', 1, {5.5, 6.5, 7.5}, {}, ""},
                     {"b-y", 'E', 1, {0.25, 0.5, 0.125}, {}, ""},
                     {"m1", 'E', 1, {0.2, 0.15, 0.1}, {}, ""},
                     {"c1", 'E', 1, {0.9, 0.4, 0.3}, {}, ""}},
                    3);
}

inline std::string stromgrenvot(const std::string& tag) {
    return "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE>"
           "<FIELD name=\"Name\" datatype=\"char\" arraysize=\"*\"/>"
           "<FIELD name=\"V\" datatype=\"float\"/><FIELD name=\"b-y\" datatype=\"float\"/>"
           "<FIELD name=\"m1\" datatype=\"float\"/><FIELD name=\"c1\" datatype=\"float\"/>"
           "<DATA><TABLEDATA><TR><TD>" +
           tag +
           " 1</TD><TD>5.5</TD><TD>0.25</TD><TD>0.2</TD><TD>0.9</TD></TR>"
           "</TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n";
}

inline std::string stromgrentsv(const std::string& tag) {
    return "Name\tV\tb-y\tm1\tc1\n" + tag + " 1\t5.5\t0.25\t0.2\t0.9\n";
}

// Every file below a folder with its bytes.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        files[rel] = e.is_regular_file() ? testutil::readfile(e.path().string()) : "<folder>";
    }
    return files;
}

// The names of the stars of a table, or the error that stopped it.
inline std::vector<std::string> names(const std::string& path, std::string& error) {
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
inline void put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path().empty() ? fs::path(".") : file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string base64(const std::string& bytes) {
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
inline std::string binaryvot(const std::string& fields, const std::string& bytes,
                             const char* tag = "BINARY") {
    return std::string("<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE>") + fields + "<DATA><" +
           tag + "><STREAM encoding=\"base64\">" + base64(bytes) + "</STREAM></" + tag +
           "></DATA></TABLE></RESOURCE></VOTABLE>\n";
}

inline const char* const vfields =
    "<FIELD name=\"V\" datatype=\"float\"/><FIELD name=\"b-y\" datatype=\"float\"/>"
    "<FIELD name=\"m1\" datatype=\"float\"/><FIELD name=\"c1\" datatype=\"float\"/>";

inline std::string fourfloats() {
    std::string s;
    for (const float v : {5.5f, 0.25f, 0.2f, 0.9f}) putbig(s, v);
    return s;
}

// The card "KEY     = value" of a FITS header replaced by one with another value.
inline std::string withcard(std::string fits, const std::string& key, const std::string& value) {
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
inline std::string withextracard(std::string fits, const std::string& key,
                                 const std::string& value) {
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
inline std::string withimage(const std::string& fits, const std::string& bitpix,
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

}  // namespace tablefixture
