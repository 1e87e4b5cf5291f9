// Comma-separated star tables read by their header: the choice between the classic
// reading, the reading by name and the reading by position, and the reader by name.
#include <gtest/gtest.h>

#include <string>

#include "tablefixture.h"
#include "tables/csvnames.h"
#include "tables/tableformat.h"

using namespace quorvel;
using namespace tablefixture;

namespace {

std::vector<std::string> names(const char* header) {
    return csvheadernames(header);
}

}  // namespace

TEST(CsvReading, HeaderDecidesTheReading) {
    struct headercase {
        const char* header;
        std::size_t fields;  // of the first star
        tablesystem system;
        csvreading reading;
    };
    const headercase cases[] = {
        // The classic headers, and headers of other names in the classic places.
        {"Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,parallax,e(parallax),vsini",
         15, tablesystem::stromgren, csvreading::classic},
        {"star,vmag,sigV,by,eby,m1,em1,c1,ec1,beta,ebeta,SpT,plx,eplx,vsini,Note", 16,
         tablesystem::stromgren, csvreading::classic},
        {"Name,B,V,R,I,J,H,K,Extra,Fe/H", 10, tablesystem::johnson, csvreading::classic},
        {"Name,U,V,B1,B2,V1,G,E(B2-V1),[M/H]", 9, tablesystem::geneva, csvreading::classic},
        {"Name,V", 2, tablesystem::stromgren, csvreading::classic},
        {"Name,V,e(V),b-y", 16, tablesystem::stromgren, csvreading::classic},
        // The classic header of another system: a star file given to the wrong command.
        {"Name,B,V,R,I,J,H,K,Extra,Fe/H", 10, tablesystem::stromgren, csvreading::classic},
        {"Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,parallax,e(parallax),vsini",
         15, tablesystem::geneva, csvreading::classic},
        // Exports: the same quantities elsewhere, or colours.
        {"Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),parallax,e(parallax),vsini,Spec. Type",
         15, tablesystem::stromgren, csvreading::byname},
        {"\"Vmag\",\"(b-y)\",\"m1\",\"c1\"", 4, tablesystem::stromgren, csvreading::byname},
        {"Name,Vmag,B-V,V-K", 4, tablesystem::johnson, csvreading::byname},
        {"U-B,V-B,B1-B,B2-B,V1-B,G-B,Name", 7, tablesystem::geneva, csvreading::byname},
        // No known name, or fewer names than the stars have fields: by position.
        {"src,a,b,c,d,e,f,g,h,i,j,k,l,m,n", 15, tablesystem::stromgren, csvreading::byposition},
        {"", 15, tablesystem::stromgren, csvreading::byposition},
        {"h", 10, tablesystem::johnson, csvreading::byposition},
        {"Name,V,b-y", 15, tablesystem::stromgren, csvreading::byposition},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csvreadingof(names(c.header), c.fields, c.system, false), c.reading) << c.header;
    }
    // --columns reads a header that names its columns by name, even the classic one.
    EXPECT_EQ(csvreadingof(names("Name,V,e(V),b-y"), 4, tablesystem::stromgren, true),
              csvreading::byname);
    EXPECT_EQ(csvreadingof(names("src,a,b,c"), 4, tablesystem::stromgren, true),
              csvreading::byname);
    // The empty fields at the end of a star (a trailing comma) are not counted.
    EXPECT_TRUE(headernamescolumns(names("Name,V,"), 2));
    EXPECT_FALSE(headernamescolumns(names("Name"), 2));
}

TEST(CsvReading, HeaderNamesAreUnquotedAndTrimmed) {
    const std::vector<std::string> expected = {"Name", "b-y", "e,1", "say \"hi\"", ""};
    EXPECT_EQ(csvheadernames("\xEF\xBB\xBF\"Name\", b-y ,\"e,1\",\"say \"\"hi\"\"\","), expected);
}

TEST(CsvNamesReader, ReadsAnExportByItsNames) {
    testutil::scratchdir dir;
    // Quoted fields with commas, doubled quotes and a line end; a comment line, a blank
    // line, CR LF line ends, a short row; the spectral type last.
    const auto path =
        dir.write("export.csv",
                  "\"Star\",\"Vmag\",\"(b-y)\",\"m1\",\"c1\",\"beta\",\"Plx\",\"SpType\"\r\n"
                  "# a comment\r\n"
                  "\"K dwarf, cool\",9.100,0.520,0.420,0.300,2.540,1.5E1,\"K2V\"\r\n"
                  "\r\n"
                  "\"the \"\"twin\"\"\nstar\",8.2,0.41,0.22,0.35\r\n");
    std::string error;
    auto reader = opentablereader(path, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    const auto rows = readall(*reader);
    ASSERT_EQ(rows.size(), 2u);
    const std::array<std::string, 15> first = {"\"K dwarf, cool\"",
                                               "9.100",
                                               "",
                                               "0.520",
                                               "",
                                               "0.420",
                                               "",
                                               "0.300",
                                               "",
                                               "2.540",
                                               "",
                                               "K2V",
                                               "15",
                                               "",
                                               ""};
    EXPECT_EQ(rows[0].field, first);
    EXPECT_EQ(rows[1][1], "the \"twin\" star");  // a line end in a name becomes a blank
    EXPECT_EQ(rows[1][2], "8.2");
    EXPECT_EQ(rows[1][10], "");  // the short row: no Hb
    EXPECT_EQ(rows[1][12], "");
    EXPECT_NE(joined(reader->mappingmessages()).find("SpType <- column \"SpType\""),
              std::string::npos);
    EXPECT_EQ(reader->done(), reader->total());

    // --by-position leaves the file to the run, and so does the classic layout.
    EXPECT_FALSE(opentablereader(path, tablesystem::stromgren, "", error, true));
    EXPECT_EQ(error, "");
    const auto classic = dir.write("classic.csv", "Name,V,e(V),b-y\nVega,0.03,0.01,0.004\n");
    EXPECT_FALSE(opentablereader(classic, tablesystem::stromgren, "", error));
    EXPECT_EQ(error, "");
}

TEST(CsvNamesReader, ColumnsOptionAndRefusals) {
    testutil::scratchdir dir;
    std::string error;
    // --columns for the quantities the vocabulary does not know.
    const auto own = dir.write("own.csv", "src,a,bb,cc,dd\nVega,0.03,0.004,0.157,1.089\n");
    auto reader = opentablereader(own, tablesystem::stromgren, "V=a,b-y=bb,m1=cc,c1=dd", error);
    ASSERT_TRUE(reader) << error;
    const auto rows = readall(*reader);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][2], "0.03");
    EXPECT_EQ(rows[0][8], "1.089");
    EXPECT_EQ(rows[0][1], "");  // "src" is no name column

    // A reordered export without a required quantity is refused, never read by position.
    const auto partial = dir.write("partial.csv", "m1,Vmag,c1\n0.1,5,0.4\n");
    EXPECT_FALSE(opentablereader(partial, tablesystem::stromgren, "", error));
    EXPECT_NE(error.find("no column for b-y"), std::string::npos) << error;
    EXPECT_NE(error.find("partial.csv"), std::string::npos) << error;

    // A quoted field that is not closed stops the reading, naming its line.
    const auto open =
        dir.write("open.csv", "Vmag,(b-y),m1,c1,Name\n5,0.3,0.15,0.4,\"open\n6,0.3,0.15,0.4,B\n");
    reader = opentablereader(open, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    EXPECT_TRUE(readall(*reader).empty());
    EXPECT_NE(reader->error().find("line 2: a quoted field opens on it and is not closed"),
              std::string::npos)
        << reader->error();

    // --columns cannot name the columns of a header that does not name them.
    const auto bare = dir.write("bare.csv", "h\nVega,0.03,,0.004\n");
    EXPECT_FALSE(opentablereader(bare, tablesystem::stromgren, "V=h", error));
    EXPECT_EQ(error.rfind("--columns", 0), 0u) << error;
}

TEST(CsvNamesReader, NoticeOfAFileReadByPosition) {
    // The file is left to the run (no reader, no error); the notice of a header read by
    // position comes with it, from the one reading of the header.
    testutil::scratchdir dir;
    auto noticeof = [](const std::string& path, tablesystem system, bool byposition = false) {
        std::string error;
        starfileinput star;
        EXPECT_FALSE(opentablereader(path, system, "", error, byposition, &star));
        EXPECT_EQ(error, "");
        EXPECT_EQ(star.fd, -1);
        return star.notice;
    };
    const auto own = dir.write("own.csv", "src,a,b\n# comment\nVega,0.03,0.01\n");
    EXPECT_EQ(
        noticeof(own, tablesystem::stromgren),
        "Header of \"" + own + "\" names no known column: read by position as a classic star file");
    EXPECT_EQ(noticeof(own, tablesystem::stromgren, true), "") << "--by-position: no notice";
    const auto bare = dir.write("bare.csv", "h\nVega,0.03,0.01\n");
    EXPECT_NE(noticeof(bare, tablesystem::johnson).find("does not name the columns of its stars"),
              std::string::npos);
    const auto classic = dir.write("classic.csv", "Name,V,e(V)\nVega,0.03,0.01\n");
    EXPECT_EQ(noticeof(classic, tablesystem::stromgren), "");
}

// A record's "#" and CR are the characters of its fields, a comment line is no record even
// with a quote in it, and a quoted field may span up to 1000 lines.
TEST(CsvNamesReader, RecordsAsRfc4180CutsThem) {
    testutil::scratchdir dir;
    std::string error;
    const auto path = dir.write("hash.csv",
                                "Vmag,(b-y),m1,c1,Name\n"
                                "5,0.3,0.15,0.4,HD 1#a\n"
                                "#x,\"a comment line, its quote not a field's\n"
                                "6,0.3,0.15,0.4,\"B\rC\"\r\n"
                                "7,0.3,0.15,0.4,D\rE\n");
    auto reader = opentablereader(path, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    const auto rows = readall(*reader);
    ASSERT_EQ(rows.size(), 3u) << reader->error();
    EXPECT_EQ(rows[0][1], "HD 1#a");
    EXPECT_EQ(rows[1][2], "6");
    EXPECT_EQ(rows[2][2], "7");
    // A lone CR ends no record: the name holds both of its parts.
    EXPECT_EQ(rows[2][1].front(), 'D');
    EXPECT_EQ(rows[2][1].back(), 'E');

    // A quoted field over 1000 lines is read; over 1001 it stops the reading at its line.
    for (const std::size_t lines : {std::size_t{1000}, std::size_t{1001}}) {
        std::string text = "Vmag,(b-y),m1,c1,Name\n5,0.3,0.15,0.4,A\n6,0.3,0.15,0.4,\"B";
        for (std::size_t k = 1; k < lines; ++k) text += "\nmore";
        text += "\"\n7,0.3,0.15,0.4,C\n";
        const auto spans = dir.write("spans.csv", text);
        reader = opentablereader(spans, tablesystem::stromgren, "", error);
        ASSERT_TRUE(reader) << error;
        const auto read = readall(*reader);
        if (lines == 1000) {
            ASSERT_EQ(read.size(), 3u) << reader->error();
            EXPECT_EQ(read[2][1], "C");
            EXPECT_EQ(reader->done(), reader->total());
        } else {
            EXPECT_EQ(read.size(), 1u);
            EXPECT_NE(reader->error().find("line 3: a quoted field opens on it and is not closed "
                                           "(within 1000 lines)"),
                      std::string::npos)
                << reader->error();
        }
    }
}
