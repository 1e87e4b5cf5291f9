// The "Castelli 1997" temperature and gravity engine (entry _kurucz@112).
#pragma once

#include "engines/engineplanes.h"

namespace quorvel {

// Teff and log g of a star of regions 1 to 6 by inversion of the ATLAS9 model grid.
//
// Given:     star   the engine's arguments (c0, Hbeta, a0, c1, (b-y), (b-y)0, [Fe/H] and
//                   region are used)
//            grids  syntheticgrids() in normal use
// Returned:  the result of invertregion: region 1 in (c0, Hbeta) from 9500 K up, then in
//            (a0, r*); region 2 in (a0, r*), then (c0, Hbeta); regions 3 to 5 in
//            ((b-y)0, c0) at the star's [Fe/H]; region 6 in (c0, Hbeta) from 8000 K up.
//            Throws enginefailure when there is no result.
// Reference: Castelli F., Gratton R.G., Kurucz R.L. 1997, A&A 318, 841 (colours above
//            8000 K, as tabulated by Clem, VandenBerg, Grundahl & Bell 2004, AJ 127, 1227,
//            with their MARCS/SSG colours below); Hbeta of Smalley & Dworetsky 1995,
//            A&A 293, 446.
engineresult castelli1997(const engineinput& star, const enginegrids& grids);

// The engine entry.
//
// Given:     c1, m1, eby, by, ub, by0, m0, c0, rindex, a0, hbeta, feh, region  as
//            engineinput
// Returned:  teff, logg; third = 9999 (a null pointer is skipped). Throws enginefailure
//            when the star has no result, enginedataerror when the grids cannot be read.
// Reference: see castelli1997.
void kurucz(double c1, double m1, double eby, double by, double ub, double by0, double m0,
            double c0, double rindex, double a0, double hbeta, double feh, int region, double* teff,
            double* logg, double* third);

// kurucz reporting a failure by returning false (teff and logg untouched) instead of
// throwing enginefailure; the same results otherwise.
bool kuruczresult(double c1, double m1, double eby, double by, double ub, double by0, double m0,
                  double c0, double rindex, double a0, double hbeta, double feh, int region,
                  double* teff, double* logg);

}  // namespace quorvel
