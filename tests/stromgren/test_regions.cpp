// First photometric region, region from the spectral type, Hbeta from the spectral type.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "stromgren/makestar.h"
#include "stromgren/regions.h"

using namespace quorvel;

namespace {
starinfo makestar(float by, float m1, float c1, float hbeta, const char* sptype = "",
                  int code = 9999) {
    starinfo s;
    s.v = 8.0f;
    s.by = by;
    s.m1 = m1;
    s.c1 = c1;
    s.hbeta = hbeta;
    s.sptyp.sptype = sptype;
    s.sptyp.lumclasscode = code;
    return s;
}
}  // namespace

TEST(PhotRegion, TypicalStarsOfEachMainSequenceRegion) {
    struct {
        const char* what;
        float by, m1, c1, hbeta;
        int region;
    } cases[] = {
        {"(b-y) = 0", 0.0f, 0.5f, 0.2f, 2.6f, 1},
        {"(b-y) < 0", -0.05f, 0.3f, 0.1f, 2.55f, 1},
        {"B5 V", -0.05f, 0.09f, 0.50f, 2.72f, 1},
        {"B9 V, Hbeta >= 2.889", 0.02f, 0.12f, 0.90f, 2.89f, 1},
        {"Vega", 0.004f, 0.157f, 1.089f, 2.903f, 2},
        {"A5 V", 0.08f, 0.20f, 0.95f, 2.84f, 3},
        {"F5 V", 0.29f, 0.16f, 0.45f, 2.66f, 4},
        {"G2 V", 0.41f, 0.22f, 0.35f, 2.59f, 5},
        {"K dwarf", 0.52f, 0.42f, 0.30f, 2.54f, 5},
    };
    for (const auto& c : cases) {
        const starinfo s = makestar(c.by, c.m1, c.c1, c.hbeta);
        const starinfo before = s;
        EXPECT_EQ(photregion(s), c.region) << c.what;
        EXPECT_EQ(s.c1free, before.c1free) << "the record is not changed";
    }
}

TEST(PhotRegion, TailBoundsUseTheStoredSingleValue) {
    // Indices that reach the tail: [m1] large, [u-b] small.
    // A typed 2.72 is stored just above 2.72 (region 3); a typed 2.58 just below 2.58
    // (region 5, not 4).
    EXPECT_EQ(photregion(makestar(0.2f, 0.2f, 0.4f, 2.72f)), 3);
    EXPECT_EQ(photregion(makestar(0.2f, 0.2f, 0.4f, 2.7199f)), 4);
    EXPECT_EQ(photregion(makestar(0.3f, 0.2f, 0.4f, 2.58f)), 5);
    EXPECT_EQ(photregion(makestar(0.3f, 0.2f, 0.4f, 2.5801f)), 4);
    // Between 2.58 and 2.72 the split is at (b-y) = 0.4: a typed 0.4 is stored just
    // above 0.4.
    EXPECT_EQ(photregion(makestar(0.4f, 0.2f, 0.35f, 2.62f)), 5);
    EXPECT_EQ(photregion(makestar(0.3999f, 0.2f, 0.35f, 2.62f)), 4);
}

TEST(PhotRegion, UnusualInputsGiveARegion) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : {nan, inf, -inf, 1e30f, 9999.0f}) {
        const int r = photregion(makestar(x, x, x, x));
        EXPECT_GE(r, 1);
        EXPECT_LE(r, 5);
    }
}

TEST(SptypRegion, FromTypeAndLuminosityClass) {
    struct {
        const char* sptype;
        int code;
        int region;  // 0: unchanged
    } cases[] = {
        {"A2V", 9999, 2}, {"A5", 9999, 3}, {"A", 9999, 3}, {"K0", 9999, 5}, {"M2", 9999, 5},
        {"O9", 9999, 0},  {"b3", 9999, 0}, {"", 9999, 0},  {"B3", 30, 1},   {"F5", 11, 7},
        {"B3", 13, 6},    {"A1", 12, 6},   {"A7", 20, 7},  {"G8", 10, 8},   {"K3", 13, 5},
        {"F2", 50, 4},    {"G0", 0, 5},
    };
    for (const auto& c : cases) {
        starinfo s = makestar(0.3f, 0.2f, 0.4f, 2.6f, c.sptype, c.code);
        s.region = 42;
        sptypregion(s);
        EXPECT_EQ(s.region, c.region == 0 ? 42 : c.region) << c.sptype << " " << c.code;
    }
}

TEST(HbetaFromSptype, SolarTypeFromOneStep) {
    // G2V with (b-y) = 0.41, m1 = 0.22:
    //   f = 2.5*0.41^2 - 1.32*0.41 + 0.345 = 0.22405
    //   x = 0.41 + (0.22405 - 0.22)/2 = 0.412025
    //   Hb = 1.01425 x^2 - 1.32861 x + 2.96618 = 2.590944
    starinfo s = makestar(0.41f, 0.22f, 0.35f, 0.0f, "G2V");
    raisewarning(s, 21);
    hbetafromsptype(s);
    EXPECT_NEAR(s.hbeta, 2.590944, 2e-6);
    EXPECT_TRUE(warningraised(s, 2));
    EXPECT_FALSE(warningraised(s, 21));
}

TEST(HbetaFromSptype, EstimatesByClass) {
    // B: E = (13.608 (b-y) - (u-b) + 1.467)/(13.608 - 1.53); c0 = c1 - 0.19 E (E >= 0);
    //    (b-y) = 0, m1 = 0.1, c1 = 0.5: (u-b) = 0.7, E = 0.767/12.078 = 0.0635039,
    //    c0 = 0.4879343, Hb = 2.61033 + 0.0646791 + 0.0384418 - 0.0031774 = 2.7102728
    // A5: Hb = 3.06 - 1.221 (b-y) - 0.104 c1 = 3.06 - 0.09768 - 0.0988 = 2.86352
    struct {
        const char* sptype;
        float by, m1, c1;
        double hbeta;
    } cases[] = {{"B5", 0.0f, 0.1f, 0.5f, 2.7102728}, {"A5", 0.08f, 0.2f, 0.95f, 2.86352}};
    for (const auto& c : cases) {
        starinfo s = makestar(c.by, c.m1, c.c1, 0.0f, c.sptype);
        hbetafromsptype(s);
        EXPECT_NEAR(s.hbeta, c.hbeta, 2e-6) << c.sptype;
        EXPECT_TRUE(warningraised(s, 2));
    }
    // A0-A3 through the (b-y)0 iteration: Vega-like colours give an A-star Hbeta.
    starinfo a0 = makestar(0.004f, 0.157f, 1.089f, 0.0f, "A0");
    hbetafromsptype(a0);
    EXPECT_GT(a0.hbeta, 2.85f);
    EXPECT_LT(a0.hbeta, 2.95f);
}

TEST(HbetaFromSptype, RejectedEstimates) {
    // K and M types get no estimate: a star without Hbeta keeps none (9999, never 0),
    // no warning 2, warning 21 stays; a given Hbeta stays as given.
    starinfo k = makestar(0.6f, 0.5f, 0.3f, novalue, "K5");
    raisewarning(k, 21);
    hbetafromsptype(k);
    EXPECT_EQ(k.hbeta, novalue);
    EXPECT_FALSE(warningraised(k, 2));
    EXPECT_TRUE(warningraised(k, 21));
    starinfo m = makestar(1.2f, 0.5f, 0.3f, 1.8f, "M2");
    hbetafromsptype(m);
    EXPECT_EQ(m.hbeta, 1.8f);

    // Ia, Iab and Ib supergiants: the estimate is made and not kept; the star keeps the
    // Hbeta it had (none, or the value outside 2..3.5 that called for the estimate).
    for (int code : {11, 12, 13}) {
        for (float given : {novalue, 1.9f}) {
            starinfo b = makestar(-0.05f, 0.09f, 0.5f, given, "B5", code);
            hbetafromsptype(b);
            EXPECT_EQ(b.hbeta, given) << code;
            EXPECT_TRUE(warningraised(b, 2)) << code;
        }
    }

    // Absurd colours: an estimate above 5 or below 0 is not kept; an A iteration that
    // overflows counts the star as unreddened and never leaves inf or NaN.
    for (const char* sp : {"B0", "A1", "A9", "F0"}) {
        for (float x : {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()}) {
            starinfo s = makestar(x, x, x, novalue, sp);
            hbetafromsptype(s);
            EXPECT_TRUE(std::isfinite(s.hbeta)) << sp << " " << x;
            EXPECT_TRUE(s.hbeta == novalue || (s.hbeta >= 0.0f && s.hbeta <= 5.0f))
                << sp << " " << x << ": " << s.hbeta;
        }
    }
}
