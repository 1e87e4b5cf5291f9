// Dereddening of supergiants: B0-A5 (region 6), A0-F5 (region 7) and F5-G5 (region 8).
#pragma once

#include "stromgren/starrecord.h"

namespace quorvel {

// Dereddening of a B0-A5 supergiant (region 6) from its c1, with the intrinsic colour
// of its luminosity class, and its absolute magnitude from Hbeta and c0.
//
// Given:     by, m1, c1, hbeta, v       observed indices and V magnitude
//            deredden, parallax, eparallax
//            sptyp.sptype               first character "A": E(m1) = -0.34 E(b-y),
//                                       otherwise -0.33 E(b-y)
//            sptyp.lumclasscode         11 Ib, 12 Iab/I-II, 13 Ia, 20 II select the
//                                       relation of that class; 0 (none recognised),
//                                       9999 (not set) and any other unlisted code
//                                       take Ia, 10 (I) takes Iab, 23 and above II
// Returned:  rindex, by0, ebyraw, eby, ec1, em1, m0, c0, a0, av, mv, r0, dmb,
//            feh, m1free, c1free
//            sptyp.lumclasscode         0 becomes 13
//            warning 13  c0 <= 0.16 or c0 > 1.2 (outside the calibrated range)
//            warning 14  the excess has not settled after 50 passes: the indices are
//                        left undereddened, eby keeps the excess of pass 50, and no
//                        Mv, distance or [Fe/H] is computed
//            warning 5   Hbeta <= 2.515 or c0 <= -0.322: no Mv, and the parallax is
//                        not used either
//            warning 4   Mv from Hbeta and c0 outside Hbeta 2.59-2.88 or c0
//                        -0.20-1.00, the range of the B-star relation (most
//                        supergiants: their Hbeta lies below it); an Mv outside the
//                        physical bounds is no value with r0 (warning 28)
// Reference: intrinsic (b-y)0 as a polynomial in c0 for classes Ia, Iab, Ib and II,
//            Kilkenny 1985; Mv from Hbeta and c0 after Balona & Shobbrook 1984
//            (MNRAS 211, 375); [Fe/H] from [m1] against the Hbeta-dependent
//            standard line of supergiants.
void deredsgb0a5(starinfo& star);

// Dereddening of an A0-F5 supergiant (region 7) from [m1] and a Hbeta index, with its
// effective temperature and absolute magnitude.
//
// Given:     by, m1, c1, hbeta, v       observed indices and V magnitude
//            deredden, parallax, eparallax
// Returned:  rindex (from [c1]' = c1 - 0.18 (b-y)), by0, ebyraw, eby, em1, ec1, m0,
//            c0, teff, av, mv, r0, dmb, feh, m1free, c1free
//            logg and dm0 set to 9999; dc0 holds the Hbeta index Q
//            (a0 is not changed)
//            warning 15  Q < -0.1 (outside the dereddening calibration)
//            warning 16  (b-y)0 < 0 or > 0.45: teff = 9999
//            warning 18  outside both Mv relations: mv, r0, dmb = 9999, the parallax
//                        is not used; an Mv outside the physical bounds is no value
//                        (warning 28)
// Reference: (b-y)0 from [m1]' = m1 + 0.33 (b-y) and Q, Gray 1991 (A&A);
//            Teff from (b-y)0, Gray 1992 (A&A); Mv from (b-y)0, Hbeta and [c1]',
//            with a Hbeta-only relation for the lower-luminosity stars, Gray 1991.
void deredsga0f5(starinfo& star);

// Dereddening of an F5-G5 supergiant (region 8) from [m1] and its offset in [c1] from
// the standard [m1]-[c1] line, with its effective temperature and absolute magnitude.
//
// Given:     by, m1, c1, hbeta, v       observed indices and V magnitude
//            deredden, parallax, eparallax
//            "gray1991.cal"             rows 1 to 8: standard [m1]', [c1]'
// Returned:  rindex, dc0 (the offset in [c1]'), by0, ebyraw, eby, em1, ec1, m0, c0,
//            a0, teff, av, mv, r0, dmb, feh, m1free, c1free
//            logg and dm0 set to 9999
//            warning 17  dc0 < -0.2 (outside the dereddening calibration)
//            warning 19  (b-y)0 < 0.3 or > 0.75: teff = 9999
//            warning 18  inside the domain of the (b-y)0-Hbeta-[c1]' Mv relation,
//                        which does not serve these stars: mv, r0, dmb = 9999, the
//                        parallax is not used; an Mv outside the physical bounds is no
//                        value (warning 28)
// Reference: dereddening against the standard line, Gray 1991 (A&A); Teff from
//            (b-y)0 and dc0, Gray 1992 (A&A).
void deredsgf5g5(starinfo& star);

}  // namespace quorvel
