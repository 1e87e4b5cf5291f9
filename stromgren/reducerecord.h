// One Strömgren record reduced: a star-file line, a table row or the numbers of one star
// read into a star and reduced with every ticked calibration group. The one routine by
// which the file run, the Python module and its Dask entry reduce a star, and the named
// result values the array front ends return.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/records.h"
#include "common/tables.h"
#include "stromgren/filerun.h"
#include "stromgren/filestar.h"
#include "stromgren/starrecord.h"

namespace quorvel {

// The inputs of one star as an array front end holds them: NaN (or infinity, or a value
// beyond single precision) for no value.
struct stromgrennumbers {
    double v = 0.0, by = 0.0, m1 = 0.0, c1 = 0.0, hbeta = 0.0;
    std::array<double, 5> errors{};  // of V, (b-y), m1, c1, Hβ
    double parallax = 0.0, eparallax = 0.0, vsini = 0.0;
    const std::string* sptype = nullptr;  // null: no spectral type column
};

// How records are reduced: the run's groups and settings, and the rules in which the two
// kinds of front end differ (each pinned by the tests of its front end). Made by
// filerecordsettings or arrayrecordsettings.
struct stromgrenrecordsettings {
    filerunsettings run;            // groups, reduction settings, deredden
    filerunsettings withouterrors;  // the same without error calculation
    // With errorcalc, a star none of whose five error fields holds anything is reduced
    // without error calculation (its errors no value, no warning 22) and counted
    // (stromgrenrecordresult::withouterrors): the file run. Otherwise it is reduced with
    // errorcalc, its unknown errors making the result errors no value.
    bool withouterrorsifnone = true;
    // Warning 22 of a star reduced without error calculation is cleared (a result file
    // does not write it, and the summary does not count it): the file run. The array
    // front ends keep it in the warning mask.
    bool clearerrorwarning = true;
    // Of stromgrennumbers: an unknown error raises warning 22 only when error values were
    // given at all (the array front ends' errors argument).
    bool errorsgiven = true;
};

// The settings of a file run (groups, reduction settings, deredden of run).
stromgrenrecordsettings filerecordsettings(const filerunsettings& run);
// The settings of an array run: errorsgiven as the caller was handed error values.
stromgrenrecordsettings arrayrecordsettings(const filerunsettings& run, bool errorsgiven);

// How the reduction of a record ended.
enum class recordstatus : unsigned char {
    reduced,        // within the input limits, reduced with every ticked group
    outoflimits,    // outside the input limits (warning 23), not reduced
    nocalibration,  // within the limits, but no group ticked: not reduced
};

// The outcome of one record.
struct stromgrenrecordresult {
    recordstatus status = recordstatus::reduced;
    // Reduced without error calculation because none of its error fields holds a number
    // (withouterrorsifnone).
    bool withouterrors = false;
    // Every group's values; a star that was not reduced has its ticked groups, none
    // evaluated (empty columns, no values).
    filestargroups groups{};
};

// Reduces one record of a star file or table.
//
// Given:     info      the fields of the line (dateiinfo.fields), endoffile
//            numbers   the fields handed over already read (runsystem::reducenumbers), or
//                      null
//            settings  groups, reduction settings and rules
// Returned:  star      reset, read by readstarfields and reduced by reducefilestar when it
//                      passes checkinputlimits (warning 23 otherwise); name, scratch and
//                      the other members initstar keeps are those the record held
//            result    status, groups
void reducestromgrenrecord(const dateiinfo& info, const fieldnumbers* numbers,
                           const stromgrenrecordsettings& settings, starinfo& star,
                           stromgrenrecordresult& result);

// Reduces the numbers of one star, as reducestromgrenrecord does the fields of a line.
//
// Given:     x         the inputs (readstarnumbers)
//            settings  groups, reduction settings and rules
// Returned:  star      a fresh record (as starinfo{}), read by readstarnumbers, reduced
//            result    status, groups
void reducestromgrenrecord(const stromgrennumbers& x, const stromgrenrecordsettings& settings,
                           starinfo& star, stromgrenrecordresult& result);

// Fills a star from the numbers of an array front end: the twin of readstarfields.
//
// Given:     x            the inputs
//            errorsgiven  error values were given (unknown ones raise warning 22)
//            star         a fresh record with deredden and noerrorcalc set
// Returned:  star         V, (b-y), m1, c1 (no value with warning 21 when not finite or
//                         beyond single precision), Hβ (no value when not given; estimated
//                         from the spectral type when it has none or lies outside 2.0..3.5),
//                         the errors (unknown, 9999, when not given or not known by
//                         inputerrorknown), parallax (0 when not given), its error (unknown
//                         when not given or negative), v sin i (9999 when not given), the
//                         spectral type (readsptype)
void readstarnumbers(const stromgrennumbers& x, bool errorsgiven, starinfo& star);

// Whether a reduced record raised any warning (what the run's summary counts).
bool recordwarned(const starinfo& star);
// Whether a record has no Teff: not reduced, or no ticked group gave one.
bool recordwithoutteff(const stromgrenrecordresult& result);

// ---------------------------------------------------------------------------------------
// The results of a record as the array front ends return them.

// The keys of the calibration groups (indexed by calibgroup).
extern const std::array<const char*, groupcount> groupkeys;

// A numeric result column taken from the star record: its name, its member and its unit
// (as astropy writes units).
struct stromgrenresultcolumn {
    const char* name;
    float starinfo::*member;
    const char* unit;
};
// The sixteen record values first among the numeric results, in their order.
inline constexpr std::size_t stromgrenrecordcount = 16;
extern const std::array<stromgrenresultcolumn, stromgrenrecordcount> stromgrenrecordcolumns;

// The ticked groups of a run in the order of their columns.
std::vector<int> tickedgroups(const filerunsettings& run);

// The names of the numeric results: the sixteen record values, then teff_, e_teff_,
// logg_ and e_logg_ with the key of each ticked group.
std::vector<std::string> stromgrenresultnames(const std::vector<int>& ticked);
// Their units, in the same order (K, K, dex(cm / s2) and dex for each group).
std::vector<std::string> stromgrenresultunits(const std::vector<int>& ticked);

// The numeric results of a record in the order of stromgrenresultnames (NaN for no
// value; r0 = 0 is no distance; a group not evaluated has no values).
// Returned: out (stromgrenrecordcount + 4 per ticked group values).
void stromgrenresultvalues(const starinfo& star, const stromgrenrecordresult& result,
                           const std::vector<int>& ticked, double* out);

// The region code of a record (1 to 8; 0 when not classified).
std::int32_t stromgrenregioncode(const starinfo& star);

// The warning mask of a record: bit n for warning n raised.
std::uint32_t stromgrenwarningmask(const starinfo& star);

}  // namespace quorvel
