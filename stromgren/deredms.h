// Dereddening of main-sequence stars, region by region.
#pragma once

#include "stromgren/starrecord.h"

namespace quorvel {

// Region 1 "MS B0-A0" (crawford1978.cal).
void deredmsb0a0(starinfo& star);
// Region 2 "MS A0-A3" (hilditch1983.cal).
void deredmsa0a3(starinfo& star);
// Region 3 "MS A3-F0", first method (crawford1979.cal).
void deredmsa3f0(starinfo& star);
// Region 3 "MS A3-F0", second method (mathew1992.cal).
void deredmsa3f0b(starinfo& star);
// Region 4 "MS F0-G2", first method (crawford1975.cal).
void deredmsf0g2(starinfo& star);
// Region 4 "MS F0-G2", second method (crawford1975.cal).
void deredmsf0g2b(starinfo& star);
// Region 5 "MS G2-" (olsen1984.cal).
void deredmsg2(starinfo& star);

// One pass of the G2 excess iteration (Hbeta > 2.55) in double precision.
//
// Given:     m1, c1, by  observed indices; dbeta = 2.72 - Hbeta in single precision
//            e           excess before the pass
// Returned:  m0, c0      m1 + 0.33 e and c1 - 0.19 e in single precision
//            by0         the intrinsic colour (b-y)0(m0, c0, dbeta) of Schuster & Nissen
//                        1989 in single precision
//            next        by - by0 in single precision, the excess after the pass
//            true when error bounds decide every rounding, and the four values are then
//            those of the pass evaluated in extended precision; false otherwise (nothing
//            returned: the pass is to be evaluated in extended precision)
struct g2iteration {
    g2iteration(float m1, float c1, float by, float dbeta);
    bool pass(float e, float& m0, float& c0, float& by0, float& next) const;

  private:
    double m1_, c1_, by_, dbeta_;
    double k0_, k1_, k2_;  // the parts of the polynomial that do not change from pass to pass
    double s0_;            // their size, for the error bound
};

}  // namespace quorvel
