// Calls kept in a star's memo give exactly what new calls give: the same arguments in
// another region, after other earlier values, with a failed engine or a raised warning.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "stromgren/calibrations.h"
#include "stromgren/enginecalls.h"
#include "stromgren/makestar.h"
#include "stromgren/starmemo.h"

using namespace quorvel;

namespace {

// Vega-like indices (Castelli & Kurucz 1994: 9550 K, log g 3.95) and variants that fall
// in other branches or outside the Ribas 1997 tables.
std::vector<starinfo> variants() {
    starinfo vega = testutil::vegaforengines();
    vega.rindex = 0.04f;
    std::vector<starinfo> stars;
    for (int region : {2, 3, 7}) {
        for (float hbeta : {2.903f, 2.70f, 3.40f}) {
            for (float a0 : {0.0116f, 5.0f}) {  // 5: beyond the 8500-11000 K table
                for (float teffcal : {9999.0f, 7000.0f}) {
                    starinfo s = vega;
                    s.region = region;
                    s.hbeta = hbeta;
                    s.a0 = a0;
                    s.teffcal = teffcal;
                    stars.push_back(s);
                }
            }
        }
    }
    return stars;
}

void reduce(starinfo& s) {
    calribas1997(s);
    callkurucz(s);
    calluvbybeta(s);
    const float uvbyteff = s.teff;
    callquorvel(s);
    s.teff = s.teff + uvbyteff;  // both engines' results kept in the record
}

bool samerecord(const starinfo& a, const starinfo& b) {
    for (const float starinfo::*f : {&starinfo::teff, &starinfo::logg, &starinfo::teffcal,
                                     &starinfo::loggcal, &starinfo::mass, &starinfo::radius}) {
        if (std::memcmp(&(a.*f), &(b.*f), sizeof(float)) != 0) return false;
    }
    for (std::size_t w = 0; w < a.warnings.size(); ++w) {
        if (a.warnings[w].raised != b.warnings[w].raised) return false;
    }
    return true;
}

}  // namespace

TEST(StarMemo, KeptCallsGiveWhatNewCallsGive) {
    const std::vector<starinfo> stars = variants();
    std::vector<starinfo> fresh = stars;
    for (starinfo& s : fresh) reduce(s);
    // Twice through every variant in one scope: the second round is taken from the memo,
    // and no variant may take another's results.
    const starmemoscope scope;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < stars.size(); ++i) {
            starinfo s = stars[i];
            reduce(s);
            EXPECT_TRUE(samerecord(s, fresh[i])) << "variant " << i << " round " << round;
        }
    }
    // A nested scope starts empty and gives the outer one back when it closes.
    {
        const starmemoscope inner;
        EXPECT_NE(currentstarmemo(), nullptr);
        EXPECT_EQ(currentstarmemo()->engines.count, 0u);
    }
    EXPECT_GT(currentstarmemo()->engines.count, 0u);
}

TEST(StarMemo, ScriptedEnginesAreNeverKept) {
    // Only the built-in engines are pure; another engine is called every time.
    const starmemoscope scope;
    int calls = 0;
    const uvbyengine counting = [&calls](double, double, double, double, double, double, double,
                                         double, double, double, double, double, int, double* t,
                                         double* g, double*) {
        ++calls;
        *t = 8000.0 + calls;
        *g = 4.0;
    };
    starinfo s = variants().front();
    calluvbybeta(s, counting);
    calluvbybeta(s, counting);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(s.teff, 8002.0f);
}
