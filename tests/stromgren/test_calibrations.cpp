// The empirical calibrations of Ribas et al. 1997 and Balona 1994.
//
// The Ribas cases read the ZAMS tables shipped in data/ (ribas1997*.cal); the rows used
// are quoted in the comments so that each expected value can be followed by hand.
#include <gtest/gtest.h>

#include <filesystem>

#include "stromgren/calibrations.h"
#include "testutil.h"

using namespace quorvel;

namespace {

starinfo dereddened(float by0, float m0, float c0, float hbeta, int region = 2) {
    starinfo star;
    initstar(star);
    star.by0 = by0;
    star.m0 = m0;
    star.c0 = c0;
    star.hbeta = hbeta;
    star.region = region;
    return star;
}

// Runs a block with another current working directory, so that a table written there
// is found before the shipped one.
class workingdir {
  public:
    explicit workingdir(const std::filesystem::path& dir)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~workingdir() { std::filesystem::current_path(saved_); }
    workingdir(const workingdir&) = delete;
    workingdir& operator=(const workingdir&) = delete;

  private:
    std::filesystem::path saved_;
};

}  // namespace

TEST(CalibrationEstimate, FollowsTheQuickRelation) {
    // thetae = -0.5548 + 1.2816*0.15 - 0.4357*0.1903 + 0.1061*0.80 + 0.3607*2.80
    //        = -0.5548 + 0.19224 - 0.08291 + 0.08488 + 1.00996 = 0.64937
    // T = 5040 / 0.64937 = 7761.4 K
    const starinfo star = dereddened(0.15f, 0.1903f, 0.80f, 2.80f);
    EXPECT_NEAR(calibrationteffestimate(star), 7761.4f, 0.1f);
    // thetae <= 0 gives no usable temperature.
    EXPECT_LT(calibrationteffestimate(dereddened(0.0f, 1.0f, 0.0f, 1.0f)), 0.0f);
}

// ---------------------------------------------------------------------------------------
// Ribas et al. 1997

struct ribascase {
    const char* name;
    float by0, m0, c0, hbeta, a0, rindex;
    float teffcal, mass, radius, loggcal;
    bool outsidedomain = false;  // Teff below the paper's 7000 K: warning 1
};

class RibasBranches : public ::testing::TestWithParam<ribascase> {};

TEST_P(RibasBranches, OffsetFromTheZamsRow) {
    const ribascase& c = GetParam();
    starinfo star = dereddened(c.by0, c.m0, c.c0, c.hbeta);
    star.a0 = c.a0;
    star.rindex = c.rindex;
    calribas1997(star);
    EXPECT_EQ(warningraised(star, 1), c.outsidedomain);
    EXPECT_NEAR(star.teffcal, c.teffcal, 0.1f);
    EXPECT_NEAR(star.mass, c.mass, 2e-4f);
    EXPECT_NEAR(star.radius, c.radius, 2e-4f);
    EXPECT_NEAR(star.loggcal, c.loggcal, 2e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    HandComputed, RibasBranches,
    ::testing::Values(
        // Early, T = 13778 K. Row c0 = 0.500: Hbeta 2.7136, Teff 14573, M 3.886, R 2.285,
        // log g 4.310. d = 2.7136 - 2.7036 = 0.0100:
        // mass 3.886*10^(1.77*0.01) = 4.0476, radius 2.285*10^(4.88*0.01) = 2.5567,
        // log g 4.310 - 7.99*0.01 = 4.2301.
        ribascase{"early", -0.05f, 0.1f, 0.5f, 2.7036f, 9999.0f, 9999.0f, 14573.0f, 4.0476f,
                  2.5567f, 4.2301f},
        // Intermediate, T = 10082 K. Row a0 = -0.0025: r 0.0035, Teff 9576, M 2.136,
        // R 1.659, log g 4.328. d = 0.0135 - 0.0035 = 0.0100:
        // mass 2.136*10^0.0155 = 2.2136, radius 1.659*10^0.0414 = 1.8249,
        // log g 4.328 - 0.0674 = 4.2606.
        ribascase{"intermediate", 0.0f, 0.17f, 0.95f, 2.85f, -0.0025f, 0.0135f, 9576.0f, 2.2136f,
                  1.8249f, 4.2606f},
        // Late, T = 7761 K (>= 7000). Row Hbeta = 2.80: c0 0.78, m0 0.2003, Teff 7646,
        // M 1.641, R 1.494, log g 4.305. dc = 0.02, dm = 0.01, 0.005 + dm = 0.015:
        // mass 1.641*10^(0.0128 - 0.01665) = 1.6265,
        // radius 1.494*10^(0.036 - 0.0516) = 1.4413,
        // log g 4.305 - 0.0594 + 0.08655 = 4.3322.
        ribascase{"late", 0.15f, 0.1903f, 0.80f, 2.80f, 9999.0f, 9999.0f, 7646.0f, 1.6265f, 1.4413f,
                  4.3322f},
        // Late, T = 6812 K (< 7000), star on the ZAMS row Hbeta = 2.73 (c0 0.63, m0 0.1774,
        // M 1.501, R 1.438, log g 4.299): dc = dm = L = 0, so mass 1.501*10^-0.006 =
        // 1.4804, radius 1.438*10^-0.017 = 1.3828, log g 4.299 + 0.029 = 4.328; teffcal is
        // the estimate itself (at or below 7050 K). 6812 K lies below the 7000 K from which
        // the paper states its range: computed, with warning 1.
        ribascase{"latecool", 0.25f, 0.1774f, 0.63f, 2.73f, 9999.0f, 9999.0f, 6812.09f, 1.4804f,
                  1.3828f, 4.328f, true}),
    [](const ::testing::TestParamInfo<ribascase>& p) { return std::string(p.param.name); });

TEST(Ribas, LateTeffFromTheEstimateUpTo7050) {
    // by0 chosen so that the estimate is exactly 7050 (and 7100) in single precision.
    starinfo at7050 = dereddened(0.201129332f, 0.1903f, 0.80f, 2.80f);
    ASSERT_EQ(calibrationteffestimate(at7050), 7050.0f);
    calribas1997(at7050);
    EXPECT_EQ(at7050.teffcal, 7050.0f);

    starinfo at7100 = dereddened(0.197201058f, 0.1903f, 0.80f, 2.80f);
    ASSERT_EQ(calibrationteffestimate(at7100), 7100.0f);
    calribas1997(at7100);
    EXPECT_FLOAT_EQ(at7100.teffcal, 7646.0f);  // column 4 of the row Hbeta = 2.80
    EXPECT_FALSE(warningraised(at7100, 1));
}

TEST(Ribas, At8500TheLateTableDecides) {
    // Estimate exactly 8500 K: both the intermediate table (a0 = -0.0025, inside) and the
    // late table are read.
    auto at8500 = [](float by0, float m0, float c0, float hbeta, float a0) {
        starinfo star = dereddened(by0, m0, c0, hbeta);
        star.a0 = a0;
        star.rindex = 0.0135f;
        EXPECT_EQ(calibrationteffestimate(star), 8500.0f);
        calribas1997(star);
        return star;
    };

    // Hbeta = 2.84 inside the late table: row c0 0.85, m0 0.2038, Teff 8021, M 1.731,
    // R 1.522, log g 4.311; dc = -0.01, dm = 0.0035, 0.005 + dm = 0.0085:
    // mass 1.731*10^(-0.0064 - 0.009435) = 1.6690, radius 1.522*10^(-0.018 - 0.02924) =
    // 1.3651, log g 4.311 + 0.0297 + 0.049045 = 4.3897. The intermediate values (Teff
    // 9576 ...) are replaced.
    const starinfo late = at8500(0.0948033035f, 0.2003f, 0.84f, 2.84f, -0.0025f);
    EXPECT_FALSE(warningraised(late, 1));
    EXPECT_FLOAT_EQ(late.teffcal, 8021.0f);
    EXPECT_NEAR(late.mass, 1.6690f, 2e-4f);
    EXPECT_NEAR(late.radius, 1.3651f, 2e-4f);
    EXPECT_NEAR(late.loggcal, 4.3897f, 2e-4f);

    // Hbeta = 2.90 beyond the late table: the intermediate values stand, and the star is
    // inside the calibration.
    const starinfo intermediate = at8500(0.0728473365f, 0.2f, 0.9f, 2.90f, -0.0025f);
    EXPECT_FALSE(warningraised(intermediate, 1));
    EXPECT_FLOAT_EQ(intermediate.teffcal, 9576.0f);
    EXPECT_NEAR(intermediate.loggcal, 4.2606f, 2e-4f);

    // An a0 beyond the intermediate table as well: out of the calibration, nothing set.
    const starinfo neither = at8500(0.0728473365f, 0.2f, 0.9f, 2.90f, 0.2f);
    EXPECT_TRUE(warningraised(neither, 1));
    EXPECT_EQ(neither.teffcal, 9999.0f);
    EXPECT_EQ(neither.mass, 9999.0f);
    EXPECT_EQ(neither.loggcal, 9999.0f);
}

TEST(Ribas, OutsideTheTables) {
    // Early, T = 11400 K: c0 = 1.10 beyond the last row (c0 1.000: Hbeta 2.8770,
    // Teff 10250, M 2.334, R 1.732, log g 4.329). Still calibrated from that row, with the
    // warning: d = 2.8770 - 2.7500 = 0.127, log g = 4.329 - 7.99*0.127 = 3.3143.
    starinfo early = dereddened(-0.06f, 0.08f, 1.10f, 2.75f);
    ASSERT_GT(calibrationteffestimate(early), 11000.0f);
    calribas1997(early);
    EXPECT_TRUE(warningraised(early, 1));
    EXPECT_FLOAT_EQ(early.teffcal, 10250.0f);
    EXPECT_NEAR(early.loggcal, 3.3143f, 2e-4f);

    // Intermediate: a0 = 0.2 beyond the table: nothing computed.
    starinfo intermediate = dereddened(0.0f, 0.17f, 0.95f, 2.85f);
    intermediate.a0 = 0.2f;
    intermediate.rindex = 0.0135f;
    calribas1997(intermediate);
    EXPECT_TRUE(warningraised(intermediate, 1));
    EXPECT_EQ(intermediate.teffcal, 9999.0f);
    EXPECT_EQ(intermediate.mass, 9999.0f);
    EXPECT_EQ(intermediate.radius, 9999.0f);
    EXPECT_EQ(intermediate.loggcal, 9999.0f);

    // Late: Hbeta = 2.72 is the first row itself, which counts as outside.
    starinfo late = dereddened(0.25f, 0.1725f, 0.60f, 2.72f);
    calribas1997(late);
    EXPECT_TRUE(warningraised(late, 1));
    EXPECT_EQ(late.teffcal, 9999.0f);
    EXPECT_EQ(late.loggcal, 9999.0f);
}

TEST(Ribas, OutsideTheTemperatureRangeNothingHappens) {
    // About 25000 K (early B star) and 5000 K (K dwarf): no branch, no warning.
    for (const float by0 : {-0.1035f, 0.482744187f}) {
        starinfo star =
            by0 < 0 ? dereddened(by0, 0.1f, -0.05f, 2.60f) : dereddened(by0, 0.1f, 0.3f, 2.65f);
        const float t = calibrationteffestimate(star);
        ASSERT_TRUE(t >= 20000.0f || t < 6000.0f) << t;
        calribas1997(star);
        EXPECT_FALSE(warningraised(star, 1)) << t;
        EXPECT_EQ(star.teffcal, 9999.0f) << t;
        EXPECT_EQ(star.mass, 9999.0f) << t;
        EXPECT_EQ(star.loggcal, 9999.0f) << t;
    }
}

TEST(Ribas, EarlierWarningDoesNotBlockACoveredStar) {
    // A record that carries warning 1 from an earlier pass is still calibrated when this
    // pass finds the star inside its table.
    starinfo star = dereddened(0.0f, 0.17f, 0.95f, 2.85f);
    star.a0 = -0.0025f;
    star.rindex = 0.0135f;
    raisewarning(star, 1);
    calribas1997(star);
    EXPECT_FLOAT_EQ(star.teffcal, 9576.0f);
    EXPECT_NEAR(star.loggcal, 4.2606f, 2e-4f);
}

TEST(Ribas, NegativeLoggAndUnusableTableValuesBecome9999) {
    // Early, c0 = 0.5 (Hbeta(ZAMS) 2.7136) with Hbeta 2.1: d = 0.6136,
    // log g = 4.310 - 7.99*0.6136 = -0.59 -> 9999.
    starinfo star = dereddened(0.05f, 0.1f, 0.5f, 2.1f);
    calribas1997(star);
    EXPECT_EQ(star.loggcal, 9999.0f);
    EXPECT_NEAR(star.mass, 3.886f * 12.19f, 0.05f);  // 10^(1.77*0.6136) = 12.19

    // A late table whose mass is 0 and radius negative gives 9999, not 0 or NaN.
    testutil::scratchdir dir;
    dir.write(ribaslatetable,
              "2.70,0.60,0.17,7000,0,-1.5,4.3\n"
              "2.90,0.90,0.20,8400,0,-1.5,4.3\n");
    workingdir cwd(dir.path());
    starinfo late = dereddened(0.15f, 0.1903f, 0.80f, 2.80f);
    calribas1997(late);
    EXPECT_FALSE(warningraised(late, 1));
    EXPECT_EQ(late.mass, 9999.0f);
    EXPECT_EQ(late.radius, 9999.0f);
    EXPECT_NEAR(late.teffcal, 7700.0f, 0.01f);  // halfway between the two rows
}

// ---------------------------------------------------------------------------------------
// Balona 1994

struct balonacase {
    const char* name;
    float by0, m0, c0, hbeta;
    int region;
    float teffcal, loggcal, bccal;
};

class BalonaBranches : public ::testing::TestWithParam<balonacase> {};

TEST_P(BalonaBranches, Polynomials) {
    const balonacase& c = GetParam();
    starinfo star = dereddened(c.by0, c.m0, c.c0, c.hbeta, c.region);
    calbalona1994(star);
    EXPECT_FALSE(warningraised(star, 10));
    EXPECT_NEAR(star.teffcal, c.teffcal, 0.5f);
    EXPECT_NEAR(star.loggcal, c.loggcal, 1e-4f);
    EXPECT_NEAR(star.bccal, c.bccal, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    HandComputed, BalonaBranches,
    ::testing::Values(
        // Hot, T = 10652 K. c0 = 0.75: X = log 1.0 = 0; Hbeta 2.75: Y = log 0.25 = -0.60206.
        // log g = 7.492 + 5.9449*Y = 3.91281
        // theta = 0.7515 + 1.0306*Y + 0.7958*Y^2 = 0.41948, Teff = 5040/theta = 12015
        // BC = -5.5647 + 18.9446 th - 19.8827 th^2 + 6.1302 th^3 = -0.66398
        balonacase{"hot", 0.0f, 0.1f, 0.75f, 2.75f, 2, 12015.0f, 3.91281f, -0.66398f},
        // The same star in region 1: Teff from the ZAMS Hbeta at c0 = 0.75,
        // 2.62 + 0.2517*0.75 - 0.14*0.5625 + 0.1704*0.421875 = 2.80191, Y = log 0.30191 =
        // -0.52012, theta = 0.43075, Teff 11700.6, BC -0.60352; log g keeps the measured
        // Hbeta.
        balonacase{"hotregion1", 0.0f, 0.1f, 0.75f, 2.75f, 1, 11700.6f, 3.91281f, -0.60352f},
        // Intermediate, T = 8948 K. a = 1.36*0.05 + 0.36*0.18 + 0.18*0.95 - 0.2448 = 0.0590,
        // r = 0.35*0.95 - 0.07*0.05 - 2.86 + 2.565 = 0.0340, theta = 0.59198, Teff 8513.8;
        // X = log 1.2 = 0.07918, Y = log 0.36 = -0.44370, log g = 4.17230, BC -0.04584.
        balonacase{"intermediate", 0.05f, 0.18f, 0.95f, 2.86f, 2, 8513.8f, 4.17230f, -0.04584f},
        // Cool, T = 6711 K. X = log 0.65 = -0.18709, Y = log 0.13 = -0.88606,
        // theta = 0.82853, Teff 6083.1, log g = 4.17558, BC -0.03066.
        balonacase{"cool", 0.30f, 0.16f, 0.40f, 2.63f, 4, 6083.1f, 4.17558f, -0.03066f}),
    [](const ::testing::TestParamInfo<balonacase>& p) { return std::string(p.param.name); });

TEST(Balona, Exactly35000IsInsideTheHotBranch) {
    // X = log 0.15 = -0.82391, Y = log 0.1 = -1.0:
    // log g = 7.492 + 4.73187 - 1.33457 + 0.45157 - 5.9449 - 1.36858 = 4.02738
    // theta = 0.7515 - 0.24017 + 0.33093 - 0.06801 - 1.0306 + 0.7958 - 0.36186 = 0.17759,
    // Teff = 5040/0.17759 = 28380
    starinfo star = dereddened(-0.130627319f, 0.14f, -0.1f, 2.6f);
    ASSERT_EQ(calibrationteffestimate(star), 35000.0f);
    calbalona1994(star);
    EXPECT_FALSE(warningraised(star, 10));
    EXPECT_NEAR(star.teffcal, 28380.3f, 0.5f);  // the hot polynomial, not the estimate
    EXPECT_NEAR(star.loggcal, 4.02738f, 1e-4f);
}

TEST(Balona, HbetaOfExactly2p5) {
    // Y = -4: log g = 7.492 + 5.9449*(-4) = -16.29 -> 9999; theta = 0.7515 - 4.1224 +
    // 0.7958*16 = 9.3619, Teff = 538.4 K: the formula far outside its range, so the
    // calibration says so (warning 10); the physical bounds then leave it no value where
    // a reduction shows it.
    starinfo star = dereddened(0.0f, 0.0f, 0.75f, 2.5f);
    calbalona1994(star);
    EXPECT_TRUE(warningraised(star, 10));
    EXPECT_EQ(star.loggcal, 9999.0f);
    EXPECT_NEAR(star.teffcal, 538.35f, 0.01f);
}

TEST(Balona, OutOfCalibration) {
    struct {
        const char* what;
        float by0, m0, c0, hbeta;
    } cases[] = {
        {"c0 = -0.3", -0.1f, 0.1f, -0.3f, 2.60f},
        {"c0 = -0.25", -0.1f, 0.1f, -0.25f, 2.60f},
        {"T <= 5500", 0.482744187f, 0.1f, 0.3f, 2.65f},  // 5000 K
        {"T > 35000", -0.16f, 0.1f, -0.1f, 2.58f},
        // c0 close to -0.25 with Hbeta 2.546: the hot polynomial gives theta = -0.25.
        {"theta <= 0", -0.1f, 0.0f, -0.2468f, 2.546f},
    };
    for (const auto& c : cases) {
        starinfo star = dereddened(c.by0, c.m0, c.c0, c.hbeta);
        calbalona1994(star);
        EXPECT_TRUE(warningraised(star, 10)) << c.what;
        EXPECT_EQ(star.teffcal, 9999.0f) << c.what;
        EXPECT_EQ(star.bccal, 9999.0f) << c.what;
    }
    starinfo hot = dereddened(-0.16f, 0.1f, -0.1f, 2.58f);
    ASSERT_GT(calibrationteffestimate(hot), 35000.0f);
}

TEST(Balona, EarlierWarningDoesNotBlockAStarInRange) {
    starinfo star = dereddened(0.0f, 0.1f, 0.75f, 2.75f);
    raisewarning(star, 10);
    calbalona1994(star);
    EXPECT_NEAR(star.teffcal, 12015.0f, 0.5f);
    EXPECT_NEAR(star.bccal, -0.66398f, 1e-4f);
}
