// Number conversion, the fixed w.d format with the "NA" rule and the shortest float texts:
// each fast route against the general conversion of the C++ library.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/starfields.h"

using namespace quorvel;

TEST(ParseNumber, AcceptsTheNumberGrammar) {
    struct {
        const char* text;
        long double value;
    } cases[] = {{"0.25", 0.25L},  {"  -1.5", -1.5L}, {"+3", 3.0L},
                 {"1.", 1.0L},     {".5", 0.5L},      {"1.2E-3", 1.2e-3L},
                 {"2e+2", 200.0L}, {"-0", 0.0L},      {"12345678", 12345678.0L}};
    for (const auto& c : cases) {
        const auto v = parsenumber(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_NEAR(static_cast<double>(*v), static_cast<double>(c.value), 1e-15) << c.text;
    }
}

TEST(ParseNumber, RejectsAnythingElse) {
    for (const char* text : {"", " ", "1.5 ", "abc", "1,5", ".", "-", "1e", "1e+", "--1", "1.2.3",
                             "0x10", "1 2", "inf", "nan"}) {
        EXPECT_FALSE(parsenumber(text).has_value()) << '"' << text << '"';
    }
    EXPECT_EQ(numberorzero(""), 0.0L);
    EXPECT_EQ(numberorzero("x"), 0.0L);
}

TEST(ParseNumber, IgnoresTheLocale) {
    // A decimal-comma locale must change nothing; not every machine has one.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    EXPECT_EQ(parsenumber("2.5").value_or(0), 2.5L);
    EXPECT_FALSE(parsenumber("2,5").has_value());
    EXPECT_EQ(fixedformat(2.5L, 7, 4), " 2.5000");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(FixedFormat, PadsRoundsAndNeverCuts) {
    struct {
        long double value;
        int w, d;
        const char* text;
    } cases[] = {
        {0.3L, 7, 4, " 0.3000"},    {-0.0123L, 7, 4, "-0.0123"}, {12.5L, 7, 4, "12.5000"},
        {1234.4L, 7, 0, "   1234"}, {0.5L, 7, 2, "   0.50"},     {123456.789L, 7, 4, "123456.7890"},
        {5743.5L, 4, 1, "5743.5"},  {0.00004L, 7, 4, " 0.0000"}, {-0.00004L, 7, 4, " 0.0000"},
        {2.5L, 4, 0, "   2"},       {3.5L, 4, 0, "   4"},        {-12.0L, 1, 0, "-12"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixedformat(c.value, c.w, c.d), c.text) << c.text;
    // A stored single value is formatted from its exact value.
    EXPECT_EQ(fixedformat(0.3f, 7, 4), " 0.3000");
    EXPECT_EQ(fixedformat(NAN, 7, 4), "NA");
    EXPECT_EQ(fixedformat(INFINITY, 7, 4), "NA");
}

TEST(FixedFormat, NaRuleLooksAtTheText) {
    EXPECT_EQ(fixedna(9999.0f, 7, 4), "NA");
    EXPECT_EQ(fixedna(0.9999f, 7, 4), "NA");
    EXPECT_EQ(fixedna(19999.0L, 7, 0), "NA");
    EXPECT_EQ(fixedna(0.99985f, 7, 3), "  1.000");
    EXPECT_EQ(fixedna(999.0L, 7, 0), "    999");
    EXPECT_EQ(narule("abc99990"), "NA");
}

// The short routes of the number reader and writer (exact integer arithmetic) must give
// what the general conversions give, for every value.
TEST(FastConversions, AgreeWithTheGeneralConversions) {
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-9, 9), decimals(0, 6);
    for (int i = 0; i < 200000; ++i) {
        const float value = static_cast<float>(mantissa(random) * std::pow(10.0, exponent(random)));
        const int d = decimals(random);
        EXPECT_EQ(fixedna(value, 7, d), narule(fixedformat(value, 7, d))) << value << " d=" << d;
    }
    // The single-precision writer, over a wider range (beyond 2^53 after scaling it takes
    // the general route) and after text already in the line.
    std::uniform_int_distribution<int> wide(-12, 14), widths(0, 12);
    for (int i = 0; i < 200000; ++i) {
        const float value = static_cast<float>(mantissa(random) * std::pow(10.0, wide(random)));
        const int d = decimals(random);
        const int w = widths(random);
        std::string line = "x,";
        appendfixedna(line, value, w, d);
        EXPECT_EQ(line, "x," + narule(fixedformat(value, w, d))) << value << " d=" << d;
    }
    // Exact ties at the last decimal round to even, as the general formatter does.
    for (float tie : {0.125f, -0.125f, 0.375f, 2.5f, 3.5f, -0.5f, 0.0625f, 1e-7f, -1e-7f, -0.0f,
                      9999.0f, 4294967296.0f, 16777216.0f}) {
        for (int d = 0; d <= 6; ++d) {
            EXPECT_EQ(fixedna(tie, 7, d), narule(fixedformat(tie, 7, d))) << tie << " d=" << d;
            std::string line;
            appendfixedna(line, tie, 7, d);
            EXPECT_EQ(line, narule(fixedformat(tie, 7, d))) << tie << " d=" << d;
        }
    }
    std::uniform_int_distribution<int> digitcount(1, 21), pointat(0, 21), expo(-40, 40);
    const char* const prefixes[] = {"", "-", "+", "  ", " -"};
    for (int i = 0; i < 200000; ++i) {
        std::string text = prefixes[random() % 5];
        const int count = digitcount(random);
        const int point = pointat(random);
        for (int k = 0; k < count; ++k) {
            if (k == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        if (random() % 3 == 0) text += "e" + std::to_string(expo(random));
        const auto value = parsenumber(text);
        ASSERT_TRUE(value.has_value()) << text;
        const long double expected = std::strtold(text.c_str(), nullptr);
        EXPECT_EQ(*value, expected) << text;
        EXPECT_EQ(std::signbit(*value), std::signbit(expected)) << text;
    }
}

TEST(FastConversions, PowersOfTenStoreWhatTheExtendedPowerStores) {
    auto expected = [](long double x) {
        float f = 0.0f;
        storevalue(f, pow10l(x));
        return f;
    };
    auto stored = [](long double x) {
        float f = 0.0f;
        storepow10(f, x);
        return f;
    };
    // Random arguments with all 64 bits of extended precision, over and beyond the range
    // the double route takes.
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> spread(-40.0, 40.0);
    for (int i = 0; i < 1000000; ++i) {
        const long double x = static_cast<long double>(spread(random)) +
                              static_cast<long double>(random() % 2048) * 0x1p-64L;
        ASSERT_EQ(stored(x), expected(x)) << static_cast<double>(x);
    }
    // Arguments whose power lies next to the midpoint between two floats, where the double
    // route cannot decide and the extended power must.
    for (int i = 0; i < 20000; ++i) {
        const auto f = static_cast<float>(std::exp(spread(random)));
        const long double mid =
            (static_cast<long double>(f) + std::nextafter(f, 2.0f * f + 1.0f)) / 2.0L;
        for (long double nudge : {-0x1p-60L, 0.0L, 0x1p-60L}) {
            const long double x = log10l(mid * (1.0L + nudge));
            ASSERT_EQ(stored(x), expected(x)) << static_cast<double>(x);
        }
    }
    for (long double x : {0.0L, 1.0L, -1.0L, 29.999L, 38.5L, 39.0L, -45.0L, -46.0L,
                          std::numeric_limits<long double>::quiet_NaN(),
                          std::numeric_limits<long double>::infinity(),
                          -std::numeric_limits<long double>::infinity()}) {
        EXPECT_EQ(stored(x), expected(x)) << static_cast<double>(x);
    }
}

TEST(FastConversions, ScaledPowersOfTenStoreWhatTheExtendedFormulaStores) {
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> logq(-44.0, 38.0), spread(-35.0, 35.0);
    for (int i = 0; i < 500000; ++i) {
        const auto q = static_cast<float>(std::pow(10.0, logq(random)));
        if (!(q > 0.0f)) continue;
        const long double x = static_cast<long double>(spread(random)) +
                              static_cast<long double>(random() % 2048) * 0x1p-64L;
        float expected = 0.0f, stored = 0.0f;
        storevalue(expected, pow10l(log10l(q) + x));
        storescaledpow10(stored, q, x);
        ASSERT_EQ(stored, expected) << q << " " << static_cast<double>(x);
    }
    // Next to the largest float, where the extended value decides between it and no value.
    for (long double x : {0.0L, -0x1p-40L, 0x1p-40L}) {
        float expected = 0.0f, stored = 0.0f;
        storevalue(expected, pow10l(log10l(std::numeric_limits<float>::max()) + x));
        storescaledpow10(stored, std::numeric_limits<float>::max(), x);
        EXPECT_EQ(stored, expected) << static_cast<double>(x);
    }
}

TEST(FastConversions, LogarithmsRoundToTheFloatOfTheExtendedLogarithm) {
    auto expected = [](long double t) { return static_cast<float>(log10l(t)); };
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> exponent(-45.0, 40.0), near1(-1e-6, 1e-6);
    for (int i = 0; i < 1000000; ++i) {
        // Any size, and next to 1 where the logarithm is small.
        const long double t =
            (i % 4 == 0 ? 1.0L + static_cast<long double>(near1(random))
                        : static_cast<long double>(std::pow(10.0, exponent(random)))) *
            (1.0L + static_cast<long double>(random() % 2048) * 0x1p-64L);
        const float y = log10single(t);
        ASSERT_TRUE(y == expected(t) || (std::isnan(y) && std::isnan(expected(t))))
            << static_cast<double>(t);
    }
    // Arguments whose logarithm lies next to the midpoint between two floats.
    std::uniform_real_distribution<double> spread(-30.0, 30.0);
    for (int i = 0; i < 20000; ++i) {
        const auto f = static_cast<float>(spread(random));
        const long double mid = (static_cast<long double>(f) + std::nextafter(f, 100.0f)) / 2.0L;
        for (long double nudge : {-0x1p-62L, 0.0L, 0x1p-62L}) {
            const long double t = exp10l(mid + nudge);
            ASSERT_EQ(log10single(t), expected(t)) << static_cast<double>(t);
        }
    }
    for (long double t : {1.0L, 10.0L, 0.1L, 0.0L, 1e-4940L, 1e4930L,
                          std::numeric_limits<long double>::infinity()}) {
        EXPECT_EQ(log10single(t), expected(t)) << static_cast<double>(t);
    }
    EXPECT_TRUE(std::isnan(log10single(-1.0L)));
    EXPECT_TRUE(std::isnan(log10single(std::numeric_limits<long double>::quiet_NaN())));
}

TEST(FloatTexts, ShortestExactDecimalsWithoutExponent) {
    EXPECT_EQ(exactdecimal(5.65f), "5.65");
    EXPECT_EQ(exactdecimal(0.1), "0.1");
    EXPECT_EQ(exactdecimal(static_cast<double>(5.65f)), "5.650000095367432");
    EXPECT_EQ(exactdecimal(1e-7), "0.0000001");
    EXPECT_EQ(exactdecimal(-12345.0), "-12345");
    EXPECT_EQ(exactdecimal(std::numeric_limits<double>::quiet_NaN()), "");
}

TEST(FloatTexts, ShortestFloatTextsAreThoseOfToChars) {
    // The integer search for the shortest decimal of a single-precision value gives
    // exactly the text of std::to_chars (shortest, then nearest): values at the ends of
    // its range, at the bottom of a binade (a narrower interval below), with many digits,
    // and a sweep over all magnitudes.
    auto reference = [](float v) {
        char b[512];
        const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
        return std::string(b, r.ptr);
    };
    std::vector<float> values = {0.0f,        -0.0f,   5.65f,      0.1f,       -2.72f,
                                 1e-7f,       0.3f,    9.9999999f, 8388607.5f, 8388608.0f,
                                 16777217.0f, 3e10f,   1e-12f,     1e-30f,     1.17549435e-38f,
                                 1e-45f,      0.5f,    1.0f,       1024.0f,    0.1234567f,
                                 123456.79f,  7.0e-3f, 2.0e-8f,    -1.5f,      65504.0f};
    for (std::uint32_t e = 80; e <= 160; ++e) {  // bottoms and tops of binades
        values.push_back(std::bit_cast<float>(e << 23));
        values.push_back(std::bit_cast<float>((e << 23) - 1));
        values.push_back(std::bit_cast<float>((e << 23) + 1));
    }
    std::mt19937 random(20240611);
    for (int k = 0; k < 200000; ++k) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(v)) values.push_back(v);
    }
    for (int k = 0; k < 20000; ++k) values.push_back(static_cast<float>(k) / 1000.0f - 10.0f);
    for (const float v : values) {
        char b[512];
        const std::string got(b, appendexactdecimal(v, b, b + sizeof b));
        ASSERT_EQ(got, reference(v)) << std::bit_cast<std::uint32_t>(v);
        ASSERT_EQ(exactdecimal(v), got);
    }
}

namespace {

// Whether two field values are the same bits (value, number in extended precision, kind).
bool samefieldvalue(const fieldvalue& a, const fieldvalue& b, bool number = true) {
    return a.kind == b.kind &&
           std::bit_cast<std::uint32_t>(a.value) == std::bit_cast<std::uint32_t>(b.value) &&
           (!number || std::memcmp(&a.number, &b.number, 10) == 0);
}

}  // namespace

TEST(FloatTexts, ValuesReadWithoutTextsAreThoseOfTheirTexts) {
    // A table's number handed over without its text must be what the star-file reader
    // makes of the shortest text: the single value, the number in extended precision
    // (compared with the bounds of known errors) and the kind; readsinglevalue the kind and
    // the single value. Special values, the ends of binades, every 61st value of the range
    // where readsinglevalue takes the value itself, and random bit patterns.
    std::vector<float> values = {0.0f,  -0.0f,     5.65f,  0.1f,          -2.72f,     1e-7f,
                                 0.3f,  9.999999f, 1.6f,   1.6000001f,    0.0019531f, 0.001953125f,
                                 2.8f,  3.7f,      1.5f,   4194303.5f,    4194304.0f, 8388608.0f,
                                 1e10f, 1e-30f,    1e-45f, 3.4028235e38f, -0.005f,    0.0163f};
    for (std::uint32_t e = 80; e <= 160; ++e) {
        for (const std::uint32_t bits : {e << 23, (e << 23) - 1, (e << 23) + 1}) {
            values.push_back(std::bit_cast<float>(bits));
            values.push_back(-std::bit_cast<float>(bits));
        }
    }
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(0x1p-9f);
         bits < std::bit_cast<std::uint32_t>(0x1p22f); bits += 61)
        values.push_back(std::bit_cast<float>(bits));
    std::mt19937 random(20261215);
    for (int k = 0; k < 200000; ++k) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(v)) values.push_back(v);
    }
    // Catalogue values of at most four decimals and their neighbours, up to and past 2^10.
    for (int k = 0; k < 100000; ++k) {
        const int d = k % 6;
        const auto n = static_cast<float>(random() % 20000000u);
        const float v = n / std::pow(10.0f, static_cast<float>(d));
        for (const float w : {v, std::nextafter(v, 0.0f), std::nextafter(v, 1e9f)})
            values.push_back(k % 2 != 0 ? w : -w);
    }
    for (const float v : values) {
        const fieldvalue text = readnumericfield(exactdecimal(v));
        fieldvalue exact, single;
        readexactvalue(v, exact);
        readexactvalue(v, exact);  // again, as remembered
        readsinglevalue(v, single);
        ASSERT_TRUE(samefieldvalue(exact, text)) << exactdecimal(v);
        ASSERT_TRUE(samefieldvalue(single, text, false)) << exactdecimal(v);
    }
    // Near a bound of known errors the number decides: 1.6 as a float is above 1.6, its
    // text is not.
    fieldvalue f;
    readexactvalue(1.6f, f);
    EXPECT_EQ(f.number, 1.6L);
    readsinglevalue(1.6f, f);
    EXPECT_EQ(f.value, 1.6f);
    for (const double d : {0.1, 1e-7, 5.650000095367432, 123456.789, -0.0}) {
        readexactvalue(d, f);
        EXPECT_TRUE(samefieldvalue(f, readnumericfield(exactdecimal(d)))) << d;
    }
}

namespace {

// The general conversions the fast routes must agree with.

// strtold of a text (the C locale is the tests' own).
long double strtoldof(const std::string& text) {
    return std::strtold(text.c_str(), nullptr);
}

// fixedna by std::to_chars of the extended value alone: rounded to d decimals, no sign on
// a value that rounds to zero, "NA" for a text holding 9999, padded to w.
std::string referencefixedna(long double value, int w, int d) {
    if (!std::isfinite(value)) return "NA";
    std::string text(5000, '\0');
    const auto r =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, d);
    text.resize(static_cast<std::size_t>(r.ptr - text.data()));
    if (text[0] == '-' && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);
    if (text.find("9999") != std::string::npos) return "NA";
    if (static_cast<int>(text.size()) < w)
        text.insert(0, static_cast<std::size_t>(w) - text.size(), ' ');
    return text;
}

// The shortest text of a float as std::to_chars writes it, without exponent.
std::string shortesttext(float value) {
    char b[512];
    const auto r = std::to_chars(b, b + sizeof b, value, std::chars_format::fixed);
    return std::string(b, r.ptr);
}

bool samebits(long double a, long double b) {
    return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace

TEST(Numbers, PowerTablesAreExact) {
    // Each entry is the decimal literal itself, and one more power would not be exact.
    for (int k = 0; k < 23; ++k) {
        EXPECT_EQ(tensdouble[k], std::strtod(("1e" + std::to_string(k)).c_str(), nullptr)) << k;
    }
    for (int k = 0; k < 28; ++k) {
        EXPECT_EQ(tensextended[k], strtoldof("1e" + std::to_string(k))) << k;
        EXPECT_EQ(tensextended[k], std::pow(10.0L, k)) << k;
    }
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(tensinteger[k], static_cast<std::uint32_t>(tensdouble[k]));
    EXPECT_NE(static_cast<long double>(1e23), 1e23L);  // 10^23 is not a double
    EXPECT_NE(static_cast<long double>(static_cast<double>(1e28L)), 1e28L);
    EXPECT_NE(std::fma(1e27L, 10.0L, -1e28L), 0.0L);  // nor is 10^28 an extended value
}

// Clinger's fast path: an integer and an exact power of ten, one rounding.
TEST(Numbers, ShortDecimalsAreCorrectlyRounded) {
    std::mt19937_64 random(20270104);
    std::uniform_int_distribution<int> scales(-27, 27), decimals(0, 22);
    for (int i = 0; i < 1000000; ++i) {
        // Integers of every length up to 64 bits, the bits above a random length cleared.
        const std::uint64_t n = random() >> (random() % 64);
        const int scale = scales(random);
        const std::string text = std::to_string(n) + "e" + std::to_string(scale);
        ASSERT_TRUE(samebits(shortdecimal(n, scale), strtoldof(text))) << text;
        const std::uint64_t m = n >> 11;  // at most 2^53
        const int d = decimals(random);
        const std::string plain = std::to_string(m) + "e-" + std::to_string(d);
        double expected = 0.0;
        std::from_chars(plain.data(), plain.data() + plain.size(), expected);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(shortdecimaldouble(m, d)),
                  std::bit_cast<std::uint64_t>(expected))
            << plain;
    }
    // Exact ties: an odd n with n 5 of 65 bits lies halfway between two extended values,
    // and both conversions take the even one.
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t n = (0x3333333333333334ull + random() % 0x3333333333333333ull) | 1u;
        const std::string text = std::to_string(n) + "0";
        ASSERT_TRUE(samebits(shortdecimal(n, 1), strtoldof(text))) << text;
        ASSERT_TRUE(samebits(*parsenumber(std::to_string(n) + "e1"), strtoldof(text))) << text;
    }
    // plaindecimal at the ends of what it takes: 19 digits (leading zeros counted), 2^53.
    const struct {
        const char* text;
        bool taken;
    } cases[] = {{"9007199254740992", true},
                 {"9007199254740993", false},
                 {"-900719925474099.2", true},
                 {".0000000000000000001", true},
                 {"0.0000000000000000001", false},
                 {"1234567890123456789", false},
                 {"0.1", true},
                 {"-0", true},
                 {"5.", true},
                 {".5", true},
                 {"1e5", false},
                 {"+1", false},
                 {" 1", false},
                 {"1.2.3", false},
                 {"", false},
                 {"-", false}};
    for (const auto& c : cases) {
        const auto v = plaindecimal(c.text);
        EXPECT_EQ(v.has_value(), c.taken) << c.text;
        if (!v) continue;
        double expected = 0.0;
        const std::string t = c.text;
        std::from_chars(t.data(), t.data() + t.size(), expected);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(expected))
            << c.text;
    }
    for (int i = 0; i < 300000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int count = static_cast<int>(1 + random() % 19);
        const int point = static_cast<int>(random() % 23);
        for (int k = 0; k < count; ++k) {
            if (k == count - point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        const auto v = plaindecimal(text);
        if (!v) continue;
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(expected)) << text;
    }
}

TEST(Numbers, ParsedTextsAreThoseOfStrtold) {
    // The edges of the fast route: 19 and 20 significant digits, exponents of 27 and 28
    // either way, leading zeros that are no significant digits, and texts far outside.
    for (const char* text :
         {"9999999999999999999", "99999999999999999999", "1844674407370955161.5",
          "0.0000000000000000000000000001", "0.000000000000000000000000001", "1e27", "1e28",
          "1e-27", "1e-28", "123456789012345678e10", "0000000000000000000001234567890123456789",
          "1.234567890123456789e-27", "12345678901234567890e-27", "0e999999", "1e-4951", "1e4933",
          "-1e4933", "4.9406564584124654e-324", "3.4028235677973366e38"}) {
        const auto v = parsenumber(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_TRUE(samebits(*v, strtoldof(text))) << text;
    }
}

// The fixed formatters' exact route against std::to_chars of the extended value.
TEST(Numbers, FixedFieldsAreThoseOfToChars) {
    // splitfixed's multiplication by a reciprocal is the division for every n it takes.
    for (int d = 0; d <= 4; ++d) {
        const std::uint32_t top = 10000u * tensinteger[d];
        for (std::uint32_t n = 0; n < top; ++n) {
            const fixedparts parts = splitfixed(n, d);
            if (parts.whole != n / tensinteger[d] || parts.fraction != n % tensinteger[d]) {
                FAIL() << n << " d=" << d;
            }
        }
    }
    // Floats of every binade the route takes and past it, doubles whose scaled value is
    // exact or not, and exact ties at the last decimal; with blanks to the width or none.
    std::mt19937_64 random(20270105);
    std::vector<long double> values;
    for (int i = 0; i < 600000; ++i) {
        const auto bits = static_cast<std::uint32_t>(random());
        const std::uint32_t exponent = 100 + static_cast<std::uint32_t>(random() % 70);
        const float f = std::bit_cast<float>((bits & 0x807FFFFFu) | (exponent << 23));
        values.push_back(f);
    }
    for (int i = 0; i < 300000; ++i) {
        const double x =
            std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80));
        values.push_back(i % 2 ? x : -x);
        // A short decimal as a double: its scaled value is mostly not exact.
        values.push_back(static_cast<double>(static_cast<long double>(random() % 100000000u) /
                                             tensextended[static_cast<int>(random() % 9)]));
    }
    for (int i = 0; i < 100000; ++i) {
        const int d = static_cast<int>(random() % 7);
        const auto n = static_cast<long double>(random() % 2000000u);
        const long double tie = (n + 0.5L) / tensextended[d];
        values.push_back(static_cast<double>(tie));
        values.push_back(static_cast<float>(tie));
    }
    for (long double v :
         {0.0L, -0.0L, 0.5L, -0.5L, 1.5L, 2.5L, 0.00005L, -0.00005L, 9999.0L, 0.99995L, 99995.0L,
          8388607.5L, 4503599627370495.5L, 9007199254740992.0L, 1e30L, -1e30L}) {
        values.push_back(static_cast<double>(v));
        values.push_back(static_cast<float>(v));
    }
    const int widths[] = {0, 7, 12, 24};
    int k = 0;
    for (const long double v : values) {
        const int d = k % 7, w = widths[(k / 7) % 4];
        ++k;
        const std::string expected = referencefixedna(v, w, d);
        std::string line = "x,";
        appendfixedna(line, v, w, d);
        ASSERT_EQ(line, "x," + expected) << static_cast<double>(v) << " w=" << w << " d=" << d;
        const auto f = static_cast<float>(v);
        if (static_cast<long double>(f) != v) continue;
        char room[maxfloatfixedna];
        ASSERT_EQ(std::string(room, putfixedna(room, f, w, d)), expected)
            << f << " w=" << w << " d=" << d;
        line = "x,";
        appendfixedna(line, f, w, d);
        ASSERT_EQ(line, "x," + expected) << f << " w=" << w << " d=" << d;
    }
}

// The shortest texts and the values read without them against std::to_chars, std::from_chars
// and strtold, on a random sample of all magnitudes and at the ends of each route's range.
TEST(Numbers, FloatTextsAgreeWithTheGeneralConversions) {
    std::vector<float> values;
    // The ends of the ranges: the quick four-decimal reading (2^-9 to 2^10), the value taken
    // as its own (2^-9 to 2^22), the integer search (2^-41 to 2^22), and the neighbours.
    for (const float edge : {0x1p-9f, 0x1p10f, 0x1p22f, 0x1p-41f, 0x1p23f, 0x1p-42f}) {
        for (float v = edge, i = 0; i < 3; ++i, v = std::nextafter(v, 0.0f)) values.push_back(v);
        values.push_back(std::nextafter(edge, 1e30f));
    }
    // Values of few decimals, and the floats beside the midpoints between them.
    std::mt19937_64 random(20270106);
    for (int i = 0; i < 300000; ++i) {
        const auto n = static_cast<long double>(random() % 100000000u);
        const long double x = n / tensextended[static_cast<int>(random() % 12)];
        const auto f = static_cast<float>(x);
        values.push_back(f);
        values.push_back(std::nextafter(f, 0.0f));
        values.push_back(std::nextafter(f, 1e30f));
    }
    // Random bit patterns of every binade from 2^-60 to 2^40.
    for (int i = 0; i < 1500000; ++i) {
        const auto bits = static_cast<std::uint32_t>(random());
        const std::uint32_t exponent = 67 + static_cast<std::uint32_t>(random() % 100);
        values.push_back(std::bit_cast<float>((bits & 0x807FFFFFu) | (exponent << 23)));
    }
    for (const float edge : std::vector<float>(values)) values.push_back(-edge);
    for (const float v : values) {
        const std::string text = shortesttext(v);
        char b[512];
        ASSERT_EQ(std::string(b, appendexactdecimal(v, b, b + sizeof b)), text);
        float back = 0.0f;
        std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(back, v) << text;
        const long double number = strtoldof(text);
        fieldvalue exact, single;
        readexactvalue(v, exact);
        ASSERT_EQ(exact.kind, fieldkind::number) << text;
        ASSERT_TRUE(samebits(exact.number, number)) << text;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(exact.value),
                  std::bit_cast<std::uint32_t>(static_cast<float>(number)))
            << text;
        readsinglevalue(v, single);
        ASSERT_EQ(single.kind, fieldkind::number) << text;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(single.value),
                  std::bit_cast<std::uint32_t>(static_cast<float>(number)))
            << text;
    }
}

// Blanks around, a sign, decimal or exponent notation, inf and nan in any case; underflow
// is a signed zero, overflow and anything else no number.
TEST(Numbers, NumbersAsPandasReadsThem) {
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        const char* text;
        double value;  // NaN: no number
    } const cases[] = {
        {"1.5", 1.5},
        {" \t-2.25 ", -2.25},
        {"+7", 7.0},
        {"3e2", 300.0},
        {"1E-3", 0.001},
        {".5", 0.5},
        {"5.", 5.0},
        {"0.1", 0.1},
        {"inf", inf},
        {"-Infinity", -inf},
        {"NaN", std::nan("")},
        {"", std::nan("")},
        {"   ", std::nan("")},
        {"+-1", std::nan("")},
        {"++1", std::nan("")},
        {"1,5", std::nan("")},
        {"1.5x", std::nan("")},
        {"0x10", std::nan("")},
        {"n/a", std::nan("")},
        {"1e400", std::nan("")},
        {"1e-400", 0.0},
    };
    for (const auto& c : cases) {
        const double x = pandasnumber(c.text);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(x)) << c.text << " gave " << x;
        } else {
            EXPECT_EQ(x, c.value) << c.text;
        }
    }
    EXPECT_TRUE(std::signbit(pandasnumber("-1e-400")));
    EXPECT_TRUE(std::signbit(pandasnumber("-0.0")));
}

// A plain decimal written from its digits is the text std::to_chars gives for the double
// it reads as; other fields are left to the caller.
TEST(Numbers, DecimalTextsAreThoseOfTheirDoubles) {
    std::mt19937_64 random(28);
    std::vector<std::string> texts = {"0",
                                      "-0.0",
                                      "1.50",
                                      "0.0001",
                                      "0.001",
                                      "123456789012345",
                                      "1e5",
                                      "12.",
                                      "-.25",
                                      "100000",
                                      "1000000000000000000",
                                      "0.10",
                                      "+3.0",
                                      " 4.5 ",
                                      "007.50"};
    for (int k = 0; k < 20000; ++k) {
        const int digits = 1 + static_cast<int>(random() % 15);
        std::string t = (random() % 2) ? "-" : "";
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) t += '.';
            t += static_cast<char>('0' + random() % 10);
        }
        if (random() % 4 == 0) t = "0.000" + t.substr(t[0] == '-' ? 1 : 0);
        texts.push_back(t);
    }
    int written = 0;
    for (const std::string& t : texts) {
        char out[64], expected[64];
        const std::size_t n = decimaltext(t, out);
        if (n == 0) continue;
        ++written;
        const double x = pandasnumber(t);
        const auto e = std::to_chars(expected, expected + sizeof expected, x).ptr;
        EXPECT_EQ(std::string(out, n), std::string(expected, e)) << t;
    }
    EXPECT_GT(written, 10000);
    char out[64];
    EXPECT_EQ(decimaltext("1e5", out), 0u);
    EXPECT_EQ(decimaltext("abc", out), 0u);
    EXPECT_EQ(decimaltext("1234567890123456", out), 0u);
}

// The bad and odd fields met in catalogues from other people: each is read as the number
// it stands for, or as no value (9999, never 0), or as not a number.
TEST(ReadNumericField, TableOfFields) {
    const auto N = fieldkind::number;
    const auto NV = fieldkind::missing;
    const auto NAN_ = fieldkind::notanumber;
    struct {
        const char* text;
        fieldkind kind;
        float value;
    } cases[] = {
        {"", NV, 9999.0f},
        {".", NV, 9999.0f},
        {"-.", NV, 9999.0f},
        {"-", NV, 9999.0f},
        {"x.yz", NV, 9999.0f},
        {"n/a", NV, 9999.0f},
        {"NaN", NV, 9999.0f},
        {"--", NV, 9999.0f},
        {"inf", NV, 9999.0f},
        {"   ", NV, 9999.0f},
        {"1e400", NAN_, 9999.0f},
        {"-1e400", NAN_, 9999.0f},
        {"2.9e-1", N, 0.29f},
        {"2.9E+1", N, 29.0f},
        {"+5.65", N, 5.65f},
        {" 5.65 ", N, 5.65f},
        {"\t5.65\r", N, 5.65f},
        {"\"5.65\"", N, 5.65f},
        {"5.65:", N, 5.65f},
        {"5.65*", N, 5.65f},
        {"-0.12 :", N, -0.12f},
        {"5.6.5", NAN_, 9999.0f},
        {"7,4", NAN_, 9999.0f},
        {"0x1p3", NAN_, 9999.0f},
        {"<5.3", NAN_, 9999.0f},
        {"5.3a", NAN_, 9999.0f},
        {":5.3", NAN_, 9999.0f},
        {"1.2-3", NAN_, 9999.0f},
        {"\xE2\x88\x92"
         "7.4",
         N, -7.4f},
        {" \xE2\x88\x92"
         "0.1 ",
         N, -0.1f},
        {"0", N, 0.0f},
        {"-0.0", N, 0.0f},
        {".5", N, 0.5f},
        {"9999", N, 9999.0f},
    };
    for (const auto& c : cases) {
        const fieldvalue f = readnumericfield(c.text);
        EXPECT_EQ(f.kind, c.kind) << '"' << c.text << '"';
        EXPECT_EQ(f.value, c.value) << '"' << c.text << '"';
        if (f.kind == N) {
            EXPECT_EQ(static_cast<float>(f.number), f.value) << c.text;
        } else {
            EXPECT_EQ(f.number, 9999.0L) << c.text;
        }
    }
    // The extended-precision number keeps what single precision rounds away.
    EXPECT_EQ(readnumericfield("0.1").number, 0.1L);
}
