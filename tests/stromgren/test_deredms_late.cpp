// Main-sequence dereddening of the late regions: F0-G2 (two methods) and G2 and later.
//
// The hand calculations below use the standard relations of the tables in data/:
// crawford1975.cal at Hbeta = 2.60 ((b-y)0 0.3941, m0 0.2158, c0 0.290, Mv 4.750),
// 2.65 (0.3129, 0.1776, 0.390, 3.877) and 2.70 (0.2453, 0.1714, 0.5283, 3.278);
// olsen1984.cal at (b-y)0 = 0.38 (first row: m0 0.2175, c0 0.2973), 0.45 (0.2817, 0.2508,
// Mv 5.558), 0.50 (0.3881, 0.2451, 6.087) and 0.65 (0.7068, 0.1450).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "stromgren/deredcommon.h"
#include "stromgren/deredms.h"
#include "stromgren/makestar.h"
#include "testutil.h"

using namespace quorvel;
using testutil::makestar;

namespace {

using routine = void (*)(starinfo&);

// Schuster & Nissen 1989 intrinsic colour, dbeta = 2.72 - Hbeta.
double snby0(double m0, double c0, double db) {
    return 0.579 + 1.541 * m0 - 1.066 * c0 - 2.965 * db + 9.64 * db * db - 4.383 * m0 * db -
           3.821 * m0 * c0 + 6.695 * c0 * db + 7.763 * m0 * c0 * c0;
}

}  // namespace

// "Do not deredden": the observed indices stay, dm0 and dc0 are the observed deviations,
// and Mv and [Fe/H] follow from them. Hand values:
//   F0-G2, Hbeta 2.65, (b-y) 0.32264, m1 0.0611, c1 0.70: dm0 = 0.1165, dc0 = 0.310,
//     Mv = 3.877 - (20 x 0.07 + 9) 0.31 = 0.653, [Fe/H] = 0.108 - 14.91 dm0 = -1.629015;
//     dc0 > 0.25, so the first method still raises warning 7 (the second never does).
//   G2-, (b-y) 0.50, m1 0.2652, c1 0.287895: dm0 = 0.3881 - 0.2652 = 0.1229,
//     dc0 = 0.042795, dmb = (10 - 80 x 0.12) dc0 - 3.2 dm0 + 0.07 = -0.306162,
//     Mv = 6.087 - dmb = 6.393162, [Fe/H] = 0.0783 - 9.095 dm0 - 8.575 x 0.5 dc0 = -1.222959
TEST(DeredMsLate, DoNotDereddenKeepsObservedIndices) {
    const struct {
        const char* name;
        routine run;
        float by, m1, c1, hbeta;
        double dm0, dc0, mv, feh;
        bool warning7;
    } cases[] = {
        {"deredmsf0g2", deredmsf0g2, 0.32264f, 0.0611f, 0.70f, 2.65f, 0.1165, 0.310, 0.653,
         -1.629015, true},
        {"deredmsf0g2b", deredmsf0g2b, 0.32264f, 0.0611f, 0.70f, 2.65f, 0.1165, 0.310, 0.653,
         -1.629015, false},
        {"deredmsg2", deredmsg2, 0.50f, 0.2652f, 0.287895f, 2.50f, 0.1229, 0.042795, 6.393162,
         -1.222959, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        starinfo s = makestar(c.by, c.m1, c.c1, c.hbeta, 5.0f);
        s.deredden = false;
        c.run(s);
        EXPECT_EQ(s.eby, 0.0f);
        EXPECT_EQ(s.by0, s.by);
        EXPECT_EQ(s.m0, s.m1);
        EXPECT_EQ(s.c0, s.c1);
        EXPECT_EQ(s.a0, aindex(s));
        EXPECT_EQ(s.av, 0.0f);
        EXPECT_NEAR(s.dm0, c.dm0, 2e-6);
        EXPECT_NEAR(s.dc0, c.dc0, 2e-6);
        EXPECT_NEAR(s.mv, c.mv, 2e-5);
        EXPECT_NEAR(s.feh, c.feh, 2e-5);
        EXPECT_EQ(warningraised(s, 7), c.warning7);
        EXPECT_FALSE(warningraised(s, 6));
    }
}

// The dc0 coefficient D of the first F0-G2 method is bounded: above 1.6 dbeta it becomes
// 1.6 dbeta; otherwise it is raised to 0.13 when dm0 > 0.08, or to -0.05 when dm0 <= 0.08.
// Each star is built from the fixed point it must reach, with E(m1) = -0.33 E and
// E(c1) = 0.18 E: (b-y)0 = 0.217 + 1.34 db + 1.6 db^2 + D dc0 - X,
// X = 0.24 dm0 + 0.035 (dm0 >= 0.06) or (0.16 + 4.5 dm0 + 3.5 db) dm0.
//   Hbeta 2.65, dm0 0.10, dc0 0.10: D = -0.71 + 4.9 db = -0.367 <= 1.6 db -> 0.13;
//     (b-y)0 = 0.27264, E = 0.05: (b-y) 0.32264, m1 0.0611, c1 0.499
//   Hbeta 2.70, dm0 0.03, dc0 0.05: D = -0.4818 -> -0.05; X = 0.01095;
//     (b-y)0 = 0.23099, E = 0.04: (b-y) 0.27099, m1 0.1282, c1 0.5855
//   Hbeta 2.60, dm0 0.065, dc0 0.05: D = 0.26405 > 1.6 db = 0.192 -> 0.192;
//     (b-y)0 = 0.35984, E = 0.04: (b-y) 0.39984, m1 0.1376, c1 0.3472
// Another choice of D moves the fixed point by more than 0.0005 in E.
TEST(DeredMsLate, F0G2DcoefficientBounds) {
    const struct {
        float by, m1, c1, hbeta;
        double eby, by0, dm0, dc0;
    } cases[] = {
        {0.32264f, 0.0611f, 0.499f, 2.65f, 0.05, 0.27264, 0.10, 0.10},
        {0.27099f, 0.1282f, 0.5855f, 2.70f, 0.04, 0.23099, 0.03, 0.05},
        {0.39984f, 0.1376f, 0.3472f, 2.60f, 0.04, 0.35984, 0.065, 0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hbeta);
        starinfo s = makestar(c.by, c.m1, c.c1, c.hbeta, 5.0f);
        deredmsf0g2(s);
        EXPECT_NEAR(s.eby, c.eby, 2e-5);
        EXPECT_NEAR(s.by0, c.by0, 2e-5);
        EXPECT_NEAR(s.dm0, c.dm0, 2e-5);
        EXPECT_NEAR(s.dc0, c.dc0, 2e-5);
        EXPECT_NEAR(s.a0, aindex(s) - 1.2718 * s.eby, 2e-6);
        EXPECT_EQ(s.ebyraw, 9999.0f);  // the F0-G2 methods keep no raw excess
        EXPECT_FALSE(warningraised(s, 6));
        EXPECT_FALSE(warningraised(s, 7));
    }
}

// A first excess of exactly 0 counts as not dereddened (the test is E <= 0). With
// dm0 = 0.15 > 0.135 (first method) and in the second method, a positive E would gain
// 0.01, so a "< 0" test would deredden these stars by about 0.01.
//   first method:  Hbeta 2.65 on a table row, c1 = c0(std), m1 = m0(std) - 0.15:
//                  (b-y) = 0.217 + 1.34 db + 1.6 db^2 - (0.24 dm0 + 0.035)
//   second method: m1 = c1 = 0, (b-y) = (0.579 - 2.965 db + 9.64 db^2) + 0.005
// both in the single-precision steps of the routine, so that E[1] is exactly 0.
TEST(DeredMsLate, F0G2FirstExcessZeroIsNotDereddened) {
    const float hbeta = 2.65f;
    const float db = static_cast<float>(2.72L - hbeta);
    const float m1 = 0.1776f - 0.15f;
    const float dm0 = static_cast<float>(static_cast<long double>(0.1776f) - m1);
    const long double x = 0.24L * dm0 + 0.035L;
    const float byfirst = static_cast<float>(0.217L + 1.34L * db + 1.6L * db * db - x);
    const float p = static_cast<float>(0.579L - 2.965L * db + 9.64L * db * db);
    const float bysecond = static_cast<float>(p + 0.005L);

    const struct {
        const char* name;
        routine run;
        float by, m1, c1;
    } cases[] = {{"deredmsf0g2", deredmsf0g2, byfirst, m1, 0.39f},
                 {"deredmsf0g2b", deredmsf0g2b, bysecond, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        starinfo s = makestar(c.by, c.m1, c.c1, hbeta, 5.0f);
        c.run(s);
        EXPECT_EQ(s.eby, 0.0f);
        EXPECT_EQ(s.by0, s.by);
        EXPECT_EQ(s.m0, s.m1);
        EXPECT_EQ(s.c0, s.c1);
        EXPECT_EQ(s.a0, aindex(s));
        // No excess was ever applied to m1 and c1 (a "< 0" test would apply 0.01 once
        // and only then find the star unreddened).
        EXPECT_EQ(s.em1, 9999.0f);
        EXPECT_EQ(s.ec1, 9999.0f);
        EXPECT_FALSE(warningraised(s, 6));
    }
}

// A 7000 K, log g 3.5 star reddened by E(b-y) = 0.15: (b-y) 0.3630, m1 0.1175,
// c1 0.8415, Hbeta 2.718. The Schuster & Nissen polynomial gives E = 0.2225 in its first
// pass and a negative excess in the second (its slope in E is about -1.1 at this c0), so
// the star is left undereddened with warning 24: the Hbeta colour of the first method
// (Olsen 1988) gives it E = 0.156. Undereddened, dm0 and dc0 are those of the observed
// indices: crawford1975.cal at Hbeta 2.718 has m0 0.17716, c0 0.5918, Mv 3.1298, so
// dm0 = 0.05966, dc0 = 0.2497, Mv = 3.1298 - (20 x 0.002 + 9) dc0 = 0.8725.
TEST(DeredMsLate, F0G2SecondMethodWithoutAnExcessForAReddenedStar) {
    starinfo s = makestar(0.3630f, 0.1175f, 0.8415f, 2.718f, 8.0f);
    deredmsf0g2b(s);
    EXPECT_EQ(s.eby, 0.0f);
    EXPECT_EQ(s.by0, s.by);
    EXPECT_EQ(s.m0, s.m1);
    EXPECT_EQ(s.c0, s.c1);
    EXPECT_NEAR(s.dm0, 0.05966, 2e-5);
    EXPECT_NEAR(s.dc0, 0.2497, 1e-4);
    EXPECT_NEAR(s.mv, 0.8725, 3e-4);
    EXPECT_TRUE(warningraised(s, warnnissen1989));

    starinfo olsen = makestar(0.3630f, 0.1175f, 0.8415f, 2.718f, 8.0f);
    deredmsf0g2(olsen);
    EXPECT_NEAR(olsen.eby, 0.156, 5e-4);
    EXPECT_FALSE(warningraised(olsen, warnnissen1989));

    // Not dereddened on request, or an unreddened star whose Hbeta colour agrees: no
    // warning. The F5 dwarf at Hbeta 2.66 (standard (b-y)0 0.2983) taken 0.01 bluer than
    // Schuster & Nissen's colour for its m1, c1 has no excess by either method.
    starinfo asked = makestar(0.3630f, 0.1175f, 0.8415f, 2.718f, 8.0f);
    asked.deredden = false;
    deredmsf0g2b(asked);
    EXPECT_FALSE(warningraised(asked, warnnissen1989));
    const float blue = static_cast<float>(snby0(0.16, 0.45, 0.06) + 0.005 - 0.01);
    starinfo dwarf = makestar(blue, 0.16f, 0.45f, 2.66f, 7.4f);
    deredmsf0g2b(dwarf);
    EXPECT_EQ(dwarf.eby, 0.0f);
    EXPECT_FALSE(warningraised(dwarf, warnnissen1989));
}

// Second F0-G2 method by hand: Hbeta 2.65 (db = 0.07), m0 = 0.17, c0 = 0.40, E = 0.03.
//   P(m0, c0) = 0.340884, and at the fixed point E = (b-y) - (P + 0.005) + 0.01, so
//   (b-y) = 0.3658839, m1 = m0 - 0.3 E = 0.161, c1 = c0 + 0.2 E = 0.406
//   (b-y)0 = P - 0.005 = 0.335884, dm0 = 0.1776 - 0.17 = 0.0076, dc0 = 0.40 - 0.39 = 0.01
//   Mv = 3.877 - (20 x 0.07 + 9) x 0.01 = 3.773, dmb = 0.104, av = 4.28 E = 0.1284
//   [Fe/H] ((b-y) in 0.22-0.37) = 0.108 - 14.91 x 0.0076 = -0.005316
TEST(DeredMsLate, F0G2SecondMethodByHand) {
    EXPECT_NEAR(snby0(0.17, 0.40, 0.07), 0.340884, 1e-6);
    starinfo s = makestar(0.3658839f, 0.161f, 0.406f, 2.65f, 5.0f);
    deredmsf0g2b(s);
    EXPECT_NEAR(s.eby, 0.03, 2e-5);
    EXPECT_NEAR(s.by0, 0.335884, 2e-5);
    EXPECT_NEAR(s.m0, 0.17, 1e-5);
    EXPECT_NEAR(s.c0, 0.40, 1e-5);
    EXPECT_NEAR(s.em1, -0.009, 1e-5);
    EXPECT_NEAR(s.ec1, 0.006, 1e-5);
    EXPECT_NEAR(s.dm0, 0.0076, 1e-5);
    EXPECT_NEAR(s.dc0, 0.01, 1e-5);
    EXPECT_NEAR(s.a0, aindex(s) - 1.2718 * 0.03, 5e-5);
    EXPECT_NEAR(s.mv, 3.773, 2e-4);
    EXPECT_NEAR(s.dmb, 0.104, 2e-4);
    EXPECT_NEAR(s.av, 0.1284, 1e-4);
    EXPECT_NEAR(s.feh, -0.005316, 2e-4);
    EXPECT_FALSE(warningraised(s, 6));
    EXPECT_FALSE(warningraised(s, 3));
}

// Stars whose excess keeps changing (here D jumps between its bounds near dm0 = 0.08)
// end after 100 passes with warning 6, still dereddened with the last excess.
TEST(DeredMsLate, F0G2UnsettledIterationRaisesWarning6) {
    const struct {
        routine run;
        float by, m1, c1, hbeta;
    } cases[] = {{deredmsf0g2, 0.2869f, 0.0604f, 0.2137f, 2.68f},
                 {deredmsf0g2, 0.355f, 0.045f, 0.113f, 2.676f},
                 {deredmsf0g2b, 0.42f, 0.07f, 0.83f, 2.69f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.by);
        starinfo s = makestar(c.by, c.m1, c.c1, c.hbeta, 5.0f);
        c.run(s);
        EXPECT_TRUE(warningraised(s, 6));
        EXPECT_GT(s.eby, 0.0f);
        EXPECT_NEAR(s.a0, aindex(s) - 1.2718 * s.eby, 2e-6);
        EXPECT_NEAR(s.av, 4.28 * s.eby, 2e-6);
    }
}

// When |D| exceeds 1000 (here dm0 = 0.1776 + 2.5) the first method gives up: observed
// indices, dm0 = dc0 = 0, and no excess, Mv, distance or [Fe/H].
TEST(DeredMsLate, F0G2GivesUpOnAHugeCoefficient) {
    starinfo s = makestar(0.30f, -2.5f, 0.45f, 2.65f, 5.0f);
    deredmsf0g2(s);
    EXPECT_EQ(s.by0, s.by);
    EXPECT_EQ(s.m0, s.m1);
    EXPECT_EQ(s.c0, s.c1);
    EXPECT_EQ(s.a0, aindex(s));
    EXPECT_EQ(s.dm0, 0.0f);
    EXPECT_EQ(s.dc0, 0.0f);
    for (float f : {s.eby, s.mv, s.av, s.r0, s.dmb, s.feh}) EXPECT_EQ(f, 9999.0f);
}

// G2 and later by hand, Hbeta <= 2.55 and (b-y) = 0.50 <= 0.65, so E follows from
// (b-y) and (u-b) = 2 (0.50 + 0.2652) + 0.287895 = 1.818295:
//   E = (5.8651 x 0.5 - 1.818295 - 0.8975)/4.3351 = 0.05
//   (b-y)0 = 0.45, m0 = 0.2652 + 0.0165 = 0.2817, c0 = 0.287895 - 0.0095 = 0.278395
//   table at 0.45: dm0 = 0, dc0 = 0.278395 - 0.2508 = 0.027595
//   [Fe/H] = 0.0783 - 9.095 dm0 - 8.575 x 0.5 dc0 = -0.040014
//   dmb = (10 - 80 x 0.07) dc0 - 3.2 dm0 + 0.07 = 0.191418, Mv = 5.558 - dmb = 5.366582
//   av = 0.214, r0 = 10^((5 - 0.214 - 5.366582 + 8)/5) = 30.4708 pc
//   log Teff = 3.947 - 0.469 x 0.45 + 0.087 dc0 = 3.738351, Teff = 5474.58 K
//   log g = 4.3 + 0.5 x 0.45 - 2.56 dc0 = 4.454357
TEST(DeredMsLate, G2WholeDereddeningByHand) {
    starinfo s = makestar(0.50f, 0.2652f, 0.287895f, 2.50f, 8.0f);
    deredmsg2(s);
    EXPECT_NEAR(s.ebyraw, 0.05, 2e-6);
    EXPECT_FLOAT_EQ(s.eby, s.ebyraw);
    EXPECT_NEAR(s.by0, 0.45, 2e-6);
    EXPECT_EQ(s.by0table, s.by0);
    EXPECT_NEAR(s.m0, 0.2817, 2e-6);
    EXPECT_NEAR(s.c0, 0.278395, 2e-6);
    EXPECT_NEAR(s.a0, aindex(s) - 1.2718 * 0.05, 2e-6);
    EXPECT_NEAR(s.dm0, 0.0, 2e-5);
    EXPECT_NEAR(s.dc0, 0.027595, 2e-5);
    EXPECT_NEAR(s.feh, -0.040014, 2e-4);
    EXPECT_NEAR(s.dmb, 0.191418, 2e-4);
    EXPECT_NEAR(s.mv, 5.366582, 2e-4);
    EXPECT_NEAR(s.av, 0.214, 1e-5);
    EXPECT_NEAR(s.r0, 30.4708, 0.005);
    EXPECT_NEAR(s.teff, 5474.58, 0.5);
    EXPECT_NEAR(s.logg, 4.454357, 2e-4);
    for (int w : {3, 8, 9}) EXPECT_FALSE(warningraised(s, w)) << w;
}

// A typed Hbeta of 2.55 is stored just below 2.55 and takes the (b-y) relations (here
// E = 0.05 by hand, as above); 2.56 takes the 199 passes of the Schuster & Nissen
// intrinsic colour, whose excess satisfies E = (b-y) - P(m1 + 0.33 E, c1 - 0.19 E).
TEST(DeredMsLate, G2HbetaSplitAt255) {
    starinfo low = makestar(0.50f, 0.2652f, 0.287895f, 2.55f, 8.0f);
    deredmsg2(low);
    EXPECT_NEAR(low.ebyraw, 0.05, 2e-6);

    starinfo high = makestar(0.50f, 0.2652f, 0.287895f, 2.56f, 8.0f);
    deredmsg2(high);
    const double e = high.ebyraw;
    EXPECT_GT(std::fabs(e - 0.05), 0.005);
    EXPECT_NEAR(e, 0.50 - snby0(0.2652 + 0.33 * e, 0.287895 - 0.19 * e, 2.72 - 2.56), 2e-5);
    EXPECT_NEAR(high.by0, 0.50 - e, 2e-6);
}

// With Hbeta > 2.55 the passes of a star far outside the calibration (inside the input
// limits) grow until they leave the single-precision range: the star is left
// unreddened with E = 0, and nothing undefined is stored.
TEST(DeredMsLate, G2DivergingPassesLeaveTheStarUnreddened) {
    starinfo s = makestar(1.3f, 1.5f, 1.6f, 2.9f, 8.0f);
    deredmsg2(s);
    EXPECT_EQ(s.ebyraw, 0.0f);
    EXPECT_EQ(s.eby, 0.0f);
    EXPECT_EQ(s.by0, s.by);
    EXPECT_EQ(s.m0, s.m1);
    EXPECT_EQ(s.c0, s.c1);
    EXPECT_EQ(s.a0, aindex(s));
    EXPECT_TRUE(warningraised(s, 3));
    for (float f : {s.mv, s.r0, s.feh, s.teff, s.logg}) EXPECT_TRUE(std::isfinite(f));
}

// Hbeta <= 2.55: which (b-y) relation gives E.
//   R1 = (5.8651 by - (u-b) - 0.8975)/4.3351, R2 = (-0.7875 by - c1 + 0.6585)/(-0.9775),
//   R3 = (0.5126 by - c1 - 0.3645)/0.3226
//   by 0.70, m1 0.5, c1 0.205:   R2 = 0.1, by - R2 = 0.60 < 0.65 -> R1 = 0.60307/4.3351 = 0.139114
//   by 0.70, m1 0.5, c1 0.1268:  R2 = 0.02, by - R2 = 0.68 -> R2
//   by 0.85, m1 0.6, c1 0.061532: R3 = 0.03, by - R3 = 0.82 -> R3
//   by 0.85, m1 0.6, c1 0.03895: R3 = 0.1, by - R3 = 0.75 < 0.79 -> R2 = 0.049825/0.9775 = 0.050972
TEST(DeredMsLate, G2ExcessRelationByColour) {
    const struct {
        float by, m1, c1;
        double eby;
    } cases[] = {{0.70f, 0.5f, 0.205f, 0.139114},
                 {0.70f, 0.5f, 0.1268f, 0.02},
                 {0.85f, 0.6f, 0.061532f, 0.03},
                 {0.85f, 0.6f, 0.03895f, 0.050972}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c1);
        starinfo s = makestar(c.by, c.m1, c.c1, 2.50f, 8.0f);
        deredmsg2(s);
        EXPECT_NEAR(s.ebyraw, c.eby, 3e-6);
    }
}

// [Fe/H] of G2- stars by the observed (b-y), without dereddening. Below (b-y)0 = 0.38 the
// table gives its first row (m0 0.2175, c0 0.2973, with warning 3).
//   0.10, m1 0.20, c1 0.25: dm0 0.0175, dc0 -0.0473: 0.09 - 8.6 dm0 - 39 dm0^2 = -0.072444
//   0.20, m1 0.20, c1 0.35: dc0 +0.0527, the same + 0.9 dc0 = -0.025014
//   0.30, m1 0.20, c1 0.35: 0.108 - 14.91 dm0 = -0.152925
//   0.45, m1 0.25, c1 0.30: dm0 0.0317, dc0 0.0492: 0.0783 - 9.095 dm0 - 8.575 x 0.45 dc0 =
//   -0.399863 0.65, m1 0.65, c1 0.20: dm0 0.0568: 0.07 - 5.1 dm0 = -0.21968
TEST(DeredMsLate, G2MetallicityByColour) {
    const struct {
        float by, m1, c1;
        double feh;
    } cases[] = {{0.10f, 0.20f, 0.25f, -0.072444},
                 {0.20f, 0.20f, 0.35f, -0.025014},
                 {0.30f, 0.20f, 0.35f, -0.152925},
                 {0.45f, 0.25f, 0.30f, -0.399863},
                 {0.65f, 0.65f, 0.20f, -0.21968}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.by);
        starinfo s = makestar(c.by, c.m1, c.c1, 2.50f, 8.0f);
        s.deredden = false;
        deredmsg2(s);
        EXPECT_NEAR(s.feh, c.feh, 5e-6);
    }
}

// (b-y)0 = 0.36 raises warning 8 and uses the first Teff relation; (b-y)0 = 0.51 raises
// warning 9 and uses the second: log Teff = 3.869 - 0.341 x 0.51, Teff = 4955.5 K,
// log g = 4.35 + 0.37 x 0.51 = 4.5387.
TEST(DeredMsLate, G2CoolAndHotEndWarnings) {
    starinfo hot = makestar(0.36f, 0.20f, 0.30f, 2.50f, 8.0f);
    hot.deredden = false;
    deredmsg2(hot);
    EXPECT_TRUE(warningraised(hot, 8));
    EXPECT_FALSE(warningraised(hot, 9));
    // first relation at by0 = 0.36 with dm0 = 0.0175, dc0 = 0.0027:
    // 10^(3.947 - 0.469 x 0.36 - 0.103 x 0.0175 + 0.087 x 0.0027) = 5978.5 K
    EXPECT_NEAR(hot.teff, 5978.5, 0.5);

    starinfo cool = makestar(0.51f, 0.40f, 0.25f, 2.50f, 8.0f);
    cool.deredden = false;
    deredmsg2(cool);
    EXPECT_FALSE(warningraised(cool, 8));
    EXPECT_TRUE(warningraised(cool, 9));
    EXPECT_NEAR(cool.teff, 4955.5, 0.5);
    EXPECT_NEAR(cool.logg, 4.5387, 1e-5);
}

// The G2 excess iteration in double precision: wherever it gives a pass, the pass is the
// one evaluated in extended precision, over the whole index range and at the cycles'
// ties (an excess that repeats), and it gives one for nearly every pass.
TEST(DeredMsLate, G2PassInDoublePrecisionIsTheExtendedPass) {
    std::mt19937_64 random(20261220);
    std::uniform_real_distribution<float> m1s(-1.2f, 1.6f), c1s(-2.0f, 1.7f), bys(-0.2f, 1.4f),
        hbetas(2.55f, 3.5f), es(-1.0f, 1.0f);
    int given = 0, all = 0;
    for (int i = 0; i < 300000; ++i) {
        const float m1 = m1s(random), c1 = c1s(random), by = bys(random);
        const float dbeta = static_cast<float>(2.72L - static_cast<long double>(hbetas(random)));
        const g2iteration fast(m1, c1, by, dbeta);
        float e = es(random);
        for (int pass = 0; pass < 5; ++pass) {
            // The pass in extended precision.
            const auto m0 = static_cast<float>(m1 + 0.33L * e);
            const auto c0 = static_cast<float>(c1 - 0.19L * e);
            const long double m = m0, c = c0, d = dbeta;
            const auto p = static_cast<float>(0.579L + 1.541L * m - 1.066L * c - 2.965L * d +
                                              9.64L * d * d - 4.383L * m * d - 3.821L * m * c +
                                              6.695L * c * d + 7.763L * m * c * c);
            const auto next = static_cast<float>(by - static_cast<long double>(p));
            float fm0 = 0.0f, fc0 = 0.0f, fp = 0.0f, fnext = 0.0f;
            ++all;
            if (fast.pass(e, fm0, fc0, fp, fnext)) {
                ++given;
                ASSERT_EQ(fm0, m0) << m1 << " " << c1 << " " << by << " " << dbeta << " " << e;
                ASSERT_EQ(fc0, c0);
                ASSERT_EQ(fp, p);
                ASSERT_EQ(fnext, next);
            }
            e = next;
        }
    }
    // 0.33 e and 0.19 e fall on a midpoint between floats for about one excess in 50 (the
    // coefficients are decimal fractions): those passes are left to extended precision.
    EXPECT_GT(given, all - all / 10);
    // An index without a value (NaN) is left to the extended evaluation.
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    EXPECT_FALSE(g2iteration(std::nanf(""), 0.2f, 0.4f, 0.1f).pass(0.01f, a, b, c, d));
}
