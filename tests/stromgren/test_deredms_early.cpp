// Main-sequence dereddening of the early regions (B0-A0, A0-A3, A3-F0), and the rules
// every main-sequence routine shares: the parallax step, bounded iterations, and no
// infinite or undefined number in the record.
//
// The hand calculations below use the standard relations of the tables in data/.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "stromgren/deredcommon.h"
#include "stromgren/deredms.h"
#include "stromgren/makestar.h"
#include "testutil.h"

using namespace quorvel;
using testutil::makestar;

namespace {

using routine = void (*)(starinfo&);

// One routine with a reddened star of its region.
struct regionstar {
    const char* name;
    routine run;
    float by, m1, c1, hbeta, v;
};

const regionstar everyroutine[] = {
    {"deredmsb0a0", deredmsb0a0, 0.0228f, 0.0695f, 0.419f, 2.70f, 6.0f},
    {"deredmsa0a3", deredmsa0a3, 0.05f, 0.18f, 1.00f, 2.90f, 7.0f},
    {"deredmsa3f0", deredmsa3f0, 0.196f, 0.1833f, 0.7895f, 2.80f, 5.0f},
    {"deredmsa3f0b", deredmsa3f0b, 0.196f, 0.1833f, 0.7895f, 2.80f, 5.0f},
    {"deredmsf0g2", deredmsf0g2, 0.32264f, 0.0611f, 0.499f, 2.65f, 5.0f},
    {"deredmsf0g2b", deredmsf0g2b, 0.3658839f, 0.161f, 0.406f, 2.65f, 5.0f},
    {"deredmsg2 (Hbeta <= 2.55)", deredmsg2, 0.50f, 0.2652f, 0.287895f, 2.50f, 8.0f},
    {"deredmsg2 (Hbeta > 2.55)", deredmsg2, 0.50f, 0.2652f, 0.287895f, 2.60f, 8.0f},
};

starinfo starof(const regionstar& r) {
    return makestar(r.by, r.m1, r.c1, r.hbeta, r.v);
}

}  // namespace

// A B0-A0 star on the Crawford 1978 relation at c0 = 0.40 ((b-y)0 = -0.0772, m0 = 0.1025),
// reddened by E(b-y) = 0.10 with E(m1) = -0.033 and E(c1) = 0.019. The iteration settles
// at c0 = 0.40, so by hand:
//   eby = 0.1, by0 = -0.0772, m0 = 0.1025, c0 = 0.400, dm0 = 0, av = 0.427
//   L = log(2.70 - 2.515) = -0.732828, X = L - 1.6 log(0.722) = -0.506488
//   Mv = 3.499 + 7.203 L - 2.319 X + 2.938 X^3 = -0.986749
//   r0 = 10^((5 - 0.427 + 0.986749 + 6)/5) = 205.09 pc
//   Mz = -2.769 + 9.599 c0 - 16.207 c0^2 + 17.716 c0^3 - 6.949 c0^4 = -0.566590, dmb = 0.420159
TEST(DeredMsEarly, B0A0ReddenedStandardStarByHand) {
    starinfo s = makestar(0.0228f, 0.0695f, 0.419f, 2.70f, 6.0f);
    deredmsb0a0(s);
    EXPECT_NEAR(s.eby, 0.1, 2e-6);
    EXPECT_FLOAT_EQ(s.ebyraw, s.eby);
    EXPECT_NEAR(s.by0, -0.0772, 2e-6);
    EXPECT_NEAR(s.m0, 0.1025, 2e-6);
    EXPECT_NEAR(s.c0, 0.400, 2e-6);
    EXPECT_NEAR(s.em1, -0.033, 2e-6);
    EXPECT_NEAR(s.ec1, 0.019, 2e-6);
    EXPECT_NEAR(s.dm0, 0.0, 2e-6);
    EXPECT_NEAR(s.hbetatable, 2.6874, 2e-5);
    EXPECT_NEAR(s.av, 0.427, 1e-5);
    EXPECT_NEAR(s.mv, -0.986749, 2e-5);
    EXPECT_NEAR(s.r0, 205.09, 0.01);
    EXPECT_NEAR(s.dmb, 0.420159, 2e-5);
    EXPECT_EQ(s.feh, 9999.0f);
    EXPECT_FALSE(warningraised(s, 3));
    EXPECT_FALSE(warningraised(s, 5));
}

// Hilditch, Hill & Barnes 1983 by hand for (b-y) = 0.05, m1 = 0.18, c1 = 1.00, Hbeta = 2.90:
//   [m1] = 0.197, r = 0.35 (1.00 - 0.0095) - 0.335 = 0.011675, a = 0.068
//   (b-y)0 = 1.071 [m1] + 0.387 r - 0.189 = 0.026505, a0 = 1.538 [m1] + 0.742 r - 0.271 = 0.040649
//   E = ((0.05 - 0.026505) + (0.068 - 0.040649)/1.2718)/2 = 0.022500
//   by0 = 0.0275, m0 = 0.18765, c0 = 0.995725, a0 = 0.068 - 1.2718 E = 0.039384
//   Mv = 6 a0 + 1.5 - 17 r = 1.537830, Mv(ZAMS) = 1.736305, dmb = 17 r = 0.198475
//   av = 4.27 E = 0.096075, r0 = 10^((5 - av - Mv + 7)/5) = 118.364 pc
//   table at (b-y)0 = 0.0275 (half-way 0.025-0.030): m0 = 0.1807, c0 = 0.9617
//   dm0 = -0.006950, dc0 = 0.034025, [Fe/H] = 0.081 - 10.56 dm0 = 0.154393
TEST(DeredMsEarly, A0A3WholeDereddeningByHand) {
    starinfo s = makestar(0.05f, 0.18f, 1.00f, 2.90f, 7.0f);
    deredmsa0a3(s);
    EXPECT_NEAR(s.m1free, 0.197, 1e-6);
    EXPECT_NEAR(s.c1free, 0.9905, 1e-6);
    EXPECT_NEAR(s.rindex, 0.011675, 1e-6);
    EXPECT_NEAR(s.ebyraw, 0.022500, 2e-6);
    EXPECT_FLOAT_EQ(s.eby, s.ebyraw);
    EXPECT_NEAR(s.by0, 0.0275, 2e-6);
    EXPECT_NEAR(s.m0, 0.18765, 2e-6);
    EXPECT_NEAR(s.c0, 0.995725, 2e-6);
    EXPECT_NEAR(s.a0, 0.039384, 2e-6);
    EXPECT_NEAR(s.mv, 1.537830, 2e-5);
    EXPECT_NEAR(s.mvzams, 1.736305, 2e-5);
    EXPECT_NEAR(s.dmb, 0.198475, 2e-5);
    EXPECT_NEAR(s.av, 0.096075, 2e-6);
    EXPECT_NEAR(s.r0, 118.364, 0.005);
    EXPECT_NEAR(s.m0std, 0.1807, 2e-5);
    EXPECT_NEAR(s.c0std, 0.9617, 2e-5);
    EXPECT_NEAR(s.dm0, -0.006950, 2e-5);
    EXPECT_NEAR(s.dc0, 0.034025, 2e-5);
    EXPECT_NEAR(s.feh, 0.154393, 2e-4);
    EXPECT_FALSE(warningraised(s, 3));
}

// An A3-F0 star on the Crawford 1979 relation at Hbeta = 2.80 ((b-y)0 = 0.146,
// m0 = 0.2003, c0 = 0.780, Mv(ZAMS) = 2.760), reddened by E = 0.05 (E(m1) = -0.017,
// E(c1) = 0.0095). At the fixed point dm0 = dc0 = 0 and (b-y)0 = 2.946 - 2.80:
//   Crawford 1979:  Mv = 2.760 - (9.1 dc0 + 0.1) = 2.660
//   Domingo 1999:   Mv = 3.16 - 5.5 (2.80 - 2.7) - 7.9 dc0 + 6.2 dm0 = 2.610
// and in both dmb = 0.1, [Fe/H] = 0.081, av = 0.2135, a0 = a - 1.2718 E = 0.166268.
TEST(DeredMsEarly, A3F0ReddenedStandardStarByHand) {
    const struct {
        routine run;
        double mv;
    } cases[] = {{deredmsa3f0, 2.660}, {deredmsa3f0b, 2.610}};
    for (const auto& c : cases) {
        starinfo s = makestar(0.196f, 0.1833f, 0.7895f, 2.80f, 5.0f);
        c.run(s);
        EXPECT_NEAR(s.ebyraw, 0.05, 1e-5);
        EXPECT_FLOAT_EQ(s.eby, s.ebyraw);
        EXPECT_NEAR(s.by0, 0.146, 1e-5);
        EXPECT_NEAR(s.m0, 0.2003, 1e-5);
        EXPECT_NEAR(s.c0, 0.780, 1e-5);
        EXPECT_NEAR(s.a0, 0.166268, 2e-5);
        EXPECT_NEAR(s.dm0, 0.0, 2e-5);
        EXPECT_NEAR(s.dc0, 0.0, 5e-5);
        EXPECT_NEAR(s.mvzams, 2.760, 1e-4);
        EXPECT_NEAR(s.mv, c.mv, 5e-4);
        EXPECT_NEAR(s.dmb, 0.1, 5e-4);
        EXPECT_NEAR(s.feh, 0.081, 5e-4);
        EXPECT_NEAR(s.av, 0.2135, 5e-5);
    }
}

// With "do not deredden" every early routine keeps the observed indices, shows the
// computed excess in ebyraw, and still gives Mv and a distance from the observed values.
TEST(DeredMsEarly, DoNotDereddenKeepsObservedIndices) {
    for (std::size_t i = 0; i < 4; ++i) {
        const regionstar& r = everyroutine[i];
        SCOPED_TRACE(r.name);
        starinfo s = starof(r);
        s.deredden = false;
        r.run(s);
        EXPECT_EQ(s.eby, 0.0f);
        EXPECT_GT(s.ebyraw, 0.02f);
        EXPECT_NE(s.ebyraw, 9999.0f);
        EXPECT_EQ(s.by0, s.by);
        EXPECT_EQ(s.m0, s.m1);
        EXPECT_EQ(s.c0, s.c1);
        EXPECT_EQ(s.a0, aindex(s));
        EXPECT_EQ(s.av, 0.0f);
        EXPECT_NE(s.mv, 9999.0f);
        EXPECT_NE(s.r0, 9999.0f);
        if (r.run != deredmsb0a0) {
            EXPECT_NE(s.feh, 9999.0f);
        }
    }
}

// Not dereddened, the observed indices are the dereddened ones throughout: the B0-A0
// standard relation, and with it dm0, is read at c0 = c1, not at the c0 the iteration
// would reach. R849, (b-y) 0.2919, m1 -0.0556, c1 -0.025, Hbeta 2.6109: crawford1978.cal
// between c0 = -0.040 (Hbeta 2.6053, (b-y)0 -0.1199, m0 0.0701) and -0.020 (2.6077,
// -0.1179, 0.0725) gives at -0.025 Hbeta 2.6071, (b-y)0 -0.1184 and m0 0.0719, so
// dm0 = 0.0719 + 0.0556 = 0.1275 and the excess of the observed indices 0.4103.
TEST(DeredMsEarly, B0A0WithoutDereddeningReadsTheStandardRelationAtC1) {
    starinfo s = makestar(0.2919f, -0.0556f, -0.025f, 2.6109f, 8.0f);
    s.deredden = false;
    deredmsb0a0(s);
    EXPECT_EQ(s.eby, 0.0f);
    EXPECT_EQ(s.by0, s.by);
    EXPECT_EQ(s.m0, s.m1);
    EXPECT_EQ(s.c0, s.c1);
    EXPECT_NEAR(s.hbetatable, 2.6071, 1e-4);
    EXPECT_NEAR(s.by0table, -0.1184, 1e-4);
    EXPECT_NEAR(s.m0std, 0.0719, 1e-4);
    EXPECT_NEAR(s.dm0, 0.1275, 1e-4);
    EXPECT_NEAR(s.ebyraw, 0.4103, 1e-4);
    // Mv from Hbeta and that c0 (Balona & Shobbrook 1984), as for the observed indices.
    const hbetamagnitude mag = mvfromhbetac0(s.hbeta, s.c1);
    ASSERT_TRUE(mag.valid);
    EXPECT_EQ(s.mv, mag.mvbeta);
    // Dereddened, the same star is read at its iterated c0 (settled to 0.00001).
    starinfo r = makestar(0.2919f, -0.0556f, -0.025f, 2.6109f, 8.0f);
    deredmsb0a0(r);
    EXPECT_LT(r.c0, -0.09f);
    bool out = false;
    EXPECT_NEAR(r.m0std, tablevalue("crawford1978.cal", 4, 3, r.c0, out), 1e-6);
}

// A3-F0 with "do not deredden": the excess is the first estimate from the observed
// deviations, (b-y)0 = 2.946 - Hbeta - 0.1 dc0 - 0.25 dm0, the dm0 term only for dm0 <= 0.
// At Hbeta = 2.80 (m0 = 0.2003, c0 = 0.780, Mv(ZAMS) = 2.760), (b-y) = 0.20, c1 = 0.80:
//   m1 = 0.1803: dm0 = +0.02, dc0 = 0.02, (b-y)0 = 0.144, E = 0.056;
//                dc0 -> 0.02 - 1.2 dm0 = -0.004, Mv = 2.76 - (9.1 dc0 + 0.1) = 2.6964,
//                [Fe/H] = 0.081 - 10.56 dm0 = -0.1302
//   m1 = 0.2203: dm0 = -0.02, (b-y)0 = 0.144 + 0.005 = 0.149, E = 0.051;
//                dc0 -> 0.044, Mv = 2.2596, [Fe/H] = 0.2922
TEST(DeredMsEarly, A3F0ObservedDeviationsWithoutDereddening) {
    const struct {
        float m1;
        double ebyraw, dm0, dc0, mv, feh;
    } cases[] = {{0.1803f, 0.056, 0.02, -0.004, 2.6964, -0.1302},
                 {0.2203f, 0.051, -0.02, 0.044, 2.2596, 0.2922}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m1);
        starinfo s = makestar(0.20f, c.m1, 0.80f, 2.80f, 5.0f);
        s.deredden = false;
        deredmsa3f0(s);
        EXPECT_NEAR(s.ebyraw, c.ebyraw, 1e-5);
        EXPECT_EQ(s.eby, 0.0f);
        EXPECT_NEAR(s.dm0, c.dm0, 1e-5);
        EXPECT_NEAR(s.dc0, c.dc0, 2e-5);
        EXPECT_NEAR(s.mv, c.mv, 2e-4);
        EXPECT_NEAR(s.feh, c.feh, 2e-4);
    }
}

// The Hbeta luminosity of B0-A0 stars needs Hbeta > 2.515 and c0 > -0.322. A typed 2.515
// is stored just above 2.515 and gets an Mv from the relation, about -933 (log(1.05e-7)),
// which lies outside the physical bounds: no value, with its distance (warning 28), and
// outside the relation's Hbeta domain (warning 4); 2.51 (an emission-line star) gets none.
TEST(DeredMsEarly, B0A0HbetaLuminosityLimits) {
    const struct {
        float hbeta, c1;
        bool mv;
    } cases[] = {{2.51f, 0.419f, false}, {2.515f, 0.419f, true}, {2.60f, -0.40f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hbeta);
        starinfo s = makestar(0.0228f, 0.0695f, c.c1, c.hbeta, 6.0f);
        deredmsb0a0(s);
        EXPECT_EQ(warningraised(s, 5), !c.mv);
        if (c.mv) {
            EXPECT_EQ(s.mv, 9999.0f);
            EXPECT_EQ(s.r0, 9999.0f);
            EXPECT_TRUE(warningraised(s, warnphysicalbounds));
            EXPECT_TRUE(warningraised(s, warnmvuncertain));
        } else {
            EXPECT_EQ(s.mv, 9999.0f);
            EXPECT_EQ(s.r0, 9999.0f);
            EXPECT_EQ(s.dmb, 9999.0f);
        }
        EXPECT_NE(s.eby, 9999.0f);
    }
}

// E(m1) = -0.34 E(b-y) only for a spectral type that is exactly "A"; otherwise -0.33.
TEST(DeredMsEarly, B0A0ExcessOfM1BySpectralType) {
    const struct {
        const char* sptype;
        double ratio;
    } cases[] = {{"A", -0.34}, {"A0", -0.33}, {"B9", -0.33}, {"", -0.33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sptype);
        starinfo s = makestar(0.0228f, 0.0695f, 0.419f, 2.70f, 6.0f);
        s.sptyp.sptype = c.sptype;
        deredmsb0a0(s);
        ASSERT_GT(s.eby, 0.05f);
        EXPECT_NEAR(s.em1 / s.eby, c.ratio, 1e-6);
        EXPECT_NEAR(s.m0, s.m1 - s.em1, 1e-7);
    }
}

// An Hbeta beyond the A3-F0 tables takes the end row (Hbeta = 2.88: m0 = 0.2005,
// c0 = 0.930, Mv(ZAMS) = 2.301) and raises warning 3.
TEST(DeredMsEarly, A3F0HbetaBeyondTheTable) {
    for (routine run : {deredmsa3f0, deredmsa3f0b}) {
        starinfo s = makestar(0.10f, 0.20f, 0.95f, 2.90f, 5.0f);
        run(s);
        EXPECT_TRUE(warningraised(s, 3));
        EXPECT_NEAR(s.m0std, 0.2005, 1e-6);
        EXPECT_NEAR(s.c0std, 0.930, 1e-6);
        EXPECT_NEAR(s.mvzams, 2.301, 1e-6);
    }
}

// Every main-sequence routine ends with the parallax: at a relative error below 10 %
// (10 mas +- 0.5 mas, or +- 0) r0 = 100 pc and Mv = V - 5 - A_V; at 10 % (1.0 mas) and
// 15 % (1.5 mas) the parallax is ignored and Mv and r0 are those without a parallax. An
// unknown error (9999) or a negative one is no error: the parallax is ignored, and
// warning 30 says so.
TEST(DeredMs, ParallaxUsedBelowTenPerCent) {
    const struct {
        float eparallax;
        bool used;
        bool unknown;  // warning 30
    } cases[] = {{0.5f, true, false},  {0.0f, true, false},    {1.0f, false, false},
                 {1.5f, false, false}, {novalue, false, true}, {-0.5f, false, true}};
    for (const regionstar& r : everyroutine) {
        SCOPED_TRACE(r.name);
        starinfo plain = starof(r);
        r.run(plain);
        ASSERT_NE(plain.mv, 9999.0f);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.eparallax);
            starinfo s = starof(r);
            s.parallax = 10.0f;
            s.eparallax = c.eparallax;
            r.run(s);
            EXPECT_EQ(warningraised(s, warnparallaxerror), c.unknown);
            if (c.used) {
                EXPECT_FLOAT_EQ(s.r0, 100.0f);
                EXPECT_NEAR(s.mv, s.v - 5.0 - s.av, 1e-5);
            } else {
                EXPECT_EQ(s.mv, plain.mv);
                EXPECT_EQ(s.r0, plain.r0);
            }
        }
    }
}

namespace {

// The numeric fields of the record that a routine may write.
constexpr float starinfo::*derivedfields[] = {
    &starinfo::c1free, &starinfo::m1free,  &starinfo::ubfree,   &starinfo::em1,
    &starinfo::ec1,    &starinfo::rindex,  &starinfo::a0,       &starinfo::c0,
    &starinfo::by0,    &starinfo::m0,      &starinfo::by0table, &starinfo::hbetatable,
    &starinfo::c0std,  &starinfo::m0std,   &starinfo::ebyraw,   &starinfo::eby,
    &starinfo::mv,     &starinfo::scratch, &starinfo::av,       &starinfo::r0,
    &starinfo::mvzams, &starinfo::dmb,     &starinfo::feh,      &starinfo::dm0,
    &starinfo::dc0,    &starinfo::teff,    &starinfo::logg,     &starinfo::mass,
    &starinfo::radius};

constexpr float starinfo::*observedindices[] = {&starinfo::by, &starinfo::v, &starinfo::m1,
                                                &starinfo::c1, &starinfo::hbeta};

struct robustcase {
    const regionstar* region;
    int index;  // into observedindices; -1: every index
    float value;
    bool deredden;
    std::string describe() const {
        char text[160];
        std::snprintf(text, sizeof text, "%s, index %d = %g, deredden %d", region->name, index,
                      static_cast<double>(value), deredden ? 1 : 0);
        return text;
    }
};

}  // namespace

// No input makes an iteration run without bound, and no infinite or undefined number
// ends in the record: NaN, +-Inf and +-1e30 in each observed index (and in all of them),
// with and without dereddening, for every routine. A distance exists only with an Mv.
TEST(DeredMs, NoUnboundedRunAndNoUndefinedResult) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    std::vector<robustcase> cases;
    for (const regionstar& r : everyroutine) {
        for (int index = -1; index < 5; ++index) {
            for (float value : bad) {
                for (bool deredden : {true, false}) cases.push_back({&r, index, value, deredden});
            }
        }
    }

    std::atomic<std::size_t> current{0};
    auto work = [&]() {
        std::vector<std::string> failures;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            current = i;
            const robustcase& c = cases[i];
            starinfo s = starof(*c.region);
            s.deredden = c.deredden;
            for (int k = 0; k < 5; ++k) {
                if (c.index < 0 || c.index == k) s.*observedindices[k] = c.value;
            }
            c.region->run(s);
            for (auto field : derivedfields) {
                if (!std::isfinite(s.*field)) {
                    failures.push_back(c.describe() + ": a field is not finite");
                    break;
                }
            }
            if (s.mv == 9999.0f && s.r0 != 9999.0f) {
                failures.push_back(c.describe() + ": a distance without Mv");
            }
        }
        return failures;
    };
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "dereddening does not end: %s\n", cases[current].describe().c_str());
        std::_Exit(1);  // the running routine cannot be stopped; a hang is a failure
    }
    for (const std::string& f : done.get()) ADD_FAILURE() << f;
}

// Mv from Hbeta and c0 (Crawford's relation): the double-precision route gives the float
// of the extended evaluation, over the whole range and where both logarithms are near 0.
TEST(DeredMsEarly, MvFromHbetaAndC0AgreesWithTheExtendedEvaluation) {
    auto extended = [](float hbeta, float c0) {
        const long double l = log10l(hbeta - 2.515L);
        const long double x = l - 1.6L * log10l(c0 + 0.322L);
        return tosingle(3.499L + 7.203L * l - 2.319L * x + 2.938L * x * x * x);
    };
    std::mt19937_64 random(20261219);
    std::uniform_real_distribution<float> hbeta(2.5151f, 3.6f), c0(-0.3219f, 2.0f);
    std::uniform_real_distribution<double> tiny(-1e-5, 1e-5);
    for (int i = 0; i < 500000; ++i) {
        float b = hbeta(random), c = c0(random);
        if (i % 5 == 0) b = static_cast<float>(3.515 + tiny(random));  // log (b - 2.515) near 0
        if (i % 7 == 0) c = static_cast<float>(0.678 + tiny(random));  // log (c0 + 0.322) near 0
        const hbetamagnitude m = mvfromhbetac0(b, c);
        ASSERT_TRUE(m.valid);
        ASSERT_EQ(m.mvbeta, extended(b, c)) << b << " " << c;
    }
    EXPECT_FALSE(mvfromhbetac0(2.5f, 0.3f).valid);
    EXPECT_FALSE(mvfromhbetac0(2.7f, -0.5f).valid);
}
