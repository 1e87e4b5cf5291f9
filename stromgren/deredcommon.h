// Steps shared by the dereddening routines of every region.
#pragma once

#include <cmath>
#include <limits>

#include "common/numbers.h"
#include "stromgren/starrecord.h"

namespace quorvel {

// A stored value for evaluation: the no-value marker and values that are not finite
// read as NaN, so that nothing is computed from a quantity that has no value.
inline long double valueornan(float f) {
    if (f == novalue || !std::isfinite(f)) return std::numeric_limits<long double>::quiet_NaN();
    return f;
}

// True when a value can be held in single precision: finite and within its range.
inline bool fitssingle(long double x) {
    return std::isfinite(x) && fabsl(x) <= std::numeric_limits<float>::max();
}

// A working value rounded to single precision. Values beyond the single range become
// infinite (NaN stays NaN), so that they fail every comparison they should fail and end
// as 9999 when a record field is stored from them.
inline float tosingle(long double x) {
    if (std::isfinite(x) && !fitssingle(x)) {
        return x > 0.0L ? std::numeric_limits<float>::infinity()
                        : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(x);
}

// Column ycol of a calibration table at x (searched in column xcol).
// Returned: the value, 9999 when x holds no value; outoftable as the look-up reports it.
float tablevalue(const char* file, int xcol, int ycol, float x, bool& outoftable);

// Warning 3 for a look-up of a standard-relation table that lay at or beyond an end of
// the table, with a note giving x and the extent of the table's x column.
//
// Given:     made, quantity  the relation of the table and the quantity x stands for
//            file, xcol, x   the table, its column searched and the value looked up
// Returned:  star  warning 3 and the note
void extrapolatedtable(starinfo& star, relation made, domainquantity quantity, const char* file,
                       int xcol, float x);

// Mv of an early-type star from Hbeta and c0, with the Mv of the zero-age main sequence
// at the same c0.
//
// Given:     hbeta, c0
// Returned:  valid false for emission-line stars (Hbeta <= 2.515) and for c0 <= -0.322,
//            where the relation has no value; otherwise
//            mvbeta = 3.499 + 7.203 L - 2.319 X + 2.938 X^3, L = log(Hbeta - 2.515),
//            X = L - 1.6 log(c0 + 0.322), and
//            mvzams = -2.769 + 9.599 c0 - 16.207 c0^2 + 17.716 c0^3 - 6.949 c0^4,
//            both in single precision.
// Reference: Balona & Shobbrook 1984 (MNRAS 211, 375).
struct hbetamagnitude {
    bool valid = false;
    float mvbeta = novalue;
    float mvzams = novalue;
};
hbetamagnitude mvfromhbetac0(float hbeta, float c0);

// r index: 0.35 (c1 - 0.19 (b-y)) - (Hβ - base); base 2.565, or 2.56 for B0-A0 stars.
// Returned: star.rindex
void computerindex(starinfo& star, long double base = 2.565L);

// Observed a index, a = 1.36 (b-y) + 0.36 m1 + 0.18 c1 - 0.2448, in single precision
// (9999 when it is not finite or overflows single precision).
float aindex(const starinfo& star);

// A star that is not dereddened: eby = 0, by0 = by, m0 = m1, c0 = c1, a0 = a (each
// stored with storevalue, so an observed index that is not finite gives 9999).
void notdereddened(starinfo& star, float a);

// Adopted excess: eby = ebyraw when ebyraw >= 0 and colours are dereddened, else 0.
// An ebyraw of 9999 (no excess could be computed) is not adopted: eby = 0.
void adoptexcess(starinfo& star);

// Distance from Mv: r0 = 10^((5 - av - mv + v)/5) [pc]; 9999 when av, mv or v holds
// no value (9999) or is not finite.
void distancefrommv(starinfo& star);

// Absolute magnitude from the parallax: when parallax > 0 and
// 0 <= 100 eparallax/parallax < 10 (per cent), mv = v + 5 - 5 log(1000/parallax) - av and
// r0 = 1000/parallax; otherwise mv and r0 are kept. A parallax > 0 whose error is unknown
// (9999, or not a number >= 0) is not used and raises warning 30.
// Returned:  true when the parallax gave mv and r0.
bool mvfromparallax(starinfo& star);

}  // namespace quorvel
