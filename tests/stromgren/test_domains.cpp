// The domains of the Strömgren relations and the physical bounds of their results: cases
// at and beyond each domain's edge that can be checked against the relations by hand, the
// Messages lines that name the relation, the quantity and how far out it lies, and a
// random catalogue reduced with every calibration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engines/enginegrids.h"
#include "stromgren/calibrations.h"
#include "stromgren/deredms.h"
#include "stromgren/domains.h"
#include "stromgren/enginecalls.h"
#include "stromgren/filerun.h"
#include "stromgren/filestar.h"
#include "stromgren/makestar.h"
#include "stromgren/reduction.h"
#include "stromgren/regions.h"

using namespace quorvel;
using testutil::makestar;

namespace {

// A dereddened star as the calibrations take it.
starinfo dereddened(float by0, float m0, float c0, float hbeta, int region) {
    starinfo s = makestar(by0, m0, c0, hbeta);
    s.by0 = by0;
    s.m0 = m0;
    s.c0 = c0;
    s.eby = 0.0f;
    s.region = region;
    return s;
}

bool hasline(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string alllines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The physical bounds.

TEST(PhysicalBounds, KeptInsideNoValueOutsideWithTheWarning) {
    const struct {
        domainquantity quantity;
        float value;
        bool kept;
    } cases[] = {
        {domainquantity::teff, 2500.0f, true},  {domainquantity::teff, 2499.0f, false},
        {domainquantity::teff, 60000.0f, true}, {domainquantity::teff, 60001.0f, false},
        {domainquantity::logg, -1.0f, true},    {domainquantity::logg, 6.01f, false},
        {domainquantity::mv, -15.0f, true},     {domainquantity::mv, 20.5f, false},
        {domainquantity::feh, -7.5f, false},    {domainquantity::feh, 0.5f, true},
        {domainquantity::mass, 0.05f, false},   {domainquantity::radius, 2500.0f, false},
        {domainquantity::teff, 9999.0f, true},  // no value stays no value, without a warning
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        starinfo s;
        float field = c.value;
        EXPECT_EQ(keepphysical(s, field, c.quantity, relation::balona1994), !c.kept);
        EXPECT_EQ(field, c.kept ? c.value : 9999.0f);
        EXPECT_EQ(warningraised(s, warnphysicalbounds), !c.kept);
        EXPECT_EQ(s.domains.count, c.kept ? 0u : 1u);
    }
}

// A dereddened (b-y)0 bluer than any star (and than any observed (b-y) accepted): the
// dereddening does not describe the star, and nothing computed from it is kept.
TEST(PhysicalBounds, AnIntrinsicColourBluerThanAnyStarLeavesNoDereddening) {
    starinfo s = dereddened(-0.35f, 0.12f, 0.30f, 2.70f, msg2);
    s.eby = 0.4f;
    s.mv = 4.0f;
    s.r0 = 100.0f;
    s.feh = -0.2f;
    s.teff = 9000.0f;
    s.logg = 4.0f;
    bounddereddening(s);
    for (float f : {s.by0, s.m0, s.c0, s.eby, s.mv, s.r0, s.feh, s.teff, s.logg}) {
        EXPECT_EQ(f, 9999.0f);
    }
    EXPECT_TRUE(warningraised(s, warnphysicalbounds));
    EXPECT_TRUE(hasline(domainmessages(s, false),
                        "result: (b-y)0 = -0.350 outside the physical bounds -0.200 to 1.400 -> "
                        "no value"))
        << alllines(domainmessages(s, false));
}

// ---------------------------------------------------------------------------------------
// The calibrations at and beyond their domains.

// Moon 1985, region 1: theta = 0.2917 c0 + 0.2 over Moon's B-star group, c0 -0.20 to 1.00.
// c0 = 1.00 gives 5040 / 0.4917 = 10250 K inside; c0 = 1.05 gives 5040 / 0.506285 = 9955 K
// with warning 25, 0.050 beyond the edge.
TEST(CalibrationDomains, MoonB0A0AtAndBeyondTheGroupsC0) {
    starinfo inside = dereddened(-0.02f, 0.15f, 1.00f, 2.85f, msb0a0);
    callquorvel(inside);
    EXPECT_NEAR(inside.teff, 10250.2f, 0.5f);
    EXPECT_FALSE(warningraised(inside, warnmoon1985)) << alllines(domainmessages(inside, false));

    starinfo beyond = dereddened(-0.02f, 0.15f, 1.05f, 2.85f, msb0a0);
    callquorvel(beyond);
    EXPECT_NEAR(beyond.teff, 9955.1f, 0.5f);  // kept: outside the domain, inside the bounds
    EXPECT_TRUE(warningraised(beyond, warnmoon1985));
    EXPECT_TRUE(hasline(domainmessages(beyond, false),
                        "Moon 1985: c0 = 1.050 outside its domain -0.200 to 1.000 (0.050 above)"))
        << alllines(domainmessages(beyond, false));
}

// uvbybeta, region 1: theta = 0.1692 + 0.2828 [u-b] - 0.0195 [u-b]^2 from the observed
// indices, [u-b] = c1 + 2 m1 + 0.16 (b-y). [u-b] = 0.9487 gives theta 0.42, 12000 K, inside
// 11000-30000 K; [u-b] = 1.1978 gives theta 0.48, 10500 K, 500 K below.
TEST(CalibrationDomains, NapiwotzkiBelowTheBalmerMaximum) {
    const struct {
        float c1;
        float teff;
        bool outside;
    } cases[] = {{0.7487f, 12000.0f, false}, {0.9978f, 10500.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.teff);
        starinfo s = dereddened(0.0f, 0.1f, c.c1, 2.80f, msb0a0);
        s.rindex = 0.0f;
        s.a0 = 0.0f;
        calluvbybeta(s);
        EXPECT_NEAR(s.teff, c.teff, 2.0f);
        const bool teffnote = alllines(domainmessages(s, false)).find("Teff") != std::string::npos;
        EXPECT_EQ(teffnote, c.outside) << alllines(domainmessages(s, false));
        if (c.outside) {
            EXPECT_TRUE(warningraised(s, warnnapiwotzki1993));
        }
    }
}

// Ribas 1997, early branch: the ZAMS Teff of the substitute table is Moon's
// 5040 / (0.2917 c0 + 0.2). At c0 = 0.20 that is 19509 K, inside the paper's 7000-20000 K;
// at c0 = 0.15, 20676 K, beyond it (warning 1, kept).
TEST(CalibrationDomains, RibasEarlyZamsTeffAboveTwentyThousand) {
    starinfo inside = dereddened(-0.085f, 0.10f, 0.20f, 2.68f, msb0a0);
    ASSERT_GT(calibrationteffestimate(inside), 11000.0f);
    calribas1997(inside);
    EXPECT_NEAR(inside.teffcal, 19509.0f, 20.0f);
    EXPECT_FALSE(warningraised(inside, warnribas1997)) << alllines(domainmessages(inside, true));

    starinfo beyond = dereddened(-0.09f, 0.10f, 0.15f, 2.67f, msb0a0);
    ASSERT_LT(calibrationteffestimate(beyond), 20000.0f);
    calribas1997(beyond);
    EXPECT_NEAR(beyond.teffcal, 20676.0f, 20.0f);
    EXPECT_TRUE(warningraised(beyond, warnribas1997));
    const auto lines = domainmessages(beyond, true);
    ASSERT_EQ(lines.size(), 1u) << alllines(lines);
    EXPECT_EQ(lines[0].rfind("Ribas 1997: Teff = 206", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" K outside its domain 7000 to 20000 K ("), std::string::npos);
    // The notes of Ribas 1997 are shown only with Ribas 1997 chosen, as warning 1.
    EXPECT_TRUE(domainmessages(beyond, false).empty());
}

// Balona 1994 with Hbeta = 2.5 exactly (Y = -4): theta = 0.7515 - 4.1224 + 0.7958 x 16 =
// 9.3619, Teff 538 K. The calibration says it is outside its 5500-35000 K (warning 10);
// where a reduction shows it, the physical bounds leave it no value (warning 28).
TEST(CalibrationDomains, BalonaFarOutsideIsNoValueWhereShown) {
    starinfo s = dereddened(0.0f, 0.0f, 0.75f, 2.5f, msf0g2);
    calbalona1994(s);
    EXPECT_NEAR(s.teffcal, 538.35f, 0.01f);
    EXPECT_TRUE(warningraised(s, warnbalona1994));
    boundtemperature(s, relation::balona1994, true);
    EXPECT_EQ(s.teffcal, 9999.0f);
    EXPECT_TRUE(warningraised(s, warnphysicalbounds));
    EXPECT_TRUE(hasline(domainmessages(s, false),
                        "Balona 1994: Teff = 538 K outside the physical bounds 2500 to 60000 K -> "
                        "no value"))
        << alllines(domainmessages(s, false));
}

// Castelli 1997: a cool dwarf of the model grid's 4500 K colour whose c0 lies between the
// log g 4.5 and 5.0 rows is inside; one whose c0 lies beyond the log g 5.0 row by a fifth
// of the step from 4.5 is extrapolated beyond log g 5.0 (warning 27, the note naming the
// grid's last gravity, 5.0).
TEST(CalibrationDomains, CastelliExtrapolatedBeyondTheGrid) {
    const invertiblegrid& grid = planegrid(syntheticgrids(), gridplane::byc0cool, solarslice);
    const auto row = [&](double logg) {
        return static_cast<std::size_t>(std::find(grid.loggs.begin(), grid.loggs.end(), logg) -
                                        grid.loggs.begin());
    };
    const auto col = static_cast<std::size_t>(
        std::find(grid.teffs.begin(), grid.teffs.end(), 4500.0) - grid.teffs.begin());
    ASSERT_LT(col, grid.teffs.size());
    const std::size_t r50 = row(5.0), r45 = row(4.5);
    ASSERT_LT(r50, grid.loggs.size());
    ASSERT_LT(r45, grid.loggs.size());
    const double by0 = grid.xs[grid.index(r50, col)];
    const double c50 = grid.ys[grid.index(r50, col)];
    const double c45 = grid.ys[grid.index(r45, col)];

    starinfo inside = dereddened(static_cast<float>(by0), 0.5f,
                                 static_cast<float>(c50 - 0.2 * (c50 - c45)), 2.55f, msg2);
    inside.feh = 0.0f;
    callkurucz(inside);
    EXPECT_GT(inside.logg, 4.5f);
    EXPECT_LT(inside.logg, 5.0f);
    EXPECT_FALSE(warningraised(inside, warncastelli1997));

    starinfo beyond = inside;
    beyond.teff = beyond.logg = 9999.0f;
    beyond.c0 = static_cast<float>(c50 + 0.2 * (c50 - c45));
    callkurucz(beyond);
    EXPECT_GT(beyond.logg, 5.0f);
    EXPECT_LT(beyond.logg, 5.25f);
    EXPECT_TRUE(warningraised(beyond, warncastelli1997));
    const auto lines = domainmessages(beyond, false);
    ASSERT_EQ(lines.size(), 1u) << alllines(lines);
    EXPECT_NE(
        lines[0].find(
            "beyond the model grid, whose gravities at the star's temperature index end at log g "
            "5.00"),
        std::string::npos)
        << lines[0];
}

// ---------------------------------------------------------------------------------------
// Mv relations and the standard-relation tables.

// The B-star Mv of Balona & Shobbrook 1984 is taken over the Hbeta range of the B0-A0
// standard relation, 2.59 to 2.88: at 2.60 no warning, at 2.58 warning 4 (the Mv kept).
TEST(MvDomains, BStarHbetaLuminosityBelowItsRange) {
    const struct {
        float hbeta;
        bool outside;
    } cases[] = {{2.60f, false}, {2.58f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hbeta);
        starinfo s = makestar(-0.08f, 0.09f, 0.40f, c.hbeta, 6.0f);
        deredmsb0a0(s);
        ASSERT_NE(s.mv, 9999.0f);
        EXPECT_EQ(warningraised(s, warnmvuncertain), c.outside)
            << alllines(domainmessages(s, false));
    }
}

// An A3-F0 star with Hbeta 2.90 lies 0.020 beyond the last row (2.88) of the standard
// relation: warning 3, the note naming the table and its extent, and warning 4 for the
// Mv of Domingo & Figueras 1999 taken over the same range.
TEST(MvDomains, StandardRelationTableNamesItsExtent) {
    starinfo s = makestar(0.05f, 0.20f, 0.95f, 2.90f, 6.0f);
    s.region = msa3f0;
    deredmsa3f0b(s);
    EXPECT_TRUE(warningraised(s, warnextrapolated));
    EXPECT_TRUE(warningraised(s, warnmvuncertain));
    const auto lines = domainmessages(s, false);
    EXPECT_TRUE(hasline(lines,
                        "dereddening MS A3-F0 (mathew1992.cal): Hbeta = 2.900 outside its domain "
                        "2.720 to 2.880 (0.020 above)"))
        << alllines(lines);
    EXPECT_TRUE(hasline(lines,
                        "Mv of Domingo & Figueras 1999: Hbeta = 2.900 outside its domain 2.720 "
                        "to 2.880 (0.020 above)"))
        << alllines(lines);
}

// ---------------------------------------------------------------------------------------
// What made each value.

// A G2-and-later dwarf (region 5) under Moon 1985, Balona 1994 and Ribas 1997, none of
// which serves region 5: the page shows the Teff and log g of the dereddening (Olsen 1984)
// and says so; uvbybeta, which serves the region, shows its own and says nothing.
TEST(WhatMadeTheValue, GDwarfShowsTheDereddeningsTeffAndSaysSo) {
    interactiveinput in;
    in.v = "5.50";
    in.by = "0.400";
    in.m1 = "0.225";
    in.c1 = "0.335";
    in.hbeta = "2.600";
    std::string teff;
    for (int item : {calmoon, calbalona, calribas}) {
        SCOPED_TRACE(item);
        reductionsettings set;
        set.calibchoice = item;
        starinfo star;
        const interactiveresult res = calculatestar(star, in, set);
        ASSERT_EQ(star.region, msg2);
        const std::string name = item == calmoon     ? "Moon 1985"
                                 : item == calbalona ? "Balona 1994"
                                                     : "Ribas 1997";
        EXPECT_TRUE(hasline(res.memo,
                            "Teff and log g are those of the MS G2- dereddening "
                            "(Olsen 1984): " +
                                name + " does not serve this region"))
            << alllines(res.memo);
        EXPECT_TRUE(hasline(res.memo, warningtexts[warnfromdereddening]));
        if (teff.empty()) teff = res.teff;
        EXPECT_EQ(res.teff, teff);
    }
    reductionsettings uvby;
    starinfo star;
    const interactiveresult res = calculatestar(star, in, uvby);
    EXPECT_FALSE(hasline(res.memo, warningtexts[warnfromdereddening])) << alllines(res.memo);
    EXPECT_NE(res.teff, teff);
}

// ---------------------------------------------------------------------------------------
// A random catalogue, reduced as a file run with all five groups.

namespace {

// A star near the typical indices of one region, or anywhere inside the accepted ranges.
starinfo randomstar(std::mt19937& rng) {
    static constexpr float templates[][5] = {
        {-0.05f, 0.09f, 0.50f, 2.72f, 6.1f},    {-0.03f, 0.11f, 0.75f, 2.79f, 6.5f},
        {0.004f, 0.157f, 1.089f, 2.903f, 5.0f}, {0.08f, 0.20f, 0.95f, 2.84f, 5.8f},
        {0.21f, 0.17f, 0.62f, 2.70f, 7.0f},     {0.29f, 0.16f, 0.45f, 2.66f, 7.4f},
        {0.41f, 0.22f, 0.35f, 2.59f, 8.2f},     {0.52f, 0.42f, 0.30f, 2.54f, 9.1f},
        {0.05f, 0.00f, 0.15f, 2.58f, 5.5f},     {0.20f, 0.08f, 1.30f, 2.68f, 6.0f},
        {0.42f, 0.18f, 0.90f, 2.62f, 6.3f}};
    auto u = [&rng](double a, double b) {
        return static_cast<float>(std::uniform_real_distribution<double>(a, b)(rng));
    };
    starinfo s;
    if (u(0, 1) < 0.6) {
        const auto& t = templates[std::uniform_int_distribution<int>(0, 10)(rng)];
        const float e = u(0, 1) < 0.5 ? 0.0f : u(0, 0.4);
        s.by = t[0] + e + u(-0.05, 0.05);
        s.m1 = t[1] - 0.33f * e + u(-0.05, 0.05);
        s.c1 = t[2] + 0.19f * e + u(-0.15, 0.15);
        s.hbeta = t[3] + u(-0.05, 0.05);
        s.v = t[4] + u(-1, 8);
    } else {
        s.by = u(-0.2, 1.39);
        s.m1 = u(-1.19, 1.59);
        s.c1 = u(-1.99, 1.69);
        s.hbeta = u(2.0, 3.5);
        s.v = u(-2, 20);
    }
    s.errv = u(0.001, 0.02);
    s.errby = u(0.001, 0.01);
    s.errm1 = u(0.001, 0.01);
    s.errc1 = u(0.001, 0.015);
    s.errhbeta = u(0.001, 0.02);
    s.vsini = 9999.0f;
    if (u(0, 1) < 0.15) {
        s.parallax = u(0.5, 300);
        s.eparallax = s.parallax * u(0, 0.2);
    }
    return s;
}

bool inside(float v, quantityrange r) {
    return v == novalue || (v >= r.low && v <= r.high);
}

bool given(float v) {
    return v != novalue;
}

// The domain entries of a relation for a region.
std::vector<domainentry> entriesof(relation made, int region) {
    std::vector<domainentry> out;
    for (const domainentry& e : relationdomains()) {
        if (e.made == made && (e.region == 0 || e.region == region)) out.push_back(e);
    }
    return out;
}

float indexof(const starinfo& s, domainquantity q) {
    switch (q) {
        case domainquantity::by0:
            return s.by0;
        case domainquantity::c0:
            return s.c0;
        case domainquantity::hbeta:
            return s.hbeta;
        default:
            return novalue;
    }
}

// Whether a result lies outside the domain of its relation (by the table of domains).
bool outsidedomain(const starinfo& dereddened, relation made, int region, float teff, float logg) {
    for (const domainentry& e : entriesof(made, region)) {
        const float v = e.quantity == domainquantity::teff   ? teff
                        : e.quantity == domainquantity::logg ? logg
                                                             : indexof(dereddened, e.quantity);
        if (given(v) && (v < e.range.low || v > e.range.high)) return true;
    }
    return false;
}

bool mvfromparallaxused(const starinfo& s) {
    return s.parallax > 0.0f && 100.0L * s.eparallax / s.parallax >= 0.0L &&
           100.0L * s.eparallax / s.parallax < 10.0L;
}

relation mvrelation(int region) {
    switch (region) {
        case msb0a0:
        case sgb0a5:
            return relation::balonashobbrook1984;
        case msa0a3:
            return relation::hilditch1983mv;
        case msa3f0:
            return relation::domingo1999mv;
        case msf0g2:
            return relation::crawford1975mv;
        case msg2:
            return relation::olsen1984mv;
        default:
            return relation::none;
    }
}

}  // namespace

TEST(DomainProperties, RandomCatalogueWithEveryCalibration) {
    std::mt19937 rng(19970327);
    const physicalbounds& b = stromgrenbounds;
    int checked = 0, outsidefound = 0, boundedfound = 0;
    for (const bool errorcalc : {false, true}) {
        filerunsettings run;
        run.groups.fill(true);
        run.settings.errorcalc = errorcalc;
        for (int i = 0; i < 2500; ++i) {
            starinfo asread = randomstar(rng);
            asread.noerrorcalc = !errorcalc;
            if (!checkinputlimits(asread)) continue;
            starinfo s = asread;
            filestargroups groups;
            reducefilestar(s, run, groups);
            ++checked;
            SCOPED_TRACE(::testing::Message()
                         << "by " << asread.by << " m1 " << asread.m1 << " c1 " << asread.c1
                         << " hbeta " << asread.hbeta << " region " << s.region);

            // No result outside the physical bounds; no error of a result without a value.
            for (const groupvalues& g : groups) {
                if (!g.evaluated) continue;
                EXPECT_TRUE(inside(g.teff, b.teff)) << g.teff;
                EXPECT_TRUE(inside(g.logg, b.logg)) << g.logg;
                if (!given(g.teff)) {
                    EXPECT_EQ(g.errteff, novalue);
                }
                if (!given(g.logg)) {
                    EXPECT_EQ(g.errlogg, novalue);
                }
            }
            EXPECT_TRUE(inside(s.mv, b.mv)) << s.mv;
            EXPECT_TRUE(inside(s.feh, b.feh)) << s.feh;
            EXPECT_TRUE(inside(s.mass, b.mass)) << s.mass;
            EXPECT_TRUE(inside(s.radius, b.radius)) << s.radius;
            EXPECT_TRUE(inside(s.by0, b.by0) && inside(s.m0, b.m0) && inside(s.c0, b.c0));
            if (!given(s.mv)) {
                EXPECT_EQ(s.errmv, novalue);
                if (!mvfromparallaxused(s)) {
                    EXPECT_EQ(s.r0, novalue);
                }
            }
            if (!given(s.feh)) {
                EXPECT_EQ(s.errfeh, novalue);
            }

            // The star as the groups see it: the same region, dereddened once.
            starinfo d = asread;
            d.region = photregion(d);
            reduceoutcome outcome;
            dereddenstar(d, run.settings, outcome);
            ASSERT_EQ(d.region, s.region);
            const int r = d.region;

            // Every result outside its calibration's domain carries that calibration's
            // warning; a result its relation gives inside the bounds is there.
            auto relationgives = [&](auto call) {
                starinfo c = d;
                call(c);
                return c;
            };
            const groupvalues& ribas = groups[groupribas];
            const groupvalues& balona = groups[groupbalona];
            if (isearlymainsequence(r)) {
                const starinfo c = relationgives([](starinfo& x) { calribas1997(x); });
                if (given(c.teffcal) && c.teffcal >= b.teff.low && c.teffcal <= b.teff.high) {
                    EXPECT_EQ(ribas.teff, c.teffcal) << "Ribas 1997 Teff";
                }
                if (outsidedomain(d, relation::ribas1997, r, ribas.teff, ribas.logg)) {
                    ++outsidefound;
                    EXPECT_TRUE(warningraised(s, warnribas1997)) << ribas.teff << " " << ribas.logg;
                }
                const starinfo e = relationgives([](starinfo& x) { calbalona1994(x); });
                if (given(e.teffcal) && e.teffcal >= b.teff.low && e.teffcal <= b.teff.high) {
                    EXPECT_EQ(balona.teff, e.teffcal) << "Balona 1994 Teff";
                }
                if (outsidedomain(d, relation::balona1994, r, balona.teff, balona.logg)) {
                    ++outsidefound;
                    EXPECT_TRUE(warningraised(s, warnbalona1994)) << balona.teff;
                }
            }
            const groupvalues& moon = groups[groupmoon];
            if (isearlymainsequence(r) || r == sgb0a5) {
                const starinfo c = relationgives([](starinfo& x) { callquorvel(x); });
                EXPECT_EQ(moon.teff, c.teff) << "Moon 1985 Teff";
                if (given(moon.teff) &&
                    (outsidedomain(d, relation::moon1985, r, moon.teff, moon.logg) ||
                     (given(moon.logg) && moon.logg > 5.0f))) {
                    ++outsidefound;
                    EXPECT_TRUE(warningraised(s, warnmoon1985));
                }
            } else if (given(moon.teff) || given(moon.logg)) {
                // The dereddening's own values, and the warning that says so.
                EXPECT_EQ(moon.teff, d.teff);
                EXPECT_TRUE(warningraised(s, warnfromdereddening));
            }
            const groupvalues& uvby = groups[groupuvbybeta];
            const groupvalues& castelli = groups[groupcastelli];
            if (r < sga0f5) {
                if (given(uvby.teff) &&
                    (outsidedomain(d, relation::napiwotzki1993, r, uvby.teff, uvby.logg) ||
                     (given(uvby.logg) && uvby.logg > 5.0f))) {
                    ++outsidefound;
                    EXPECT_TRUE(warningraised(s, warnnapiwotzki1993)) << uvby.teff;
                }
                if (given(castelli.logg) &&
                    (castelli.logg > 5.0f || (castelli.teff > 6000.0f && castelli.logg < 2.0f))) {
                    ++outsidefound;
                    EXPECT_TRUE(warningraised(s, warncastelli1997)) << castelli.logg;
                }
            }
            // Mv computed by the region's relation outside its domain: warning 4.
            if (given(s.mv) && !mvfromparallaxused(s) && ismainsequence(r) &&
                outsidedomain(d, mvrelation(r), r, novalue, novalue)) {
                EXPECT_TRUE(warningraised(s, warnmvuncertain));
            }
            if (warningraised(s, warnphysicalbounds)) ++boundedfound;
        }
    }
    // The catalogue reaches every case it tests.
    EXPECT_GT(checked, 4000);
    EXPECT_GT(outsidefound, 500);
    EXPECT_GT(boundedfound, 200);
}

// The same catalogue on the interactive page, every calibration item: nothing outside the
// physical bounds, and a Teff that the item did not make says so.
TEST(DomainProperties, RandomStarsOnTheInteractivePage) {
    std::mt19937 rng(19940601);
    const physicalbounds& b = stromgrenbounds;
    int fromdereddening = 0;
    for (int i = 0; i < 400; ++i) {
        const starinfo r = randomstar(rng);
        if (!checkinputlimits(r)) continue;
        interactiveinput in;
        in.v = std::to_string(r.v);
        in.by = std::to_string(r.by);
        in.m1 = std::to_string(r.m1);
        in.c1 = std::to_string(r.c1);
        in.hbeta = std::to_string(r.hbeta);
        in.inputerrors = {r.errv, r.errby, r.errm1, r.errc1, r.errhbeta};
        for (int item : {calmoon, caluvbybeta, calbalona, calribas, calcastelli}) {
            SCOPED_TRACE(::testing::Message() << in.by << " " << in.m1 << " " << in.c1 << " "
                                              << in.hbeta << " item " << item);
            reductionsettings set;
            set.calibchoice = item;
            starinfo star;
            const interactiveresult res = calculatestar(star, in, set);
            if (!res.reduced) continue;
            EXPECT_TRUE(inside(star.teff, b.teff)) << star.teff;
            EXPECT_TRUE(inside(star.logg, b.logg)) << star.logg;
            EXPECT_TRUE(inside(star.mv, b.mv)) << star.mv;
            EXPECT_TRUE(inside(star.feh, b.feh)) << star.feh;
            if (!given(star.teff)) {
                EXPECT_EQ(res.errteff, "NA");
            }
            const int reg = star.region;
            const bool serves = item == calmoon ? isearlymainsequence(reg) || reg == sgb0a5
                                : item == caluvbybeta || item == calcastelli
                                    ? ismainsequence(reg) || reg == sgb0a5
                                    : isearlymainsequence(reg);
            if (!serves && (given(star.teff) || given(star.logg))) {
                ++fromdereddening;
                EXPECT_TRUE(warningraised(star, warnfromdereddening));
                EXPECT_NE(alllines(res.memo).find("does not serve this region"), std::string::npos);
            }
            if (warningraised(star, warnphysicalbounds)) {
                EXPECT_NE(alllines(res.memo).find("outside the physical bounds"), std::string::npos)
                    << alllines(res.memo);
            }
        }
    }
    EXPECT_GT(fromdereddening, 50);
}
