// ECSV star tables: the header's columns found by name, both delimiters, quoted texts,
// nulls and mask columns, and damaged headers named.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "tablefixture.h"
#include "tables/ecsvreader.h"

using namespace quorvel;
using namespace tablefixture;

namespace {

const std::string header =
    "# %ECSV 1.0\n"
    "# ---\n"
    "# datatype:\n"
    "# - {name: RA, unit: deg, datatype: float64}\n"
    "# - {name: Star, datatype: string}\n"
    "# - name: Vmag\n"
    "#   unit: mag\n"
    "#   datatype: float32\n"
    "#   description: 'V magnitude, Johnson'\n"
    "# - {name: b-y, datatype: float64}\n"
    "# - {name: m1, datatype: float64}\n"
    "# - {name: c1, datatype: float64}\n"
    "# - {name: c1.mask, datatype: bool}\n"
    "# - {name: SpType, datatype: string}\n";

std::vector<row> rowsof(const std::string& text, std::string& error) {
    testutil::scratchdir dir;
    const auto path = dir.write("t.ecsv", text);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    auto reader = openecsvreader(fd, path, tablesystem::stromgren, "", error, nullptr);
    if (!reader) return {};
    auto rows = readall(*reader);
    error = reader->error();
    return rows;
}

}  // namespace

TEST(EcsvReader, BothDelimitersQuotesNullsAndMasks) {
    // The same stars blank- and comma-separated: texts in quotes with the delimiter and
    // doubled quotes in them, a quoted text over two lines, empty fields and "nan" as no
    // value, and a value its mask column marks dropped.
    const std::string blank = header + "# schema: astropy-2.0\n" +
                              "RA Star Vmag b-y m1 c1 c1.mask SpType\n"
                              "10.5 \"alpha CMa, \"\"Sirius\"\"\" 5.5 0.25 0.2 0.9 False A0V\n"
                              "# a comment line\n"
                              "11.0   HD_2   6.5 nan \"\" 0.4 True \"B9, 5V\"\n"
                              "12.0 \"two\nlines\" 7.5 0.125 0.1 0.3 False \"\"\n";
    const std::string comma = header + "# delimiter: ','\n# schema: astropy-2.0\n" +
                              "RA,Star,Vmag,b-y,m1,c1,c1.mask,SpType\n"
                              "10.5,\"alpha CMa, \"\"Sirius\"\"\",5.5,0.25,0.2,0.9,False,A0V\n"
                              "\n"
                              "11.0, HD_2 ,6.5,nan,,0.4,True,\"B9, 5V\"\n"
                              "12.0,\"two\nlines\",7.5,0.125,0.1,0.3,False,\n";
    for (const std::string* text : {&blank, &comma}) {
        std::string error;
        const auto rows = rowsof(*text, error);
        ASSERT_EQ(rows.size(), 3u) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(rows[0][1], "\"alpha CMa, \"\"Sirius\"\"\"");
        EXPECT_EQ(rows[0][2], "5.5");
        EXPECT_EQ(rows[0][8], "0.9");
        EXPECT_EQ(rows[1][1], "HD_2");
        EXPECT_EQ(rows[1][4], "");  // b-y: nan
        EXPECT_EQ(rows[1][6], "");  // m1: empty
        EXPECT_EQ(rows[1][8], "");  // c1: masked
        EXPECT_EQ(rows[1][12], "B9  5V");
        EXPECT_EQ(rows[2][1], "two lines");
        EXPECT_EQ(rows[2][12], "");
    }
}

TEST(EcsvReader, DamagedHeadersAreNamed) {
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"# %ECSV 1.0\n# ---\n# datatype: [\n# - {name: V\nV\n", "not valid YAML"},
        {"# %ECSV 1.0\n# ---\n# - a\n# - b\na\n", "not a YAML mapping"},
        {"# %ECSV 1.0\n# ---\n# delimiter: x\n# datatype: []\n\n", "neither a comma nor a blank"},
        {"# %ECSV 1.0\n# ---\n# schema: astropy-2.0\nV\n", "no datatype list"},
        {"# %ECSV 1.0\n# ---\n# datatype:\n# - {unit: mag}\nV\n", "has no name"},
        {header + "RA Star Vmag b-y m1 c1 SpType c1.mask\n", "is not the columns its header"},
        {header + "RA \"Star Vmag b-y m1 c1 c1.mask SpType\n", "ends inside a quoted name"},
        {header, "no line of column names"},
        {header + "RA Star Vmag b-y m1 c1 c1.mask SpType\n1 \"open 5 0.1 0.2 0.3 False A\n",
         "ends inside a quoted text"},
        {"Name,V\n", "does not begin with \"# %ECSV\""},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto rows = rowsof(c.text, error);
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << "\n-> " << error;
        EXPECT_NE(error.find("t.ecsv"), std::string::npos) << error;
    }
    // A required quantity without a column is named as in the other tables.
    std::string error;
    rowsof("# %ECSV 1.0\n# ---\n# datatype:\n# - {name: Vmag, datatype: float64}\nVmag\n5\n",
           error);
    EXPECT_NE(error.find("b-y"), std::string::npos) << error;
}

TEST(EcsvReader, UnitsAreConvertedOrRefused) {
    // The units of the header go to the column mapping as those of the other tables do: a
    // magnitude in mmag is read in mag, a unit of another quantity stops the table.
    const std::string table = std::string("# %ECSV 1.0\n# ---\n# datatype:\n") +
                              "# - {name: Star, datatype: string}\n"
                              "# - {name: Vmag, unit: mmag, datatype: float64}\n"
                              "# - {name: b-y, unit: mag, datatype: float64}\n"
                              "# - {name: m1, datatype: float64}\n"
                              "# - {name: c1, datatype: float64}\n"
                              "# schema: astropy-2.0\n"
                              "Star Vmag b-y m1 c1\n"
                              "HD_1 5500 0.25 0.2 0.9\n";
    std::string error;
    const auto rows = rowsof(table, error);
    ASSERT_EQ(rows.size(), 1u) << error;
    EXPECT_EQ(rows[0][2], "5.5");
    EXPECT_EQ(rows[0][4], "0.25");

    std::string refused = table;
    refused.replace(refused.find("unit: mmag"), 10, "unit: km/s");
    EXPECT_TRUE(rowsof(refused, error).empty());
    EXPECT_NE(error.find("km/s"), std::string::npos) << error;
    EXPECT_NE(error.find("Vmag"), std::string::npos) << error;
}
