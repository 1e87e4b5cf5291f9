// The "uvbybeta (Napiwotzki)" temperature and gravity engine (entry _uvbybeta@112).
#pragma once

#include "engines/engineplanes.h"

namespace quorvel {

// Teff of a B star or a B-A supergiant from the reddening-free [u-b]:
// theta = 5040/Teff = 0.1692 + 0.2828 [u-b] - 0.0195 [u-b]^2, [u-b] = [c1] + 2 [m1],
// [c1] = c1 - 0.20 (b-y), [m1] = m1 + 0.18 (b-y).
//
// Given:     by, m1, c1  observed indices
// Returned:  Teff [K]; throws enginefailure for a missing index or no positive theta.
// Reference: Napiwotzki R., Schönberner D., Wenske V. 1993, A&A 268, 653.
double napiwotzkiteff(double by, double m1, double c1);

// The hot-star correction of the gravity of Napiwotzki et al. (1993). Its published form
// is not yet part of the program: the gravity is returned unchanged.
//
// Given:     logg, teff [K]
// Returned:  the corrected log g (at present logg itself).
// Reference: Napiwotzki R., Schönberner D., Wenske V. 1993, A&A 268, 653.
double napiwotzkigravitycorrection(double logg, double teff);

// Teff and log g of a star of regions 1 to 6.
//
// Given:     star   the engine's arguments
//            grids  syntheticgrids() in normal use
// Returned:  regions 1, 6: Teff from napiwotzkiteff (observed indices), log g from Hbeta
//            at that Teff (alternative: region 1 r*, region 6 0.5 dex of extrapolation),
//            then napiwotzkigravitycorrection; a star of these regions whose gravity
//            index is missing or outside the grid keeps its Teff, with log g 9999
//            (trygravityatteff); region 2: inversion in (a0, r*), regions 3 to 5 in
//            ((b-y)0, c0) at the star's [Fe/H] (invertregion). Throws enginefailure when
//            there is no result (regions 1 and 6: no Teff).
// Reference: Napiwotzki, Schönberner & Wenske 1993, A&A 268, 653 (regions 1 and 6);
//            grids of Clem, VandenBerg, Grundahl & Bell 2004 (AJ 127, 1227) and Smalley &
//            Dworetsky 1995 (A&A 293, 446).
engineresult napiwotzki(const engineinput& star, const enginegrids& grids);

// The engine entry.
//
// Given:     c1, m1, eby, by, ub, by0, m0, c0, rindex, a0, hbeta, feh, region  as
//            engineinput
// Returned:  teff, logg (logg 9999 for a Teff without a gravity, see napiwotzki);
//            third = 9999 (a null pointer is skipped). Throws enginefailure when the star
//            has no result, enginedataerror when the grids cannot be read.
// Reference: see napiwotzki.
void uvbybeta(double c1, double m1, double eby, double by, double ub, double by0, double m0,
              double c0, double rindex, double a0, double hbeta, double feh, int region,
              double* teff, double* logg, double* third);

// napiwotzki and uvbybeta reporting a failure instead of throwing enginefailure: the same
// results, or the fault (trynapiwotzki) / false with teff and logg untouched
// (uvbybetaresult).
engineoutcome trynapiwotzki(const engineinput& star, const enginegrids& grids);
bool uvbybetaresult(double c1, double m1, double eby, double by, double ub, double by0, double m0,
                    double c0, double rindex, double a0, double hbeta, double feh, int region,
                    double* teff, double* logg);

}  // namespace quorvel
