// Number conversion and fixed-point formatting shared by every box, table and star file.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The no-value marker of every numeric field and of the region.
inline constexpr float novalue = 9999.0f;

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
void storepow10(float& field, long double x);

// Stores q 10^x (q > 0) in single precision with storevalue's rule: the float
// storevalue(field, pow10l(log10l(q) + x)) stores, found in double precision when that
// decides it (nearly always), otherwise by that expression itself.
void storescaledpow10(float& field, float q, long double x);

// The decimal logarithm of t rounded to single precision: the float
// static_cast<float>(log10l(t)) gives, found in double precision when that decides it
// (nearly always), otherwise from log10l itself.
float log10single(long double t);

// Converts a text to a number.
//
// Given:     text  optional leading blanks, an optional sign, decimal digits with an
//                  optional "." and fraction digits (at least one digit in all), and an
//                  optional exponent "E"/"e" with optional sign and at least one digit.
//                  The decimal separator is always "."; the locale plays no part.
//                  Nothing may follow the number, not even a blank.
// Returned:  the value in extended precision, or nothing when the text is not a number
//            (the empty text included).
std::optional<long double> parsenumber(std::string_view text);

// The value of a plain decimal text ([-]digits[.digits], no blanks, no exponent) whose
// digits form an integer of at most 2^53 with at most 22 decimals, correctly rounded to
// double: the integer and the power of ten are exact doubles, so one division rounds
// correctly (Clinger 1990, "How to read floating point numbers accurately", PLDI '90).
// Nothing for any other text; general readers then take the slow route.
std::optional<double> plaindecimal(std::string_view text);

// The value of a text as a table or box reader takes it: the number, or 0 when the
// text is not a number (the empty text gives 0).
long double numberorzero(std::string_view text);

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

// A fixed-point field of a result line: putfixedna(value, width, decimals).
// The whole part and the decimals of the integer n of a fixed-point field with d decimals,
// for the usual field (d <= 4, n < 10^(4 + d), at most four digits on either side of the
// point). n < 10^8, so n / 10^d is (n * ceil(2^40 / 10^d)) >> 40 exactly (the excess of
// the multiplier adds less than n / 2^40 < 1 / 10^d to the quotient).
struct fixedparts {
    std::uint32_t whole = 0, fraction = 0;
    // The "NA" rule of a result field: four 9s in a row, which in numbers of at most four
    // digits either side of the point (a run cannot cross it) means 9999 on one side.
    bool na() const { return whole == 9999 || fraction == 9999; }
};
inline fixedparts splitfixed(std::uint32_t n, int d) {
    static constexpr std::uint64_t reciprocal[] = {1ull << 40, 109951162778ull, 10995116278ull,
                                                   1099511628ull, 109951163ull};
    static constexpr std::uint32_t tens[] = {1, 10, 100, 1000, 10000};
    const auto whole = static_cast<std::uint32_t>((n * reciprocal[d]) >> 40);
    return {whole, n - whole * tens[d]};
}

struct fixedfield {
    float value;
    int width;
    int decimals;
};

// Writes the fields of a result line one after the other, each followed by a comma. The
// field calls match those of binaryrow (common/tableformats.h), so that one template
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

// The text without the blanks (and control characters) at its ends.
std::string_view trimmed(std::string_view text);

// The shortest digits that read back as a single-precision value, or its nine
// significant digits when the shortest ones are the text of one of two bounds (low,
// high): a value that lies just beyond a typed bound shows that it does.
std::string digitsbesidebounds(float value, std::string_view low, std::string_view high);

}  // namespace quorvel
