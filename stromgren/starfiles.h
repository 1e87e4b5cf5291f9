// Strömgren star files: reading one input line into a star, writing one result line.
#pragma once

#include <stdexcept>
#include <string>

#include "common/batchio.h"
#include "common/tables.h"
#include "stromgren/starrecord.h"
#include "tables/tableformat.h"

namespace quorvel {

// The fixed header text of a Strömgren result file (the calibration columns follow it).
extern const char* const starfileheader;

// The header line of a result file, without its line end: starfileheader, the names of
// the calibration columns of the run (extraheader) and one more comma, so that it has as
// many fields as every star's line (appendstarline): each name followed by a comma, then
// one empty field more, as the lines end in two commas.
std::string starfileheaderline(const std::string& extraheader);

// Luminosity class code of a class text (I 10, Ib 11, Iab and I-II 12, Ia 13, II 20,
// II-III 23, III 30, III-IV 34, IV 40, IV-V 45, V 50; 0 when nothing matches). The class
// patterns are tried in the order I, V, IV, II, III, IV-V, III-IV, II-III, I-II, Ia, Ib,
// Iab and the last one found wins; a pattern found only right after another "I" does
// not count.
int lumclasscodeof(const std::string& lumclass);

// Spectral type from a star-file field: trimmed; accepted when it begins with B, A, F,
// G, K or M; split into sptype (two characters) and lumclass (the rest) with its code.
// A rejected or empty text leaves the spectral type of the record untouched.
void readsptype(const std::string& field, sptypinfo& sptyp);

// Whether an input error of a Strömgren star is known. An error larger in size than the
// whole range that checkinputlimits accepts for its index says nothing about the star
// (one standard deviation would span every value a star may have), so it is unknown, as
// an error without a number is: the errors of the results it moves are then no value
// rather than numbers scaled by it.
//
// Given:     index  0 V, 1 (b-y), 2 m1, 3 c1, 4 Hβ
//            error  the error as read (the 9999 marker is no value)
// Returned:  true when 0 <= error and error is at most 22 (V), 1.6 ((b-y)), 2.8 (m1),
//            3.7 (c1) or 1.5 (Hβ); false for the marker, a negative error and an index
//            outside 0..4.
bool inputerrorknown(int index, long double error);

// Reads input line info.linenr into a star that the caller has just reset.
//
// Given:     info       filename, linenr (line 1 is the header)
//            reader     optional open reader of the same file, for streaming runs
// Returned:  star       name, V, (b-y), m1, c1, Hβ and their errors, spectral type,
//                       parallax, its error, v sin i, each field read by readnumericfield.
//                       An index (V, (b-y), m1, c1) or Hβ without a number is no value
//                       (9999); an error without a number, or one that is not known by
//                       inputerrorknown, is unknown (9999). Warning 21 for an index without a
//                       number, and for an Hβ, parallax, error of the parallax or v sin i that
//                       holds something other than a number (digits that do not make one); warning
//                       22 for an error of V, (b-y), m1, c1 or Hβ that is unknown. No parallax is
//                       0, not used; an error of the parallax without a number, or a negative one,
//                       is unknown (9999), and the parallax is then not used (warning 30); no v sin
//                       i is 9999, no rotation correction. Hβ is estimated from the spectral type
//                       when it has no number or lies outside 2.0..3.5; endoffile set when the line
//                       was the last one
//            info       fields, linenr, pendingsteps, endoffile as the line reader leaves them
void readstarline(dateiinfo& info, starinfo& star);
void readstarline(dateiinfo& info, starinfo& star, linereader& reader);

// Fills a star from the fields of the line just read (info.fields, info.endoffile), as
// readstarline does after reading.
void readstarfields(const dateiinfo& info, starinfo& star);

// readstarfields with the fields in numbers.mask already read (a typed table column):
// numbers.value[f - 1] is taken for field f as readnumericfield would read its text.
// Numeric fields: 2 to 11 and 13 to 15 (starnumberfields); of the errors of V, (b-y), m1, c1
// and Hβ (fields 3, 5, 7, 9, 11) the number is read too, of the others only the kind and
// the single-precision value (starsinglefields).
inline constexpr std::uint32_t starnumberfields = 0x7FFFu & ~(1u << 0) & ~(1u << 11);
inline constexpr std::uint32_t starsinglefields =
    starnumberfields & ~((1u << 2) | (1u << 4) | (1u << 6) | (1u << 8) | (1u << 10));
void readstarfields(const dateiinfo& info, const fieldnumbers& numbers, starinfo& star);

// Appends the result line of a star to `out`, without its line end: 30 fields each
// followed by a comma, then the calibration groups (info.extravalues), empty fields up to
// the number of calibration columns of info.extraheader (a star that was not reduced has
// no group values), then one more comma. The file run builds its output blocks with it.
void appendstarline(std::string& out, const starinfo& star, const dateiinfo& info);

// The 30 fields of a star's result line before the calibration groups, given to a field
// writer (linefields or binaryrow).
template <class Fields>
void putstarfields(Fields& out, const starinfo& star);

}  // namespace quorvel
