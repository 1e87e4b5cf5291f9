// The numeric fields of star files as the readers take them: the texts that the former
// cleaning rule turned into numbers by dropping characters ("12a.b5" became 12.5, "."
// became 0) are read by readnumericfield, the one field reader of every system.
#include <gtest/gtest.h>

#include "common/starfields.h"

using namespace quorvel;

TEST(StarFields, TextsOnceCleanedAreReadAsWritten) {
    const auto N = fieldkind::number;
    const auto NV = fieldkind::missing;
    const auto NAN_ = fieldkind::notanumber;
    struct {
        const char* text;
        fieldkind kind;
        float value;
    } cases[] = {
        {" +0.25 ", N, 0.25f},    {"0.25", N, 0.25f},       {"-1.5", N, -1.5f},
        {"7", N, 7.0f},           {"1.2E-3", N, 0.0012f},   {"12a.b5", NAN_, 9999.0f},
        {"1.2.3", NAN_, 9999.0f}, {"1.2-3", NAN_, 9999.0f}, {" +1.5x ", NAN_, 9999.0f},
        {".", NV, 9999.0f},       {"-.", NV, 9999.0f},      {"", NV, 9999.0f},
        {"-", NV, 9999.0f},
    };
    for (const auto& c : cases) {
        const fieldvalue f = readnumericfield(c.text);
        EXPECT_EQ(f.kind, c.kind) << '"' << c.text << '"';
        EXPECT_EQ(f.value, c.value) << '"' << c.text << '"';
    }
}
