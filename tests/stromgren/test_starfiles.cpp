// Strömgren star files: reading input lines, writing result lines and result files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "stromgren/filerun.h"
#include "stromgren/filestar.h"
#include "stromgren/starfiles.h"
#include "testutil.h"

using namespace quorvel;

namespace {

const char* header = "Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),SpT,plx,eplx,vsini\n";

starinfo readone(const std::string& file, int linenr, dateiinfo* out = nullptr) {
    dateiinfo info;
    info.filename = file;
    info.linenr = linenr;
    starinfo star;
    initstar(star);
    readstarline(info, star);
    if (out) *out = info;
    return star;
}

// The result line of a star, as the file run writes it.
std::string resultline(const starinfo& star, const dateiinfo& info) {
    std::string line;
    appendstarline(line, star, info);
    return line;
}

}  // namespace

TEST(StarFile, SpectralTypeAndLuminosityClass) {
    struct {
        const char* field;
        const char* sptype;
        const char* lumclass;
        int code;
    } cases[] = {
        {"A0V", "A0", "V", 50},
        {"B2IV-V", "B2", "IV-V", 45},
        {"G8III-IV", "G8", "III-IV", 34},
        {"A1Iab", "A1", "Iab", 12},
        {"K0", "K0", "", 0},
        {"  A0V  ", "A0", "V", 50},
        {"F5Ib", "F5", "Ib", 11},
        {"B5Ia", "B5", "Ia", 13},
        {"G2II-III", "G2", "II-III", 23},
        {"A3I-II", "A3", "I-II", 12},
        {"K2III", "K2", "III", 30},
        {"M", "M", "", 0},
        {"F0p", "F0", "p", 0},
        {"O9V", "", "", 9999},
        {"a0V", "", "", 9999},
        {"", "", "", 9999},
        {"   ", "", "", 9999},
    };
    for (const auto& c : cases) {
        sptypinfo sp;
        readsptype(c.field, sp);
        EXPECT_EQ(sp.sptype, c.sptype) << '"' << c.field << '"';
        EXPECT_EQ(sp.lumclass, c.lumclass) << '"' << c.field << '"';
        EXPECT_EQ(sp.lumclasscode, c.code) << '"' << c.field << '"';
    }
}

TEST(StarFile, ReadsEveryColumnAndItsWarnings) {
    testutil::scratchdir dir;
    const std::string f = dir.write(
        "in.csv",
        std::string(header) +
            "HD 1, +8.25 ,0.01,0.300,0.005,0.150,0.006,0.450,0.007,2.650,0.008,F5V,10,0.5,12\n"
            "HD 2,1.2E-3,,0.3,,0.15,0.006,0.45,0.007,2.65,0.008,,0,0,0\n"
            "HD 3,8,0.01,0.3,0.01,x,0.01,0.45,0.01,2.65\n");
    dateiinfo info;
    starinfo s1 = readone(f, 2, &info);
    EXPECT_EQ(s1.name, "HD 1");
    EXPECT_EQ(s1.v, 8.25f);
    EXPECT_EQ(s1.errv, 0.01f);
    EXPECT_EQ(s1.by, 0.3f);
    EXPECT_EQ(s1.m1, 0.15f);
    EXPECT_EQ(s1.c1, 0.45f);
    EXPECT_EQ(s1.hbeta, 2.65f);
    EXPECT_EQ(s1.errhbeta, 0.008f);
    EXPECT_EQ(s1.parallax, 10.0f);
    EXPECT_EQ(s1.eparallax, 0.5f);
    EXPECT_EQ(s1.vsini, 12.0f);
    EXPECT_EQ(s1.sptyp.sptype, "F5");
    EXPECT_FALSE(warningraised(s1, warnnotanumber));
    EXPECT_FALSE(warningraised(s1, warnnoerrorvalue));
    EXPECT_FALSE(s1.endoffile);

    // A number with an exponent is taken as written; an empty error is unknown (9999)
    // with warning 22.
    starinfo s2 = readone(f, 3);
    EXPECT_FALSE(warningraised(s2, warnnotanumber));
    EXPECT_TRUE(warningraised(s2, warnnoerrorvalue));
    EXPECT_EQ(s2.v, 1.2e-3f);
    EXPECT_EQ(s2.errv, novalue);
    EXPECT_EQ(s2.errby, novalue);
    EXPECT_EQ(s2.sptyp.lumclasscode, 9999);

    // A short last line: missing columns are empty; m1 "x" is no value, never 0.
    starinfo s3 = readone(f, 4);
    EXPECT_TRUE(warningraised(s3, warnnotanumber));
    EXPECT_EQ(s3.m1, novalue);
    EXPECT_EQ(s3.errhbeta, novalue);
    EXPECT_EQ(s3.vsini, novalue);
    EXPECT_EQ(s3.parallax, 0.0f);
    EXPECT_FALSE(checkinputlimits(s3));
    EXPECT_TRUE(s3.endoffile);
}

// An error larger in size than the whole range checkinputlimits accepts for its index
// (22 for V, 1.6 for (b-y), 2.8 for m1, 3.7 for c1, 1.5 for Hbeta) is unknown, with
// warning 22; an error up to that size is kept as written.
TEST(StarFile, ErrorsBeyondTheRangeOfTheirIndexAreUnknown) {
    const struct {
        int column;  // of the error, from 1
        float starinfo::*error;
        const char* text;
        float value;
    } cases[] = {
        {3, &starinfo::errv, "22", 22.0f},          {3, &starinfo::errv, "22.01", novalue},
        {5, &starinfo::errby, "1.6", 1.6f},         {5, &starinfo::errby, "1.605", novalue},
        {7, &starinfo::errm1, "2.8", 2.8f},         {7, &starinfo::errm1, "5", novalue},
        {9, &starinfo::errc1, "3.7", 3.7f},         {9, &starinfo::errc1, "3.71", novalue},
        {9, &starinfo::errc1, "-0.01", novalue},    {3, &starinfo::errv, "-0", 0.0f},
        {11, &starinfo::errhbeta, "1.5", 1.5f},     {11, &starinfo::errhbeta, "450", novalue},
        {11, &starinfo::errhbeta, "1e30", novalue},
    };
    testutil::scratchdir dir;
    std::string text = header;
    for (const auto& c : cases) {
        std::string fields[] = {"s",     "8",    "0.01",  "0.3",  "0.005", "0.15",
                                "0.005", "0.45", "0.007", "2.65", "0.005", "F5V"};
        fields[c.column - 1] = c.text;
        for (const auto& f : fields) text += f + ",";
        text += "\n";
    }
    const std::string f = dir.write("errors.csv", text);
    int line = 2;
    for (const auto& c : cases) {
        const starinfo s = readone(f, line++);
        EXPECT_EQ(s.*c.error, c.value) << c.column << ": " << c.text;
        EXPECT_EQ(warningraised(s, warnnoerrorvalue), c.value == novalue)
            << c.column << ": " << c.text;
        EXPECT_FALSE(warningraised(s, warnnotanumber)) << c.column << ": " << c.text;
        EXPECT_EQ(s.v, 8.0f);
    }
}

// The bad and odd fields of catalogues from other people, in an index column (V) and in
// an error column (e(V)): the value read, and warning 21 or 22.
TEST(StarFile, BadFieldsAreNoValueNeverZero) {
    struct {
        const char* field;  // as written between the commas
        float value;
        bool warns;
    } cases[] = {
        {"", novalue, true},
        {".", novalue, true},
        {"-.", novalue, true},
        {"x.yz", novalue, true},
        {"n/a", novalue, true},
        {"NaN", novalue, true},
        {"inf", novalue, true},
        {"1e400", novalue, true},
        {"2.9e-1", 0.29f, false},
        {"+5.65", 5.65f, false},
        {" 5.65 ", 5.65f, false},
        {"5.65:", 5.65f, false},
        {"5.6.5", novalue, true},
        {"\"7,4\"", novalue, true},
        {"0x1p3", novalue, true},
        {"\xE2\x88\x92"
         "7.4",
         -7.4f, false},
    };
    testutil::scratchdir dir;
    std::string text = header;
    for (const auto& c : cases) {
        text +=
            std::string("s,") + c.field + ",0.01,0.3,0.005,0.15,0.005,0.45,0.007,2.65,0.005,F5V\n";
        text += std::string("s,8,") + c.field + ",0.3,0.005,0.15,0.005,0.45,0.007,2.65,0.005,F5V\n";
    }
    const std::string f = dir.write("bad.csv", text);
    int line = 2;
    for (const auto& c : cases) {
        const starinfo index = readone(f, line++);
        EXPECT_EQ(index.v, c.value) << c.field;
        EXPECT_EQ(warningraised(index, warnnotanumber), c.warns) << c.field;
        EXPECT_FALSE(warningraised(index, warnnoerrorvalue)) << c.field;
        // A negative error is unknown too.
        const starinfo error = readone(f, line++);
        const bool negative = c.value < 0.0f;
        EXPECT_EQ(error.errv, negative ? novalue : c.value) << c.field;
        EXPECT_EQ(warningraised(error, warnnoerrorvalue), c.warns || negative) << c.field;
        EXPECT_FALSE(warningraised(error, warnnotanumber)) << c.field;
        EXPECT_EQ(error.v, 8.0f);
    }
    // Parallax and v sin i may be empty; digits that are not a number raise warning 21.
    const std::string g = dir.write(
        "plx.csv", std::string(header) +
                       "a,8,0.01,0.3,0.005,0.15,0.005,0.45,0.007,2.65,0.005,F5V,,,\n" +
                       "b,8,0.01,0.3,0.005,0.15,0.005,0.45,0.007,2.65,0.005,F5V,7.4.1,0.5,1,2\n");
    const starinfo a = readone(g, 2);
    EXPECT_EQ(a.parallax, 0.0f);
    EXPECT_EQ(a.vsini, novalue);
    EXPECT_FALSE(warningraised(a, warnnotanumber));
    const starinfo b = readone(g, 3);
    EXPECT_EQ(b.parallax, 0.0f);
    EXPECT_TRUE(warningraised(b, warnnotanumber));
}

// The error of the parallax: a number of at least 0 is kept; an empty field, one that is
// not a number (warning 21 for digits that make none) or a negative one is unknown (9999), never 0,
// so that the parallax cannot pass the 10 % rule on it. Reduced, such a star keeps the Mv and r0 of
// its region's relation and carries warning 30.
TEST(StarFile, AParallaxErrorThatIsNotANumberOrNegativeIsUnknown) {
    const struct {
        const char* field;
        float value;
        bool notanumber;  // warning 21: digits that make no number
    } cases[] = {{"0.5", 0.5f, false},     {"0", 0.0f, false},     {"", novalue, false},
                 {" ", novalue, false},    {"x", novalue, false},  {"0.5.1", novalue, true},
                 {"-0.5", novalue, false}, {"NaN", novalue, false}};
    testutil::scratchdir dir;
    std::string text = header;
    for (const auto& c : cases) {
        text += std::string("s,7.4,0.01,0.29,0.005,0.16,0.005,0.45,0.007,2.66,0.005,F5V,15.6,") +
                c.field + ",\n";
    }
    const std::string f = dir.write("eplx.csv", text);
    filerunsettings run;
    run.groups[groupuvbybeta] = true;
    int line = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("e(parallax) '") + c.field + "'");
        starinfo s = readone(f, line++);
        EXPECT_EQ(s.parallax, 15.6f);
        EXPECT_EQ(s.eparallax, c.value);
        EXPECT_EQ(warningraised(s, warnnotanumber), c.notanumber);
        filestargroups groups;
        reducefilestar(s, run, groups);
        ASSERT_EQ(s.region, msf0g2);
        const bool used = c.value != novalue;
        EXPECT_EQ(warningraised(s, warnparallaxerror), !used);
        EXPECT_EQ(filewarnings(s).find("parallax without a known error") != std::string::npos,
                  !used);
        if (used) {
            EXPECT_NEAR(s.r0, 1000.0f / 15.6f, 1e-3);
        } else {
            EXPECT_GT(std::fabs(s.r0 - 1000.0f / 15.6f), 0.1f) << "r0 of the Mv relation";
            EXPECT_NE(s.mv, novalue);
        }
    }
}

TEST(StarFile, HbetaFromTheSpectralTypeWhenMissingOrOutOfRange) {
    testutil::scratchdir dir;
    const std::string f = dir.write("hb.csv", std::string(header) +
                                                  "a,8,0,0.08,0,0.2,0,0.95,0,,0,A5V\n"
                                                  "b,8,0,0.08,0,0.2,0,0.95,0,3.50,0,A5V\n"
                                                  "c,8,0,0.08,0,0.2,0,0.95,0,3.51,0,A5V\n"
                                                  "d,8,0,0.08,0,0.2,0,0.95,0,3.51,0,\n"
                                                  "e,8,0,0.08,0,0.2,0,0.95,0,2.0,0,A5V\n"
                                                  "f,8,0,0.08,0,0.2,0,zz,0,,0,A5V\n");
    struct {
        int line;
        float hbeta;
        bool w2;
    } cases[] = {{2, 2.86352f, true},
                 {3, 3.5f, false},
                 {4, 2.86352f, true},
                 {5, 3.51f, false},
                 {6, 2.0f, false}};
    for (const auto& c : cases) {
        const starinfo s = readone(f, c.line);
        EXPECT_NEAR(s.hbeta, c.hbeta, 2e-6) << c.line;
        EXPECT_EQ(warningraised(s, 2), c.w2) << c.line;
    }
    // The estimate clears warning 21, but an index without a number (c1 "zz") keeps
    // it, and no value: the star is not reduced.
    const starinfo s = readone(f, 7);
    EXPECT_TRUE(warningraised(s, warnhbetaestimated));
    EXPECT_TRUE(warningraised(s, warnnotanumber));
    EXPECT_EQ(s.c1, novalue);
    EXPECT_FALSE(checkinputlimits(s));
}

TEST(StarFile, ResultLineFormatsAndNaRules) {
    starinfo s;
    s.name = "HD 1";
    s.v = 8.25f;
    s.errv = 0.0f;
    s.by = 0.3f;
    s.errby = 0.005f;
    s.m1 = 0.15f;
    s.errm1 = 0.006f;
    s.c1 = 0.9999f;  // a genuine value whose text holds 9999
    s.errc1 = 0.007f;
    s.hbeta = 2.65f;
    s.errhbeta = 0.008f;
    s.sptyp = {"F5", "V", 50};
    s.vsini = 12.0f;
    s.by0 = 0.29f;
    s.region = 6;
    s.r0 = 0.5f;
    dateiinfo info;
    info.extravalues = "   6500,     NA,";
    const std::string line = resultline(s, info);
    EXPECT_EQ(line,
              "HD 1, 8.2500, 0.0000, 0.3000, 0.0050, 0.1500, 0.0060,NA, 0.0070, 2.6500, 0.0080,"
              "F5V,12.0000,  0.290,NA,NA,NA,NA,NA,NA,NA,NA,   0.50,NA,NA,NA,NA,NA,SG B0-A5,,"
              "   6500,     NA,,");

    struct {
        float r0;
        const char* text;
    } distances[] = {{1234.4f, "   1234"}, {0.0f, "NA"},    {1.0f, "      1"},
                     {0.994f, "   0.99"},  {9999.0f, "NA"}, {19999.0f, "NA"}};
    for (const auto& d : distances) {
        starinfo t;
        t.r0 = d.r0;
        const std::string l = resultline(t, dateiinfo{});
        EXPECT_NE(l.find(std::string(",") + d.text + ","), std::string::npos) << d.r0 << ": " << l;
    }
}

TEST(StarFile, UnreducedStarEndsWithWarningsAndTwoCommas) {
    starinfo s;
    s.name = "bad";
    s.v = 30.0f;
    raisewarning(s, 23);
    const std::string line = resultline(s, dateiinfo{});
    EXPECT_EQ(line,
              "bad,30.0000,NA,NA,NA,NA,NA,NA,NA,NA,NA,, 0.0000,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,"
              "NA,NA,NA,NA,NA,NA,input value out of reasonable limits; ,,");
}

// The result file as the file run writes it: begun afresh over an earlier file with the
// header line, one line per star in input order, the line of a star without group values
// with the group's columns empty; a file that cannot be written is named.
TEST(StarFile, ResultFileBeginsAfreshWithItsHeaderAndNamesAFailure) {
    testutil::scratchdir dir;
    filerunsettings run;
    run.inputfile = dir.write(
        "in.csv", std::string(header) +
                      "A,7.4,0.01,0.29,0.005,0.16,0.005,0.45,0.007,2.66,0.005,F5V,0,0,15\n"
                      "B,-3,0.01,0.3,0.005,0.15,0.005,0.45,0.007,2.65,0.005,,0,0,0\n");
    run.outputfile = dir.write("out.csv", "old contents\r\n");
    run.groups[groupribas] = true;
    testutil::runlog log;
    ASSERT_EQ(processstromgrenfile(run, log.progress()).status, filerunstatus::done);
    const std::string text = testutil::readfile(run.outputfile);
    // The header has one empty field more than its names, as the lines end in two commas;
    // the line of a star without group values (B is outside the input limits) has the
    // group's columns empty.
    const std::string head =
        std::string(starfileheader) + "Ribas 1997 Teff,e(Teff),Ribas 1997 logg,e(logg),,\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.find("old contents"), std::string::npos);
    EXPECT_NE(text.find("\r\nA,"), std::string::npos);
    EXPECT_NE(text.find("\r\nB,"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 8), ",,,,,,\r\n");
    const std::string last = text.substr(text.rfind("\r\nB,") + 2);
    EXPECT_EQ(std::count(last.begin(), last.end(), ','), std::count(head.begin(), head.end(), ','));

    // No earlier file: it is begun with its header.
    run.outputfile = (dir.path() / "new.csv").string();
    ASSERT_EQ(processstromgrenfile(run, log.progress()).status, filerunstatus::done);
    EXPECT_EQ(testutil::readfile(run.outputfile).substr(0, head.size()), head);

    run.outputfile = (dir.path() / "no-such-folder" / "out.csv").string();
    testutil::runlog failed;
    EXPECT_NE(processstromgrenfile(run, failed.progress()).status, filerunstatus::done);
    bool named = false;
    for (const std::string& m : failed.messages) {
        named = named || m.find("no-such-folder") != std::string::npos;
    }
    EXPECT_TRUE(named) << "no message names the file";
}

// A field that is a number only once its other characters are dropped is not one: the
// name and the spectral type are taken as they stand, and no numeric field reads 1.5.
TEST(StarFile, NothingIsDroppedFromAFieldToMakeANumber) {
    dateiinfo info;
    for (int c = 1; c <= 15; ++c) info.fields[c] = " +1.5x ";
    starinfo star;
    initstar(star);
    readstarfields(info, star);
    EXPECT_EQ(star.name, " +1.5x ");
    EXPECT_EQ(star.sptyp.sptype, "") << "not a spectral type";
    for (const float starinfo::*f :
         {&starinfo::v, &starinfo::errv, &starinfo::by, &starinfo::m1, &starinfo::c1,
          &starinfo::hbeta, &starinfo::eparallax, &starinfo::vsini}) {
        EXPECT_EQ(star.*f, novalue);
    }
    EXPECT_EQ(star.parallax, 0.0f) << "no parallax";
}
