// One star of a Strömgren file run, reduced with every ticked calibration group: the
// group values as numbers and as the text of the result line's calibration columns.
#pragma once

#include <array>
#include <string>

#include "stromgren/filerun.h"
#include "stromgren/starrecord.h"

namespace quorvel {

// The values of one calibration group of a file star. A value or error that the group
// did not compute is the no-value marker 9999 (written "NA").
struct groupvalues {
    bool ticked = false;     // the group was asked for: its four columns are written
    bool evaluated = false;  // the group applies to the star's region (Ribas 1997 and
                             // Balona 1994 only in the regions msb0a0 to msf0g2); a
                             // ticked group that does not apply writes four empty columns
    float teff = novalue;
    float errteff = novalue;
    float logg = novalue;
    float errlogg = novalue;
};

// The groups of a file star, indexed by calibgroup (the order of their columns).
using filestargroups = std::array<groupvalues, groupcount>;

// The calibration columns of a result line: for each ticked group in the order of
// calibgroup, Teff (7.0), e(Teff) (7.0), log g (7.4) and e(log g) (7.4), each followed
// by a comma, "NA" for a text holding "9999"; a group not evaluated gives four empty
// columns.
std::string formatgroups(const filestargroups& groups);
// The same columns given to a field writer (linefields or binaryrow).
template <class Fields>
void putgroups(Fields& out, const filestargroups& groups);

// Reduces one star read from a file with every ticked group, in the manner of a file
// run (errors from the five perturbed passes when errorcalc is set).
//
// Given:     star      a star read by readstarline that passed checkinputlimits
//            settings  groups and reduction settings (at least one group ticked)
// Returned:  star      the nominal results of the last group, errors, warnings
//            groups    every group's values (formatgroups gives the text of their columns)
// A group whose engine does not serve the star's region (Moon 1985 in regions 5, 7 and 8;
// uvbybeta and Castelli 1997 in 7 and 8) shows the dereddening's own Teff and log g, in
// the error passes too, never those of a group evaluated before it, with warning 29. A
// group's results outside the physical bounds are no value (warning 28), and so are their
// errors; the warnings and notes of every group stay with the star.
// With teffrecheck, a star whose type estimated from Teff points to another region is
// reduced again there from its values as read (the given star with that type): the
// result is that of the star read with the estimated type and useinputsptyp, and a value
// the repeated reduction does not compute is no value.
void reducefilestar(starinfo& star, const filerunsettings& settings, filestargroups& groups);

}  // namespace quorvel
