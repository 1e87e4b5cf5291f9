// Inputs found by the fuzz target fuzz_stromgren (fuzz/findings/stromgren-*), each run
// through a whole Strömgren file run: the result line must hold the properties the
// target checks. A computed error (of E(b-y), Mv, [Fe/H] or a group's log g) is in
// magnitudes or dex, so a value of 1000 or more can only come from the no-value marker
// 9999 or from an input error no photometry has; and an error written beside a value
// that is missing ("NA") was computed from nothing. An input error larger than the
// whole range of its index is unknown (readstarfields), so e(Hb) = 450 gives no errors
// of the results it moves.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "stromgren/filerun.h"
#include "testutil.h"

using namespace quorvel;

namespace {

struct fuzzfinding {
    const char* name;  // the file in fuzz/findings
    int group;         // the one group ticked
    int f0g2choice;    // the F0-G2 dereddening (1 Nissen 1989, the default)
    std::string line;  // the star line (its name without commas but where shown)
    std::string starname;
};

// The result columns of a star's line by header name (first occurrence of each name).
std::map<std::string, std::string> columns(const std::string& header, const std::string& line,
                                           const std::string& starname) {
    std::map<std::string, std::string> out;
    std::vector<std::string> names, values;
    auto split = [](const std::string& text, std::vector<std::string>& into) {
        std::size_t start = 0;
        for (std::size_t at; (at = text.find(',', start)) != std::string::npos; start = at + 1) {
            into.push_back(text.substr(start, at - start));
        }
        into.push_back(text.substr(start));
    };
    split(header, names);
    EXPECT_EQ(line.rfind(starname + ",", 0), 0u) << line;
    split(line.substr(starname.size() + 1), values);
    for (std::size_t i = 1; i < names.size() && i - 1 < values.size(); ++i) {
        std::string v = values[i - 1];
        v.erase(0, v.find_first_not_of(' '));
        out.emplace(names[i], v);
    }
    return out;
}

}  // namespace

TEST(FuzzFindings, ComputedErrorsAreBelow1000AndNeverBesideNA) {
    const std::string head =
        "Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),SpT,plx,eplx,vsini\n";
    const fuzzfinding cases[] = {
        // The example catalogue's Vega: [Fe/H] NA, e(Fe/H) 9998.8975.
        {"stromgren-vega-efeh", groupuvbybeta, 1,
         "Vega,0.030,0.010,0.004,0.005,0.157,0.005,1.089,0.007,2.903,0.005,A0V,130.23,0.36,22",
         "Vega"},
        // An A0 type on late-type indices: Mv NA, e(Mv) 0.0000.
        {"stromgren-kdwarf-emv", groupuvbybeta, 1,
         "\"K dwarf, cool\",9.100,0.010,0.520,0.005,0.47,0.005,1.089,0.007,2.903,0.005,A0V,"
         "130.23,0.36,22",
         "\"K dwarf, cool\""},
        // e(m1) = 5 takes one pass out of Balona 1994: e(logg) 9994.9463.
        {"stromgren-a5-balona-elogg", groupbalona, 1,
         "A5 dwarf,5.800,0.010,0.080,0.005,0.200,5,0.950,0.007,2.840,0.005,A5V,0,0,100",
         "A5 dwarf"},
        // e(Hb) = 450: e(Mv) 2187494.75, e(Fe/H) 9021648.
        {"stromgren-f5sg-emv", groupuvbybeta, 1,
         "F5 supergiant,6.000,0.010,0.320,0.005,0.100,0.005,1.300,0.007,2.640,450,,0,0,20",
         "F5 supergiant"},
        // e(b-y) = 1.005 takes a pass out of the F0-G2 dereddening (first method):
        // e(E(b-y)) 9998.9629.
        {"stromgren-f5-eeby", groupribas, 0,
         "F5 dwarf,7.400,0.010,0.290,1.005,0.100,0.005,0.450,0.007,2.660,0.005,,0,0,15",
         "F5 dwarf"},
        // The first F0-G2 dereddening leaves E(b-y), Mv and [Fe/H] without a value:
        // e(E(b-y)), e(Mv) and e(Fe/H) 0.0000.
        {"stromgren-f5ib-eeby", groupuvbybeta, 0,
         "solar analogue,6.000,0.010,0.320,0.00,0.5100,0.005,1.3,0.007,2.640,0.005,F5Ib,0,0,20",
         "solar analogue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::scratchdir dir;
        filerunsettings s;
        s.settings.f0g2choice = c.f0g2choice;
        s.inputfile = dir.write("in.csv", head + c.line + "\n");
        s.outputfile = (dir.path() / "out.csv").string();
        s.groups[static_cast<std::size_t>(c.group)] = true;
        s.settings.errorcalc = true;
        ASSERT_EQ(processstromgrenfile(s, {}).status, filerunstatus::done);
        const std::string out = testutil::readfile(s.outputfile);
        const std::size_t end1 = out.find("\r\n");
        ASSERT_NE(end1, std::string::npos);
        const std::string header = out.substr(0, end1);
        const std::string line = out.substr(end1 + 2, out.find("\r\n", end1 + 2) - end1 - 2);
        const auto col = columns(header, line, c.starname);
        for (const char* e : {"e(E(b-y))", "e(Mv)", "e(Fe/H)", "e(logg)"}) {
            const auto v = parsenumber(col.at(e));
            EXPECT_TRUE(col.at(e) == "NA" || (v && std::fabs(*v) < 1000.0L)) << e << ": " << line;
        }
        for (const auto& [value, error] :
             {std::pair{"E(b-y)", "e(E(b-y))"}, {"Mv", "e(Mv)"}, {"Fe/H", "e(Fe/H)"}}) {
            if (col.at(value) == "NA") {
                EXPECT_EQ(col.at(error), "NA") << value << ": " << line;
            }
        }
    }
}
