// The star record: reset, input limits, post-dereddening checks and warning reports.
#include <gtest/gtest.h>

#include <cstring>

#include "stromgren/starrecord.h"

using namespace quorvel;

namespace {
starinfo typicalstar() {
    starinfo s;
    s.v = 8.0f;
    s.by = 0.3f;
    s.m1 = 0.15f;
    s.c1 = 0.45f;
    s.hbeta = 2.65f;
    return s;
}
}  // namespace

TEST(StarRecord, InitstarResetsValuesAndKeepsSettings) {
    starinfo s = typicalstar();
    s.vsini = 120.0f;
    s.parallax = 10.0f;
    s.eparallax = 0.5f;
    s.teff = 6500.0f;
    s.bccal = -0.1f;
    s.region = 4;
    s.scratch = 1.25f;
    s.name = "HD 1";
    s.deredden = false;
    s.endoffile = true;
    s.noerrorcalc = true;
    s.sptyp = {"A0", "V", 50};
    raisewarning(s, 3);
    raisewarning(s, 23);
    s.warnings[5].text = "changed";

    initstar(s);

    for (float f :
         {s.by,      s.v,        s.m1,         s.c1,      s.hbeta,      s.c1free,     s.m1free,
          s.ubfree,  s.em1,      s.ec1,        s.rindex,  s.a0,         s.c0,         s.by0,
          s.m0,      s.by0table, s.hbetatable, s.c0std,   s.m0std,      s.ebyraw,     s.eby,
          s.mv,      s.av,       s.r0,         s.mvzams,  s.dmb,        s.feh,        s.dm0,
          s.dc0,     s.errv,     s.errby,      s.errm1,   s.errc1,      s.errhbeta,   s.errteff,
          s.errlogg, s.errfeh,   s.errmv,      s.erreby,  s.errteffcal, s.errloggcal, s.teff,
          s.logg,    s.mass,     s.radius,     s.teffcal, s.loggcal,    s.bccal}) {
        EXPECT_EQ(f, 9999.0f);
    }
    EXPECT_EQ(s.vsini, 0.0f);
    EXPECT_EQ(s.parallax, 0.0f);
    EXPECT_EQ(s.eparallax, 9999.0f) << "an error of the parallax not given is unknown";
    EXPECT_EQ(s.region, 9999);
    EXPECT_EQ(s.scratch, 1.25f);
    EXPECT_EQ(s.name, "HD 1");
    EXPECT_FALSE(s.deredden);
    EXPECT_TRUE(s.endoffile);
    EXPECT_TRUE(s.noerrorcalc);
    EXPECT_TRUE(s.sptyp.sptype.empty());
    EXPECT_TRUE(s.sptyp.lumclass.empty());
    EXPECT_EQ(s.sptyp.lumclasscode, 9999);
    for (int n = 0; n < warningcount; ++n) {
        EXPECT_FALSE(warningraised(s, n)) << n;
        EXPECT_STREQ(s.warnings[static_cast<std::size_t>(n)].text,
                     warningtexts[static_cast<std::size_t>(n)]);
    }
    EXPECT_FALSE(checkinputlimits(s));
}

TEST(StarRecord, WarningTextsEndInSeparatorExceptTheLast) {
    const std::string w0 = warningtexts[0];
    EXPECT_EQ(w0.substr(w0.size() - 12), " dereddening");
    for (int n = 1; n < warningcount; ++n) {
        const std::string t = warningtexts[static_cast<std::size_t>(n)];
        EXPECT_EQ(t.substr(t.size() - 2), "; ") << n;
    }
    EXPECT_STREQ(warningtexts[8],
                 "out of dereddening calibration (Olsen1984) for MS G2-> stars [(b-y)0<0.37]; ");
    EXPECT_STREQ(warningtexts[21], "file read ERROR: none numerical character; ");
}

TEST(StarRecord, InputLimitsAtTheirBounds) {
    // A typed bound is judged by its single-precision value against the decimal bound.
    struct {
        const char* what;
        float starinfo::*field;
        float value;
        bool accepted;
    } cases[] = {
        {"V=20", &starinfo::v, 20.0f, true},           {"V=-2", &starinfo::v, -2.0f, true},
        {"V=20.001", &starinfo::v, 20.001f, false},    {"b-y=-0.2", &starinfo::by, -0.2f, false},
        {"b-y=1.4", &starinfo::by, 1.4f, true},        {"b-y=1.41", &starinfo::by, 1.41f, false},
        {"m1=-1.2", &starinfo::m1, -1.2f, false},      {"m1=1.6", &starinfo::m1, 1.6f, false},
        {"m1=1.59", &starinfo::m1, 1.59f, true},       {"c1=-2", &starinfo::c1, -2.0f, true},
        {"c1=1.7", &starinfo::c1, 1.7f, false},        {"Hb=2", &starinfo::hbeta, 2.0f, true},
        {"Hb=3.5", &starinfo::hbeta, 3.5f, true},      {"Hb=0", &starinfo::hbeta, 0.0f, false},
        {"Hb=9999", &starinfo::hbeta, 9999.0f, false},
    };
    for (const auto& c : cases) {
        starinfo s = typicalstar();
        s.*(c.field) = c.value;
        EXPECT_EQ(checkinputlimits(s), c.accepted) << c.what;
    }
    EXPECT_TRUE(checkinputlimits(typicalstar()));
}

TEST(StarRecord, CheckDereddenedRaisesPhilipWarnings) {
    struct {
        float ebyraw, c0;
        bool w12, w11;
    } cases[] = {
        {-0.05f, 0.5f, true, false}, {-0.04f, 0.5f, false, false}, {0.1f, 1.2f, false, true},
        {0.1f, 1.19f, false, true},  {0.1f, 1.18f, false, false},
    };
    for (const auto& c : cases) {
        starinfo s;
        s.ebyraw = c.ebyraw;
        s.c0 = c.c0;
        checkdereddened(s);
        EXPECT_EQ(warningraised(s, 12), c.w12) << c.ebyraw;
        EXPECT_EQ(warningraised(s, 11), c.w11) << c.c0;
    }
}

TEST(StarRecord, RegionNamesAndMemoLines) {
    EXPECT_EQ(regionname(1), "MS B0-A0");
    EXPECT_EQ(regionname(5), "MS G2-");
    EXPECT_EQ(regionname(6), "SG B0-A5");
    EXPECT_EQ(regionmemoline(6), "Dereddening: SG B0-A0");
    EXPECT_EQ(regionmemoline(8), "Dereddening: SG F5-G5");
    EXPECT_EQ(regionmemoline(4), "Dereddening: MS F0-G2");
    for (int r : {0, 9, 9999, -1}) {
        EXPECT_EQ(regionname(r), "");
        EXPECT_EQ(regionmemoline(r), "");
    }
}

TEST(StarRecord, MemoOrderOfWarnings) {
    starinfo s;
    for (int n : {7, 9, 0, 22, 2, 21, 1}) raisewarning(s, n);
    const std::vector<std::string> expected = {warningtexts[21], warningtexts[9], warningtexts[7],
                                               warningtexts[2]};
    EXPECT_EQ(memowarnings(s, false), expected);
    auto withribas = expected;
    withribas.push_back(warningtexts[1]);
    EXPECT_EQ(memowarnings(s, true), withribas);
}

TEST(StarRecord, FileOrderOfWarnings) {
    starinfo s;
    EXPECT_EQ(filewarnings(s), "");
    // Only warning 22, without error calculation: an empty column.
    raisewarning(s, 22);
    s.noerrorcalc = true;
    EXPECT_EQ(filewarnings(s), "");
    s.noerrorcalc = false;
    EXPECT_EQ(filewarnings(s), warningtexts[22]);

    // 9, 16, 18 are never written; the warnings of the calibrations follow 1; 0 comes
    // last, without "; ".
    starinfo t;
    for (int n : {0, 1, 2, 3, 9, 10, 11, 16, 18, 21, 23, 25, 28, 29}) raisewarning(t, n);
    const std::string expected = std::string(warningtexts[21]) + warningtexts[23] +
                                 warningtexts[2] + warningtexts[3] + warningtexts[11] +
                                 warningtexts[1] + warningtexts[10] + warningtexts[25] +
                                 warningtexts[28] + warningtexts[29] + warningtexts[0];
    EXPECT_EQ(filewarnings(t), expected);
}

// Warning 24 (no excess from the Schuster & Nissen 1989 F0-G2 dereddening) follows
// warning 7 of the other F0-G2 method in both orders.
TEST(StarRecord, NissenWarningFollowsTheOlsenOne) {
    starinfo s;
    for (int n : {8, 24, 6, 7}) raisewarning(s, n);
    const std::vector<std::string> memo = {warningtexts[6], warningtexts[7], warningtexts[24],
                                           warningtexts[8]};
    EXPECT_EQ(memowarnings(s, false), memo);
    EXPECT_EQ(filewarnings(s), memo[0] + memo[1] + memo[2] + memo[3]);
    EXPECT_EQ(std::string(warningtexts[warnnissen1989]),
              "no E(b-y) from dereddening calibration (Nissen1989) for MS F0-G2 star reddened "
              "according to Hbeta; ");
}

TEST(StarRecord, CopiesOwnTheirTexts) {
    starinfo a;
    a.name = "first";
    starinfo b = a;
    b.name += " copy";
    b.warnings[3].text = "x";
    EXPECT_EQ(a.name, "first");
    EXPECT_STREQ(a.warnings[3].text, warningtexts[3]);
}
