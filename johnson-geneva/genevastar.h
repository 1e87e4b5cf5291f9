// The Geneva star record, its reset, the call of the Geneva engine and the spectral type
// from Teff.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engines/genevaunit.h"
#include "johnson-geneva/errmessagegeneva.h"

namespace quorvel {

// The no-value marker of the Geneva record.
inline constexpr double genevanovalue = 9999.0;

// The extent of the model grid that the engine inverts: the synthetic Geneva indices of
// the ATLAS9 models of solar composition in "geneva_synthetic_atlas9_p00.csv" (3500-50000
// K, log g 0-5, [M/H] = 0), of which the engine uses 4500-10500 K for Teff and log g (the
// plane (d, (B2-V1)0)) and 10500-50000 K for Teff alone (the plane (d, Delta)). A result
// outside it is computed outside the grid, and an assumed [M/H] other than the grid's.
inline constexpr double genevagridteffmin = genevacoolmin;  // [K]
inline constexpr double genevagridteffmax = 50000.0;        // [K]
inline constexpr double genevagridloggmin = 0.0;
inline constexpr double genevagridloggmax = 5.0;
inline constexpr double genevagridmh = 0.0;

// Estimated spectral type: class letter and subclass, e.g. "A0".
struct sptypinfogeneva {
    std::string sptype;
};

// The five warnings with their texts stored, none raised.
errmessagegeneva genevarecordwarnings();

// One star in Geneva photometry. Numbers are double precision; 9999 means "no value".
// A record begins as initstargeneva leaves it, with endoffile false.
struct stargenevainfo {
    std::string name;               // star name (file input)
    double uband = genevanovalue;   // U = [U-B]
    double bband = genevanovalue;   // B: never filled, passed to the engine as 9999
    double b1band = genevanovalue;  // B1 = [B1-B]
    double b2band = genevanovalue;  // B2 = [B2-B]
    double vband = genevanovalue;   // V = [V-B]
    double v1band = genevanovalue;  // V1 = [V1-B]
    double gband = genevanovalue;   // G = [G-B]
    double d = genevanovalue;       // parameter d (engine)
    double pt = genevanovalue;      // parameter pT (engine)
    double pg = genevanovalue;      // parameter pG (engine)
    double m2 = genevanovalue;      // parameter m2 (engine)
    double eb2v1 = 0.0;             // colour excess E(B2-V1)
    double x = genevanovalue;       // parameter X (engine)
    double y = genevanovalue;       // parameter Y (engine)
    double z = genevanovalue;       // parameter Z (callgeneva)
    double teff = genevanovalue;    // Teff [K] (engine)
    double eteff = genevanovalue;   // its error (engine)
    double logg = genevanovalue;    // log g (engine)
    double elogg = genevanovalue;   // its error (engine)
    double feh = genevanovalue;     // [M/H]: given to the engine, replaced by its result
    double efeh = genevanovalue;    // its error: given to the engine, replaced by its result
    double dv1g = genevanovalue;    // d(V1-G) (callgeneva)
    std::string sparetext;          // emptied by the reset, otherwise not used
    std::array<double, 3> sparevalues = {genevanovalue, genevanovalue, genevanovalue};
    bool endoffile = false;  // set when the line just read was the file's last
    errmessagegeneva warnings = genevarecordwarnings();
    sptypinfogeneva sptyp;  // estimated spectral type
    // The Teff and log g the engine gave when they lie outside the physical bounds (and
    // were made no value by callgeneva); 9999 otherwise.
    double teffbeyondbounds = genevanovalue;
    double loggbeyondbounds = genevanovalue;
};

// Resets a record before each star.
//
// Given:     star
// Returned:  star  name, sparetext and the sptype text empty; every number 9999 but
//                  eb2v1, which is 0; every warning cleared with its text stored.
//                  endoffile is not touched. The texts keep their storage, so that a
//                  record reset for every star allocates nothing.
void initstargeneva(stargenevainfo& star);

// Whether a status value of the engine reports its condition: its integer part
// (truncated toward zero) is 1000. So 1000 and 1000.7 do, 999.99, 1001 and -1000 do not.
bool genevastatusset(double status);

// The engine entry as callgeneva calls it (the signature of geneva).
using genevaentry =
    std::function<void(double&, double&, double&, double&, double&, double&, genevaworkarea&,
                       double&, double&, double&, const double&, const double&, const double&,
                       const double&, const double&, const double&, const double&, double&, double&,
                       double&, const double&, double&, double&, double&, double&)>;

// Teff, log g, [M/H], their errors and the Geneva parameters of a star from the engine,
// and the parameters Z and d(V1-G).
//
// Given:     star   uband, bband, b1band, b2band, vband, v1band, gband, eb2v1, feh, efeh
//            entry  the engine (geneva unless a test gives another)
// Returned:  star   teff, eteff, logg, elogg, feh, efeh, d, pt, m2, x, y, pg as the engine
//                   returns them;
//                   z    = 0.0255 U - 0.174 B1 + 0.4696 B2 - 1.1205 V1 + 0.7994 G - 0.4572
//                   dv1g = (V1 - G) - 0.289 (B2 - G) + 0.302
//                   from the indices as they stand after the call, whatever the status;
//                   warnings 1, 4 and 5 raised when status values 1, 2 and 3 report
//                   (genevastatusset); no warning is cleared.
//                   A Teff of no value has no error, nor a log g; a Teff outside the
//                   physical bounds (insideteffbounds) is no value with its error, kept in
//                   teffbeyondbounds, with warning 13; a log g outside them likewise
//                   (loggbeyondbounds, warning 14). With a Teff or log g given: warning 15 when the
//                   assumed [M/H] is not the grid's 0, 16 when Teff, 17 when log g lies outside the
//                   extent of the grid (genevagridteffmin ...); those values are kept.
//            Throws enginedataerror when the engine's grids cannot be read.
// Reference: Z: Cramer & Maeder 1980, A&A 88, 135; d, m2: Golay 1980, Vistas Astron.
//            24, 141.
void callgeneva(stargenevainfo& star);
void callgeneva(stargenevainfo& star, const genevaentry& entry);

// What the warnings of callgeneva do not say: how far outside the grid or the physical
// bounds a result lies.
//
// Given:     star  after callgeneva
// Returned:  one line for each of warnings 13 to 17 raised, in that order; for example
//            "[M/H] = -1.00 assumed: Teff and log g are those of the solar model grid
//            ([M/H] = 0)".
std::vector<std::string> genevadomainmessages(const stargenevainfo& star);

// Spectral type of a star from its Teff on the main-sequence scale.
//
// Given:     star  teff
// Returned:  star  sptyp.sptype; unchanged when teff is 9999 (no temperature) or lies
//                  outside 3236 K < Teff < 30903 K
void sptypgeneva(stargenevainfo& star);

}  // namespace quorvel
