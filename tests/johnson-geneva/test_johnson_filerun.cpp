// Johnson star files: reading one line, and the file run with its messages, progress and
// result file.
#include <gtest/gtest.h>

#include "johnson-geneva/quorvelkestUnit2.h"
#include "testutil.h"

using namespace quorvel;
using testutil::runlog;

namespace {

const std::string head = "Name,B,V,R,I,J,H,K,Extra,Fe/H\n";
const std::string fixture = std::string(QK_SOURCE_DIR) + "/tests/cli/johnson_stars.csv";

ubvfilesettings settingsfor(const testutil::scratchdir& dir, const std::string& input,
                            int calibration = calramirez2005) {
    ubvfilesettings s;
    s.inputfile = dir.write("in.csv", input);
    s.outputfile = (dir.path() / "out.csv").string();
    s.calibration = calibration;
    return s;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
        out.push_back(text.substr(start, at - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return out;
}

}  // namespace

TEST(JohnsonFiles, ReadingOneLine) {
    testutil::scratchdir dir;
    dateiinfoUBV info;
    info.filename = dir.write("in.csv", head + " Star A , +5.65 ,5.0,4.6,4.3,3.8,3.5,3.4,0\n" +
                                            "Star B,5.6.5,5,4.6,4.3,,3.5,3.4\n");
    info.linenr = 2;
    starUBVinfo star;
    readstarlineubv(info, star);
    EXPECT_EQ(star.name, " Star A ") << "the name is taken as read";
    EXPECT_EQ(star.bmag, 5.65f) << "blanks and the plus sign around the number are dropped";
    EXPECT_EQ(info.fields[2], " +5.65 ") << "the fields stay as read";
    EXPECT_EQ(star.kmag, 3.4f);
    EXPECT_FALSE(star.warnings[3].raised);
    EXPECT_FALSE(star.endoffile);

    // No number is no value (9999), never 0, and warning 3 as before.
    info.linenr = 3;
    readstarlineubv(info, star);
    EXPECT_EQ(star.bmag, novalue);
    EXPECT_EQ(star.jmag, novalue);
    EXPECT_EQ(star.extra, novalue) << "the short line leaves the ninth column empty";
    EXPECT_TRUE(star.warnings[3].raised);
    EXPECT_TRUE(star.endoffile);
}

// The fields of the bad-field table through the Johnson reader, as the B magnitude.
TEST(JohnsonFiles, BadFieldsAreNoValue) {
    const std::string minus = "\xE2\x88\x92";
    const struct {
        std::string field;
        float value;  // 9999: no value, with warning 3
    } cases[] = {
        {"", novalue},      {".", novalue},   {"-.", novalue},    {"x.yz", novalue},
        {"n/a", novalue},   {"NaN", novalue}, {"inf", novalue},   {"1e400", novalue},
        {"2.9e-1", 0.29f},  {"+5.65", 5.65f}, {" 5.65 ", 5.65f},  {"5.65:", 5.65f},
        {"5.6.5", novalue}, {"7,4", novalue}, {"0x1p3", novalue}, {minus + "7.4", -7.4f},
    };
    testutil::scratchdir dir;
    for (const auto& c : cases) {
        dateiinfoUBV info;
        info.filename =
            dir.write("in.csv", head + "s,\"" + c.field + "\",5,4.6,4.3,3.8,3.5,3.4,0\n");
        info.linenr = 2;
        starUBVinfo star;
        readstarlineubv(info, star);
        EXPECT_EQ(star.bmag, c.value) << c.field;
        EXPECT_EQ(star.warnings[3].raised, c.value == novalue) << c.field;
    }
}

TEST(JohnsonFileRun, FileNameChecks) {
    testutil::scratchdir dir;
    struct {
        std::string in, out, message;
        filerunstatus status;
    } const cases[] = {
        {"", "x.csv", "No input filename!", filerunstatus::noinput},
        {"in.csv", "", "No output filename!", filerunstatus::nooutput},
        {"in.csv", "folder/", "No output filename!", filerunstatus::nooutput},
        {"in.csv", "No output filename!", "No output filename!", filerunstatus::nooutput},
        {(dir.path() / "absent.csv").string(), "x.csv", "Can not open file!",
         filerunstatus::cannotopen},
    };
    for (const auto& c : cases) {
        runlog log;
        ubvfilesettings s;
        s.inputfile = c.in;
        s.outputfile = c.out;
        EXPECT_EQ(processjohnsonfile(s, log.progress()).status, c.status) << c.message;
        EXPECT_EQ(log.messages, std::vector<std::string>{c.message});
    }

    const ubvfilesettings s = settingsfor(dir, head, calbessel1998);
    ubvfilesettings unwritable = s;
    unwritable.outputfile = (dir.path() / "no-such-folder" / "out.csv").string();
    runlog log;
    const ubvfileresult r = processjohnsonfile(unwritable, log.progress());
    EXPECT_EQ(r.status, filerunstatus::outputfailed);
    EXPECT_NE(r.error.find("no-such-folder"), std::string::npos) << r.error;
    EXPECT_EQ(log.messages.back(), r.error);
}

// The fixture: mean dwarf colours (Pecaut & Mamajek 2013) of a G2, F5 and K2 dwarf, a
// star without R, a blank line, a metal-poor G2 dwarf, an unreadable J, a quoted name
// with [Fe/H] 9999, and a line without the ninth column. The expected file was checked
// by hand: the G2 dwarf's B-V temperature is 5665 K (Ramirez 2005) and 5743 K (Bessel
// 1998), 5338 K at [Fe/H] = -1; at solar metallicity every temperature but that of the
// unreadable J lies within 3 % of the sequence's.
TEST(JohnsonFileRun, WholeResultFile) {
    testutil::scratchdir dir;
    ubvfilesettings s;
    s.inputfile = fixture;
    s.outputfile = (dir.path() / "out.csv").string();
    s.calibration = calramirez2005;
    runlog log;
    const ubvfileresult r = processjohnsonfile(s, log.progress());
    EXPECT_EQ(r.status, filerunstatus::done);
    EXPECT_EQ(testutil::readfile(s.outputfile),
              testutil::readfile(std::string(QK_SOURCE_DIR) +
                                 "/tests/cli/johnson_stars_ramirez.expected.csv"));
    EXPECT_EQ(log.messages,
              (std::vector<std::string>{"Working...", "Done",
                                        "8 stars reduced, 2 with warnings, 0 without any Teff"}));
    // Line 2 is a comment, line 7 blank; the counter shows each record's line number.
    EXPECT_EQ(log.numbers, (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(log.maximum, 10);
    EXPECT_EQ(log.position, 10) << "one step per line consumed";
    EXPECT_EQ(r.starswritten, 8);
    EXPECT_EQ(r.laststar.name, "no extra");
    EXPECT_EQ(r.laststar.sptyp.sptype, "F4");
}

TEST(JohnsonFileRun, MetallicityGiantsAndMissingMagnitudes) {
    testutil::scratchdir dir;
    const std::string input = head + "solar,6.0,5.0,9999,9999,9999,9999,9999,0\n" +
                              "poor,6.0,5.0,9999,9999,9999,9999,9999,0,-1\n" +
                              "no value,6.0,5.0,9999,9999,9999,9999,9999,0,9999\n" +
                              "unreadable,6.0,5.0,9999,9999,9999,9999,9999,0,1.2.3\n" +
                              "no B,9999,5.0,9999,4.3,9999,9999,9999,0\n" +
                              "empty R-K,6.0,5.0,,,,,,0\n";
    ubvfilesettings s = settingsfor(dir, input);
    s.giant = true;
    ASSERT_EQ(processjohnsonfile(s, {}).status, filerunstatus::done);
    const auto out = lines(testutil::readfile(s.outputfile));
    ASSERT_EQ(out.size(), 7u);
    // Giants, B-V = 1.0: 4814 K at [Fe/H] = 0 (combined: that value, +- 51 K, the scatter
    // of the giant B-V relation), 4601 K at -1; an [Fe/H] of 9999 is 0; one that is not a
    // number is no value (warning 3), and the relations that need it give no temperature.
    const std::string na6 = "NA,NA,NA,NA,NA,";
    EXPECT_EQ(out[1], "solar, 6.0000, 5.0000,NA,NA,NA,NA,NA, 1.0000," + na6 + "   4814," + na6 +
                          "NA,NA,K2,,   4814,     51,");
    EXPECT_NE(out[2].find("   4601,"), std::string::npos) << out[2];
    EXPECT_NE(out[3].find("   4814,"), std::string::npos) << out[3];
    EXPECT_EQ(out[4], "unreadable, 6.0000, 5.0000,NA,NA,NA,NA,NA, 1.0000," + na6 + "NA," + na6 +
                          "NA,NA,,file read ERROR none numerical character; ,NA,NA,");
    // Without B the type comes from the first colour measured, V-I.
    EXPECT_EQ(out[5],
              "no B,NA, 5.0000,NA, 4.3000,NA,NA,NA,NA,NA, 0.7000,NA,NA,NA,NA,NA,   5643,"
              "NA,NA,NA,NA,NA,G6,,   5643,     40,");
    // Empty R, I, J, H, K are no values: no colour, no temperature (not V-R = V and
    // Teff(V-R) = -222 K).
    EXPECT_EQ(out[6], "empty R-K, 6.0000, 5.0000,NA,NA,NA,NA,NA, 1.0000," + na6 + "   4814," + na6 +
                          "NA,NA,K2,file read ERROR none numerical character; ,   4814,     51,");

    // Bessel 1998: three temperature columns; the type follows the combined Teff (here
    // that of V-K alone, inside its range).
    s = settingsfor(dir, head + "K only,9999,5.0,9999,9999,9999,9999,2.5,0\n", calbessel1998);
    ASSERT_EQ(processjohnsonfile(s, {}).status, filerunstatus::done);
    EXPECT_EQ(testutil::readfile(s.outputfile),
              ubvfileheader(calbessel1998) + "\r\n" +
                  "K only,NA, 5.0000,NA,NA,NA,NA, 2.5000,NA,NA,NA,NA,NA, 2.5000,NA,NA,   4614,"
                  "NA,NA,K4,,   4614,    130,\r\n");
}

// E(B-V) from column 11, or from the run for stars without it; the input limits of the
// single-star page; colours outside their range named.
TEST(JohnsonFileRun, ReddeningLimitsAndRanges) {
    testutil::scratchdir dir;
    // The G2 dwarf of the fixture seen through E(B-V) = 0.2 (colours + 0.2 E(V-X)/E(B-V)).
    const std::string reddened = "5.85,5.0,4.5074,4.0071,3.3420,2.9902,2.8840,0";
    const std::string input = head + "own," + reddened + ",0,0.2\n" + "run's," + reddened + ",0\n" +
                              "none," + reddened + ",0,0\n" + "bad," + reddened + ",0,0.2.0\n";
    ubvfilesettings s = settingsfor(dir, input);
    s.ebv = 0.2f;
    ASSERT_EQ(processjohnsonfile(s, {}).status, filerunstatus::done);
    const auto out = lines(testutil::readfile(s.outputfile));
    ASSERT_EQ(out.size(), 5u);
    // The V-J temperature may differ by 1 K: the magnitudes above are rounded.
    const std::string g2 = "   5665,   5698,   5653,";
    for (int i : {1, 2}) {
        EXPECT_NE(out[static_cast<std::size_t>(i)].find(",NA,NA,G6,,   5658,     67,"),
                  std::string::npos);
        EXPECT_NE(out[static_cast<std::size_t>(i)].find(g2), std::string::npos)
            << "the dereddened star is the G2 dwarf\n"
            << out[static_cast<std::size_t>(i)];
        EXPECT_NE(out[static_cast<std::size_t>(i)].find(", 0.8500, 0.4926,"), std::string::npos)
            << "the colour columns keep the observed colours";
    }
    EXPECT_EQ(out[3].find(g2), std::string::npos) << "E(B-V) = 0 in the file: no dereddening";
    EXPECT_NE(
        out[4].find(",NA,NA,NA,NA,NA,NA,NA,NA,,file read ERROR none numerical character; ,NA,NA,"),
        std::string::npos)
        << "an unreadable E(B-V) gives no temperature\n"
        << out[4];

    // Bessel 1998 applies the limits of its page: B-V 3.13 (formerly 4.99e26 K) and
    // V-I 25 (-1.5e11 K) get no temperature and the limits warning.
    s = settingsfor(dir, head + "red,8.13,5.0,9999,-20,9999,9999,9999,0\n", calbessel1998);
    ASSERT_EQ(processjohnsonfile(s, {}).status, filerunstatus::done);
    EXPECT_EQ(
        lines(testutil::readfile(s.outputfile))[1],
        "red, 8.1300, 5.0000,NA,-20.0000,NA,NA,NA, 3.1300,NA,25.0000,NA,NA,NA,NA,NA,NA,NA,NA,,"
        "input value out of reasonable limits; ,NA,NA,");
}

TEST(JohnsonFileRun, CommentsBlankLinesAndEmptyFiles) {
    testutil::scratchdir dir;
    const std::string star = "G2,5.65,5.0,4.637,4.287,3.802,3.509,3.436,0\n";
    ubvfilesettings s = settingsfor(dir, head + "# first\n" + star + "\n,,,\n" + star + "# last\n");
    runlog log;
    ASSERT_EQ(processjohnsonfile(s, log.progress()).status, filerunstatus::done);
    EXPECT_EQ(lines(testutil::readfile(s.outputfile)).size(), 3u);
    EXPECT_EQ(log.numbers, (std::vector<int>{1, 3, 4, 5, 6}));
    EXPECT_EQ(log.maximum, 6);
    EXPECT_EQ(log.position, 6);

    // A header alone: the result file holds the header, the run says "Done".
    s = settingsfor(dir, head);
    runlog log2;
    const ubvfileresult r = processjohnsonfile(s, log2.progress());
    EXPECT_EQ(r.status, filerunstatus::done);
    EXPECT_EQ(r.starswritten, 0);
    EXPECT_EQ(testutil::readfile(s.outputfile), ubvfileheader(calramirez2005) + "\r\n");
    EXPECT_EQ(log2.messages,
              (std::vector<std::string>{"Working...", "Done",
                                        "0 stars reduced, 0 with warnings, 0 without any Teff"}));
    EXPECT_EQ(log2.position, 0);
}
