// The "Moon 1985" temperature and gravity engine (entry _quorvel@52).
#pragma once

#include "engines/engineplanes.h"

namespace quorvel {

// The arguments of the Moon 1985 engine, as passed (9999 = no value).
struct mooninput {
    double by0;    // dereddened (b-y)0
    double m0;     // dereddened m0
    double c0;     // dereddened c0
    double hbeta;  // Hbeta
    double dm0;    // delta m0 (accepted, not used)
    int region;    // photometric region
};

// Teff from the temperature relations of Moon's UVBYBETA, theta = 5040/Teff:
//   region 1     theta = 0.2917 c0 + 0.2
//   region 2     theta = 0.7536 a0 + 0.5282, a0 from (b-y)0, m0, c0 (aindexfrom)
//   regions 3, 4 theta = 0.771453 (b-y)0 + 0.546544
//   region 6     theta = 0.35866 (u-b)0 + 0.27346, (u-b)0 = c0 + 2 (m0 + (b-y)0)
//
// Given:     star
// Returned:  Teff [K]; throws enginefailure for another region, a missing index or a
//            relation that gives no positive theta.
// Reference: Moon T.T. 1985, Comm. Univ. London Obs. 78.
double moonteff(const mooninput& star);

// Teff and log g of a dereddened star of region 1, 2, 3, 4 or 6.
//
// Given:     star
//            grids  the gravity grids (moon1985grids() in normal use)
// Returned:  Teff from moonteff; log g from the gravity index of the region's plane at
//            that Teff (Hbeta for regions 1 and 6, r* from (b-y)0, c0, Hbeta for region
//            2, c0 for regions 3 and 4, solar composition), then from its alternative
//            plane (trygravityatteff). Teff and log g are independent results: a star
//            whose gravity index is missing or outside the grid keeps its Teff, with log g
//            9999. Throws enginefailure when there is no Teff.
// Reference: Moon T.T. 1985, Comm. Univ. London Obs. 78 (temperatures); gravities from
//            the synthetic grids of enginegrids.h, in place of the grids of Moon &
//            Dworetsky 1985 (MNRAS 217, 305).
engineresult moon1985(const mooninput& star, const enginegrids& grids);

// The grids of the Moon 1985 engine: the synthetic grids, of which the gravity grids are
// replaced by node files where the data folders hold them: "moon1985_c0beta.csv"
// (x = c0, y = Hbeta), "moon1985_a0rstar.csv" (x = a0, y = r*) and "moon1985_byc0.csv"
// (x = (b-y)0, y = c0), each with the columns teff, logg, x, y. Read on first use, then
// shared read-only; throws enginedataerror for a missing or malformed file.
const enginegrids& moon1985grids();

// The engine entry: Teff and log g of a dereddened star.
//
// Given:     by0, m0, c0, hbeta, dm0, region  as mooninput
// Returned:  teff, logg  (a null pointer is skipped; logg 9999 when the star has a Teff
//            and no gravity); throws enginefailure when the star has no Teff,
//            enginedataerror when the grids cannot be read.
// Reference: see moon1985.
void quorvel(double by0, double m0, double c0, double hbeta, double dm0, int region, double* teff,
             double* logg);

// moon1985 and quorvel reporting a failure instead of throwing enginefailure: the same
// results, or the fault (trymoon1985) / false with teff and logg untouched (quorvelresult).
engineoutcome trymoon1985(const mooninput& star, const enginegrids& grids);
bool quorvelresult(double by0, double m0, double c0, double hbeta, double dm0, int region,
                   double* teff, double* logg);

}  // namespace quorvel
