// The comma-separated line reader and the interpolation in calibration tables.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/datalookup.h"
#include "common/tables.h"
#include "testutil.h"

using namespace quorvel;

namespace {

dateiinfo readline(const std::string& file, int linenr) {
    dateiinfo info;
    info.filename = file;
    info.linenr = linenr;
    readdateiline(info);
    return info;
}

}  // namespace

TEST(LineReader, SplitsFieldsWithQuotesAndLimits) {
    testutil::scratchdir dir;
    const std::string f = dir.write("a.csv",
                                    "1.0,\"a,b\",c\n"
                                    "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n"
                                    "x,y,\n"
                                    "\n"
                                    "p,\"q\"r,s\",t\n"
                                    "u,v\"w,z\n");
    dateiinfo i1 = readline(f, 1);
    EXPECT_EQ(i1.fields[1], "1.0");
    EXPECT_EQ(i1.fields[2], "\"a,b\"");
    EXPECT_EQ(i1.fields[3], "c");
    for (int c = 4; c <= 15; ++c) EXPECT_EQ(i1.fields[c], "") << c;
    EXPECT_FALSE(i1.endoffile);

    dateiinfo i2 = readline(f, 2);
    EXPECT_EQ(i2.fields[1], "1");
    EXPECT_EQ(i2.fields[15], "15");

    dateiinfo i3 = readline(f, 3);
    EXPECT_EQ(i3.fields[1], "x");
    EXPECT_EQ(i3.fields[2], "y");
    EXPECT_EQ(i3.fields[3], "");

    dateiinfo i4 = readline(f, 4);
    for (int c = 1; c <= 15; ++c) EXPECT_EQ(i4.fields[c], "") << c;

    // Inside a quoted field a quote not followed by a comma keeps the field open.
    dateiinfo i5 = readline(f, 5);
    EXPECT_EQ(i5.fields[1], "p");
    EXPECT_EQ(i5.fields[2], "\"q\"r,s\"");
    EXPECT_EQ(i5.fields[3], "t");

    // A quote that does not open a field is an ordinary character.
    dateiinfo i6 = readline(f, 6);
    EXPECT_EQ(i6.fields[2], "v\"w");
    EXPECT_EQ(i6.fields[3], "z");
    EXPECT_TRUE(i6.endoffile);
}

TEST(LineReader, CommentLinesAreSkippedAndCounted) {
    testutil::scratchdir dir;
    const std::string f = dir.write("c.csv", "# one\n# two\nA,1\nB,2#x\n# three\nC,3");
    dateiinfo info;
    info.filename = f;
    info.linenr = 1;
    readdateiline(info);
    EXPECT_EQ(info.fields[1], "A");
    EXPECT_EQ(info.linenr, 3);
    EXPECT_EQ(info.pendingsteps, 2);

    info.linenr = 4;
    readdateiline(info);
    EXPECT_EQ(info.fields[2], "2#x");  // "#" inside a line is an ordinary character
    EXPECT_EQ(info.linenr, 4);
    EXPECT_EQ(info.pendingsteps, 2);
    EXPECT_FALSE(info.endoffile);

    info.linenr = 5;
    readdateiline(info);
    EXPECT_EQ(info.fields[1], "C");
    EXPECT_EQ(info.linenr, 6);
    EXPECT_EQ(info.pendingsteps, 3);
    EXPECT_TRUE(info.endoffile);
}

namespace {

// A text with its LF line ends replaced by `eol`; "mixed" cycles CR, LF and CR LF (a
// lone CR is never followed by the LF of a blank line, which would make one CR LF).
std::string withlineends(const std::string& lftext, const std::string& eol) {
    const char* const mixed[] = {"\r", "\n", "\r\n"};
    std::string out;
    int k = 0;
    for (const char c : lftext) {
        if (c != '\n') {
            out += c;
        } else {
            out += eol == "mixed" ? mixed[k++ % 3] : eol;
        }
    }
    return out;
}

}  // namespace

// LF, CR LF and a lone CR each end a line (as in the run engine), so a file reads alike
// with any of them: comment lines, a blank line, a closing quote right before the line
// end, the last line with and without a line end.
TEST(LineReader, LineEndsLfCrLfCrAndMixedReadAlike) {
    const std::string text = "# head\na,b\n\n\"c,d\"\n#x\n\"e\",f\ng";
    testutil::scratchdir dir;
    int n = 0;
    for (const char* eol : {"\n", "\r\n", "\r", "mixed"}) {
        for (const std::string tail : {"", "\n"}) {
            SCOPED_TRACE(testing::PrintToString(withlineends(text + tail, eol)));
            const std::string lf = dir.write("lf" + std::to_string(n) + ".csv", text + tail);
            const std::string other =
                dir.write("x" + std::to_string(n) + ".csv", withlineends(text + tail, eol));
            ++n;
            linereader streaming;
            dateiinfo streamed;
            streamed.filename = other;
            for (int line = 1; line <= 8; ++line) {
                const dateiinfo x = readline(lf, line), y = readline(other, line);
                EXPECT_EQ(x.fields.field, y.fields.field) << line;
                EXPECT_EQ(x.linenr, y.linenr) << line;
                EXPECT_EQ(x.pendingsteps, y.pendingsteps) << line;
                EXPECT_EQ(x.endoffile, y.endoffile) << line;
                streamed.linenr = line;
                ASSERT_TRUE(streaming.read(streamed));
                EXPECT_EQ(streamed.fields.field, y.fields.field) << line;
            }
            // Line 2 is the first record after the comment, line 7 the last.
            EXPECT_EQ(readline(other, 1).fields[2], "b");
            EXPECT_EQ(readline(other, 4).fields[1], "\"c,d\"");
            EXPECT_EQ(readline(other, 7).fields[1], "g");
            EXPECT_TRUE(readline(other, 7).endoffile);
        }
    }
}

TEST(LineReader, EndOfFileAndBeyond) {
    testutil::scratchdir dir;
    const std::string f = dir.write("e.csv", "a\nb\n");
    EXPECT_FALSE(readline(f, 1).endoffile);
    dateiinfo last = readline(f, 2);
    EXPECT_EQ(last.fields[1], "b");
    EXPECT_TRUE(last.endoffile);
    for (int n : {3, 10}) {
        dateiinfo beyond = readline(f, n);
        EXPECT_TRUE(isendoftable(beyond.fields)) << n;
        EXPECT_TRUE(beyond.endoffile);
        EXPECT_EQ(beyond.fields[2], "");
    }
    // An empty file has nothing but the end-of-table line.
    EXPECT_TRUE(isendoftable(readline(dir.write("empty.csv", ""), 1).fields));
}

TEST(LineReader, MissingFileLeavesTheRecordAlone) {
    dateiinfo info;
    info.filename = "/nonexistent/folder/none.csv";
    info.linenr = 7;
    info.pendingsteps = 3;
    info.fields[1] = "kept";
    readdateiline(info);
    EXPECT_EQ(info.linenr, 7);
    EXPECT_EQ(info.pendingsteps, 3);
    EXPECT_FALSE(info.endoffile);
    EXPECT_EQ(info.fields[1], "kept");
    linereader reader;
    EXPECT_FALSE(reader.read(info));
}

TEST(LineReader, StreamingReaderMatchesFreshReads) {
    testutil::scratchdir dir;
    const std::string f = dir.write("s.csv", "h\n#c\nA,1\n\nB,2\n#c\n#d\nC,3\n");
    // Sequential reads in the manner of a file run, then a jump back.
    linereader reader;
    dateiinfo streamed, fresh;
    streamed.filename = fresh.filename = f;
    for (int start : {2, 1}) {
        streamed.linenr = fresh.linenr = start;
        for (int k = 0; k < 8; ++k) {
            ASSERT_TRUE(reader.read(streamed));
            readdateiline(fresh);
            EXPECT_EQ(streamed.fields.field, fresh.fields.field);
            EXPECT_EQ(streamed.linenr, fresh.linenr);
            EXPECT_EQ(streamed.pendingsteps, fresh.pendingsteps);
            EXPECT_EQ(streamed.endoffile, fresh.endoffile);
            ++streamed.linenr;
            ++fresh.linenr;
        }
    }
}

// ---------------------------------------------------------------------------------------

namespace {
float lookup(const std::string& file, float x, bool& out, int xcol = 1, int ycol = 2) {
    tableinterpol req;
    req.filename = file;
    req.xcol = xcol;
    req.ycol = ycol;
    req.x = x;
    req.outoftable = !out;  // must be cleared or set by the call
    const float y = interpoltable(req);
    out = req.outoftable;
    return y;
}
}  // namespace

TEST(InterpolTable, AscendingAndDescendingWindows) {
    testutil::scratchdir dir;
    const std::string asc = dir.write("asc.cal", "# x, y\n# second comment\n0.0,1\n0.1,2\n0.2,3\n");
    const std::string desc = dir.write("desc.cal", "0.2,3\r\n0.1,2\r\n0.0,1\r\n");
    struct {
        const std::string* file;
        float x, y;
        bool out;
    } cases[] = {
        {&asc, 0.05f, 1.5f, false},  {&asc, 0.0f, 1.0f, true},    {&asc, 0.2f, 3.0f, true},
        {&asc, 0.3f, 3.0f, true},    {&asc, -0.1f, 1.0f, true},   {&asc, 0.1f, 2.0f, false},
        {&asc, 0.15f, 2.5f, false},  {&desc, 0.0f, 1.0f, false},  {&desc, 0.2f, 3.0f, true},
        {&desc, -0.05f, 1.0f, true}, {&desc, 0.15f, 2.5f, false}, {&desc, 0.3f, 3.0f, true},
    };
    for (const auto& c : cases) {
        bool out = false;
        const float y = lookup(*c.file, c.x, out);
        EXPECT_NEAR(y, c.y, 1e-6) << *c.file << " x=" << c.x;
        EXPECT_EQ(out, c.out) << *c.file << " x=" << c.x;
    }
}

// A column whose values rise or fall strictly is searched by bisection, any other column
// by the scan in file order: both must give the same value and flag for every x. Column 1
// rises strictly; column 2 holds the same values except a last row that breaks the order;
// column 3 falls strictly and column 4 is column 3 with the same break.
TEST(InterpolTable, BisectionAgreesWithTheScan) {
    testutil::scratchdir dir;
    std::string text;
    const int n = 40;
    std::vector<float> xs;
    for (int i = 0; i < n; ++i) {
        const float x = 0.25f * static_cast<float>(i) + 0.01f * static_cast<float>(i * i % 7);
        xs.push_back(x);
        const float last = i == n - 1 ? -1.0f : x;
        const float y = std::sin(static_cast<float>(i)) * 3.0f + 0.1f * static_cast<float>(i);
        text += std::to_string(x) + "," + std::to_string(last) + "," + std::to_string(-x) + "," +
                std::to_string(-last) + "," + std::to_string(y) + "\n";
    }
    const std::string file = dir.write("monotonic.cal", text);
    std::vector<float> probes;
    for (int i = 0; i + 1 < n - 1; ++i) {
        probes.push_back(xs[static_cast<std::size_t>(i)]);
        probes.push_back(std::nextafter(xs[static_cast<std::size_t>(i)], 100.0f));
        probes.push_back(0.5f *
                         (xs[static_cast<std::size_t>(i)] + xs[static_cast<std::size_t>(i + 1)]));
    }
    probes.push_back(-5.0f);
    for (float x : probes) {
        bool outfast = false, outscan = false;
        const float fast = lookup(file, x, outfast, 1, 5);
        const float scan = lookup(file, x, outscan, 2, 5);
        EXPECT_EQ(fast, scan) << "x=" << x;
        EXPECT_EQ(outfast, outscan) << "x=" << x;
        const float fastdown = lookup(file, -x, outfast, 3, 5);
        const float scandown = lookup(file, -x, outscan, 4, 5);
        EXPECT_EQ(fastdown, scandown) << "x=" << -x;
        EXPECT_EQ(outfast, outscan) << "x=" << -x;
    }
}

// A table with CR-only (or mixed) line ends has the rows of its LF version: before, a
// CR-only table was one row and every look-up gave its first value.
TEST(InterpolTable, LineEndsLfCrLfCrAndMixedGiveTheSameRows) {
    const std::string text = "# x, y\n0.0,1\n0.1,2\n# mid\n0.2,3\n0.3,5\n";
    testutil::scratchdir dir;
    for (const auto& [name, eol] : {std::pair{"lf.cal", "\n"},
                                    {"crlf.cal", "\r\n"},
                                    {"cr.cal", "\r"},
                                    {"mixed.cal", "mixed"}}) {
        const std::string file = dir.write(name, withlineends(text, eol));
        SCOPED_TRACE(file);
        const auto table = loadcaltable(file);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rows.size(), 4u);
        for (const auto& [x, y] : {std::pair{0.05f, 1.5f}, {0.25f, 4.0f}, {0.15f, 2.5f}}) {
            bool out = true;
            EXPECT_NEAR(lookup(file, x, out), y, 1e-6) << x;
            EXPECT_FALSE(out);
        }
    }
}

TEST(InterpolTable, ZeroResultSingleRowAndOtherColumns) {
    testutil::scratchdir dir;
    const std::string zero = dir.write("zero.cal", "0,5,1\n1,0,2\n2,-5,3\n");
    bool out = true;
    EXPECT_EQ(lookup(zero, 1.0f, out), 0.0f);
    EXPECT_FALSE(out);
    EXPECT_NEAR(lookup(zero, 1.5f, out, 1, 3), 2.5f, 1e-6);
    // x taken from column 3, y from column 1.
    EXPECT_NEAR(lookup(zero, 2.5f, out, 3, 1), 1.5f, 1e-6);

    const std::string single = dir.write("single.cal", "# one row\n0.5,7\n");
    for (float x : {-1.0f, 0.5f, 2.0f}) {
        out = false;
        EXPECT_EQ(lookup(single, x, out), 7.0f);
        EXPECT_TRUE(out);
    }
}

TEST(InterpolTable, MissingOrEmptyTableEndsWithNoValue) {
    testutil::scratchdir dir;
    const std::string empty = dir.write("empty.cal", "# only a comment\n");
    for (const std::string& f : {empty, (dir.path() / "absent.cal").string()}) {
        bool out = false;
        EXPECT_EQ(lookup(f, 0.5f, out), 9999.0f) << f;
        EXPECT_TRUE(out);
    }
    const auto msgs = missingtables({"no-such-table.cal", "crawford1978.cal"});
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find("\"no-such-table.cal\" not found (searched: "), std::string::npos)
        << msgs[0];
}

TEST(InterpolTable, NanNeverHangs) {
    bool out = false;
    const float y = lookup("crawford1978.cal", std::numeric_limits<float>::quiet_NaN(), out, 4, 1);
    EXPECT_TRUE(out);
    EXPECT_TRUE(std::isfinite(y));
}

TEST(InterpolTable, ChangedFileIsReadAgain) {
    testutil::scratchdir dir;
    const std::string f = dir.write("t.cal", "0,0\n1,10\n");
    bool out = false;
    EXPECT_NEAR(lookup(f, 0.5f, out), 5.0f, 1e-6);
    dir.write("t.cal", "0,0\n1,100\n");
    EXPECT_NEAR(lookup(f, 0.5f, out), 50.0f, 1e-6);
}

TEST(InterpolTable, RememberedSearchBelongsToOneTableAndColumn) {
    // The same x in turn in two tables, in two columns searched, and in a table read
    // again after a change: each look-up gives its own table's value.
    testutil::scratchdir dir;
    const std::string a = dir.write("a.cal", "0,0,5\n1,10,6\n2,20,7\n3,30,8\n");
    const std::string b = dir.write("b.cal", "0,0\n0.5,100\n1,150\n3,550\n");
    bool out = false;
    for (int round = 0; round < 2; ++round) {
        EXPECT_NEAR(lookup(a, 1.5f, out), 15.0f, 1e-5);
        EXPECT_NEAR(lookup(b, 1.5f, out), 250.0f, 1e-3);
        EXPECT_NEAR(lookup(a, 1.5f, out, 1, 3), 6.5f, 1e-5);
        EXPECT_NEAR(lookup(a, 6.5f, out, 3, 1), 1.5f, 1e-5) << "column 3 searched";
        EXPECT_NEAR(lookup(a, 1.5f, out, 2, 1), 0.15f, 1e-5) << "column 2 searched";
    }
    dir.write("a.cal", "0,0\n1,1000\n");
    EXPECT_NEAR(lookup(a, 0.5f, out), 500.0f, 1e-3);
    EXPECT_NEAR(lookup(a, 1.5f, out), 1000.0f, 1e-3) << "beyond the new table's end";
    EXPECT_TRUE(out);
}

TEST(InterpolTable, CurrentFolderComesBeforeTheDataFolder) {
    testutil::scratchdir dir;
    dir.write("crawford1978.cal", "0,111\n1,222\n");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    bool out = false;
    const float local = lookup("crawford1978.cal", 0.5f, out);
    std::filesystem::current_path(old);
    EXPECT_NEAR(local, 166.5f, 1e-4);
    // The bundled table: Crawford 1978 row c0 = 0.000 has Hbeta 2.6103.
    EXPECT_NEAR(lookup("crawford1978.cal", 0.0f, out, 4, 1), 2.6103f, 1e-6);
}

TEST(InterpolTable, BundledTablesHaveTheirRows) {
    struct {
        const char* name;
        std::size_t rows;
    } cases[] = {{"gray1991.cal", 8}, {"crawford19751979.cal", 96}};
    for (const auto& c : cases) {
        const auto t = loadcaltable(c.name);
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->rows.size(), c.rows) << c.name;
        EXPECT_EQ(t->value(c.rows + 1, 1), 0.0L);
    }
}

TEST(InterpolTable, PinnedTablesServeTheRunAndAreReleasedAfterIt) {
    testutil::scratchdir dir;
    const std::string f = dir.write("p.cal", "0,0\n1,10\n");
    bool out = false;
    {
        const pinnedtables pinned({f});
        const tablepin pin(pinned);
        dir.write("p.cal", "0,0\n1,1000\n");
        EXPECT_NEAR(lookup(f, 0.5f, out), 5.0f, 1e-6) << "pinned for the run";
    }
    EXPECT_NEAR(lookup(f, 0.5f, out), 500.0f, 1e-4) << "read afresh after the run";
}

// A table found by the address of its name belongs to the pinned set it came from: a
// later set, even one built at the same address after the first is gone, serves its own.
TEST(InterpolTable, PinnedTableByNameFollowsThePinnedSet) {
    testutil::scratchdir dir;
    const std::string f = dir.write("q.cal", "0,0\n1,10\n");
    static std::string name;  // one address for every set
    name = f;
    EXPECT_EQ(pinnedcaltable(name.c_str()), nullptr) << "nothing pinned";
    struct {
        const char* text;
        float half;  // the value at 0.5
    } const seconds[] = {{"0,0\n1,200\n", 100.0f}, {"0,0\n1,3000\n", 1500.0f}};
    for (const auto& second : seconds) {
        std::optional<pinnedtables> pinned(std::in_place, std::vector<std::string>{f});
        {
            const tablepin pin(*pinned);
            const caltable* t = pinnedcaltable(name.c_str());
            ASSERT_NE(t, nullptr);
            bool out = false;
            EXPECT_NEAR(interpolcaltable(t, 1, 2, 0.5f, out), 5.0f, 1e-6);
            EXPECT_FALSE(out);
            EXPECT_EQ(pinnedcaltable(name.c_str()), t) << "the same table again";
        }
        pinned.reset();
        dir.write("q.cal", second.text);
        pinned.emplace(std::vector<std::string>{f});  // may reuse the address
        const tablepin pin(*pinned);
        bool out = false;
        EXPECT_NEAR(interpolcaltable(pinnedcaltable(name.c_str()), 1, 2, 0.5f, out), second.half,
                    1e-3);
        dir.write("q.cal", "0,0\n1,10\n");
    }
    bool out = false;
    EXPECT_EQ(interpolcaltable(nullptr, 1, 2, 0.5f, out), 9999.0f);
    EXPECT_TRUE(out);
}
