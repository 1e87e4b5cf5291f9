// The first photometric region of a star, from its indices or its spectral type, and
// the Hbeta estimated from the spectral type.
#pragma once

#include "stromgren/starrecord.h"

namespace quorvel {

// Reddening-free indices of the classification.
//   [c1] = c1 - 0.19 (b-y),  [m1] = m1 + k (b-y),  [u-b] = 2 [m1] + [c1]
long double c1bracket(float c1, float by);
long double m1bracket(float m1, float by, long double k);

// Photometric region 1..5 of a star from its observed indices.
//
// Given:     star  by, m1, c1, hbeta
// Returned:  region 1 "MS B0-A0" ... 5 "MS G2-"; the record is not changed.
// Reference: the grouping of uvbyβ stars of Moon 1985 (Comm. Univ. London Obs. 78),
//            decided on [m1] (k = 0.33), [u-b] and Hβ.
int photregion(const starinfo& star);

// Region of a star from its spectral type.
//
// Given:     star.sptyp  sptype (first character, and the second for A types) and
//                        lumclasscode (10, 11, 12, 13, 20: a supergiant region)
// Returned:  star.region  B 1 (6), A0-A2 2 (6), other A 3 (7), F 4 (7), G 5 (8), K, M 5;
//                         unchanged for any other type or an empty one.
void sptypregion(starinfo& star);

// Hbeta estimated from the spectral type and the observed indices.
//
// Given:     star  sptyp.sptype, sptyp.lumclasscode, by, m1, c1, hbeta
// Returned:  star.hbeta  the estimate (B, A0-A3, other A, F and G types). Without an
//                        estimate (K, M and other types; an estimate above 5, below 0
//                        or not finite; the classes Ib, Iab/I-II and Ia) it keeps its
//                        value: no value (9999) when none was given, never 0
//            warning 21 cleared and warning 2 raised for the four handled letters (also
//            when the estimate is then not kept: "HBeta could not be estimated")
// Reference: B stars: the excess from (u-b)0 = 13.608 (b-y)0 + 1.467 (Moon 1985,
//            Comm. Univ. London Obs. 78) and a cubic Hβ(c0) standard relation;
//            A0-A3: (b-y)0 from m0 iterated (99 steps), then Hβ from (b-y)0, m0, c0;
//            F and G: one step of the (b-y)-m1 main-sequence relation, then a
//            quadratic Hβ((b-y)0).
void hbetafromsptype(starinfo& star);

}  // namespace quorvel
