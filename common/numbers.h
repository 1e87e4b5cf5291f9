// Number conversion and fixed-point formatting shared by every box, table and star file:
// every parser and formatter of the core.
//
// Most routines have a fast route beside the general conversion of the C++ library
// (std::from_chars, std::to_chars, strtold). A fast route gives the general conversion's
// result bit for bit, never a value close to it: each says below why its arithmetic is
// exact or correctly rounded, the publication the argument rests on, and the test that
// checks it against the general conversion (tests/common/test_numbers.cpp, on random
// values with a fixed seed and at the edges of its range). The program
// quorvel_check_floattexts (bench/check_floattexts.cpp) checks the float-text routines on
// every single-precision value of 2^-9 <= |x| < 2^22.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

struct fieldvalue;  // common/starfields.h

// The no-value marker of every numeric field and of the region.
inline constexpr float novalue = 9999.0f;

// A record value as an array or a table column of the record routines shows it: NaN for the
// no-value marker and for a value that is not finite, else the value.
inline double arrayvalue(double value) {
    return (value == novalue || !std::isfinite(value)) ? std::numeric_limits<double>::quiet_NaN()
                                                       : value;
}

// The single-precision value of an array or table input: false, with field untouched,
// when x is NaN, infinite or beyond single precision (the caller then sets no value).
inline bool tosingle(double x, float& field) {
    if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<float>::max()) return false;
    field = static_cast<float>(x);
    return true;
}

// ---------------------------------------------------------------------------------------
// Powers of ten.

// 10^0 .. 10^(N-1) in type T, each computed by multiplying by 10, which is exact as long as
// 10^k is: 10^k = 2^k 5^k is exact in a binary type while 5^k fits its significand.
template <class T, int N>
struct powersoften {
    T value[N];
    constexpr powersoften() : value{} {
        T p = 1;
        for (int k = 0; k < N; ++k, p *= 10) value[k] = p;
    }
    constexpr T operator[](int k) const { return value[k]; }
};

// The one table of each type, used by every route below:
//   tensinteger   10^0 .. 10^9 (< 2^32)
//   tensdouble    10^0 .. 10^22, exact in double (5^22 < 2^53)
//   tensextended  10^0 .. 10^27, exact in extended precision (5^27 < 2^64)
inline constexpr powersoften<std::uint32_t, 10> tensinteger{};
inline constexpr powersoften<double, 23> tensdouble{};
inline constexpr powersoften<long double, 28> tensextended{};
static_assert(tensdouble[22] == 1e22 && tensextended[27] == 1e27L && tensinteger[9] == 1000000000u);

// n 10^scale (n < 2^64, -27 <= scale <= 27) correctly rounded to extended precision.
//
// Exact route: n and 10^|scale| are exact in the 64-bit significand (tensextended), so the
// one IEEE multiplication or division rounds the exact value n 10^scale once, correctly
// (to nearest, ties to even): the value strtold and std::from_chars give for the decimal.
// Reference: W. D. Clinger, "How to read floating point numbers accurately", PLDI 1990,
// the fast path (there for double: 53 bits and 10^22).
// Checked by: FastConversions.AgreeWithTheGeneralConversions,
// Numbers.ShortDecimalsAreCorrectlyRounded.
inline long double shortdecimal(std::uint64_t n, int scale) {
    static_assert(std::numeric_limits<long double>::digits >= 64);
    const auto m = static_cast<long double>(n);
    return scale < 0 ? m / tensextended[-scale] : m * tensextended[scale];
}

// n / 10^d (n <= 2^53, 0 <= d <= 22) correctly rounded to double: Clinger's fast path
// itself, n and 10^d exact doubles (tensdouble) and one correctly rounded division.
// Reference: Clinger 1990 (as above).
// Checked by: Numbers.ShortDecimalsAreCorrectlyRounded (against std::from_chars).
inline double shortdecimaldouble(std::uint64_t n, int d) {
    return static_cast<double>(n) / tensdouble[d];
}

// Stores a value in single precision; a value that is not finite, or that overflows
// single precision, is stored as the no-value marker 9999.
inline void storevalue(float& field, long double value) {
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        field = novalue;
    } else {
        field = static_cast<float>(value);
    }
}

// 10 to the power x in extended precision. exp10l is several times faster than
// powl(10, x); both are exact to within the last bit of extended precision, and the
// single-precision values stored from them are the same.
inline long double pow10l(long double x) {
    return exp10l(x);
}

// v rounded to single precision, when every value within margin of it rounds to the same
// finite float below the largest (rounding is monotonic, so the two ends decide): for a
// result found in double precision with a bound on its error, whose extended evaluation
// lies within the margin too. False, with out unchanged, when the margin does not decide.
inline bool roundsdecided(double v, double margin, float& out) {
    const auto below = static_cast<float>(v - margin);
    const auto above = static_cast<float>(v + margin);
    if (below != above || !(std::fabs(above) < std::numeric_limits<float>::max())) return false;
    out = above;
    return true;
}

// Stores 10^x in single precision with storevalue's rule: the float storevalue(field,
// pow10l(x)) stores, found in double precision when that decides it (nearly always),
// otherwise from pow10l itself.
// The error bounds of the double route are stated in numbers.cpp (a margin of 2^-40 of
// the value); roundsdecided takes the route only when the whole margin rounds alike.
// Checked by: FastConversions.PowersOfTenStoreWhatTheExtendedPowerStores.
void storepow10(float& field, long double x);

// Stores q 10^x (q > 0) in single precision with storevalue's rule: the float
// storevalue(field, pow10l(log10l(q) + x)) stores, found in double precision when that
// decides it (nearly always), otherwise by that expression itself.
// The error bounds of the double route are stated in numbers.cpp (a margin of 2^-40 of
// the value); roundsdecided takes the route only when the whole margin rounds alike.
// Checked by: FastConversions.ScaledPowersOfTenStoreWhatTheExtendedFormulaStores.
void storescaledpow10(float& field, float q, long double x);

// The decimal logarithm of t rounded to single precision: the float
// static_cast<float>(log10l(t)) gives, found in double precision when that decides it
// (nearly always), otherwise from log10l itself.
// The error bounds of the double route are stated in numbers.cpp (a margin of 2^-40 of
// the value); roundsdecided takes the route only when the whole margin rounds alike.
// Checked by: FastConversions.LogarithmsRoundToTheFloatOfTheExtendedLogarithm.
float log10single(long double t);

// Converts a text to a number.
//
// Given:     text  optional leading blanks, an optional sign, decimal digits with an
//                  optional "." and fraction digits (at least one digit in all), and an
//                  optional exponent "E"/"e" with optional sign and at least one digit.
//                  The decimal separator is always "."; the locale plays no part.
//                  Nothing may follow the number, not even a blank.
// Returned:  the value in extended precision, correctly rounded, or nothing when the text
//            is not a number (the empty text included).
//
// Exact route: a text of at most 19 significant digits (an integer below 10^19 < 2^64) and
// a decimal exponent, after the point is moved, within +-27 is shortdecimal of its digits
// (Clinger's fast path in extended precision); any other text goes to std::from_chars. Both
// round the exact decimal value correctly, so the value is the same (strtold's).
// Checked by: FastConversions.AgreeWithTheGeneralConversions,
//             Numbers.ParsedTextsAreThoseOfStrtold.
std::optional<long double> parsenumber(std::string_view text);

// The value of a plain decimal text ([-]digits[.digits], no blanks, no exponent) whose
// digits form an integer of at most 2^53 with at most 22 decimals, correctly rounded to
// double: shortdecimaldouble of its digits (Clinger 1990, the fast path), the value
// std::from_chars gives. Nothing for any other text; general readers then take the slow
// route.
// Checked by: Numbers.ShortDecimalsAreCorrectlyRounded.
std::optional<double> plaindecimal(std::string_view text);

// The value of a text as a table or box reader takes it: the number, or 0 when the
// text is not a number (the empty text gives 0).
long double numberorzero(std::string_view text);

// A number field as pandas.to_numeric(errors="coerce") reads it (the reader of the Dask
// entry's star-file parts, tables/csvtable.h).
//
// Given:     f  the field: blanks (space, tab, LF, CR, VT, FF) around the number ignored, an
//               optional sign, decimal or exponent notation, inf, infinity and nan in any
//               case.
// Returned:  the value correctly rounded to double; a value too small for a double is 0 with
//            its sign and one too large is NaN; NaN for any other field (the empty one
//            included).
//
// Exact route: a plain decimal ([-]digits[.digits]) of at most 2^53 in its digits with at
// most 22 decimals is plaindecimal's one correctly rounded division (Clinger's fast path);
// any other field goes to std::from_chars, which rounds the exact decimal value correctly
// too, so the value is the same (std::from_chars') by either route. A field from_chars
// finds out of range is told apart by its exponent's sign, or without an exponent by
// whether a digit other than 0 precedes the point.
// Reference: W. D. Clinger, "How to read floating point numbers accurately", PLDI 1990, the
//            fast path; ISO C++ [charconv.from.chars] (from_chars rounds as strtod in the C
//            locale).
// Checked by: Numbers.NumbersAsPandasReadsThem (the forms and ends above),
//             Numbers.DecimalTextsAreThoseOfTheirDoubles (random decimals), and against
//             pandas.to_numeric itself by python/tests/test_dask.py
//             (test_block_splits_records_as_pandas_does).
double pandasnumber(std::string_view f);

// Formats a value in fixed w.d notation.
//
// Given:     value  the number (a float widens exactly)
//            w      minimum width; the text is padded on the left with blanks, never cut
//            d      decimals; the value is rounded to d decimals (ties to even), no
//                   exponent, no decimal point when d is 0
// Returned:  the text. A value that rounds to zero carries no minus sign; a value that
//            is not finite gives "NA".
std::string fixedformat(long double value, int w, int d);

// The "NA" rule: a formatted number whose text contains "9999" anywhere becomes "NA".
std::string narule(std::string text);

// fixedformat followed by the "NA" rule.
std::string fixedna(long double value, int w, int d);

// Appends fixedna(value, w, d) to `out` without building a string of its own (the
// result-line writers call it for every field of every star).
void appendfixedna(std::string& out, long double value, int w, int d);
// The same for a single-precision value (the stored result fields), by a shorter route;
// w at most 24 and d at most 6 (maxfloatfixedna characters at most).
//
// Exact route (appendfixedna of a float, of an extended value that a double holds with w
// <= 24, and putfixedna): with d <= 6 the value is scaled by 10^d in double. For a float
// the product is exact (24 significant bits times at most 14 of 5^d, the rest a power of
// two); for a double, it is exact when its rounding error, found exactly by a fused
// multiply-add (fma(v, 10^d, -v 10^d)), is zero (the error of a product is a double,
// Dekker 1971). Below 2^53 the exact product is rounded to an integer n, ties to even, by
// adding and taking away 2^52 in the default rounding mode, which is the rounding to d
// decimals std::to_chars makes of the exact value (the text fixedformat writes). n is
// split into its whole part and d decimals by division by constants (in splitfixed by a
// multiplication with a rounded-up reciprocal, see there). Larger products, d > 6 and
// inexact double products take std::to_chars.
// References: T. J. Dekker, "A floating-point technique for extending the available
//             precision", Numer. Math. 18 (1971) 224; IEEE 754-2008 (fusedMultiplyAdd).
// Checked by: FastConversions.AgreeWithTheGeneralConversions,
//             Numbers.FixedFieldsAreThoseOfToChars.
void appendfixedna(std::string& out, float value, int w, int d);
// A double as the extended-precision value it widens to.
inline void appendfixedna(std::string& out, double value, int w, int d) {
    appendfixedna(out, static_cast<long double>(value), w, d);
}

// The longest text appendfixedna gives for a float with w <= 24 and d <= 6 (the largest
// float has 39 digits before the point).
inline constexpr int maxfloatfixedna = 48;

// Writes fixedna(value, w, d) at dst, which has room for maxfloatfixedna characters
// (w <= 24, d <= 6); returns the end of what it wrote. For line writers that format many
// fields into one buffer.
char* putfixedna(char* dst, float value, int w, int d);

// The whole part and the decimals of the integer n of a fixed-point field with d decimals,
// for the usual field (d <= 4, n < 10^(4 + d), at most four digits on either side of the
// point). n < 10^8, so n / 10^d is (n * ceil(2^40 / 10^d)) >> 40 exactly (the excess of
// the multiplier adds less than n / 2^40 < 1 / 10^d to the quotient, too little to reach
// the next integer).
// Reference: T. Granlund, P. L. Montgomery, "Division by invariant integers using
//            multiplication", PLDI 1994.
// Checked by: Numbers.FixedFieldsAreThoseOfToChars (every n of each d).
struct fixedparts {
    std::uint32_t whole = 0, fraction = 0;
    // The "NA" rule of a result field: four 9s in a row, which in numbers of at most four
    // digits either side of the point (a run cannot cross it) means 9999 on one side.
    bool na() const { return whole == 9999 || fraction == 9999; }
};
inline fixedparts splitfixed(std::uint32_t n, int d) {
    static constexpr std::uint64_t reciprocal[] = {1ull << 40, 109951162778ull, 10995116278ull,
                                                   1099511628ull, 109951163ull};
    const auto whole = static_cast<std::uint32_t>((n * reciprocal[d]) >> 40);
    return {whole, n - whole * tensinteger[d]};
}

namespace fixedfields {

// The powers of the usual field (d <= 4), from the tables above.
inline constexpr const auto& powers = tensdouble;
inline constexpr const auto& tens = tensinteger;

// The number of the text of the integer n with d decimals (d <= 4), negative when asked
// (a value rounding to zero has no sign), as resultnumber reads it by one correctly
// rounded division (shortdecimaldouble, Clinger 1990); NaN for a text holding "9999".
// False for n >= 10^(4 + d), texts with more than four digits before the point. The
// number a fixed-point field of a result line stands for (fixednavalue,
// common/records.h) is this of the n that putfixedna rounds the value to.
// Checked by: TableNumbers.FixedFieldValuesAreThoseOfTheirTexts,
//             TableNumbers.FixedFieldValuesOfDoublesAreThoseOfTheirTexts.
inline bool decimalvalue(std::uint32_t n, int d, bool negative, double& out) {
    if (n >= 10000u * tens[d]) return false;
    if (splitfixed(n, d).na()) {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    const double x = shortdecimaldouble(n, d);
    out = negative && n != 0 ? -x : x;
    return true;
}

}  // namespace fixedfields

struct fixedfield {
    float value;
    int width;
    int decimals;
};

// Writes the fields of a result line one after the other, each followed by a comma. The
// field calls match those of binaryrow (common/records.h), so that one template
// writes a system's result line and its table row.
class linefields {
  public:
    explicit linefields(std::string& line) : line_(line) {}
    void number(float value, int width, int decimals) { numbers({{value, width, decimals}}); }
    // A run of fixed-point fields, formatted into the line's own storage.
    void numbers(std::initializer_list<fixedfield> fields) {
        const std::size_t at = line_.size();
        line_.resize(at + fields.size() * (maxfloatfixedna + 1));
        char* p = line_.data() + at;
        for (const fixedfield& f : fields) {
            p = putfixedna(p, f.value, f.width, f.decimals);
            *p++ = ',';
        }
        line_.resize(static_cast<std::size_t>(p - line_.data()));
    }
    void text(std::string_view field) {
        line_ += field;
        line_ += ',';
    }
    void text(std::string_view first, std::string_view second) {
        line_ += first;
        text(second);
    }
    // The field appendfixedna(value, width, decimals) writes for a double.
    void number(double value, int width, int decimals) {
        appendfixedna(line_, value, width, decimals);
        line_ += ',';
    }
    void empty() { line_ += ','; }
    void na() { line_ += "NA,"; }

  private:
    std::string& line_;
};

// ---------------------------------------------------------------------------------------
// Shortest float texts, the form in which table values become star-file fields.

// Shortest decimal text that reads back as the same value (no exponent), as the star
// files take numbers; empty for a value that is not finite.
//
// Exact route (a float of magnitude 2^-41 <= |x| < 2^22): x = M 2^-s (2 <= s <= 64). The texts
// that read back as x are the decimals within half a unit of x, (4M - 2) 2^-(s+2) to
// (4M + 2) 2^-(s+2) (4M - 1 below x at the bottom of a binade; the ends included when M is
// even, since a tie rounds to even). For d = 0, 1, 2, ... the integers n with n 10^-d in
// that interval are found with integer arithmetic (64 bits while they fit, then 128); the
// first d that holds one gives the shortest text (below 2^23 a unit is at most 1/2, so the
// fewest decimals are the fewest significant digits), and of its integers the one nearest
// to x 10^d. This is the shortest-then-nearest text of Steele & White and of Ryu, the one
// std::to_chars writes; the search here walks d directly instead of Ryu's tables. An exact
// tie between two nearest integers, and every other value (zero, subnormals, larger
// magnitudes, doubles), take std::to_chars.
// References: G. L. Steele, J. L. White, "How to print floating-point numbers accurately",
//             PLDI 1990; U. Adams, "Ryu: fast float-to-string conversion", PLDI 2018.
// Checked by: FloatTexts.ShortestFloatTextsAreThoseOfToChars,
//             Numbers.FloatTextsAgreeWithTheGeneralConversions, quorvel_check_floattexts.
std::string exactdecimal(double value);
std::string exactdecimal(float value);
// exactdecimal written at `out` (end: the end of the room, 512 bytes hold any value); the
// position after the text, or `out` for a value that is not finite or does not fit.
char* appendexactdecimal(double value, char* out, char* end);
char* appendexactdecimal(float value, char* out, char* end);

// The text std::to_chars gives for the double read from a plain decimal field (blanks
// around, a sign, digits with at most one point, at most 15 significant digits; the value
// pandasnumber reads), made from the field's digits without the double.
//
// Given:     f    the field
//            out  room for 64 characters
// Returned:  the length written to out; 0 for any other field (the caller formats the
//            number), and for a whole number whose fixed text would pass 15 digits.
//
// Exact route: a decimal D of n <= 15 significant digits is the shortest text of the double
// x nearest to it. Two different decimals of 15 significant digits in the decade of x lie at
// least 10^-14 of its lower end apart, and the doubles there at most 2^-52 < 10^-15 of its
// upper end (ten times the lower end) apart: both cannot round to x, so D is the only
// decimal of 15 or fewer digits that reads back as x, and its digits without leading and
// trailing zeros are the shortest digits of x (DBL_DIG = 15 = floor(52 log10 2)). What is
// left is std::to_chars' choice of notation: fixed, unless scientific is shorter. A whole
// number beyond 15 digits in fixed notation takes the double's exact value as its digits
// (to_chars' fixed text of a large value), not D's digits with zeros, so it is left to the
// caller.
// References: D. W. Matula, "In-and-out conversions", Commun. ACM 11 (1968) 47 (the digit
//             count for which decimal-to-binary-to-decimal is the identity); ISO C 5.2.4.2.2
//             (DBL_DIG); ISO C++ [charconv.to.chars] (the shortest text, the notation).
// Checked by: Numbers.DecimalTextsAreThoseOfTheirDoubles (against std::to_chars of the value
//             pandasnumber reads, on 20 000 random decimals of 1 to 15 digits and the ends).
std::size_t decimaltext(std::string_view f, char* out);

// What readnumericfield gives for the text exactdecimal writes for a finite value, without
// the text.
//
// Exact route: the shortest digits of the value as an integer n and a count of decimals d
// (exactdecimal's search), then shortdecimal(n, -d): the one correctly rounded division by
// which parsenumber reads that same text (Clinger 1990), so the number is the same bits.
// Values of 2^-9 <= |x| < 2^10 with at most four decimals are found quicker: the span of
// texts that read back as x is less than 2^-14 10^4 < 0.62 wide at the scale 10^4, so at
// most one integer lies in it; x 10^4 is exact in double (24 + 14 bits) and so is its
// distance from the nearest integer n4, which is in the span exactly when that distance is
// below half a unit (a power of two here is a multiple of 10^-4 or far from one): n4 with
// its trailing zeros dropped are then the shortest digits, and n4 / 10^4 is the same
// rational, read by the same division. The numbers found last are kept per thread (a
// table of 1024 by the value's bits, owned by this routine alone; catalogues repeat their
// values). Other values (zero, very small or large magnitudes, doubles) are read from
// their text by readnumericfield.
// Checked by: FloatTexts.ValuesReadWithoutTextsAreThoseOfTheirTexts,
//             Numbers.FloatTextsAgreeWithTheGeneralConversions, quorvel_check_floattexts.
void readexactvalue(float value, fieldvalue& out);
void readexactvalue(double value, fieldvalue& out);

// readexactvalue where only the kind and the single-precision value are read: out.number is
// then the value itself rather than the text's number in extended precision.
//
// Exact route: for 2^-9 <= |value| < 2^22 the text's number rounds to the value itself.
// With 2^e <= |value| < 2^(e+1), the midpoints between the value and its neighbours are
// multiples of 2^(e-25) and are held exactly in extended precision; the text has at most 11
// decimals there, so unless it is a midpoint it lies at least 10^-11 2^(e-25) > 2^(e-63)
// from each, farther than extended precision rounds it (at most 2^(e-63) below 2^(e+1)):
// its number stays between the midpoints, and so does its rounding to single precision. A
// text that is a midpoint belongs to an even value, to which the tie rounds. Other values
// take readexactvalue.
// Reference: IEEE 754 rounding to nearest; on rounding twice (decimal to extended, then to
// single) in general, S. A. Figueroa, "When is double rounding innocuous?", ACM SIGNUM
// Newsletter 30 (1995) 21.
// Checked by: FloatTexts.ValuesReadWithoutTextsAreThoseOfTheirTexts (every 61st value),
//             quorvel_check_floattexts (all 520 093 696 values of the range).
void readsinglevalue(float value, fieldvalue& out);

// The text without the blanks (and control characters) at its ends.
std::string_view trimmed(std::string_view text);

// Whether two texts are equal but for the case of their ASCII letters.
bool iequal(std::string_view a, std::string_view b);

// The shortest digits that read back as a single-precision value, or its nine
// significant digits when the shortest ones are the text of one of two bounds (low,
// high): a value that lies just beyond a typed bound shows that it does.
std::string digitsbesidebounds(float value, std::string_view low, std::string_view high);

}  // namespace quorvel
