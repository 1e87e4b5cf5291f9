// Calls of the three temperature and gravity engines from a dereddened star record.
#pragma once

#include <functional>

#include "engines/engineerrors.h"
#include "engines/kuruczunit.h"
#include "engines/quorvelunit.h"
#include "engines/uvbybetaunit.h"
#include "stromgren/starrecord.h"

namespace quorvel {

// An engine with the argument list of the Moon 1985 entry.
using moonengine = std::function<void(double by0, double m0, double c0, double hbeta, double dm0,
                                      int region, double* teff, double* logg)>;

// An engine with the argument list shared by the uvbybeta and the Castelli 1997 entries.
using uvbyengine =
    std::function<void(double c1, double m1, double eby, double by, double ub, double by0,
                       double m0, double c0, double rindex, double a0, double hbeta, double feh,
                       int region, double* teff, double* logg, double* third)>;

// Teff and log g of the Moon 1985 engine.
//
// Given:     star    by0, m0, c0, hbeta, dm0, region (widened to double)
//            engine  the engine called, quorvel unless another is given
// Returned:  star.teff, star.logg from one call; both 9999 when the call fails
//            (enginefailure); logg 9999 when negative. Warning 25 with a note when a
//            result lies outside the domain of the region's temperature relation (the
//            index and Hbeta ranges of Moon's group, domains.h) or log g is extrapolated
//            beyond the gravity grid; a result outside the physical bounds is no value
//            (warning 28). Nothing else changes.
// Reference: Moon T.T. 1985, Comm. Univ. London Obs. 78.
void callquorvel(starinfo& star, const moonengine& engine = quorvel);

// Teff and log g of the uvbybeta engine.
//
// Given:     star    c1, m1, eby, by, (u-b) = 2 (m1 + by) + c1, by0, m0, c0, rindex, a0,
//                    hbeta, feh, region
//            engine  the engine called, uvbybeta unless another is given
// Returned:  star.teff, star.logg. When the first call fails, two more calls are made and
//            the second of them gives the results; when either of these fails too, both
//            are 9999 (the built-in engine fails the same way every time, so its calls are
//            not repeated). logg 9999 when negative. Warning 26 with a note when the
//            Teff of the [u-b] relation (regions 1 and 6) lies outside 11000-30000 K or
//            log g is extrapolated beyond the model grid; a result outside the physical
//            bounds is no value (warning 28). Nothing else changes.
// Reference: Napiwotzki R., Schönberner D., Wenske V. 1993, A&A 268, 653.
void calluvbybeta(starinfo& star, const uvbyengine& engine = uvbybeta);

// Teff and log g of the Castelli 1997 engine.
//
// Given:     star    as calluvbybeta
//            engine  the engine called, kurucz unless another is given
// Returned:  star.teff, star.logg. When the first call fails, one more call gives the
//            results; when it fails too, both are 9999 (not repeated for the built-in
//            engine, as calluvbybeta). logg 9999 when negative. Warning 27 with a note
//            when log g is extrapolated beyond the model grid; a result outside the
//            physical bounds is no value (warning 28). Nothing else changes.
// Reference: Castelli F., Gratton R.G., Kurucz R.L. 1997, A&A 318, 841.
void callkurucz(starinfo& star, const uvbyengine& engine = kurucz);

}  // namespace quorvel
