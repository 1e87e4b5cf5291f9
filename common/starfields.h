// Cleaning and conversion of the numeric fields of star files.
#pragma once

#include <string>
#include <string_view>

#include "common/numbers.h"
#include "common/tables.h"

namespace quorvel {

// What a numeric field of a star file or an input box holds.
//   number      a number, read as written or after the cleaning below
//   missing     no value: nothing usable: empty, or no digit at all (".", "-.", "n/a", "NaN",
//               "--", "inf", "x.yz")
//   notanumber  digits, but not one number ("7,4", "5.6.5", "0x1p3", "<5.3"), or a
//               number beyond single precision ("1e400")
enum class fieldkind { number, missing, notanumber };

// A numeric field as read: value is the number in single precision and number the same
// number in extended precision when kind is fieldkind::number; both are the no-value
// marker 9999 otherwise (never 0).
struct fieldvalue {
    float value = novalue;
    long double number = novalue;
    fieldkind kind = fieldkind::missing;
};

// Reads one numeric field, the same way for every photometric system and front end.
//
// Given:     text   the field as it stands in the file or box (UTF-8)
// Returned:  the field's value and kind:
//            1. The Unicode minus sign U+2212 counts as "-".
//            2. A text that is a number as it stands (see parsenumber: optional leading
//               blanks, sign, digits with one optional ".", optional exponent) is taken
//               as written, exponent included.
//            3. Otherwise the characters around the number are dropped: blanks (space,
//               tab, CR, LF) and quotes (' and ") at either end, and after the number the
//               flag characters ":", "*", "!", "?" and "#". When what is left is a number
//               it is taken. Nothing is ever dropped from inside the number, so "7,4" or
//               "5.6.5" is not a number.
//            4. A field without any digit is no value; a field with digits that is still
//               not a number, or whose value does not fit single precision, is not a
//               number. Both leave the value at 9999.
fieldvalue readnumericfield(std::string_view text);

}  // namespace quorvel
