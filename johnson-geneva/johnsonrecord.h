// The Johnson star record, its reset, and the reading of one line of a Johnson star file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/numbers.h"
#include "common/starfields.h"
#include "common/tables.h"
#include "johnson-geneva/errmessagegeneva.h"
#include "tables/tableformat.h"

namespace quorvel {

// Calibrations of the Johnson colours (the "Calibration" group of the Johnson tab).
enum ubvcalibration : std::int32_t { calbessel1998 = 0, calramirez2005 = 1 };

// The six colours, in the order in which the relations are evaluated and reported.
enum ubvcolour : int { colourbv = 0, colourvr, colourvi, colourvj, colourvh, colourvk };
inline constexpr int ubvcolourcount = 6;
// The bit of log g in starUBVinfo::outofbounds, after the six colours.
inline constexpr int ubvloggbit = ubvcolourcount;

// "B-V", "V-R", "V-I", "V-J", "V-H", "V-K", indexed by ubvcolour.
extern const std::array<const char*, ubvcolourcount> ubvcolournames;

// Estimated spectral type: class letter and subclass, e.g. "G2".
struct sptypinfoubv {
    std::string sptype;
};

// The five warnings with their texts stored, none raised.
errmessagegeneva freshgenevawarnings();

// One star in Johnson photometry. Numbers are single precision; 9999 means "no value".
// A record begins zeroed (a dwarf, Bessel 1998, no warning raised).
struct starUBVinfo {
    std::string name;            // star name (file input)
    bool endoffile = false;      // set when the line just read was the file's last
    float feh = 0.0f;            // [Fe/H], input of the Ramirez 2005 relations
    float bmag = 0.0f;           // B magnitude (file input)
    float vmag = 0.0f;           // V
    float rmag = 0.0f;           // R
    float imag = 0.0f;           // I
    float jmag = 0.0f;           // J
    float hmag = 0.0f;           // H
    float kmag = 0.0f;           // K
    float extra = 0.0f;          // ninth input column; read, not used
    float ebv = novalue;         // E(B-V); 9999: none given, no dereddening
    bool ebvunreadable = false;  // an E(B-V) was given but is not a number
    float bv = 0.0f;             // B-V
    float vr = 0.0f;             // V-R
    float vj = 0.0f;             // V-J
    float vh = 0.0f;             // V-H
    float vi = 0.0f;             // V-I
    float vk = 0.0f;             // V-K
    float teff = 0.0f;           // Teff from B-V [K]; also the Teff sptypubv reads
    float radius = 0.0f;         // radius [solar radii] from B-V (Bessel 1998)
    float logg = 0.0f;           // log g from B-V (Bessel 1998)
    float teffvi = 0.0f;         // Teff from V-I [K]
    float teffvk = 0.0f;         // Teff from V-K [K]
    float teffvr = 0.0f;         // Teff from V-R [K] (Ramirez 2005)
    float teffvj = 0.0f;         // Teff from V-J [K] (Ramirez 2005)
    float teffvh = 0.0f;         // Teff from V-H [K] (Ramirez 2005)
    // The intrinsic colours the relations were given, by ubvcolour (reduceubv).
    std::array<float, ubvcolourcount> colour0 = {novalue, novalue, novalue,
                                                 novalue, novalue, novalue};
    float teffcombined = novalue;   // Teff (combined) [K] (combineubv)
    float eteffcombined = novalue;  // its error [K]
    std::uint8_t combined = 0;      // colours in the combined Teff (bit ubvcolour)
    std::uint8_t outofrange = 0;    // colours outside their relation's range
    std::uint8_t outoflimits = 0;   // colours outside the input limits (no Teff)
    // Results outside the physical bounds, made no value (reduceubv): bit ubvcolour for the
    // colour's Teff, bit ubvloggbit for log g; beyondbounds holds what the relations gave
    // (the Teffs by ubvcolour, then log g).
    std::uint8_t outofbounds = 0;
    std::array<float, ubvcolourcount + 1> beyondbounds = {novalue, novalue, novalue, novalue,
                                                          novalue, novalue, novalue};
    sptypinfoubv sptyp;                        // estimated spectral type
    std::int32_t calibration = calbessel1998;  // 0 Bessel 1998, 1 Ramirez 2005, other: none
    std::int32_t giant = 0;                    // 0 dwarf, 1 giant
    errmessagegeneva warnings = freshgenevawarnings();  // 3 (file reader), 6 to 14 (reduceubv)
};

// The colour and the temperature of a colour, by ubvcolour.
float& ubvcolourvalue(starUBVinfo& star, int colour);
float ubvcolourvalue(const starUBVinfo& star, int colour);
float ubvtemperature(const starUBVinfo& star, int colour);

// Resets a record before a file star is read.
//
// Given:     star
// Returned:  star  name and sptype empty, endoffile false; feh, ebv, the six colours and
//                  intrinsic colours, the six temperatures, radius, logg, the combined
//                  Teff and its error, beyondbounds 9999; ebvunreadable false; the colour
//                  masks empty.
//                  Magnitudes, extra, calibration, giant and warnings are not touched.
void initstarubv(starUBVinfo& star);

// The reader state of a Johnson star file: the line reader's record (the output
// file name in outfilename; header, extravalues and extraheader are not used).
using dateiinfoUBV = dateiinfo;

// Reads input line info.linenr of a Johnson star file into a star.
//
// Given:     info    filename, linenr (line 1 is the header)
//            reader  optional open reader of the same file, for streaming runs
// Returned:  info    fields as read, linenr, pendingsteps, endoffile as the line reader
//                    leaves them
//            star    name (column 1); bmag, vmag, rmag, imag, jmag, hmag, kmag, extra
//                    (columns 2 to 9) read with readnumericfield: a column without a
//                    number (empty, no digit, or not one number) is no value (9999) and
//                    raises warning 3; endoffile set when the line was the file's last
// Columns 10 to 15 are not stored; reducefilestarubv takes [Fe/H] from column 10 and
// E(B-V) from column 11.
void readstarlineubv(dateiinfoUBV& info, starUBVinfo& star);
void readstarlineubv(dateiinfoUBV& info, starUBVinfo& star, linereader& reader);

// Cleans the fields of the line just read and fills the star from them, as
// readstarlineubv does after reading.
void readubvfields(dateiinfoUBV& info, starUBVinfo& star);

// The fields of a Johnson star-file line that are read with readnumericfield alone, and of
// which only the kind and the single-precision value are used (bit f - 1 for field f): the
// magnitudes and the ninth column (2 to 9), [Fe/H] (10) and E(B-V) (11).
inline constexpr std::uint32_t ubvnumberfields = 0x7FEu;
inline constexpr std::uint32_t ubvsinglefields = ubvnumberfields;

// readubvfields with some fields already read (a typed table column).
//
// Given:     info     fields (a field in numbers.mask has an empty text), endoffile
//            numbers  numbers.value[f - 1] for each field f in numbers.mask, as
//                     readnumericfield reads its text (only kind and value are used)
// Returned:  star     as readubvfields fills it from the fields with their texts
void readubvfields(dateiinfoUBV& info, const fieldnumbers& numbers, starUBVinfo& star);

}  // namespace quorvel
