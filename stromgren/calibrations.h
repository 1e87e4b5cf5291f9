// The two empirical temperature and gravity calibrations of dereddened main-sequence
// stars (regions 1 to 4): Ribas et al. 1997 and Balona 1994.
#pragma once

#include "stromgren/starrecord.h"

namespace quorvel {

// Calibration tables read by calribas1997.
inline constexpr const char* ribasearlytable = "ribas1997early.cal";
inline constexpr const char* ribasintermediatetable = "ribas1997intermediate.cal";
inline constexpr const char* ribaslatetable = "ribas1997late.cal";

// Quick temperature estimate that both calibrations use to choose their branch.
//
// Given:     star  by0, m0, c0, hbeta
// Returned:  T = 5040/thetae in single precision, with
//            thetae = -0.5548 + 1.2816 by0 - 0.4357 m0 + 0.1061 c0 + 0.3607 hbeta
//            (also single precision). thetae <= 0 gives a T that no branch accepts
//            (negative, or infinite).
float calibrationteffestimate(const starinfo& star);

// Teff, log g, mass and radius of a main-sequence star from its offset to the zero-age
// main sequence (ZAMS).
//
// Given:     star  by0, m0, c0, hbeta (the branch is chosen by the quick estimate T),
//                  a0 and rindex (8500 <= T <= 11000)
// Returned:  star  teffcal, loggcal, mass, radius; a quantity that is not computed keeps
//                  its value, a value that cannot be stored (overflow, a table mass or
//                  radius <= 0) becomes 9999, and a negative loggcal is stored as 9999
//            warning 1 when the star lies at or beyond the end of the table of its
//                  branch (at T = 8500 exactly: of both tables), and when a branch
//                  gives a teffcal outside 7000-20000 K (the paper's range) or a
//                  loggcal outside 2.0-5.0 (the model grid's), with a note each
//            a mass or radius outside the physical bounds is no value (warning 28);
//                  teffcal and loggcal are bounded where a reduction shows them
//            Branches by T, each with its ZAMS table and the star's offset from it:
//            11000 < T < 20000  "ribas1997early.cal" at c0, offset in Hbeta; a star
//                               outside the table is calibrated from its end row
//            8500 <= T <= 11000 "ribas1997intermediate.cal" at a0, offset in r index
//            6000 <= T <= 8500  "ribas1997late.cal" at hbeta, offsets in c0 and m0;
//                               teffcal is T itself at or below 7050 K
//            At T = 8500 both of the last two are evaluated; the late one's values
//            stand when hbeta lies inside its table. Outside 6000 K to 20000 K nothing
//            is computed and no warning is raised. A missing table counts as a star
//            outside it, and then nothing is computed, even in the early branch.
// Reference: Ribas, I., Jordi, C., Torra, J., Gimenez, A. 1997, A&A 327, 207
//            (biparametric calibrations of mass, radius and surface gravity from
//            uvby-Hbeta photometry). The ZAMS tables shipped with the program are
//            substitutes built from the fits of Moon 1985 (Comm. Univ. London Obs. 78)
//            and the ZAMS of Tout, Pols, Eggleton & Han 1996 (MNRAS 281, 257).
void calribas1997(starinfo& star);

// Teff, log g and the bolometric correction of an O-F star from polynomials in
// X = log(c0 + 0.25) and Y = log|hbeta - 2.5|.
//
// Given:     star  by0, m0, c0, hbeta (the branch is chosen by the quick estimate T),
//                  region (region 1 takes the ZAMS Hbeta of its c0 for Teff)
// Returned:  star  teffcal, loggcal, bccal; a quantity that is not computed keeps its
//                  value, one that cannot be stored becomes 9999, and a negative loggcal
//                  is stored as 9999
//            warning 10 when c0 <= -0.25, when T <= 5500 or T > 35000 (teffcal and
//                  bccal are then not computed), when the branch's theta is not
//                  positive (teffcal and bccal not computed), and when the branch gives
//                  a teffcal outside 5500-35000 K (the ranges of its formulae) or a
//                  loggcal outside 2.0-5.0 (the model grid's), with a note each;
//                  teffcal and loggcal are bounded where a reduction shows them
//            Branches by T: hot 9500 < T <= 35000, intermediate 7900 < T <= 9500,
//            cool 5500 < T <= 7900. Y = -4 when hbeta is exactly 2.5.
// Reference: Balona, L.A. 1994, MNRAS 268, 119 (effective temperature, bolometric
//            correction and mass calibration of O-F stars).
void calbalona1994(starinfo& star);

}  // namespace quorvel
