// The Geneva star record: its reset, the engine call with its 25 arguments, Z and
// d(V1-G), the status values turned into warnings, and the spectral type from Teff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "johnson-geneva/quorvelkestUnit2.h"

using namespace quorvel;

namespace {

// What a stand-in engine saw and what it returns.
struct stubengine {
    double status1 = 0.0, status2 = 0.0, status3 = 0.0;
    double teffout = 5001.0, loggout = 3.0;  // the Teff and log g it returns
    // Seen on the call: feh, efeh, u, b1, b2, v1, v, b, g, eb2v1.
    double seen[10] = {};

    genevaentry entry() {
        return [this](double& teff, double& eteff, double& logg, double& elogg, double& feh,
                      double& efeh, genevaworkarea&, double& s1, double& s2, double& s3,
                      const double& u, const double& b1, const double& b2, const double& v1,
                      const double& v, const double& b, const double& g, double& d, double& pt,
                      double& m2, const double& eb2v1, double& x, double& y, double& further,
                      double& pg) {
            const double in[10] = {feh, efeh, u, b1, b2, v1, v, b, g, eb2v1};
            for (int k = 0; k < 10; ++k) seen[k] = in[k];
            // A distinct value in every result argument, so that a mix-up shows (Teff
            // and log g inside the physical bounds and the grid).
            teff = teffout;
            eteff = 2.0;
            logg = loggout;
            elogg = 4.0;
            feh = 5.0;
            efeh = 6.0;
            s1 = status1;
            s2 = status2;
            s3 = status3;
            d = 18.0;
            pt = 19.0;
            m2 = 20.0;
            x = 22.0;
            y = 23.0;
            further = 24.0;
            pg = 25.0;
        };
    }
};

stargenevainfo starwith(double u, double b1, double b2, double v1, double g) {
    stargenevainfo s;
    initstargeneva(s);
    s.uband = u;
    s.b1band = b1;
    s.b2band = b2;
    s.v1band = v1;
    s.gband = g;
    return s;
}

}  // namespace

TEST(GenevaRecord, ResetKeepsOnlyEndOfFile) {
    stargenevainfo s;
    s.name = "x";
    s.sparetext = "y";
    s.sptyp.sptype = "B5";
    s.teff = 1.0;
    s.eb2v1 = 0.3;
    s.bband = 1.0;
    s.sparevalues[2] = 1.0;
    s.warnings[3].raised = true;
    s.warnings[5].text = "changed";
    s.endoffile = true;
    initstargeneva(s);
    EXPECT_TRUE(s.name.empty() && s.sparetext.empty() && s.sptyp.sptype.empty());
    EXPECT_EQ(s.teff, 9999.0);
    EXPECT_EQ(s.bband, 9999.0);
    EXPECT_EQ(s.sparevalues[2], 9999.0);
    EXPECT_EQ(s.eb2v1, 0.0);
    EXPECT_FALSE(s.warnings[3].raised);
    EXPECT_EQ(s.warnings[5].text, "obtaining absurd values -> exit; ");
    EXPECT_TRUE(s.endoffile);
}

// The arguments reach the engine in their places and come back into their fields.
TEST(GenevaRecord, CallPassesEveryArgumentInItsPlace) {
    stargenevainfo s = starwith(1.5, 0.8, 1.4, 0.6, 1.1);
    s.vband = 0.9;
    s.eb2v1 = 0.05;
    s.feh = -1.0;
    s.efeh = 0.2;
    stubengine stub;
    callgeneva(s, stub.entry());
    const double expected[10] = {-1.0, 0.2, 1.5, 0.8, 1.4, 0.6, 0.9, 9999.0, 1.1, 0.05};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(stub.seen[k], expected[k]) << "input " << k;
    EXPECT_EQ(s.teff, 5001.0);
    EXPECT_EQ(s.eteff, 2.0);
    EXPECT_EQ(s.logg, 3.0);
    EXPECT_EQ(s.elogg, 4.0);
    EXPECT_EQ(s.feh, 5.0);
    EXPECT_EQ(s.efeh, 6.0);
    EXPECT_EQ(s.d, 18.0);
    EXPECT_EQ(s.pt, 19.0);
    EXPECT_EQ(s.m2, 20.0);
    EXPECT_EQ(s.x, 22.0);
    EXPECT_EQ(s.y, 23.0);
    EXPECT_EQ(s.pg, 25.0);
    // Inputs are not changed by the call.
    EXPECT_EQ(s.uband, 1.5);
    EXPECT_EQ(s.eb2v1, 0.05);
}

// What the engine returns is held to the physical bounds (Teff 2500 to 60000 K, log g -1
// to 6; a value outside them is no value with its error) and compared with the extent of
// the model grid (4500 to 50000 K, log g 0 to 5, [M/H] 0), whatever engine stands in.
TEST(GenevaRecord, ResultsOutsideTheBoundsOrTheGrid) {
    const double na = genevanovalue;
    struct {
        double teff, logg, feh;
        double teffkept, loggkept;
        std::vector<std::size_t> warnings;
        std::vector<std::string> messages;
    } const cases[] = {
        // clang-format off
        {6000.0, 4.0, 0.0, 6000.0, 4.0, {}, {}},
        {2500.0, -1.0, 0.0, 2500.0, -1.0, {gwgridteff, gwgridlogg},
         {"Teff = 2500 K lies 2000 K below the model grid's 4500 to 50000 K",
          "logg = -1.0000 lies 1.0000 below the model grid's 0.0 to 5.0"}},
        {60000.0, 6.0, 0.0, 60000.0, 6.0, {gwgridteff, gwgridlogg},
         {"Teff = 60000 K lies 10000 K above the model grid's 4500 to 50000 K",
          "logg = 6.0000 lies 1.0000 above the model grid's 0.0 to 5.0"}},
        {70000.0, 4.0, 0.0, na, 4.0, {gwteffbounds},
         {"Teff = 70000 K lies outside the physical bounds 2500 to 60000 K: no value"}},
        {2000.0, 9999.0, 0.0, na, na, {gwteffbounds},
         {"Teff = 2000 K lies outside the physical bounds 2500 to 60000 K: no value"}},
        {6000.0, 7.5, 0.0, 6000.0, na, {gwloggbounds},
         {"logg = 7.5000 lies outside the physical bounds -1 to 6: no value"}},
        {6000.0, 4.0, -1.0, 6000.0, 4.0, {gwgridmetallicity},
         {"[M/H] = -1.00 assumed: Teff and log g are those of the solar model grid ([M/H] = 0)"}},
        {6000.0, 4.0, 1.0, 6000.0, 4.0, {gwgridmetallicity},
         {"[M/H] = +1.00 assumed: Teff and log g are those of the solar model grid ([M/H] = 0)"}},
        // Without a result nothing was computed outside the grid.
        {9999.0, 9999.0, -1.0, na, na, {}, {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.teff) + " " + std::to_string(c.logg));
        stargenevainfo s = starwith(1.5, 0.8, 1.4, 0.6, 1.1);
        stubengine stub;
        stub.teffout = c.teff;
        stub.loggout = c.logg;
        callgeneva(
            s, [&stub, &c](double& teff, double& eteff, double& logg, double& elogg, double& feh,
                           double& efeh, genevaworkarea& w, double& s1, double& s2, double& s3,
                           const double& u, const double& b1, const double& b2, const double& v1,
                           const double& v, const double& b, const double& g, double& d, double& pt,
                           double& m2, const double& eb2v1, double& x, double& y, double& further,
                           double& pg) {
                stub.entry()(teff, eteff, logg, elogg, feh, efeh, w, s1, s2, s3, u, b1, b2, v1, v,
                             b, g, d, pt, m2, eb2v1, x, y, further, pg);
                feh = c.feh;  // the assumed [M/H], returned as given
            });
        EXPECT_EQ(s.teff, c.teffkept);
        EXPECT_EQ(s.eteff, c.teffkept == na ? na : 2.0) << "an error goes with its value";
        EXPECT_EQ(s.logg, c.loggkept);
        EXPECT_EQ(s.elogg, c.loggkept == na ? na : 4.0);
        std::vector<std::size_t> raised;
        for (std::size_t n = gwteffbounds; n < s.warnings.size(); ++n) {
            if (s.warnings[n].raised) raised.push_back(n);
        }
        EXPECT_EQ(raised, c.warnings);
        EXPECT_EQ(genevadomainmessages(s), c.messages);
    }
}

// The extent of the grid stated in the record is that of the model file the engine reads.
TEST(GenevaRecord, GridExtentIsThatOfTheModelFile) {
    const genevagrids& grids = genevasyntheticgrids();
    EXPECT_EQ(genevagridteffmin, grids.cool.branchmin);
    EXPECT_EQ(grids.cool.branchmax, grids.hot.branchmin);
    EXPECT_EQ(genevagridteffmax, grids.hot.teffs.back());
    EXPECT_EQ(genevagridloggmin, grids.cool.loggs.front());
    EXPECT_EQ(genevagridloggmax, grids.cool.loggs.back());
    EXPECT_LE(grids.cool.teffs.front(), genevagridteffmin);
}

TEST(GenevaRecord, ZAndDv1gFromTheIndices) {
    const struct {
        double u, b1, b2, v1, g, z, dv1g;
    } cases[] = {{1.5, 0.8, 1.4, 0.6, 1.1, 0.30633, -0.2847},
                 {0.0, 0.0, 0.0, 0.0, 0.0, -0.4572, 0.302},
                 // Sirius: a normal star has Z near 0.
                 {1.409, 0.888, 1.498, 1.656, 2.157, -0.0035639, -0.008549}};
    for (const auto& c : cases) {
        stargenevainfo s = starwith(c.u, c.b1, c.b2, c.v1, c.g);
        stubengine stub;
        stub.status3 = 1000.0;  // computed whatever the engine reports
        callgeneva(s, stub.entry());
        EXPECT_NEAR(s.z, c.z, 1e-12) << c.u;
        EXPECT_NEAR(s.dv1g, c.dv1g, 1e-12) << c.u;
    }
}

// A status value raises its warning when its integer part, truncated toward zero, is
// 1000; warnings already raised stay raised.
TEST(GenevaRecord, StatusValuesRaiseTheirWarnings) {
    const struct {
        double status;
        bool raised;
    } cases[] = {{1000.0, true},  {1000.7, true},   {1000.999, true}, {999.99, false},
                 {1001.0, false}, {-1000.0, false}, {-1000.5, false}, {0.0, false}};
    for (const auto& c : cases) {
        for (int which = 1; which <= 3; ++which) {
            stargenevainfo s = starwith(1.5, 0.8, 1.4, 0.6, 1.1);
            stubengine stub;
            (which == 1 ? stub.status1 : which == 2 ? stub.status2 : stub.status3) = c.status;
            callgeneva(s, stub.entry());
            const int warning = which == 1 ? 1 : which == 2 ? 4 : 5;
            for (int w = 1; w <= 5; ++w) {
                EXPECT_EQ(s.warnings[static_cast<std::size_t>(w)].raised, c.raised && w == warning)
                    << "status " << which << " = " << c.status << ", warning " << w;
            }
        }
    }
    stargenevainfo s = starwith(1.5, 0.8, 1.4, 0.6, 1.1);
    s.warnings[1].raised = true;
    s.warnings[3].raised = true;
    stubengine quiet;
    callgeneva(s, quiet.entry());
    EXPECT_TRUE(s.warnings[1].raised);
    EXPECT_TRUE(s.warnings[3].raised);
}

// With the engine itself: a star in the grid raises only warning 4 (the metallicity is
// the assumed one); a star beyond it raises 4 and 5 and still gets Z and d(V1-G).
TEST(GenevaRecord, CallWithTheEngine) {
    stargenevainfo sirius = starwith(1.409, 0.888, 1.498, 1.656, 2.157);
    sirius.vband = 0.949;
    sirius.feh = 0.0;
    callgeneva(sirius);
    EXPECT_NEAR(sirius.teff, 9800.0, 200.0);
    EXPECT_NEAR(sirius.logg, 4.2, 0.25);
    EXPECT_EQ(sirius.feh, 0.0);
    EXPECT_EQ(genevawarningline(sirius.warnings), "uncertainty of [M/H] is too large; ");

    stargenevainfo beyond = starwith(3.0, 0.9, 1.5, 1.6, 2.1);
    beyond.feh = 1.0;
    callgeneva(beyond);
    EXPECT_EQ(beyond.teff, 9999.0);
    EXPECT_EQ(beyond.feh, 1.0);
    EXPECT_NE(beyond.z, 9999.0);
    EXPECT_EQ(genevawarningline(beyond.warnings),
              "uncertainty of [M/H] is too large; obtaining absurd values -> exit; ");
}

TEST(GenevaRecord, SpectralTypeFromTeff) {
    stargenevainfo s;
    initstargeneva(s);
    s.teff = 9999.0;  // no temperature: no type (on the scale it would read A0)
    sptypgeneva(s);
    EXPECT_EQ(s.sptyp.sptype, "");
    s.teff = 15000.0;
    sptypgeneva(s);
    EXPECT_EQ(s.sptyp.sptype, "B5");
    for (double outside : {2500.0, 3236.0, 30903.0, 40000.0}) {
        s.sptyp.sptype = "kept";
        s.teff = outside;
        sptypgeneva(s);
        EXPECT_EQ(s.sptyp.sptype, "kept") << outside;
    }
    initstargeneva(s);
    s.teff = 2500.0;
    sptypgeneva(s);
    EXPECT_EQ(s.sptyp.sptype, "");
}
