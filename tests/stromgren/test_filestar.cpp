// One star of a file run: the numbers of each calibration group beside the text of the
// result line's calibration columns.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "common/tables.h"
#include "stromgren/filestar.h"
#include "stromgren/starfiles.h"

using namespace quorvel;

namespace {

// A star read from one star-file line, as a file run reads it.
starinfo readline(const std::string& line, bool errorcalc) {
    dateiinfo info;
    const std::string text = line;
    std::size_t start = 0;
    int c = 1;
    bool quoted = false;
    std::string field;
    for (std::size_t i = start; i <= text.size(); ++i) {
        const char ch = i < text.size() ? text[i] : ',';
        if (ch == '"') {
            quoted = !quoted;
        } else if (ch == ',' && !quoted) {
            if (c <= 15) info.fields[c++] = field;
            field.clear();
        } else {
            field.push_back(ch);
        }
    }
    starinfo star;
    star.noerrorcalc = !errorcalc;
    readstarfields(info, star);
    return star;
}

filerunsettings allgroups(bool errorcalc) {
    filerunsettings run;
    run.groups.fill(true);
    run.settings.errorcalc = errorcalc;
    return run;
}

}  // namespace

TEST(FileStar, GroupNumbersAndTheirColumns) {
    struct {
        const char* line;
        bool earlyms;  // Ribas 1997 and Balona 1994 apply
    } cases[] = {
        {"F5 dwarf,7.400,0.010,0.290,0.005,0.160,0.005,0.450,0.007,2.660,0.005,F5V,0,0,15", true},
        {"F5 supergiant,6.000,0.010,0.320,0.005,0.100,0.005,1.300,0.007,2.640,0.005,F5Ib,0,0,20",
         false},
    };
    for (const auto& c : cases) {
        for (bool errorcalc : {false, true}) {
            starinfo star = readline(c.line, errorcalc);
            filestargroups groups;
            reducefilestar(star, allgroups(errorcalc), groups);
            const std::string extravalues = formatgroups(groups);
            for (const groupvalues& g : groups) EXPECT_TRUE(g.ticked);
            EXPECT_EQ(groups[groupribas].evaluated, c.earlyms) << c.line;
            EXPECT_EQ(groups[groupbalona].evaluated, c.earlyms) << c.line;
            EXPECT_TRUE(groups[groupuvbybeta].evaluated);
            if (c.earlyms) {
                // An F5 dwarf near 6500 K by every group but Ribas 1997, whose table
                // ends before F5.
                EXPECT_EQ(groups[groupribas].teff, novalue);
                for (int k : {groupuvbybeta, groupbalona, groupmoon, groupcastelli}) {
                    const groupvalues& g = groups[static_cast<std::size_t>(k)];
                    EXPECT_NEAR(g.teff, 6500.0f, 300.0f) << c.line;
                    if (!errorcalc) {
                        EXPECT_EQ(g.errteff, novalue);
                    }
                }
            } else {
                EXPECT_NE(extravalues.find(",,,,"), std::string::npos);
            }
            // The star read again gives the same text.
            starinfo again = readline(c.line, errorcalc);
            filestargroups againgroups;
            reducefilestar(again, allgroups(errorcalc), againgroups);
            EXPECT_EQ(formatgroups(againgroups), extravalues);
        }
    }
    // Only the ticked groups are written.
    filestargroups one;
    one[groupmoon].ticked = true;
    one[groupmoon].evaluated = true;
    one[groupmoon].teff = 6512.4f;
    one[groupmoon].logg = 4.25f;
    EXPECT_EQ(formatgroups(one), "   6512,NA, 4.2500,NA,");
}

namespace {

const char* const vega =
    "Vega,0.030,0.010,0.004,0.005,0.157,0.005,1.089,0.007,2.903,0.005,A0V,130.23,0.36,22";

// The results of a file star that do not depend on error calculation.
std::vector<float> mainvalues(const starinfo& s) {
    return {s.by0, s.m0, s.c0, s.eby, s.dc0, s.dm0, s.mv, s.r0, s.dmb, s.feh, s.mass, s.radius};
}

}  // namespace

// The region is decided once on the unperturbed star: Vega, photometrically A0-A3, is
// moved to B0-A0 by the recheck and dereddened there, with or without error calculation.
TEST(FileStar, OneRegionWithAndWithoutErrors) {
    starinfo plain = readline(vega, false);
    starinfo witherrors = readline(vega, true);
    filestargroups g1, g2;
    reducefilestar(plain, allgroups(false), g1);
    reducefilestar(witherrors, allgroups(true), g2);
    EXPECT_EQ(plain.region, msb0a0);
    EXPECT_EQ(witherrors.region, msb0a0);
    EXPECT_EQ(mainvalues(plain), mainvalues(witherrors));

    // The numbers are those of the B0-A0 dereddening of the observed indices.
    starinfo direct = readline(vega, false);
    direct.region = msb0a0;
    deredmainsequence(direct, reductionsettings{});
    EXPECT_EQ(plain.eby, direct.eby);
    EXPECT_EQ(plain.c0, direct.c0);

    // Vega has no [Fe/H] here, and so no error of it (not the distance to 9999).
    EXPECT_EQ(witherrors.feh, novalue);
    EXPECT_EQ(witherrors.errfeh, novalue);
}

// An unknown input error makes unknown exactly the result errors that depend on it.
TEST(FileStar, UnknownInputErrors) {
    const std::string f5 =
        "F5 dwarf,7.400,%s,0.290,0.005,0.160,0.005,0.450,%s,2.660,0.005,F5V,%s,0.1,15";
    auto line = [&f5](const char* ev, const char* ec1, const char* plx) {
        char buf[200];
        std::snprintf(buf, sizeof buf, f5.c_str(), ev, ec1, plx);
        return std::string(buf);
    };
    filerunsettings run;
    run.groups[groupuvbybeta] = true;
    run.settings.errorcalc = true;
    struct {
        const char *ev, *ec1, *plx;
        bool teffknown, mvknown;
    } cases[] = {
        {"0.01", "0.007", "0", true, true},  // all errors known
        {"", "0.007", "0", true, true},      // e(V) unknown: nothing depends on V
        {"", "0.007", "15.6", true, false},  // with a parallax Mv depends on V
        {"0.01", "n/a", "0", false, false},  // e(c1) unknown: c1 enters everything
    };
    for (const auto& c : cases) {
        starinfo star = readline(line(c.ev, c.ec1, c.plx), true);
        filestargroups groups;
        reducefilestar(star, run, groups);
        const std::string what = line(c.ev, c.ec1, c.plx);
        ASSERT_NE(star.teff, novalue) << what;
        EXPECT_EQ(star.errteff != novalue, c.teffknown) << what;
        EXPECT_EQ(groups[groupuvbybeta].errteff != novalue, c.teffknown) << what;
        EXPECT_EQ(star.errmv != novalue, c.mvknown) << what;
        for (float e : {star.errteff, star.errlogg, star.errmv, star.erreby, star.errfeh}) {
            EXPECT_TRUE(e == novalue || e < 1000.0f) << what;
        }
    }
}
