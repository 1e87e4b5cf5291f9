// CSV tables by the rules of pandas: records as pandas.read_csv(comment="#") splits them,
// read as numbers as pandas.to_numeric reads them, and result tables written whole with the
// shortest texts of their values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "tables/csvtable.h"
#include "testutil.h"

using namespace quorvel;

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
