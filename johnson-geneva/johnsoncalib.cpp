#include "johnson-geneva/johnsoncalib.h"

#include <array>
#include <cmath>

#include "common/numbers.h"
#include "common/sptypescale.h"

namespace quorvel {

namespace {

// x^n by repeated multiplication: a negative x keeps the sign of odd powers.
long double ipow(long double x, int n) {
    long double p = 1.0L;
    for (int i = 0; i < n; ++i) p *= x;
    return p;
}

// c[0] + c[1] x + c[2] x^2 + ..., term by term.
template <std::size_t N>
long double polynomial(const std::array<long double, N>& c, long double x) {
    long double sum = 0.0L;
    for (std::size_t k = 0; k < N; ++k) sum += c[k] * ipow(x, static_cast<int>(k));
    return sum;
}

// Stores the value of a relation at a colour, or 9999 when the colour holds no value.
template <typename Relation>
void storeresult(float& field, float colour, Relation relation) {
    if (colour == novalue) {
        field = novalue;
    } else {
        storevalue(field, relation(static_cast<long double>(colour)));
    }
}

// Stores a temperature: 9999 when the colour holds no value or the relation gives no
// positive, finite temperature (one below half a kelvin, written as "0", counts as none).
template <typename Relation>
void storetemperature(float& field, float colour, Relation relation) {
    storeresult(field, colour, relation);
    if (field != novalue && !(field >= 0.5f)) field = novalue;
}

// Bessell, Castelli & Plez 1998.
constexpr std::array<long double, 7> besselteffbv = {3.988L,  -0.881L,  2.142L, -3.614L,
                                                     3.2637L, -1.4727L, 0.26L};
constexpr std::array<long double, 7> besselradiusbv = {0.2925L, -0.5764L, 1.3852L, -4.5016L,
                                                       5.631L,  -2.9014L, 0.5203L};
constexpr std::array<long double, 7> bessellogg = {4.25L,   -0.3124L, -0.5022L, 6.532L,
                                                   -9.943L, 5.7581L,  -1.1706L};
constexpr std::array<long double, 6> besselteffvi = {9581.1L,   -14264.0L, 40759.0L,
                                                     -74141.0L, 60932.0L,  -18021.0L};
constexpr std::array<long double, 6> besselteffvk = {9037.597L,  -3101.282L, 717.7044L,
                                                     -85.83809L, 5.021194L,  -0.1137841L};

// Ramirez & Melendez 2005, table 2: a0..a5 per colour, in the order of ubvcolour.
using ramirezset = std::array<std::array<long double, 6>, ubvcolourcount>;
constexpr ramirezset ramirezdwarfs = {{
    {0.5002L, 0.644L, -0.069L, -0.023L, -0.0566L, -0.017L},      // B-V
    {0.4333L, 1.4399L, -0.5419L, -0.0481L, -0.0239L, -0.0125L},  // V-R
    {0.3295L, 0.9516L, -0.229L, -0.0316L, 0.0003L, -0.0081L},    // V-I
    {0.405L, 0.4792L, -0.0617L, -0.0392L, 0.0401L, -0.0023L},    // V-J
    {0.4931L, 0.3056L, -0.0241L, -0.0396L, 0.0678L, 0.002L},     // V-H
    {0.4942L, 0.2809L, -0.018L, -0.0294L, 0.0444L, -0.0008L},    // V-K
}};
constexpr ramirezset ramirezgiants = {{
    {0.5737L, 0.4882L, -0.0149L, 0.0563L, -0.116L, -0.0114L},    // B-V
    {0.3849L, 1.6205L, -0.6395L, 0.106L, -0.0875L, -0.0089L},    // V-R
    {0.3575L, 0.9069L, -0.2025L, 0.0395L, -0.0551L, -0.0061L},   // V-I
    {0.2943L, 0.5604L, -0.0677L, 0.0179L, -0.0532L, -0.0088L},   // V-J
    {0.4354L, 0.3405L, -0.0263L, -0.0012L, -0.0049L, -0.0027L},  // V-H
    {0.4405L, 0.3272L, -0.0252L, -0.0016L, -0.0053L, -0.004L},   // V-K
}};

void calbessel(starUBVinfo& star) {
    storetemperature(star.teff, star.bv,
                     [](long double x) { return pow10l(polynomial(besselteffbv, x)); });
    storeresult(star.radius, star.bv,
                [](long double x) { return pow10l(polynomial(besselradiusbv, x)); });
    storeresult(star.logg, star.bv, [](long double x) { return polynomial(bessellogg, x); });
    storetemperature(star.teffvi, star.vi,
                     [](long double y) { return polynomial(besselteffvi, y); });
    storetemperature(star.teffvk, star.vk,
                     [](long double z) { return polynomial(besselteffvk, z); });
}

void calramirez(starUBVinfo& star) {
    const ramirezset& set = star.giant == 0 ? ramirezdwarfs : ramirezgiants;
    float* const results[ubvcolourcount] = {&star.teff,   &star.teffvr, &star.teffvi,
                                            &star.teffvj, &star.teffvh, &star.teffvk};
    const long double f = star.feh;
    for (int c = 0; c < ubvcolourcount; ++c) {
        const auto& a = set[static_cast<std::size_t>(c)];
        // Without [Fe/H] the relations have no value.
        const float colour = star.feh == novalue ? novalue : ubvcolourvalue(star, c);
        storetemperature(*results[c], colour, [&a, f](long double x) {
            const long double theta =
                a[0] + a[1] * x + a[2] * ipow(x, 2) + a[3] * x * f + a[4] * f + a[5] * ipow(f, 2);
            return theta == 0.0L ? HUGE_VALL : 5040.0L / theta;
        });
    }
}

}  // namespace

void calcubv(starUBVinfo& star) {
    if (star.calibration == calbessel1998) {
        calbessel(star);
    } else if (star.calibration == calramirez2005) {
        calramirez(star);
    }
}

void sptypubv(starUBVinfo& star, long double teff) {
    if (teff == novalue) return;
    if (const auto type = sptypmainsequence(teff)) star.sptyp.sptype = *type;
}

void sptypubv(starUBVinfo& star) {
    sptypubv(star, star.teff);
}

}  // namespace quorvel
