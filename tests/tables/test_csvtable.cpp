// CSV tables by the rules of pandas: numbers as pandas.to_numeric reads them, records as
// pandas.read_csv(comment="#") splits them, result tables written whole with the shortest
// texts of their values.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tables/csvtable.h"
#include "testutil.h"

using namespace quorvel;

// Blanks around, a sign, decimal or exponent notation, inf and nan in any case; underflow
// is a signed zero, overflow and anything else no number.
TEST(CsvTable, NumbersAsPandasReadsThem) {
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

// Quoted fields keep their commas, quotes ("") and line ends; "#" outside quotes ends a
// record; blank lines are no records; LF, CR LF and CR end lines; a short record is filled
// with empty fields; the line numbers of the messages count the lines of the file.
TEST(CsvTable, RecordsAsPandasSplitsThem) {
    const std::string data =
        "\xEF\xBB\xBFname,V,note\r\n"
        "# a comment line\n"
        "\"HD 1, A\",7.1,\"say \"\"hi\"\"\"\n"
        "   \n"
        "HD 2,8.2 # the rest is a comment\r"
        "\"two\nlines\",9.3,x\n"
        "short\n"
        "a \"quote\",1,2";
    csvblock block(data, 3, true, "stars.csv");
    ASSERT_EQ(block.rows(), 5u);
    EXPECT_EQ(block.field(0, 0), "HD 1, A");
    EXPECT_EQ(block.field(0, 2), "say \"hi\"");
    EXPECT_EQ(block.field(1, 0), "HD 2");
    EXPECT_EQ(block.field(1, 1), "8.2 ");
    EXPECT_EQ(block.field(1, 2), "");
    EXPECT_EQ(block.field(2, 0), "two\nlines");
    EXPECT_EQ(block.field(3, 0), "short");
    EXPECT_EQ(block.field(3, 1), "");
    EXPECT_EQ(block.field(4, 0), "a \"quote\"");
    const std::vector<double>& v = block.numbers(1);
    EXPECT_EQ(v[0], 7.1);
    EXPECT_EQ(v[1], 8.2);
    EXPECT_TRUE(std::isnan(v[3]));

    try {
        csvblock bad("a,b\n1,2\n\n1,2,3\n", 2, true, "bad.csv");
        ADD_FAILURE() << "a record with more fields than the header";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "bad.csv, line 4 has 3 fields, the header 2");
    }
    EXPECT_THROW(csvblock("a,b\n\"open,1\n", 2, true, "open.csv"), std::invalid_argument);

    // The header of the first bytes: none until its line end is there.
    std::vector<std::string> fields;
    std::size_t end = 0;
    EXPECT_FALSE(csvheader("name,V,n", false, fields, end));
    EXPECT_TRUE(csvheader("name,V,n", true, fields, end));
    EXPECT_FALSE(csvheader("\"na\nme", false, fields, end));
    ASSERT_TRUE(csvheader("# c\n\"a,b\",V\r\nx,1\n", false, fields, end));
    EXPECT_EQ(fields, (std::vector<std::string>{"a,b", "V"}));
    EXPECT_EQ(end, 13u);
}

// A plain decimal written from its digits is the text std::to_chars gives for the double
// it reads as; other fields are left to the caller.
TEST(CsvTable, DecimalTextsAreThoseOfTheirDoubles) {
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

// A table written whole: the header of names, texts quoted when they need it, numbers as
// the shortest texts of their single or double values, no value empty; appended rows follow
// the earlier lines (an unfinished last line is ended first).
TEST(CsvTable, TablesWritten) {
    testutil::scratchdir dir;
    const std::string path = (dir.path() / "out.csv").string();
    const double numbers[3] = {0.1, std::nan(""), 6512.25};
    csvcolumn name, value, exact;
    name.istext = true;
    name.texts = {"HD 1", "a, b", "say \"x\""};
    value.numbers = numbers;
    exact.numbers = numbers;
    exact.single = false;
    writecolumns(path, {"name", "v", "d"}, {name, value, exact}, 3, false, fileid{}, "", {});
    EXPECT_EQ(testutil::readfile(path),
              "name,v,d\nHD 1,0.1,0.1\n\"a, b\",,\n\"say \"\"x\"\"\",6512.25,6512.25\n");

    const std::string earlier = dir.write("earlier.csv", "name,v,d\nold,1,2");
    int checks = 0;
    writecolumns(earlier, {"name", "v", "d"}, {name, value, exact}, 1, true, fileid{}, "",
                 [&checks] { ++checks; });
    EXPECT_EQ(testutil::readfile(earlier), "name,v,d\nold,1,2\nHD 1,0.1,0.1\n");

    // The input named as the output is refused, and nothing is written.
    const std::string input = dir.write("in.csv", "a\n");
    const csvinput in(input);
    csvoutput out;
    EXPECT_THROW(out.open(input, in.id(), input, false, {}), csvsameinputerror);
    EXPECT_EQ(testutil::readfile(input), "a\n");
    EXPECT_THROW(csvinput((dir.path() / "none.csv").string()), csvfileerror);
}
