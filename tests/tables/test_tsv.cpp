// Tab-separated star tables and result tables.
#include <gtest/gtest.h>

#include <string>

#include "tablefixture.h"
#include "tables/tsv.h"

using namespace quorvel;
using namespace tablefixture;

// Star tables are written to a scratch directory, opened through opentablereader in the johnson
// system, and compared as text with the fields read back. The writer test goes the other way: it
// produces one result row and looks for fragments of its text.
TEST(TsvTableReader, VizierLayoutAndJohnsonColours) {
    testutil::scratchdir dir;
    // VizieR: comments, names, units, dashes; magnitudes from V and colours.
    const auto path = dir.write("cat.tsv",
                                "#\n# VizieR Astronomical Server\n#Column\tHIP\n"
                                "HIP\tVmag\tB-V\tV-I\tKmag\t[Fe/H]\n"
                                "\tmag\tmag\tmag\tmag\t\n"
                                "------\t-----\t-----\t-----\t-----\t-----\n"
                                "1\t9.10\t0.482\t 0.55\t7.8\t-0.1\n"
                                "\n"
                                "2\t5.00\t\t1.2E-1\t\t\r\n");
    std::string error;
    auto reader = opentablereader(path, tablesystem::johnson, "", error);
    ASSERT_TRUE(reader) << error;
    const auto rows = readall(*reader);
    ASSERT_EQ(rows.size(), 2u);
    // Name, B, V, R, I, J, H, K, unused, [Fe/H]
    const std::array<std::string, 15> first = {"1", "9.582", "9.10", "", "8.55", "", "", "7.8",
                                               "0", "-0.1",  "",     "", "",     "", ""};
    EXPECT_EQ(rows[0].field, first);
    EXPECT_EQ(rows[1][2], "");      // no B-V: no B
    // Row indexing counts from 1, while the field array above counts from 0, so [5] is I, the
    // fifth column.
    EXPECT_EQ(rows[1][5], "4.88");  // 5.00 - 0.12
    EXPECT_EQ(rows[1][10], "");
    EXPECT_NE(joined(reader->mappingmessages()).find("B <- \"Vmag\" + \"B-V\""), std::string::npos);
    EXPECT_EQ(reader->done(), reader->total());

    // V alone is not enough: without a second magnitude or a colour the open itself fails and
    // gives no reader.
    const auto none = dir.write("none.tsv", "HIP\tVmag\tPlx\n1\t5\t3\n");
    EXPECT_FALSE(opentablereader(none, tablesystem::johnson, "", error));
    EXPECT_NE(error.find("no column for any of B, R, I, J, H, K"), std::string::npos) << error;
}

TEST(TsvWriter, SettingsAndUnitsAsCommentsThenTabbedRows) {
    testutil::scratchdir dir;
    std::string text;
    // A fatal failure inside the helper ends only the helper; the wrapper stops this test too,
    // before text is searched.
    ASSERT_NO_FATAL_FAILURE(writeonestar(dir, "r.tsv", tableformat::tsv, text));
    // An empty e_V shows as two tabs together, and the comma in the name needs no quoting.
    for (const char* part : {"# calibrations: ribas,castelli\n", "# unit of Teff_Ribas1997: K\n",
                             "Name\tV\te_V\tb_y\t", "alpha CMa, Sirius\t5.6500\t\t0.1230\t"}) {
        EXPECT_NE(text.find(part), std::string::npos) << "r.tsv: " << part << "\n" << text;
    }
}
