// File processing of Strömgren star files: the run's messages, the records written,
// the groups, the progress and the independence of the number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/starfields.h"
#include "common/tableformats.h"
#include "stromgren/filerun.h"
#include "stromgren/starfiles.h"
#include "testutil.h"

using namespace quorvel;
using testutil::runlog;

namespace {

const std::string head = "Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),SpT,plx,eplx,vsini\n";
const std::string f5 = "F5 dwarf,7.4,0.01,0.29,0.005,0.16,0.005,0.45,0.007,2.66,0.005,F5V,0,0,15\n";
const std::string a5 = "A5 dwarf,5.8,0.01,0.08,0.005,0.2,0.005,0.95,0.007,2.84,0.005,A5V,0,0,100\n";
const std::string g2 = "G2 dwarf,8.2,0.01,0.41,0.005,0.22,0.005,0.35,,2.59,0.005,G2V,0,0,2\n";
const std::string bad = "too bright,-3,0.01,0.3,0.005,0.15,0.005,0.45,0.007,2.65,0.005,,0,0,0\n";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
        out.push_back(text.substr(start, at - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return out;
}

// The fields of a line (no quoting in these fixtures' results but the name).
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) out.push_back(f);
    return out;
}

filerunsettings settingsfor(const testutil::scratchdir& dir, const std::string& input) {
    filerunsettings s;
    s.inputfile = dir.write("in.csv", input);
    s.outputfile = (dir.path() / "out.csv").string();
    return s;
}

}  // namespace

TEST(FileRun, FileNameChecks) {
    testutil::scratchdir dir;
    struct {
        std::string in, out, message;
        filerunstatus status;
    } cases[] = {
        {"", "x.csv", "No input filename!", filerunstatus::noinput},
        {"in.csv", "", "No output filename!", filerunstatus::nooutput},
        {"in.csv", "folder/", "No output filename!", filerunstatus::nooutput},
        {"in.csv", "No output filename!", "No output filename!", filerunstatus::nooutput},
        {(dir.path() / "absent.csv").string(), "x.csv", "Can not open file!",
         filerunstatus::cannotopen},
    };
    for (const auto& c : cases) {
        runlog log;
        filerunsettings s;
        s.inputfile = c.in;
        s.outputfile = c.out;
        s.groups[groupuvbybeta] = true;
        EXPECT_EQ(processstromgrenfile(s, log.progress()).status, c.status) << c.message;
        EXPECT_EQ(log.messages, std::vector<std::string>{c.message});
    }
}

TEST(FileRun, ThreeStarsOneGroupWithoutErrors) {
    testutil::scratchdir dir;
    filerunsettings s = settingsfor(dir, head + f5 + a5 + g2);
    s.groups[groupmoon] = true;
    runlog log;
    const auto r = processstromgrenfile(s, log.progress());
    EXPECT_EQ(r.status, filerunstatus::done);
    EXPECT_EQ(log.messages,
              (std::vector<std::string>{"Working...", "Done",
                                        "3 stars reduced, 1 with warnings, 0 without any result"}));
    EXPECT_EQ(log.numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(log.maximum, 3);
    EXPECT_EQ(log.position, 3);
    const auto out = lines(testutil::readfile(s.outputfile));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0],
              std::string(starfileheader) + "Moon 1985 Teff,e(Teff),Moon 1985 logg,e(logg),");
    for (std::size_t i = 1; i < 4; ++i) {
        const auto f = fields(out[i]);
        ASSERT_EQ(f.size(), 35u) << out[i];
        EXPECT_EQ(f[31], "NA") << "e(Teff) without error calculation";
        EXPECT_EQ(f[33], "NA");
        EXPECT_EQ(f[17], "NA") << "e(E(b-y))";
        EXPECT_EQ(out[i].find("no error value"), std::string::npos) << "no warning 22";
        EXPECT_EQ(out[i].substr(out[i].size() - 2), ",,") << "one empty field after the groups";
    }
    EXPECT_EQ(fields(out[1])[28], "MS F0-G2");
    EXPECT_EQ(fields(out[3])[28], "MS G2-");
    // Moon 1985 does not run in region 5: the group shows the Teff of the G-dwarf
    // dereddening, which the uvbybeta group would show too.
    EXPECT_NE(fields(out[3])[30], "NA");
}

TEST(FileRun, ErrorCalculationFillsTheErrorColumns) {
    testutil::scratchdir dir;
    filerunsettings s = settingsfor(dir, head + f5 + g2);
    s.groups[groupuvbybeta] = true;
    s.groups[groupmoon] = true;
    s.settings.errorcalc = true;
    ASSERT_EQ(processstromgrenfile(s, {}).status, filerunstatus::done);
    const auto out = lines(testutil::readfile(s.outputfile));
    ASSERT_EQ(out.size(), 3u);
    const auto f = fields(out[1]);
    for (std::size_t i : {17u, 21u, 25u, 30u, 31u, 32u, 33u, 34u, 35u, 36u, 37u}) {
        EXPECT_NE(f[i], "NA") << i << ": " << out[1];
    }
    // The G dwarf's empty e(c1) raises warning 22; in region 5 Moon 1985 repeats the
    // uvbybeta values.
    EXPECT_NE(out[2].find("file read ERROR: no error value; "), std::string::npos);
    const auto g = fields(out[2]);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(g[30 + i], g[34 + i]);
}

TEST(FileRun, RibasAndBalonaAreEmptyFromRegionFive) {
    testutil::scratchdir dir;
    filerunsettings s = settingsfor(dir, head + g2 + a5);
    s.groups[groupribas] = true;
    s.groups[groupbalona] = true;
    ASSERT_EQ(processstromgrenfile(s, {}).status, filerunstatus::done);
    const auto out = lines(testutil::readfile(s.outputfile));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].substr(out[1].size() - 9), ",,,,,,,,,");
    EXPECT_NE(out[2].substr(out[2].size() - 9), ",,,,,,,,,");
}

TEST(FileRun, OutOfLimitsStarsAndNoCalibration) {
    testutil::scratchdir dir;
    // Every star out of limits: all written with warning 23, then "Done".
    filerunsettings s = settingsfor(dir, head + bad + bad);
    s.groups[groupuvbybeta] = true;
    runlog log;
    EXPECT_EQ(processstromgrenfile(s, log.progress()).status, filerunstatus::done);
    auto out = lines(testutil::readfile(s.outputfile));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[1].ends_with(",NA,input value out of reasonable limits; ,,")) << out[1];
    EXPECT_EQ(log.messages.back(), "2 stars reduced, 2 with warnings, 2 without any result")
        << "stars outside the limits get no result";
    EXPECT_EQ(log.position, 0) << "the bar moves only at a reduced star";

    // No group ticked: the first star inside the limits stops the run; the star before
    // it is in the file already.
    s = settingsfor(dir, head + bad + f5 + bad);
    runlog log2;
    EXPECT_EQ(processstromgrenfile(s, log2.progress()).status, filerunstatus::nocalibration);
    EXPECT_EQ(log2.messages, (std::vector<std::string>{"Working...", "no calibration!!!"}));
    out = lines(testutil::readfile(s.outputfile));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].substr(0, 11), "too bright,");
}

TEST(FileRun, CommentsBlankLinesAndEmptyFiles) {
    testutil::scratchdir dir;
    filerunsettings s = settingsfor(dir, head + "# comment\n" + bad + "\n" + f5 + "# last\n");
    s.groups[groupuvbybeta] = true;
    runlog log;
    EXPECT_EQ(processstromgrenfile(s, log.progress()).status, filerunstatus::done);
    // Lines: 2 comment + bad, 4 blank, 5 F5, 6 comment then end of file.
    EXPECT_EQ(log.numbers, (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(log.maximum, 5);
    EXPECT_EQ(log.position, 4) << "comment, bad star, blank line and F5 star at the F5 star";
    auto out = lines(testutil::readfile(s.outputfile));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].substr(0, 9), "F5 dwarf,");

    // A file without a single star: the header alone, and "Done".
    s = settingsfor(dir, head + "# nothing here\n");
    s.groups[groupuvbybeta] = true;
    runlog log2;
    EXPECT_EQ(processstromgrenfile(s, log2.progress()).status, filerunstatus::done);
    EXPECT_EQ(testutil::readfile(s.outputfile),
              std::string(starfileheader) + groupheaders[groupuvbybeta] + "\r\n");
    EXPECT_EQ(log2.messages.back(), "0 stars reduced, 0 with warnings, 0 without any result");
}

TEST(FileRun, OutputBytesDoNotDependOnTheThreads) {
    testutil::scratchdir dir;
    std::string input = head;
    for (int i = 0; i < 40; ++i)
        input += (i % 4 == 0 ? f5 : i % 4 == 1 ? a5 : i % 4 == 2 ? g2 : bad);
    filerunsettings s = settingsfor(dir, input);
    s.groups.fill(true);
    s.settings.errorcalc = true;
    ASSERT_EQ(processstromgrenfile(s, {}).status, filerunstatus::done);
    const std::string one = testutil::readfile(s.outputfile);
    runlog log;
    s.threads = 3;
    ASSERT_EQ(processstromgrenfile(s, log.progress()).status, filerunstatus::done);
    EXPECT_EQ(testutil::readfile(s.outputfile), one);
    EXPECT_EQ(lines(one).size(), 41u);
    EXPECT_EQ(log.numbers.size(), 40u);
    EXPECT_EQ(log.position, 39) << "the last star is out of limits: its step waits for a next star";
}

namespace {

// The fields of a result line; a field in double quotes keeps its commas.
std::vector<std::string> quotedfields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            out.emplace_back();
        } else {
            out.back().push_back(c);
        }
    }
    return out;
}

// Runs a star file with every group, with or without error calculation; the result
// lines split into fields, the header first.
std::vector<std::vector<std::string>> runall(const std::string& input, bool errorcalc) {
    testutil::scratchdir dir;
    filerunsettings s;
    s.inputfile = input;
    s.outputfile = (dir.path() / "out.csv").string();
    s.groups.fill(true);
    s.settings.errorcalc = errorcalc;
    EXPECT_EQ(processstromgrenfile(s, {}).status, filerunstatus::done);
    std::vector<std::vector<std::string>> out;
    for (const auto& l : lines(testutil::readfile(s.outputfile))) out.push_back(quotedfields(l));
    return out;
}

bool isnumber(const std::string& text) {
    return readnumericfield(text).kind == fieldkind::number;
}

// The whole-file rules: no error column holds a number of 1000 or more (a stand-in for
// a missing value), and every column but the errors and the warnings is the same with
// and without error calculation.
void checkerrorsandmaincolumns(const std::string& input) {
    const auto plain = runall(input, false);
    const auto witherrors = runall(input, true);
    ASSERT_EQ(plain.size(), witherrors.size());
    ASSERT_FALSE(plain.empty());
    const std::vector<std::string>& header = plain[0];
    for (std::size_t i = 1; i < plain.size(); ++i) {
        ASSERT_EQ(plain[i].size(), witherrors[i].size());
        for (std::size_t k = 0; k < plain[i].size() && k < header.size(); ++k) {
            const std::string& name = header[k];
            if (name.starts_with("e(")) {
                for (const auto* f : {&plain[i][k], &witherrors[i][k]}) {
                    if (isnumber(*f)) {
                        EXPECT_LT(std::fabs(readnumericfield(*f).value), 1000.0f)
                            << name << " of " << plain[i][0];
                    }
                }
            } else if (name != "Warnings") {
                EXPECT_EQ(plain[i][k], witherrors[i][k]) << name << " of " << plain[i][0];
            }
        }
    }
}

}  // namespace

TEST(FileRun, BundledCataloguesKeepTheirMainColumnsWithErrors) {
    for (const char* file : {"/data/example_stromgren.csv", "/tests/cli/stars.csv"}) {
        SCOPED_TRACE(file);
        checkerrorsandmaincolumns(std::string(QK_SOURCE_DIR) + file);
    }
}

// Every bad field of the table in every numeric column of four good stars: a star whose
// V, (b-y), m1 or c1 has no number keeps its line and gets no result; no error stands
// for a missing value; the main columns do not depend on error calculation.
TEST(FileRun, BadFieldsGiveNoResultFromNothing) {
    const char* const badfields[] = {"",
                                     ".",
                                     "-.",
                                     "x.yz",
                                     "n/a",
                                     "NaN",
                                     "inf",
                                     "1e400",
                                     "2.9e-1",
                                     "+5.65",
                                     " 5.65 ",
                                     "5.65:",
                                     "5.6.5",
                                     "\"7,4\"",
                                     "0x1p3",
                                     "\xE2\x88\x92"
                                     "7.4"};
    const std::string vega =
        "Vega,0.030,0.010,0.004,0.005,0.157,0.005,1.089,0.007,2.903,0.005,A0V,130.23,0.36,22\n";
    std::string input = head;
    std::vector<bool> indexmissing;
    for (const std::string& star : {f5, a5, g2, vega}) {
        const auto good = quotedfields(star.substr(0, star.size() - 1));
        for (std::size_t column = 1; column <= 10; ++column) {
            const bool index = column == 1 || column == 3 || column == 5 || column == 7;
            for (const char* bad : badfields) {
                // A number in an error column is a genuine error, however large.
                if (column % 2 == 0 && isnumber(bad)) continue;
                auto f = good;
                f[column] = bad;
                std::string line;
                for (std::size_t k = 0; k < f.size(); ++k) line += (k ? "," : "") + f[k];
                input += line + "\n";
                indexmissing.push_back(index && !isnumber(bad));
            }
        }
    }
    testutil::scratchdir dir;
    const std::string file = dir.write("bad.csv", input);
    checkerrorsandmaincolumns(file);

    const auto out = runall(file, true);
    ASSERT_EQ(out.size(), indexmissing.size() + 1);
    for (std::size_t i = 0; i < indexmissing.size(); ++i) {
        if (!indexmissing[i]) continue;
        const auto& f = out[i + 1];
        ASSERT_GE(f.size(), 30u);
        // Every result column is NA, and no group column is written.
        EXPECT_EQ(f.size(), 32u) << "line " << i + 2;
        for (std::size_t k = 13; k < f.size(); ++k) {
            if (k == 29) continue;  // Warnings
            EXPECT_FALSE(isnumber(f[k])) << "line " << i + 2 << " column " << out[0][k];
        }
        EXPECT_NE(f[29].find("file read ERROR: none numerical character; "), std::string::npos);
    }
}

// A run into a FITS table makes its rows from the reduced stars' values: the file is the
// one made from the lines of the same run into a comma-separated file, for good and bad
// stars, stars out of the input limits, names that the line quotes (a comma) or that hold
// a double quote, warnings longer than their column, with and without errors, on one and
// on three threads.
TEST(FileRun, TableRowsFromValuesAreThoseOfTheResultLines) {
    testutil::scratchdir dir;
    std::string input = head;
    for (int i = 0; i < 300; ++i) {
        std::string star = i % 4 == 0 ? f5 : i % 4 == 1 ? a5 : i % 4 == 2 ? g2 : bad;
        const std::string name = star.substr(0, star.find(','));
        const std::string renamed = i % 7 == 3   ? "\"HD " + std::to_string(i) + ", A\""
                                    : i % 7 == 5 ? "HD \"" + std::to_string(i) + "\""
                                                 : name + " " + std::to_string(i);
        star.replace(0, name.size(), renamed);
        if (i % 11 == 4)
            star = "no m1,7.4,0.01,0.29,0.005,9999,0.005,0.45,0.007,2.66,0.005,F5V,0,0,15\n";
        input += star;
    }
    const std::string in = dir.write("in.csv", input);
    std::string error;
    tablesettings table;
    table.values = {{"program", "test"}};
    table.warningtexts = {"out of calibration"};
    for (const bool errors : {false, true}) {
        filerunsettings s;
        s.inputfile = in;
        s.groups.fill(true);
        s.settings.errorcalc = errors;
        s.outputfile = (dir.path() / "out.csv").string();
        ASSERT_EQ(processstromgrenfile(s, {}).status, filerunstatus::done);
        const auto csvlines = lines(testutil::readfile(s.outputfile));
        const std::string fromlines = (dir.path() / "lines.fits").string();
        auto w =
            opentablewriter(fromlines, tableformat::fits, tablesystem::stromgren, table, error);
        ASSERT_TRUE(w) << error;
        ASSERT_TRUE(w->begin(csvlines[0]));
        for (std::size_t k = 1; k < csvlines.size(); ++k) ASSERT_TRUE(w->write(csvlines[k]));
        ASSERT_TRUE(w->finish()) << w->error();
        for (const unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, errors " + std::to_string(errors));
            s.outputfile = (dir.path() / "values.fits").string();
            s.threads = threads;
            auto writer = opentablewriter(s.outputfile, tableformat::fits, tablesystem::stromgren,
                                          table, error);
            ASSERT_TRUE(writer) << error;
            s.tables.writer = writer.get();
            ASSERT_EQ(processstromgrenfile(s, {}).status, filerunstatus::done);
            ASSERT_TRUE(writer->finish());
            s.tables.writer = nullptr;
            EXPECT_TRUE(testutil::readfile(s.outputfile) == testutil::readfile(fromlines));
        }
    }
}
