// The records and sinks of the run engine: the values of fixed-point result fields a
// binary row takes without their texts, and the warning bits of a warnings text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/records.h"

using namespace quorvel;

TEST(TableNumbers, FixedFieldValuesAreThoseOfTheirTexts) {
    // fixednavalue gives what resultnumber reads from the text putfixedna writes, over
    // random floats of every size, ties at every number of decimals, NA texts, values
    // rounding to zero, NaN and infinities.
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<double> usual(-20000.0, 20000.0);
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 9999.0f,
                                 -9999.0f,
                                 0.99995f,
                                 9999.5f,
                                 19999.0f,
                                 -0.00004f,
                                 0.00005f,
                                 1e8f,
                                 3e38f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    for (int k = 0; k < 20000; ++k) {
        values.push_back(std::bit_cast<float>(bits(random)));
        values.push_back(static_cast<float>(usual(random)));
        values.push_back(static_cast<float>(std::round(usual(random) * 8.0) / 8.0 + 0.5 / 8));
    }
    for (const float v : values) {
        for (int d = 0; d <= 6; ++d) {
            char text[maxfloatfixedna];
            const char* end = putfixedna(text, v, 7, d);
            const double expected =
                resultnumber(std::string_view(text, static_cast<std::size_t>(end - text)));
            const double got = fixednavalue(v, d);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
                << v << " " << d << " " << std::string_view(text, end - text);
        }
    }
}

TEST(TableNumbers, FixedFieldValuesOfDoublesAreThoseOfTheirTexts) {
    // The same for doubles, whose scaled values are not exact: the product's rounding
    // error decides values next to a tie; exact ties go to even.
    std::mt19937_64 random(13);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_real_distribution<double> usual(-20000.0, 20000.0);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  9999.0,
                                  0.99995,
                                  9999.5,
                                  2.5,
                                  3.5,
                                  -2.5,
                                  0.125,
                                  0.375,
                                  1e300,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity()};
    for (int k = 0; k < 20000; ++k) {
        values.push_back(std::bit_cast<double>(bits(random)));
        values.push_back(usual(random));
        // Halves of every decimal place, and the doubles on either side of them.
        const double tie = (std::round(usual(random) * 1e4) + 0.5) / std::pow(10.0, k % 5);
        values.push_back(tie);
        values.push_back(std::nextafter(tie, 0.0));
        values.push_back(std::nextafter(tie, 1e9));
        // Exact ties at k % 5 decimals: odd / 2^(d + 1) times 10^d is a half-integer.
        values.push_back(std::ldexp(2.0 * std::round(usual(random)) + 1.0, -(k % 5 + 1)));
    }
    for (const double v : values) {
        for (int d = 0; d <= 6; ++d) {
            std::string text;
            appendfixedna(text, static_cast<long double>(v), 7, d);
            const double expected = resultnumber(text);
            const double got = fixednavalue(v, d);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
                << v << " " << d << " " << text;
        }
    }
}

TEST(ResultFields, WarningBitsOfAWarningsText) {
    const std::vector<std::string> warningtexts = {"spectaltype and HBeta ...",
                                                   "out of Ribas1997 calibration; ",
                                                   "Hbeta estimated from spectral type; "};
    EXPECT_EQ(warningbits("", warningtexts), 0u);
    EXPECT_EQ(warningbits("Hbeta estimated from spectral type; out of Ribas1997 calibration; ",
                          warningtexts),
              0b110u);
    EXPECT_EQ(warningbits("spectaltype and HBeta ...", warningtexts), 1u);
}

TEST(KeptColumns, ChoiceTextsAndTheColumnsTheyKeep) {
    const std::vector<std::string> names = {"Star", "RAJ2000", "Vmag", "Spectra", "ID"};
    const std::vector<bool> used = {true, false, true, false, false};
    const std::vector<bool> keepable = {true, true, true, false, true};  // Spectra: arrays
    struct kase {
        const char* option;
        bool ok;
        std::vector<std::size_t> kept;
    };
    const kase cases[] = {
        {"none", true, {}},
        {" All ", true, {1, 4}},         // not the used ones, not the arrays
        {"id, raj2000", true, {1, 4}},   // any case, in the table's order
        {"Vmag", true, {2}},             // a column a quantity is read from
        {"Spectra", false, {}},          // cannot be kept
        {"RAJ2000,DEJ2000", false, {}},  // no such column
        {"RAJ2000,,ID", false, {}},      // an empty name
        {"", false, {}},
    };
    for (const kase& k : cases) {
        keepchoice choice;
        std::string error;
        std::vector<std::size_t> kept;
        const bool ok = keepchoiceof(k.option, choice, error) &&
                        keptcolumnsof(names, used, keepable, choice, "table", kept, error);
        EXPECT_EQ(ok, k.ok) << k.option << ": " << error;
        if (ok) {
            EXPECT_EQ(kept, k.kept) << k.option;
        } else {
            EXPECT_FALSE(error.empty()) << k.option;
        }
    }
    keepchoice choice;
    std::string error;
    std::vector<std::size_t> kept;
    ASSERT_TRUE(keepchoiceof("DEJ2000", choice, error));
    EXPECT_FALSE(keptcolumnsof(names, used, keepable, choice, "table", kept, error));
    EXPECT_NE(error.find("DEJ2000"), std::string::npos);
    EXPECT_NE(error.find("RAJ2000"), std::string::npos);  // the columns the table has
}

TEST(KeptColumns, NamesOfResultColumnsArePrefixed) {
    std::vector<keptcolumn> kept(4);
    kept[0].name = "RAJ2000";
    kept[1].name = "mv";     // a result column's name in another case
    kept[2].name = "in_Mv";  // already the prefixed name
    kept[3].name = "Teff_Napiwotzki1997";
    keptnames({"Name", "Mv", "Teff_Napiwotzki1997", "WarningFlags"}, kept);
    EXPECT_EQ(kept[0].name, "RAJ2000");
    EXPECT_EQ(kept[1].name, "in_mv");
    EXPECT_EQ(kept[2].name, "in_in_Mv");  // "in_Mv" is taken by the column before it
    EXPECT_EQ(kept[3].name, "in_Teff_Napiwotzki1997");
}

TEST(KeptColumns, NumberTextsOfTheirType) {
    using kind = keptcolumn::kind;
    EXPECT_EQ(keptnumbertext(" 12.5 ", kind::real), "12.5");
    EXPECT_EQ(keptnumbertext("+3", kind::integer), "3");
    EXPECT_EQ(keptnumbertext("4611686018427387905", kind::integer), "4611686018427387905");
    EXPECT_EQ(keptnumbertext("1.5", kind::integer), "");
    EXPECT_EQ(keptnumbertext("99999999999999999999", kind::integer), "");  // beyond 64 bits
    EXPECT_EQ(keptnumbertext("nan", kind::single), "nan");
    EXPECT_EQ(keptnumbertext("12h30m", kind::real), "");
    EXPECT_EQ(keptnumbertext("", kind::real), "");
}
