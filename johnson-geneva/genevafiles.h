// Geneva star files: reading one input line into a star, writing one result line.
#pragma once

#include <string>

#include "common/batchio.h"  // outputerror
#include "common/tables.h"
#include "johnson-geneva/genevastar.h"
#include "tables/tableformat.h"

namespace quorvel {

// The reader state of a Geneva star file: the line reader's record (the output file
// name in outfilename, the result header in header; extravalues and extraheader are
// not used).
using dateiinfogeneva = dateiinfo;

// The header line of a Geneva result file, without its line end.
extern const char* const genevafileheader;

// Reads input line info.linenr of a Geneva star file into a star just reset with
// initstargeneva.
//
// Given:     info    filename, linenr (line 1 is the header)
//            reader  optional open reader of the same file, for streaming runs
// Returned:  info    fields as read, linenr, pendingsteps, endoffile as the line reader
//                    leaves them
//            star    name (column 1, as read); uband, vband, b1band, b2band, v1band,
//                    gband (columns 2 to 7), eb2v1 (column 8, 0 when blank), feh (column
//                    9), read with readnumericfield: a column without a number (empty, no
//                    digit, or not one number) is no value (9999) and raises warning 3;
//                    endoffile set when the line was the file's last
// Columns 10 to 15 are read and not used.
void readstarlinegeneva(dateiinfogeneva& info, stargenevainfo& star);
void readstarlinegeneva(dateiinfogeneva& info, stargenevainfo& star, linereader& reader);

// Cleans the fields of the line just read and fills the star from them, as
// readstarlinegeneva does after reading.
void readgenevafields(dateiinfogeneva& info, stargenevainfo& star);

// The fields of a Geneva star-file line that are read with readnumericfield alone when they
// are not blank (bit f - 1 for field f): the six indices (2 to 7), E(B2-V1) (8) and [M/H]
// (9), each in extended precision. A blank E(B2-V1) is no reddening; a table hands over no
// number for it, so that it is read from its text.
inline constexpr std::uint32_t genevanumberfields = 0x1FEu;

// readgenevafields with some fields already read (a typed table column).
//
// Given:     info     fields (a field in numbers.mask has an empty text), endoffile
//            numbers  numbers.value[f - 1] for each field f of genevanumberfields in
//                     numbers.mask, as readnumericfield reads its text; the other fields
//                     are read from their texts
// Returned:  star     as readgenevafields fills it from the fields with their texts
void readgenevafields(dateiinfogeneva& info, const fieldnumbers& numbers, stargenevainfo& star);

// Reduces a star read from a file: nothing when an index, E(B2-V1) or [M/H] has no
// value (9999); otherwise warning 2 when B2 - V1 - E(B2-V1) > 0.5 (the limit of the
// single-star page), or, unless warning 3 is raised, callgeneva and sptypgeneva.
void reducegenevafilestar(stargenevainfo& star);

// The result line of a star, without its line end: name, U, V, B1, B2, V1, G, E(B2-V1),
// spectral type, d, m2, X, Y, Z, d(V1-G), pT, pG, Teff, e(Teff), logg, e(logg), Fe/H,
// e(Fe/H), the texts of the raised warnings (1 to 17), each followed by a comma: the
// fields of the header line (genevafileheader).
// Numbers in fixed notation at least seven characters wide: Teff and e(Teff) without
// decimals, pG with three, all others with four; a number whose text contains "9999"
// is written "NA".
std::string formatstarlinegeneva(const stargenevainfo& star);
// The same fields given to a field writer (linefields or binaryrow).
template <class Fields>
void putgenevafields(Fields& out, const stargenevainfo& star);

}  // namespace quorvel
