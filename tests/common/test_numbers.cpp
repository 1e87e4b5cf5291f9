// Number conversion and the fixed w.d format with the "NA" rule.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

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
