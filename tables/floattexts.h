// Float texts: the shortest decimal text of a stored value, and the number that text reads
// back as, found without writing it.
#pragma once

#include <string>

#include "common/starfields.h"

namespace quorvel {

// Shortest decimal text that reads back as the same value (no exponent), as the star
// files take numbers; empty for a value that is not finite.
std::string exactdecimal(double value);
std::string exactdecimal(float value);
// exactdecimal written at `out` (end: the end of the room, 512 bytes hold any value); the
// position after the text, or `out` for a value that is not finite or does not fit.
char* appendexactdecimal(double value, char* out, char* end);
char* appendexactdecimal(float value, char* out, char* end);

// What readnumericfield gives for the text exactdecimal writes for a finite value, without
// the text: the shortest digits of the value as an integer n and a count of decimals d,
// then n / 10^d in extended precision, the one correctly rounded division by which
// parsenumber reads a plain decimal of at most 19 digits. A value whose digits are not
// found that way (zero, very small or large magnitudes, doubles) is read from its text.
void readexactvalue(float value, fieldvalue& out);
void readexactvalue(double value, fieldvalue& out);

// readexactvalue where only the kind and the single-precision value are read: out.number is
// then the value itself rather than the text's number in extended precision. For
// 2^-9 <= |value| < 2^22 the text's number rounds to the value itself. With
// 2^e <= |value| < 2^(e+1), the midpoints between the value and its neighbours are
// multiples of 2^(e-25) and are held exactly in extended precision; the text has at most 11
// decimals there, so unless it is a midpoint it lies at least 10^-11 2^(e-25) > 2^(e-63)
// from each, farther than extended precision rounds it (at most 2^(e-63) below 2^(e+1)):
// its number stays between the midpoints. A text that is a midpoint belongs to an even
// value, to which the tie rounds. Other values take readexactvalue.
void readsinglevalue(float value, fieldvalue& out);

}  // namespace quorvel
