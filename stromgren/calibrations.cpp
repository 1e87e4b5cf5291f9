#include "stromgren/calibrations.h"

#include <array>
#include <cmath>
#include <limits>

#include "common/tables.h"
#include "stromgren/deredcommon.h"
#include "stromgren/domains.h"
#include "stromgren/starmemo.h"

namespace quorvel {

namespace {

constexpr int ribaswarning = 1;
constexpr int balonawarning = 10;

// One row of a ZAMS table, interpolated at x. `covered` is false when x lay at or
// beyond an end of the table (the end row's values are then given), or when the table
// is missing (`present` false, no values).
template <int N>
struct zamsrow {
    float value[N + 1] = {};  // value[c] is column c (1..N); column 1 is never read
    bool present = false;
    bool covered = false;
};

// Columns 2..N of `name` at x (column 1 searched).
template <int N>
zamsrow<N> readzams(const char* name, float x) {
    zamsrow<N> row;
    if (const caltable* table = pinnedcaltable(name)) {
        row.present = true;
        bool outside = false;
        for (int c = 2; c <= N; ++c) {
            bool out = false;
            row.value[c] = interpolcaltable(table, 1, c, x, out);
            outside = outside || out;
        }
        row.covered = !outside;
        return row;
    }
    thread_local tableinterpol req;  // its name's storage is kept from call to call
    req.filename = name;
    if (!hascaltable(req.filename)) return row;
    row.present = true;
    req.xcol = 1;
    req.x = x;
    bool outside = false;
    for (int c = 2; c <= N; ++c) {
        req.ycol = c;
        row.value[c] = interpoltable(req);
        outside = outside || req.outoftable;
    }
    row.covered = !outside;
    return row;
}

// Stores q * 10^dex for a table mass or radius q; the no-value marker when q <= 0 (no
// zero, no logarithm of a negative number).
void storescaledzams(float& field, float q, long double dex) {
    if (!(q > 0.0f)) {
        field = novalue;
        return;
    }
    storescaledpow10(field, q, dex);
}

void dropnegativelogg(starinfo& star) {
    if (star.loggcal < 0.0L) star.loggcal = novalue;
}

// 11000 < T < 20000. A star outside the table keeps the end row's ZAMS values and is
// still calibrated from them (with the warning): the offset in Hbeta then carries the
// star's distance from the table's end.
bool ribasearly(starinfo& star) {
    const zamsrow<6> z = readzams<6>(ribasearlytable, star.c0);
    if (!z.present) return false;
    const long double d = static_cast<long double>(z.value[2]) - star.hbeta;
    storevalue(star.teffcal, z.value[3]);
    storescaledzams(star.mass, z.value[4], 1.77L * d);
    storescaledzams(star.radius, z.value[5], 4.88L * d);
    storevalue(star.loggcal, z.value[6] - 7.99L * d);
    return z.covered;
}

// 8500 <= T <= 11000.
bool ribasintermediate(starinfo& star) {
    const zamsrow<6> z = readzams<6>(ribasintermediatetable, star.a0);
    if (!z.covered) return false;
    const long double d = static_cast<long double>(star.rindex) - z.value[2];
    storevalue(star.teffcal, z.value[3]);
    storescaledzams(star.mass, z.value[4], 1.55L * d);
    storescaledzams(star.radius, z.value[5], 4.14L * d);
    storevalue(star.loggcal, z.value[6] - 6.74L * d);
    return true;
}

// 6000 <= T <= 8500.
bool ribaslate(starinfo& star, float t) {
    const zamsrow<7> z = readzams<7>(ribaslatetable, star.hbeta);
    if (!z.covered) return false;
    const long double dc = static_cast<long double>(star.c0) - z.value[2];
    const long double dm = static_cast<long double>(z.value[3]) - star.m0;
    const long double l = dc - 1.2L * dm;
    // The table's Teff begins near 7000 K; at and below 7050 K the estimate serves.
    storevalue(star.teffcal, t > 7050.0L ? z.value[4] : t);
    if (t >= 7000.0L) {
        storescaledzams(star.mass, z.value[5], 0.64L * dc - 1.11L * (0.005L + dm));
        storescaledzams(star.radius, z.value[6], 1.8L * dc - 3.44L * (0.005L + dm));
        storevalue(star.loggcal, z.value[7] - 2.97L * dc + 5.77L * (0.005L + dm));
    } else {
        storescaledzams(star.mass, z.value[5], -0.33L * dm - 0.006L + 0.64L * l);
        storescaledzams(star.radius, z.value[6], -1.28L * dm - 0.017L + 1.8L * l);
        storevalue(star.loggcal, z.value[7] + 2.21L * dm + 0.029L - 2.97L * l);
    }
    return true;
}

// The domain of a Ribas 1997 result that a branch computed (warning 1), and the physical
// bounds of its mass and radius.
void finishribas(starinfo& star, bool ran) {
    if (ran)
        checkdomain(star, relation::ribas1997, star.region, star.teffcal, star.loggcal,
                    ribaswarning);
    keepphysical(star, star.mass, domainquantity::mass, relation::ribas1997);
    keepphysical(star, star.radius, domainquantity::radius, relation::ribas1997);
}

// Whether the quick estimate T selects a Ribas 1997 branch.
bool ribasbranch(float t) {
    return t >= 6000.0L && t < 20000.0L;
}

}  // namespace

float calibrationteffestimate(const starinfo& star) {
    const float thetae = static_cast<float>(-0.5548L + 1.2816L * star.by0 - 0.4357L * star.m0 +
                                            0.1061L * star.c0 + 0.3607L * star.hbeta);
    return static_cast<float>(5040.0L / thetae);
}

void calribas1997(starinfo& star) {
    // The calibration reads these indices and, where a table does not cover the star,
    // keeps the earlier values: all of them form the arguments of a call kept in the
    // star's memo.
    starmemo* const memo = currentstarmemo();
    const std::array<float, 10> in{star.by0,    star.m0,      star.c0,   star.hbeta,  star.a0,
                                   star.rindex, star.teffcal, star.mass, star.radius, star.loggcal};
    if (memo != nullptr) {
        if (const auto* e = memo->ribas.find(0, in)) {
            star.teffcal = static_cast<float>(e->out[0]);
            star.mass = static_cast<float>(e->out[1]);
            star.radius = static_cast<float>(e->out[2]);
            star.loggcal = static_cast<float>(e->out[3]);
            if (e->flag) raisewarning(star, ribaswarning);
            finishribas(star, ribasbranch(calibrationteffestimate(star)));
            return;
        }
    }
    const float t = calibrationteffestimate(star);

    // Whether a branch ran, and whether any branch that ran found the star inside its
    // table. The warning follows from this call's own look-ups only: a warning raised
    // by an earlier call on the same record (an earlier pass of the reduction) must not
    // keep this call from calibrating a star that its table covers.
    bool ran = false;
    bool covered = false;
    if (t > 11000.0L && t < 20000.0L) {
        ran = true;
        covered = ribasearly(star) || covered;
    }
    if (t >= 8500.0L && t <= 11000.0L) {
        ran = true;
        covered = ribasintermediate(star) || covered;
    }
    // At T = 8500 exactly the late branch runs after the intermediate one and its values
    // replace those; when hbeta lies outside the late table the intermediate values stay,
    // and the star counts as out of the calibration only when neither table covers it.
    if (t >= 6000.0L && t <= 8500.0L) {
        ran = true;
        covered = ribaslate(star, t) || covered;
    }
    if (ran && !covered) raisewarning(star, ribaswarning);
    dropnegativelogg(star);
    if (memo != nullptr) {
        memo->ribas.add(
            {0, in, {star.teffcal, star.mass, star.radius, star.loggcal}, ran && !covered});
    }
    finishribas(star, ran);
}

void calbalona1994(starinfo& star) {
    const float t = calibrationteffestimate(star);

    if (star.c0 + 0.25L <= 0.0L) {
        raisewarning(star, balonawarning);
        dropnegativelogg(star);
        return;
    }
    const float x = log10single(star.c0 + 0.25L);
    // Hbeta = 2.5 exactly would give log 0; -4 stands for it.
    float y = star.hbeta == 2.5L ? -4.0f : log10single(fabsl(star.hbeta - 2.5L));
    const long double xl = x;

    float theta = 0.0f;
    bool inrange = true;
    // The hot branch includes 35000 K: the out-of-range test below rejects only T > 35000,
    // and a star exactly at the bound would otherwise fall between the branches and get
    // the quick estimate as its calibrated Teff.
    if (t > 9500.0L && t <= 35000.0L) {
        long double yl = y;
        storevalue(star.loggcal, 7.492L - 5.7432L * xl - 1.966L * xl * xl - 0.8074L * xl * xl * xl +
                                     5.9449L * yl - 1.6611L * xl * yl);
        if (star.region == msb0a0) {
            // Teff of a B0-A0 star from the ZAMS Hbeta at its c0, log g from the measured one.
            const long double c0 = star.c0;
            y = log10single(2.62L + 0.2517L * c0 - 0.14L * c0 * c0 + 0.1704L * c0 * c0 * c0 - 2.5L);
            yl = y;
        }
        theta =
            static_cast<float>(0.7515L + 0.2915L * xl + 0.4875L * xl * xl + 0.1216L * xl * xl * xl +
                               1.0306L * yl + 0.7958L * yl * yl - 0.4392L * xl * yl);
    } else if (t > 7900.0L && t <= 9500.0L) {
        const long double by0 = star.by0, m0 = star.m0, c0 = star.c0;
        const long double a = static_cast<float>(1.36L * by0 + 0.36L * m0 + 0.18L * c0 - 0.2448L);
        const long double r = static_cast<float>(0.35L * c0 - 0.07L * by0 - star.hbeta + 2.565L);
        const long double yl = y;
        theta = static_cast<float>(0.5405L + 0.9594L * a - 1.622L * a * a - 0.0817L * r * r +
                                   0.3087L * a * r);
        storevalue(star.loggcal,
                   6.533L - 5.9119L * xl - 8.066L * xl * xl + 3.5574L * yl - 1.339L * yl * yl);
    } else if (t > 5500.0L && t <= 7900.0L) {
        const long double yl = y;
        theta =
            static_cast<float>(-0.103L + 0.0513L * xl + 2.6313L * xl * xl - 3.2892L * xl * xl * xl -
                               2.8581L * yl - 3.9096L * yl * yl - 2.2154L * yl * yl * yl +
                               0.5443L * xl * yl + 3.7933L * xl * xl * yl + 1.0161L * xl * yl * yl);
        storevalue(star.loggcal, 4.947L - 26.236L * xl - 4.9189L * xl * xl +
                                     10.213L * xl * xl * xl + 4.97L * yl * yl * yl -
                                     67.5876L * xl * yl - 62.7753L * xl * yl * yl);
    } else {
        inrange = false;  // T <= 5500 or T > 35000 (or no finite estimate)
    }

    // A theta that is not positive (the polynomials far outside their range) has no
    // temperature; the star then counts as out of the calibration.
    if (inrange && !(theta > 0.0f && std::isfinite(theta))) inrange = false;

    if (inrange) {
        const long double th = theta;
        storevalue(star.teffcal, 5040.0L / th);
        storevalue(star.bccal,
                   -5.5647L + 18.9446L * th - 19.8827L * th * th + 6.1302L * th * th * th);
    } else {
        raisewarning(star, balonawarning);
    }
    dropnegativelogg(star);
    // A branch ran: its Teff (when it gave one) and log g against the domain.
    if (t > 5500.0L && t <= 35000.0L) {
        checkdomain(star, relation::balona1994, star.region, inrange ? star.teffcal : novalue,
                    star.loggcal, balonawarning);
    }
}

}  // namespace quorvel
