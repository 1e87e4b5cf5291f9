#include "common/numbers.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "common/starfields.h"

namespace quorvel {

namespace {

// The value of an unsigned decimal already checked to be well formed (digits, an optional
// point and fraction, an optional exponent), when it has at most 19 significant digits
// and its scaled exponent lies within +-27; nothing otherwise.
std::optional<long double> parseshortdecimal(std::string_view text) {
    std::uint64_t mantissa = 0;
    int significant = 0;
    int scale = 0;  // value = mantissa * 10^scale
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool fraction = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c == '.') {
            fraction = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (significant > 0 || c != '0') {
            if (++significant > 19) return std::nullopt;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (fraction) --scale;
    }
    if (i < n) {  // the exponent
        ++i;
        bool negexp = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negexp = text[i++] == '-';
        int e = 0;
        for (; i < n; ++i) {
            if (e > 1000) return std::nullopt;
            e = e * 10 + (text[i] - '0');
        }
        scale += negexp ? -e : e;
    }
    if (mantissa == 0) return 0.0L;
    if (scale < -27 || scale > 27) return std::nullopt;
    return shortdecimal(mantissa, scale);
}

// Two decimal digits of every number 0..99, for writing integers two digits at a time.
constexpr char digitpairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of n, at least `mindigits` of them (leading zeros), ending
// just before `end`; returns where they begin.
inline char* writedigits(char* end, std::uint64_t n, int mindigits) {
    char* p = end;
    while (n >= 4294967296u) {  // 64-bit division only while needed
        const std::uint64_t q = n / 100;
        const unsigned r = static_cast<unsigned>(n - q * 100);
        p -= 2;
        p[0] = digitpairs[2 * r];
        p[1] = digitpairs[2 * r + 1];
        n = q;
    }
    std::uint32_t m = static_cast<std::uint32_t>(n);
    while (m >= 100) {
        const std::uint32_t q = m / 100;
        const unsigned r = m - q * 100;
        p -= 2;
        p[0] = digitpairs[2 * r];
        p[1] = digitpairs[2 * r + 1];
        m = q;
    }
    if (m >= 10) {
        p -= 2;
        p[0] = digitpairs[2 * m];
        p[1] = digitpairs[2 * m + 1];
    } else {
        *--p = static_cast<char>('0' + m);
    }
    while (end - p < mindigits) *--p = '0';
    return p;
}

// n split into its integer part and its d decimals (n / 10^d and n % 10^d), d <= 6, by
// division by constants.
template <typename U>
void splitdecimals(U n, int d, std::uint64_t& whole, std::uint64_t& fraction) {
    U w = n;
    switch (d) {
        case 0:
            break;
        case 1:
            w = n / 10;
            break;
        case 2:
            w = n / 100;
            break;
        case 3:
            w = n / 1000;
            break;
        case 4:
            w = n / 10000;
            break;
        case 5:
            w = n / 100000;
            break;
        default:
            w = n / 1000000;
            break;
    }
    whole = w;
    fraction = n - w * static_cast<U>(tensinteger[d]);
}

// The four digits of every number 0..9999, with leading zeros.
struct fourdigitgroups {
    char text[10000][4];
    constexpr fourdigitgroups() : text{} {
        for (int i = 0; i < 10000; ++i) {
            text[i][0] = static_cast<char>('0' + i / 1000);
            text[i][1] = static_cast<char>('0' + i / 100 % 10);
            text[i][2] = static_cast<char>('0' + i / 10 % 10);
            text[i][3] = static_cast<char>('0' + i % 10);
        }
    }
};

const fourdigitgroups& fourdigits() {
    static constexpr fourdigitgroups groups;
    return groups;
}

// The number of decimal digits of n (1 for 0).
int countdigits(std::uint64_t n) {
    int digits = 1;
    for (; n >= 10000; n /= 10000) digits += 4;
    return digits + (n >= 10) + (n >= 100) + (n >= 1000);
}

// Whether the decimal digits of n hold four 9s in a row.
bool hasfournines(std::uint64_t n) {
    for (; n >= 9999; n /= 10) {
        if (n % 10000 == 9999) return true;
    }
    return false;
}

// fixedna of a double whose value times 10^d is exactly a double below 2^53 (every
// single-precision result field with up to 6 decimals), written at dst (w <= 24; dst has
// room for maxfloatfixedna characters); `exact` says the caller knows the product is exact. The
// product rounded to an integer, ties to even, is the value rounded to d decimals exactly as the
// general formatter rounds it, and its digits are written with the point put in. Null,
// with nothing written, for any other value.
char* putshortfixed(char* dst, double value, int w, int d, bool exact) {
    if (d < 0 || d > 6) return nullptr;
    const double p = tensdouble[d];
    const double scaled = value * p;
    const double magnitude = std::fabs(scaled);
    if (!(magnitude < 9007199254740992.0) || (!exact && std::fma(value, p, -scaled) != 0.0)) {
        return nullptr;
    }
    // Below 2^52, adding and taking away 2^52 rounds to an integer in the current
    // (nearest, ties to even) rounding mode; from 2^52 on every double is an integer.
    constexpr double two52 = 4503599627370496.0;
    const double rounded = magnitude < two52 ? (magnitude + two52) - two52 : magnitude;
    const auto n = static_cast<std::uint64_t>(rounded);
    if (d <= 4 && n < 10000u * std::uint64_t{tensinteger[d]}) {
        // The usual field, at most four digits on either side of the point.
        const fixedparts parts = splitfixed(static_cast<std::uint32_t>(n), d);
        const std::uint32_t whole = parts.whole, fraction = parts.fraction;
        if (parts.na()) {
            dst[0] = 'N';
            dst[1] = 'A';
            return dst + 2;
        }
        const bool minus = scaled < 0.0 && n != 0;  // a value that rounds to zero has no sign
        const int wholedigits = 1 + (whole >= 10) + (whole >= 100) + (whole >= 1000);
        const int length = static_cast<int>(minus) + wholedigits + (d > 0 ? d + 1 : 0);
        const int shown = length < w ? w : length;  // with the blanks before it
        // Blanks to the width, then the sign, the whole part and the decimals written left
        // to right from the table of four-digit groups with stores of fixed size (dst has
        // room for 48 characters; what a store writes past the end is overwritten or left
        // unused). Only stores: reading back a text assembled from smaller stores stalls.
        std::memcpy(dst, "                        ", 24);
        char* at = dst + (shown - length);
        if (minus) *at++ = '-';
        static_assert(std::endian::native == std::endian::little);
        std::uint32_t group = 0;
        std::memcpy(&group, fourdigits().text[whole], 4);
        group >>= 8 * (4 - wholedigits);  // the digits of the group without its leading zeros
        std::memcpy(at, &group, 4);
        at += wholedigits;
        if (d > 0) {
            *at++ = '.';
            std::memcpy(&group, fourdigits().text[fraction], 4);
            group >>= 8 * (4 - d);
            std::memcpy(at, &group, 4);
            at += d;
        }
        return at;
    }
    // Integer part and d decimals; the point goes between them.
    std::uint64_t whole = 0, fraction = 0;
    if (n < 4294967296u) {
        splitdecimals(static_cast<std::uint32_t>(n), d, whole, fraction);
    } else {
        splitdecimals(n, d, whole, fraction);
    }
    // The "NA" rule: four 9s in a row anywhere in the text. A run cannot cross the point
    // and the zeros that pad the decimals are no 9s, so it lies in the digits of one of the
    // two integers.
    if (hasfournines(whole) || hasfournines(fraction)) {
        dst[0] = 'N';
        dst[1] = 'A';
        return dst + 2;
    }
    const bool minus = scaled < 0.0 && n != 0;  // a value that rounds to zero has no sign
    const int wholedigits = countdigits(whole);
    const int length = static_cast<int>(minus) + wholedigits + (d > 0 ? d + 1 : 0);
    // Blanks to the width, the sign, then the digits written from the right in place.
    if (length < w) {
        // w <= 24 and the destination has room for more: one fixed-size copy.
        std::memcpy(dst, "                        ", 24);
        dst += w - length;
    }
    if (minus) *dst = '-';
    char* const end = dst + length;
    char* begin = end;
    if (d > 0) {
        begin = writedigits(end, fraction, d);
        *--begin = '.';
    }
    writedigits(begin, whole, 1);
    return end;
}

}  // namespace

namespace {

// 10^x (|x| < 30) in double precision: x = hi + lo with hi a double and lo (at most
// 2^-53 |x|) exact, 10^x = 10^hi (1 + ln 10 lo) to well within 2^-90, and the double exp10
// within a few units of 2^-52 of 10^hi: the result lies within 2^-49 of 10^x.
double pow10double(long double x) {
    const auto hi = static_cast<double>(x);
    const auto lo = static_cast<double>(x - static_cast<long double>(hi));
    return exp10(hi) * (1.0 + 2.302585092994045684 * lo);
}

}  // namespace

void storepow10(float& field, long double x) {
    // pow10l is within 2^-62 of 10^x, the double power within 2^-49: a margin of 2^-40 of
    // the value covers both. Between 10^-30 and 10^30 every float is normal and storevalue
    // keeps the value.
    if (x > -30.0L && x < 30.0L) {
        const double y = pow10double(x);
        if (roundsdecided(y, y * 0x1p-40, field)) return;
    }
    storevalue(field, pow10l(x));
}

void storescaledpow10(float& field, float q, long double x) {
    // log10l(q) + x is rounded to 64 bits and at most 68 in size, so pow10l of it is q 10^x
    // to within 2^-55; the double product is within a few units of 2^-52 of it: a margin of
    // 2^-40 of the value covers both.
    if (q > 0.0f && x > -30.0L && x < 30.0L) {
        const double y = static_cast<double>(q) * pow10double(x);
        if (roundsdecided(y, y * 0x1p-40, field)) return;
    }
    storevalue(field, pow10l(log10l(q) + x));
}

float log10single(long double t) {
    // t = hi + lo with hi a double and lo (at most 2^-53 t) exact; log10 t = log10 hi +
    // lo / (hi ln 10) to well within 2^-100 of t. The double log10 is within a few units of
    // 2^-52 of log10 hi, the correction within 2^-51 of itself, and log10l within 2^-62 of
    // the logarithm: a margin of 2^-40 (|log10 hi| + |correction|) covers both.
    if (t > 0.0L && t < std::numeric_limits<long double>::infinity()) {
        const auto hi = static_cast<double>(t);
        if (hi > 0.0 && std::isfinite(hi)) {
            const auto lo = static_cast<double>(t - static_cast<long double>(hi));
            const double a = std::log10(hi);
            const double correction = lo / hi * 0.43429448190325182765;
            float y = 0.0f;
            if (roundsdecided(a + correction, (std::fabs(a) + std::fabs(correction)) * 0x1p-40,
                              y)) {
                return y;
            }
        }
    }
    return static_cast<float>(log10l(t));
}

std::optional<long double> parsenumber(std::string_view text) {
    // The common form first, in one pass: blanks, a sign, digits with at most one point and
    // at most 19 significant digits, nothing else. The digits form an exact integer and the
    // power of ten is exact in extended precision, so one division gives the correctly
    // rounded value, as below. Any other text takes the general route.
    {
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end && *p == ' ') ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        std::uint64_t mantissa = 0;
        int significant = 0, digits = 0, decimals = 0;
        bool point = false, plain = true;
        for (; p < end; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (static_cast<unsigned>(c - '0') <= 9u) {
                ++digits;
                if (significant > 0 || c != '0') {
                    ++significant;
                    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
                }
                decimals += point;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                plain = false;
                break;
            }
        }
        if (plain) {
            if (digits == 0) return std::nullopt;
            if (significant <= 19 && decimals <= 27) {
                const long double value = shortdecimal(mantissa, -decimals);
                return negative ? -value : value;
            }
        }
    }
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t expdigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++expdigits;
        if (expdigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;

    // Up to 19 significant digits and a decimal exponent of at most 27 either way: the
    // digits form an exact integer and the power of ten is exact in extended precision,
    // so one multiplication or division gives the correctly rounded value, the same
    // value the general conversion below gives (Clinger 1990, "How to read floating
    // point numbers accurately", the fast path).
    if (const auto fast = parseshortdecimal(text.substr(start))) {
        return negative ? -*fast : *fast;
    }

    // from_chars takes no sign of its own and no "+" in the exponent: rebuild the text.
    std::string body;
    body.reserve(n - start + 1);
    for (std::size_t k = start; k < n; ++k) {
        const char c = text[k];
        if (c == '+') continue;
        body.push_back(c);
    }
    long double value = 0.0L;
    const auto res =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for extended precision: take the limit the text points to.
        const std::size_t e = body.find_first_of("eE");
        const bool tiny = e != std::string::npos && e + 1 < body.size() && body[e + 1] == '-';
        value = tiny ? 0.0L : HUGE_VALL;
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<double> plaindecimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    std::uint64_t m = 0;
    int digits = 0;
    int decimals = -1;
    for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            m = 10 * m + static_cast<std::uint64_t>(c - '0');
            if (++digits > 19) return std::nullopt;
            if (decimals >= 0) ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || m > (std::uint64_t{1} << 53) || decimals > 22) return std::nullopt;
    const double x = shortdecimaldouble(m, decimals > 0 ? decimals : 0);
    return negative ? -x : x;
}

long double numberorzero(std::string_view text) {
    return parsenumber(text).value_or(0.0L);
}

double pandasnumber(std::string_view f) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!f.empty() && blank(f.front())) f.remove_prefix(1);
    while (!f.empty() && blank(f.back())) f.remove_suffix(1);
    if (!f.empty() && f.front() == '+') {
        f.remove_prefix(1);
        if (!f.empty() && (f.front() == '+' || f.front() == '-')) return nan;
    }
    if (f.empty()) return nan;
    // The common case, [-]digits[.digits]: exact and quick.
    if (const auto plain = plaindecimal(f)) return *plain;
    double x = nan;
    const char* end = f.data() + f.size();
    const auto [ptr, ec] = std::from_chars(f.data(), end, x);
    if (ptr != end) return nan;
    if (ec == std::errc::result_out_of_range) {
        // Underflow (a negative exponent, or no digit other than 0 before the point) is a
        // signed zero; overflow is no number.
        const std::size_t e = f.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos
                ? (e + 1 < f.size() && f[e + 1] == '-')
                : f.substr(0, f.find('.')).find_first_not_of("+-0") == std::string_view::npos;
        return tiny ? (f.front() == '-' ? -0.0 : 0.0) : nan;
    }
    return ec == std::errc() ? x : nan;
}

namespace {

// The general route of the fixed formatters: the finite value rounded to d decimals by
// std::to_chars (correctly rounded, ties to even), written in [begin, end), without the
// minus sign of a value that rounds to zero. A value that a double holds exactly (every
// single-precision field does) is converted as that double, which is the same exact value
// and much faster. Empty when the text does not fit.
std::string_view fixedtext(long double value, int d, char* begin, char* end) {
    const double asdouble = static_cast<double>(value);
    const auto res = static_cast<long double>(asdouble) == value
                         ? std::to_chars(begin, end, asdouble, std::chars_format::fixed, d)
                         : std::to_chars(begin, end, value, std::chars_format::fixed, d);
    if (res.ec != std::errc()) return {};
    std::string_view text(begin, static_cast<std::size_t>(res.ptr - begin));
    if (text[0] == '-' && text.find_first_of("123456789") == std::string_view::npos) {
        text.remove_prefix(1);
    }
    return text;
}

}  // namespace

std::string fixedformat(long double value, int w, int d) {
    if (!std::isfinite(value)) return "NA";
    char buf[128];
    std::string text(fixedtext(value, d, buf, buf + sizeof buf));
    if (text.empty()) {
        // Beyond the buffer (|value| > 1e100): exponent-free text is still required.
        std::string big(5000, '\0');
        text = fixedtext(value, d, big.data(), big.data() + big.size());
    }
    if (static_cast<int>(text.size()) < w)
        text.insert(0, static_cast<std::size_t>(w) - text.size(), ' ');
    return text;
}

std::string narule(std::string text) {
    if (text.find("9999") != std::string::npos) return "NA";
    return text;
}

std::string fixedna(long double value, int w, int d) {
    std::string text;
    appendfixedna(text, value, w, d);
    return text;
}

void appendfixedna(std::string& out, long double value, int w, int d) {
    if (!std::isfinite(value)) {
        out += "NA";
        return;
    }
    const double asdouble = static_cast<double>(value);
    if (static_cast<long double>(asdouble) == value && w <= 24) {
        // Room for the stores of fixed size past the text that putshortfixed makes.
        char text[maxfloatfixedna];
        if (char* end = putshortfixed(text, asdouble, w, d, false)) {
            out.append(text, static_cast<std::size_t>(end - text));
            return;
        }
    }
    char buf[128];
    const std::string_view shown = fixedtext(value, d, buf, buf + sizeof buf);
    if (shown.empty()) {
        out += narule(fixedformat(value, w, d));
        return;
    }
    if (shown.find("9999") != std::string_view::npos) {
        out += "NA";
        return;
    }
    if (static_cast<int>(shown.size()) < w)
        out.append(static_cast<std::size_t>(w) - shown.size(), ' ');
    out += shown;
}

void appendfixedna(std::string& out, float value, int w, int d) {
    if (w > 24) {
        appendfixedna(out, static_cast<long double>(value), w, d);
        return;
    }
    char text[maxfloatfixedna];
    out.append(text, static_cast<std::size_t>(putfixedna(text, value, w, d) - text));
}

char* putfixedna(char* dst, float value, int w, int d) {
    // A float has 24 significant bits and 10^d (d <= 6) at most 20, so the scaled value
    // is exact in a double.
    if (std::isfinite(value) && w <= 24) {
        if (char* end = putshortfixed(dst, value, w, d, true)) return end;
    }
    thread_local std::string text;
    text.clear();
    appendfixedna(text, static_cast<long double>(value), w, d);
    std::memcpy(dst, text.data(), text.size());
    return dst + text.size();
}

// ---------------------------------------------------------------------------------------
// Shortest float texts.

namespace {

template <class T>
char* shortestfixed(T value, char* out, char* end) {
    if (!std::isfinite(value)) return out;
    const auto r = std::to_chars(out, end, value, std::chars_format::fixed);
    return r.ec == std::errc() ? r.ptr : out;
}

// The shortest decimal of a normal single-precision value of magnitude below 2^23 whose
// binary exponent leaves at most 64 bits of fraction, found with integers: x = M 2^-s is
// searched for the fewest decimals d at which an integer n lies in the interval of the
// texts that read back as x, (4M - 2) 2^-(s+2) to (4M + 2) 2^-(s+2) times 10^d (4M - 1 at
// the bottom of a binade; the ends belong to it when M is even, as rounding to even takes
// them to x); of two such integers the one nearer to x 10^d. Below 2^23 the spacing of
// the values is at most 1/2, so the fewest decimals are the fewest significant digits,
// and the text is the one std::to_chars writes (shortest, then nearest). nullptr for the
// values left to std::to_chars: zero, subnormals, larger magnitudes, and an exact tie
// between two nearest integers.
// The search of quickshortest in integers of type U, for d from 0 to maxd: 1 with n and d
// set, 0 when no d up to maxd holds a text, -1 for a tie.
template <class U>
int searchshortest(std::uint64_t m, std::uint64_t bottom, unsigned shift, int maxd, U& n, int& d) {
    const bool even = (m & 1) == 0;
    const U lo4 = 4 * m - bottom, hi4 = 4 * m + 2, x4 = 4 * m;
    const U mask = (U{1} << shift) - 1;
    const U half = U{1} << (shift - 1);
    std::uint64_t ten = 1;
    for (d = 0; d <= maxd; ++d, ten *= 10) {
        const U lo = lo4 * ten, hi = hi4 * ten;
        // Smallest n with n 2^shift >= lo (> lo when the end is not taken), largest with
        // n 2^shift <= hi (< hi).
        U nmin = lo >> shift;
        if ((lo & mask) != 0 || !even) ++nmin;
        U nmax = hi >> shift;
        if ((hi & mask) == 0 && !even) --nmax;
        if (nmin > nmax) continue;
        const U x = x4 * ten;
        n = x >> shift;
        const U rest = x & mask;
        if (rest == half) return -1;
        if (rest > half) ++n;
        if (n < nmin) n = nmin;
        if (n > nmax) n = nmax;
        return 1;
    }
    return 0;
}

// The digits of quickshortest: the text is n with its last d digits after the point (and a
// minus sign for a negative value). False for the values left to std::to_chars.
bool shortestdigits(float value, std::uint64_t& n, int& d) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    // x = M 2^-s with s = 150 - biased; s from 2 (below 2^23) to 64.
    if (biased > 148 || biased < 86) return false;
    const unsigned shift = 150 - biased + 2;
    const std::uint64_t m = fraction | (std::uint64_t{1} << 23);
    const std::uint64_t bottom = fraction == 0 ? 1 : 2;  // a narrower interval below 2^k
    n = 0;
    d = 0;
    // In 64 bits while 4M 10^d < 2^26 10^11 < 2^63 and the shift is below 64; beyond, in
    // 128 bits.
    int found = shift < 64 ? searchshortest<std::uint64_t>(m, bottom, shift, 11, n, d) : 0;
    if (found == 0) {
        __extension__ typedef unsigned __int128 u128;
        u128 wide = 0;
        found = searchshortest<u128>(m, bottom, shift, 17, wide, d);
        if ((wide >> 64) != 0) return false;
        n = static_cast<std::uint64_t>(wide);
    }
    return found == 1;
}

char* quickshortest(float value, char* out) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    std::uint64_t n = 0;
    int d = 0;
    if (!shortestdigits(value, n, d)) return nullptr;
    // The digits: n / 10^d, then d decimals.
    char digits[48];
    char* p = digits + sizeof digits;
    for (int k = 0; k < d; ++k) {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    const char* const point = p;
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (bits >> 31) *out++ = '-';
    const auto whole = static_cast<std::size_t>(point - p);
    std::memcpy(out, p, whole);
    out += whole;
    if (d > 0) {
        *out++ = '.';
        std::memcpy(out, point, static_cast<std::size_t>(d));
        out += d;
    }
    return out;
}

}  // namespace

char* appendexactdecimal(float value, char* out, char* end) {
    if (end - out >= 48) {
        if (char* const quick = quickshortest(value, out)) return quick;
    }
    return shortestfixed(value, out, end);
}

char* appendexactdecimal(double value, char* out, char* end) {
    return shortestfixed(value, out, end);
}

namespace {

// readnumericfield of the text exactdecimal writes.
template <class T>
void readvaluetext(T value, fieldvalue& out) {
    char buffer[512];
    out = readnumericfield(std::string_view(
        buffer, static_cast<std::size_t>(appendexactdecimal(value, buffer, buffer + sizeof buffer) -
                                         buffer)));
}

}  // namespace

namespace {

// readexactvalue of a value of magnitude 2^-9 to 2^10 whose shortest text has at most four
// decimals, or false. The texts that read back as x = M 2^-s span (4M - 2) 2^-(s+2) to
// (4M + 2) 2^-(s+2); in this range they span less than 2^-14 10^4 < 0.62 at the scale
// 10^4, so at most one integer lies there. (At the bottom of a binade the span below x is
// half as wide, but a power of two here is either a multiple of 10^-4, from 2^-4 on, or at
// least 1/16 10^-4 from one, far outside either span.) x 10^4 is exact in double (24 + 14 bits),
// and so is its distance from the nearest integer n4: when n4 lies in the span, the shortest text
// is n4 / 10^4 without its trailing zeros (a text with fewer decimals is an integer of that span
// too), and its number is the one correctly rounded division of n4 by 10^4, the same rational.
bool readfourdecimals(float value, fieldvalue& out) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    if (biased < 118 || biased >= 137) return false;  // 2^-9 <= |x| < 2^10
    const double scaled = static_cast<double>(std::fabs(value)) * tensdouble[4];
    const double nearest = std::nearbyint(scaled);
    const double off = nearest - scaled;
    // Half the spacing of the values at x, times 10^4: 2^(biased - 151) 10^4, exact.
    const double half =
        std::bit_cast<double>(static_cast<std::uint64_t>(biased - 151 + 1023) << 52) *
        tensdouble[4];
    // An end of the span is never met: such a text is a multiple of 1/16 when it is a
    // dyadic rational, far from the midpoints of values here.
    if (!(std::fabs(off) < half)) return false;
    const long double magnitude = shortdecimal(static_cast<std::uint64_t>(nearest), -4);
    const long double number = (bits >> 31) != 0 ? -magnitude : magnitude;
    out.kind = fieldkind::number;
    out.number = number;
    out.value = static_cast<float>(number);
    return true;
}

}  // namespace

void readexactvalue(float value, fieldvalue& out) {
    if (readfourdecimals(value, out)) return;
    // Catalogues repeat their values (errors above all): the numbers found last are kept
    // by the bits of their values, a few hundred per thread.
    struct remembered {
        long double number = 0.0L;
        std::uint32_t bits = 0;
        float value = 0.0f;
    };
    thread_local remembered memo[1024];
    const auto bits = std::bit_cast<std::uint32_t>(value);
    remembered& m = memo[(bits * 0x9E3779B1u) >> 22];
    if (m.bits == bits && m.number != 0.0L) {
        out.kind = fieldkind::number;
        out.number = m.number;
        out.value = m.value;
        return;
    }
    std::uint64_t n = 0;
    int d = 0;
    // The text is n with d decimals: parsenumber takes at most 19 significant digits and 27
    // decimals by this division (a shortest float text has at most 9 significant digits,
    // and the magnitudes of shortestdigits lie far inside single precision).
    if (!shortestdigits(value, n, d) || n == 0 || n >= 10000000000000000000u || d > 27) {
        readvaluetext(value, out);
        return;
    }
    const long double magnitude = shortdecimal(n, -d);
    const long double number = std::signbit(value) ? -magnitude : magnitude;
    out.kind = fieldkind::number;
    out.number = number;
    out.value = static_cast<float>(number);
    m.bits = bits;
    m.number = number;
    m.value = out.value;
}

void readexactvalue(double value, fieldvalue& out) {
    readvaluetext(value, out);
}

void readsinglevalue(float value, fieldvalue& out) {
    const float magnitude = std::fabs(value);
    if (!(magnitude >= 0x1p-9f && magnitude < 0x1p22f)) {
        readexactvalue(value, out);
        return;
    }
    out.kind = fieldkind::number;
    out.number = value;
    out.value = value;
}

std::string exactdecimal(double value) {
    char buffer[512];
    return std::string(buffer, appendexactdecimal(value, buffer, buffer + sizeof buffer));
}
std::string exactdecimal(float value) {
    char buffer[512];
    return std::string(buffer, appendexactdecimal(value, buffer, buffer + sizeof buffer));
}

std::size_t decimaltext(std::string_view f, char* out) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!f.empty() && blank(f.front())) f.remove_prefix(1);
    while (!f.empty() && blank(f.back())) f.remove_suffix(1);
    if (f.empty() || f.size() > 40) return 0;
    bool negative = false;
    if (f.front() == '+' || f.front() == '-') {
        negative = f.front() == '-';
        f.remove_prefix(1);
    }
    char digits[48];
    int count = 0;       // digits of the field, point left out
    int intdigits = -1;  // digits before the point
    for (const char c : f) {
        if (c >= '0' && c <= '9') {
            digits[count++] = c;
        } else if (c == '.' && intdigits < 0) {
            intdigits = count;
        } else {
            return 0;
        }
    }
    if (count == 0) return 0;
    if (intdigits < 0) intdigits = count;
    int first = 0;
    while (first < count && digits[first] == '0') ++first;
    int last = count;
    while (last > first && digits[last - 1] == '0') --last;
    char* p = out;
    if (negative) *p++ = '-';
    if (first == last) {  // zero, with its sign
        *p++ = '0';
        return static_cast<std::size_t>(p - out);
    }
    const int n = last - first;
    if (n > 15) return 0;
    const int x = intdigits - 1 - first;  // decimal exponent of the first digit
    const int e = x - n + 1;              // exponent of the last digit
    const int ax = x < 0 ? -x : x;
    const int scientific = n + (n > 1 ? 1 : 0) + 2 + (ax >= 100 ? 3 : 2);
    const int fixed = e >= 0 ? n + e : (-e >= n ? 2 - e : n + 1);
    // A whole number of more than 15 digits in fixed notation is the double's exact
    // value, not the decimal's digits with zeros.
    if (scientific >= fixed && e > 0 && n + e > 15) return 0;
    const char* d = digits + first;
    if (scientific < fixed) {
        *p++ = d[0];
        if (n > 1) {
            *p++ = '.';
            for (int i = 1; i < n; ++i) *p++ = d[i];
        }
        *p++ = 'e';
        *p++ = x < 0 ? '-' : '+';
        if (ax >= 100) *p++ = static_cast<char>('0' + ax / 100);
        *p++ = static_cast<char>('0' + ax / 10 % 10);
        *p++ = static_cast<char>('0' + ax % 10);
    } else if (e >= 0) {
        for (int i = 0; i < n; ++i) *p++ = d[i];
        for (int i = 0; i < e; ++i) *p++ = '0';
    } else if (-e >= n) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -e - n; ++i) *p++ = '0';
        for (int i = 0; i < n; ++i) *p++ = d[i];
    } else {
        for (int i = 0; i < n + e; ++i) *p++ = d[i];
        *p++ = '.';
        for (int i = n + e; i < n; ++i) *p++ = d[i];
    }
    return static_cast<std::size_t>(p - out);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string digitsbesidebounds(float value, std::string_view low, std::string_view high) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value);
    std::string out(text, r.ptr);
    if (out == low || out == high) {
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        out = text;
    }
    return out;
}

}  // namespace quorvel
