// Catalogue tools: killdouble, zusammen and the file helpers they share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"
#include "tools/catalogtools.h"

using namespace quorvel;
namespace fs = std::filesystem;

TEST(ToolFiles, GeneralNotationWithFifteenDigits) {
    const struct {
        long double value;
        const char* text;
    } cases[] = {
        {0.0L, "0"},
        {5.0L, "5"},
        {-2.5L, "-2.5"},
        {1234.5L, "1234.5"},
        {0.1f, "0.100000001490116"},  // the single value 0.1 carries its binary error
        {343.778076171875L, "343.778076171875"},
        {0.00001L, "0.00001"},
        {0.0000099L, "9.9E-6"},
        {1e-6f, "9.99999997475243E-7"},
        {123456789012345.0L, "123456789012345"},
        {1234567890123456.0L, "1.23456789012346E+15"},
        {999999999999999.9L, "1E+15"},  // rounding carries into a new digit
        {0.99999999999999999L, "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatgeneral(c.value, 15), c.text) << double(c.value);
    EXPECT_EQ(formatgeneral(INFINITY, 15), "INF");
}

TEST(ToolFiles, NumbersInFileNamesHaveFourDigits) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0000"}, {3, "0003"}, {42, "0042"}, {999, "0999"}, {1000, "1000"}, {12345, "12345"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(fourdigits(n), text);
}

TEST(ToolFiles, NamesReadFromFilesMustBePlain) {
    for (const char* ok : {"hd.csv", "Tycho 2.csv", "a..b.csv", ".hidden", "x:y"}) {
        EXPECT_TRUE(isplainfilename(ok)) << ok;
    }
    for (const char* bad :
         {"", ".", "..", "../hd.csv", "sub/hd.csv", "/etc/passwd", "a\\b.csv", "..\\hd.csv"}) {
        EXPECT_FALSE(isplainfilename(bad)) << bad;
    }
    EXPECT_FALSE(isplainfilename(std::string_view("a\0b", 3)));
}

TEST(ToolFiles, FileExistsOnlyForReadableFiles) {
    testutil::scratchdir dir;
    EXPECT_TRUE(fileexists(dir.write("a.csv", "")));
    EXPECT_FALSE(fileexists(dir.path() / "missing.csv"));
    EXPECT_FALSE(fileexists(dir.path()));
}

TEST(ToolFiles, BriteFolderDefaultsToTheHomeFolder) {
    const char* old = std::getenv("HOME");
    const std::string saved = old ? old : "";
    ::setenv("HOME", "/home/observer", 1);
    EXPECT_EQ(defaultbritefolder(), fs::path("/home/observer") / "BRITE");
    EXPECT_EQ(britesimbadsettings{}.britefolder, fs::path("/home/observer") / "BRITE");
    ::unsetenv("HOME");
    EXPECT_EQ(defaultbritefolder(), fs::path("BRITE"));
    if (old) ::setenv("HOME", saved.c_str(), 1);
}

// ---------------------------------------------------------------------------------

namespace {

std::vector<std::string> runkilldouble(const testutil::scratchdir& dir, const std::string& bytes,
                                       killdoubleresult& r) {
    killdoublesettings set;
    set.inputfile = dir.write("in.csv", bytes);
    set.outputfile = dir.path() / "out.csv";
    std::vector<std::string> messages;
    r = killdouble(set, [&](const std::string& m) { messages.push_back(m); });
    return messages;
}

}  // namespace

TEST(Killdouble, KeepsTheLastLineOfEachRunOfEqualKeys) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"A,1\nA,2\nB,1\n", "A,2\nB,1\n"},
        {"A,1\n", "A,1\n"},                      // one line: copied unchanged
        {"A,1", "A,1"},                          // ... also without a line end
        {"A,1\r\nA,2\r\nB,1", "A,2\r\nB,1"},     // line ends kept byte for byte
        {"A,1\nB,1\nA,2\n", "A,1\nB,1\nA,2\n"},  // only neighbouring lines are compared
        {"a,1\nA,1\n", "a,1\nA,1\n"},            // case-sensitive
        {"A,1\nA,\nAB,1\n", "A,\nAB,1\n"},       // the key ends at the first comma
        {"A,1,x\nA,2,y\nA,3\n", "A,3\n"},
        {"x\ny\ny\n", "x\ny\n"},  // a line without a comma is its own key
        {"A\nA,1\n", "A\nA,1\n"},
        {"\n\nA,1\n", "\nA,1\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        testutil::scratchdir dir;
        killdoubleresult r;
        runkilldouble(dir, c.in, r);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(testutil::readfile((dir.path() / "out.csv").string()), c.out) << c.in;
    }
}

TEST(Killdouble, CountsWhatItDrops) {
    testutil::scratchdir dir;
    killdoubleresult r;
    const auto messages = runkilldouble(dir, "HD 1,5.1\nHD 1,5.2\nHD 1,5.3\nHD 2,6.0\n", r);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.linesread, 4);
    EXPECT_EQ(r.lineswritten, 2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("2 lines written, 2 repeated lines dropped"), std::string::npos)
        << messages[0];
}

TEST(Killdouble, FailuresNameTheFileAndSpareTheData) {
    testutil::scratchdir dir;
    const std::string in = dir.write("in.csv", "A,1\nA,2\n");
    const auto run = [](const fs::path& input, const fs::path& output) {
        killdoublesettings set;
        set.inputfile = input;
        set.outputfile = output;
        return killdouble(set);
    };

    auto r = run(dir.path() / "nothere.csv", dir.path() / "out.csv");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("nothere.csv"), std::string::npos) << r.error;
    EXPECT_FALSE(fs::exists(dir.path() / "out.csv"));

    // Writing over the input would empty it before it is read.
    r = run(in, dir.path() / "." / "in.csv");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("is the input file"), std::string::npos) << r.error;
    EXPECT_EQ(testutil::readfile(in), "A,1\nA,2\n");

    r = run(in, "");
    EXPECT_EQ(r.error, "No output file name given");

    r = run(in, dir.path() / "nofolder" / "out.csv");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("nofolder"), std::string::npos) << r.error;
}

// ---------------------------------------------------------------------------------

namespace {

struct zusammenrun {
    zusammenresult result;
    std::string output;
    std::vector<std::string> messages;
};

zusammenrun runzusammen(const std::string& koordinaten, const std::string& farben) {
    testutil::scratchdir dir;
    zusammensettings set;
    set.koordinatenfile = dir.write("koordinaten.csv", koordinaten);
    set.farbenfile = dir.write("farben.csv", farben);
    set.zusammenfile = dir.path() / "zusammen.csv";
    zusammenrun run;
    run.result = zusammen(set, [&](const std::string& m) { run.messages.push_back(m); });
    run.output = testutil::readfile(set.zusammenfile.string());
    return run;
}

}  // namespace

TEST(Zusammen, WalksBothListsByKey) {
    const struct {
        const char* what;
        const char* koordinaten;
        const char* farben;
        const char* zusammen;
    } cases[] = {
        {"the last coordinate line is matched like every other", "1,k1\n2,k2\n4,k4\n",
         "2,f2\n3,f3\n4,f4\n", "2,k2,2,f2\n4,k4,4,f4\n"},
        {"last lines without line ends", "1,k1\n2,k2\n4,k4", "2,f2\n3,f3\n4,f4",
         "2,k2,2,f2\n4,k4,4,f4\n"},
        {"a colour line stays current for repeated coordinate keys", "2,a\n2,b\n3,c\n",
         "2,f\n3,g\n", "2,a,2,f\n2,b,2,f\n3,c,3,g\n"},
        {"of repeated colour keys the first is used", "2,a\n5,b\n", "2,f\n2,g\n5,h\n",
         "2,a,2,f\n5,b,5,h\n"},
        {"the run ends with the colour list", "1,a\n9,b\n10,c\n", "1,f\n5,g\n", "1,a,1,f\n"},
        {"keys compare as numbers, blanks and signs allowed", " 10 ,a\n+20,b\n",
         "9,f\n10,g\n020,h\n", " 10 ,a,10,g\n+20,b,020,h\n"},
        {"CR LF input gives CR LF output", "1,a\r\n2,b\r\n", "2,f\r\n", "2,b,2,f\r\n"},
        {"no common key", "1,a\n", "2,f\n", ""},
        {"empty colour list", "1,a\n", "", ""},
    };
    for (const auto& c : cases) {
        const auto run = runzusammen(c.koordinaten, c.farben);
        ASSERT_TRUE(run.result.ok) << c.what << ": " << run.result.error;
        EXPECT_EQ(run.output, c.zusammen) << c.what;
    }
}

TEST(Zusammen, LinesWithoutAnIntegerKeyAreSkippedAndCounted) {
    // Header lines, decimal keys and empty lines are never matched, even with each other.
    const auto run =
        runzusammen("Nr,RA,DE\n1,a\n2.0,b\n\n3,c\n", "Nr,B-V\n1,f\n2.0,g\n3,h\nx3,i\n");
    ASSERT_TRUE(run.result.ok) << run.result.error;
    EXPECT_EQ(run.output, "1,a,1,f\n3,c,3,h\n");
    EXPECT_EQ(run.result.lineswritten, 2);
    EXPECT_EQ(run.result.skippedkoordinaten, 3);
    EXPECT_EQ(run.result.skippedfarben, 2);
    ASSERT_EQ(run.messages.size(), 3u);
    EXPECT_NE(run.messages[1].find("koordinaten.csv: 3 lines skipped"), std::string::npos)
        << run.messages[1];
    EXPECT_NE(run.messages[1].find("line 1"), std::string::npos);
}

TEST(Zusammen, KeysOutOfOrderEndTheRunWithAnError) {
    // Unsorted input would make the merge miss lines without notice.
    auto run = runzusammen("1,a\n3,b\n2,c\n", "1,f\n2,g\n3,h\n");
    EXPECT_FALSE(run.result.ok);
    EXPECT_NE(run.result.error.find("koordinaten.csv\", line 3: the key 2 follows the key 3"),
              std::string::npos)
        << run.result.error;
    EXPECT_EQ(run.output, "") << "a run that stops writes nothing";

    run = runzusammen("1,a\n7,b\n", "1,f\n5,g\n4,h\n7,i\n");
    EXPECT_FALSE(run.result.ok);
    EXPECT_NE(run.result.error.find("farben.csv\", line 3"), std::string::npos) << run.result.error;
}

TEST(Zusammen, MissingInputLeavesAnOldResultAlone) {
    testutil::scratchdir dir;
    zusammensettings set;
    set.koordinatenfile = dir.write("koordinaten.csv", "1,a\n");
    set.farbenfile = dir.path() / "farben.csv";
    set.zusammenfile = dir.write("zusammen.csv", "earlier result\n");
    const auto r = zusammen(set);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("farben.csv"), std::string::npos) << r.error;
    EXPECT_EQ(testutil::readfile(set.zusammenfile.string()), "earlier result\n");

    set.farbenfile = set.zusammenfile;
    EXPECT_FALSE(zusammen(set).ok);
    EXPECT_EQ(testutil::readfile(set.zusammenfile.string()), "earlier result\n");
}
