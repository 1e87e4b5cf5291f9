// FITS star tables read into star-file fields (names, nulls, every column type, chunks,
// numbers, compression, damage, sizes beyond the file), and FITS result tables.
#include <fitsio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <thread>

#include "common/runengine.h"
#include "tablefixture.h"
#include "tables/fits.h"
#include "tables/resultrows.h"

using namespace quorvel;
using namespace tablefixture;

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

namespace {

// A Strömgren table of n rows of 40 bytes (72 to a 2880-byte block), each row's values
// its own.
std::vector<fitscolumn> numberedcolumns(std::size_t n) {
    std::vector<fitscolumn> cols = {{"Name", 'A', 12, {}, {}, ""},
                                    {"V", 'E', 1, {}, {}, ""},
                                    {"b-y", 'D', 1, {}, {}, ""},
                                    {"m1", 'D', 1, {}, {}, ""},
                                    {"c1", 'D', 1, {}, {}, ""}};
    for (std::size_t r = 0; r < n; ++r) {
        const auto k = static_cast<double>(r);
        cols[0].texts.push_back("HD " + std::to_string(r + 1));
        cols[1].numbers.push_back(5.0 + 0.001 * static_cast<double>(r % 4000));
        cols[2].numbers.push_back(0.25 + 1e-6 * k);
        cols[3].numbers.push_back(0.18 - 1e-7 * k);
        cols[4].numbers.push_back(0.4 + 1e-6 * k);
    }
    return cols;
}

// The rows of the table whose bytes come on standard input (a pipe, written while they
// are read); error: the opening's or the reading's.
std::vector<row> readpiped(const std::string& bytes, std::string& error) {
    int p[2];
    if (::pipe(p) != 0) {
        error = "no pipe";
        return {};
    }
    const auto oldpipe = std::signal(SIGPIPE, SIG_IGN);  // the reader may stop early
    std::thread writer([&bytes, fd = p[1]] {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    const int saved = ::dup(0);
    ::dup2(p[0], 0);
    ::close(p[0]);
    std::vector<row> rows;
    error.clear();
    if (auto reader = opentablereader("-", tablesystem::stromgren, "", error)) {
        rows = readall(*reader);
        error = reader->error();
    }
    ::dup2(saved, 0);  // the reader's end of the pipe is closed: the writer ends
    ::close(saved);
    writer.join();
    std::signal(SIGPIPE, oldpipe);
    return rows;
}

}  // namespace

TEST(FitsTableReader, SpooledTablesAreReadToTheirLastRow) {
    // A gzip-compressed table and one on standard input are copied into a temporary file
    // before CFITSIO reads them, which it does in whole 2880-byte blocks: every row is read,
    // as from the uncompressed file, whether the rows end inside a block or on its end,
    // within the first buffer of the copy or far past it, and when the bytes end with the
    // rows, without the padding of their last block. A table cut inside its rows, gzipped,
    // is still an error naming the file.
    testutil::scratchdir dir;
    for (const std::size_t n : {10, 2159, 2160, 2161, 5000}) {
        SCOPED_TRACE("rows: " + std::to_string(n));
        const std::string table = makefits(numberedcolumns(n), n);
        const std::size_t end = 2 * 2880 + 40 * n;  // where the rows end
        const std::string bare = table.substr(0, end);
        std::string error;
        auto plain =
            opentablereader(dir.write("cat.fits", table), tablesystem::stromgren, "", error);
        ASSERT_TRUE(plain) << error;
        const auto expected = readall(*plain);
        ASSERT_EQ(plain->error(), "");
        ASSERT_EQ(expected.size(), n);
        EXPECT_EQ(expected.back()[1], "HD " + std::to_string(n));
        const struct {
            const char* what;
            std::string bytes;
            bool piped;
        } sources[] = {{"cat.fits.gz", testutil::gzipstored(table), false},
                       {"bare.fits.gz", testutil::gzipstored(bare), false},
                       {"piped", table, true},
                       {"piped gzip", testutil::gzipstored(table), true},
                       {"piped without padding", bare, true}};
        for (const auto& s : sources) {
            SCOPED_TRACE(s.what);
            std::vector<row> rows;
            if (s.piped) {
                rows = readpiped(s.bytes, error);
            } else {
                auto reader =
                    opentablereader(dir.write(s.what, s.bytes), tablesystem::stromgren, "", error);
                ASSERT_TRUE(reader) << error;
                rows = readall(*reader);
                error = reader->error();
            }
            EXPECT_EQ(error, "");
            ASSERT_EQ(rows.size(), n);
            for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(rows[k].field, expected[k].field) << k;
        }
        const struct {
            const char* name;
            std::string bytes;
            const char* says;
        } cut[] = {
            {"cutgzip.fits.gz", testutil::gzipstored(table).substr(0, end - 100), "cut short"},
            {"cutrows.fits.gz", testutil::gzipstored(table.substr(0, end - 1)),
             "is cut short in its table"}};
        for (const auto& c : cut) {
            SCOPED_TRACE(c.name);
            const auto path = dir.write(c.name, c.bytes);
            auto reader = opentablereader(path, tablesystem::stromgren, "", error);
            if (reader) {
                EXPECT_LT(readall(*reader).size(), n);
                error = reader->error();
            }
            EXPECT_NE(error.find(path), std::string::npos) << error;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

TEST(FitsResultRows, GzippedTablesAreReadToTheirLastRow) {
    // The result files' reader takes a gzip-compressed FITS table whole into memory: every
    // row is read, as from the uncompressed file, wherever the rows end in their block.
    testutil::scratchdir dir;
    const auto readrows = [](const std::string& path) {
        std::string error;
        std::vector<std::vector<std::string>> rows;
        auto reader = openresultrows(path, error);
        EXPECT_TRUE(reader) << error;
        if (!reader) return rows;
        std::vector<std::string_view> fields;
        std::int64_t line = 0;
        while (reader->next(fields, line)) rows.emplace_back(fields.begin(), fields.end());
        EXPECT_EQ(reader->error(), "");
        return rows;
    };
    for (const std::size_t n : {2159, 2160, 2161, 5000}) {
        SCOPED_TRACE("rows: " + std::to_string(n));
        const std::string table = makefits(numberedcolumns(n), n);
        const auto plain = readrows(dir.write("result.fits", table));
        const auto packed = readrows(dir.write("result.fits.gz", testutil::gzipstored(table)));
        ASSERT_EQ(plain.size(), n);
        EXPECT_EQ(plain.back()[0], "HD " + std::to_string(n));
        EXPECT_EQ(packed, plain);
    }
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

TEST(TableWriters, FitsTextsAreNulPaddedUtf8AndLongSettingsContinue) {
    // A text is followed by NULs, in the rows made at the first width and in those moved
    // to a wider layout in the file; a name that is not ASCII keeps its UTF-8 bytes; a
    // setting longer than a card goes on CONTINUE cards under a standard keyword, which
    // CFITSIO reads back whole; log g has no unit in FITS.
    const std::string longname(40, 'n');
    const std::string utf8name = "\xCE\xB1 Lyr";  // alpha Lyr
    const std::vector<std::string> lines = {stromgrenline("HD 1", 0), stromgrenline(utf8name, 1),
                                            stromgrenline(longname, 2)};
    tablesettings s = settings();
    const std::string calibrations =
        "Napiwotzki 1997 (uvbybeta), Ribas 1997, Balona 1994, Moon 1985, Castelli 1997";
    s.values = {{"program", "Quorvel Kest test"}, {"calibrations", calibrations}};
    testutil::scratchdir dir;
    const auto path = (dir.path() / "r.fits").string();
    std::string error;
    auto w = opentablewriter(path, tableformat::fits, tablesystem::stromgren, s, error);
    ASSERT_TRUE(w) << error;
    w->prepare(stromgrenheader);
    binarylayout first;
    ASSERT_TRUE(w->rowlayout(first));
    std::string rows[2];
    binaryrow makers[2];
    for (int k = 0; k < 2; ++k) makers[k].start(first, rows[k]);
    makers[0].line(lines[0]);
    makers[0].line(lines[1]);
    makers[1].line(lines[2]);  // wider: the rows of the first block are moved
    ASSERT_TRUE(w->begin(stromgrenheader));
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(w->writeencoded(rows[k], makers[k].count(), makers[k].layout()));
    ASSERT_TRUE(w->finish()) << w->error();

    const std::string bytes = testutil::readfile(path);
    for (const std::string& name : {std::string("HD 1"), utf8name}) {
        const auto at = bytes.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_EQ(bytes.substr(at + name.size(), 64 - name.size()),
                  std::string(64 - name.size(), '\0'))
            << name;
    }
    EXPECT_EQ(bytes.find("HD 1 "), std::string::npos);
    EXPECT_EQ(bytes.find("HIERARCH"), std::string::npos);

    fitsfile* f = nullptr;
    int status = 0;
    ASSERT_EQ(ffopen(&f, path.c_str(), READONLY, &status), 0);
    ffmahd(f, 2, nullptr, &status);
    char* value = nullptr;
    ffgkls(f, "CALIBRAT", &value, nullptr, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::string(value), calibrations);
    fffree(value, &status);
    char text[FLEN_VALUE] = {};
    ffgkys(f, "LONGSTRN", text, nullptr, &status);
    EXPECT_EQ(std::string(text), "OGIP 1.0");
    int logg = 0;
    ffgcno(f, CASEINSEN, const_cast<char*>("logg_Ribas1997"), &logg, &status);
    ASSERT_EQ(status, 0);
    ffgkys(f, ("TUNIT" + std::to_string(logg)).c_str(), text, nullptr, &status);
    EXPECT_EQ(status, KEY_NO_EXIST);
    status = 0;
    ffclos(f, &status);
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

TEST(FitsTableSizes, SizesBeyondTheRowOrTheFileAreNamedErrors) {
    // Sizes a header gives that its file cannot hold: each a named error at once, without
    // an allocation of what the header asks for.
    const std::string good = stromgrenfits("HD");
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"NAXIS2 of 10^15 rows", withcard(good, "NAXIS2", "1000000000000000"), "is cut short"},
        {"NAXIS1 of 10^15 bytes", withcard(good, "NAXIS1", "1000000000000000"), "is cut short"},
        {"rows beyond 2^64 bytes",
         withcard(withcard(good, "NAXIS1", "4611686018427387904"), "NAXIS2", "8"),
         "larger than any file"},
        {"negative NAXIS2", withcard(good, "NAXIS2", "-3"), "NAXIS2 = -3"},
        {"NAXIS2 not a number", withcard(good, "NAXIS2", "'many'"), "which is not a size"},
        {"rows of no bytes", withcard(withcard(good, "NAXIS1", "0"), "NAXIS2", "1000000000"),
         "rows of no bytes"},
        {"heap beyond the file", withcard(good, "PCOUNT", "1000000000000"), "is cut short"},
        {"THEAP outside the data", withextracard(good, "THEAP", "10"), "THEAP = 10"},
        // CFITSIO copies a column name into 70 bytes: one of 70 characters without quotes
        // overran them (fuzz/findings/tables-cfitsio-ttype70).
        {"unquoted column name filling its card", withcard(good, "TTYPE2", std::string(70, 'x')),
         "has TTYPE2 in HDU 2 without quotes"},
        {"and with no blank after its =",
         withcard(good, "TTYPE2", std::string(70, 'x')).replace(2880 + 10 * 80 + 9, 1, "y"),
         "has TTYPE2 in HDU 2 without quotes"},
        {"a size with no blank after its =",
         std::string(good).replace(2880 + 4 * 80, 80,
                                   std::string("NAXIS2  =1000000000").append(61, ' ')),
         "is cut short"},
        {"TFORM repeat beyond the row", withcard(good, "TFORM1", "'2000000000A'"), "NAXIS1 = 32"},
        // 4 x (2^62 + 1) bytes wrap to 4 in CFITSIO's sum of the columns' widths.
        {"TFORM repeat beyond 2^64 bytes", withcard(good, "TFORM2", "'4611686018427387905E'"),
         "TFORM2 = '4611686018427387905E'"},
        {"image data beyond 2^64 bytes", withimage(good, "16", {"4294967296", "4294967296"}),
         "larger than any file"},
        {"image data beyond the file", withimage(good, "-64", {"1000000", "1000"}),
         "has a header cut short in HDU 2"},
        {"random groups beyond the file",
         withimage(good, "8", {"0", "3"},
                   {{"GROUPS", "T"}, {"PCOUNT", "2"}, {"GCOUNT", "1000000000000"}}),
         "has a header cut short in HDU 2"},
    };
    testutil::scratchdir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir.write("bad.fits", c.bytes);
        std::string error;
        std::vector<std::string> stars;
        {
            const addresslimit limit(512u << 20);
            stars = names(path, error);
        }
        EXPECT_TRUE(stars.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    // A TNULL its column's type cannot hold, in a used column.
    auto cols = std::vector<fitscolumn>{
        {"Name", 'A', 8, {}, {"HD 1"}, ""}, {"Vmag", 'E', 1, {5.5}, {}, ""},
        {"b-y", 'E', 1, {0.25}, {}, ""},    {"m1", 'E', 1, {0.2}, {}, ""},
        {"c1", 'E', 1, {0.9}, {}, ""},      {"vsini", 'B', 1, {12}, {}, "300"}};
    std::string error;
    EXPECT_TRUE(names(dir.write("tnull.fits", makefits(cols, 1)), error).empty());
    EXPECT_NE(error.find("TNULL6 = 300"), std::string::npos) << error;
}

TEST(TableReaderNumbers, UnsignedAndOffsetIntegersAreExact) {
    // A K column with TZERO = 2^63 holds unsigned 64-bit integers; one with TZERO = 1000
    // signed ones beyond what CFITSIO's double-precision scaling keeps. Both read exactly,
    // by row, in chunk lines and as numbers, with TNULL on the stored value; a J column with
    // TZERO = 2^31 holds unsigned 32-bit integers.
    std::vector<fitscolumn> cols = {{"Name", 'A', 8, {}, {"a", "b", "c", "d", "e"}, ""},
                                    {"Vmag", 'E', 1, {5, 5, 5, 5, 5}, {}, ""},
                                    {"b-y", 'E', 1, {0.25, 0.25, 0.25, 0.25, 0.25}, {}, ""},
                                    {"m1", 'E', 1, {0.2, 0.2, 0.2, 0.2, 0.2}, {}, ""},
                                    {"c1", 'E', 1, {0.9, 0.9, 0.9, 0.9, 0.9}, {}, ""},
                                    {"vsini", 'K', 1, {0, 0, 0, 0, 0}, {}, ""},
                                    {"Plx", 'K', 1, {0, 0, 0, 0, 0}, {}, ""},
                                    {"e_Plx", 'J', 1, {0, 0, 0, 0, 0}, {}, ""}};
    cols[5].tzero = "9223372036854775808";
    cols[5].tnull = "-9223372036854775807";
    cols[6].tzero = "1000";
    cols[7].tzero = "2147483648";
    // The stored integers (each row 8 + 16 + 8 + 8 + 4 bytes, then those of the K, K and J
    // columns).
    const std::int64_t unsigned64[] = {
        std::numeric_limits<std::int64_t>::min(),                     // 0
        std::numeric_limits<std::int64_t>::min() + 9007199254740992,  // 2^53
        std::numeric_limits<std::int64_t>::min() + 9007199254740993,  // 2^53 + 1
        std::numeric_limits<std::int64_t>::max(),                     // 2^64 - 1
        -9223372036854775807,                                         // TNULL
    };
    const std::int64_t offset[] = {std::numeric_limits<std::int64_t>::max(), -5,
                                   std::numeric_limits<std::int64_t>::min(), 9007199254740993, 0};
    const std::int32_t unsigned32[] = {-2147483647 - 1, -1, 0, 2147483647, 7};
    const std::string expected[5][3] = {
        {"0", "9223372036854776807", "0"},
        {"9007199254740992", "995", "2147483647"},
        {"9007199254740993", "-9223372036854774808", "2147483648"},
        {"18446744073709551615", "9007199254741993", "4294967295"},
        {"", "1000", "2147483655"},
    };
    testutil::scratchdir dir;
    // Rows read as their bytes, and (rows wider than 1 MiB) column by column by CFITSIO.
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "column by column" : "as bytes");
        auto table = cols;
        if (wide) table.push_back({"pad", 'A', 1100000, {}, {"", "", "", "", ""}, ""});
        std::string fits = makefits(table, 5);
        const std::size_t stride = wide ? 44 + 1100000 : 44;
        for (std::size_t r = 0; r < 5; ++r) {
            std::string bytes;
            putbig(bytes, unsigned64[r]);
            putbig(bytes, offset[r]);
            putbig(bytes, unsigned32[r]);
            fits.replace(2 * 2880 + r * stride + 24, 20, bytes);
        }
        const auto path = dir.write("u64.fits", fits);
        std::string error;
        auto byrow = opentablereader(path, tablesystem::stromgren, "", error);
        auto bychunk = opentablereader(path, tablesystem::stromgren, "", error);
        ASSERT_TRUE(byrow && bychunk) << error;
        row r;
        for (std::size_t k = 0; k < 5; ++k) {
            ASSERT_TRUE(byrow->next(r)) << byrow->error();
            EXPECT_EQ(r[15], expected[k][0]) << k;
            EXPECT_EQ(r[13], expected[k][1]) << k;
            EXPECT_EQ(r[14], expected[k][2]) << k;
        }
        EXPECT_FALSE(byrow->next(r));
        EXPECT_EQ(byrow->error(), "");
        std::size_t k = 0;
        while (const auto chunk = bychunk->nextchunk()) {
            for (std::size_t c = 0; c < chunk->rows; ++c, ++k) {
                ASSERT_LT(k, 5u);
                std::vector<char> line;
                bychunk->appendline(*chunk, c, line);
                row fields;
                splitfields(line.data(), line.data() + line.size() - 1, fields);
                EXPECT_EQ(fields[15], expected[k][0]) << k;
                EXPECT_EQ(fields[13], expected[k][1]) << k;
                row numbered;
                fieldnumbers numbers;
                ASSERT_TRUE(bychunk->readrow(*chunk, c, 0x7FFEu, 0, numbered, numbers));
                if (!expected[k][0].empty()) {
                    ASSERT_TRUE(numbers.has(15));
                    EXPECT_EQ(numbers.value[14].number, readnumericfield(expected[k][0]).number);
                }
            }
        }
        EXPECT_EQ(k, 5u);
        EXPECT_EQ(bychunk->error(), "");
    }
}
