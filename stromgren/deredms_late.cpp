// Dereddening of main-sequence stars of the late regions: F0-G2 and G2 and later.
#include <array>
#include <cmath>
#include <limits>

#include "common/numbers.h"
#include "common/tables.h"
#include "stromgren/deredcommon.h"
#include "stromgren/deredms.h"
#include "stromgren/domains.h"
#include "stromgren/reddening.h"

namespace quorvel {

namespace {

// Intrinsic (b-y)0 of F and G dwarfs from m0, c0 and dbeta = 2.72 - Hbeta, in single
// precision (Schuster & Nissen 1989, A&A 221, 65).
float intrinsicby(long double m0, long double c0, long double dbeta) {
    return tosingle(0.579L + 1.541L * m0 - 1.066L * c0 - 2.965L * dbeta + 9.64L * dbeta * dbeta -
                    4.383L * m0 * dbeta - 3.821L * m0 * c0 + 6.695L * c0 * dbeta +
                    7.763L * m0 * c0 * c0);
}

}  // namespace

g2iteration::g2iteration(float m1, float c1, float by, float dbeta)
    : m1_(m1), c1_(c1), by_(by), dbeta_(dbeta) {
    const double d = dbeta_;
    k0_ = 0.579 - 2.965 * d + 9.64 * d * d;
    k1_ = 1.541 - 4.383 * d;
    k2_ = -1.066 + 6.695 * d;
    s0_ = 0.579 + 2.965 * std::fabs(d) + 9.64 * d * d;
}

bool g2iteration::pass(float e, float& m0, float& c0, float& by0, float& next) const {
    // Every step below is within a few units of 2^-53 of the sizes of the terms it adds
    // (the constants too), and the extended evaluation within 2^-62 of them: margins of
    // 2^-44 times those sizes cover both.
    const double ed = e;
    constexpr double ec1 = static_cast<double>(ec1perby);  // the same double as 0.19
    float m0f = 0.0f, c0f = 0.0f, pf = 0.0f, nextf = 0.0f;
    if (!roundsdecided(m1_ + 0.33 * ed, (std::fabs(m1_) + 0.33 * std::fabs(ed)) * 0x1p-44, m0f) ||
        !roundsdecided(c1_ - ec1 * ed, (std::fabs(c1_) + ec1 * std::fabs(ed)) * 0x1p-44, c0f)) {
        return false;
    }
    const double m = m0f, c = c0f, d = dbeta_;
    const double poly = k0_ + m * (k1_ + c * (-3.821 + 7.763 * c)) + k2_ * c;
    const double am = std::fabs(m), ac = std::fabs(c), ad = std::fabs(d);
    const double size =
        s0_ + am * (1.541 + 4.383 * ad + 3.821 * ac + 7.763 * c * c) + ac * (1.066 + 6.695 * ad);
    if (!roundsdecided(poly, size * 0x1p-44, pf)) return false;
    // The difference of two floats: when the double holds it exactly (no error in the
    // two-sum), the extended one is the same number and rounds to the same float, a tie
    // to even included; otherwise the margin decides.
    const double pd = pf;
    const double rest = by_ - pd;
    const double back = rest - by_;
    const double error = (by_ - (rest - back)) + (-pd - back);
    if (error == 0.0 && std::fabs(rest) < std::numeric_limits<float>::max()) {
        nextf = static_cast<float>(rest);
        if (!(std::fabs(nextf) < std::numeric_limits<float>::max())) return false;
    } else if (!roundsdecided(rest, std::fabs(rest) * 0x1p-50, nextf)) {
        return false;
    }
    m0 = m0f;
    c0 = c0f;
    by0 = pf;
    next = nextf;
    return true;
}

namespace {

// What both F0-G2 methods share before and after their iteration.
struct f0g2state {
    float a = 0.0f;                         // observed a index
    float dbeta = 0.0f;                     // 2.72 - Hbeta, single precision
    std::array<float, f0g2passes + 1> e{};  // excess of each pass, from index 1
};

// rindex, a, the standard relation at Hbeta and the observed deviations.
f0g2state startf0g2(starinfo& star) {
    f0g2state s;
    computerindex(star);
    s.a = aindex(star);
    const char* table = "crawford1975.cal";
    bool out = false;
    star.by0 = tablevalue(table, 1, 2, star.hbeta, out);
    if (out) {
        extrapolatedtable(star, relation::crawford1975, domainquantity::hbeta, table, 1,
                          star.hbeta);
    }
    star.m0std = tablevalue(table, 1, 3, star.hbeta, out);
    star.c0std = tablevalue(table, 1, 4, star.hbeta, out);
    star.mvzams = tablevalue(table, 1, 5, star.hbeta, out);
    s.dbeta = tosingle(2.72L - valueornan(star.hbeta));
    storevalue(star.dm0, valueornan(star.m0std) - valueornan(star.m1));
    storevalue(star.dc0, valueornan(star.c1) - valueornan(star.c0std));
    return s;
}

// Dereddened indices and deviations for the excess e with E(m1) = em1ratio e and
// E(c1) = ec1ratio e.
void applyexcess(starinfo& star, long double e, long double em1ratio, long double ec1ratio) {
    storevalue(star.em1, em1ratio * e);
    storevalue(star.ec1, ec1ratio * e);
    storevalue(star.m0, valueornan(star.m1) - valueornan(star.em1));
    storevalue(star.c0, valueornan(star.c1) - valueornan(star.ec1));
    storevalue(star.dm0, valueornan(star.m0std) - valueornan(star.m0));
    storevalue(star.dc0, valueornan(star.c0) - valueornan(star.c0std));
}

// A star the iteration leaves undereddened: its observed indices are the dereddened
// ones, and so are the deviations from the standard relation (a pass before the last
// may have moved them).
void undereddenedf0g2(starinfo& star, const f0g2state& s) {
    notdereddened(star, s.a);
    storevalue(star.dm0, valueornan(star.m0std) - valueornan(star.m1));
    storevalue(star.dc0, valueornan(star.c1) - valueornan(star.c0std));
}

// End test after pass n: the change of the excess from the previous pass below 0.00001.
// An excess that swings back to its value of two passes before is replaced by the mean
// of the last two passes (the change is taken before that).
bool settled(std::array<float, f0g2passes + 1>& e, int n) {
    if (n < 2) return false;
    const float d = tosingle(std::fabs(static_cast<long double>(e[n]) - e[n - 1]));
    if (n >= 3 && std::fabs(static_cast<long double>(e[n]) - e[n - 2]) < 0.00000001L) {
        e[n] = tosingle((static_cast<long double>(e[n]) + e[n - 1]) / 2.0L);
    }
    return d < 0.00001L;
}

// The adopted excess (and a0) after the iteration ended at pass `last`; warning 6 when
// the pass limit was reached.
void finishf0g2(starinfo& star, const f0g2state& s, int last, bool undereddened) {
    if (!undereddened) {
        storevalue(star.eby, s.e[static_cast<std::size_t>(last)]);
        storevalue(star.a0, valueornan(s.a) - eaperby * valueornan(star.eby));
    }
    if (last == f0g2passes) raisewarning(star, warnf0g2iteration);
}

// Mv, A_V, distance, dmb and [Fe/H] from the final deviations, then the parallax step.
void resultsf0g2(starinfo& star, const f0g2state& s) {
    const long double dbeta = s.dbeta, dm0 = valueornan(star.dm0), dc0 = valueornan(star.dc0);
    const long double by = valueornan(star.by), hbeta = valueornan(star.hbeta);
    storevalue(star.mv, valueornan(star.mvzams) - (20.0L * dbeta + 9.0L) * dc0);
    storevalue(star.av, avperbylate * valueornan(star.eby));
    distancefrommv(star);
    storevalue(star.dmb, (20.0L * dbeta + 9.0L) * dc0);
    if (by < 0.22L) {
        storevalue(star.feh, 0.12L - (10.5L + 50.0L * (hbeta - 2.626L)) * dm0);
    } else if (by < 0.37L) {
        storevalue(star.feh, 0.108L - 14.91L * dm0);
    } else if (by >= 0.37L) {
        storevalue(star.feh, 0.0783L - 9.095L * dm0 - 8.575L * by * dc0);
    } else {
        star.feh = novalue;
    }
    const bool parallax = mvfromparallax(star);
    finishmv(star, relation::crawford1975mv, parallax);
}

}  // namespace

// Dereddening of a main-sequence F0-G2 star from Hbeta and its deviations from the
// standard relation, iterated (at most 100 passes), with Mv from the zero-age Mv and dc0.
//
// Given:     by, m1, c1, hbeta, v    observed indices and V magnitude
//            deredden, parallax, eparallax
// Returned:  rindex, m0std, c0std, mvzams, eby, em1, ec1, by0, m0, c0, a0, dm0, dc0,
//            mv, av, r0, dmb, feh
//            warning 3 when the standard relation is extrapolated
//            warning 6 when the excess has not settled after 100 passes
//            warning 7 when dc0 lies outside -0.045-0.25 or dm0 outside -0.01-0.135,
//                      the range of the intrinsic colour (a note each)
//            warning 4 when Mv is computed outside Hbeta 2.59-2.72; an Mv outside the
//                      physical bounds is no value (warning 28)
//            A pass without a positive excess ends the iteration with the star
//            undereddened: observed indices, dm0 and dc0 of the observed indices.
//            A star whose dc0 coefficient D exceeds 1000 in size keeps its observed
//            indices with dm0 = dc0 = 0; eby, mv, av, r0, dmb and feh are left as they are.
// Reference: standard relation of Crawford 1975 (AJ 80, 955), read from
//            "crawford1975.cal" against Hbeta; intrinsic colour (b-y)0(dbeta, dm0, dc0)
//            of Olsen 1988 (A&A 189, 173); Mv = Mv(ZAMS) - (9 + 20 dbeta) dc0 of
//            Crawford 1975; [Fe/H] from dm0 after Nissen 1988 (A&A 199, 146).
void deredmsf0g2(starinfo& star) {
    f0g2state s = startf0g2(star);
    const long double by = valueornan(star.by), dbeta = s.dbeta;
    bool undereddened = false;
    int last = 0;
    for (int n = 1; n <= f0g2passes; ++n) {
        last = n;
        const long double dm0 = valueornan(star.dm0), dc0 = valueornan(star.dc0);
        float d = tosingle(-1.31L + 4.9L * dbeta + 32.2L * dm0 - 262.0L * dm0 * dm0);
        if (!(std::fabs(d) <= 1000.0L)) {
            storevalue(star.by0, star.by);
            storevalue(star.m0, star.m1);
            storevalue(star.c0, star.c1);
            storevalue(star.a0, s.a);
            star.dm0 = 0.0f;
            star.dc0 = 0.0f;
            return;
        }
        if (d > 1.6L * dbeta) {
            d = tosingle(1.6L * dbeta);
        } else if (dm0 > 0.08L) {
            if (d < 0.13L) d = 0.13f;
        } else if (d < -0.05L) {
            d = -0.05f;
        }
        const long double x =
            dm0 < 0.06L ? (0.16L + 4.5L * dm0 + 3.5L * dbeta) * dm0 : 0.24L * dm0 + 0.035L;
        storevalue(star.by0, 0.217L + 1.34L * dbeta + 1.6L * dbeta * dbeta + d * dc0 - x);
        s.e[n] = tosingle(by - valueornan(star.by0));
        if (!(s.e[n] > 0.0f) || !star.deredden) {
            undereddenedf0g2(star, s);
            undereddened = true;
            break;
        }
        if (star.dm0 > 0.135L) {
            s.e[n] = tosingle(s.e[n] + 0.01L);
            storevalue(star.by0, valueornan(star.by0) - 0.01L);
        }
        applyexcess(star, s.e[n], -0.33L, 0.18L);
        if (settled(s.e, n)) break;
    }
    finishf0g2(star, s, last, undereddened);
    // The deviations the Olsen 1988 intrinsic colour was calibrated for.
    if (star.dc0 > 0.25L || star.dc0 < -0.045L) {
        raisewarning(star, warnolsen1988);
        addnote(star, relation::olsen1988, domainquantity::dc0, notekind::outside, star.dc0,
                -0.045f, 0.25f);
    }
    if (star.dm0 > 0.135L || star.dm0 < -0.01L) {
        raisewarning(star, warnolsen1988);
        addnote(star, relation::olsen1988, domainquantity::dm0, notekind::outside, star.dm0, -0.01f,
                0.135f);
    }
    resultsf0g2(star, s);
}

namespace {

// The excess from which an F0-G2 star counts as reddened by its Hbeta colour: three times
// the scatter, about 0.01 mag, of the Hbeta-based intrinsic colours of F stars.
constexpr long double reddenedexcess = 0.03L;

// Whether the Hbeta-based intrinsic colour of the first F0-G2 method (Olsen 1988, with
// its dm0 and dc0 terms) gives the star an excess of at least reddenedexcess. Works on
// a copy; the record is not changed.
bool reddenedbyhbeta(const starinfo& star) {
    thread_local starinfo copy;  // reused: no allocation per star
    copy = star;
    deredmsf0g2(copy);
    return copy.eby != novalue && copy.eby >= reddenedexcess;
}

}  // namespace

// Dereddening of a main-sequence F0-G2 star with the intrinsic-colour polynomial in
// m0, c0 and Hbeta, iterated (at most 100 passes), with Mv from the zero-age Mv and dc0.
//
// Given:     by, m1, c1, hbeta, v    observed indices and V magnitude
//            deredden, parallax, eparallax
// Returned:  rindex, m0std, c0std, mvzams, eby, em1, ec1, by0, m0, c0, a0, dm0, dc0,
//            mv, av, r0, dmb, feh
//            A pass without a positive excess ends the iteration with the star
//            undereddened: observed indices, dm0 and dc0 of the observed indices.
//            warning 3 when the standard relation is extrapolated
//            warning 6 when the excess has not settled after 100 passes
//            warning 4 when Mv is computed outside Hbeta 2.59-2.72 (warning 28 and no
//                      value outside the physical bounds)
//            warning 24 when the polynomial gives no excess (colours dereddened) while
//            the Hbeta-based intrinsic colour of deredmsf0g2 gives the star an excess of
//            0.03 or more: E(b-y) = 0 is then not a finding that the star is
//            unreddened. The polynomial is steep for a large c0, and its iteration can
//            overshoot to a negative excess where the star is reddened.
// Reference: intrinsic colour (b-y)0(m0, c0, Hbeta) of Schuster & Nissen 1989
//            (A&A 221, 65); standard relation of Crawford 1975 (AJ 80, 955), read from
//            "crawford1975.cal" against Hbeta; Mv = Mv(ZAMS) - (9 + 20 dbeta) dc0 of
//            Crawford 1975; [Fe/H] from dm0 after Nissen 1988 (A&A 199, 146).
void deredmsf0g2b(starinfo& star) {
    f0g2state s = startf0g2(star);
    const long double by = valueornan(star.by), dbeta = s.dbeta;
    storevalue(star.c0, star.c1);
    storevalue(star.m0, star.m1);
    bool undereddened = false;
    int last = 0;
    for (int n = 1; n <= f0g2passes; ++n) {
        last = n;
        const float p = intrinsicby(valueornan(star.m0), valueornan(star.c0), dbeta);
        storevalue(star.by0, valueornan(p) + 0.005L);
        s.e[n] = tosingle(by - valueornan(star.by0));
        if (!(s.e[n] > 0.0f) || !star.deredden) {
            undereddenedf0g2(star, s);
            undereddened = true;
            break;
        }
        s.e[n] = tosingle(s.e[n] + 0.01L);
        storevalue(star.by0, valueornan(star.by0) - 0.01L);
        applyexcess(star, s.e[n], -0.3L, 0.2L);
        if (settled(s.e, n)) break;
    }
    finishf0g2(star, s, last, undereddened);
    if (undereddened && star.deredden && reddenedbyhbeta(star)) {
        raisewarning(star, warnnissen1989);
    }
    resultsf0g2(star, s);
}

// Dereddening of a main-sequence star of type G2 and later; Mv, [Fe/H], Teff and log g
// from its deviations from the standard relation.
//
// Given:     by, m1, c1, hbeta, v    observed indices and V magnitude
//            deredden, parallax, eparallax
// Returned:  rindex, ebyraw, eby, by0, m0, c0, a0, by0table, m0std, c0std, mvzams, dm0,
//            dc0, feh, dmb, mv, av, r0, teff, logg
//            warning 3 when the standard relation is extrapolated
//            warning 8 when (b-y)0 <= 0.37, warning 9 when (b-y)0 >= 0.508
//            warning 4 when Mv is computed outside (b-y)0 0.38-1.00 (warning 28 and no
//                      value outside the physical bounds)
// Reference: for Hbeta > 2.55 the excess from the intrinsic colour of Schuster & Nissen
//            1989 (A&A 221, 65), otherwise from (b-y), c1 and (u-b) after Olsen 1988
//            (A&A 189, 173); standard relation and Mv of Olsen 1984 (A&AS 57, 443), read
//            from "olsen1984.cal" against (b-y)0; [Fe/H] from dm0 and dc0 after Nissen
//            1988 (A&A 199, 146) and Olsen 1984.
void deredmsg2(starinfo& star) {
    const long double by = valueornan(star.by), m1 = valueornan(star.m1), c1 = valueornan(star.c1);
    computerindex(star);
    const float a = aindex(star);
    const float ub = tosingle(2.0L * (by + m1) + c1);

    float e = 0.0f;
    bool failed = false;  // the iteration left the single-precision range
    if (valueornan(star.hbeta) > 2.55L) {
        const float dbeta = tosingle(2.72L - valueornan(star.hbeta));
        // Each pass depends on the excess of the pass before and nothing else, so once an
        // excess repeats one of an earlier pass the passes cycle: the loop then goes on
        // with the pass that starts the last, which gives what running them all gives.
        std::array<float, g2passes + 1> history{};  // excess after each pass, 0 before the first
        history[0] = e;
        // Each pass in double precision where error bounds decide its roundings (nearly
        // always), otherwise in extended precision: the same floats either way.
        const g2iteration fast(static_cast<float>(m1), static_cast<float>(c1),
                               static_cast<float>(by), dbeta);
        for (int pass = 1; pass <= g2passes; ++pass) {
            float after = 0.0f;
            if (!fast.pass(e, star.m0, star.c0, star.by0, after)) {
                const long double m0 = m1 + 0.33L * e, c0 = c1 - ec1perby * e;
                if (!fitssingle(m0) || !fitssingle(c0)) {
                    failed = true;
                    break;
                }
                star.m0 = static_cast<float>(m0);
                star.c0 = static_cast<float>(c0);
                const float p = intrinsicby(star.m0, star.c0, dbeta);
                const long double next = by - static_cast<long double>(p);
                if (!fitssingle(p) || !fitssingle(next)) {
                    failed = true;
                    break;
                }
                star.by0 = p;
                after = static_cast<float>(next);
            }
            const float previous = e;
            e = after;
            // A fixed point: every further pass repeats this one exactly.
            if (e == previous) break;
            history[static_cast<std::size_t>(pass)] = e;
            for (int back = 2; back <= 8 && back <= pass && pass < g2passes; ++back) {
                if (history[static_cast<std::size_t>(pass - back)] != e) continue;
                const int start = pass - back;  // the cycle of length `back` begins here
                e = history[static_cast<std::size_t>(start + (g2passes - 1 - start) % back)];
                pass = g2passes - 1;
                break;
            }
        }
        if (failed) e = 0.0f;
    } else {
        const long double u = valueornan(ub);
        auto r1 = [&]() { return tosingle((5.8651L * by - u - 0.8975L) / 4.3351L); };
        auto r2 = [&]() { return tosingle((-0.7875L * by - c1 + 0.6585L) / (-0.9775L)); };
        auto r3 = [&]() { return tosingle((0.5126L * by - c1 - 0.3645L) / 0.3226L); };
        if (by <= 0.65L) {
            e = r1();
        } else if (by < 0.79L) {
            e = r2();
            if (by - e < 0.65L) e = r1();
        } else {
            e = r3();
            if (by - e < 0.79L) {
                e = r2();
                if (by - e < 0.65L) e = r1();
            }
        }
    }

    storevalue(star.ebyraw, e);
    storevalue(star.eby, e);
    if (failed || !(e >= 0.0f) || !star.deredden) {
        notdereddened(star, a);
    } else {
        storevalue(star.by0, by - e);
        storevalue(star.m0, m1 + 0.33L * e);
        storevalue(star.c0, c1 - ec1perby * e);
        storevalue(star.a0, valueornan(a) - eaperby * e);
    }

    if (star.by0 <= 0.37L) {
        raisewarning(star, warnolsen1984);
        addnote(star, relation::olsen1984, domainquantity::by0, notekind::outside, star.by0, 0.37f,
                openend);
    }
    if (star.by0 >= 0.508L && star.by0 != novalue) raisewarning(star, warnkmstar);

    star.by0table = star.by0;
    const char* table = "olsen1984.cal";
    bool out = false;
    star.m0std = tablevalue(table, 2, 3, star.by0, out);
    if (out) extrapolatedtable(star, relation::olsen1984, domainquantity::by0, table, 2, star.by0);
    star.c0std = tablevalue(table, 2, 4, star.by0, out);
    star.mvzams = tablevalue(table, 2, 5, star.by0, out);
    storevalue(star.dm0, valueornan(star.m0std) - valueornan(star.m0));
    storevalue(star.dc0, valueornan(star.c0) - valueornan(star.c0std));

    const long double dm0 = valueornan(star.dm0), dc0 = valueornan(star.dc0),
                      by0 = valueornan(star.by0);
    if (by < 0.37L) {
        long double feh = 0.09L - 8.6L * dm0 - 39.0L * dm0 * dm0;
        if (dc0 > 0.0L) feh += 0.9L * dc0;
        if (by >= 0.22L) feh = 0.108L - 14.91L * dm0;
        storevalue(star.feh, feh);
    } else if (by <= 0.59L) {
        storevalue(star.feh, 0.0783L - 9.095L * dm0 - 8.575L * by * dc0);
    } else if (by > 0.59L) {
        storevalue(star.feh, 0.07L - 5.1L * dm0);
    } else {
        star.feh = novalue;
    }

    if (by0 <= 0.505L) {
        storevalue(star.dmb, (10.0L - 80.0L * (by0 - 0.38L)) * dc0 - 3.2L * dm0 + 0.07L);
    } else {
        storevalue(star.dmb, 0.07L - 3.2L * dm0);
    }
    storevalue(star.mv, valueornan(star.mvzams) - valueornan(star.dmb));
    storevalue(star.av, avperbylate * valueornan(star.eby));
    distancefrommv(star);

    float logteff = 0.0f;
    if (by0 < 0.508L) {
        logteff = tosingle(3.947L - 0.469L * by0 - 0.103L * dm0 + 0.087L * dc0);
        storevalue(star.logg, 4.3L + 0.5L * by0 - 4.1L * dm0 - 2.56L * dc0);
    } else {
        logteff = tosingle(3.869L - 0.341L * by0);
        storevalue(star.logg, 4.35L + 0.37L * by0);
    }
    storepow10(star.teff, valueornan(logteff));
    const bool parallax = mvfromparallax(star);
    finishmv(star, relation::olsen1984mv, parallax);
}

}  // namespace quorvel
