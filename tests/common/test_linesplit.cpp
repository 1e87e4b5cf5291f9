// The line splitter in each of its modes, and the star-file readers that cut their lines
// with it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/linesplit.h"
#include "common/runengine.h"
#include "common/tables.h"
#include "testutil.h"

using namespace quorvel;

namespace {

// A line, the fields the mode cuts from it as the line holds them, and the texts they
// stand for.
struct splitcase {
    const char* line;
    std::vector<const char*> fields;
    std::vector<const char*> texts;
};

void checkcases(const std::vector<splitcase>& cases, splitmode mode) {
    std::vector<std::string_view> f;
    std::string scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        splitline(c.line, f, mode);
        ASSERT_EQ(f.size(), c.fields.size());
        for (std::size_t k = 0; k < f.size(); ++k) {
            EXPECT_EQ(f[k], c.fields[k]) << "field " << k;
            EXPECT_EQ(fieldtext(f[k], scratch, mode), c.texts[k]) << "field " << k;
        }
    }
}

}  // namespace

TEST(LineSplit, StarFileFieldsKeepTheirQuotesAndTheClassicQuirks) {
    checkcases(
        {
            {"", {""}, {""}},
            {"HD 1,5.65,,0.3,", {"HD 1", "5.65", "", "0.3", ""}, {"HD 1", "5.65", "", "0.3", ""}},
            // A quoted name keeps its commas; a doubled quote inside is one quote.
            {"\"alpha CMa, Sirius\", 1.0,NA,text;,",
             {"\"alpha CMa, Sirius\"", " 1.0", "NA", "text;", ""},
             {"alpha CMa, Sirius", " 1.0", "NA", "text;", ""}},
            {"\"a\"\"b\",9.1,0.01", {"\"a\"\"b\"", "9.1", "0.01"}, {"a\"b", "9.1", "0.01"}},
            {"\"x \"\"y\"\", z\",9.1,0.01",
             {"\"x \"\"y\"\", z\"", "9.1", "0.01"},
             {"x \"y\", z", "9.1", "0.01"}},
            // A quote inside a field that does not open with one is an ordinary character.
            {"p\"q,9.1,\"\"", {"p\"q", "9.1", "\"\""}, {"p\"q", "9.1", ""}},
            {"\"open to the end", {"\"open to the end"}, {"open to the end"}},
            // The character after a later quote is taken at once: a quote followed by
            // anything but a comma does not close the field, so its commas stay in it.
            {"\"a\"b,c\",d", {"\"a\"b,c\"", "d"}, {"a\"b,c", "d"}},
            {"\"a\"b,c", {"\"a\"b,c"}, {"a\"b,c"}},
            // A doubled quote followed by a comma: the comma after the second quote is
            // taken with it, so the field goes on.
            {"\"a\"\",b\",c", {"\"a\"\",b\"", "c"}, {"a\",b", "c"}},
            {"\"\",x", {"\"\"", "x"}, {"", "x"}},
        },
        splitmode::starfile);
}

TEST(LineSplit, GridFieldsFollowRfc4180WithinALine) {
    checkcases(
        {
            {"teff,logg,name", {"teff", "logg", "name"}, {"teff", "logg", "name"}},
            {"5000,4.5,\"a, b \"\"c\"\"\"",
             {"5000", "4.5", "\"a, b \"\"c\"\"\""},
             {"5000", "4.5", "a, b \"c\""}},
            {"6000,,x", {"6000", "", "x"}, {"6000", "", "x"}},
            {",", {"", ""}, {"", ""}},
            // After the closing quote the characters up to the comma follow as they are;
            // unlike the star-file rule, the first quote not doubled closes the field.
            {"\"ab\"cd,e", {"\"ab\"cd", "e"}, {"abcd", "e"}},
            {"\"a\"b,c\",d", {"\"a\"b", "c\"", "d"}, {"ab", "c\"", "d"}},
            {"p\"q,r", {"p\"q", "r"}, {"p\"q", "r"}},
            {"\"open, to the end", {"\"open, to the end"}, {"open, to the end"}},
            {"\"\"", {"\"\""}, {""}},
        },
        splitmode::grid);
}

TEST(LineSplit, TabFieldsAreTheirOwnTexts) {
    checkcases(
        {
            {"Name\tVmag\tU-B", {"Name", "Vmag", "U-B"}, {"Name", "Vmag", "U-B"}},
            {"a,b\t\"c\td\"\t", {"a,b", "\"c", "d\"", ""}, {"a,b", "\"c", "d\"", ""}},
            {"", {""}, {""}},
        },
        splitmode::tabs);
}

TEST(LineSplit, StarLinesKeepFifteenFields) {
    row fields;
    fields[3] = "left over";
    splitstarline("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17", fields);
    for (int f = 1; f <= 15; ++f) EXPECT_EQ(fields[f], std::to_string(f));
    splitstarline("\"a, b\",2", fields);
    EXPECT_EQ(fields[1], "\"a, b\"");
    EXPECT_EQ(fields[2], "2");
    for (int f = 3; f <= 15; ++f) EXPECT_EQ(fields[f], "") << f;
    // A quoted field counts as one of the fifteen.
    splitstarline("\"x,y\",2,3,4,5,6,7,8,9,10,11,12,13,14,15,\"16,\"", fields);
    EXPECT_EQ(fields[15], "15");
}

TEST(LineSplit, StarFileReadersCutLinesAlike) {
    // The classic line reader (readdateiline) and the run engine's reader (splitfields)
    // give the same fields for each line, and the line reader stops a line at CR or LF,
    // even after a quote.
    const std::vector<std::string> lines = {
        "HD 1,5.65,0.01,0.3",
        "\"alpha CMa, Sirius\",-1.46",
        "\"a\"b,c\",d,e",
        "\"a\"\",b\",c",
        "p\"q,9.1,\"\"",
        "\"open to the end",
        "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17",
        "\"ends in a quote\"",
        "x,\"\"",
    };
    testutil::scratchdir dir;
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text = "header\n";
        for (const auto& l : lines) text += l + end;
        const auto path = dir.write("stars.csv", text);
        dateiinfo info;
        info.filename = path;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            SCOPED_TRACE(lines[k]);
            info.linenr = static_cast<std::int32_t>(k + 2);
            readdateiline(info);
            row engine;
            splitfields(lines[k].data(), lines[k].data() + lines[k].size(), engine);
            EXPECT_EQ(info.fields.field, engine.field);
        }
    }
}
