// The line splitter in each of its modes, the record reader of its pandas mode, and the
// star-file readers that cut their lines with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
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

TEST(LineSplit, PandasFieldsAreGridFieldsUpToTheRecordsEnd) {
    checkcases(
        {
            {"HD 1,5.65,,\"a, \"\"b\"\"\"",
             {"HD 1", "5.65", "", "\"a, \"\"b\"\"\""},
             {"HD 1", "5.65", "", "a, \"b\""}},
            // "#" outside quotes ends the record; inside them it is kept.
            {"x,8.2 # a comment, with commas", {"x", "8.2 "}, {"x", "8.2 "}},
            {"\"#1\",2#", {"\"#1\"", "2"}, {"#1", "2"}},
            {"#", {""}, {""}},
            // After the closing quote the characters up to the comma follow as they are.
            {"\"ab\"cd,e", {"\"ab\"cd", "e"}, {"abcd", "e"}},
            {"\"a\"b\"c,d", {"\"a\"b\"c", "d"}, {"ab\"c", "d"}},
            {"p\"q,r", {"p\"q", "r"}, {"p\"q", "r"}},
            // A line end outside quotes ends the record, one inside them is kept.
            {"a,b\nc", {"a", "b"}, {"a", "b"}},
            {"\"a\nb\",c\r\nd", {"\"a\nb\"", "c"}, {"a\nb", "c"}},
            // A quote still open at the end of the line: the field runs to it.
            {"1,\"open, to the end", {"1", "\"open, to the end"}, {"1", "open, to the end"}},
        },
        splitmode::pandas);
    EXPECT_EQ(fieldend("\"open, \"\"", 0, splitmode::pandas), std::string_view::npos);
}

// The records of a text read in pandas mode: the fields as they stand for their texts, and
// the line each record begins on, with records that span lines and every kind of line end.
TEST(LineSplit, PandasRecordsSpanLinesInsideQuotes) {
    struct record {
        std::size_t line;
        std::vector<std::string> fields;
    };
    const auto read = [](std::string_view data) {
        recordreader reader(data);
        std::vector<record> records;
        std::string text;
        std::vector<std::uint64_t> ends;
        std::size_t line = 0;
        while (reader.record(text, ends, line)) {
            record r{line, {}};
            std::size_t b = 0;
            for (const auto e : ends) {
                r.fields.emplace_back(text.substr(b, e - b));
                b = e;
            }
            records.push_back(r);
            text.clear();
            ends.clear();
        }
        EXPECT_EQ(reader.position(), data.size());
        return records;
    };
    const std::vector<record> records = read(
        "\xEF\xBB\xBFname,V\r\n"
        "# a comment line\n"
        "\n"
        " \t \r"
        "\"two\r\nlines, \"\"q\"\"\",1.5\n"
        "\"three\rlines\nhere\"x,2 # comment\r\n"
        "after,3\r"
        "  lead,\"\"\n"
        "last,");
    const std::vector<record> expected = {
        {1, {"name", "V"}},
        {5, {"two\r\nlines, \"q\"", "1.5"}},
        {7, {"three\rlines\nherex", "2 "}},
        {10, {"after", "3"}},
        {11, {"  lead", ""}},
        {12, {"last", ""}},
    };
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        EXPECT_EQ(records[k].line, expected[k].line) << "record " << k;
        EXPECT_EQ(records[k].fields, expected[k].fields) << "record " << k;
    }
    EXPECT_TRUE(read("").empty());
    EXPECT_TRUE(read("\xEF\xBB\xBF# only a comment\n  \t").empty());

    // A quote open at the end of the data names the line its record begins on.
    std::string text;
    std::vector<std::uint64_t> ends;
    std::size_t line = 0;
    recordreader open("a\n\nb,\"open\nto the end");
    ASSERT_TRUE(open.record(text, ends, line));
    try {
        open.record(text, ends, line);
        ADD_FAILURE() << "a quote open at the end of the data";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "line 3: the data end inside a quoted field");
    }
}

// The record rules: "#" a comment only at the start of a line, CR an ordinary character,
// no byte order mark passed over; each alone, as the star tables read by their header set
// them all, against the pandas reading of the same text.
TEST(LineSplit, RecordRulesTakeHashAndCrAsRfc4180Does) {
    const auto read = [](std::string_view data, const recordrules& rules) {
        recordreader reader(data, rules);
        std::vector<std::vector<std::string>> records;
        std::string text;
        std::vector<std::uint64_t> ends;
        std::size_t line = 0;
        while (reader.record(text, ends, line)) {
            std::vector<std::string> fields;
            std::size_t b = 0;
            for (const auto e : ends) {
                fields.emplace_back(text.substr(b, e - b));
                b = e;
            }
            records.push_back(fields);
            text.clear();
            ends.clear();
        }
        EXPECT_EQ(reader.position(), data.size());
        return records;
    };
    using records = std::vector<std::vector<std::string>>;
    const std::string_view hashes = "HD 1#a,5 # not a comment\n# a comment, \"open\n\"#2\"#x,6\n";
    EXPECT_EQ(read(hashes, {}), (records{{"HD 1"}, {"#2"}}));
    EXPECT_EQ(read(hashes, {.linecomments = true}),
              (records{{"HD 1#a", "5 # not a comment"}, {"#2#x", "6"}}));
    const std::string_view crs = "a\rb,1\r\n\"c\rd\",2\r\re\n";
    EXPECT_EQ(read(crs, {}), (records{{"a"}, {"b", "1"}, {"c\rd", "2"}, {"e"}}));
    EXPECT_EQ(read(crs, {.lfonly = true}), (records{{"a\rb", "1\r"}, {"c\rd", "2\r\re"}}));
    const std::string_view bom = "\xEF\xBB\xBFname,V\n";
    EXPECT_EQ(read(bom, {}), (records{{"name", "V"}}));
    EXPECT_EQ(read(bom, {.bom = false}), (records{{"\xEF\xBB\xBFname", "V"}}));
    // All three: a quoted field spans lines, and the line of an unclosed one is named.
    const recordrules rfc{.linecomments = true, .lfonly = true, .bom = false};
    EXPECT_EQ(read("\n#c\n\"x\n#y,\r\"#,z\r\n \tw#\n", rfc),
              (records{{"x\n#y,\r#", "z\r"}, {" \tw#"}}));
    recordreader open("a\n\"b\r\nc,d", rfc);
    std::string text;
    std::vector<std::uint64_t> ends;
    std::size_t line = 0;
    ASSERT_TRUE(open.record(text, ends, line));
    EXPECT_THROW(open.record(text, ends, line), std::invalid_argument);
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
