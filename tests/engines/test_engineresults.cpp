// The engines' entries that report a failure by their return value give exactly what the
// throwing entries give: the same Teff and log g, bit for bit, or a failure where those
// throw enginefailure.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engines/engineerrors.h"
#include "engines/kuruczunit.h"
#include "engines/quorvelunit.h"
#include "engines/uvbybetaunit.h"

using namespace quorvel;

namespace {

struct outcome {
    bool failed = false;
    double teff = 0.0, logg = 0.0;
};

bool same(const outcome& a, const outcome& b) {
    if (a.failed || b.failed) return a.failed == b.failed;
    return std::memcmp(&a.teff, &b.teff, sizeof(double)) == 0 &&
           std::memcmp(&a.logg, &b.logg, sizeof(double)) == 0;
}

template <typename F>
outcome throwing(F&& call) {
    outcome o;
    try {
        call(&o.teff, &o.logg);
    } catch (const enginefailure&) {
        o = outcome{true};
    }
    return o;
}

template <typename F>
outcome returning(F&& call) {
    outcome o;
    o.failed = !call(&o.teff, &o.logg);
    if (o.failed) o = outcome{true};
    return o;
}

}  // namespace

TEST(EngineResults, ReturnedFailuresMatchThrownOnes) {
    std::mt19937 random(1512);
    std::uniform_real_distribution<double> by(-0.1, 1.0), m1(-0.1, 0.8), c1(-0.2, 1.6),
        beta(2.4, 3.0), feh(-2.5, 0.5);
    std::uniform_int_distribution<int> region(0, 9), missing(0, 12);
    int results = 0, failures = 0;
    for (int i = 0; i < 3000; ++i) {
        // Now and then an index is missing (9999): every fault must be met.
        auto maybe = [&](double v) { return missing(random) == 0 ? enginenovalue : v; };
        const double c1v = maybe(c1(random)), m1v = maybe(m1(random)), byv = maybe(by(random));
        const double eby = 0.02, by0 = maybe(byv - eby), m0 = maybe(m1v + 0.3 * eby);
        const double c0 = maybe(c1v - 0.2 * eby), hb = maybe(beta(random));
        const double ub = 2.0 * (m1v + byv) + c1v, rindex = 0.05, a0 = maybe(by0 + 0.18 * c0);
        const double fe = missing(random) < 3 ? enginenovalue : feh(random);
        const int r = region(random);
        // The two grid engines take the same arguments.
        struct gridengine {
            const char* name;
            decltype(&uvbybeta) thrower;
            decltype(&uvbybetaresult) returner;
        };
        outcome grid[2];
        int n = 0;
        for (const gridengine& e : {gridengine{"uvbybeta", uvbybeta, uvbybetaresult},
                                    gridengine{"kurucz", kurucz, kuruczresult}}) {
            grid[n] = throwing([&](double* t, double* lg) {
                double third = 0.0;
                e.thrower(c1v, m1v, eby, byv, ub, by0, m0, c0, rindex, a0, hb, fe, r, t, lg,
                          &third);
            });
            const outcome returned = returning([&](double* t, double* lg) {
                return e.returner(c1v, m1v, eby, byv, ub, by0, m0, c0, rindex, a0, hb, fe, r, t,
                                  lg);
            });
            EXPECT_TRUE(same(grid[n], returned)) << e.name << ", case " << i;
            ++n;
        }
        const outcome q1 = throwing(
            [&](double* t, double* g) { quorvel::quorvel(by0, m0, c0, hb, 0.0, r, t, g); });
        const outcome q2 = returning(
            [&](double* t, double* g) { return quorvelresult(by0, m0, c0, hb, 0.0, r, t, g); });
        EXPECT_TRUE(same(q1, q2)) << "quorvel, case " << i;
        for (const outcome& o : {grid[0], grid[1], q1}) (o.failed ? failures : results) += 1;
    }
    // Both kinds occur often enough for the comparison to mean something.
    EXPECT_GT(results, 1000);
    EXPECT_GT(failures, 1000);
}
