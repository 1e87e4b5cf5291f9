// Inputs found by the fuzz target fuzz_johnson (fuzz/findings/johnson-*), each run
// through a whole Johnson file run: every temperature written must lie above 0 K and
// below 10^6 K. Colours beyond the range of the Bessel 1998 and Ramírez 2005 relations
// give no temperature (the limits of the single-star page).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/numbers.h"
#include "johnson-geneva/johnsonfilerun.h"
#include "johnson-geneva/johnsonfiles.h"
#include "testutil.h"

using namespace quorvel;

namespace {

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
         start = at + separator.size()) {
        out.push_back(text.substr(start, at - start));
    }
    out.push_back(text.substr(start));
    return out;
}

}  // namespace

TEST(FuzzFindings, JohnsonTemperaturesArePositiveAndBounded) {
    const struct {
        const char* name;  // the file in fuzz/findings
        int calibration;
        const char* line;  // name, B, V, R, I, J, H, K, extra
    } cases[] = {
        // B-V = 3.13: Teff(B-V) 4.997e26 K, radius 1.2e32, log g -126.6.
        {"johnson-bessel-bv313", calbessel1998, "red,8.13,5,9999,9999,9999,9999,9999,0"},
        // V-I = 25: Teff(V-I) -153318096896 K.
        {"johnson-bessel-vi25", calbessel1998, "red,9999,30,9999,5,9999,9999,9999,0"},
        // B-V = -4.3: Teff(B-V) -1422 K.
        {"johnson-ramirez-bvm43", calramirez2005, "blue,0.7,5,9999,9999,9999,9999,9999,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::scratchdir dir;
        ubvfilesettings s;
        s.inputfile =
            dir.write("in.csv", std::string("Name,B,V,R,I,J,H,K,Extra\n") + c.line + "\n");
        s.outputfile = (dir.path() / "out.csv").string();
        s.calibration = c.calibration;
        ASSERT_EQ(processjohnsonfile(s, {}).status, filerunstatus::done);
        const auto lines = split(testutil::readfile(s.outputfile), "\r\n");
        ASSERT_GE(lines.size(), 2u);
        const auto names = split(lines[0], ",");
        const auto values = split(lines[1], ",");
        ASSERT_EQ(names.size(), values.size()) << lines[1];
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i].find("Teff") == std::string::npos) continue;
            std::string text = values[i];
            text.erase(0, text.find_first_not_of(' '));
            const auto v = parsenumber(text);
            if (!v) {
                EXPECT_EQ(values[i], "NA") << names[i];
                continue;
            }
            EXPECT_GT(*v, 0.0L) << names[i] << ": " << lines[1];
            EXPECT_LT(*v, 1e6L) << names[i] << ": " << lines[1];
        }
    }
}
