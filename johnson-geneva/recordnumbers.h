// One Johnson or Geneva star given as numbers (as an array front end holds them: NaN,
// infinity or a value beyond single precision for no value) read into a record and reduced
// as the file runs reduce a star-file line, and the named results the array front ends
// return. The twins of the file runs' records (johnsonfilerun.h, genevarun.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "johnson-geneva/genevastar.h"
#include "johnson-geneva/johnsonrecord.h"

namespace quorvel {

// ---------------------------------------------------------------------------------------
// Johnson

// The inputs of one Johnson star.
struct ubvnumbers {
    std::array<double, 7> magnitudes{};  // B, V, R, I, J, H, K
    double feh = 0.0;                    // [Fe/H]; no value: 0
    double ebv = 0.0;                    // E(B-V); no value: no dereddening
};

// The settings of the records of a Johnson run.
struct ubvrecordsettings {
    int calibration = calramirez2005;  // calbessel1998 or calramirez2005
    bool giant = false;                // the Ramirez 2005 giant relations
};

// Reduces the numbers of one star as a Johnson file run reduces a line
// (reducefilestarubv).
//
// Given:     x         the inputs
//            settings  calibration, dwarf or giant
// Returned:  star      reset (initstarubv, warnings cleared); a magnitude without a value
//                      is no value (9999), warning 3 when it is not NaN (infinity, beyond
//                      single precision): NaN is a magnitude not measured, where the empty
//                      field of a file raises warning 3; [Fe/H] 0 when not given or 9999; E(B-V)
//                      none (9999) when not given; colours formed, reduced with the input limits
//                      (reduceubv), spectral type (sptypfilestarubv)
void reducejohnsonnumbers(const ubvnumbers& x, const ubvrecordsettings& settings,
                          starUBVinfo& star);

// A numeric result column of a Johnson record: its name, its member and its unit (as
// astropy writes units).
struct ubvresultcolumn {
    const char* name;
    float starUBVinfo::*member;
    const char* unit;
};
inline constexpr std::size_t ubvresultcount = 16;
extern const std::array<ubvresultcolumn, ubvresultcount> ubvresultcolumns;

// The numeric results of a Johnson record in the order of ubvresultcolumns (NaN for no
// value). Returned: out (ubvresultcount values).
void ubvresultvalues(const starUBVinfo& star, double* out);

// The warning mask of a Johnson or Geneva record: bit n for warning n (1 to 17) raised.
std::uint32_t genevawarningmask(const errmessagegeneva& warnings);

// ---------------------------------------------------------------------------------------
// Geneva

// The inputs of one Geneva star.
struct genevanumbers {
    std::array<double, 6> indices{};  // [U-B], [V-B], [B1-B], [B2-B], [V1-B], [G-B]
    double eb2v1 = 0.0;               // E(B2-V1); no value: 0
    double mh = 0.0;                  // [M/H] given to the engine
};

// Reduces the numbers of one star as the Geneva file run reduces a line
// (reducegenevafilestar).
//
// Given:     x     the inputs
// Returned:  star  reset (initstargeneva); an index or [M/H] that is not finite is no
//                  value with warning 3 (the star is then not reduced); E(B2-V1) 0 when
//                  not finite; reduced by reducegenevafilestar
void reducegenevanumbers(const genevanumbers& x, stargenevainfo& star);

// A numeric result column of a Geneva record: its name, its member and its unit.
struct genevaresultcolumn {
    const char* name;
    double stargenevainfo::*member;
    const char* unit;
};
inline constexpr std::size_t genevaresultcount = 14;
extern const std::array<genevaresultcolumn, genevaresultcount> genevaresultcolumns;

// The numeric results of a Geneva record in the order of genevaresultcolumns (NaN for no
// value; every value NaN for a star not reduced for want of an input, warning 3: the
// parameters computed from the indices alone are no results either).
// Returned: out (genevaresultcount values).
void genevaresultvalues(const stargenevainfo& star, double* out);

}  // namespace quorvel
