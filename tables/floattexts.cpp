#include "tables/floattexts.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quorvel {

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

// The powers of ten that are exact in extended precision (5^27 < 2^64).
constexpr long double exacttenths[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                       1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                       1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                       1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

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
    const double scaled = static_cast<double>(std::fabs(value)) * 1e4;
    const double nearest = std::nearbyint(scaled);
    const double off = nearest - scaled;
    // Half the spacing of the values at x, times 10^4: 2^(biased - 151) 10^4, exact.
    const double half =
        std::bit_cast<double>(static_cast<std::uint64_t>(biased - 151 + 1023) << 52) * 1e4;
    // An end of the span is never met: such a text is a multiple of 1/16 when it is a
    // dyadic rational, far from the midpoints of values here.
    if (!(std::fabs(off) < half)) return false;
    const long double magnitude = static_cast<long double>(nearest) / 1e4L;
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
    const long double magnitude = static_cast<long double>(n) / exacttenths[d];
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

}  // namespace quorvel
