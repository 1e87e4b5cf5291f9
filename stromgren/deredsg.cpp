#include "stromgren/deredsg.h"

#include <array>
#include <cmath>
#include <limits>

#include "common/tables.h"
#include "stromgren/deredcommon.h"
#include "stromgren/domains.h"
#include "stromgren/reddening.h"
#include "stromgren/sptype.h"

namespace quorvel {

namespace {

// ---------------------------------------------------------------------------------------
// Region 6: intrinsic colours of B0-A5 supergiants.

// The luminosity classes with an intrinsic-colour relation.
enum class sgclass { ia, iab, ib, ii };

sgclass classofcode(int code) {
    switch (code) {
        case lumib:
            return sgclass::ib;
        case lumi:
        case lumiab:
            return sgclass::iab;
        case lumii:
            return sgclass::ii;
        default:
            break;
    }
    if (code >= lumiiiii && code != lumunset) return sgclass::ii;
    return sgclass::ia;  // Ia, and none / unset / unknown codes: the most luminous class
}

using sixthdegree = std::array<long double, 7>;

constexpr sixthdegree kilkennyia = {-0.0277051L, 0.173038L, -0.726002L, 6.54753L,
                                    -16.4978L,   15.7356L,  -5.12869L};
constexpr sixthdegree kilkennyiab = {-0.0446749L, 0.183062L, -0.617337L, 3.20931L,
                                     -6.15889L,   4.92834L,  -1.41962L};
constexpr sixthdegree kilkennyib = {-0.0622153L, 0.158704L, -0.880681L, 5.10895L,
                                    -9.85354L,   7.79056L,  -2.20239L};
constexpr sixthdegree kilkennyii = {-0.0988212L, 0.161269L, -0.50891L, 1.54853L,
                                    -2.25316L,   1.54108L,  -0.400281L};

long double evaluate(const sixthdegree& k, long double x) {
    long double sum = 0.0L;
    for (std::size_t i = k.size(); i-- > 0;) sum = sum * x + k[i];
    return sum;
}

// Intrinsic (b-y)0 of a supergiant of the given class at c0.
long double intrinsicby0(sgclass cls, float c0) {
    switch (cls) {
        case sgclass::ia:
            if (c0 < 0.4L) return evaluate(kilkennyia, c0);
            return 0.05979L + 0.0162L * c0;
        case sgclass::iab:
            return evaluate(kilkennyiab, c0);
        case sgclass::ib:
            return evaluate(kilkennyib, c0);
        case sgclass::ii:
            return evaluate(kilkennyii, c0);
    }
    return evaluate(kilkennyia, c0);
}

// ---------------------------------------------------------------------------------------
// Shared by the three regions.

// [Fe/H] of a supergiant from [m1] against the Hbeta-dependent standard line; stores
// m1free and c1free, and feh when 0.14 < [m1] < 0.7.
void supergiantfeh(starinfo& star) {
    storevalue(star.m1free, 0.33L * star.by + star.m1);
    storevalue(star.c1free, star.c1 - 0.16L * star.by);
    if (star.m1free > 0.14L && star.m1free < 0.7L) {
        const long double x = star.m1free - (8.09L - 2.903L * star.hbeta);
        storevalue(star.feh, -0.155L + 2.263L * x - 5.29L * x * x);
    }
}

// The Mv relations of A0-G5 supergiants: Mv from (b-y)0, Hbeta and [c1]', valid when
// [c1]' >= 1.28 - 1.38 [m1]' or [c1]' >= 1; otherwise Mv from Hbeta alone, valid when
// 0.12 <= [m1]' < 0.23 and r > 0.2.
struct supergiantmagnitude {
    long double mvgray = 0.0L;
    bool grayvalid = false;
    long double mvhbeta = 0.0L;
    bool hbetavalid = false;
};

supergiantmagnitude supergiantmv(const starinfo& star, float m1p, float c1p) {
    supergiantmagnitude result;
    const long double by0 = star.by0, hb = star.hbeta, c = c1p;
    result.mvgray = 109.2L - 87.9L * by0 - 42.4L * hb - 152.6L * c + 3.8L * c * by0 +
                    56.3L * hb * c + 30.3L * hb * by0;
    result.grayvalid = c1p >= 1.28L - 1.38L * m1p || c1p >= 1.0L;
    result.mvhbeta = 21.0L * (hb - 2.55L) - 9.23L;
    result.hbetavalid = !result.grayvalid && m1p >= 0.12L && m1p < 0.23L && star.rindex > 0.2L;
    return result;
}

void nomagnitude(starinfo& star) {
    star.mv = novalue;
    star.r0 = novalue;
    star.dmb = novalue;
}

}  // namespace

// ---------------------------------------------------------------------------------------

void deredsgb0a5(starinfo& star) {
    computerindex(star);
    const float a = aindex(star);
    storevalue(star.c0, star.c1);
    const bool atype = !star.sptyp.sptype.empty() && star.sptyp.sptype[0] == 'A';
    const long double em1ratio = atype ? -0.34L : -0.33L;

    for (int pass = 1;; ++pass) {
        if (star.sptyp.lumclasscode == lumnone) star.sptyp.lumclasscode = lumia;
        long double by0 = intrinsicby0(classofcode(star.sptyp.lumclasscode), star.c0);
        // A relation that leaves the single range makes the excess negative.
        if (!fitssingle(by0)) by0 = star.by + 100.0L;
        storevalue(star.by0, by0);
        storevalue(star.ebyraw, star.by - star.by0);

        // An excess that could not be computed (9999) counts as negative.
        if (star.ebyraw < 0.0L || !star.deredden || star.ebyraw == novalue) {
            star.ec1 = 0.0f;
            notdereddened(star, a);
            break;
        }
        if (pass == sgb0a5passes + 1) {
            raisewarning(star, warnsgb0a5iteration);
            const float eby = star.eby;
            notdereddened(star, a);
            star.eby = eby;
            return;
        }
        star.eby = star.ebyraw;
        storevalue(star.ec1, ec1perby * star.eby);
        storevalue(star.em1, em1ratio * star.eby);
        float newc0 = 0.0f;
        storevalue(newc0, star.c1 - star.ec1);
        storevalue(star.m0, star.m1 - star.em1);
        storevalue(star.a0, a - eaperby * star.eby);
        const float d = tosingle(fabsl(static_cast<long double>(newc0) - star.c0));
        star.c0 = newc0;
        if (!(d >= 0.0001L)) break;
    }

    if (star.c0 <= 0.16L || star.c0 > 1.2L) {
        raisewarning(star, warnkilkenny1985);
        addnote(star, relation::kilkenny1985, domainquantity::c0, notekind::outside, star.c0, 0.16f,
                1.2f);
    }
    storevalue(star.av, avperby * star.eby);

    const hbetamagnitude mag = mvfromhbetac0(star.hbeta, star.c0);
    if (!mag.valid) {
        raisewarning(star, warnemissionline);
    } else {
        storepow10(star.r0, (5.0L - star.av - mag.mvbeta + star.v) / 5.0L);
        storevalue(star.dmb, static_cast<long double>(mag.mvzams) - mag.mvbeta);
    }
    star.feh = novalue;
    if (!warningraised(star, warnemissionline)) {
        storevalue(star.mv, mag.mvbeta);
        const bool parallax = mvfromparallax(star);
        finishmv(star, relation::balonashobbrook1984, parallax);
    }
    supergiantfeh(star);
}

void deredsga0f5(starinfo& star) {
    const float m1p = tosingle(0.33L * star.by + star.m1);
    const float c1p = tosingle(star.c1 - 0.18L * star.by);
    storevalue(star.rindex, 0.35L * c1p - (star.hbeta - 2.565L));

    const float q = tosingle(0.17L * c1p + 2.5L - star.hbeta);
    const float bigq = tosingle(0.214L * m1p + (q - 0.0403L));
    if (bigq < -0.1L) {
        raisewarning(star, warngray1991);
        addnote(star, relation::gray1991, domainquantity::hbetaindex, notekind::outside, bigq,
                -0.1f, openend);
    }

    storevalue(star.by0, 3.404L * m1p * m1p + 0.359L * bigq);
    storevalue(star.ebyraw, star.by - star.by0);
    adoptexcess(star);
    if (star.eby == 0.0f) storevalue(star.by0, star.by);  // no excess adopted
    storevalue(star.em1, -0.33L * star.eby);
    storevalue(star.ec1, 0.18L * star.eby);
    storevalue(star.m0, star.m1 - star.em1);
    storevalue(star.c0, star.c1 - star.ec1);

    const float theta = star.by0 < 0.11L ? tosingle(0.513L + 1.603L * star.by0)
                                         : tosingle(0.636L + 0.51L * star.by0);
    if (star.by0 < 0.0L || star.by0 > 0.45L) {
        raisewarning(star, warngray1992a0f5);
        star.teff = novalue;
    } else {
        storevalue(star.teff, 5040.0L / theta);
    }

    star.feh = novalue;
    star.logg = novalue;
    star.dm0 = novalue;
    storevalue(star.dc0, bigq);
    storevalue(star.av, avperby * star.eby);

    const supergiantmagnitude mag = supergiantmv(star, m1p, c1p);
    storevalue(star.mv, mag.mvgray);
    if (mag.grayvalid) {
        distancefrommv(star);
        star.dmb = novalue;
    } else if (mag.hbetavalid) {
        storevalue(star.mv, mag.mvhbeta);
        distancefrommv(star);
        star.dmb = novalue;
    } else {
        raisewarning(star, warnnomvsupergiant);
        nomagnitude(star);
    }
    if (!warningraised(star, warnnomvsupergiant)) {
        const bool parallax = mvfromparallax(star);
        finishmv(star, relation::gray1991, parallax);
    }
    supergiantfeh(star);
}

void deredsgf5g5(starinfo& star) {
    // The standard line, 8 rows ascending in [m1]'; a missing table reads as zeros.
    constexpr std::size_t rows = 8;
    std::array<double, rows + 1> x{}, y{};
    if (const auto table = loadcaltable("gray1991.cal")) {
        for (std::size_t k = 1; k <= rows; ++k) {
            x[k] = static_cast<double>(table->value(k, 1));
            y[k] = static_cast<double>(table->value(k, 2));
        }
    }

    const float m1p = tosingle(0.33L * star.by + star.m1);
    const float c1p = tosingle(star.c1 - 0.18L * star.by);
    computerindex(star);
    const float a = aindex(star);

    // Standard [c1]' at the star's [m1]'; the end rows beyond the table.
    float standard = std::numeric_limits<float>::quiet_NaN();
    if (m1p < x[1]) {
        standard = static_cast<float>(y[1]);
    } else if (m1p > x[rows]) {
        standard = static_cast<float>(y[rows]);
    } else {
        for (std::size_t k = 2; k <= rows; ++k) {
            if (m1p <= x[k]) {
                const long double width = static_cast<long double>(x[k]) - x[k - 1];
                const float t = width != 0.0L ? tosingle((m1p - x[k - 1]) / width) : 0.0f;
                standard = tosingle(y[k - 1] + (static_cast<long double>(y[k]) - y[k - 1]) * t);
                break;
            }
        }
    }

    storevalue(star.dc0, static_cast<long double>(c1p) - standard);
    storevalue(star.by0, 1.004L * m1p - 0.139L * star.dc0 - 0.436L * star.dc0 * star.dc0);
    if (star.dc0 < -0.2L) {
        raisewarning(star, warngray1991f5g5);
        addnote(star, relation::gray1991, domainquantity::dc0, notekind::outside, star.dc0, -0.2f,
                openend);
    }

    storevalue(star.ebyraw, star.by - star.by0);
    adoptexcess(star);
    if (star.eby == 0.0f) storevalue(star.by0, star.by);  // no excess adopted
    storevalue(star.em1, -0.33L * star.eby);
    storevalue(star.ec1, 0.16L * star.eby);
    storevalue(star.m0, star.m1 - star.em1);
    storevalue(star.c0, star.c1 - star.ec1);
    storevalue(star.a0, a - eaperby * star.eby);

    if (star.by0 < 0.3L || star.by0 > 0.75L) {
        raisewarning(star, warngray1992f5g5);
        star.teff = novalue;
    } else {
        const long double by0 = star.by0;
        storevalue(star.teff, 7657.0L - 6400.0L * by0 + 3852.0L * by0 * by0 + 1153.0L * star.dc0);
    }

    star.feh = novalue;
    star.logg = novalue;
    star.dm0 = novalue;
    storevalue(star.av, avperby * star.eby);

    // The (b-y)0-Hbeta-[c1]' relation is not used for these stars inside its own domain.
    const supergiantmagnitude mag = supergiantmv(star, m1p, c1p);
    storevalue(star.mv, mag.mvgray);
    if (mag.grayvalid) {
        raisewarning(star, warnnomvsupergiant);
        nomagnitude(star);
    } else {
        if (mag.hbetavalid) storevalue(star.mv, mag.mvhbeta);
        distancefrommv(star);
        star.dmb = novalue;
    }
    if (!warningraised(star, warnnomvsupergiant)) {
        const bool parallax = mvfromparallax(star);
        finishmv(star, relation::gray1991, parallax);
    }
    supergiantfeh(star);
}

}  // namespace quorvel
