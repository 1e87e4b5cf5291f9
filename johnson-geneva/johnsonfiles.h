// Result files of the Johnson file run: the header line and one star's line.
#pragma once

#include <string>

#include "johnson-geneva/johnsonrecord.h"

namespace quorvel {

// The header line of a Johnson result file, without its line end: "Name", the seven
// magnitudes, the six colours, one "Teff(colour)" column per colour the calibration
// gives (Bessel 1998: B-V, V-I, V-K; Ramirez 2005: all six) named with the calibration,
// "logg", "Radius", "Spec. Type", "Warnings", "Teff (combined)", "e(Teff combined)";
// every name followed by a comma.
std::string ubvfileheader(int calibration);

// One star's line of a Johnson result file, without its line end: the fields of the
// header, each followed by a comma. Magnitudes, colours, log g and radius in fixed
// 7.4, temperatures in fixed 7.0; a number whose text holds "9999" is "NA". The spectral
// type and the raised warnings (genevawarningline: in the order 1 to 17) as texts; then
// the combined Teff and its error in fixed 7.0.
std::string formatubvline(const starUBVinfo& star, int calibration);
// The same fields given to a field writer (linefields or binaryrow).
template <class Fields>
void putubvfields(Fields& out, const starUBVinfo& star, int calibration);

// Forms the colours of a file star from its magnitudes: B-V, V-R, V-I, V-J, V-H, V-K,
// each only when neither of its magnitudes holds the no-value marker 9999 (otherwise
// the colour keeps its value, 9999 after initstarubv).
void ubvcoloursfrommagnitudes(starUBVinfo& star);

// Spectral type of a file star: from the combined temperature when there is one;
// otherwise from the temperature of the first colour measured (not 9999) among those the
// calibration types a star by (Bessel 1998: B-V, V-I; Ramirez 2005: B-V, V-R, V-I, V-J,
// V-H, V-K); none when no such colour is measured.
void sptypfilestarubv(starUBVinfo& star);

// Reads the line just read into a star and reduces it: the per-star work of a Johnson
// file run.
//
// Given:     info  the fields of the line (the line reader's record)
//            star  calibration and giant of the run (other fields are reset here)
//            ebv   E(B-V) for a star whose column 11 is empty (9999: none)
// Returned:  star  reset (initstarubv, warnings cleared), read (readubvfields), [Fe/H]
//                  from column 10 (0 when empty or 9999; 9999 and warning 3 when it
//                  holds digits that are not one number), E(B-V) from column 11 (the
//                  run's ebv when empty or 9999; ebvunreadable and warning 3 when it
//                  holds digits that are not one number), colours from the magnitudes,
//                  reduceubv with the input limits (and the physical bounds, warnings 6
//                  to 14), spectral type (sptypfilestarubv).
void reducefilestarubv(dateiinfoUBV& info, starUBVinfo& star, float ebv);

// reducefilestarubv of a star whose fields in numbers.mask (of ubvnumberfields) are given
// already read, as readubvfields(info, numbers, star) takes them: the same star as from
// the fields with their texts.
void reducefilestarubv(dateiinfoUBV& info, const fieldnumbers& numbers, starUBVinfo& star,
                       float ebv);

}  // namespace quorvel
