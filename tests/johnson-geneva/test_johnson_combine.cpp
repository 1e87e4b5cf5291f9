// Dereddening of the Johnson colours, the validity ranges of the relations, the input
// limits of file stars and the combined temperature.
#include <gtest/gtest.h>

#include <cmath>

#include "johnson-geneva/quorvelkestUnit2.h"

using namespace quorvel;

namespace {

// The mean dwarf colours of a G2 dwarf (Pecaut & Mamajek 2013): B-V, V-Rc, V-Ic, V-J,
// V-H, V-Ks.
constexpr std::array<float, ubvcolourcount> g2colours = {0.65f,  0.363f, 0.713f,
                                                         1.198f, 1.491f, 1.564f};

starUBVinfo starwith(int calibration, int giant, const std::array<float, ubvcolourcount>& colours,
                     float feh = 0.0f) {
    starUBVinfo star;
    initstarubv(star);
    star.calibration = calibration;
    star.giant = giant;
    star.feh = feh;
    for (int c = 0; c < ubvcolourcount; ++c) {
        ubvcolourvalue(star, c) = colours[static_cast<std::size_t>(c)];
    }
    return star;
}

}  // namespace

// E(V-X)/E(B-V) = (A_V - A_X) / (A_B - A_V) from A/E(B-V) of Schlafly & Finkbeiner 2011,
// table 6 (R_V = 3.1): B 3.626, V 2.742, R 2.169, I 1.505, J 0.709, H 0.449, K 0.302.
TEST(JohnsonReddening, ExcessRatiosOfTheExtinctionLaw) {
    const std::array<double, ubvcolourcount> expected = {1.0,    0.6482, 1.3993,
                                                         2.2998, 2.5939, 2.7602};
    for (int c = 0; c < ubvcolourcount; ++c) {
        EXPECT_NEAR(static_cast<double>(ubvexcessratios[static_cast<std::size_t>(c)]),
                    expected[static_cast<std::size_t>(c)], 5e-5)
            << ubvcolournames[static_cast<std::size_t>(c)];
    }
}

// A G2 dwarf seen through E(B-V) = 0.3 and dereddened gets the temperatures of the
// unreddened star, for both calibrations; without E(B-V) nothing changes.
TEST(JohnsonReddening, AReddenedStarGetsTheTemperaturesOfItsIntrinsicColours) {
    for (int calibration : {calbessel1998, calramirez2005}) {
        SCOPED_TRACE(calibration);
        starUBVinfo intrinsic = starwith(calibration, 0, g2colours);
        reduceubv(intrinsic, false);

        std::array<float, ubvcolourcount> reddened{};
        for (int c = 0; c < ubvcolourcount; ++c) {
            const auto i = static_cast<std::size_t>(c);
            reddened[i] = static_cast<float>(g2colours[i] + 0.3L * ubvexcessratios[i]);
        }
        starUBVinfo star = starwith(calibration, 0, reddened);
        reduceubv(star, false);
        EXPECT_LT(star.teff, intrinsic.teff - 500.0f) << "undereddened, the star looks cooler";

        star.ebv = 0.3f;
        reduceubv(star, false);
        for (int c = 0; c < ubvcolourcount; ++c) {
            const auto i = static_cast<std::size_t>(c);
            EXPECT_NEAR(star.colour0[i], g2colours[i], 2e-6) << c;
            EXPECT_FLOAT_EQ(ubvcolourvalue(star, c), reddened[i]) << "observed colours kept";
            if (ubvtemperature(intrinsic, c) != novalue) {
                EXPECT_NEAR(ubvtemperature(star, c), ubvtemperature(intrinsic, c), 0.05) << c;
            }
        }
        EXPECT_NEAR(star.teffcombined, intrinsic.teffcombined, 0.05);
    }
}

TEST(JohnsonReddening, AnUnreadableExcessGivesNoIntrinsicColour) {
    starUBVinfo star = starwith(calramirez2005, 0, g2colours);
    star.ebvunreadable = true;
    reduceubv(star, false);
    for (int c = 0; c < ubvcolourcount; ++c) {
        EXPECT_EQ(star.colour0[static_cast<std::size_t>(c)], novalue);
        EXPECT_EQ(ubvtemperature(star, c), novalue);
    }
    EXPECT_EQ(star.teffcombined, novalue);
}

// The ranges of Ramirez & Melendez 2005, tables 4 and 5, per [Fe/H] bin, and the ranges
// the program sets for the Bessel 1998 polynomials.
TEST(JohnsonValidity, ColourAndMetallicityRanges) {
    struct {
        int calibration, giant, colour;
        float value, feh;
        bool inside;
    } const cases[] = {
        {calramirez2005, 0, colourbv, 0.310f, 0.0f, true},
        {calramirez2005, 0, colourbv, 0.300f, 0.0f, false},
        {calramirez2005, 0, colourbv, 1.500f, 0.5f, true},  // the solar bin ends at +0.5
        {calramirez2005, 0, colourbv, 1.500f, 0.51f, false},
        {calramirez2005, 0, colourbv, 1.300f, -1.0f, false},  // bin -1.5..-0.5 ends at 1.202
        {calramirez2005, 0, colourbv, 1.300f, -0.5f, false},  // -0.5 belongs to that bin
        {calramirez2005, 0, colourbv, 0.500f, -4.0f, true},
        {calramirez2005, 0, colourbv, 0.500f, -4.1f, false},
        {calramirez2005, 0, colourvi, 0.800f, -2.0f, true},
        {calramirez2005, 0, colourvi, 0.800f, -3.0f, false},  // no dwarf V-I bin below -2.5
        {calramirez2005, 1, colourvi, 0.900f, -3.0f, true},
        {calramirez2005, 1, colourvk, 4.400f, -1.0f, true},
        {calramirez2005, 1, colourvk, 4.400f, 0.0f, false},
        {calramirez2005, 0, colourvk, 1.500f, novalue, false},  // no [Fe/H], no range
        {calbessel1998, 0, colourbv, 0.650f, novalue, true},
        {calbessel1998, 0, colourbv, -0.500f, 0.0f, false},  // the polynomial gives 467 537 K
        {calbessel1998, 0, colourbv, 1.400f, 0.5f, true},
        {calbessel1998, 1, colourbv, 0.650f, -1.0f, false},
        {calbessel1998, 0, colourvi, 1.350f, 0.0f, false},
        {calbessel1998, 1, colourvk, 2.500f, 0.0f, true},
        {calbessel1998, 1, colourvk, 5.000f, 0.0f, false},
        {calbessel1998, 0, colourvr, 0.400f, 0.0f, false},  // no Bessel V-R relation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(insiderangeubv(c.calibration, c.giant, c.colour, c.value, c.feh), c.inside)
            << c.calibration << " giant " << c.giant << " "
            << ubvcolournames[static_cast<std::size_t>(c.colour)] << " " << c.value << " [Fe/H] "
            << c.feh;
    }
}

// Teff = sum(w T) / sum(w), w = 1/sigma^2; error = sqrt(n / sum(w) + sum(w (T - Teff)^2)
// / sum(w)). Two dwarf relations of Ramirez & Melendez: B-V (88 K) at 5700 K and V-K
// (50 K) at 5800 K give 5775.6 +- 75.0 K (worked by hand).
TEST(JohnsonCombined, WeightedByThePublishedScatter) {
    starUBVinfo star = starwith(calramirez2005, 0, g2colours);
    star.colour0 = g2colours;
    star.teff = 5700.0f;
    star.teffvk = 5800.0f;
    combineubv(star, (1u << colourbv) | (1u << colourvk));
    EXPECT_NEAR(star.teffcombined, 5775.595, 0.01);
    EXPECT_NEAR(star.eteffcombined, 74.998, 0.01);
    EXPECT_EQ(star.combined, (1u << colourbv) | (1u << colourvk));

    // One colour alone: its temperature, with the relation's scatter as the error.
    combineubv(star, 1u << colourvk);
    EXPECT_EQ(star.teffcombined, 5800.0f);
    EXPECT_NEAR(star.eteffcombined, 50.0, 1e-4);

    // Three colours of 6000, 6100 and 5950 K (B-V, V-J, V-K: 88, 62, 50 K).
    star.teff = 6000.0f;
    star.teffvj = 6100.0f;
    star.teffvk = 5950.0f;
    combineubv(star, (1u << colourbv) | (1u << colourvj) | (1u << colourvk));
    EXPECT_NEAR(star.teffcombined, 6007.620, 0.01);
    EXPECT_NEAR(star.eteffcombined, 91.136, 0.01);
}

TEST(JohnsonCombined, ColoursOutsideTheirRangeAreLeftOutAndNamed) {
    // A G2 dwarf whose V-K is that of an M dwarf: V-K lies outside its range.
    std::array<float, ubvcolourcount> colours = g2colours;
    colours[colourvk] = 4.0f;
    colours[colourvh] = 3.5f;
    starUBVinfo star = starwith(calramirez2005, 0, colours);
    reduceubv(star, false);
    EXPECT_EQ(star.outofrange, (1u << colourvh) | (1u << colourvk));
    EXPECT_NE(star.teffvk, novalue) << "the per-colour value is kept";
    EXPECT_EQ(genevawarningline(star.warnings),
              "Teff(V-H) out of calibration range; Teff(V-K) out of calibration range; ");
    starUBVinfo inside = starwith(calramirez2005, 0, g2colours);
    reduceubv(inside, false);
    EXPECT_NEAR(star.teffcombined, 5660.0, 40.0);
    EXPECT_LT(std::fabs(star.teffcombined - inside.teffcombined), 30.0f)
        << "the combined value does not follow the two stray colours";

    // Bessel 1998 at B-V = -0.5: the polynomial's 467 537 K lies beyond the physical
    // bounds and is no value; the colour is flagged and there is no combined value.
    starUBVinfo hot =
        starwith(calbessel1998, 0, {-0.5f, novalue, novalue, novalue, novalue, novalue});
    reduceubv(hot, false);
    EXPECT_EQ(hot.teff, novalue);
    EXPECT_NEAR(hot.beyondbounds[colourbv], 467536.6, 2.0);
    EXPECT_EQ(hot.outofrange, 1u << colourbv);
    EXPECT_TRUE(hot.warnings[gwteffbounds].raised);
    EXPECT_EQ(hot.teffcombined, novalue);
    EXPECT_EQ(hot.eteffcombined, novalue);
}

// Colours that the single-star page refuses get no temperature in a file run (the
// limits warning); Ramirez 2005 has no such limits, but a temperature that is not
// positive is no value.
TEST(JohnsonLimits, FileStarsOutsideTheInputLimitsGetNoTemperature) {
    struct {
        int calibration, colour;
        float value;
        bool limited;
    } const cases[] = {
        {calbessel1998, colourbv, 3.13f, true},  // 4.99e26 K before
        {calbessel1998, colourbv, 2.0f, false},
        {calbessel1998, colourvi, 25.0f, true},   // -1.5e11 K before
        {calbessel1998, colourvi, 1.001f, true},  // the typed bound fails, as on the page
        {calbessel1998, colourvk, 1.5f, true},
        {calbessel1998, colourvk, 2.5f, false},
        {calramirez2005, colourbv, -4.3f, false},  // -1422 K before: now no value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::array<float, ubvcolourcount> colours;
        colours.fill(novalue);
        colours[static_cast<std::size_t>(c.colour)] = c.value;
        starUBVinfo star = starwith(c.calibration, 0, colours);
        reduceubv(star, true);
        EXPECT_EQ(star.outoflimits != 0, c.limited);
        const float t = ubvtemperature(star, c.colour);
        if (c.limited) {
            EXPECT_EQ(t, novalue);
            EXPECT_TRUE(star.warnings[gwlimits].raised);
            EXPECT_EQ(genevawarningline(star.warnings), "input value out of reasonable limits; ");
        } else {
            EXPECT_TRUE(t == novalue || (t > 0.0f && std::isfinite(t)));
        }
        if (c.calibration == calramirez2005) {
            EXPECT_EQ(t, novalue);
            EXPECT_EQ(star.outofrange, 1u << colourbv) << "and it is named";
        }
    }
    // B-V out of the limits also takes log g and radius away.
    starUBVinfo star =
        starwith(calbessel1998, 0, {3.13f, novalue, novalue, novalue, novalue, novalue});
    reduceubv(star, true);
    EXPECT_EQ(star.logg, novalue);
    EXPECT_EQ(star.radius, novalue);
}

// Each relation applied outside its range keeps its Teff and says which quantity lies how
// far outside which range; a Teff or log g beyond the physical bounds is no value, with
// the value the relation gave. Ranges from Ramirez & Melendez 2005, tables 4 and 5, and
// those the program sets for Bessel 1998; the distances and the temperatures worked by
// hand (Ramirez dwarf V-R at 2.9: theta = 0.4333 + 1.4399 x 2.9 - 0.5419 x 2.9^2 =
// 0.05163, 97 616 K; Bessel V-I at -0.7: 82 627 K; at -0.6: 58 125 K, inside).
TEST(JohnsonDomains, EachRelationSaysWhereItWasAppliedOutsideItsRange) {
    const std::string ramirezdwarf = " of the Ramirez 2005 dwarf relation";
    const std::string ramirezgiant = " of the Ramirez 2005 giant relation";
    const std::string bessel = " of the Bessel 1998 relation";
    struct {
        int calibration, giant, colour;
        float value, feh, ebv;
        bool teffkept;
        std::vector<std::string> messages;
    } const cases[] = {
        // clang-format off
        {calramirez2005, 0, colourbv, 1.607f, 0.0f, novalue, true,
         {"Teff(B-V) out of calibration range: B-V = 1.607 lies 0.100 above the range 0.310 to "
          "1.507" + ramirezdwarf + " for -0.5 < [Fe/H] <= +0.5"}},
        {calramirez2005, 1, colourvi, 0.5f, -1.0f, novalue, true,
         {"Teff(V-I) out of calibration range: V-I = 0.500 lies 0.295 below the range 0.795 to "
          "1.524" + ramirezgiant + " for -1.5 < [Fe/H] <= -0.5"}},
        // The dwarf V-I relation has no bin below -2.5.
        {calramirez2005, 0, colourvi, 0.8f, -3.0f, novalue, true,
         {"Teff(V-I) out of calibration range: [Fe/H] = -3.00 lies 0.50 below the range -2.5 to "
          "+0.5" + ramirezdwarf}},
        {calramirez2005, 1, colourvk, 2.0f, -4.2f, novalue, true,
         {"Teff(V-K) out of calibration range: [Fe/H] = -4.20 lies 0.20 below the range -4.0 to "
          "+0.5" + ramirezgiant}},
        {calramirez2005, 0, colourvh, 3.3f, 0.6f, novalue, true,
         {"Teff(V-H) out of calibration range: [Fe/H] = +0.60 lies 0.10 above the range -4.0 to "
          "+0.5" + ramirezdwarf}},
        // The intrinsic colour is tested: V-J 3.0 through E(B-V) = 0.1 is 2.770.
        {calramirez2005, 0, colourvj, 3.0f, 0.0f, 0.1f, true,
         {"Teff(V-J) out of calibration range: (V-J)0 = 2.770 lies 0.162 above the range 0.815 "
          "to 2.608" + ramirezdwarf + " for -0.5 < [Fe/H] <= +0.5"}},
        {calramirez2005, 0, colourvr, 2.9f, 0.0f, novalue, false,
         {"Teff(V-R) out of calibration range: V-R = 2.900 lies 2.020 above the range 0.204 to "
          "0.880" + ramirezdwarf + " for -0.5 < [Fe/H] <= +0.5",
          "Teff(V-R) = 97616 K lies outside the physical bounds 2500 to 60000 K: no value"}},
        {calbessel1998, 1, colourvk, 4.5f, novalue, novalue, true,
         {"Teff(V-K) out of calibration range: V-K = 4.500 lies 0.400 above the range 0.20 to "
          "4.10" + bessel}},
        {calbessel1998, 0, colourbv, 0.65f, -1.0f, novalue, true,
         {"Teff(B-V) out of calibration range: [Fe/H] = -1.00 lies 0.50 below the range -0.5 to "
          "+0.5" + bessel + " (no [Fe/H] term)"}},
        // Both quantities outside: both said.
        {calbessel1998, 1, colourvk, 0.1f, 0.8f, novalue, true,
         {"Teff(V-K) out of calibration range: V-K = 0.100 lies 0.100 below the range 0.20 to "
          "4.10" + bessel + "; [Fe/H] = +0.80 lies 0.30 above the range -0.5 to +0.5" + bessel +
          " (no [Fe/H] term)"}},
        {calbessel1998, 0, colourvi, -0.7f, novalue, novalue, false,
         {"Teff(V-I) out of calibration range: V-I = -0.700 lies 0.700 below the range 0.00 to "
          "1.30" + bessel,
          "Teff(V-I) = 82627 K lies outside the physical bounds 2500 to 60000 K: no value"}},
        {calbessel1998, 0, colourvi, -0.6f, novalue, novalue, true,
         {"Teff(V-I) out of calibration range: V-I = -0.600 lies 0.600 below the range 0.00 to "
          "1.30" + bessel}},
        // Inside, at the ends of the range as typed: no message, no warning.
        {calramirez2005, 1, colourvk, 3.286f, 0.5f, novalue, true, {}},
        {calramirez2005, 1, colourvk, 1.244f, 0.0f, novalue, true, {}},
        {calramirez2005, 1, colourvk, 3.2862f, 0.0f, novalue, true,
         {"Teff(V-K) out of calibration range: V-K = 3.286 lies less than 0.001 above the range "
          "1.244 to 3.286" + ramirezgiant + " for -0.5 < [Fe/H] <= +0.5"}},
        {calbessel1998, 0, colourbv, 1.40f, 0.5f, novalue, true, {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        std::array<float, ubvcolourcount> colours;
        colours.fill(novalue);
        colours[static_cast<std::size_t>(c.colour)] = c.value;
        starUBVinfo star = starwith(c.calibration, c.giant, colours, c.feh);
        star.ebv = c.ebv;
        reduceubv(star, false);
        const std::string what = ubvcolournames[static_cast<std::size_t>(c.colour)] +
                                 std::string(" ") + std::to_string(c.value);
        EXPECT_EQ(ubvdomainmessages(star), c.messages) << what;
        EXPECT_EQ(star.warnings[gwrangebv + static_cast<std::size_t>(c.colour)].raised,
                  !c.messages.empty())
            << what;
        EXPECT_EQ(ubvtemperature(star, c.colour) != novalue, c.teffkept) << what;
        EXPECT_EQ(star.warnings[gwteffbounds].raised, !c.teffkept) << what;
    }
}

// The bounds themselves: a Teff of exactly 2500 or 60000 K and a log g of -1 or 6 are
// kept; beyond them a value is no value. Bessel B-V = 3 (outside the input limits, which
// a direct call does not apply) gives log g 4.25 - 0.3124 x 3 - 0.5022 x 9 + 6.532 x 27
// - 9.943 x 81 + 5.7581 x 243 - 1.1706 x 729 = -84.3751.
TEST(JohnsonDomains, PhysicalBoundsOfTeffAndLogg) {
    starUBVinfo star =
        starwith(calbessel1998, 0, {3.0f, novalue, novalue, novalue, novalue, novalue});
    reduceubv(star, false);
    EXPECT_EQ(star.logg, novalue);
    EXPECT_NEAR(star.beyondbounds[ubvloggbit], -84.3751, 0.0001);
    EXPECT_TRUE(star.outofbounds & (1u << ubvloggbit));
    EXPECT_TRUE(star.warnings[gwloggbounds].raised);
    EXPECT_NE(star.radius, novalue) << "the radius has no bound";
    const std::vector<std::string> lines = ubvdomainmessages(star);
    EXPECT_EQ(lines.back(), "logg = -84.3751 lies outside the physical bounds -1 to 6: no value");

    EXPECT_TRUE(insideteffbounds(2500.0L) && insideteffbounds(60000.0L));
    EXPECT_FALSE(insideteffbounds(2499.99L) || insideteffbounds(60000.01L));
    EXPECT_TRUE(insideloggbounds(-1.0L) && insideloggbounds(6.0L));
    EXPECT_FALSE(insideloggbounds(-1.0001L) || insideloggbounds(6.0001L));

    // A second reduction of the same record starts without the first one's warnings.
    ubvcolourvalue(star, colourbv) = 0.65f;
    reduceubv(star, false);
    EXPECT_EQ(genevawarningline(star.warnings), "");
    EXPECT_EQ(star.outofbounds, 0u);
}
