#include "common/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace quorvel {

namespace {

// The value of an unsigned decimal already checked to be well formed (digits, an optional
// point and fraction, an optional exponent), when it has at most 19 significant digits
// and its scaled exponent lies within +-27; nothing otherwise.
std::optional<long double> parseshortdecimal(std::string_view text) {
    // 10^0 .. 10^27, each exact in the 64-bit significand of extended precision.
    static constexpr long double powers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                             1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                             1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                             1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    static_assert(std::numeric_limits<long double>::digits >= 64);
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
    const long double m = static_cast<long double>(mantissa);
    return scale < 0 ? m / powers[-scale] : m * powers[scale];
}

// fixedna of a double whose value times 10^d is exactly a double below 2^53 (every
// single-precision result field with up to 6 decimals): the product rounded to an
// integer, ties to even, is the value rounded to d decimals exactly as the general
// formatter rounds it, and its digits are written with the point put in. False, with
// nothing appended, for any other value.
bool appendshortfixed(std::string& out, double value, int w, int d) {
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    if (d < 0 || d > 6) return false;
    const double p = powers[d];
    const double scaled = value * p;
    if (!(std::fabs(scaled) < 9007199254740992.0) || std::fma(value, p, -scaled) != 0.0) {
        return false;
    }
    const double rounded = std::nearbyint(scaled);
    std::uint64_t n = static_cast<std::uint64_t>(std::fabs(rounded));
    char digits[24];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (len < d + 1) digits[len++] = '0';
    char text[32];
    int t = 0;
    if (rounded < 0.0) text[t++] = '-';  // a value that rounds to zero has no sign
    for (int k = len - 1; k >= 0; --k) {
        text[t++] = digits[k];
        if (k == d && d > 0) text[t++] = '.';
    }
    int nines = 0;  // the "NA" rule: four 9s in a row anywhere
    for (int k = 0; k < t && nines < 4; ++k) nines = text[k] == '9' ? nines + 1 : 0;
    if (nines == 4) {
        out += "NA";
        return true;
    }
    const std::string_view shown(text, static_cast<std::size_t>(t));
    if (t < w) out.append(static_cast<std::size_t>(w - t), ' ');
    out += shown;
    return true;
}

}  // namespace

std::optional<long double> parsenumber(std::string_view text) {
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
    static constexpr double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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
    const double x = static_cast<double>(m) / tens[decimals > 0 ? decimals : 0];
    return negative ? -x : x;
}

long double numberorzero(std::string_view text) {
    return parsenumber(text).value_or(0.0L);
}

std::string fixedformat(long double value, int w, int d) {
    if (!std::isfinite(value)) return "NA";
    char buf[128];
    // A value that a double holds exactly (every single-precision field does) is
    // formatted through double, which is exact and much faster; the text is the same.
    const double asdouble = static_cast<double>(value);
    auto res = static_cast<long double>(asdouble) == value
                   ? std::to_chars(buf, buf + sizeof buf, asdouble, std::chars_format::fixed, d)
                   : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, d);
    std::string text;
    if (res.ec == std::errc()) {
        text.assign(buf, res.ptr);
    } else {
        // Beyond the buffer (|value| > 1e100): exponent-free text is still required.
        std::string big(5000, '\0');
        res =
            std::to_chars(big.data(), big.data() + big.size(), value, std::chars_format::fixed, d);
        text.assign(big.data(), res.ptr);
    }
    if (!text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos) {
        text.erase(0, 1);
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
    if (static_cast<long double>(asdouble) == value && appendshortfixed(out, asdouble, w, d))
        return;
    char buf[128];
    const auto res =
        static_cast<long double>(asdouble) == value
            ? std::to_chars(buf, buf + sizeof buf, asdouble, std::chars_format::fixed, d)
            : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, d);
    if (res.ec != std::errc()) {
        out += narule(fixedformat(value, w, d));
        return;
    }
    const char* begin = buf;
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    if (text[0] == '-' && text.find_first_of("123456789") == std::string_view::npos) ++begin;
    const std::string_view shown(begin, static_cast<std::size_t>(res.ptr - begin));
    if (shown.find("9999") != std::string_view::npos) {
        out += "NA";
        return;
    }
    if (static_cast<int>(shown.size()) < w)
        out.append(static_cast<std::size_t>(w) - shown.size(), ' ');
    out += shown;
}

}  // namespace quorvel
