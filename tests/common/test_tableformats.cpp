// Star tables in FITS, VOTable and tab-separated text read into star-file fields, and the
// result tables written as FITS, VOTable, ECSV and tab-separated text.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "common/runengine.h"
#include "common/starfields.h"
#include "common/tableformats.h"
#include "common/tablemapping.h"
#include "fitsfixture.h"
#include "testutil.h"

using namespace quorvel;

namespace {

using testutil::fitscolumn;
using testutil::makefits;
using testutil::putbig;

const double qnan = std::numeric_limits<double>::quiet_NaN();

// A Strömgren table as a catalogue gives it: its own order, its own names, extra columns.
std::vector<fitscolumn> stromgrencolumns() {
    return {
        {"RAdeg", 'D', 1, {10.5, 11.25, 12.0}, {}, ""},
        {"beta", 'E', 1, {2.72, qnan, 2.9}, {}, ""},
        {"Vmag", 'E', 1, {5.65, 7.1, 8.0}, {}, ""},
        {"b-y", 'E', 1, {0.123, 0.3, -0.05}, {}, ""},
        {"m1", 'D', 1, {0.2, 0.15, 0.1}, {}, ""},
        {"c1", 'D', 1, {0.9, 0.4, 1e-7}, {}, ""},
        {"Star", 'A', 24, {}, {"HD 1", "alpha CMa, Sirius", "HD 3"}, ""},
        {"SpType", 'A', 8, {}, {"A0V", "", "B9,5V"}, ""},
        {"vsini", 'J', 1, {120, -99, 15}, {}, "-99"},
        {"e_Vmag", 'E', 1, {0.01, 0.02, 0.03}, {}, ""},
    };
}

std::vector<row> readall(tablereader& reader) {
    std::vector<row> rows;
    row r;
    while (reader.next(r)) rows.push_back(r);
    return rows;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace

namespace {

// Whether two field values are the same bits (value, number in extended precision, kind).
bool samefieldvalue(const fieldvalue& a, const fieldvalue& b, bool number = true) {
    return a.kind == b.kind &&
           std::bit_cast<std::uint32_t>(a.value) == std::bit_cast<std::uint32_t>(b.value) &&
           (!number || std::memcmp(&a.number, &b.number, 10) == 0);
}

}  // namespace

TEST(TableFormats, ChosenByNameAndExtension) {
    const struct {
        const char* name;
        tableformat format;
    } cases[] = {{"a.fits", tableformat::fits},    {"A.FIT", tableformat::fits},
                 {"a.fits.gz", tableformat::fits}, {"a.fits[1]", tableformat::fits},
                 {"a.vot", tableformat::votable},  {"a.xml", tableformat::votable},
                 {"a.tsv", tableformat::tsv},      {"a.ecsv", tableformat::ecsv},
                 {"a.csv", tableformat::csv},      {"-", tableformat::csv},
                 {"results", tableformat::csv}};
    for (const auto& c : cases) EXPECT_EQ(tableformatofname(c.name), c.format) << c.name;
    tableformat f = tableformat::csv;
    EXPECT_TRUE(tableformatnamed("VOTable", f));
    EXPECT_EQ(f, tableformat::votable);
    EXPECT_FALSE(tableformatnamed("xls", f));
}

TEST(FitsTableReader, FindsColumnsByNameAndGivesExactTextsAndNulls) {
    testutil::scratchdir dir;
    const auto path = dir.write("cat.fits", makefits(stromgrencolumns(), 3));
    std::string error;
    auto reader = opentablereader(path, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    const auto rows = readall(*reader);
    EXPECT_EQ(reader->error(), "");
    ASSERT_EQ(rows.size(), 3u);
    // Name, V, e(V), (b-y), e(b-y), m1, e(m1), c1, e(c1), Hb, e(Hb), type, plx, e(plx), vsini
    const std::array<std::string, 15> first = {"HD 1", "5.65", "0.01", "0.123", "",
                                               "0.2",  "",     "0.9",  "",      "2.72",
                                               "",     "A0V",  "",     "",      "120"};
    EXPECT_EQ(rows[0].field, first);
    EXPECT_EQ(rows[1][1], "\"alpha CMa, Sirius\"");  // quoted as a star file quotes it
    EXPECT_EQ(rows[1][10], "");                      // NaN
    EXPECT_EQ(rows[1][15], "");                      // TNULL
    EXPECT_EQ(rows[2][8], "0.0000001");              // no exponent
    EXPECT_EQ(rows[2][12], "B9 5V");                 // no comma to split the line
    EXPECT_EQ(reader->done(), 3u);
    EXPECT_EQ(reader->total(), 3u);
    const std::string messages = joined(reader->mappingmessages());
    EXPECT_NE(messages.find("Hb <- column \"beta\""), std::string::npos) << messages;
    EXPECT_NE(messages.find("V <- column \"Vmag\""), std::string::npos) << messages;
    EXPECT_NE(messages.find("no column (no value) for: e_b-y, e_m1, e_c1, e_Hb, Plx, e_Plx"),
              std::string::npos)
        << messages;
}

TEST(FitsTableReader, LinesOfChunksAreTheJoinedFieldsOfEachRow) {
    // The run takes a FITS table in chunks whose rows are written straight into star-file
    // lines; they must be the lines of the fields next() gives, for every column type,
    // null, text that needs cleaning, and for tables that take the general route (a
    // number in a text column, a magnitude derived from a colour).
    auto cols = stromgrencolumns();
    cols.push_back({"e_b-y", 'J', 1, {7, 0, -3}, {}, ""});
    cols[6].texts = {"#1 a, \"quoted\" star", "tab\there", "HD 3"};
    cols[7].texts = {"B9,5V", "", "#A0"};
    auto textnumber = cols;  // m1 as text
    textnumber[4] = {"m1", 'A', 8, {}, {"0.2", " 1e-2", "NaN"}, ""};
    auto derived = cols;  // B from V and B-V
    derived.push_back({"B-V", 'E', 1, {0.25, qnan, 0.125}, {}, ""});
    const struct {
        const char* what;
        std::vector<fitscolumn> columns;
        tablesystem system;
    } cases[] = {{"typed columns", cols, tablesystem::stromgren},
                 {"number in a text column", textnumber, tablesystem::stromgren},
                 {"Johnson table", derived, tablesystem::johnson}};
    testutil::scratchdir dir;
    for (const auto& c : cases) {
        const auto path = dir.write("cat.fits", makefits(c.columns, 3));
        std::string error;
        auto byrow = opentablereader(path, c.system, "", error);
        auto bychunk = opentablereader(path, c.system, "", error);
        ASSERT_TRUE(byrow && bychunk) << c.what << ": " << error;
        ASSERT_TRUE(bychunk->chunked());
        std::vector<char> expected, got;
        row r;
        while (byrow->next(r)) appendtableline(r, expected);
        while (const auto chunk = bychunk->nextchunk()) bychunk->appendlines(*chunk, got);
        EXPECT_EQ(bychunk->error(), "") << c.what;
        EXPECT_EQ(std::string(got.begin(), got.end()),
                  std::string(expected.begin(), expected.end()))
            << c.what;
        EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 3) << c.what;
    }
    // What the first typed row holds, as a star file would.
    std::vector<char> line;
    std::string error;
    auto reader = opentablereader(dir.write("one.fits", makefits(cols, 3)), tablesystem::stromgren,
                                  "", error);
    ASSERT_TRUE(reader) << error;
    reader->appendlines(*reader->nextchunk(), line);
    const std::string text(line.begin(), line.end());
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "\"#1 a, \"\"quoted\"\" star\",5.65,0.01,0.123,7,0.2,,0.9,,2.72,,B9 5V,,,120");
}

TEST(FitsTableReader, RowsReadWithNumbersAreTheFieldsOfTheirLines) {
    // A row read with its numbers already read (tablereader::readrow) must give the fields
    // that splitfields cuts from the row's line, with each wanted number as readnumericfield
    // reads that field's text; a row whose line must be cut to tell its fields apart (a
    // quote, a name with a comma) is refused. Every column type, nulls, NaN and infinity,
    // zero, text that needs cleaning, a name that opens with "#".
    auto cols = stromgrencolumns();
    cols.push_back({"e_b-y", 'J', 1, {7, 0, -3}, {}, ""});
    cols.push_back({"e_c1", 'E', 1, {std::numeric_limits<double>::infinity(), 0.0, -0.0}, {}, ""});
    cols.push_back({"e_m1", 'D', 1, {1e-300, -qnan, 2.5}, {}, ""});
    const std::vector<std::array<std::string, 2>> texts[] = {
        {{"HD 1", "A0V"}, {"alpha CMa, Sirius", ""}, {"HD 3", "B9,5V"}},
        {{"#1 a \"quoted\" star", "A0V"}, {"tab\there", "K0 III"}, {"  ", "#A0"}},
    };
    testutil::scratchdir dir;
    for (const auto& t : texts) {
        for (std::size_t r = 0; r < 3; ++r) {
            cols[6].texts[r] = t[r][0];
            cols[7].texts[r] = t[r][1];
        }
        std::string error;
        auto reader = opentablereader(dir.write("cat.fits", makefits(cols, 3)),
                                      tablesystem::stromgren, "", error);
        ASSERT_TRUE(reader) << error;
        ASSERT_TRUE(reader->readsnumbers());
        const auto chunk = reader->nextchunk();
        ASSERT_TRUE(chunk);
        // All numbers wanted, and only some of them (the others stay texts).
        for (const std::uint32_t wanted : {0x7FFEu & ~(1u << 11), 0x0154u}) {
            for (std::size_t k = 0; k < chunk->rows; ++k) {
                std::vector<char> line;
                reader->appendline(*chunk, k, line);
                ASSERT_EQ(line.back(), '\n');
                row fromline, fields;
                splitfields(line.data(), line.data() + line.size() - 1, fromline);
                fieldnumbers numbers;
                const std::string what(line.begin(), line.end());
                const bool plain = what.find('"') == std::string::npos;
                ASSERT_EQ(reader->readrow(*chunk, k, wanted, 0, fields, numbers), plain) << what;
                if (!plain) continue;
                for (int f = 1; f <= 15; ++f) {
                    if (numbers.has(f)) {
                        EXPECT_TRUE((wanted >> (f - 1)) & 1u) << what << " field " << f;
                        EXPECT_NE(fromline[f], "") << what << " field " << f;
                        EXPECT_TRUE(samefieldvalue(numbers.value[static_cast<std::size_t>(f - 1)],
                                                   readnumericfield(fromline[f])))
                            << what << " field " << f;
                        EXPECT_EQ(fields[f], "");
                    } else {
                        EXPECT_TRUE(!((wanted >> (f - 1)) & 1u) || fromline[f].empty())
                            << what << " field " << f;
                        EXPECT_EQ(fields[f], fromline[f]) << what << " field " << f;
                    }
                }
            }
        }
    }
}

TEST(FitsTableReader, ValuesOfEveryColumnTypeAsCfitsioReadsThem) {
    // What each stored value of each column type reads as, by row (next), by chunk lines and
    // by numbers (readrow): negative zero and subnormal values read as zero, infinities and
    // NaN as nulls, TNULL only where given (CFITSIO's mark of no TNULL, 1234554321, is a
    // value), texts cut at a NUL and trimmed. A column with
    // TZERO (unsigned 16-bit integers) is read through it, and the other columns beside it
    // as before.
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<fitscolumn> cols = {
        {"Star", 'A', 12, {}, {"HD 1   ", "\1odd", "  lead x"}, ""},
        {"Vmag", 'E', 1, {-0.0, 1e-40, 3.4e38}, {}, ""},
        {"b-y", 'D', 1, {-0.0, 1e-310, inf}, {}, ""},
        {"m1", 'E', 1, {inf, -inf, qnan}, {}, ""},
        {"c1", 'I', 1, {qnan, -5, 32767}, {}, "-32768"},
        {"beta", 'K', 1, {1e15, qnan, -7}, {}, "-9"},
        {"e_Vmag", 'B', 1, {255, qnan, 17}, {}, "0"},
        {"e_b-y", 'J', 1, {-2147483648.0, 1234554321, 5}, {}, ""},
        {"SpType", 'A', 8, {}, {std::string("A0V\0x", 5), "        ", "B9 5V   "}, ""},
        {"e_m1", 'D', 1, {2.5, -0.0, qnan}, {}, ""},
    };
    // Name, V, e(V), (b-y), e(b-y), m1, e(m1), c1, e(c1), Hb, e(Hb), type, plx, e(plx), vsini
    std::array<std::string, 3> expected = {
        "HD 1,0,255,0,-2147483648,,2.5,,,1000000000000000,,A0V,,,",
        "odd,0,,0,1234554321,,0,-5,,,,,,,",
        "lead x,339999995214436424907732413799364296704,17,,5,,,32767,,-7,,B9 5V,,,",
    };
    testutil::scratchdir dir;
    for (const bool tzero : {false, true}) {
        if (tzero) {
            cols.push_back({"e_c1", 'I', 1, {-32768, -1, 0}, {}, ""});
            cols.back().tzero = "32768";
            const char* const unsigned16[] = {"0", "32767", "32768"};
            for (std::size_t k = 0; k < 3; ++k) {
                std::string& line = expected[k];
                std::size_t at = 0;
                for (int comma = 0; comma < 8; ++comma) at = line.find(',', at) + 1;
                line.insert(at, unsigned16[k]);
            }
        }
        const auto path = dir.write("types.fits", makefits(cols, 3));
        std::string error;
        auto byrow = opentablereader(path, tablesystem::stromgren, "", error);
        auto bychunk = opentablereader(path, tablesystem::stromgren, "", error);
        ASSERT_TRUE(byrow && bychunk) << error;
        row r;
        std::string all;
        for (const auto& line : expected) {
            ASSERT_TRUE(byrow->next(r));
            std::vector<char> joinedline;
            appendtableline(r, joinedline);
            EXPECT_EQ(std::string(joinedline.begin(), joinedline.end()), line + "\n") << tzero;
            all += line + "\n";
        }
        EXPECT_FALSE(byrow->next(r));
        const auto chunk = bychunk->nextchunk();
        ASSERT_TRUE(chunk);
        std::vector<char> lines;
        bychunk->appendlines(*chunk, lines);
        EXPECT_EQ(std::string(lines.begin(), lines.end()), all) << tzero;
        for (std::size_t k = 0; k < 3; ++k) {
            row fields, fromline;
            fieldnumbers numbers;
            ASSERT_TRUE(bychunk->readrow(*chunk, k, 0x7FFEu, 0, fields, numbers));
            splitfields(expected[k].data(), expected[k].data() + expected[k].size(), fromline);
            for (int f = 1; f <= 15; ++f) {
                if (numbers.has(f)) {
                    EXPECT_TRUE(samefieldvalue(numbers.value[static_cast<std::size_t>(f - 1)],
                                               readnumericfield(fromline[f])))
                        << tzero << " row " << k << " field " << f;
                } else {
                    EXPECT_EQ(fields[f], fromline[f]) << tzero << " row " << k << " field " << f;
                }
            }
        }
    }
}

TEST(FitsTableReader, CompressedTablesReadAsTheirFiles) {
    // A gzip-compressed table (as VizieR serves them) reads as the table itself; one cut
    // short in its rows is an error naming the file.
    testutil::scratchdir dir;
    const std::string table = makefits(stromgrencolumns(), 3);
    std::string error;
    auto plain = opentablereader(dir.write("cat.fits", table), tablesystem::stromgren, "", error);
    auto packed = opentablereader(dir.write("cat.fits.gz", testutil::gzipstored(table)),
                                  tablesystem::stromgren, "", error);
    ASSERT_TRUE(plain && packed) << error;
    const auto rows = readall(*plain);
    const auto unpacked = readall(*packed);
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(unpacked.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(unpacked[k].field, rows[k].field);
    EXPECT_EQ(packed->error(), "");
    const std::string cut = testutil::gzipstored(table).substr(0, 7000);
    auto broken = opentablereader(dir.write("cut.fits.gz", cut), tablesystem::stromgren, "", error);
    if (broken) {
        readall(*broken);
        error = broken->error();
    }
    EXPECT_NE(error.find("cut.fits.gz"), std::string::npos) << error;
}

TEST(FitsTableReader, MissingQuantityAndColumnsOption) {
    testutil::scratchdir dir;
    auto cols = stromgrencolumns();
    cols[4].name = "Stromgren_m1";
    const auto path = dir.write("cat.fits", makefits(cols, 3));
    std::string error;
    EXPECT_FALSE(opentablereader(path, tablesystem::stromgren, "", error));
    EXPECT_NE(error.find("no column for m1"), std::string::npos) << error;
    EXPECT_NE(error.find("columns: RAdeg, beta, Vmag, b-y, Stromgren_m1, c1"), std::string::npos)
        << error;
    EXPECT_NE(error.find(path), std::string::npos);

    auto reader =
        opentablereader(path, tablesystem::stromgren, "m1=stromgren_M1, Plx=RAdeg", error);
    ASSERT_TRUE(reader) << error;
    row r;
    ASSERT_TRUE(reader->next(r));
    EXPECT_EQ(r[6], "0.2");
    EXPECT_EQ(r[13], "10.5");

    const struct {
        const char* option;
        const char* says;
    } wrong[] = {{"m1", "is not QUANTITY=NAME"},
                 {"m3=Vmag", "no quantity \"m3\""},
                 {"m1=nothing", "\"nothing\", which is not a column"}};
    for (const auto& w : wrong) {
        EXPECT_FALSE(opentablereader(path, tablesystem::stromgren, w.option, error));
        EXPECT_NE(error.find(w.says), std::string::npos) << error;
    }
}

TEST(FitsTableReader, DamagedFilesAreClearErrors) {
    testutil::scratchdir dir;
    const std::string good = makefits(stromgrencolumns(), 3);
    std::string error;

    // Cut inside the data: the header opens, reading the rows fails.
    const auto cut = dir.write("cut.fits", good.substr(0, 2 * 2880 + 20));
    auto reader = opentablereader(cut, tablesystem::stromgren, "", error);
    if (reader) {
        const auto rows = readall(*reader);
        EXPECT_LT(rows.size(), 3u);
        EXPECT_NE(reader->error().find(cut), std::string::npos) << reader->error();
        error = reader->error();
    }
    EXPECT_FALSE(error.empty());

    const struct {
        const char* name;
        std::string bytes;
    } broken[] = {
        {"header.fits", good.substr(0, 2880 + 800)},  // cut in the table header
        {"primary.fits", good.substr(0, 100)},        // cut in the primary header
        {"noise.fits", "SIMPLE  = what is this" + std::string(3000, 'x')},
        {"notfits.fits", "Name,V\nHD 1,5\n"},
        {"empty.fits", ""},
    };
    for (const auto& b : broken) {
        const auto path = dir.write(b.name, b.bytes);
        error.clear();
        auto r = opentablereader(path, tablesystem::stromgren, "", error);
        if (r) {
            readall(*r);
            error = r->error();
        }
        EXPECT_NE(error.find(path), std::string::npos) << b.name << ": " << error;
    }
}

TEST(VOTableReader, TabledataWithNullsAndOwnOrder) {
    testutil::scratchdir dir;
    const auto path = dir.write("cat.vot", R"x(<?xml version="1.0"?>
<VOTABLE version="1.4" xmlns="http://www.ivoa.net/xml/VOTable/v1.3">
<RESOURCE><TABLE>
<FIELD name="c1" datatype="double"/>
<FIELD name="Name" datatype="char" arraysize="*"/>
<FIELD name="(b-y)" datatype="float"/>
<FIELD name="M1" datatype="double"/>
<FIELD name="Vmag" datatype="double"/>
<FIELD name="Hbeta" datatype="short"><VALUES null="-1"/></FIELD>
<FIELD name="Plx" datatype="double"/>
<DATA><TABLEDATA>
<TR><TD>0.9</TD><TD>HD 1 &amp; 2</TD><TD>0.123</TD><TD>0.2</TD><TD>5.65</TD><TD>3</TD><TD>1.5e1</TD></TR>
<TR><TD/><TD>HD 2</TD><TD>NaN</TD><TD> 0.1 </TD><TD>7</TD><TD>-1</TD><TD></TD></TR>
</TABLEDATA></DATA></TABLE></RESOURCE>
<RESOURCE><TABLE><FIELD name="x" datatype="int"/><DATA><TABLEDATA><TR><TD>1</TD></TR></TABLEDATA></DATA></TABLE></RESOURCE>
</VOTABLE>
)x");
    std::string error;
    auto reader = opentablereader(path, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    const auto rows = readall(*reader);
    EXPECT_EQ(reader->error(), "");
    ASSERT_EQ(rows.size(), 2u);  // the first TABLE only
    const std::array<std::string, 15> first = {
        "HD 1 & 2", "5.65", "", "0.123", "", "0.2", "", "0.9", "", "3", "", "", "15", "", ""};
    EXPECT_EQ(rows[0].field, first);
    EXPECT_EQ(rows[1][8], "");
    EXPECT_EQ(rows[1][4], "");
    EXPECT_EQ(rows[1][6], "0.1");
    EXPECT_EQ(rows[1][10], "");
}

TEST(VOTableReader, Binary2WithNullFlagsAndBinaryWithVariableText) {
    // Two fields: Vmag (double), Name (char, variable), then b-y m1 c1 as floats.
    auto be = [](auto v) {
        std::string s;
        putbig(s, v);
        return s;
    };
    auto base64 = [](const std::string& bytes) {
        static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        std::size_t k = 0;
        for (; k + 2 < bytes.size(); k += 3) {
            const unsigned v = (static_cast<unsigned char>(bytes[k]) << 16) |
                               (static_cast<unsigned char>(bytes[k + 1]) << 8) |
                               static_cast<unsigned char>(bytes[k + 2]);
            for (int s = 18; s >= 0; s -= 6) out += a[(v >> s) & 63];
            if (k % 57 == 54) out += "\n";
        }
        if (bytes.size() - k == 1) {
            const unsigned v = static_cast<unsigned char>(bytes[k]) << 16;
            out += std::string() + a[(v >> 18) & 63] + a[(v >> 12) & 63] + "==";
        } else if (bytes.size() - k == 2) {
            const unsigned v = (static_cast<unsigned char>(bytes[k]) << 16) |
                               (static_cast<unsigned char>(bytes[k + 1]) << 8);
            out += std::string() + a[(v >> 18) & 63] + a[(v >> 12) & 63] + a[(v >> 6) & 63] + "=";
        }
        return out;
    };
    auto rowbytes = [&](bool binary2, char nullflags, double v, const std::string& name, float by) {
        std::string r;
        if (binary2) r += nullflags;
        r += be(v) + be(static_cast<std::int32_t>(name.size())) + name + be(by) + be(0.2f) +
             be(0.9f);
        return r;
    };
    const std::string fields =
        R"(<FIELD name="Vmag" datatype="double"/><FIELD name="Name" datatype="char" arraysize="*"/>
<FIELD name="b-y" datatype="float"/><FIELD name="m1" datatype="float"/><FIELD name="c1" datatype="float"/>)";
    testutil::scratchdir dir;
    for (const bool binary2 : {false, true}) {
        std::string data;
        for (int k = 0; k < 500; ++k) {
            data += rowbytes(binary2, k == 1 ? static_cast<char>(0x80) : 0, 5.65 + k,
                             "HD " + std::to_string(k), k == 2 ? std::nanf("") : 0.123f);
        }
        const std::string tag = binary2 ? "BINARY2" : "BINARY";
        const std::string doc = "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE>" + fields +
                                "<DATA><" + tag + "><STREAM encoding=\"base64\">\n" + base64(data) +
                                "\n</STREAM></" + tag + "></DATA></TABLE></RESOURCE></VOTABLE>\n";
        const auto path = dir.write(tag + ".vot", doc);
        std::string error;
        auto reader = opentablereader(path, tablesystem::stromgren, "", error);
        ASSERT_TRUE(reader) << error;
        const auto rows = readall(*reader);
        EXPECT_EQ(reader->error(), "") << tag;
        ASSERT_EQ(rows.size(), 500u) << tag;
        EXPECT_EQ(rows[0][1], "HD 0");
        EXPECT_EQ(rows[0][2], "5.65");
        EXPECT_EQ(rows[0][4], "0.123");
        EXPECT_EQ(rows[0][6], "0.2");
        EXPECT_EQ(rows[1][2], binary2 ? "" : "6.65") << tag;  // flagged null in BINARY2
        EXPECT_EQ(rows[2][4], "");                            // NaN
        EXPECT_EQ(rows[499][1], "HD 499");

        // Cut inside the stream: a clear error naming the file, never a crash.
        for (const std::size_t at : {doc.size() / 2, doc.size() - 40, std::size_t{150}}) {
            const auto cut =
                dir.write("cut" + tag + std::to_string(at) + ".vot", doc.substr(0, at));
            error.clear();
            auto r = opentablereader(cut, tablesystem::stromgren, "", error);
            if (r) {
                readall(*r);
                error = r->error();
            }
            EXPECT_NE(error.find(cut), std::string::npos) << at << ": " << error;
        }
    }
}

TEST(VOTableReader, NotAVOTable) {
    testutil::scratchdir dir;
    const struct {
        const char* name;
        const char* text;
        const char* says;
    } cases[] = {
        {"a.xml", "<?xml version=\"1.0\"?><html><body/></html>", "holds no TABLE"},
        {"b.xml",
         "<?xml version=\"1.0\"?><VOTABLE><RESOURCE><TABLE><FIELD name=", "not well-formed"},
        {"c.xml",
         "<?xml version=\"1.0\"?><VOTABLE><TABLE><FIELD name=\"V\"/><FIELD name=\"b-y\"/><FIELD "
         "name=\"m1\"/><FIELD name=\"c1\"/><DATA><FITS/></DATA></TABLE></VOTABLE>",
         "FITS serialisation"}};
    for (const auto& c : cases) {
        const auto path = dir.write(c.name, c.text);
        std::string error;
        EXPECT_FALSE(opentablereader(path, tablesystem::stromgren, "", error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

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
    EXPECT_EQ(rows[1][5], "4.88");  // 5.00 - 0.12
    EXPECT_EQ(rows[1][10], "");
    EXPECT_NE(joined(reader->mappingmessages()).find("B <- \"Vmag\" + \"B-V\""), std::string::npos);
    EXPECT_EQ(reader->done(), reader->total());

    const auto none = dir.write("none.tsv", "HIP\tVmag\tPlx\n1\t5\t3\n");
    EXPECT_FALSE(opentablereader(none, tablesystem::johnson, "", error));
    EXPECT_NE(error.find("no column for any of B, R, I, J, H, K"), std::string::npos) << error;
}

TEST(TableReaders, GenevaColoursAndAssumedMetallicity) {
    testutil::scratchdir dir;
    const auto path = dir.write("gen.tsv",
                                "Name\tVmag\tU-B\tV-B\tB1-B\tB2-B\tV1-B\tG-B\n"
                                "Sirius\t-1.46\t1.409\t0.949\t0.888\t1.498\t1.656\t2.157\n");
    std::string error;
    auto reader = opentablereader(path, tablesystem::geneva, "", error);
    ASSERT_TRUE(reader) << error;
    row r;
    ASSERT_TRUE(reader->next(r));
    const std::array<std::string, 15> expected = {"Sirius", "1.409", "0.949", "0.888", "1.498",
                                                  "1.656",  "2.157", "",      "0",     "",
                                                  "",       "",      "",      "",      ""};
    EXPECT_EQ(r.field, expected);
    EXPECT_NE(joined(reader->mappingmessages()).find("[M/H]: no column, 0 assumed"),
              std::string::npos);
}

TEST(TableReaders, CommaSeparatedFilesStayWithTheRun) {
    testutil::scratchdir dir;
    std::string error;
    const auto csv = dir.write("stars.txt", "Name,V\nHD 1,5\n");
    EXPECT_FALSE(opentablereader(csv, tablesystem::stromgren, "", error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(opentablereader("-", tablesystem::stromgren, "", error));
    EXPECT_EQ(error, "");
}

// ---------------------------------------------------------------------------------------
// Output.

namespace {

const std::string stromgrenheader =
    "Name,V,e(V),(b-y),e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,vsini,(b-y)0,m0,c0,"
    "E(b-y),e(E(b-y)),dc0,dm0,Mv,e(Mv),r0,dmb,Fe/H,e(Fe/H),Mass,Radius,Region,Warnings,"
    "Ribas 1997 Teff,e(Teff),Ribas 1997 logg,e(logg),"
    "Castelli 1997 Teff,e(Teff),Castelli 1997 logg,e(logg),";

std::string stromgrenline(const std::string& name, int k) {
    return name + ", " + std::to_string(5 + k) +
           ".6500,NA, 0.1230,NA, 0.2000,NA, 0.9000,NA, 2.7200,NA,A0V, 120.0000, 0.005, 0.201,"
           " 0.899, 0.0050,NA, 0.0100,-0.0020, 1.1000,NA,     54,-0.1000, 0.1000,NA, 2.3000,"
           " 1.9000,A0-A3,Hbeta estimated from spectral type; out of Ribas1997 calibration; ,"
           "   9500,NA, 4.0000,NA,   9600,    200, 4.1000, 0.1000,,";
}

tablesettings settings() {
    tablesettings s;
    s.values = {{"program", "Quorvel Kest test"}, {"calibrations", "ribas,castelli"}};
    s.warningtexts = {"spectaltype and HBeta ...", "out of Ribas1997 calibration; ",
                      "Hbeta estimated from spectral type; "};
    return s;
}

// A FITS result of the Strömgren test header written line after line with write();
// its path.
std::string fitsbylines(const testutil::scratchdir& dir, const std::vector<std::string>& lines) {
    const auto path = (dir.path() / "byline.fits").string();
    std::string error;
    auto w = opentablewriter(path, tableformat::fits, tablesystem::stromgren, settings(), error);
    EXPECT_TRUE(w) << error;
    if (!w) return path;
    EXPECT_TRUE(w->begin(stromgrenheader));
    for (const auto& l : lines) EXPECT_TRUE(w->write(l));
    EXPECT_TRUE(w->finish()) << w->error();
    return path;
}

// The two files hold the same bytes (else where they first differ).
::testing::AssertionResult samefile(const std::string& a, const std::string& b) {
    const std::string x = testutil::readfile(a), y = testutil::readfile(b);
    if (x == y) return ::testing::AssertionSuccess();
    const auto at = std::mismatch(x.begin(), x.end(), y.begin(), y.end()).first - x.begin();
    return ::testing::AssertionFailure()
           << "sizes " << x.size() << " and " << y.size() << ", first difference at byte " << at;
}

}  // namespace

TEST(ResultColumns, CleanNamesUnitsAndUcds) {
    const auto cols = resultcolumns(stromgrenheader, tablesystem::stromgren);
    ASSERT_EQ(cols.size(), 39u);
    const struct {
        std::size_t index;
        const char* name;
        const char* unit;
        const char* ucd;
    } expected[] = {{0, "Name", "", "meta.id;meta.main"},
                    {3, "b_y", "mag", "phot.color;em.opt.b;em.opt.y"},
                    {16, "Eby", "mag", "phot.color.excess"},
                    {22, "r0", "pc", "pos.distance"},
                    {24, "Fe_H", "dex", "phys.abund.Fe"},
                    {26, "Mass", "solMass", "phys.mass"},
                    {27, "Radius", "solRad", "phys.size.radius"},
                    {30, "Teff_Ribas1997", "K", "phys.temperature.effective"},
                    {31, "e_Teff_Ribas1997", "K", "stat.error;phys.temperature.effective"},
                    {32, "logg_Ribas1997", "dex", "phys.gravity"},
                    {35, "e_Teff_Castelli1997", "K", "stat.error;phys.temperature.effective"},
                    {38, "WarningFlags", "", "meta.code.qual"}};
    for (const auto& e : expected) {
        EXPECT_EQ(cols[e.index].name, e.name);
        EXPECT_EQ(cols[e.index].unit, e.unit) << e.name;
        EXPECT_EQ(cols[e.index].ucd, e.ucd) << e.name;
    }
    EXPECT_TRUE(cols[11].text);
    EXPECT_FALSE(cols[12].text);

    const auto johnson = resultcolumns(
        "Name,B,V,R,I,J,H,K,B-V,V-R,V-I,V-J,V-H,V-K,Bessel 1998 Teff(B-V),Bessel 1998 Teff(V-I),"
        "Bessel 1998 Teff(V-K),logg,Radius,Spec. Type,Warnings,",
        tablesystem::johnson);
    EXPECT_EQ(johnson[14].name, "Teff_B_V_Bessel1998");
    EXPECT_EQ(johnson[17].name, "logg");
    const auto geneva = resultcolumns(
        "Name,U,V,B1,B2,V1,G,E(B2-V1),Spec. Type,d,m2,X,Y,Z,d(V1-G),pT,pG,Teff,e(Teff),logg,"
        "e(logg),Fe/H,e(Fe/H),Warnings,",
        tablesystem::geneva);
    EXPECT_EQ(geneva[7].name, "EB2V1");
    EXPECT_EQ(geneva[18].name, "e_Teff");
}

TEST(ResultColumns, SplitsQuotedNamesAndDecodesWarnings) {
    // Fields cut as the star-file reader cuts them, and the texts they stand for: a quote
    // doubled inside a quoted name is one quote, and the fields after it keep their places.
    const struct {
        const char* line;
        std::vector<const char*> texts;
    } cases[] = {
        {"\"alpha CMa, Sirius\", 1.0,NA,text;,", {"alpha CMa, Sirius", " 1.0", "NA", "text;", ""}},
        {"\"a\"\"b\",9.1,0.01", {"a\"b", "9.1", "0.01"}},
        {"\"x \"\"y\"\", z\",9.1,0.01", {"x \"y\", z", "9.1", "0.01"}},
        {"p\"q,9.1,\"\"", {"p\"q", "9.1", ""}},
        {"\"open to the end", {"open to the end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto f = splitresultline(c.line);
        ASSERT_EQ(f.size(), c.texts.size());
        std::string scratch;
        for (std::size_t k = 0; k < f.size(); ++k) EXPECT_EQ(fieldtext(f[k], scratch), c.texts[k]);
    }
    const auto s = settings();
    EXPECT_EQ(warningbits("", s.warningtexts), 0u);
    EXPECT_EQ(warningbits("Hbeta estimated from spectral type; out of Ribas1997 calibration; ",
                          s.warningtexts),
              0b110u);
    EXPECT_EQ(warningbits("spectaltype and HBeta ...", s.warningtexts), 1u);
}

TEST(TableWriters, TextFormatsCarryTypesUnitsNullsAndSettings) {
    testutil::scratchdir dir;
    const struct {
        tableformat format;
        const char* file;
        std::vector<const char*> contains;
    } cases[] = {
        {tableformat::votable,
         "r.vot",
         {"<PARAM name=\"calibrations\" datatype=\"char\" arraysize=\"*\" "
          "value=\"ribas,castelli\"/>",
          "<FIELD name=\"Teff_Ribas1997\" datatype=\"double\" unit=\"K\" "
          "ucd=\"phys.temperature.effective\">",
          "<FIELD name=\"WarningFlags\" datatype=\"int\"",
          "<TR><TD>alpha CMa, Sirius</TD><TD>5.6500</TD><TD/><TD>0.1230</TD>",
          "<TD>Hbeta estimated from spectral type; out of Ribas1997 calibration;</TD><TD>9500</TD>",
          "<TD>0.1000</TD><TD>6</TD></TR>",
          "</TABLEDATA></DATA>\n</TABLE>\n</RESOURCE>\n</VOTABLE>\n"}},
        {tableformat::ecsv,
         "r.ecsv",
         {"# %ECSV 1.0\n# ---\n# delimiter: ','\n",
          "# - {name: Teff_Ribas1997, unit: 'K', datatype: float64, description: 'Effective "
          "temperature (Ribas1997)', meta: {ucd: 'phys.temperature.effective'}}",
          "# - {calibrations: 'ribas,castelli'}", "\"alpha CMa, Sirius\",5.6500,,0.1230,",
          ",9500,,4.0000,,9600,200,4.1000,0.1000,6\n"}},
        {tableformat::tsv,
         "r.tsv",
         {"# calibrations: ribas,castelli\n", "# unit of Teff_Ribas1997: K\n",
          "Name\tV\te_V\tb_y\t", "alpha CMa, Sirius\t5.6500\t\t0.1230\t"}},
    };
    for (const auto& c : cases) {
        const auto path = (dir.path() / c.file).string();
        std::string error;
        auto w = opentablewriter(path, c.format, tablesystem::stromgren, settings(), error);
        ASSERT_TRUE(w) << error;
        ASSERT_TRUE(w->begin(stromgrenheader));
        ASSERT_TRUE(w->write(stromgrenline("\"alpha CMa, Sirius\"", 0)));
        ASSERT_TRUE(w->finish()) << w->error();
        const std::string text = testutil::readfile(path);
        for (const char* part : c.contains) {
            EXPECT_NE(text.find(part), std::string::npos) << c.file << ": " << part << "\n" << text;
        }
    }
    std::string error;
    EXPECT_FALSE(opentablewriter((dir.path() / "no/such/dir/r.vot").string(), tableformat::votable,
                                 tablesystem::stromgren, settings(), error));
    EXPECT_NE(error.find("no/such/dir/r.vot"), std::string::npos);
    EXPECT_FALSE(
        opentablewriter("-", tableformat::fits, tablesystem::stromgren, settings(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(
        opentablewriter("r.csv", tableformat::csv, tablesystem::stromgren, settings(), error));
    EXPECT_EQ(error, "");
}

TEST(TableWriters, FitsResultReadsBackAsAStarTable) {
    // The result table holds the input columns under names the reader knows: reading it
    // back gives the input values, over several blocks of rows and a widened name column.
    testutil::scratchdir dir;
    const auto path = (dir.path() / "r.fits").string();
    std::string error;
    auto w = opentablewriter(path, tableformat::fits, tablesystem::stromgren, settings(), error);
    ASSERT_TRUE(w) << error;
    ASSERT_TRUE(w->begin(stromgrenheader));
    const int n = 5000;
    const std::string longname = "a star whose name is longer than the first width of its column";
    for (int k = 0; k < n; ++k) {
        ASSERT_TRUE(w->write(stromgrenline(k == n - 1 ? longname : "HD " + std::to_string(k), k)));
    }
    ASSERT_TRUE(w->finish()) << w->error();

    auto reader = opentablereader(path, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    const auto rows = readall(*reader);
    EXPECT_EQ(reader->error(), "");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(rows[0][1], "HD 0");
    EXPECT_EQ(rows[0][2], "5.65");
    EXPECT_EQ(rows[0][3], "");  // NA
    EXPECT_EQ(rows[0][10], "2.72");
    EXPECT_EQ(rows[0][12], "A0V");
    EXPECT_EQ(rows[0][15], "120");
    EXPECT_EQ(rows[n - 1][1], longname);
    EXPECT_EQ(rows[n - 1][2], std::to_string(5 + n - 1) + ".65");

    // The file is rewritten by the next run.
    w = opentablewriter(path, tableformat::fits, tablesystem::stromgren, settings(), error);
    ASSERT_TRUE(w) << error;
    ASSERT_TRUE(w->begin(stromgrenheader));
    ASSERT_TRUE(w->finish());
    reader = opentablereader(path, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    EXPECT_TRUE(readall(*reader).empty());
}

TEST(TableWriters, FitsRowsMadeOnWorkersAreThoseOfWrite) {
    // Rows made from result lines by binaryrow (as the reducing threads make them) and
    // written whole give the file that write() makes line after line, for the fields a
    // result line can hold.
    auto line = [](const std::string& name, int k) {
        std::string l = stromgrenline(name, k);
        const std::string both = "Hbeta estimated from spectral type; out of";
        return l.replace(l.find(both), both.size(), "out of");
    };
    const std::vector<std::string> lines = {
        line("HD 1", 0),
        line("\"alpha CMa, 9\"", 1),
        line("Str\xC3\xB6mgren", 2),
        // Negative zero, numbers beyond 2^53 or with 23 decimals, an exponent, a sign, a
        // lone point, text in a number column, blanks inside; a region "NA".
        "HD 4,-0.0000, 12345678901234567890.5,0.12345678901234567890123,1e3,+5,.,-,x,NA,"
        "  2.5  ,A0V, NA ,-NA,5 5,\"7\",5.,-.5,    "
        ",NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,"
        "NA,NA,",
        "HD 5, 9007199254740993.0, 9007199254740992,-0.5",  // fields missing at the end
        // Runs of digits taken eight at a time: longer, shorter and as long as a word, a
        // point first or last, leading zeros, blanks and a sign before them.
        "HD 6,123456789.12345678,00000000000000001.5,1234567890123456789,12345678.87654321,"
        " -99999.99999999,.00000001,87654321.,  -12345678,1.2345678901,0.000000000000000000001,"
        "A0V,12345678901234567890,99999999,7",
        "\"unclosed, name",
        // Texts longer than their columns (a name, warnings), which widen them.
        line(std::string(40, 'x'), 3),
        stromgrenline("HD 9", 4),
    };
    testutil::scratchdir dir;
    const auto byline = fitsbylines(dir, lines);
    std::string error;

    // Two blocks made with the first layout: the second widens its own columns, and the
    // file's once the rows of the first are written.
    const auto encoded = (dir.path() / "encoded.fits").string();
    auto w = opentablewriter(encoded, tableformat::fits, tablesystem::stromgren, settings(), error);
    ASSERT_TRUE(w) << error;
    ASSERT_TRUE(w->encodes());
    binarylayout layout;
    EXPECT_FALSE(w->rowlayout(layout));  // no layout before prepare()
    w->prepare(stromgrenheader);
    ASSERT_TRUE(w->rowlayout(layout));
    std::string rows[2];
    binaryrow makers[2];
    makers[0].start(layout, rows[0]);
    makers[1].start(layout, rows[1]);
    for (std::size_t k = 0; k < lines.size(); ++k) makers[k < 7 ? 0 : 1].line(lines[k]);
    EXPECT_EQ(makers[0].layout().widths, layout.widths);
    EXPECT_EQ(makers[1].layout().widths[0], 64u);  // the long name (40 characters)
    EXPECT_EQ(makers[1].layout().widths[29], 2 * layout.widths[29]);  // the warnings
    ASSERT_TRUE(w->begin(stromgrenheader));
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(w->writeencoded(rows[k], makers[k].count(), makers[k].layout()));
    ASSERT_TRUE(w->finish()) << w->error();
    EXPECT_TRUE(samefile(encoded, byline));
}

TEST(TableWriters, FitsRowsOfDifferentLayoutsAreWrittenInTheFileLayout) {
    // A block made before the file widened (narrower) is padded; a block wider than the
    // file widens it: the same file as the rows written line after line.
    const std::string longname(40, 'n');
    const std::vector<std::string> lines = {stromgrenline("HD 1", 0), stromgrenline(longname, 1),
                                            stromgrenline("HD 3", 2), stromgrenline("HD 4", 3)};
    testutil::scratchdir dir;
    const auto byline = fitsbylines(dir, lines);
    std::string error;

    const auto blocks = (dir.path() / "blocks.fits").string();
    auto w = opentablewriter(blocks, tableformat::fits, tablesystem::stromgren, settings(), error);
    ASSERT_TRUE(w) << error;
    w->prepare(stromgrenheader);
    binarylayout first;
    ASSERT_TRUE(w->rowlayout(first));
    std::string rows[3];
    binaryrow makers[3];
    for (int k = 0; k < 3; ++k) makers[k].start(first, rows[k]);
    makers[0].line(lines[0]);
    makers[1].line(lines[1]);  // widens its own name column
    makers[2].line(lines[2]);
    makers[2].line(lines[3]);
    ASSERT_TRUE(w->begin(stromgrenheader));
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(w->writeencoded(rows[k], makers[k].count(), makers[k].layout()));
    ASSERT_TRUE(w->finish()) << w->error();
    EXPECT_TRUE(samefile(blocks, byline));
    auto reader = opentablereader(blocks, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    const auto read = readall(*reader);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[1][1], longname);
    EXPECT_EQ(read[3][1], "HD 4");
}

TEST(TableWriters, FitsFileNamesAreNotCfitsioExpressions) {
    // Brackets and parentheses are part of the name, and an existing file is replaced.
    testutil::scratchdir dir;
    for (const char* name : {"r(1).fits", "r[2].fits", "r.fits"}) {
        const auto path = (dir.path() / name).string();
        dir.write(name, "old");
        std::string error;
        auto w =
            opentablewriter(path, tableformat::fits, tablesystem::stromgren, settings(), error);
        ASSERT_TRUE(w) << error;
        ASSERT_TRUE(w->begin(stromgrenheader));
        ASSERT_TRUE(w->write(stromgrenline("HD 1", 0)));
        ASSERT_TRUE(w->finish()) << w->error();
        const std::string bytes = testutil::readfile(path);
        EXPECT_EQ(bytes.size() % 2880, 0u) << name;
        EXPECT_EQ(bytes.compare(0, 6, "SIMPLE"), 0) << name;
    }
}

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

TEST(ResultColumns, TextsAreValidUtf8AndFitsTextsAscii) {
    resultcolumn name;
    name.csvname = "Name";
    resultcolumn region;
    region.csvname = "Region";
    const struct {
        const char* field;
        const resultcolumn* column;
        bool ascii;
        const char* expected;
    } cases[] = {{" Str\xC3\xB6mgren ", &name, false, "Str\xC3\xB6mgren"},
                 {"Str\xC3\xB6mgren", &name, true, "Str??mgren"},
                 {"Str\xF6mgren", &name, false, "Str?mgren"},  // Latin-1
                 {"NA", &region, false, ""},
                 {"NA", &name, false, "NA"}};
    for (const auto& c : cases) EXPECT_EQ(resulttext(c.field, *c.column, c.ascii), c.expected);
}

// ---------------------------------------------------------------------------------------
// Tables in the run engine.

namespace {

// A system that writes back the name and V of every star.
class echosystem : public runsystem {
  public:
    std::string header() const override { return "Name,V,"; }
    recordoutcome reduce(dateiinfo& info, std::string& line, recordflags&) const override {
        line = info.fields[1] + "," + info.fields[2] + ",";
        return recordoutcome::line;
    }
};

}  // namespace

TEST(TableRuns, EngineReadsTheTableAndWritesTheResultTable) {
    testutil::scratchdir dir;
    auto cols = stromgrencolumns();
    cols[6].texts[2] = "#3 is a star";  // not a comment line
    const auto input = dir.write("cat.fits", makefits(cols, 3));
    const auto output = (dir.path() / "out.tsv").string();
    std::string error;
    auto reader = opentablereader(input, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    auto writer = opentablewriter(output, tableformat::tsv, tablesystem::stromgren, {}, error);
    ASSERT_TRUE(writer) << error;
    runfiles files;
    files.inputfile = input;
    files.outputfile = output;
    files.threads = 2;
    files.reader = reader.get();
    files.writer = writer.get();
    testutil::runlog log;
    const runsummary s = runfile(files, echosystem(), log.progress());
    EXPECT_EQ(s.result.status, filerunstatus::done) << s.result.error;
    EXPECT_EQ(s.stars, 3);
    EXPECT_EQ(log.maximum, 3);
    EXPECT_EQ(log.position, 3);
    EXPECT_EQ(testutil::readfile(output),
              "# unit of V: mag\nName\tV\tWarningFlags\nHD 1\t5.65\t0\nalpha CMa, Sirius\t7.1\t0\n"
              "#3 is a star\t8\t0\n");

    // A table cut short in its rows after it was opened (a file shrinking under the run):
    // the run stops with the reason, naming the file.
    const auto cut = dir.write("cut.fits", makefits(cols, 3));
    reader = opentablereader(cut, tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    std::filesystem::resize_file(cut, 2 * 2880 + 20);
    writer = opentablewriter(output, tableformat::ecsv, tablesystem::stromgren, {}, error);
    files.inputfile = cut;
    files.reader = reader.get();
    files.writer = writer.get();
    testutil::runlog log2;
    const runsummary s2 = runfile(files, echosystem(), log2.progress());
    EXPECT_EQ(s2.result.status, filerunstatus::inputfailed);
    EXPECT_NE(s2.result.error.find(cut), std::string::npos) << s2.result.error;
}

namespace {

// A system that writes back every field it reads, numbers as the bits readnumericfield
// gives them (value, number, kind), by texts or with the numbers handed over.
class fieldsystem : public runsystem {
  public:
    explicit fieldsystem(bool typed) : typed_(typed) {}
    std::string header() const override { return "Fields,"; }
    std::uint32_t numberfields() const override { return typed_ ? numbers_ : 0; }
    recordoutcome reduce(dateiinfo& info, std::string& line, recordflags& flags) const override {
        return reducenumbers(info, fieldnumbers{}, line, flags);
    }
    recordoutcome reducenumbers(dateiinfo& info, const fieldnumbers& numbers, std::string& line,
                                recordflags&) const override {
        for (int f = 1; f <= 15; ++f) {
            if (((numbers_ >> (f - 1)) & 1u) == 0) {
                line += info.fields[f];
            } else {
                const fieldvalue v = numbers.has(f) ? numbers.value[static_cast<std::size_t>(f - 1)]
                                                    : readnumericfield(info.fields[f]);
                unsigned char b[10];
                std::memcpy(b, &v.number, 10);
                char hex[64];
                std::snprintf(hex, sizeof hex, "%08x/%d/", std::bit_cast<std::uint32_t>(v.value),
                              static_cast<int>(v.kind));
                line += hex;
                for (const unsigned char c : b) line += "0123456789abcdef"[c >> 4];
            }
            line += ';';
        }
        line += info.endoffile ? "end," : ",";
        return recordoutcome::line;
    }

  private:
    bool typed_;
    static constexpr std::uint32_t numbers_ = 0x7FFEu & ~(1u << 11);  // fields 2-11, 13-15
};

}  // namespace

TEST(TableRuns, StarsReadWithTheirNumbersAreThoseReadFromTheirLines) {
    // The same FITS table run once from the rows' lines (a system that takes no numbers) and
    // once with the numbers read from the values: the same result bytes, stars, progress and
    // last star, with blank rows (every field null), rows read from their lines (a quoted
    // name) among the others, and the end of the input on the last row.
    const std::size_t n = 9000;  // several chunks
    std::vector<fitscolumn> cols = {{"Star", 'A', 16, {}, {}, ""},  {"Vmag", 'E', 1, {}, {}, ""},
                                    {"e_Vmag", 'E', 1, {}, {}, ""}, {"b-y", 'D', 1, {}, {}, ""},
                                    {"m1", 'J', 1, {}, {}, "-99"},  {"c1", 'E', 1, {}, {}, ""},
                                    {"SpType", 'A', 8, {}, {}, ""}};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-2.0, 12.0);
    for (std::size_t r = 0; r < n; ++r) {
        const bool blank = r % 997 == 5;
        const bool quoted = r % 1009 == 3;
        cols[0].texts.push_back(blank    ? ""
                                : quoted ? "HD \"" + std::to_string(r) + "\""
                                         : "HD " + std::to_string(r));
        cols[1].numbers.push_back(blank ? qnan : std::round(uniform(random) * 1000) / 1000);
        cols[2].numbers.push_back(blank        ? qnan
                                  : r % 7 == 0 ? 1.6
                                               : std::abs(uniform(random)) / 100);
        cols[3].numbers.push_back(blank ? qnan : uniform(random) / 10);
        cols[4].numbers.push_back(blank || r % 11 == 0 ? -99 : static_cast<double>(r % 50));
        cols[5].numbers.push_back(blank ? qnan : r % 13 == 0 ? 0.0 : uniform(random) * 1e-4);
        cols[6].texts.push_back(blank ? "" : r % 2 ? "A0V" : "#F5");
    }
    testutil::scratchdir dir;
    const auto input = dir.write("cat.fits", makefits(cols, n));
    std::string outputs[2];
    runsummary summaries[2];
    testutil::runlog logs[2];
    for (int typed = 0; typed < 2; ++typed) {
        std::string error;
        auto reader = opentablereader(input, tablesystem::stromgren, "", error);
        ASSERT_TRUE(reader) << error;
        runfiles files;
        files.inputfile = input;
        files.outputfile = (dir.path() / ("out" + std::to_string(typed) + ".csv")).string();
        files.threads = 2;
        files.reader = reader.get();
        summaries[typed] = runfile(files, fieldsystem(typed == 1), logs[typed].progress());
        EXPECT_EQ(summaries[typed].result.status, filerunstatus::done);
        outputs[typed] = testutil::readfile(files.outputfile);
    }
    EXPECT_EQ(summaries[1].stars, static_cast<long long>(n - 10));  // 10 blank rows
    EXPECT_EQ(summaries[1].stars, summaries[0].stars);
    EXPECT_EQ(summaries[1].laststar.fields.field, summaries[0].laststar.fields.field);
    EXPECT_EQ(summaries[1].laststar.fields[1], "HD 8999");
    EXPECT_EQ(logs[1].numbers, logs[0].numbers);
    EXPECT_EQ(logs[1].position, logs[0].position);
    EXPECT_EQ(outputs[1].size(), outputs[0].size());
    EXPECT_TRUE(outputs[1] == outputs[0]);
    EXPECT_NE(outputs[1].find("end,\r\n"), std::string::npos);
}
