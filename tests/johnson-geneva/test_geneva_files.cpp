// Geneva star files and the Geneva tab: reading a line, writing a result line, the file
// run with its messages and progress, and the Interactive Input page's "Calculate".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "johnson-geneva/quorvelkestUnit2.h"
#include "testutil.h"

using namespace quorvel;

namespace {

const std::string header = "Name,U,V,B1,B2,V1,G,E(B2-V1),[M/H]\n";
const std::string sirius = "Sirius,1.409,0.949,0.888,1.498,1.656,2.157,0,0";

stargenevainfo readline(const std::string& line) {
    testutil::scratchdir dir;
    dateiinfogeneva info;
    info.filename = dir.write("in.csv", header + line + "\n");
    info.linenr = 2;
    stargenevainfo star;
    initstargeneva(star);
    readstarlinegeneva(info, star);
    return star;
}

// A run's callbacks, recorded.
struct recorded {
    std::vector<std::string> messages;
    std::vector<int> starnumbers;
    std::vector<int> advances;
    int maximum = -1;
    filerunprogress progress() {
        filerunprogress p;
        p.message = [this](const std::string& m) { messages.push_back(m); };
        p.starnumber = [this](int n) { starnumbers.push_back(n); };
        p.maximum = [this](int n) { maximum = n; };
        p.advance = [this](int n) { advances.push_back(n); };
        return p;
    }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        out.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return out;
}

// The fields of a result line (the last one, the warnings, holds no comma here).
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find(',', start)) != std::string::npos; start = end + 1) {
        out.push_back(line.substr(start, end - start));
    }
    out.push_back(line.substr(start));
    return out;
}

}  // namespace

TEST(GenevaFiles, ReadsTheNineColumns) {
    const struct {
        const char* line;
        double u, eb2v1, feh;
        bool warning3;
    } cases[] = {
        {"a,1.409,0.949,0.888,1.498,1.656,2.157,0.05,-0.5", 1.409, 0.05, -0.5, false},
        // An empty excess is 0; blanks and plus signs around a number are dropped, an
        // exponent is kept, the Unicode minus sign is a minus.
        {"b, +1.409 ,0.949,0.888,1.498,1.656,2.157,,0", 1.409, 0.0, 0.0, false},
        {"c,1.409,0.949,0.888,1.498,1.656,2.157, 0.1 ,+1", 1.409, 0.1, 1.0, false},
        {"e,1.409,0.949,0.888,1.498,1.656,2.157,0,1.2E-3", 1.409, 0.0, 0.0012, false},
        {"u,1.409,0.949,0.888,1.498,1.656,2.157,\xE2\x88\x92"
         "0.1,0",
         1.409, -0.1, 0.0, false},
        // No number is no value (9999) with warning 3, never 0: empty, no digit, a
        // character inside the number, letters after it.
        {"d,1.409,0.949,0.888,1.498,1.656,2.157,0,", 1.409, 0.0, 9999.0, true},
        {"f,,0.949,0.888,1.498,1.656,2.157,0,0", 9999.0, 0.0, 0.0, true},
        {"g,1.4.09,0.949,0.888,1.498,1.656,2.157,0,0", 9999.0, 0.0, 0.0, true},
        {"h,.,0.949,0.888,1.498,1.656,2.157,0,0,x,y,z", 9999.0, 0.0, 0.0, true},
        {"i,1.409mag,0.949,0.888,1.498,1.656,2.157,0,0", 9999.0, 0.0, 0.0, true},
        {"j,1.409,0.949,0.888,1.498,1.656,2.157,n/a,0", 1.409, 9999.0, 0.0, true},
    };
    for (const auto& c : cases) {
        const stargenevainfo s = readline(c.line);
        EXPECT_EQ(s.name, std::string(c.line).substr(0, 1));
        EXPECT_DOUBLE_EQ(s.uband, c.u) << c.line;
        EXPECT_DOUBLE_EQ(s.eb2v1, c.eb2v1) << c.line;
        EXPECT_DOUBLE_EQ(s.feh, c.feh) << c.line;
        EXPECT_EQ(s.warnings[3].raised, c.warning3) << c.line;
        EXPECT_DOUBLE_EQ(s.gband, 2.157) << c.line;
        EXPECT_TRUE(s.endoffile) << c.line;
    }
    // Values are kept in double precision.
    EXPECT_EQ(readline(sirius).b1band, 0.888);
    // The name is taken as the reader gives it: quotes and inner comma kept, no cleaning.
    EXPECT_EQ(readline("\"HD 48915, Sirius\",1,1,1,1,1,1,0,0").name, "\"HD 48915, Sirius\"");
}

TEST(GenevaFiles, ResultLineFormats) {
    stargenevainfo s;
    initstargeneva(s);
    s.name = "star";
    s.uband = 1.409;
    s.vband = -0.0123;
    s.b1band = 0.9999;  // written "NA": its text holds 9999
    s.b2band = 12.5;
    s.v1band = 0.3;
    s.gband = 2.157;
    s.eb2v1 = 0.0;
    s.sptyp.sptype = "A0";
    s.d = 1.39326;
    s.m2 = -0.5378;
    s.z = -0.0036;
    s.dv1g = -0.0085;
    s.pg = 0.12345;
    s.teff = 19999.0;  // "NA"
    s.eteff = 183.6;
    s.logg = 4.16126;
    s.elogg = 0.0472;
    s.feh = -0.5;
    s.warnings[4].raised = true;
    s.warnings[2].raised = true;
    const std::string line = formatstarlinegeneva(s);
    EXPECT_EQ(line,
              "star, 1.4090,-0.0123,NA,12.5000, 0.3000, 2.1570, 0.0000,A0, 1.3933,-0.5378,NA,NA,"
              "-0.0036,-0.0085,NA,  0.123,NA,    184, 4.1613, 0.0472,-0.5000,NA,"
              "out of calibration : (B2-V1)>0.5;uncertainty of [M/H] is too large; ,");
    // The 24 fields each followed by a comma, as the header's names are.
    EXPECT_EQ(fields(line).size(), 25u);
    EXPECT_EQ(fields(genevafileheader).size(), 25u);
}

// The Geneva file run begins its result file afresh over an earlier file and when the
// file is missing, writes one line per star after the header, and names a file it
// cannot write.
TEST(GenevaFiles, WritingBeginsAFreshFile) {
    testutil::scratchdir dir;
    const std::string in =
        dir.write("in.csv", header + "one,1.409,0.949,0.888,1.498,1.656,2.157,0,0\n" +
                                "two,1.409,0.949,0.888,1.498,1.656,2.157,0,0\n");
    std::string out = dir.write("out.csv", "old contents\r\n");
    recorded rec;
    ASSERT_EQ(processgenevafile(in, out, rec.progress()).status, filerunstatus::done);
    const std::vector<std::string> got = lines(testutil::readfile(out));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], genevafileheader);
    EXPECT_EQ(got[1].substr(0, 4), "one,");
    EXPECT_EQ(got[2].substr(0, 4), "two,");

    out = (dir.path() / "new.csv").string();
    ASSERT_EQ(processgenevafile(in, out, rec.progress()).status, filerunstatus::done);
    EXPECT_EQ(lines(testutil::readfile(out)).size(), 3u);

    out = (dir.path() / "no-such-folder" / "x.csv").string();
    recorded failed;
    EXPECT_NE(processgenevafile(in, out, failed.progress()).status, filerunstatus::done);
    bool named = false;
    for (const std::string& m : failed.messages) {
        named = named || m.find("no-such-folder") != std::string::npos;
    }
    EXPECT_TRUE(named) << "no message names the file";
}

// A run over a file with a comment line after the header: every star is written, stars
// that cannot be reduced with "NA" and their warning; the counter shows the line
// numbers and the bar moves one step per line consumed.
TEST(GenevaRun, WritesEveryStar) {
    testutil::scratchdir dir;
    const std::string in =
        dir.write("in.csv", header + "# observed 2024\n" + sirius + "\n" +
                                "red,1.5,1.0,0.8,1.4,0.6,1.1,,0\n"  // (B2-V1)0 = 0.8: warning 2
                                "reddened,1.5,1.0,0.8,1.4,0.6,1.1,0.4,0\n"
                                "nomh,1.409,0.949,0.888,1.498,1.656,2.157,0,\n"  // warning 3
                                "\n"
                                "last,1.409,0.949,0.888,1.498,1.656,2.157,0.0,-0.5\n");
    const std::string out = dir.write("out.csv", "an earlier run\r\n");
    recorded rec;
    const filerunresult r = processgenevafile(in, out, rec.progress());
    EXPECT_EQ(r.status, filerunstatus::done);
    EXPECT_EQ(r.starswritten, 5);
    EXPECT_EQ(rec.messages,
              (std::vector<std::string>{"Working...", "Done",
                                        "5 stars reduced, 5 with warnings, 3 without any Teff"}));
    EXPECT_EQ(rec.maximum, 7);
    EXPECT_EQ(rec.starnumbers, (std::vector<int>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rec.advances, (std::vector<int>{2, 1, 1, 1, 2}));

    const std::vector<std::string> got = lines(testutil::readfile(out));
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], genevafileheader);
    const auto siriusline = fields(got[1]);
    EXPECT_EQ(siriusline[0], "Sirius");
    EXPECT_EQ(siriusline[8], "A0");
    EXPECT_EQ(siriusline[23], "uncertainty of [M/H] is too large; ");

    EXPECT_EQ(got[2],
              "red, 1.5000, 1.0000, 0.8000, 1.4000, 0.6000, 1.1000, 0.0000,,"
              "NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA, 0.0000,NA,"
              "out of calibration : (B2-V1)>0.5;,");
    // With E(B2-V1) = 0.4 the same colours are reduced (here beyond the grid).
    const auto reddened = fields(got[3]);
    EXPECT_EQ(reddened[13], " 0.3063");  // Z
    EXPECT_EQ(reddened[14], "-0.2847");  // d(V1-G)
    EXPECT_EQ(reddened[23], "uncertainty of [M/H] is too large; obtaining absurd values -> exit; ");

    // An empty [M/H] is no value, written "NA" (it read as 0 before).
    EXPECT_EQ(got[4],
              "nomh, 1.4090, 0.9490, 0.8880, 1.4980, 1.6560, 2.1570, 0.0000,,"
              "NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,NA,"
              "file read ERROR none numerical character; ,");
    EXPECT_EQ(fields(got[5])[21], "-0.5000");
}

TEST(GenevaRun, FailureMessages) {
    testutil::scratchdir dir;
    const std::string in = dir.write("in.csv", header + sirius + "\n");
    const struct {
        std::string input, output, message;
        filerunstatus status;
    } cases[] = {
        {"", "out.csv", "No input filename!", filerunstatus::noinput},
        {in, "", "No output filename!", filerunstatus::nooutput},
        {in, dir.path().string() + "/", "No output filename!", filerunstatus::nooutput},
        {in, "No output filename!", "No output filename!", filerunstatus::nooutput},
        {(dir.path() / "missing.csv").string(), "out.csv", "Can not open file!",
         filerunstatus::cannotopen},
        {in, (dir.path() / "no-such-folder" / "out.csv").string(), "no-such-folder",
         filerunstatus::outputfailed},
    };
    for (const auto& c : cases) {
        recorded rec;
        const filerunresult r = processgenevafile(c.input, c.output, rec.progress());
        EXPECT_EQ(r.status, c.status) << c.message;
        ASSERT_FALSE(rec.messages.empty()) << c.message;
        EXPECT_NE(rec.messages.back().find(c.message), std::string::npos) << rec.messages.back();
    }
}

// A file of a header alone (or a header and comments) gives a result file of a header.
TEST(GenevaRun, NoStarsGivesTheHeaderAlone) {
    testutil::scratchdir dir;
    for (const std::string& text : {header, header + "# nothing yet\n", std::string()}) {
        const std::string in = dir.write("in.csv", text);
        const std::string out = (dir.path() / "out.csv").string();
        recorded rec;
        const filerunresult r = processgenevafile(in, out, rec.progress());
        EXPECT_EQ(r.status, filerunstatus::done);
        EXPECT_EQ(r.starswritten, 0);
        EXPECT_EQ(testutil::readfile(out), std::string(genevafileheader) + "\r\n");
    }
}

TEST(GenevaPage, MissingBoxStopsWithItsMessage) {
    const genevapageinput full{"1.409", "0.949", "0.888", "1.498", "1.656", "2.157", "", 0};
    const struct {
        std::string genevapageinput::*box;
        const char* message;
        const char* name;
    } boxes[] = {
        {&genevapageinput::u, "no U given", "U"},    {&genevapageinput::v, "no V given", "V"},
        {&genevapageinput::b1, "no B1 given", "B1"}, {&genevapageinput::b2, "no B2 given", "B2"},
        {&genevapageinput::v1, "no V1 given", "V1"}, {&genevapageinput::g, "no G given", "G"}};
    for (const auto& b : boxes) {
        for (const char* text : {"", "1,2", "x", "1.2.3"}) {
            genevapageinput in = full;
            in.*(b.box) = text;
            stargenevainfo star;
            const genevapageresult r = calculategenevastar(star, in);
            EXPECT_FALSE(r.reduced);
            // A box that holds something also says what it holds.
            std::vector<std::string> want{b.message};
            if (*text) want.push_back(std::string(b.name) + " '" + text + "' is not a number");
            EXPECT_EQ(r.memo, want) << "\"" << text << "\"";
        }
    }
    // Two boxes missing: the first in the order U, V, B1, B2, V1, G speaks.
    genevapageinput two = full;
    two.g = "";
    two.b1 = "";
    stargenevainfo star;
    EXPECT_EQ(calculategenevastar(star, two).memo, std::vector<std::string>{"no B1 given"});
}

TEST(GenevaPage, OutOfCalibrationAndItsExcess) {
    genevapageinput in{"1.5", "1.0", "0.8", "1.4", "0.6", "1.1", "", 0};
    stargenevainfo star;
    genevapageresult r = calculategenevastar(star, in);
    EXPECT_FALSE(r.reduced);
    EXPECT_EQ(r.memo,
              (std::vector<std::string>{"Working...", "out of calibration : (B2-V1)>0.5", "Done"}));
    EXPECT_EQ(star.teff, 9999.0);

    in.eb2v1 = "0.4";
    r = calculategenevastar(star, in);
    EXPECT_TRUE(r.reduced);
    EXPECT_EQ(star.eb2v1, 0.4);
    EXPECT_EQ(r.z, "0.3063");
    EXPECT_EQ(r.dv1g, "-0.2847");
    // Beyond the grid: no value shows "NA".
    EXPECT_EQ(r.teff, "NA");
    EXPECT_EQ(r.logg, "NA");
    EXPECT_EQ(r.memo, (std::vector<std::string>{"Working...", "uncertainty of [M/H] is too large; ",
                                                "obtaining absurd values -> exit; ", "Done "}));
    // An excess without a digit counts as 0; digits that are not one number stop.
    in.eb2v1 = "abc";
    EXPECT_FALSE(calculategenevastar(star, in).reduced);
    in.eb2v1 = "0,4";
    r = calculategenevastar(star, in);
    EXPECT_FALSE(r.reduced);
    EXPECT_EQ(r.memo, std::vector<std::string>{"E(B2-V1) is not a number"});
}

TEST(GenevaPage, SiriusWithAnAssumedMetallicity) {
    const genevapageinput in{"1.409", "0.949", "0.888", "1.498", "1.656", "2.157", "", -1};
    stargenevainfo star;
    const genevapageresult r = calculategenevastar(star, in);
    ASSERT_TRUE(r.reduced);
    EXPECT_EQ(star.feh, -1.0);
    EXPECT_EQ(r.feh, "-1.0000");
    EXPECT_EQ(r.efeh, "NA");
    EXPECT_NEAR(std::stod(r.teff), 9800.0, 200.0);
    EXPECT_EQ(r.teff.find('.'), std::string::npos);
    EXPECT_NEAR(std::stod(r.logg), 4.2, 0.25);
    EXPECT_EQ(r.logg.size(), 6u);
    EXPECT_EQ(r.d, "1.3933");
    EXPECT_EQ(r.m2, "-0.5378");
    EXPECT_EQ(r.z, "-0.0036");
    for (const std::string* notcomputed : {&r.efeh, &r.x, &r.y, &r.pt, &r.pg}) {
        EXPECT_EQ(*notcomputed, "NA");
    }
    EXPECT_EQ(r.sptype, "A0");
    // The grid is solar: the assumed [M/H] lies outside it, which the page says.
    EXPECT_EQ(r.memo,
              (std::vector<std::string>{"Working...", "uncertainty of [M/H] is too large; ",
                                        "[M/H] outside the solar model grid; ",
                                        "[M/H] = -1.00 assumed: Teff and log g are those of the "
                                        "solar model grid ([M/H] = 0)",
                                        "Done "}));
}
