// The three temperature and gravity engines: literature anchors, behaviour across the
// grid, failures, [Fe/H] slices and the replaceable Moon 1985 gravity grids.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engines/csvtable.h"
#include "engines/engineerrors.h"
#include "engines/kuruczunit.h"
#include "engines/quorvelunit.h"
#include "engines/uvbybetaunit.h"
#include "testutil.h"

using namespace quorvel;

namespace {

// An unreddened star as the engines receive it.
engineinput unreddened(double by, double m1, double c1, double beta, int region, double feh = 0.0) {
    return {c1,
            m1,
            0.0,
            by,
            2.0 * (m1 + by) + c1,
            by,
            m1,
            c1,
            enginenovalue,
            static_cast<double>(aindexfrom(by, m1, c1)),
            beta,
            feh,
            region};
}

// One row of data/reference_values.csv.
struct anchor {
    std::string kind, name;
    int region;
    double by, m1, c1, beta, eby, teff, logg, teffpct, loggtol;
};

std::vector<anchor> anchors(const std::string& kind) {
    const csvtable t = readdatatable("reference_values.csv");
    std::vector<anchor> rows;
    auto num = [&](std::size_t r, const char* col) { return t.number(r, t.column(col)); };
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        if (t.rows[r][t.column("kind")] != kind) continue;
        rows.push_back({kind, t.rows[r][t.column("name")], static_cast<int>(num(r, "region")),
                        num(r, "by"), num(r, "m1"), num(r, "c1"), num(r, "beta"), num(r, "eby"),
                        num(r, "teff_ref"), num(r, "logg_ref"), num(r, "teff_tol_pct"),
                        num(r, "logg_tol")});
    }
    return rows;
}

}  // namespace

TEST(MoonEngine, ReproducesMoonsWorkedExamples) {
    // Moon's examples, dereddened with the E(b-y) they print and the ratios that his
    // temperatures imply: E(m1) = -0.33 E(b-y), E(c1) = 0.19 E(b-y). Teff within 20 K;
    // each star also gets a gravity from the grid.
    const std::vector<anchor> rows = anchors("moon_example");
    ASSERT_EQ(rows.size(), 4u);
    for (const anchor& a : rows) {
        const mooninput star{a.by - a.eby, a.m1 + 0.33 * a.eby, a.c1 - 0.19 * a.eby, a.beta, 0.0,
                             a.region};
        const engineresult r = moon1985(star, moon1985grids());
        EXPECT_NEAR(r.teff, a.teff, 20.0) << a.name;
        EXPECT_GT(r.logg, 1.5) << a.name;
        EXPECT_LT(r.logg, 4.5) << a.name;
        double teff = 0.0, logg = 0.0;
        quorvel::quorvel(star.by0, star.m0, star.c0, star.hbeta, 0.0, star.region, &teff, &logg);
        EXPECT_EQ(teff, r.teff);
        EXPECT_EQ(logg, r.logg);
    }
}

TEST(CastelliEngine, MatchesTheLiteratureAnchors) {
    // Vega (region 2) and the solar colours (region 4) within the tolerances of the file;
    // the two grid nodes exactly.
    std::vector<anchor> rows = anchors("star");
    ASSERT_EQ(rows.size(), 2u);
    for (const anchor& node : anchors("node")) rows.push_back(node);
    for (const anchor& a : rows) {
        const engineresult r =
            castelli1997(unreddened(a.by, a.m1, a.c1, a.beta, a.region), syntheticgrids());
        EXPECT_NEAR(r.teff, a.teff, a.teff * a.teffpct / 100.0) << a.name;
        EXPECT_NEAR(r.logg, a.logg, a.loggtol) << a.name;
        EXPECT_FALSE(r.extrapolated || r.alternative) << a.name;
        if (a.kind == "node") {
            EXPECT_EQ(r.teff, a.teff) << a.name;
            EXPECT_EQ(r.logg, a.logg) << a.name;
        }
    }
}

TEST(NapiwotzkiEngine, GivesVegaWithinOnePerCentAndTheGridElsewhere) {
    const anchor vega = anchors("star").at(0);
    ASSERT_EQ(vega.name.substr(0, 4), "Vega");
    EXPECT_NEAR(napiwotzkiteff(vega.by, vega.m1, vega.c1), vega.teff, 0.01 * vega.teff);
    // Through region 1 (the relation) and region 2 (the (a0, r*) grid).
    const engineresult r1 =
        napiwotzki(unreddened(vega.by, vega.m1, vega.c1, vega.beta, 1), syntheticgrids());
    EXPECT_NEAR(r1.teff, vega.teff, 0.01 * vega.teff);
    EXPECT_NEAR(r1.logg, vega.logg, vega.loggtol);
    const engineresult r2 =
        napiwotzki(unreddened(vega.by, vega.m1, vega.c1, vega.beta, 2), syntheticgrids());
    EXPECT_NEAR(r2.teff, vega.teff, vega.teff * vega.teffpct / 100.0);
    EXPECT_NEAR(r2.logg, vega.logg, vega.loggtol);

    double teff = 0.0, logg = 0.0, third = 0.0;
    uvbybeta(vega.c1, vega.m1, 0.0, vega.by, 0.0, vega.by, vega.m1, vega.c1, 0.0,
             static_cast<double>(aindexfrom(vega.by, vega.m1, vega.c1)), vega.beta, 9999.0, 2,
             &teff, &logg, &third);
    EXPECT_EQ(teff, r2.teff);
    EXPECT_EQ(logg, r2.logg);
    EXPECT_EQ(third, 9999.0);
    EXPECT_EQ(napiwotzkigravitycorrection(3.9, 20000.0), 3.9);
}

TEST(EngineBehaviour, RegionOneStarsGetCoolerAsC0Rises) {
    // At fixed Hbeta = 2.70 a larger c0 means a later B type: every engine gives a lower
    // Teff for each step in c0.
    using engine = engineresult (*)(double c0);
    const engine engines[] = {
        [](double c0) {
            return castelli1997(unreddened(-0.05, 0.10, c0, 2.70, 1), syntheticgrids());
        },
        [](double c0) {
            return napiwotzki(unreddened(-0.05, 0.10, c0, 2.70, 1), syntheticgrids());
        },
        [](double c0) {
            return moon1985({-0.05, 0.10, c0, 2.70, 0.0, 1}, moon1985grids());
        },
    };
    for (std::size_t e = 0; e < std::size(engines); ++e) {
        double previous = 1e9;
        int found = 0;
        for (double c0 = 0.2; c0 <= 1.0001; c0 += 0.05) {
            const engineresult r = engines[e](c0);
            EXPECT_LT(r.teff, previous) << "engine " << e << " c0 " << c0;
            previous = r.teff;
            ++found;
        }
        EXPECT_EQ(found, 17);
    }
}

TEST(EngineBehaviour, FailsWithoutAResult) {
    const engineinput hot = unreddened(-0.05, 0.10, 0.40, 2.70, 1);
    auto with = [&](auto change) {
        engineinput s = hot;
        change(s);
        return s;
    };
    const engineinput cases[] = {
        with([](engineinput& s) { s.region = 7; }),
        with([](engineinput& s) { s.region = 8; }),
        with([](engineinput& s) { s.region = 9999; }),
        with([](engineinput& s) { s.hbeta = 9999.0; }),  // both planes need Hbeta
        with([](engineinput& s) { s.hbeta = 0.0; }),
        with([](engineinput& s) { s.hbeta = NAN; }),
        with([](engineinput& s) {
            s.c0 = s.c1 = 3.0;
            s.a0 = 1.0;
        }),  // far outside
        with([](engineinput& s) {
            s.region = 4;
            s.by0 = 9999.0;
        }),
        with([](engineinput& s) {
            s.region = 5;
            s.by0 = 2.5;
        }),
    };
    for (const engineinput& s : cases) {
        EXPECT_THROW(castelli1997(s, syntheticgrids()), enginefailure) << s.region;
        if (s.region == 1) {
            // Napiwotzki's Teff of region 1 comes from the observed indices alone: the
            // star keeps it without a log g.
            const engineresult r = napiwotzki(s, syntheticgrids());
            EXPECT_EQ(r.teff, napiwotzkiteff(s.by, s.m1, s.c1));
            EXPECT_EQ(r.logg, enginenovalue);
        } else {
            EXPECT_THROW(napiwotzki(s, syntheticgrids()), enginefailure) << s.region;
        }
        double t = 0.0, g = 0.0, x = 0.0;
        EXPECT_THROW(kurucz(s.c1, s.m1, s.eby, s.by, s.ub, s.by0, s.m0, s.c0, s.rindex, s.a0,
                            s.hbeta, s.feh, s.region, &t, &g, &x),
                     enginefailure);
    }
    for (int region : {5, 7, 8, 0}) {
        EXPECT_THROW(moon1985({0.4, 0.2, 0.35, 2.6, 0.0, region}, moon1985grids()), enginefailure);
    }
    // No Hbeta: Moon's region-1 Teff needs c0 alone, the log g has no value.
    const engineresult nobeta = moon1985({-0.05, 0.1, 0.4, 9999.0, 0.0, 1}, moon1985grids());
    EXPECT_EQ(nobeta.teff, moonteff({-0.05, 0.1, 0.4, 9999.0, 0.0, 1}));
    EXPECT_EQ(nobeta.logg, enginenovalue);
    EXPECT_THROW(moon1985({-0.05, 0.1, -0.9, 2.7, 0.0, 1}, moon1985grids()), enginefailure);
}

TEST(EngineBehaviour, TeffAndLogGAreIndependentResults) {
    // A luminous late B star (region 1, dereddened (b-y)0 -0.019, m0 0.033, c0 1.141)
    // whose Hbeta 2.55 lies below the gravities of the grid at its Teff. Moon 1985:
    // theta = 0.2917 c0 + 0.2 = 0.5328297, Teff = 9458.9 K. Napiwotzki: [c1] = 1.144,
    // [m1] = 0.0189, [u-b] = 1.1818, theta = 0.1692 + 0.2828 [u-b] - 0.0195 [u-b]^2 =
    // 0.4762, Teff = 10584 K.
    const mooninput moon{-0.019, 0.033, 1.141, 2.55, 0.0, 1};
    const engineresult m = moon1985(moon, moon1985grids());
    EXPECT_NEAR(m.teff, 9458.9, 0.1);
    EXPECT_EQ(m.logg, enginenovalue);
    double teff = 0.0, logg = 0.0;
    quorvel::quorvel(moon.by0, moon.m0, moon.c0, moon.hbeta, 0.0, 1, &teff, &logg);
    EXPECT_EQ(teff, m.teff);
    EXPECT_EQ(logg, enginenovalue);
    // With a Hbeta inside the grid the same Teff gets its log g.
    const engineresult inside = moon1985({-0.019, 0.033, 1.141, 2.80, 0.0, 1}, moon1985grids());
    EXPECT_EQ(inside.teff, m.teff);
    EXPECT_NE(inside.logg, enginenovalue);

    engineinput star = unreddened(0.055, 0.009, 1.155, 2.55, 1);
    const engineresult n = napiwotzki(star, syntheticgrids());
    EXPECT_NEAR(n.teff, 10584.0, 1.0);
    EXPECT_EQ(n.logg, enginenovalue);
    double third = 0.0;
    EXPECT_TRUE(uvbybetaresult(star.c1, star.m1, star.eby, star.by, star.ub, star.by0, star.m0,
                               star.c0, star.rindex, star.a0, star.hbeta, star.feh, 1, &teff,
                               &logg));
    EXPECT_EQ(teff, n.teff);
    EXPECT_EQ(logg, enginenovalue);
    uvbybeta(star.c1, star.m1, star.eby, star.by, star.ub, star.by0, star.m0, star.c0, star.rindex,
             star.a0, star.hbeta, star.feh, 6, &teff, &logg, &third);
    EXPECT_NE(teff, enginenovalue);
    // The grid inversions find both or neither: Castelli 1997 has no result for the star.
    EXPECT_THROW(castelli1997(star, syntheticgrids()), enginefailure);
}

TEST(EngineBehaviour, TriesTheAlternativePlaneBeforeFailing) {
    // A late B star of region 1 without c0 is found in (a0, r*), close to its
    // (c0, Hbeta) result; region 2 without a0 in (c0, Hbeta).
    engineinput b = unreddened(-0.03, 0.12, 0.85, 2.80, 1);
    const engineresult primary = castelli1997(b, syntheticgrids());
    b.c0 = 9999.0;
    EXPECT_FALSE(primary.alternative);
    const engineresult viaa0 = castelli1997(b, syntheticgrids());
    EXPECT_TRUE(viaa0.alternative);
    EXPECT_NEAR(viaa0.teff, primary.teff, 0.05 * primary.teff);
    EXPECT_NEAR(viaa0.logg, primary.logg, 0.3);

    engineinput a = unreddened(-0.01, 0.13, 0.95, 2.85, 2);
    a.a0 = 9999.0;
    EXPECT_TRUE(castelli1997(a, syntheticgrids()).alternative);

    // A B supergiant whose Hbeta puts it below the lowest gravities: a little below is
    // extrapolated, further below only in the wider second try, further still nothing.
    struct {
        double beta;
        bool extrapolated, alternative;
    } cases[] = {{2.60, false, false}, {2.59, true, false}, {2.57, true, true}};
    for (const auto& c : cases) {
        const engineresult r =
            castelli1997(unreddened(-0.05, 0.10, 0.30, c.beta, 6), syntheticgrids());
        EXPECT_EQ(r.extrapolated, c.extrapolated) << c.beta;
        EXPECT_EQ(r.alternative, c.alternative) << c.beta;
    }
    EXPECT_THROW(castelli1997(unreddened(-0.05, 0.10, 0.30, 2.55, 6), syntheticgrids()),
                 enginefailure);
}

TEST(EngineBehaviour, BlendsTheMetallicitySlices) {
    auto sun = [](double feh) {
        return castelli1997(unreddened(0.4105, 0.2122, 0.3319, 2.5915, 4, feh), syntheticgrids());
    };
    const engineresult solar = sun(0.0);
    EXPECT_EQ(sun(9999.0).teff, solar.teff);  // no [Fe/H]: solar
    EXPECT_EQ(sun(9999.0).logg, solar.logg);
    EXPECT_EQ(sun(-5.0).teff, sun(-3.0).teff);  // clamped to the table
    EXPECT_EQ(sun(1.0).teff, sun(0.5).teff);
    const engineresult poor = sun(-0.5);
    const engineresult between = sun(-0.25);
    EXPECT_NEAR(between.teff, (poor.teff + solar.teff) / 2, 1e-9);
    EXPECT_NEAR(between.logg, (poor.logg + solar.logg) / 2, 1e-12);
    EXPECT_NE(poor.teff, solar.teff);
    // The B-star planes are solar whatever the star's [Fe/H].
    const engineinput b = unreddened(-0.05, 0.10, 0.40, 2.70, 1, -2.0);
    EXPECT_EQ(castelli1997(b, syntheticgrids()).teff,
              castelli1997(unreddened(-0.05, 0.10, 0.40, 2.70, 1), syntheticgrids()).teff);
}

TEST(EngineBehaviour, GivesTheSameResultsOnManyThreads) {
    std::vector<engineinput> stars;
    for (int i = 0; i < 40; ++i) {
        stars.push_back(unreddened(0.30 + 0.002 * i, 0.15, 0.40, 2.65, 4, -0.3));
        stars.push_back(unreddened(-0.06 + 0.001 * i, 0.10, 0.35 + 0.01 * i, 2.70, 1));
    }
    std::vector<double> serial;
    for (const engineinput& s : stars) serial.push_back(castelli1997(s, syntheticgrids()).teff);
    std::vector<std::vector<double>> perthread(4);
    std::vector<std::thread> threads;
    for (auto& out : perthread) {
        threads.emplace_back([&stars, &out] {
            for (const engineinput& s : stars) {
                double t = 0.0, g = 0.0, x = 0.0;
                kurucz(s.c1, s.m1, s.eby, s.by, s.ub, s.by0, s.m0, s.c0, s.rindex, s.a0, s.hbeta,
                       s.feh, s.region, &t, &g, &x);
                out.push_back(t);
            }
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& out : perthread) EXPECT_EQ(out, serial);
}

TEST(MoonEngine, TakesItsGravitiesFromTheGridItIsGiven) {
    // Node files can replace the synthetic gravity grids: a (c0, Hbeta) grid whose
    // Hbeta is one gravity step off moves log g and leaves Teff alone.
    testutil::scratchdir dir;
    std::string text = "# shifted test grid\nteff,logg,x,y\n";
    for (double t : {12000.0, 13000.0, 14000.0}) {
        for (double g : {3.0, 3.5, 4.0, 4.5}) {
            text += std::to_string(t) + "," + std::to_string(g) + ",0.5," +
                    std::to_string(2.60 + 0.1 * (g - 3.0)) + "\n";
        }
    }
    enginegrids grids = moon1985grids();
    grids.beta = makegrid(gridnodes(readcsvtable(dir.write("nodes.csv", text))), 0.0, 1e9);
    const mooninput star{-0.001, 0.105, 0.6375, 2.75, 0.0, 1};
    const engineresult synthetic = moon1985(star, moon1985grids());
    const engineresult replaced = moon1985(star, grids);
    EXPECT_EQ(replaced.teff, synthetic.teff);
    EXPECT_NEAR(replaced.logg, 4.5, 1e-12);
    EXPECT_NE(replaced.logg, synthetic.logg);
}

TEST(EngineData, ReportsAMalformedTableByName) {
    testutil::scratchdir dir;
    const csvtable hi =
        readcsvtable(dir.write("hi.csv", "teff,logg,feh,by,m1,c1\n5000,4.0,0.0,0.5,0.2,x\n"));
    const csvtable lo = readcsvtable(dir.write("lo.csv", "teff,logg,feh,by,m1,c1\n"));
    const csvtable hb =
        readcsvtable(dir.write("hb.csv", "teff,logg,beta\n5000,4.0,2.6\n5000,4.0,2.6\n"));
    try {
        buildenginegrids(hi, lo, hb);
        FAIL() << "no error";
    } catch (const enginedataerror& e) {
        EXPECT_NE(std::string(e.what()).find("hi.csv"), std::string::npos) << e.what();
    }
    const csvtable goodhi =
        readcsvtable(dir.write("hi2.csv", "teff,logg,feh,by,m1,c1\n5000,4.0,0.0,0.5,0.2,0.3\n"));
    try {
        buildenginegrids(goodhi, lo, hb);
        FAIL() << "no error";
    } catch (const enginedataerror& e) {
        EXPECT_NE(std::string(e.what()).find("given twice"), std::string::npos) << e.what();
    }
}
