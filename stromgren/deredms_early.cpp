// Dereddening of main-sequence stars of the early regions: B0-A0, A0-A3 and A3-F0.
#include <cmath>
#include <limits>
#include <string>

#include "common/numbers.h"
#include "common/tables.h"
#include "stromgren/deredcommon.h"
#include "stromgren/deredms.h"
#include "stromgren/domains.h"
#include "stromgren/reddening.h"

namespace quorvel {

// Dereddening of a main-sequence B0-A0 star from its c1, iterated against the standard
// relation, and its absolute magnitude from Hbeta and c0.
//
// Given:     by, m1, c1, hbeta, v    observed indices and V magnitude
//            sptyp.sptype            "A" exactly: E(m1) = -0.34 E(b-y), else -0.33 E(b-y)
//            deredden, parallax, eparallax
// Returned:  m1free, rindex, hbetatable, by0table, m0std, ebyraw, eby, em1, ec1, by0, m0,
//            c0, a0, dm0, av, mv, r0, dmb (mv, r0, dmb only for a usable Hbeta and c0),
//            feh (9999). A star that is not dereddened (deredden false: ebyraw is the
//            excess of the observed indices; or a negative excess) keeps its observed
//            indices as the dereddened ones, and the standard relation, dm0 and Mv are
//            those at c0 = c1.
//            warning 3 when the standard relation is extrapolated (a note gives c0
//                      and the table's extent)
//            warning 5 when Hbeta <= 2.515 or c0 <= -0.322 (no Hbeta luminosity)
//            warning 4 when Mv(Hbeta, c0) is computed outside Hbeta 2.59-2.88 or c0
//                      -0.20-1.00, the range of the B0-A0 standard relation; an Mv outside
//                      the physical bounds is no value, with r0 and dmb (warning 28)
// Reference: standard relation of Crawford 1978 (AJ 83, 48), read from
//            "crawford1978.cal" against c0; E(c1) = 0.19 E(b-y);
//            Mv(Hbeta, c0) and the zero-age Mv(c0) of Balona & Shobbrook 1984
//            (MNRAS 211, 375).
void deredmsb0a0(starinfo& star) {
    const long double by = valueornan(star.by), m1 = valueornan(star.m1), c1 = valueornan(star.c1);
    const char* table = "crawford1978.cal";
    storevalue(star.m1free, 0.34L * by + m1);
    computerindex(star, 2.56L);
    const float a = aindex(star);
    storevalue(star.c0, c1);
    const long double em1ratio = star.sptyp.sptype == "A" ? -0.34L : -0.33L;

    // The standard relation at c0 = x: Hbeta, (b-y)0 and m0.
    const bool extrapolatedbefore = warningraised(star, warnextrapolated);
    float lookedup = novalue;  // the c0 of the last look-up
    auto standardat = [&](float x) {
        bool out = false;
        star.hbetatable = tablevalue(table, 4, 1, x, out);
        if (out) extrapolatedtable(star, relation::crawford1978, domainquantity::c0, table, 4, x);
        star.by0table = tablevalue(table, 4, 2, x, out);
        star.m0std = tablevalue(table, 4, 3, x, out);
        lookedup = x;
    };

    bool usable = true;  // the excess could be computed in every step
    for (int step = 0; step < earlysteps; ++step) {
        standardat(star.c0);
        star.by0 = star.by0table;
        storevalue(star.ebyraw, by - valueornan(star.by0table));
        star.eby = star.ebyraw;
        const long double e = valueornan(star.eby);
        if (!std::isfinite(e)) {
            usable = false;
            break;
        }
        storevalue(star.ec1, ec1perby * e);
        storevalue(star.em1, em1ratio * e);
        const float oldc0 = star.c0;
        storevalue(star.c0, c1 - valueornan(star.ec1));
        storevalue(star.m0, m1 - valueornan(star.em1));
        storevalue(star.a0, valueornan(a) - eaperby * e);
        const float d = tosingle(std::fabs(valueornan(star.c0) - valueornan(oldc0)));
        // Colours not dereddened: the excess of the observed indices, one step at c1.
        if (d < 0.00001L || star.ebyraw < 0.0L || !star.deredden) break;
    }
    if (!usable || star.ebyraw < 0.0L || !star.deredden) {
        // Not dereddened: the observed indices are the dereddened ones, and the standard
        // relation (and so dm0) is taken at c0 = c1, not at an iterated c0.
        notdereddened(star, a);
        star.ec1 = 0.0f;
        if (lookedup != star.c0) {
            if (!extrapolatedbefore) {
                clearwarning(star, warnextrapolated);
                clearnotes(star, relation::crawford1978);
            }
            standardat(star.c0);
        }
    }

    storevalue(star.dm0, valueornan(star.m0std) - valueornan(star.m0));
    storevalue(star.av, avperby * valueornan(star.eby));

    if (const hbetamagnitude mag = mvfromhbetac0(star.hbeta, star.c0); !mag.valid) {
        raisewarning(star, warnemissionline);
    } else {
        const long double mvb = valueornan(mag.mvbeta);
        storepow10(star.r0, (5.0L - valueornan(star.av) - mvb + valueornan(star.v)) / 5.0L);
        storevalue(star.dmb, valueornan(mag.mvzams) - mvb);
        if (!warningraised(star, warnemissionline)) storevalue(star.mv, mvb);
    }
    star.feh = novalue;
    const bool parallax = mvfromparallax(star);
    finishmv(star, relation::balonashobbrook1984, parallax);
}

// Dereddening of a main-sequence A0-A3 star from [m1] and the r index, without
// iteration; Mv from a0 and r, and [Fe/H] from the m0 deviation.
//
// Given:     by, m1, c1, hbeta, v    observed indices and V magnitude
//            deredden, parallax, eparallax
// Returned:  m1free, c1free, rindex, ebyraw, eby, by0, m0, c0, a0, mv, av, r0, mvzams,
//            dmb, hbetatable, m0std, c0std, dm0, dc0, feh
//            warning 3 when the standard relation is extrapolated
//            warning 4 when Mv is computed outside (b-y)0 -0.01-0.06 or Hbeta 2.87-2.93;
//                      an Mv outside the physical bounds is no value (warning 28)
// Reference: intrinsic (b-y)0, a0 and Mv of Hilditch, Hill & Barnes 1983 (MNRAS 204,
//            241); their standard relation read from "hilditch1983.cal" against (b-y)0.
void deredmsa0a3(starinfo& star) {
    const long double by = valueornan(star.by), m1 = valueornan(star.m1), c1 = valueornan(star.c1);
    storevalue(star.m1free, 0.34L * by + m1);
    storevalue(star.c1free, c1 - ec1perby * by);
    computerindex(star);
    const float a = aindex(star);
    const long double m1free = valueornan(star.m1free), r = valueornan(star.rindex);

    storevalue(star.by0, 1.071L * m1free + 0.387L * r - 0.189L);
    storevalue(star.a0, 1.538L * m1free + 0.742L * r - 0.271L);
    storevalue(
        star.ebyraw,
        ((by - valueornan(star.by0)) + (valueornan(a) - valueornan(star.a0)) / eaperby) / 2.0L);
    adoptexcess(star);
    const long double e = valueornan(star.eby);
    storevalue(star.by0, by - e);
    storevalue(star.m0, m1 + 0.34L * e);
    storevalue(star.c0, c1 - ec1perby * e);
    storevalue(star.a0, valueornan(a) - eaperby * e);

    const long double a0 = valueornan(star.a0);
    storevalue(star.mv, 6.0L * a0 + 1.5L - 17.0L * r);
    storevalue(star.av, avperby * e);
    distancefrommv(star);
    storevalue(star.mvzams, 6.0L * a0 + 1.5L);
    storevalue(star.dmb, 17.0L * r);

    const char* table = "hilditch1983.cal";
    bool out = false;
    star.hbetatable = tablevalue(table, 2, 1, star.by0, out);
    if (out)
        extrapolatedtable(star, relation::hilditch1983, domainquantity::by0, table, 2, star.by0);
    star.m0std = tablevalue(table, 2, 3, star.by0, out);
    star.c0std = tablevalue(table, 2, 4, star.by0, out);

    storevalue(star.dm0, valueornan(star.m0std) - valueornan(star.m0));
    storevalue(star.dc0, valueornan(star.c0) - valueornan(star.c0std));
    storevalue(star.feh, 0.081L - 10.56L * valueornan(star.dm0));
    const bool parallax = mvfromparallax(star);
    finishmv(star, relation::hilditch1983mv, parallax);
}

namespace {

// The two absolute-magnitude calibrations of A3-F0 stars.
enum class a3f0method { crawford1979, domingo1999 };

// dc0 corrected for the m0 deviation and, when v sin i is given, for rotation.
void correcteddc0(starinfo& star) {
    storevalue(star.dc0, valueornan(star.dc0) - 1.2L * valueornan(star.dm0));
    if (star.vsini != novalue) {
        const long double vsini = valueornan(star.vsini);
        storevalue(star.dc0, valueornan(star.dc0) - 0.0000011L * vsini * vsini);
    }
}

// Dereddening of an A3-F0 star from Hbeta, iterated on the deviations from the standard
// relation of `table`, followed by the Mv of the chosen calibration.
void dereda3f0(starinfo& star, a3f0method method) {
    const long double by = valueornan(star.by), m1 = valueornan(star.m1), c1 = valueornan(star.c1);
    const long double hbeta = valueornan(star.hbeta);
    const char* table = method == a3f0method::crawford1979 ? "crawford1979.cal" : "mathew1992.cal";
    computerindex(star);
    const float a = aindex(star);

    bool out = false;
    star.by0 = tablevalue(table, 1, 2, star.hbeta, out);
    if (out) {
        extrapolatedtable(
            star,
            method == a3f0method::crawford1979 ? relation::crawford1979 : relation::mathew1992,
            domainquantity::hbeta, table, 1, star.hbeta);
    }
    star.m0std = tablevalue(table, 1, 3, star.hbeta, out);
    star.c0std = tablevalue(table, 1, 4, star.hbeta, out);
    star.mvzams = tablevalue(table, 1, 5, star.hbeta, out);
    const long double m0std = valueornan(star.m0std), c0std = valueornan(star.c0std);
    storevalue(star.dm0, m0std - m1);
    storevalue(star.dc0, c1 - c0std);

    // Intrinsic colour from Hbeta and the current deviations; the m0 term only for a
    // star below the standard m0 relation (dm0 <= 0).
    auto intrinsic = [&]() {
        long double x = 2.946L - hbeta - 0.1L * valueornan(star.dc0);
        if (star.dm0 <= 0.0L) x -= 0.25L * valueornan(star.dm0);
        return x;
    };
    storevalue(star.by0, intrinsic());
    storevalue(star.ebyraw, by - valueornan(star.by0));

    if (!(valueornan(star.ebyraw) >= 0.0L) || !star.deredden) {
        notdereddened(star, a);
    } else {
        long double previous = 0.0L;
        for (int step = 1; step <= earlysteps; ++step) {
            storevalue(star.by0, intrinsic());
            storevalue(star.ebyraw, by - valueornan(star.by0));
            const long double e = valueornan(star.ebyraw);
            storevalue(star.em1, -0.34L * e);
            storevalue(star.ec1, ec1perby * e);
            storevalue(star.m0, m1 - valueornan(star.em1));
            storevalue(star.c0, c1 - valueornan(star.ec1));
            storevalue(star.a0, valueornan(a) - eaperby * e);
            storevalue(star.dm0, m0std - valueornan(star.m0));
            storevalue(star.dc0, valueornan(star.c0) - c0std);
            if (!std::isfinite(e)) break;
            if (step > 1 && tosingle(std::fabs(e - previous)) < 0.000001L) break;
            previous = e;
        }
    }
    adoptexcess(star);

    if (method == a3f0method::crawford1979) {
        correcteddc0(star);
        storevalue(star.mv, valueornan(star.mvzams) - (9.1L * valueornan(star.dc0) + 0.1L));
    } else {
        storevalue(star.mv, 3.16L - 5.5L * (hbeta - 2.7L) - 7.9L * valueornan(star.dc0) +
                                6.2L * valueornan(star.dm0));
    }
    storevalue(star.av, avperby * valueornan(star.eby));
    distancefrommv(star);
    if (method == a3f0method::domingo1999) correcteddc0(star);
    storevalue(star.dmb, 9.1L * valueornan(star.dc0) + 0.1L);
    storevalue(star.feh, 0.081L - 10.56L * valueornan(star.dm0));
    const bool parallax = mvfromparallax(star);
    finishmv(
        star,
        method == a3f0method::crawford1979 ? relation::crawford1979mv : relation::domingo1999mv,
        parallax);
}

}  // namespace

// Dereddening of a main-sequence A3-F0 star from Hbeta and its deviations from the
// standard relation (iterated), with Mv from the zero-age Mv and dc0.
//
// Given:     by, m1, c1, hbeta, v    observed indices and V magnitude
//            vsini                   rotation correction of dc0 unless 9999
//            deredden, parallax, eparallax
// Returned:  rindex, m0std, c0std, mvzams, ebyraw, eby, em1, ec1, by0, m0, c0, a0, dm0,
//            dc0 (corrected for dm0 and rotation), mv, av, r0, dmb, feh
//            warning 3 when the standard relation is extrapolated
//            warning 4 when Mv is computed outside Hbeta 2.72-2.88; an Mv outside the
//                      physical bounds is no value (warning 28)
// Reference: intrinsic colour (b-y)0(Hbeta, dm1, dc1) and Mv of Crawford 1979
//            (AJ 84, 1858); standard relation read from "crawford1979.cal" against Hbeta.
void deredmsa3f0(starinfo& star) {
    dereda3f0(star, a3f0method::crawford1979);
}

// Dereddening of a main-sequence A3-F0 star as deredmsa3f0, with Mv from Hbeta, dc0 and
// dm0.
//
// Given:     by, m1, c1, hbeta, v    observed indices and V magnitude
//            vsini                   rotation correction of dc0 unless 9999
//            deredden, parallax, eparallax
// Returned:  rindex, m0std, c0std, mvzams, ebyraw, eby, em1, ec1, by0, m0, c0, a0, dm0,
//            dc0 (corrected for dm0 and rotation after Mv is taken), mv, av, r0, dmb, feh
//            warning 3 when the standard relation is extrapolated
//            warning 4 when Mv is computed outside Hbeta 2.72-2.88; an Mv outside the
//                      physical bounds is no value (warning 28)
// Reference: intrinsic colour of Crawford 1979 (AJ 84, 1858); Mv(Hbeta, dc0, dm0) of
//            Domingo & Figueras 1999 (A&A 343, 446); standard relation read from
//            "mathew1992.cal" against Hbeta.
void deredmsa3f0b(starinfo& star) {
    dereda3f0(star, a3f0method::domingo1999);
}

}  // namespace quorvel
