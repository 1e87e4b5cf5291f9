// What the engines share between the argument list of a call and the grids: the
// indices of each plane, the result of one star, and the search through the planes of
// its region.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "engines/engineerrors.h"
#include "engines/enginegrids.h"

namespace quorvel {

// The arguments shared by the uvbybeta and the Castelli 1997 engines, as passed (9999 =
// no value).
struct engineinput {
    double c1;      // observed c1
    double m1;      // observed m1
    double eby;     // adopted E(b-y)
    double by;      // observed (b-y)
    double ub;      // observed (u-b) = 2 (m1 + (b-y)) + c1
    double by0;     // dereddened (b-y)0
    double m0;      // dereddened m0
    double c0;      // dereddened c0
    double rindex;  // r index of the dereddening
    double a0;      // dereddened a0
    double hbeta;   // Hbeta
    double feh;     // [Fe/H]
    int region;     // photometric region 1..8
};

// Teff and log g of one star, and how they were found.
struct engineresult {
    double teff = enginenovalue;  // [K]
    double logg = enginenovalue;
    bool extrapolated = false;  // log g lies beyond the grid (within the allowed distance)
    bool alternative = false;   // found in the region's alternative plane
    // Extrapolated: the last gravity of the grid it was extrapolated from (gridsolution);
    // otherwise NaN.
    double edge = std::numeric_limits<double>::quiet_NaN();
};

// The observed (x, y) of a plane.
//
// Given:     plane, star
// Returned:  (c0, Hbeta), (a0, r*) with r* from c1, (b-y), Hbeta (rstarfrom), or
//            ((b-y)0, c0); nothing when an index that the plane needs is missing
//            (9999, not finite, or Hbeta <= 0).
std::optional<std::pair<double, double>> planeindices(gridplane plane, const engineinput& star);

// The gravity index of a plane for a star: Hbeta, r* or c0; nothing when missing.
std::optional<double> gravityindex(gridplane plane, const engineinput& star);

// Teff and log g by inversion in the region's primary plane, then, when the star is out
// of grid there or misses an index it needs, in its alternative plane.
//
// Given:     grids, star; engine the engine's name for messages
// Returned:  the result; throws enginefailure when the region is not 1..6 or the star is
//            out of grid in both planes.
engineresult invertregion(const enginegrids& grids, const engineinput& star,
                          const std::string& engine);

// Log g at a Teff already known, from the gravity index of the region's primary plane,
// then of its alternative plane (see gravityinplane).
//
// Given:     grids, star, teff [K]; engine the engine's name for messages
// Returned:  the result (teff as given); throws enginefailure as invertregion does.
engineresult gravityforregion(const enginegrids& grids, const engineinput& star, double teff,
                              const std::string& engine);

// Teff [K] from theta = 5040 / Teff; throws enginefailure naming the engine when theta is
// not a positive finite number.
double tefffromtheta(long double theta, const std::string& engine);

// An engine's result or the fault that kept it from one.
struct engineoutcome {
    engineresult result;
    enginefault fault = enginefault::none;
};

// invertregion, gravityforregion and tefffromtheta reporting a fault instead of throwing
// (nothing for tefffromtheta); the results are the same.
engineoutcome tryinvertregion(const enginegrids& grids, const engineinput& star);
engineoutcome trygravityforregion(const enginegrids& grids, const engineinput& star, double teff);
std::optional<double> trytefffromtheta(long double theta);

// Log g at a Teff that a temperature relation gave, as gravityforregion, keeping the Teff
// when no log g is found: Teff and log g are independent results.
//
// Given:     grids, star, teff [K] (a positive finite number)
// Returned:  the result: teff as given, log g from the region's primary plane, then its
//            alternative plane; log g no value (enginenovalue) when the gravity index is
//            missing or lies outside the grid in both planes. The fault notserved (and no
//            Teff) only when the region has no planes.
engineoutcome trygravityatteff(const enginegrids& grids, const engineinput& star, double teff);

// The result of an outcome, or the enginefailure its fault stands for (naming the engine
// and the region).
engineresult resultorthrow(const engineoutcome& outcome, const std::string& engine, int region);

// Teff and log g of an outcome into *teff and *logg; false, leaving them untouched, when it
// has a fault.
bool storeoutcome(const engineoutcome& outcome, double* teff, double* logg);

}  // namespace quorvel
