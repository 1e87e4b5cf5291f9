// The engine calls from a star record: arguments, retries, the 9999 fallback and the
// negative log g rule, with scripted engines in place of the real ones.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "stromgren/enginecalls.h"
#include "stromgren/makestar.h"

using namespace quorvel;

namespace {

// An engine that plays a script: each call either fails or returns (teff, logg).
struct scriptedengine {
    std::vector<std::optional<std::pair<double, double>>> script;
    int calls = 0;

    void play(double* teff, double* logg) {
        const auto& step = script.at(static_cast<std::size_t>(calls++));
        if (!step) throw enginefailure("scripted failure");
        *teff = step->first;
        *logg = step->second;
    }
    uvbyengine uvby() {
        return [this](double, double, double, double, double, double, double, double, double,
                      double, double, double, int, double* t, double* g, double* third) {
            *third = 1.0;
            play(t, g);
        };
    }
    moonengine moon() {
        return [this](double, double, double, double, double, int, double* t, double* g) {
            play(t, g);
        };
    }
};

constexpr std::nullopt_t fails = std::nullopt;
std::optional<std::pair<double, double>> gives(double teff, double logg) {
    return std::pair{teff, logg};
}

starinfo dereddenedstar() {
    starinfo star;
    star.by = 0.012f;
    star.m1 = 0.171f;
    star.c1 = 0.983f;
    star.hbeta = 2.874f;
    star.eby = 0.01f;
    star.by0 = 0.002f;
    star.m0 = 0.1744f;
    star.c0 = 0.9811f;
    star.a0 = 0.02f;
    star.rindex = 0.04f;
    star.dm0 = 0.003f;
    star.feh = 9999.0f;
    star.region = 2;
    return star;
}

enum class wrapper { quorvel, uvbybeta, kurucz };

void callwith(wrapper w, starinfo& star, scriptedengine& engine) {
    switch (w) {
        case wrapper::quorvel:
            callquorvel(star, engine.moon());
            break;
        case wrapper::uvbybeta:
            calluvbybeta(star, engine.uvby());
            break;
        case wrapper::kurucz:
            callkurucz(star, engine.uvby());
            break;
    }
}

}  // namespace

TEST(EngineCalls, PassTheStarsValuesInTheirOrder) {
    const starinfo star = dereddenedstar();
    std::vector<double> seen;
    int region = 0;
    starinfo s = star;
    calluvbybeta(s, [&](double c1, double m1, double eby, double by, double ub, double by0,
                        double m0, double c0, double rindex, double a0, double hbeta, double feh,
                        int r, double* t, double* g, double*) {
        seen = {c1, m1, eby, by, ub, by0, m0, c0, rindex, a0, hbeta, feh};
        region = r;
        *t = 9500.0;
        *g = 4.0;
    });
    const double ub =
        static_cast<double>(2.0L * (static_cast<long double>(star.m1) + star.by) + star.c1);
    const std::vector<double> expected = {star.c1,     star.m1,  star.eby,   star.by,
                                          ub,          star.by0, star.m0,    star.c0,
                                          star.rindex, star.a0,  star.hbeta, 9999.0};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(region, 2);

    s = star;
    callquorvel(s, [&](double by0, double m0, double c0, double hbeta, double dm0, int r, double* t,
                       double* g) {
        seen = {by0, m0, c0, hbeta, dm0};
        region = r;
        *t = 9500.0;
        *g = 4.0;
    });
    EXPECT_EQ(seen, (std::vector<double>{star.by0, star.m0, star.c0, star.hbeta, star.dm0}));
    EXPECT_EQ(region, 2);
}

TEST(EngineCalls, RetryAsEachWrapperSaysAndThenGiveUp) {
    struct {
        const char* what;
        wrapper w;
        std::vector<std::optional<std::pair<double, double>>> script;
        int calls;
        float teff, logg;
    } cases[] = {
        {"uvbybeta at once", wrapper::uvbybeta, {gives(9000, 4.1)}, 1, 9000.0f, 4.1f},
        {"uvbybeta: third call counts",
         wrapper::uvbybeta,
         {fails, gives(9100, 4.2), gives(9200, 4.3)},
         3,
         9200.0f,
         4.3f},
        {"uvbybeta: second fails",
         wrapper::uvbybeta,
         {fails, fails, gives(9200, 4.3)},
         3,
         9999.0f,
         9999.0f},
        {"uvbybeta: third fails",
         wrapper::uvbybeta,
         {fails, gives(9100, 4.2), fails},
         3,
         9999.0f,
         9999.0f},
        {"kurucz at once", wrapper::kurucz, {gives(9000, 4.1)}, 1, 9000.0f, 4.1f},
        {"kurucz: second call counts",
         wrapper::kurucz,
         {fails, gives(9100, 4.2)},
         2,
         9100.0f,
         4.2f},
        {"kurucz fails twice", wrapper::kurucz, {fails, fails}, 2, 9999.0f, 9999.0f},
        {"quorvel: no retry", wrapper::quorvel, {fails}, 1, 9999.0f, 9999.0f},
        {"quorvel at once", wrapper::quorvel, {gives(9000, 4.1)}, 1, 9000.0f, 4.1f},
    };
    for (const auto& c : cases) {
        starinfo star = dereddenedstar();
        star.teff = 1234.0f;
        star.logg = 1.0f;
        scriptedengine engine{c.script};
        callwith(c.w, star, engine);
        EXPECT_EQ(engine.calls, c.calls) << c.what;
        EXPECT_EQ(star.teff, c.teff) << c.what;
        EXPECT_EQ(star.logg, c.logg) << c.what;
    }
}

TEST(EngineCalls, StoreANegativeGravityAsNoValueAndChangeNothingElse) {
    for (wrapper w : {wrapper::quorvel, wrapper::uvbybeta, wrapper::kurucz}) {
        starinfo star = dereddenedstar();
        scriptedengine engine{{gives(18250.5, -0.5)}};
        callwith(w, star, engine);
        EXPECT_EQ(star.teff, 18250.5f);
        EXPECT_EQ(star.logg, 9999.0f);

        // Apart from Teff and log g the record is unchanged, warnings included.
        starinfo expected = dereddenedstar();
        expected.teff = star.teff;
        expected.logg = star.logg;
        // The numeric fields run from `by` to `bccal` without gaps.
        const auto* first = reinterpret_cast<const char*>(&star.by);
        const auto* last = reinterpret_cast<const char*>(&star.bccal + 1);
        EXPECT_EQ(std::memcmp(first, &expected.by, static_cast<std::size_t>(last - first)), 0);
        for (int n = 0; n < warningcount; ++n) EXPECT_FALSE(warningraised(star, n));
    }
}

TEST(EngineCalls, LetAMissingDataFileThrough) {
    starinfo star = dereddenedstar();
    const uvbyengine broken = [](double, double, double, double, double, double, double, double,
                                 double, double, double, double, int, double*, double*, double*) {
        throw enginedataerror("Engine data file \"uvby_clem2004_hi.csv\" not found");
    };
    EXPECT_THROW(callkurucz(star, broken), enginedataerror);
    EXPECT_THROW(calluvbybeta(star, broken), enginedataerror);
}

TEST(EngineCalls, RunTheRealEnginesOnAStarRecord) {
    const starinfo vega = testutil::vegaforengines();
    for (wrapper w : {wrapper::quorvel, wrapper::uvbybeta, wrapper::kurucz}) {
        starinfo star = vega;
        switch (w) {
            case wrapper::quorvel:
                callquorvel(star);
                break;
            case wrapper::uvbybeta:
                calluvbybeta(star);
                break;
            case wrapper::kurucz:
                callkurucz(star);
                break;
        }
        EXPECT_NEAR(star.teff, 9550.0f, 0.025f * 9550.0f);
        EXPECT_NEAR(star.logg, 3.95f, 0.2f);
    }
    // A region-7 star has no engine result: 9999 for both, from every wrapper.
    starinfo sg = vega;
    sg.region = 7;
    callkurucz(sg);
    EXPECT_EQ(sg.teff, 9999.0f);
    EXPECT_EQ(sg.logg, 9999.0f);
    sg.teff = 0.0f;
    calluvbybeta(sg);
    EXPECT_EQ(sg.teff, 9999.0f);
    sg.teff = 0.0f;
    callquorvel(sg);
    EXPECT_EQ(sg.teff, 9999.0f);
}
