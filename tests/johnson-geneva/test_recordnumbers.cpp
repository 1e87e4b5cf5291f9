// Johnson and Geneva records given as numbers: the same star as its star-file line gives
// (the file runs' record routines), and the array results with their names and units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "common/runengine.h"
#include "johnson-geneva/genevarun.h"
#include "johnson-geneva/johnsonfilerun.h"
#include "johnson-geneva/recordnumbers.h"

using namespace quorvel;

namespace {

constexpr double nonumber = std::numeric_limits<double>::quiet_NaN();

dateiinfo fieldsof(const std::string& line) {
    dateiinfo info;
    splitfields(line.data(), line.data() + line.size(), info.fields);
    return info;
}

double numberof(const dateiinfo& info, int f) {
    const std::string& t = info.fields[f];
    return t.empty() ? nonumber : std::strtod(t.c_str(), nullptr);
}

template <std::size_t N>
void expectsame(const double (&a)[N], const double (&b)[N], const std::string& what) {
    for (std::size_t k = 0; k < N; ++k) {
        if (std::isnan(a[k]) && std::isnan(b[k])) continue;
        EXPECT_EQ(a[k], b[k]) << what << ", value " << k;
    }
}

}  // namespace

// A Johnson star read from its line and from its numbers gives the same colours,
// temperatures, warnings, ranges and type, for both calibrations, dwarfs and giants, with
// and without a colour excess; only a magnitude left out is told apart (warning 3 for the
// empty field of a file).
TEST(RecordNumbers, JohnsonLineAndNumbersGiveOneResult) {
    const char* const lines[] = {
        "G2 dwarf,5.65,5.00,4.637,4.287,3.802,3.509,3.436,0",
        "F5 dwarf,7.44,7.00,6.748,6.494,6.148,5.975,5.921,0,-0.5",
        "G2 own excess,5.85,5.0,4.5074,4.0071,3.3420,2.9902,2.8840,0,0,0.2",
        "colours only,5.85,5.0,,,,,,0",
        "K giant,6.2,5.0,4.4,3.9,3.1,2.5,2.4,0,-1.0",
    };
    for (int calibration : {calbessel1998, calramirez2005}) {
        for (bool giant : {false, true}) {
            const ubvfilerecordsettings file{calibration, giant, novalue};
            const ubvrecordsettings arrays{calibration, giant};
            for (const char* line : lines) {
                const std::string what = std::string(line) + ", calibration " +
                                         std::to_string(calibration) + (giant ? ", giant" : "");
                dateiinfo info = fieldsof(line);
                starUBVinfo a, b;
                reducejohnsonrecord(info, nullptr, file, a);
                ubvnumbers x;
                for (std::size_t m = 0; m < 7; ++m) {
                    x.magnitudes[m] = numberof(info, static_cast<int>(m) + 2);
                }
                x.feh = numberof(info, 10);
                x.ebv = numberof(info, 11);
                reducejohnsonnumbers(x, arrays, b);
                double va[ubvresultcount], vb[ubvresultcount];
                ubvresultvalues(a, va);
                ubvresultvalues(b, vb);
                expectsame(va, vb, what);
                // An empty magnitude field is warning 3 in a file; NaN in an array is a
                // magnitude not measured.
                bool empty = false;
                for (int f = 2; f <= 8; ++f) empty |= info.fields[f].empty();
                EXPECT_EQ(a.warnings[3].raised, empty) << what;
                EXPECT_FALSE(b.warnings[3].raised) << what;
                EXPECT_EQ(genevawarningmask(a.warnings) & ~(1u << 3), genevawarningmask(b.warnings))
                    << what;
                EXPECT_EQ(a.outofrange, b.outofrange) << what;
                EXPECT_EQ(a.outoflimits, b.outoflimits) << what;
                EXPECT_EQ(a.sptyp.sptype, b.sptyp.sptype) << what;
            }
        }
    }
}

// A Geneva star read from its line and from its numbers gives the same results; a star
// with an index that is not a number is not reduced, and its array results are all NaN.
TEST(RecordNumbers, GenevaLineAndNumbersGiveOneResult) {
    const char* const lines[] = {
        "\"alpha CMa, Sirius\",1.409,0.949,0.888,1.498,1.656,2.157,,0",
        "alpha Lyr,1.505,0.959,0.900,1.510,1.662,2.168,0,-0.5",
        "red,1.9,0.5,0.95,1.3,1.2,1.4,0.1,1",
        "no G,1.505,0.959,0.900,1.510,1.662,,0,0",
    };
    for (const char* line : lines) {
        dateiinfo info = fieldsof(line);
        stargenevainfo a, b;
        reducegenevarecord(info, nullptr, a);
        genevanumbers x;
        for (std::size_t k = 0; k < 6; ++k) x.indices[k] = numberof(info, static_cast<int>(k) + 2);
        x.eb2v1 = numberof(info, 8);
        x.mh = numberof(info, 9);
        reducegenevanumbers(x, b);
        double va[genevaresultcount], vb[genevaresultcount];
        genevaresultvalues(a, va);
        genevaresultvalues(b, vb);
        expectsame(va, vb, line);
        EXPECT_EQ(genevawarningmask(a.warnings), genevawarningmask(b.warnings)) << line;
        EXPECT_EQ(a.sptyp.sptype, b.sptyp.sptype) << line;
    }
    genevanumbers bad;
    bad.indices = {1.505, 0.959, 0.900, 1.510, 1.662, std::numeric_limits<double>::infinity()};
    stargenevainfo s;
    reducegenevanumbers(bad, s);
    EXPECT_TRUE(s.warnings[3].raised);
    EXPECT_NE(genevawarningmask(s.warnings) & (1u << 3), 0u);
    double v[genevaresultcount];
    genevaresultvalues(s, v);
    for (double value : v) EXPECT_TRUE(std::isnan(value));
}

// The array columns of the two systems, with their units.
TEST(RecordNumbers, ResultColumns) {
    EXPECT_STREQ(ubvresultcolumns[0].name, "bv");
    EXPECT_STREQ(ubvresultcolumns[0].unit, "mag");
    EXPECT_STREQ(ubvresultcolumns[6].name, "teff_bv");
    EXPECT_STREQ(ubvresultcolumns[12].unit, "dex(cm / s2)");
    EXPECT_STREQ(ubvresultcolumns[15].name, "e_teff_combined");
    EXPECT_STREQ(genevaresultcolumns[8].name, "teff");
    EXPECT_STREQ(genevaresultcolumns[8].unit, "K");
    EXPECT_STREQ(genevaresultcolumns[11].unit, "dex");
    EXPECT_STREQ(genevaresultcolumns[13].name, "e_feh");
}
