// File processing of Strömgren star files: the run's messages, the records written,
// the groups, the progress and the independence of the number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "common/starfields.h"
#include "stromgren/filerun.h"
#include "stromgren/starfiles.h"
#include "tables/tableformat.h"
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
                                        "3 stars reduced, 1 with warnings, 0 without any Teff"}));
    EXPECT_EQ(log.numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(log.maximum, 3);
    EXPECT_EQ(log.position, 3);
    const auto out = lines(testutil::readfile(s.outputfile));
    ASSERT_EQ(out.size(), 4u);
    // Each name followed by a comma, and one more: as many fields as every star's line.
    EXPECT_EQ(out[0],
              std::string(starfileheader) + "Moon 1985 Teff,e(Teff),Moon 1985 logg,e(logg),,");
    for (std::size_t i = 1; i < 4; ++i) {
        const auto f = fields(out[i]);
        ASSERT_EQ(f.size(), 35u) << out[i];
        EXPECT_EQ(fields(out[0]).size(), f.size());
        EXPECT_EQ(f[31], "NA") << "e(Teff) without error calculation";
        EXPECT_EQ(f[33], "NA");
        EXPECT_EQ(f[17], "NA") << "e(E(b-y))";
        EXPECT_EQ(out[i].find("no error value"), std::string::npos) << "no warning 22";
        EXPECT_EQ(out[i].substr(out[i].size() - 2), ",,") << "one empty field after the groups";
    }
    EXPECT_EQ(fields(out[1])[28], "MS F0-G2");
    EXPECT_EQ(fields(out[3])[28], "MS G2-");
    // Moon 1985 does not run in region 5: the group shows the Teff of the G-dwarf
    // dereddening, and the star's warnings say so.
    EXPECT_NE(fields(out[3])[30], "NA");
    EXPECT_NE(out[3].find(warningtexts[warnfromdereddening]), std::string::npos) << out[3];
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
    // The G dwarf's empty e(c1) raises warning 22. In region 5 Moon 1985 does not run: its
    // group shows the dereddening's own Teff and log g (those of a run with Moon 1985
    // alone), never the uvbybeta values evaluated before it, and warning 29 says so.
    EXPECT_NE(out[2].find("file read ERROR: no error value; "), std::string::npos);
    EXPECT_NE(out[2].find(warningtexts[warnfromdereddening]), std::string::npos) << out[2];
    const auto g = fields(out[2]);
    filerunsettings alone = settingsfor(dir, head + f5 + g2);
    alone.outputfile = (dir.path() / "moon.csv").string();
    alone.groups[groupmoon] = true;
    alone.settings.errorcalc = true;
    ASSERT_EQ(processstromgrenfile(alone, {}).status, filerunstatus::done);
    const auto moon = fields(lines(testutil::readfile(alone.outputfile))[2]);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(g[34 + i], moon[30 + i]) << i;
    EXPECT_NE(g[30], g[34]) << "uvbybeta's own engine serves region 5";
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

// Error calculation on stars without a single error value: they are reduced without
// errors and without warning 22 (so that WarningFlags == 0 still selects good stars), and
// one message after the summary counts them.
TEST(FileRun, ErrorCalculationOnStarsWithoutErrorValues) {
    testutil::scratchdir dir;
    const std::string bare = "bare F5,7.4,,0.29,,0.16,,0.45,,2.66,,F5V,0,0,15\n";
    filerunsettings s = settingsfor(dir, head + bare + f5 + bare);
    s.groups[groupuvbybeta] = true;
    s.settings.errorcalc = true;
    runlog log;
    ASSERT_EQ(processstromgrenfile(s, log.progress()).status, filerunstatus::done);
    const auto out = lines(testutil::readfile(s.outputfile));
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i : {1u, 3u}) {
        EXPECT_EQ(out[i].find("no error value"), std::string::npos) << out[i];
        EXPECT_EQ(fields(out[i])[31], "NA") << "e(Teff) unknown";
        EXPECT_NE(fields(out[i])[30], "NA") << "Teff";
    }
    EXPECT_NE(fields(out[2])[31], "NA") << "the star with errors gets them";
    EXPECT_EQ(log.messages.end()[-2], "3 stars reduced, 0 with warnings, 0 without any Teff");
    EXPECT_EQ(log.messages.back(),
              "Error calculation: 2 of 3 stars have no value in e(V), e(b-y), e(m1), e(c1) and "
              "e(Hb): they are reduced without errors");

    // A catalogue without any error value says so once; a single empty error field is
    // still warning 22 (the G dwarf's e(c1)).
    s = settingsfor(dir, head + bare + bare + g2);
    s.groups[groupuvbybeta] = true;
    s.settings.errorcalc = true;
    runlog log2;
    ASSERT_EQ(processstromgrenfile(s, log2.progress()).status, filerunstatus::done);
    EXPECT_NE(lines(testutil::readfile(s.outputfile))[3].find("no error value"), std::string::npos);
    s = settingsfor(dir, head + bare + bare);
    s.groups[groupuvbybeta] = true;
    s.settings.errorcalc = true;
    runlog log3;
    ASSERT_EQ(processstromgrenfile(s, log3.progress()).status, filerunstatus::done);
    EXPECT_EQ(log3.messages.back(),
              "Error calculation: no star of \"" + s.inputfile +
                  "\" has a value in e(V), e(b-y), e(m1), e(c1) and e(Hb): the stars are "
                  "reduced without errors");
    runlog log4;
    s.settings.errorcalc = false;
    ASSERT_EQ(processstromgrenfile(s, log4.progress()).status, filerunstatus::done);
    EXPECT_EQ(log4.messages.back(), "2 stars reduced, 0 with warnings, 0 without any Teff")
        << "no message without error calculation";
}

// The summary counts the stars that no ticked group gave a Teff (and those not reduced),
// not those whose last group has none: Ribas 1997 does not serve a G dwarf, uvbybeta does.
TEST(FileRun, SummaryCountsStarsWithoutAnyTeff) {
    testutil::scratchdir dir;
    filerunsettings s = settingsfor(dir, head + g2 + bad + f5);
    s.groups[groupuvbybeta] = true;
    s.groups[groupribas] = true;
    runlog log;
    const filerunresult r = processstromgrenfile(s, log.progress());
    EXPECT_EQ(r.status, filerunstatus::done);
    EXPECT_FALSE(r.noresult);
    EXPECT_EQ(log.messages.back(), "3 stars reduced, 2 with warnings, 1 without any Teff");
    s = settingsfor(dir, head + g2);
    s.groups[groupribas] = true;
    runlog log2;
    EXPECT_TRUE(processstromgrenfile(s, log2.progress()).noresult)
        << "Ribas 1997 alone leaves a G dwarf's columns empty";
}

TEST(FileRun, OutOfLimitsStarsAndNoCalibration) {
    testutil::scratchdir dir;
    // Every star out of limits: all written with warning 23, then "Done".
    filerunsettings s = settingsfor(dir, head + bad + bad);
    s.groups[groupuvbybeta] = true;
    runlog log;
    const filerunresult r = processstromgrenfile(s, log.progress());
    EXPECT_EQ(r.status, filerunstatus::done);
    EXPECT_TRUE(r.noresult) << "no star got a Teff";
    auto out = lines(testutil::readfile(s.outputfile));
    ASSERT_EQ(out.size(), 3u);
    // The group's four columns are empty, then the two commas of every line.
    EXPECT_TRUE(out[1].ends_with(",NA,input value out of reasonable limits; ,,,,,,")) << out[1];
    EXPECT_EQ(std::count(out[1].begin(), out[1].end(), ','),
              std::count(out[0].begin(), out[0].end(), ','));
    ASSERT_GE(log.messages.size(), 2u);
    EXPECT_EQ(log.messages.end()[-2], "2 stars reduced, 2 with warnings, 2 without any Teff")
        << "stars outside the limits get no result";
    EXPECT_EQ(log.messages.back(), "No star of \"" + s.inputfile +
                                       "\" got a Teff: does it hold this system's indices in "
                                       "the columns of its star files?");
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
              std::string(starfileheader) + groupheaders[groupuvbybeta] + ",\r\n");
    EXPECT_EQ(log2.messages.back(), "0 stars reduced, 0 with warnings, 0 without any Teff");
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
                                     ("\xE2\x88\x92"
                                      "7.4")};
    const std::string vega =
        "Vega,0.030,0.010,0.004,0.005,0.157,0.005,1.089,0.007,2.903,0.005,A0V,130.23,0.36,22\n";
    std::string input = head;
    std::vector<bool> indexmissing;
    for (const std::string& star : {f5, a5, g2, vega}) {
        const auto good = quotedfields(star.substr(0, star.size() - 1));
        for (std::size_t column = 1; column <= 10; ++column) {
            const bool index = column == 1 || column == 3 || column == 5 || column == 7;
            for (const char* field : badfields) {
                // A number in an error column is a genuine error, however large.
                if (column % 2 == 0 && isnumber(field)) continue;
                auto f = good;
                f[column] = field;
                std::string line;
                for (std::size_t k = 0; k < f.size(); ++k) line += (k ? "," : "") + f[k];
                input += line + "\n";
                indexmissing.push_back(index && !isnumber(field));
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
        // Every result column is NA, and the group columns are empty: the header's
        // 30 + 5 * 4 names and two empty fields.
        EXPECT_EQ(f.size(), out[0].size()) << "line " << i + 2;
        EXPECT_EQ(f.size(), 52u) << "line " << i + 2;
        for (std::size_t k = 30; k < f.size(); ++k) EXPECT_EQ(f[k], "") << "line " << i + 2;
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

// ---------------------------------------------------------------------------------------
// Stars that users checked against an independent reduction: each result line holds the
// values of the star's own reduction, "NA" where that reduction computes none.

namespace {

// A run as its command line asks for it (--calibrations, --teff-recheck, --errors,
// --no-deredden, --f0g2 old).
struct runoptions {
    std::vector<int> groups;
    bool teffrecheck = false;
    bool errors = false;
    bool deredden = true;
    int f0g2choice = 1;
    bool useinputsptyp = false;
};

filerunsettings settingsof(const runoptions& o) {
    filerunsettings s;
    for (int g : o.groups) s.groups[static_cast<std::size_t>(g)] = true;
    s.settings.teffrecheck = o.teffrecheck;
    // The window, the command line and the Python module tick "use input SPTyp" with
    // "use Teff for region recheck".
    s.settings.useinputsptyp = o.useinputsptyp || o.teffrecheck;
    s.settings.errorcalc = o.errors;
    s.settings.f0g2choice = o.f0g2choice;
    s.deredden = o.deredden;
    return s;
}

// The result lines (header first) of a run over star lines.
std::vector<std::string> resultlines(const std::vector<std::string>& stars, filerunsettings s) {
    testutil::scratchdir dir;
    std::string input = head;
    for (const auto& star : stars) input += star + "\n";
    s.inputfile = dir.write("in.csv", input);
    s.outputfile = (dir.path() / "out.csv").string();
    EXPECT_EQ(processstromgrenfile(s, {}).status, filerunstatus::done);
    return lines(testutil::readfile(s.outputfile));
}

// The fields of a result line by header name; a group's e(Teff) and e(logg) are named
// after the group ("Moon 1985 e(Teff)").
std::map<std::string, std::string> byname(const std::string& header, const std::string& line) {
    const auto names = fields(header);
    const auto values = fields(line);
    std::map<std::string, std::string> out;
    std::string group;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        std::string name = names[i];
        if (name.size() > 5 && name.ends_with(" Teff")) group = name.substr(0, name.size() - 5);
        if (name == "e(Teff)" || name == "e(logg)") name = group + " " + name;
        out.emplace(name, values[i]);
    }
    return out;
}

// A star line with column 12 (the spectral type) replaced.
std::string withtype(const std::string& line, const std::string& type) {
    auto f = fields(line + ",");
    f.resize(15);
    f[11] = type;
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) out += (i ? "," : "") + f[i];
    return out;
}

}  // namespace

TEST(FileRun, ReportedStarsHoldTheValuesOfTheirOwnReduction) {
    const std::string nissennoexcess = warningtexts[warnnissen1989];
    const struct {
        const char* what;
        const char* line;
        runoptions run;
        std::vector<std::pair<std::string, std::string>> expected;  // column, text
        const char* finaltype;  // a Teff recheck: the reduction with this type given
    } cases[] = {
        // The recheck moves the star from region 4 to region 1, where neither Ribas 1997
        // nor Balona 1994 gives a value and dc0, mass and radius are not computed.
        {"Teff recheck, region 4 to 1",
         "R368,4.389,0.020,0.1828,0.000,0.5075,0.010,0.4935,0.000,2.5867,0.020,,0,1.5,0",
         {{groupribas, groupbalona}, true},
         {{"Spec. Type", "B9"},
          {"Region", "MS B0-A0"},
          {"dc0", "NA"},
          {"Mass", "NA"},
          {"Radius", "NA"},
          {"Ribas 1997 Teff", "NA"},
          {"Ribas 1997 logg", "NA"},
          {"Balona 1994 Teff", "NA"},
          {"Balona 1994 logg", "NA"},
          // Hbeta 2.5867 lies below the 2.59 of the B-star Mv relation's domain; Balona
          // 1994 gives no Teff (warning 10, now written with its group).
          {"Warnings", std::string(warningtexts[warnmvuncertain]) + warningtexts[warnbalona1994] +
                           warningtexts[warnsptyperegion]}},
         "B9"},
        // Region 5 after the recheck: Balona 1994 is not evaluated there, so no group
        // estimates the errors of E(b-y), Mv and [Fe/H].
        {"Teff recheck, errors, region 7 to 5",
         "R97,7.615,0.000,0.2010,0.020,0.1630,0.000,0.9860,0.020,2.6450,0.000,,0,0,0",
         {{groupbalona}, true, true},
         {{"Spec. Type", "G5"},
          {"Region", "MS G2-"},
          {"e(E(b-y))", "NA"},
          {"e(Mv)", "NA"},
          {"e(Fe/H)", "NA"}},
         "G5"},
        {"Teff recheck, errors, region 7 to 4",
         "R97,7.615,0.000,0.2010,0.020,0.1630,0.000,0.9860,0.020,2.6450,0.000,,0,0,0",
         {{groupuvbybeta}, true, true},
         {{"Spec. Type", "F2"}, {"Region", "MS F0-G2"}},
         "F2"},
        // From region 5 to region 1, whose Hbeta luminosity does not reach an
        // emission-line star: no Mv and no distance (not those of region 5).
        {"Teff recheck, region 5 to 1",
         "X89,10.518,0.010,0.0219,0.005,0.4517,0.005,0.8578,0.007,2.4719,0.005,,0,0,0",
         {{groupmoon}, true},
         {{"Spec. Type", "B9"},
          {"Region", "MS B0-A0"},
          {"Mv", "NA"},
          {"r0", "NA"},
          {"dc0", "NA"},
          {"Fe/H", "NA"}},
         "B9"},
        // No Hbeta and no estimate (K type; Ia supergiant): no value, not 0.
        {"K5V without Hbeta",
         "K,8.0,0.01,0.30,0.01,0.16,0.01,0.40,0.01,,0.01,K5V,0,0,0",
         {{groupuvbybeta}},
         {{"Hb", "NA"}, {"Region", "NA"}, {"Warnings", warningtexts[warnoutoflimits]}},
         nullptr},
        {"B5Ia without Hbeta",
         "B,8.0,0.01,0.0,0.01,0.1,0.01,0.5,0.01,,0.01,B5Ia,0,0,0",
         {{groupuvbybeta}},
         {{"Hb", "NA"}, {"Region", "NA"}},
         nullptr},
        // A luminous late B star whose Hbeta lies below the gravities of the grid:
        // Moon 1985 gives Teff from c0 alone, 5040 / (0.2917 x 1.141 + 0.2) = 9459 K;
        // Napiwotzki's [u-b] relation 10584 K; neither a log g.
        {"Teff without log g",
         "Deneb,1.25,0.01,0.055,0.005,0.009,0.005,1.155,0.007,2.550,0.005,,0,0,0",
         {{groupuvbybeta, groupmoon}, false, true},
         {{"Region", "MS B0-A0"},
          {"c0", "  1.141"},
          {"Moon 1985 Teff", "   9459"},
          {"Moon 1985 logg", "NA"},
          {"Moon 1985 e(logg)", "NA"},
          {"Napiwotzki1997 Teff", "  10584"},
          {"Napiwotzki1997 logg", "NA"}},
         nullptr},
        // Not dereddened: the standard m0 at c0 = c1 = -0.025 (0.0719), so
        // dm0 = 0.0719 + 0.0556.
        {"no dereddening, region 1",
         "R849,8.0,0.01,0.2919,0.01,-0.0556,0.01,-0.025,0.01,2.6109,0.01,,0,0,0",
         {{groupmoon}, false, false, false},
         {{"Region", "MS B0-A0"},
          {"(b-y)0", "  0.292"},
          {"m0", " -0.056"},
          {"c0", " -0.025"},
          {"E(b-y)", " 0.0000"},
          {"dm0", " 0.1275"}},
         nullptr},
        // A 7000 K, log g 3.5 star reddened by E(b-y) = 0.15: the Schuster & Nissen
        // relation gives it no excess (warning 24; dm0 and dc0 those of the observed
        // indices: m0 0.1772 and c0 0.5918 of the standard relation at Hbeta 2.718),
        // the Olsen 1988 method E(b-y) = 0.156 and Moon 1985 7137 K.
        {"F0-G2, Schuster & Nissen 1989",
         "F7000,8.0,0.01,0.3630,0.01,0.1175,0.01,0.8415,0.01,2.7180,0.01,,0,0,0",
         {{groupmoon}},
         {{"Region", "MS F0-G2"},
          {"E(b-y)", " 0.0000"},
          {"dm0", " 0.0597"},
          {"dc0", " 0.2497"},
          {"Warnings", nissennoexcess}},
         nullptr},
        {"F0-G2, Olsen 1988",
         "F7000,8.0,0.01,0.3630,0.01,0.1175,0.01,0.8415,0.01,2.7180,0.01,,0,0,0",
         {{groupmoon}, false, false, true, 0},
         {{"Region", "MS F0-G2"},
          {"E(b-y)", " 0.1561"},
          {"Moon 1985 Teff", "   7137"},
          // (b-y)0 = 0.207 lies below the 0.22 from which Moon's F0-G2 relation holds.
          {"Warnings", warningtexts[warnmoon1985]}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = resultlines({c.line}, settingsof(c.run));
        ASSERT_EQ(out.size(), 2u);
        const auto got = byname(out[0], out[1]);
        for (const auto& [column, text] : c.expected) {
            ASSERT_TRUE(got.count(column)) << column;
            EXPECT_EQ(got.at(column), text) << column << " in " << out[1];
        }
        if (c.finaltype == nullptr) continue;
        // The same star read with its final type, reduced with that type.
        runoptions direct = c.run;
        direct.teffrecheck = false;
        direct.useinputsptyp = true;
        const auto same = resultlines({withtype(c.line, c.finaltype)}, settingsof(direct));
        ASSERT_EQ(same.size(), 2u);
        EXPECT_EQ(out[1], same[1]);
    }
}

namespace {

// Star lines without a spectral type around typical indices of every region, some
// reddened (E(m1) = -0.33 E, E(c1) = 0.19 E), with random errors and a few parallaxes.
std::vector<std::string> randomstars(int n, unsigned seed) {
    struct {
        float v, by, m1, c1, hbeta;
    } const typical[] = {
        {6.1f, -0.050f, 0.090f, 0.500f, 2.720f}, {6.5f, -0.030f, 0.110f, 0.750f, 2.790f},
        {5.0f, 0.004f, 0.157f, 1.089f, 2.903f},  {5.8f, 0.080f, 0.200f, 0.950f, 2.840f},
        {7.0f, 0.210f, 0.170f, 0.620f, 2.700f},  {7.4f, 0.290f, 0.160f, 0.450f, 2.660f},
        {8.2f, 0.410f, 0.220f, 0.350f, 2.590f},  {9.1f, 0.520f, 0.420f, 0.300f, 2.540f},
        {5.5f, 0.050f, 0.000f, 0.150f, 2.580f},  {6.0f, 0.200f, 0.080f, 1.300f, 2.680f},
        {6.3f, 0.420f, 0.180f, 0.900f, 2.620f},
    };
    std::mt19937 rnd(seed);
    auto uniform = [&rnd](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rnd);
    };
    auto gauss = [&rnd](double s) { return std::normal_distribution<double>(0.0, s)(rnd); };
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        const auto& t = typical[static_cast<std::size_t>(i) % std::size(typical)];
        const double e = uniform(0.0, 1.0) < 0.6 ? uniform(0.0, 0.25) : 0.0;
        const double parallax = uniform(0.0, 1.0) < 0.1 ? uniform(2.0, 50.0) : 0.0;
        // The fields are drawn one by one, last field first: the order in which a call's
        // arguments are evaluated is unspecified (and differs between compilers).
        const int vsini = static_cast<int>(uniform(0.0, 250.0));
        const double eparallax = parallax > 0.0 ? uniform(0.1, 2.0) : 0.0;
        const double ehbeta = uniform(0.003, 0.02);
        const double hbeta = t.hbeta + gauss(0.02);
        const double ec1 = uniform(0.003, 0.02);
        const double c1 = t.c1 + 0.19 * e + gauss(0.05);
        const double em1 = uniform(0.003, 0.02);
        const double m1 = t.m1 - 0.33 * e + gauss(0.02);
        const double eby = uniform(0.003, 0.02);
        const double by = t.by + e + gauss(0.03);
        const double ev = uniform(0.003, 0.02);
        const double v = t.v + uniform(-2.0, 4.0);
        char line[300];
        std::snprintf(line, sizeof line,
                      "S%d,%.3f,%.3f,%.4f,%.3f,%.4f,%.3f,%.4f,%.3f,%.4f,%.3f,,%.2f,%.2f,%d", i, v,
                      ev, by, eby, m1, em1, c1, ec1, hbeta, ehbeta, parallax, eparallax, vsini);
        out.emplace_back(line);
    }
    return out;
}

}  // namespace

// A star reduced again after the Teff recheck gives the same line, column for column, as
// the star read with its final spectral type and reduced with "use input SPTyp": no
// column keeps a value (or a warning) of the reduction in the first region.
TEST(FileRun, TeffRecheckGivesTheReductionWithItsFinalType) {
    const std::vector<std::string> stars = randomstars(400, 27);
    const runoptions variants[] = {
        {{groupuvbybeta, groupribas, groupbalona, groupmoon, groupcastelli}, true, true},
        {{groupribas, groupmoon}, true, true, false, 0},
        {{groupbalona, groupcastelli}, true, false},
    };
    for (const runoptions& recheck : variants) {
        const auto out = resultlines(stars, settingsof(recheck));
        ASSERT_EQ(out.size(), stars.size() + 1);
        std::vector<std::string> typed;
        int moved = 0;  // stars reduced again in another region
        for (std::size_t i = 0; i < stars.size(); ++i) {
            const auto f = byname(out[0], out[i + 1]);
            typed.push_back(withtype(stars[i], f.at("Spec. Type")));
            if (f.at("Warnings").find(warningtexts[warnsptyperegion]) != std::string::npos) ++moved;
        }
        ASSERT_GE(moved, 40) << "the fixture must move stars to other regions";
        runoptions direct = recheck;
        direct.teffrecheck = false;
        direct.useinputsptyp = true;
        const auto same = resultlines(typed, settingsof(direct));
        ASSERT_EQ(same.size(), out.size());
        for (std::size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i], same[i]) << stars[i - 1];
    }
}
