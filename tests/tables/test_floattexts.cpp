// Shortest float texts and the numbers they read back as.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "common/starfields.h"
#include "tablefixture.h"
#include "tables/floattexts.h"

using namespace quorvel;
using namespace tablefixture;

TEST(TableNumbers, ShortestExactDecimalsWithoutExponent) {
    EXPECT_EQ(exactdecimal(5.65f), "5.65");
    EXPECT_EQ(exactdecimal(0.1), "0.1");
    EXPECT_EQ(exactdecimal(static_cast<double>(5.65f)), "5.650000095367432");
    EXPECT_EQ(exactdecimal(1e-7), "0.0000001");
    EXPECT_EQ(exactdecimal(-12345.0), "-12345");
    EXPECT_EQ(exactdecimal(qnan), "");
}

TEST(TableNumbers, ShortestFloatTextsAreThoseOfToChars) {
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

TEST(TableNumbers, ValuesReadWithoutTextsAreThoseOfTheirTexts) {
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
