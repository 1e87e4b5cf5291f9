#include "stromgren/deredcommon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "common/numbers.h"
#include "common/tables.h"
#include "stromgren/domains.h"
#include "stromgren/reddening.h"

namespace quorvel {

float tablevalue(const char* file, int xcol, int ycol, float x, bool& outoftable) {
    outoftable = false;
    if (x == novalue || !std::isfinite(x)) return novalue;
    if (const caltable* table = pinnedcaltable(file)) {
        return interpolcaltable(table, xcol, ycol, x, outoftable);
    }
    thread_local tableinterpol req;  // its name's storage is kept from call to call
    req.filename = file;
    req.xcol = xcol;
    req.ycol = ycol;
    req.x = x;
    const float y = interpoltable(req);
    outoftable = req.outoftable;
    return y;
}

void extrapolatedtable(starinfo& star, relation made, domainquantity quantity, const char* file,
                       int xcol, float x) {
    raisewarning(star, warnextrapolated);
    // The extent of the x column, read only for a star outside it.
    std::shared_ptr<const caltable> owned;
    const caltable* table = pinnedcaltable(file);
    if (table == nullptr) {
        owned = loadcaltable(file);
        table = owned.get();
    }
    if (table == nullptr || table->rows.empty() || xcol < 1 || xcol > 15) return;
    long double low = table->rows.front()[static_cast<std::size_t>(xcol - 1)];
    long double high = low;
    for (const auto& row : table->rows) {
        low = std::min(low, row[static_cast<std::size_t>(xcol - 1)]);
        high = std::max(high, row[static_cast<std::size_t>(xcol - 1)]);
    }
    addnote(star, made, quantity, notekind::outside, x, static_cast<float>(low),
            static_cast<float>(high));
}

namespace {

// Mv(Hbeta, c0) below in double precision, when a bound on the error decides the float
// the extended evaluation gives: the logarithms within 2^-50 of their size (double log10,
// the argument's remainder added to first order), every other step within 2^-52; a margin
// of 2^-40 times the sizes involved rounds to one float below the largest or the result is
// left to the extended evaluation.
std::optional<float> mvbetadouble(long double u, long double w) {
    const auto uh = static_cast<double>(u), wh = static_cast<double>(w);
    if (!(uh > 0.0 && wh > 0.0 && std::isfinite(uh) && std::isfinite(wh))) return std::nullopt;
    constexpr double log10e = 0.43429448190325182765;
    const double lu = std::log10(uh), cu = static_cast<double>(u - uh) / uh * log10e;
    const double lw = std::log10(wh), cw = static_cast<double>(w - wh) / wh * log10e;
    const double l = lu + cu;
    const double x = l - 1.6 * (lw + cw);
    const double mv = 3.499 + 7.203 * l - 2.319 * x + 2.938 * x * x * x;
    const double sl = std::fabs(lu) + std::fabs(cu), sw = std::fabs(lw) + std::fabs(cw);
    const double sx = sl + 1.6 * sw + std::fabs(x);
    const double ax = std::fabs(x);
    const double size = 3.499 + 7.203 * sl + 2.319 * sx + 2.938 * ax * ax * ax +
                        (7.203 + 2.319 + 8.814 * (ax + 1.0) * (ax + 1.0)) * sx;
    float decided = 0.0f;
    if (!roundsdecided(mv, size * 0x1p-40, decided)) return std::nullopt;
    return decided;
}

}  // namespace

hbetamagnitude mvfromhbetac0(float hbeta, float c0) {
    hbetamagnitude result;
    const long double b = valueornan(hbeta), c = valueornan(c0);
    if (!(b > 2.515L && c > -0.322L)) return result;
    result.valid = true;
    if (const auto mv = mvbetadouble(b - 2.515L, c + 0.322L)) {
        result.mvbeta = *mv;
    } else {
        const long double l = log10l(b - 2.515L);
        const long double x = l - 1.6L * log10l(c + 0.322L);
        result.mvbeta = tosingle(3.499L + 7.203L * l - 2.319L * x + 2.938L * x * x * x);
    }
    result.mvzams = tosingle(-2.769L + 9.599L * c - 16.207L * c * c + 17.716L * c * c * c -
                             6.949L * c * c * c * c);
    return result;
}

void computerindex(starinfo& star, long double base) {
    storevalue(star.rindex, 0.35L * (star.c1 - ec1perby * star.by) - (star.hbeta - base));
}

float aindex(const starinfo& star) {
    float a = novalue;
    storevalue(a, 1.36L * star.by + 0.36L * star.m1 + 0.18L * star.c1 - 0.2448L);
    return a;
}

void notdereddened(starinfo& star, float a) {
    star.eby = 0.0f;
    storevalue(star.by0, star.by);
    storevalue(star.m0, star.m1);
    storevalue(star.c0, star.c1);
    storevalue(star.a0, a);
}

void adoptexcess(starinfo& star) {
    const bool computed = star.ebyraw != novalue;
    star.eby = (computed && star.ebyraw >= 0.0L && star.deredden) ? star.ebyraw : 0.0f;
}

void distancefrommv(starinfo& star) {
    for (const float f : {star.av, star.mv, star.v}) {
        if (f == novalue || !std::isfinite(f)) {
            star.r0 = novalue;
            return;
        }
    }
    storepow10(star.r0, (5.0L - star.av - star.mv + star.v) / 5.0L);
}

bool mvfromparallax(starinfo& star) {
    if (!(star.parallax > 0.0L)) return false;
    // A parallax whose error is not known cannot pass the quality rule.
    if (star.eparallax == novalue || !(star.eparallax >= 0.0f)) {
        raisewarning(star, warnparallaxerror);
        return false;
    }
    const long double relerr = 100.0L * star.eparallax / star.parallax;
    if (!(relerr >= 0.0L && relerr < 10.0L)) return false;
    storevalue(star.mv, star.v + 5.0L - 5.0L * log10l(1000.0L / star.parallax) - star.av);
    storevalue(star.r0, 1000.0L / star.parallax);
    return true;
}

}  // namespace quorvel
