// Catalogue tools of the BRITE folder: britehd and britesimbad.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"
#include "tools/catalogtools.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

// A BRITE folder with its two subfolders in a scratch folder.
struct britefolder {
    testutil::scratchdir dir;
    fs::path root = dir.path() / "BRITE";
    britefolder() {
        fs::create_directories(root / "visat");
        fs::create_directories(root / "simbad");
    }
    std::string write(const std::string& relative, const std::string& bytes) const {
        return dir.write("BRITE/" + relative, bytes);
    }
    std::string read(const std::string& relative) const {
        return testutil::readfile((root / relative).string());
    }
    bool exists(const std::string& relative) const { return fs::exists(root / relative); }
};

std::string crlf(std::string text) {
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 2)) {
        text.replace(i, 1, "\r\n");
    }
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------
// britehd

namespace {

// "HD 1" is in catalogue a twice (once in a line that holds it twice) and in b once,
// inside a longer name; "HD 11" only in a; "HD 2" nowhere ("HD 2" without a comma after
// it does not count).
void writecatalogues(const britefolder& b) {
    b.write("visat/cat.csv", "hd_a.csv\n\nhd_b.csv\n");
    b.write("visat/hd_a.csv", "x,HD 1,3.5\nHD 1,HD 1,y\nHD 11,z\nHD 12\n");
    b.write("visat/hd_b.csv", "XHD 1,q\nHD 2\n");
    b.write("visat/BRITE_HD.csv", "HD 1\nHD 2\nHD 11\n\nHD 1\n");
}

const char* const hdexpected =
    "HD 1,,hd_a.csv,hd_a.csv,hd_b.csv\n"
    "HD 2,\n"
    "HD 11,,hd_a.csv\n"
    ",\n"
    "HD 1,,hd_a.csv,hd_a.csv,hd_b.csv\n";

}  // namespace

TEST(BriteHd, AppendsACatalogueNameForEveryLineThatHoldsTheStar) {
    for (const std::size_t group : {std::size_t{50000}, std::size_t{1}, std::size_t{2}}) {
        britefolder b;
        writecatalogues(b);
        britehdsettings set;
        set.britefolder = b.root;
        set.grouplines = group;
        std::vector<std::string> messages;
        const auto r = britehd(set, [&](const std::string& m) { messages.push_back(m); });
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(b.read("visat/BRITE_HDout.csv"), hdexpected) << "group of " << group;
        EXPECT_EQ(r.lineswritten, 5);
        EXPECT_EQ(r.linesfound, 3);
        EXPECT_EQ(r.blanklines, 1);
        EXPECT_EQ(r.catalogues, 2);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_NE(messages[0].find("5 lines written, 3 found in at least one of 2 catalogues"),
                  std::string::npos)
            << messages[0];
    }
}

TEST(BriteHd, LineFoundInNoCatalogueGetsOneComma) {
    britefolder b;
    b.write("visat/cat.csv", "hd_a.csv\r\n");
    b.write("visat/hd_a.csv", "HD 5,1\r\n");
    b.write("visat/BRITE_HD.csv", "HD 4\r\nHD 5\r\n");
    britehdsettings set;
    set.britefolder = b.root;
    ASSERT_TRUE(britehd(set).ok);
    EXPECT_EQ(b.read("visat/BRITE_HDout.csv"), "HD 4,\r\nHD 5,,hd_a.csv\r\n");
}

TEST(BriteHd, CatalogueNamesCannotLeadOutOfTheVisatFolder) {
    for (const char* name : {"../secret.csv", "sub/hd.csv", "..", "/etc/hosts", "a\\b.csv"}) {
        britefolder b;
        b.write("secret.csv", "HD 1,x\n");
        b.write("visat/cat.csv", std::string("hd_a.csv\n") + name + "\n");
        b.write("visat/hd_a.csv", "HD 1,1\n");
        b.write("visat/BRITE_HD.csv", "HD 1\n");
        britehdsettings set;
        set.britefolder = b.root;
        const auto r = britehd(set);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_NE(r.error.find(std::string("line 2: \"") + name + "\" is not a plain file name"),
                  std::string::npos)
            << r.error;
        EXPECT_FALSE(b.exists("visat/BRITE_HDout.csv")) << name;
    }
}

TEST(BriteHd, MissingFilesAreNamedBeforeAnythingIsWritten) {
    britefolder b;
    b.write("visat/BRITE_HD.csv", "HD 1\n");
    britehdsettings set;
    set.britefolder = b.root;
    auto r = britehd(set);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("cat.csv"), std::string::npos) << r.error;

    b.write("visat/cat.csv", "hd_a.csv\nhd_missing.csv\n");
    b.write("visat/hd_a.csv", "HD 1,1\n");
    r = britehd(set);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("hd_missing.csv"), std::string::npos) << r.error;
    EXPECT_FALSE(b.exists("visat/BRITE_HDout.csv"));

    // The output must be neither the input nor a catalogue.
    b.write("visat/cat.csv", "hd_a.csv\n");
    set.outputfile = b.root / "visat" / "hd_a.csv";
    EXPECT_FALSE(britehd(set).ok);
    EXPECT_EQ(b.read("visat/hd_a.csv"), "HD 1,1\n");
    set.outputfile = b.root / "visat" / "BRITE_HD.csv";
    EXPECT_FALSE(britehd(set).ok);
    EXPECT_EQ(b.read("visat/BRITE_HD.csv"), "HD 1\n");
    set.outputfile = b.root / "visat" / "cat.csv";
    EXPECT_FALSE(britehd(set).ok);
    EXPECT_EQ(b.read("visat/cat.csv"), "hd_a.csv\n");
}

// ---------------------------------------------------------------------------------
// britesimbad

TEST(BriteSimbad, CoordinatesAndDistances) {
    const long double pi = 3.14159265358979323846264338327950288L;
    const struct {
        long double alpha, delta;
        float alphap, deltap;
    } cases[] = {
        {pi / 12, pi / 180, 4.0f, 60.0f},  // 1 hour gives 4, 1 degree gives 60 arcmin
        {pi, -pi / 2, 48.0f, -5400.0f},
        {0.0L, pi / 10800, 0.0f, 1.0f},  // 1 arcmin
    };
    for (const auto& c : cases) {
        float a = 0, d = 0;
        simbadcoordinates(c.alpha, c.delta, a, d);
        EXPECT_EQ(a, c.alphap);
        EXPECT_EQ(d, c.deltap);
    }
    EXPECT_EQ(simbaddistance(0, 0, 3, 4), 5.0f);
    EXPECT_EQ(simbaddistance(10, -2, 10, -2), 0.0f);
}

namespace {

// Target at the origin; neighbours at (alpha', delta') = (3, 4), a galaxy, and (0, 0.1);
// one closing line; the separator. N = 3.
const char* const blockhd100 =
    "1,HD 100,0,0,Star\n"
    "2,HD 101, 0.19634954084936207 ,\t0.0011635528346628864 ,Star\n"
    "3,NGC 1,0.1,0.1,Galaxy\n"
    "4,HD 102,0,2.908882086657216e-05,Star\n"
    "number of objects: 4\n"
    "--------------------\n";

const char* const writtenhd100 =
    "1,HD 100,0,0,Star,0\n"
    "2,HD 101, 0.19634954084936207 ,\t0.0011635528346628864 ,Star,5\n"
    "4,HD 102,0,2.908882086657216e-05,Star,0.100000001490116\n"
    "number of objects: 4\n";

}  // namespace

TEST(BriteSimbad, BlockWithThreeNeighboursAndAGalaxy) {
    for (const bool windows : {false, true}) {
        const auto lines = [&](std::string s) { return windows ? crlf(s) : s; };
        britefolder b;
        b.write("simbad/temp.csv", lines(blockhd100));
        britesimbadsettings set;
        set.britefolder = b.root;
        const auto r = britesimbad(set);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.blocks, 1);
        EXPECT_EQ(b.read("simbad/polutedNRandNAMES.csv"), lines("HD 100,3\n"));
        EXPECT_EQ(b.read("simbad/NRofPollution0003.csv"),
                  lines(std::string(writtenhd100) + "--------------------\n"));
        EXPECT_EQ(b.read("simbad/BRITE_ID0001.csv"), lines(writtenhd100));
    }
}

TEST(BriteSimbad, BlocksWithTheSameCountShareOneFileAcrossRuns) {
    britefolder b;
    b.write("simbad/NRofPollution0003.csv", "from an earlier run\n");
    b.write("simbad/BRITE_ID0002.csv", "stale\n");
    b.write("simbad/temp.csv", std::string(blockhd100) +
                                   "1,HD 200,1,1,Star\n"
                                   "closing\n"
                                   "-------------------------\n" +
                                   blockhd100 +
                                   "after the last separator\n"
                                   "1,2,x,y\n");
    britesimbadsettings set;
    set.britefolder = b.root;
    std::vector<std::string> messages;
    const auto r = britesimbad(set, [&](const std::string& m) { messages.push_back(m); });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.blocks, 3);
    EXPECT_EQ(r.linesafterlast, 2);
    EXPECT_EQ(r.longblocks, 0);
    EXPECT_EQ(b.read("simbad/polutedNRandNAMES.csv"), "HD 100,3\nHD 200,0\nHD 100,3\n");
    const std::string block = std::string(writtenhd100) + "--------------------\n";
    EXPECT_EQ(b.read("simbad/NRofPollution0003.csv"), "from an earlier run\n" + block + block);
    EXPECT_EQ(b.read("simbad/NRofPollution0000.csv"),
              "1,HD 200,1,1,Star,0\nclosing\n-------------------------\n");
    EXPECT_EQ(b.read("simbad/BRITE_ID0001.csv"), writtenhd100);
    EXPECT_EQ(b.read("simbad/BRITE_ID0002.csv"), "1,HD 200,1,1,Star,0\nclosing\n");
    EXPECT_EQ(b.read("simbad/BRITE_ID0003.csv"), writtenhd100);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("3 blocks (BRITE_ID0001.csv to BRITE_ID0003.csv)"),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[1].find("2 lines after the last separator"), std::string::npos)
        << messages[1];
}

TEST(BriteSimbad, LongBlocksAreProcessedWholeAndCounted) {
    // 1 target, 1300 neighbours, the closing line and the separator: 1303 lines; then a
    // block of exactly 1260 lines, which is not long.
    std::string temp = "1,HD 300,0.5,0.5,Star\n";
    for (int i = 0; i < 1300; ++i) temp += "2,n" + std::to_string(i) + ",0.5,0.5,Star\n";
    temp += "closing\n--------------------\n1,HD 301,0,0,Star\n";
    for (int i = 0; i < 1257; ++i) temp += "2,m,0,0,Star\n";
    temp += "closing\n--------------------\n";
    britefolder b;
    b.write("simbad/temp.csv", temp);
    britesimbadsettings set;
    set.britefolder = b.root;
    std::vector<std::string> messages;
    const auto r = britesimbad(set, [&](const std::string& m) { messages.push_back(m); });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.blocks, 2);
    EXPECT_EQ(r.longblocks, 1);
    EXPECT_EQ(b.read("simbad/polutedNRandNAMES.csv"), "HD 300,1300\nHD 301,1257\n");
    const std::string id = b.read("simbad/BRITE_ID0001.csv");
    EXPECT_EQ(std::count(id.begin(), id.end(), '\n'), 1302);
    EXPECT_NE(id.find("2,n1299,0.5,0.5,Star,0\nclosing\n"), std::string::npos);
    EXPECT_TRUE(b.exists("simbad/NRofPollution1300.csv"));
    EXPECT_TRUE(b.exists("simbad/NRofPollution1257.csv"));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("1 block longer than 1260 lines processed whole"), std::string::npos)
        << messages[1];
}

TEST(BriteSimbad, BrokenBlockEndsTheRunBeforeAnythingIsWritten) {
    const char* const goodblock = "1,HD 1,0,0,Star\nclosing\n--------------------\n";
    const struct {
        const char* block;  // starts at line 4
        const char* error;
    } cases[] = {
        {"1,T,0,0\n2,N,x,0\nclosing\n--------------------\n",
         "line 5: the right ascension (field 3) \"x\" is not a number"},
        {"1,T,0\nclosing\n--------------------\n",
         "line 4: the declination (field 4) \"\" is not a number"},
        {"1,T,1e40,0\n2,N,0,0\nclosing\n--------------------\n",
         "line 4: the coordinates (fields 3 and 4) are out of range"},
        {"1,T,0,0\n--------------------\n", "line 5: the block ending here has 2 lines"},
        {"--------------------\n", "line 4: the block ending here has 1 line;"},
    };
    for (const auto& c : cases) {
        britefolder b;
        b.write("simbad/temp.csv", std::string(goodblock) + c.block);
        // The files of an earlier run, which the good first block would replace.
        b.write("simbad/polutedNRandNAMES.csv", "earlier names\n");
        b.write("simbad/BRITE_ID0001.csv", "earlier block\n");
        britesimbadsettings set;
        set.britefolder = b.root;
        const auto r = britesimbad(set);
        EXPECT_FALSE(r.ok) << c.block;
        EXPECT_NE(r.error.find("temp.csv\", " + std::string(c.error)), std::string::npos)
            << r.error;
        EXPECT_EQ(r.blocks, 0);
        EXPECT_EQ(b.read("simbad/polutedNRandNAMES.csv"), "earlier names\n");
        EXPECT_EQ(b.read("simbad/BRITE_ID0001.csv"), "earlier block\n");
        EXPECT_FALSE(b.exists("simbad/NRofPollution0000.csv"));
        EXPECT_FALSE(b.exists("simbad/BRITE_ID0002.csv"));
    }
}

TEST(BriteSimbad, FolderAndInputFailures) {
    britefolder b;
    britesimbadsettings set;
    set.britefolder = b.root;
    auto r = britesimbad(set);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("temp.csv"), std::string::npos) << r.error;

    set.britefolder = b.dir.path() / "elsewhere";
    set.inputfile = b.write("simbad/temp.csv", blockhd100);
    r = britesimbad(set);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("elsewhere"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("does not exist"), std::string::npos) << r.error;

    // An input that is one of the files the run writes would be emptied first.
    set.britefolder = b.root;
    set.inputfile = b.write("simbad/BRITE_ID0001.csv", blockhd100);
    r = britesimbad(set);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(b.read("simbad/BRITE_ID0001.csv"), blockhd100);
}
