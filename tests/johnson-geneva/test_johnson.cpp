// Johnson colour calibrations: Bessel 1998 and Ramirez 2005 relations, the spectral type
// from Teff, and the record's reset.
#include <gtest/gtest.h>

#include <cmath>

#include "johnson-geneva/quorvelkestUnit2.h"

using namespace quorvel;

namespace {

starUBVinfo withcolour(int calibration, int giant, int colour, float value, float feh = 0.0f) {
    starUBVinfo star;
    star.calibration = calibration;
    star.giant = giant;
    star.feh = feh;
    ubvcolourvalue(star, colour) = value;
    return star;
}

}  // namespace

// Values computed by hand from the published polynomials (a scientific calculator, or
// the dwarf sequence: B-V = 0.65 is the Sun's colour).
TEST(BesselCalibration, TemperatureGravityAndRadiusFromBV) {
    struct {
        float bv;
        double teff, logg, radius;
    } const cases[] = {
        {0.65f, 5743.465, 4.433545, 0.943186},
        {0.0f, 9727.47, 4.25, 1.96110},
        {-0.2f, 19253.15, 4.22231, 3.22977},
        // The polynomial turns back beyond 1.6 and explodes at the blue end of its range.
        {2.0f, 4119.08, 4.1252, 0.165234},
        {-0.5f, 467536.6, 2.644481, 87.18383},
        // Odd powers keep the sign: with |x|^3 and |x|^5 this would be 6949 K.
        {-0.3f, 37399.19, 4.026774, 5.81664},
    };
    for (const auto& c : cases) {
        starUBVinfo star = withcolour(calbessel1998, 0, colourbv, c.bv);
        calcubv(star);
        EXPECT_NEAR(star.teff, c.teff, 2e-6 * c.teff) << c.bv;
        EXPECT_NEAR(star.logg, c.logg, 1e-5) << c.bv;
        EXPECT_NEAR(star.radius, c.radius, 2e-6 * c.radius) << c.bv;
    }
}

TEST(BesselCalibration, TemperatureFromVIAndVK) {
    struct {
        int colour;
        float value;
        double teff;
    } const cases[] = {
        {colourvi, 0.7f, 5738.83},  {colourvi, 0.0f, 9581.1},    {colourvi, -0.3f, 20067.76},
        {colourvk, 2.5f, 4613.853}, {colourvk, -1.0f, 12947.56},
    };
    for (const auto& c : cases) {
        starUBVinfo star = withcolour(calbessel1998, 0, c.colour, c.value);
        calcubv(star);
        EXPECT_NEAR(ubvtemperature(star, c.colour), c.teff, 0.02) << c.value;
    }
}

TEST(BesselCalibration, IgnoresGiantAndLeavesTheRamirezColours) {
    starUBVinfo dwarf = withcolour(calbessel1998, 0, colourbv, 0.65f);
    dwarf.vi = 0.7f;
    dwarf.vk = 2.5f;
    dwarf.teffvr = dwarf.teffvj = dwarf.teffvh = 1234.0f;
    starUBVinfo giant = dwarf;
    giant.giant = 1;
    calcubv(dwarf);
    calcubv(giant);
    for (float starUBVinfo::*f : {&starUBVinfo::teff, &starUBVinfo::logg, &starUBVinfo::radius,
                                  &starUBVinfo::teffvi, &starUBVinfo::teffvk}) {
        EXPECT_EQ(dwarf.*f, giant.*f);
    }
    EXPECT_EQ(dwarf.teffvr, 1234.0f);
    EXPECT_EQ(dwarf.teffvj, 1234.0f);
    EXPECT_EQ(dwarf.teffvh, 1234.0f);
}

// Ramirez & Melendez 2005, 5040 / theta with the coefficients of their table 2.
TEST(RamirezCalibration, DwarfAndGiantRelations) {
    struct {
        int giant, colour;
        float value, feh;
        double teff;
    } const cases[] = {
        {0, colourbv, 0.65f, 0.0f, 5665.17},  {0, colourvr, 0.4f, 0.0f, 5463.08},
        {0, colourvj, 1.2f, 0.0f, 5655.35},   {0, colourvh, 1.5f, 0.0f, 5617.01},
        {0, colourbv, 0.65f, -1.0f, 5337.87}, {0, colourvi, 0.7f, -0.5f, 5648.36},
        {0, colourbv, 0.0f, 0.0f, 10075.97},  // an empty box enters as 0
        {1, colourbv, 1.0f, 0.0f, 4813.75},   {1, colourvk, 2.5f, 0.0f, 4577.66},
        {1, colourvr, 0.5f, -1.0f, 4750.80},
    };
    for (const auto& c : cases) {
        starUBVinfo star = withcolour(calramirez2005, c.giant, c.colour, c.value, c.feh);
        star.radius = star.logg = 1.5f;
        calcubv(star);
        EXPECT_NEAR(ubvtemperature(star, c.colour), c.teff, 0.02)
            << ubvcolournames[static_cast<std::size_t>(c.colour)] << " " << c.value;
        EXPECT_EQ(star.radius, 1.5f) << "radius and log g are Bessel 1998 only";
        EXPECT_EQ(star.logg, 1.5f);
    }
}

TEST(RamirezCalibration, DwarfVKMetallicityTermIsThePublishedOne) {
    // a4 = 0.0444: a metal-poor dwarf of V-K = 1.5 is a few kelvin warmer, not 10 625 K.
    starUBVinfo solar = withcolour(calramirez2005, 0, colourvk, 1.5f, 0.0f);
    starUBVinfo poor = withcolour(calramirez2005, 0, colourvk, 1.5f, -1.0f);
    calcubv(solar);
    calcubv(poor);
    EXPECT_NEAR(solar.teffvk, 5759.67, 0.02);
    EXPECT_NEAR(poor.teffvk, 5766.92, 0.02);
}

TEST(RamirezCalibration, DwarfVIMetallicityTermIsThePublishedOne) {
    // Ramirez & Melendez 2005, table 2, V-I of dwarfs: a4 = 0.0003. With 0.003 a dwarf of
    // V-I = 0.7 came out 8.6 K too warm at [Fe/H] = -0.5 (5656.91 K), 25 K at -1.5.
    for (const auto& [feh, teff] : {std::pair{0.0f, 5705.17}, {-0.5f, 5648.36}, {-1.5f, 5613.00}}) {
        starUBVinfo star = withcolour(calramirez2005, 0, colourvi, 0.7f, feh);
        calcubv(star);
        EXPECT_NEAR(star.teffvi, teff, 0.02) << feh;
    }
}

TEST(JohnsonCalibration, NoValueColoursGiveNoValue) {
    for (int calibration : {calbessel1998, calramirez2005}) {
        starUBVinfo star;
        star.calibration = calibration;
        for (int c = 0; c < ubvcolourcount; ++c) ubvcolourvalue(star, c) = novalue;
        star.vi = 0.7f;
        calcubv(star);
        EXPECT_EQ(star.teff, novalue) << calibration;
        EXPECT_EQ(star.teffvk, novalue) << calibration;
        EXPECT_NEAR(star.teffvi, calibration == calbessel1998 ? 5738.83 : 5705.17, 0.02);
        if (calibration == calbessel1998) {
            EXPECT_EQ(star.logg, novalue);
            EXPECT_EQ(star.radius, novalue);
        } else {
            EXPECT_EQ(star.teffvr, novalue);
        }
    }
    // No calibration selected: nothing is computed.
    starUBVinfo none = withcolour(7, 0, colourbv, 0.65f);
    calcubv(none);
    EXPECT_EQ(none.teff, 0.0f);
}

TEST(JohnsonCalibration, SpectralTypeFromTeff) {
    struct {
        float teff;
        const char* type;  // "-": the previous type stays
    } const cases[] = {
        {5743.47f, "G5"}, {5665.17f, "G6"}, {4852.9f, "K2"},
        {40000.0f, "-"},  {3000.0f, "-"},   {9999.0f, "-"},  // 9999: no temperature
    };
    for (const auto& c : cases) {
        starUBVinfo star;
        star.sptyp.sptype = "previous";
        star.teff = c.teff;
        sptypubv(star);
        EXPECT_EQ(star.sptyp.sptype, std::string(c.type) == "-" ? "previous" : c.type) << c.teff;
    }
}

TEST(JohnsonCalibration, InitResetsResultsButNotMagnitudesOrSettings) {
    starUBVinfo star;
    star.name = "x";
    star.sptyp.sptype = "G2";
    star.endoffile = true;
    star.vmag = 5.0f;
    star.extra = 3.0f;
    star.calibration = calramirez2005;
    star.giant = 1;
    star.warnings[3].raised = true;
    initstarubv(star);
    EXPECT_TRUE(star.name.empty());
    EXPECT_TRUE(star.sptyp.sptype.empty());
    EXPECT_FALSE(star.endoffile);
    EXPECT_EQ(star.feh, novalue);
    for (int c = 0; c < ubvcolourcount; ++c) {
        EXPECT_EQ(ubvcolourvalue(star, c), novalue);
        EXPECT_EQ(ubvtemperature(star, c), novalue);
    }
    EXPECT_EQ(star.radius, novalue);
    EXPECT_EQ(star.logg, novalue);
    EXPECT_EQ(star.vmag, 5.0f);
    EXPECT_EQ(star.extra, 3.0f);
    EXPECT_EQ(star.calibration, calramirez2005);
    EXPECT_EQ(star.giant, 1);
    EXPECT_TRUE(star.warnings[3].raised);
}

// The mean dwarf sequence (Pecaut & Mamajek 2013): inside the relations' ranges the
// temperatures agree within a few per cent.
TEST(JohnsonCalibration, AgreesWithTheMeanDwarfSequence) {
    struct {
        const char* type;
        float bv, vi, vk;  // B-V, V-Ic, V-Ks
        double teff;
    } const dwarfs[] = {{"F5V", 0.44f, 0.506f, 1.079f, 6550.0},
                        {"G2V", 0.65f, 0.713f, 1.564f, 5770.0},
                        {"K2V", 0.884f, 0.92f, 2.13f, 5100.0}};
    for (const auto& d : dwarfs) {
        starUBVinfo bessel = withcolour(calbessel1998, 0, colourbv, d.bv);
        bessel.vi = d.vi;
        calcubv(bessel);
        EXPECT_NEAR(bessel.teff, d.teff, 0.04 * d.teff) << d.type;
        EXPECT_NEAR(bessel.teffvi, d.teff, 0.04 * d.teff) << d.type;
        starUBVinfo ramirez = withcolour(calramirez2005, 0, colourbv, d.bv);
        ramirez.vk = d.vk;
        calcubv(ramirez);
        EXPECT_NEAR(ramirez.teff, d.teff, 0.04 * d.teff) << d.type;
        EXPECT_NEAR(ramirez.teffvk, d.teff, 0.04 * d.teff) << d.type;
    }
}
