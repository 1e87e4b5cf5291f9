// Reading result files for the catalogue diagrams: columns found by header name, "NA"
// left out and counted, binning that keeps a large file's points bounded, and the result
// tables of every format read by their column names.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>

#include "fitsfixture.h"
#include "tables/resultfile.h"
#include "tables/resultrows.h"
#include "tables/tableformat.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

// The columns are found by these names, so their order matters only to stromgrenline, which fills
// them by place. There are 38 names and a closing comma that leaves an empty last field, as on the
// data lines. "e(Teff)" and "e(logg)" occur once per calibration, so those names alone do not tell
// which calibration an error belongs to.
const char* const stromgrenheader =
    "Name,V,e(V),(b-y),e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,vsini,(b-y)0,m0,c0,"
    "E(b-y),e(E(b-y)),dc0,dm0,Mv,e(Mv),r0,dmb,Fe/H,e(Fe/H),Mass,Radius,Region,Warnings,"
    "Napiwotzki1997 Teff,e(Teff),Napiwotzki1997 logg,e(logg),Moon 1985 Teff,e(Teff),"
    "Moon 1985 logg,e(logg),";

// A Strömgren result line with the fields the diagrams read.
std::string stromgrenline(const std::string& name, const std::string& by0, const std::string& eby,
                          const std::string& mv, const std::string& feh, const std::string& region,
                          const std::string& teff1, const std::string& logg1,
                          const std::string& teff2, const std::string& logg2) {
    // The literals between the arguments hold the columns no test varies, and a value added or
    // dropped here shifts everything after it. By position: by0 lands in column 13, eby in 16, mv
    // in 20, feh in 24, region in 28, the first pair in 30 and 32, the second in 34 and 36 (Name
    // is 0). The empty field after the region is Warnings. A name with a comma has to come already
    // quoted.
    return name + ", 7.0, 0.01, 0.3, 0.005, 0.16, 0.005, 0.45, 0.007, 2.66, 0.005,F5V,15.0," + by0 +
           ", 0.16, 0.45," + eby + ", 0.0, 0.03, 0.01," + mv + ", 0.09, 64, 0.37," + feh +
           ", 0.07,NA,NA," + region + ",," + teff1 + ", 41," + logg1 + ", 0.05," + teff2 + ", 33," +
           logg2 + ", 0.04,\r\n";
}

// Gives each test small files in the temporary directory and removes them afterwards. A test that
// makes a file without write() has to add its path to files itself, or it stays behind.
class ResultFile : public ::testing::Test {
  protected:
    // Writing the same name again replaces the earlier file, which the loops over cut tables rely
    // on. Names are shared by the whole directory, so two tests running at the same time must not
    // use the same one.
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = fs::temp_directory_path() / ("qk_resultfile_" + name);
        // Binary mode keeps "\r\n", NUL and the bytes of a FITS table as given. The stream is a
        // temporary that closes at the end of this statement, so the file is complete before its
        // path is returned.
        std::ofstream(p, std::ios::binary) << text;
        files.push_back(p);
        return p;
    }
    void TearDown() override {
        // Runs after a failed ASSERT too. A path may be listed many times, since write() adds it
        // at every call; fs::remove only returns false for a file that is already gone.
        for (const auto& f : files) fs::remove(f);
    }
    // Paths to remove at the end, with repeats; a path may be added before its file exists.
    std::vector<fs::path> files;
};

}  // namespace

TEST(ResultColumns, FindsThePairsOfEachSystem) {
    const resultfilecolumns s = resultcolumnsof(stromgrenheader);
    EXPECT_EQ(s.kind, resultkind::stromgren);
    ASSERT_EQ(s.pairs.size(), 2u);
    EXPECT_EQ(s.pairs[0].label, "Napiwotzki1997");
    // A pair holds column indices into names, not the names themselves. An absent column is -1,
    // which the cast would turn into a huge index, so this form suits only columns the header is
    // known to have.
    EXPECT_EQ(s.names[static_cast<std::size_t>(s.pairs[1].teff)], "Moon 1985 Teff");
    EXPECT_EQ(s.names[static_cast<std::size_t>(s.pairs[1].logg)], "Moon 1985 logg");
    EXPECT_EQ(s.names[static_cast<std::size_t>(s.mv)], "Mv");
    EXPECT_EQ(s.names[static_cast<std::size_t>(s.region)], "Region");

    // Here the temperatures differ by colour while the header has a single logg column. It is
    // number 17 counting Name as 0, after 14 columns up to V-K and three temperatures. The colour
    // in brackets stays in the label, as otherwise the three Bessel pairs would read the same.
    const resultfilecolumns j = resultcolumnsof(
        "Name,B,V,R,I,J,H,K,B-V,V-R,V-I,V-J,V-H,V-K,Bessel 1998 Teff(B-V),Bessel 1998 "
        "Teff(V-I),Bessel 1998 Teff(V-K),logg,Radius,Spec. Type,Warnings,");
    EXPECT_EQ(j.kind, resultkind::johnson);
    ASSERT_EQ(j.pairs.size(), 3u);
    EXPECT_EQ(j.pairs[2].label, "Bessel 1998 (V-K)");
    EXPECT_EQ(j.pairs[0].logg, 17);
    EXPECT_EQ(j.mv, -1);

    // Plain "Teff" and "logg" without a calibration name make one pair. E(B2-V1) is an excess too,
    // but of another colour, so eby has to stay -1 rather than take column 7.
    const resultfilecolumns g = resultcolumnsof(
        "Name,U,V,B1,B2,V1,G,E(B2-V1),Spec. Type,d,m2,X,Y,Z,d(V1-G),pT,pG,Teff,e(Teff),logg,"
        "e(logg),Fe/H,e(Fe/H),Warnings,");
    EXPECT_EQ(g.kind, resultkind::geneva);
    ASSERT_EQ(g.pairs.size(), 1u);
    EXPECT_EQ(g.pairs[0].teff, 17);
    EXPECT_EQ(g.pairs[0].logg, 19);
    EXPECT_EQ(g.feh, 21);
    EXPECT_EQ(g.eby, -1);
}

TEST(ResultColumns, FieldsAndValues) {
    // Quotes and leading blanks stay in the fields; only the carriage return goes. The closing
    // comma yields a fourth, empty field, whereas the line below, without one, ends at its third.
    EXPECT_EQ(splitresultline("\"Smith, 12\", 1.5,NA,\r"),
              (std::vector<std::string>{"\"Smith, 12\"", " 1.5", "NA", ""}));
    // A name holding a quote and a comma, as the result lines write it (the quote doubled),
    // keeps the columns after it in their places.
    EXPECT_EQ(splitresultline("\"x\"\",y\",5.0,NA\r"),
              (std::vector<std::string>{"\"x\"\",y\"", "5.0", "NA"}));
    // 9999 stands for no value just as NA, an empty field and unreadable text do. Blanks before a
    // number or before NA do not count. The quantity matters: -150 passes for E(b-y) but would be
    // out of bounds as Mv.
    struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {{" 0.0300", 0.03},       {"NA", std::nullopt},   {"", std::nullopt},
                 {"   NA", std::nullopt}, {"9999", std::nullopt}, {"abc", std::nullopt},
                 {"-1.5e2", -150.0},      {"  8314", 8314.0}};
    // The value a diagram takes from a field (E(b-y), which has no bounds).
    for (const auto& c : cases) {
        double v = 0.0;
        // v is looked at only when the class is value; for the other classes the result is turned
        // into nullopt, so a number left in v cannot make a case pass.
        const fieldclass got = classifyfield(c.text, diagramquantity::eby, v);
        EXPECT_EQ(got == fieldclass::value ? std::optional<double>(v) : std::nullopt, c.value)
            << c.text;
    }
}

// Six stars: NA in one pair, in both pairs, in Mv, in Fe/H; a comment line and an empty
// line are not stars; a quoted name keeps its comma.
TEST_F(ResultFile, StarsWithNALeftOutAndCounted) {
    // The order of the lines is part of the test: D has to be the seventh line of the file, while
    // only four lines count as stars.
    std::string text = std::string(stromgrenheader) + "\r\n";
    text += stromgrenline("A", "0.290", "0.0000", "3.3596", "-0.0978", "MS F0-G2", "6500", "4.2563",
                          "6543", "4.3206");
    // B has the first calibration only, so it is a plotted star with one point. Its missing Fe/H
    // must not affect the Kiel diagram.
    text += stromgrenline("B", "0.410", "0.0200", "4.2815", "NA", "MS G2-", "5644", "3.9380", "NA",
                          "NA");
    text += "# a comment\r\n\r\n";
    // C has neither a pair, nor (b-y)0, nor Mv, but it does have E(b-y) and Fe/H. It is therefore
    // missing from both scatter diagrams and used in both histograms.
    text += stromgrenline("\"C, the third\"", "NA", "0.0100", "NA", "-0.2772", "MS G2-", "NA", "NA",
                          "NA", "NA");
    text += stromgrenline("D", "-0.068", "0.0178", "-0.6715", "NA", "MS B0-A0", "14382", "3.9659",
                          "14615", "4.0211");
    const fs::path file = write("small.csv", text);

    const cataloguediagrams c = loadcatalogue(file);
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.kind, resultkind::stromgren);
    EXPECT_EQ(c.lines, 4u);

    ASSERT_TRUE(c.kiel);
    // Stars and points are counted apart. A and D give two points and B one, which makes 3 stars
    // and 5 points; the 3 NA points are B's second pair and both pairs of C. A star is missing
    // only when none of its pairs can be drawn.
    EXPECT_EQ(c.kiel->plotted, 3u);
    EXPECT_EQ(c.kiel->missing, 1u) << "C has no pair";
    EXPECT_EQ(c.kiel->pointsna, 3u);
    ASSERT_EQ(c.kiel->series.size(), 2u);
    EXPECT_EQ(c.kiel->series[0].label, "Napiwotzki1997");
    ASSERT_EQ(c.kiel->series[0].points.size(), 3u);
    ASSERT_EQ(c.kiel->series[1].points.size(), 2u);
    // Points keep the order of the file, and C adds none, so D follows A and B as the third. The
    // point's line is that of the file, with comment and empty lines counted, so that a reader can
    // find the star there.
    const scatterpoint& d = c.kiel->series[0].points[2];
    EXPECT_EQ(d.name, "D");
    EXPECT_EQ(d.line, 7) << "header, A, B, comment, empty line, C, D";
    // The points are compared in single precision, in which 3.9659 is not the same number as the
    // double.
    EXPECT_FLOAT_EQ(d.x, 14382.0f);
    EXPECT_FLOAT_EQ(d.y, 3.9659f);
    EXPECT_FALSE(c.kiel->binned);
    EXPECT_TRUE(c.kiel->xreversed && c.kiel->yreversed);
    EXPECT_NE(c.kiel->caption.find("3 stars (5 points); 1 star left out for NA"), std::string::npos)
        << c.kiel->caption;

    ASSERT_TRUE(c.cmd);
    // This diagram needs (b-y)0 and Mv, which A, B and D have. Each of the three lies in a region
    // of its own, hence three series of one star.
    EXPECT_EQ(c.cmd->plotted, 3u);
    EXPECT_EQ(c.cmd->missing, 1u);
    EXPECT_TRUE(c.cmd->yreversed);
    ASSERT_EQ(c.cmd->series.size(), 3u) << "one series per region with a star";
    EXPECT_EQ(c.cmd->series[0].label, "MS F0-G2");

    ASSERT_TRUE(c.feh);
    // A and C have a metallicity, B and D have NA.
    EXPECT_EQ(c.feh->used, 2u);
    EXPECT_EQ(c.feh->missing, 2u);
    ASSERT_TRUE(c.ebv);
    // The four excesses are 0, 0.02, 0.01 and 0.0178. C's 0.01 lies just on the edge between two
    // bins and has to go to the upper one, or the first bin would hold two stars. The sum over the
    // bins shows that no star falls outside them.
    EXPECT_EQ(c.ebv->used, 4u);
    EXPECT_DOUBLE_EQ(c.ebv->binwidth, 0.01);
    EXPECT_EQ(std::accumulate(c.ebv->counts.begin(), c.ebv->counts.end(), std::uint64_t{0}), 4u);
    EXPECT_EQ(c.ebv->counts.front(), 1u) << "E(b-y) 0 alone in the first bin";

    // Coloured by region, C's region still appears nowhere (it has no pair).
    catalogueoptions o;
    // With regions as colours the two calibrations of a star share a series: A gives its region
    // two points, B gives "MS G2-" one. C has the same region as B, so a count of 2 there would
    // mean that C had been drawn.
    o.colours = colourby::region;
    const cataloguediagrams r = loadcatalogue(file, o);
    ASSERT_TRUE(r.kiel);
    ASSERT_EQ(r.kiel->series.size(), 3u);
    EXPECT_EQ(r.kiel->series[1].label, "MS G2-");
    EXPECT_EQ(r.kiel->series[1].points.size(), 1u);
}

// A catalogue beyond the point limit is binned: each drawn point stands for the stars of
// its cell, no star is lost from the counts, and the caption says so.
TEST_F(ResultFile, LargeCatalogueIsBinned) {
    std::string text = std::string(stromgrenheader) + "\n";
    const int n = 30000;
    // The counter is long long because 29999 * 104729 is about 3.1e9, beyond a 32-bit int. Both
    // factors are primes that do not divide the moduli, so the values spread evenly: Teff over the
    // whole numbers 5000 to 8999, log g over 3.500 to 4.499 in steps of 0.001.
    for (long long i = 0; i < n; ++i) {
        const std::string teff = std::to_string(5000 + (i * 7919) % 4000);  // never 9999
        const std::string logg =
            std::to_string(3.5 + 0.001 * static_cast<double>((i * 104729) % 1000));
        // Every tenth star lacks only its Teff and keeps its log g; half a pair is no point. That
        // leaves out 3000 of the 30000 stars and leaves 27000 to draw.
        const bool na = i % 10 == 0;
        text += stromgrenline("s" + std::to_string(i), "0.3", "0.01", "4.0", "0.0", "MS F0-G2",
                              na ? "NA" : teff, logg, "NA", "NA");
    }
    const fs::path file = write("large.csv", text);
    catalogueoptions o;
    // 27000 points against a limit of 1000 force the binning. From then on the grid bounds the
    // drawing, not the limit: 40 by 30 cells allow up to 1200 points.
    o.maxpoints = 1000;
    o.binsx = 40;
    o.binsy = 30;
    o.progressevery = 5000;
    int calls = 0;
    // Counts the reports and returns true to let the reading go on; false would stop it. It holds
    // a reference to calls, which is read after loadcatalogue has returned.
    o.progress = [&calls](std::uint64_t done, std::uint64_t total) {
        ++calls;
        EXPECT_LE(done, total);
        return true;
    };
    const cataloguediagrams c = loadcatalogue(file, o);
    ASSERT_TRUE(c.ok);
    ASSERT_TRUE(c.kiel);
    EXPECT_TRUE(c.kiel->binned);
    EXPECT_EQ(c.kiel->plotted, static_cast<std::uint64_t>(n - n / 10));
    EXPECT_EQ(c.kiel->missing, static_cast<std::uint64_t>(n / 10));
    ASSERT_EQ(c.kiel->series.size(), 1u) << "the empty Moon 1985 series is dropped";
    const auto& s = c.kiel->series[0];
    EXPECT_LE(s.points.size(), 40u * 30u);
    // Each drawn point carries the number of stars in its cell. Their sum has to be 27000 again; a
    // star lost at the edge of the grid would show here, though not in the number of points.
    std::uint64_t stars = 0;
    for (const auto& p : s.points) stars += p.stars;
    EXPECT_EQ(stars, c.kiel->plotted);
    EXPECT_NE(c.kiel->caption.find("Binned into cells"), std::string::npos) << c.kiel->caption;
    // The file is read twice, with 30000 / 5000 = 6 reports in each pass and one at the end, 13 in
    // all.
    EXPECT_EQ(calls, 2 * (n / 5000) + 1) << "every 5000 lines of both passes, and the end";

    // Stopping at a report leaves a cancelled result.
    o.progress = [](std::uint64_t, std::uint64_t) { return false; };
    // The first report already answers false. A cancelled result is not ok either, so a caller
    // that tests only ok does not draw a part of the file.
    const cataloguediagrams stopped = loadcatalogue(file, o);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.ok);
}

TEST_F(ResultFile, UnreadableFilesAreNamed) {
    // The message has to repeat the path, as it may be the only hint to which of several files
    // failed.
    const cataloguediagrams missing = loadcatalogue("/no/such/result.csv");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("/no/such/result.csv"), std::string::npos);

    const cataloguediagrams empty = loadcatalogue(write("empty.csv", ""));
    EXPECT_FALSE(empty.ok);
    EXPECT_NE(empty.error.find("empty"), std::string::npos);

    // A first line of bare numbers holds none of the known column names, so it is refused as a
    // header rather than giving a catalogue without diagrams.
    const cataloguediagrams noheader = loadcatalogue(write("noheader.csv", "1,2,3\n4,5,6\n"));
    EXPECT_FALSE(noheader.ok);

    // A star file without results has no diagram, and says why.
    const cataloguediagrams input = loadcatalogue(
        write("input.csv", "Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb)\nVega,0.03,0.01\n"));
    // Reading succeeded, so ok stays true and only the diagram is absent. The reason is asked for
    // by diagram through whyabsent, not found in error. The data line is shorter than the header,
    // which is no error either.
    ASSERT_TRUE(input.ok);
    EXPECT_FALSE(input.kiel);
    EXPECT_EQ(input.whyabsent(catalogueplot::kiel), "the result file has no Teff and logg columns");
}

TEST(ResultColumns, FieldsForADiagram) {
    // The order of the tests shows in the table. NA comes before the bounds, since 9999 would be a
    // valid Teff. Finiteness comes before them too, and is judged in single precision: 1e308 and
    // 1e39 are beyond a float and so not finite, while 2200000 fits into one and is merely
    // outside. A quantity without bounds still has to be finite.
    struct {
        const char* text;
        diagramquantity quantity;
        fieldclass expected;
    } const cases[] = {
        {"   5800", diagramquantity::teff, fieldclass::value},
        {"2500", diagramquantity::teff, fieldclass::value},  // the bounds belong to the range
        {"60000", diagramquantity::teff, fieldclass::value},
        {"  954", diagramquantity::teff, fieldclass::outside},
        {"2200000", diagramquantity::teff, fieldclass::outside},
        {"1e308", diagramquantity::teff, fieldclass::notfinite},
        {"1e39", diagramquantity::logg, fieldclass::notfinite},  // beyond single precision
        {"inf", diagramquantity::teff, fieldclass::notfinite},
        {"-Infinity", diagramquantity::mv, fieldclass::notfinite},
        {"nan", diagramquantity::feh, fieldclass::notfinite},
        {"NA", diagramquantity::teff, fieldclass::na},
        {" 9999", diagramquantity::teff, fieldclass::na},
        {"", diagramquantity::logg, fieldclass::na},
        {"abc", diagramquantity::logg, fieldclass::na},
        {"20.0", diagramquantity::logg, fieldclass::outside},
        {"-1.0", diagramquantity::logg, fieldclass::value},
        {"135.0", diagramquantity::mv, fieldclass::outside},
        {"-0.3000", diagramquantity::eby, fieldclass::value},  // E(b-y) has no bound
        {"3.5", diagramquantity::eby, fieldclass::value},
        {"1e39", diagramquantity::eby, fieldclass::notfinite},
        {"-8.0", diagramquantity::feh, fieldclass::outside},
        {" 1.6", diagramquantity::by0, fieldclass::outside},
    };
    for (const auto& c : cases) {
        // Only the class is checked here; the number itself is covered by FieldsAndValues above.
        double v = 0.0;
        EXPECT_EQ(classifyfield(c.text, c.quantity, v), c.expected) << c.text;
    }
}

// A catalogue holding what the users found (Teff 954 K and 2.2e6 K, log g 20, Mv +135,
// 1e308 and inf): those values are left out, counted for their reason and named in the
// caption, and the range of every diagram is that of the stars alone.
TEST_F(ResultFile, ValuesOutsideTheBoundsOrNotFiniteAreLeftOut) {
    std::string text = std::string(stromgrenheader) + "\r\n";
    text += stromgrenline("A", "0.290", "0.0000", "3.3596", "-0.0978", "MS F0-G2", "6500", "4.2563",
                          "6543", "4.3206");
    // B fails in a different way in each column: Teff too low, Teff too high together with log g
    // 20, Mv out of bounds, and a metallicity no float can hold. Its (b-y)0 and E(b-y) are sound,
    // so the excess histogram still uses it.
    text += stromgrenline("B", "0.410", "0.0200", "135.0000", "1e308", "MS G2-", "954", "3.9380",
                          "2200000", "20.0000");
    text += stromgrenline("C", "0.300", "inf", "4.0000", "-0.3000", "MS F0-G2", "1e308", "4.0000",
                          "inf", "4.1000");
    text += stromgrenline("D", "-0.068", "-0.2000", "-0.6715", "0.1000", "MS B0-A0", "14382",
                          "3.9659", "NA", "NA");
    // E has NA for the first pair and an impossible log g for the second. It shows which reason
    // wins when a star has both: the value outside the bounds, not NA.
    text += stromgrenline("E", "0.300", "0.0100", "4.0000", "NA", "MS F0-G2", "NA", "NA", "5800",
                          "30.0");
    const cataloguediagrams c = loadcatalogue(write("beyond.csv", text));
    ASSERT_TRUE(c.ok) << c.error;

    ASSERT_TRUE(c.kiel);
    // Each star is counted once, under one reason: 2 plotted, 2 outside, 1 not finite and 0
    // missing make the 5 stars. D is plotted on the strength of its first pair although its second
    // is NA.
    EXPECT_EQ(c.kiel->plotted, 2u) << "A and D";
    EXPECT_EQ(c.kiel->missing, 0u);
    EXPECT_EQ(c.kiel->outside, 2u) << "B: 954 K and 2.2e6 K; E: log g 30 beside NA";
    EXPECT_EQ(c.kiel->notfinite, 1u) << "C";
    // Counted by pairs: two of B, two of C and one of E. Pairs that are not finite are included
    // here, although their star is counted under notfinite. The two NA pairs are D's second and
    // E's first.
    EXPECT_EQ(c.kiel->pointsoutside, 5u);
    EXPECT_EQ(c.kiel->pointsna, 2u);
    // The range comes from the three drawn points only. With 954 K or 2.2e6 K in it the real stars
    // would shrink to a line; 4.3206 is the log g of A's second pair, so E's 30 has not entered
    // either.
    EXPECT_DOUBLE_EQ(c.kiel->xmin, 6500.0);
    EXPECT_DOUBLE_EQ(c.kiel->xmax, 14382.0);
    EXPECT_DOUBLE_EQ(c.kiel->ymax, 4.3206);
    EXPECT_NE(c.kiel->caption.find("2 stars (3 points); 0 stars left out for NA in Teff or log g; "
                                   "2 stars left out for a value outside the physical bounds "
                                   "(Teff 2500 to 60000 K, log g -1 to +6); 1 star left out for a "
                                   "value that is not finite"),
              std::string::npos)
        << c.kiel->caption;

    ASSERT_TRUE(c.cmd);
    // Each diagram judges only the columns it draws: C and E, left out of the Kiel diagram, are
    // plotted here with Mv 4.0, which is also the largest value.
    EXPECT_EQ(c.cmd->plotted, 4u);
    EXPECT_EQ(c.cmd->outside, 1u) << "B: Mv +135";
    EXPECT_DOUBLE_EQ(c.cmd->ymax, 4.0);
    EXPECT_NE(c.cmd->caption.find("1 star left out for a value outside the physical bounds "
                                  "((b-y)0 -0.2 to +1.4, Mv -15 to +20)"),
              std::string::npos)
        << c.cmd->caption;

    // A, B, D and E are used. From -0.2 to 0.02 there are 22 steps of 0.01, and 0.02 itself may
    // open a 23rd bin; the limit of 24 leaves one for rounding. An infinite value in the range
    // would give no usable number of bins.
    ASSERT_TRUE(c.ebv);
    EXPECT_EQ(c.ebv->used, 4u) << "E(b-y) -0.2 of D is drawn: the excess has no bound";
    EXPECT_EQ(c.ebv->outside, 0u);
    EXPECT_EQ(c.ebv->notfinite, 1u) << "C: inf";
    EXPECT_LE(c.ebv->counts.size(), 24u) << "bins of 0.01 from -0.2 to 0.02";

    // A, C and D are used, E has NA. B's 1e308 counts as not finite and not as outside the bounds,
    // since that test comes first.
    ASSERT_TRUE(c.feh);
    EXPECT_EQ(c.feh->used, 3u);
    EXPECT_EQ(c.feh->notfinite, 1u) << "B: 1e308";
    EXPECT_EQ(c.feh->missing, 1u);
    EXPECT_NE(c.feh->caption.find("[Fe/H]: 3 stars in bins of 0.050; 1 star left out for NA; 1 "
                                  "star left out for a value that is not finite."),
              std::string::npos)
        << c.feh->caption;
    EXPECT_FALSE(c.nothingtodraw(catalogueplot::kiel));
}

// A diagram without a star to draw says so first in its caption.
TEST_F(ResultFile, ADiagramWithoutAStarSaysSo) {
    std::string text = std::string(stromgrenheader) + "\r\n";
    // A has one infinite Teff beside an NA pair and is counted as not finite, while B has only NA.
    // Both keep (b-y)0 and Mv, so the colour-magnitude diagram still has stars.
    text += stromgrenline("A", "0.290", "NA", "3.3596", "NA", "MS F0-G2", "inf", "4.2", "NA", "NA");
    text += stromgrenline("B", "0.410", "NA", "4.2815", "NA", "MS G2-", "NA", "NA", "NA", "NA");
    const cataloguediagrams c = loadcatalogue(write("nothing.csv", text));
    // A diagram whose columns exist is present even without a star. nothingtodraw tells such an
    // empty diagram from one that is absent.
    ASSERT_TRUE(c.ok && c.kiel && c.ebv);
    EXPECT_TRUE(c.nothingtodraw(catalogueplot::kiel));
    EXPECT_TRUE(c.nothingtodraw(catalogueplot::ebv));
    EXPECT_FALSE(c.nothingtodraw(catalogueplot::cmd));
    EXPECT_EQ(c.kiel->caption,
              "Kiel diagram: no star to draw; 1 star left out for NA in Teff or log g; 1 star "
              "left out for a value that is not finite.");
    EXPECT_EQ(c.ebv->caption, "E(b-y): no star to draw; 2 stars left out for NA.");
}

// ---------------------------------------------------------------------------------------
// Result tables: the same diagrams as the comma-separated result they were written from.

namespace {

// Two series labels that differ only in blanks (a table's calibration names have none).
std::string withoutblanks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

void expectsamescatter(const std::optional<scatterdiagram>& a,
                       const std::optional<scatterdiagram>& b) {
    // The ASSERTs leave only this helper, so the caller goes on to the other diagrams. Once both
    // are known to be present or both absent, testing a alone is enough.
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a) return;
    EXPECT_EQ(a->caption, b->caption);
    EXPECT_EQ(a->plotted, b->plotted);
    EXPECT_EQ(a->missing, b->missing);
    EXPECT_EQ(a->pointsna, b->pointsna);
    EXPECT_EQ(a->outside, b->outside);
    EXPECT_EQ(a->notfinite, b->notfinite);
    EXPECT_EQ(a->xmin, b->xmin);
    EXPECT_EQ(a->ymax, b->ymax);
    // Has to be an ASSERT: the loop indexes b with a's size. The same holds for the number of
    // points below.
    ASSERT_EQ(a->series.size(), b->series.size());
    for (std::size_t s = 0; s < a->series.size(); ++s) {
        const scatterseries &x = a->series[s], &y = b->series[s];
        EXPECT_EQ(withoutblanks(x.label), withoutblanks(y.label));
        EXPECT_EQ(x.stars, y.stars);
        ASSERT_EQ(x.points.size(), y.points.size()) << x.label;
        for (std::size_t i = 0; i < x.points.size(); ++i) {
            const scatterpoint &p = x.points[i], &q = y.points[i];
            // Compared exactly, not within a tolerance: a table has to give back the same number
            // as the text of the result. The line is compared too, so a table's rows are numbered
            // as the lines of the csv file.
            EXPECT_TRUE(p.x == q.x && p.y == q.y && p.stars == q.stars && p.line == q.line &&
                        p.name == q.name)
                << x.label << " point " << i << ": " << p.name << " " << p.x << " " << p.y
                << " line " << p.line << " / " << q.name << " " << q.x << " " << q.y << " line "
                << q.line;
        }
    }
}

void expectsamehistogram(const std::optional<histogram>& a, const std::optional<histogram>& b) {
    // Both absent is also agreement, as for the results whose system has no such column.
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a) return;
    EXPECT_EQ(a->caption, b->caption);
    EXPECT_EQ(a->counts, b->counts);
    EXPECT_EQ(a->first, b->first);
    EXPECT_EQ(a->used, b->used);
    EXPECT_EQ(a->missing, b->missing);
}

void expectsamediagrams(const cataloguediagrams& csv, const cataloguediagrams& table) {
    // Both loads have to succeed first. Two failed ones would have no diagrams at all and so
    // compare as equal.
    ASSERT_TRUE(csv.ok) << csv.error;
    ASSERT_TRUE(table.ok) << table.error;
    EXPECT_EQ(csv.kind, table.kind);
    EXPECT_EQ(csv.lines, table.lines);
    expectsamescatter(csv.kiel, table.kiel);
    expectsamescatter(csv.cmd, table.cmd);
    expectsamehistogram(csv.ebv, table.ebv);
    expectsamehistogram(csv.feh, table.feh);
}

// The lines of a text file without their line ends.
std::vector<std::string> linesof(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        // getline removes only "\n". The "\r" has to go as well, or the last field handed to the
        // table writers would carry it.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

}  // namespace

// Each result of the command-line fixtures written by the table writers as FITS, VOTable,
// ECSV and tab-separated text gives the diagrams of the comma-separated result, in both
// colourings, with the points' lines and names: the table's columns are found by their
// names, and its nulls are the result's NA.
TEST_F(ResultFile, EveryTableFormatGivesTheDiagramsOfTheCsvResult) {
    // system is what the writer is told, kind what the reader has to find out from the table's
    // column names alone.
    const struct {
        const char* file;
        tablesystem system;
        resultkind kind;
    } results[] = {
        {"stars_uvbybeta.expected.csv", tablesystem::stromgren, resultkind::stromgren},
        {"stars_all_errors.expected.csv", tablesystem::stromgren, resultkind::stromgren},
        {"johnson_stars_ramirez.expected.csv", tablesystem::johnson, resultkind::johnson},
        {"geneva_stars.expected.csv", tablesystem::geneva, resultkind::geneva},
    };
    const struct {
        tableformat format;
        const char* suffix;
    } formats[] = {{tableformat::fits, ".fits"},
                   {tableformat::votable, ".vot"},
                   {tableformat::ecsv, ".ecsv"},
                   {tableformat::tsv, ".tsv"}};
    for (const auto& r : results) {
        const fs::path csv = fs::path(QK_SOURCE_DIR) / "tests/cli" / r.file;
        const std::vector<std::string> lines = linesof(csv);
        // A header and at least two stars; with an empty or missing fixture the comparisons would
        // hold without testing anything.
        ASSERT_GT(lines.size(), 2u) << csv;
        for (const auto& f : formats) {
            SCOPED_TRACE(std::string(r.file) + " as " + f.suffix);
            // A misleading name: the content tells the format.
            const fs::path table =
                fs::temp_directory_path() / (std::string("qk_resultfile_") + r.file + f.suffix +
                                             (f.format == tableformat::ecsv ? ".csv" : ""));
            // Noted before the writer opens the file, so that it is removed even if one of the
            // next ASSERTs ends the test.
            files.push_back(table);
            std::string error;
            auto w = opentablewriter(table.string(), f.format, r.system, tablesettings{}, error);
            ASSERT_TRUE(w) << error;
            // The writer takes the header line first, then the data lines one by one. finish() has
            // to come before the table is loaded, as it completes the file.
            ASSERT_TRUE(w->begin(lines[0]));
            for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_TRUE(w->write(lines[i]));
            ASSERT_TRUE(w->finish()) << w->error();
            // Group colouring compares the calibration labels, region colouring the texts of the
            // Region column and the way its nulls are treated.
            for (colourby colours : {colourby::group, colourby::region}) {
                catalogueoptions o;
                o.colours = colours;
                const cataloguediagrams a = loadcatalogue(csv, o), b = loadcatalogue(table, o);
                EXPECT_EQ(b.kind, r.kind);
                expectsamediagrams(a, b);
            }
        }
    }
}

// Tables as other programs write the same results again: columns in another order, texts
// padded with NUL, NaN for a null, a blank-delimited ECSV with quoted texts, a VizieR
// tab-separated table with a units line and a line of dashes, a Starbase table (STILTS)
// with title, parameters and an end mark.
TEST_F(ResultFile, TablesWrittenAgainByOtherProgramsGiveTheSameDiagrams) {
    std::string text = std::string(stromgrenheader) + "\r\n";
    text += stromgrenline("A", "0.290", "0.0000", "3.3596", "-0.0978", "MS F0-G2", "6500", "4.2563",
                          "6543", "4.3206");
    text +=
        stromgrenline("B", "0.410", "0.0200", "4.2815", "NA", "NA", "5644", "3.9380", "NA", "NA");
    text += stromgrenline("\"C, the third\"", "NA", "0.0100", "NA", "-0.2772", "MS G2-", "NA", "NA",
                          "NA", "NA");
    const cataloguediagrams csv = loadcatalogue(write("again.csv", text));
    ASSERT_TRUE(csv.ok) << csv.error;

    const double nan = std::nan("");
    // The columns come in an order no result has, so finding them by position would fail. V, e_V
    // and b_y are there only to be passed over. Teff_Moon1985 is single precision, the other
    // numbers double; 6543 is exact in both. B's empty Region is the NA of the csv line.
    const std::vector<testutil::fitscolumn> columns = {
        {"logg_Napiwotzki1997", 'D', 1, {4.2563, 3.938, nan}, {}, ""},
        {"Teff_Napiwotzki1997", 'D', 1, {6500, 5644, nan}, {}, ""},
        {"Region", 'A', 12, {}, {"MS F0-G2", "", "MS G2-"}, ""},
        {"Fe_H", 'D', 1, {-0.0978, nan, -0.2772}, {}, ""},
        {"Mv", 'D', 1, {3.3596, 4.2815, nan}, {}, ""},
        {"Eby", 'D', 1, {0.0, 0.02, 0.01}, {}, ""},
        {"b_y_0", 'D', 1, {0.29, 0.41, nan}, {}, ""},
        {"Teff_Moon1985", 'E', 1, {6543, nan, nan}, {}, ""},
        {"logg_Moon1985", 'D', 1, {4.3206, nan, nan}, {}, ""},
        {"V", 'D', 1, {7, 7, 7}, {}, ""},
        {"e_V", 'D', 1, {0.01, 0.01, 0.01}, {}, ""},
        {"b_y", 'D', 1, {0.3, 0.3, 0.3}, {}, ""},
        {"Name", 'A', 16, {}, {"A", "B", "C, the third"}, ""},
    };
    // The same order as the FITS columns above; the rows of the three text tables follow it, so a
    // change has to be made in all of them.
    const std::string order =
        "logg_Napiwotzki1997 Teff_Napiwotzki1997 Region Fe_H Mv Eby b_y_0 Teff_Moon1985 "
        "logg_Moon1985 V e_V b_y Name\n";
    // Nulls appear in two forms, as an empty quoted text and as nan, and both have to count as NA.
    // The quotes also keep "MS F0-G2" and "C, the third" whole where blanks separate the fields.
    const std::string ecsv =
        "# %ECSV 1.0\n# ---\n# datatype:\n# - {name: logg_Moon1985, datatype: float64}\n"
        "# schema: astropy-2.0\n" +
        order +
        "4.2563 6500.0 \"MS F0-G2\" -0.0978 3.3596 0.0 0.29 6543.0 4.3206 7.0 0.01 0.3 A\n"
        "3.938 5644.0 \"\" nan 4.2815 0.02 0.41 \"\" nan 7.0 0.01 0.3 B\n"
        "\"\" \"\" \"MS G2-\" -0.2772 \"\" 0.01 \"\" \"\" \"\" 7.0 0.01 0.3 \"C, the third\"\n";
    std::string tsvbody;
    // Works because no column name holds a blank; the line end at the end of order is kept.
    for (char c : order) tsvbody += c == ' ' ? '\t' : c;
    const std::string tsvrows =
        "4.2563\t6500\tMS F0-G2\t-0.0978\t3.3596\t0.0\t0.29\t6543\t4.3206\t7\t0.01\t0.3\tA\n"
        "3.938\t5644\t\t\t4.2815\t0.02\t0.41\t\t\t7\t0.01\t0.3\tB\n"
        "\t\tMS G2-\t-0.2772\t\t0.01\t\t\t\t7\t0.01\t0.3\tC, the third\n";
    const std::string dashes = "-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\n";
    const std::string vizier = "#\n# VizieR\n" + tsvbody +
                               "dex\tK\t\tdex\tmag\tmag\tmag\tK\tdex\tmag\tmag\tmag\t\n" + dashes +
                               tsvrows;
    // The lines before the column names and the end mark must not count: with "[EOD]" taken as a
    // row there would be 4 stars instead of 3.
    const std::string starbase =
        "RESULTS\n\n# Table parameters\nPROGRAM: Quorvel Kest\nCALIBRATIONS: a, b\n" + tsvbody +
        dashes + tsvrows + "[EOD]\n";
    const struct {
        const char* name;
        std::string bytes;
    } tables[] = {
        {"again.fits", testutil::makefits(columns, 3)},
        {"again.ecsv", ecsv},
        {"again_vizier.tsv", vizier},
        {"again_starbase.txt", starbase},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const cataloguediagrams table = loadcatalogue(write(t.name, t.bytes));
        expectsamediagrams(csv, table);
    }
}

// A table that is not a result of this program (a star table, a table without the
// result columns) is refused with a message naming it and its columns; a damaged table
// names the file.
TEST_F(ResultFile, TablesThatAreNoResultsAreRefused) {
    const std::vector<testutil::fitscolumn> stars = {
        {"Star", 'A', 8, {}, {"HD 1", "HD 2"}, ""},
        {"Vmag", 'E', 1, {5.65, 7.1}, {}, ""},
        {"b-y", 'E', 1, {0.123, 0.3}, {}, ""},
    };
    const std::string fits = testutil::makefits(stars, 2);
    // The cut FITS file ends 400 bytes into its second 2880-byte block, so it is no whole number
    // of blocks. The last case has the first bytes of a gzip stream and then nothing that unpacks;
    // its length of 4 is given because the literal contains a NUL, at which the string would
    // otherwise end.
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"stars.fits", fits, "is not a result of this program"},
        {"stars.vot",
         "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE><FIELD name=\"Name\" "
         "datatype=\"char\" arraysize=\"*\"/><FIELD name=\"Vmag\" datatype=\"double\"/>"
         "<DATA><TABLEDATA><TR><TD>a</TD><TD>1</TD></TR></TABLEDATA></DATA></TABLE>"
         "</RESOURCE></VOTABLE>\n",
         "(columns: Name, Vmag)"},
        {"stars.ecsv", "# %ECSV 1.0\n# ---\nName Vmag\na 1.0\n", "ECSV table"},
        {"cut.fits", fits.substr(0, 2880 + 400), "cut.fits"},
        {"cut.vot", "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE><FIELD name=\"Name\"",
         "cut.vot"},
        {"notfits.fits.gz", std::string("\x1f\x8b\x08\x00", 4) + "garbage", "holds no FITS"},
    };
    for (const auto& c : cases) {
        const cataloguediagrams r = loadcatalogue(write(c.name, c.bytes));
        EXPECT_FALSE(r.ok) << c.name;
        // Every message has to hold both the file's name and the text for its case, so a general
        // failure message would not pass.
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
        EXPECT_NE(r.error.find(c.name), std::string::npos) << c.name << ": " << r.error;
    }
}

// The format from the first bytes, and the header names a table's result columns stand
// for (those resultcolumns gives them).
TEST(ResultTables, FormatsAndNamesOfTables) {
    EXPECT_EQ(resultformatof("SIMPLE  =                    T"), resultformat::fits);
    // The gzip signature alone counts as FITS; whether a FITS table is inside shows only when the
    // file is read.
    EXPECT_EQ(resultformatof("\x1f\x8b\x08"), resultformat::fits);
    // A byte order mark and blanks may come before the markup.
    EXPECT_EQ(resultformatof("\xEF\xBB\xBF  <?xml version"), resultformat::votable);
    EXPECT_EQ(resultformatof("<VOTABLE version=\"1.4\">"), resultformat::votable);
    EXPECT_EQ(resultformatof("# %ECSV 1.0\n# ---\n"), resultformat::ecsv);
    EXPECT_EQ(resultformatof("# note\nName\tV\n"), resultformat::tsv);
    // The first line that is not a comment decides. Here that is the header with its commas, so
    // the tab in the data line below it does not make this a tab-separated table.
    EXPECT_EQ(resultformatof("Name,V,e(V)\nA\t1,2\n"), resultformat::csv);
    EXPECT_EQ(resultformatof("# comment\nName,V\n"), resultformat::csv);

    // Only names that fit a known pattern are changed. The errors, foreign columns such as RAdeg,
    // and "Teff_" with no calibration after it come back as they are.
    EXPECT_EQ(csvnamesoftable({"Name", "b_y_0", "Mv", "Eby", "Fe_H", "Region", "Teff_Ribas1997",
                               "logg_Ribas1997", "e_Teff_Ribas1997", "Teff_B_V_Bessel1998", "logg",
                               "Teff", "RAdeg", "Teff_"}),
              (std::vector<std::string>{"Name", "(b-y)0", "Mv", "E(b-y)", "Fe/H", "Region",
                                        "Ribas1997 Teff", "Ribas1997 logg", "e_Teff_Ribas1997",
                                        "Bessel1998 Teff(B-V)", "logg", "Teff", "RAdeg", "Teff_"}));
    // Whatever the names, each is the name resultcolumns gives the header name found.
    const std::string header = "Name,Ribas 1997 Teff,e(Teff),Ribas 1997 logg,e(logg),(b-y)0,Mv,";
    std::vector<std::string> names;
    for (const auto& c : resultcolumns(header, tablesystem::stromgren)) names.push_back(c.name);
    const std::vector<std::string> back = csvnamesoftable(names);
    for (std::size_t i = 0; i < back.size(); ++i) {
        // The name found is put through resultcolumns as a header of one column. For example
        // Teff_Ribas1997 gives "Ribas1997 Teff", whose table name must be Teff_Ribas1997 again.
        // Unchanged names are not checked, as nothing was translated.
        const auto again = resultcolumns(back[i] + ",", tablesystem::stromgren);
        if (back[i] != names[i]) {
            EXPECT_EQ(again.front().name, names[i]) << back[i];
        }
    }
}

namespace {

std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Takes three bytes as 24 bits and writes four digits of 6 bits. With n bytes left, n + 1
    // digits carry data and the rest is "=": the single byte "A" (0x41) becomes 0x410000, digits
    // 16 and 16, so "QQ==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = 0;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 3; ++k) {
            // The cast keeps bytes from 0x80 up from being sign-extended where char is signed,
            // which would set the higher bits of v.
            v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
        }
        // The group starting at byte 54 completes 57 bytes, so a line has 76 digits. The streams
        // of binaryvotable are longer than that, so the reader does meet a line end inside the
        // data.
        if (i % 57 == 54) out += '\n';  // line ends inside the stream are skipped
    }
    return out;
}

std::string bigendian(double v) {
    // Shifting the bits out from the top gives the byte order of a VOTable stream whatever the
    // order of the machine: 1.0 becomes 3F F0 and six zero bytes.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    std::string out;
    for (int k = 7; k >= 0; --k) out += static_cast<char>((bits >> (8 * k)) & 0xFF);
    return out;
}

// A VOTable of three stars in a BINARY or BINARY2 stream: Name (char, variable length),
// Teff_Moon1985 and logg_Moon1985 (double); the second star's Teff is null (BINARY2: its
// flag; BINARY: NaN), the third's values are NaN.
std::string binaryvotable(bool two) {
    const double nan = std::nan("");
    // The flag bits run from the highest down, one per field: 0x80 is Name, 0x40 Teff, 0x20 log g.
    // In BINARY2 the flagged Teff is written as 0.0, so a reader that ignored the flag would count
    // B as outside the bounds instead of NA.
    const struct {
        const char* name;
        double teff, logg;
        unsigned char flags;
    } rows[] = {{"A", 6500.0, 4.2, 0x00}, {"B, b", two ? 0.0 : nan, 4.0, 0x40}, {"C", nan, nan, 0}};
    std::string stream;
    for (const auto& r : rows) {
        // Three fields need a single flag byte, placed before the row; BINARY has none.
        if (two) stream += static_cast<char>(r.flags);
        const std::string name = r.name;
        // A variable-length text is preceded by its length as four bytes, highest first. Only the
        // last is filled in, so names must stay shorter than 256 bytes; "B, b" gives 00 00 00 04.
        stream += std::string("\0\0\0", 3) + static_cast<char>(name.size()) + name;
        stream += bigendian(r.teff) + bigendian(r.logg);
    }
    const std::string element = two ? "BINARY2" : "BINARY";
    return "<?xml version=\"1.0\"?>\n<VOTABLE version=\"1.4\"><RESOURCE><TABLE>"
           "<FIELD name=\"Name\" datatype=\"char\" arraysize=\"*\"/>"
           "<FIELD name=\"Teff_Moon1985\" datatype=\"double\"/>"
           "<FIELD name=\"logg_Moon1985\" datatype=\"double\"/><DATA><" +
           element + "><STREAM encoding=\"base64\">\n" + base64(stream) + "\n</STREAM></" +
           element + "></DATA></TABLE></RESOURCE></VOTABLE>\n";
}

}  // namespace

// A VOTable's rows in a BINARY or BINARY2 stream: null flags and NaN are no values, a
// name keeps its comma; cut short anywhere, the table is read up to its damage or refused
// with a message naming the file, never read past its bytes.
TEST_F(ResultFile, BinaryVotablesAndTablesCutShort) {
    for (bool two : {false, true}) {
        SCOPED_TRACE(two ? "BINARY2" : "BINARY");
        const std::string text = binaryvotable(two);
        const cataloguediagrams c = loadcatalogue(write("binary.vot", text));
        ASSERT_TRUE(c.ok) << c.error;
        ASSERT_TRUE(c.kiel);
        // The whole caption is compared, so a null read as 0 K would show as a star outside the
        // bounds.
        EXPECT_EQ(c.kiel->caption,
                  "Kiel diagram: 1 star; 2 stars left out for NA in Teff or log g.");
        ASSERT_EQ(c.kiel->series.size(), 1u);
        EXPECT_EQ(c.kiel->series[0].label, "Moon1985");
        EXPECT_EQ(c.kiel->series[0].points[0].name, "A");
        // Steps of 7 share no factor with the 4 digits of a base64 group, so the cuts fall at
        // different places within the groups as well as in the markup before and after them.
        for (std::size_t cut = 1; cut < text.size(); cut += 7) {
            const cataloguediagrams part =
                loadcatalogue(write("binary_cut.vot", text.substr(0, cut)));
            EXPECT_TRUE(part.ok || part.error.find("binary_cut.vot") != std::string::npos)
                << cut << ": " << part.error;
        }
    }
    // Sizes a FIELD cannot have: refused by name, never read past the stream (a size whose
    // bytes overflow 64 bits, one beyond 64 bits, one that is no number).
    for (const char* size : {"2305843009213693953", "99999999999999999999", "3xq", "x"}) {
        SCOPED_TRACE(size);
        // The first size is 2^61 + 1. Times the 8 bytes of a double it is 2^64 + 8, which wraps to
        // 8 in 64 bits and would look like a single number, so the size has to be checked before
        // it is multiplied.
        std::string text = binaryvotable(false);
        const std::string field = "<FIELD name=\"Teff_Moon1985\" datatype=\"double\"/>";
        // The text searched for has to match the FIELD written by binaryvotable letter for letter;
        // if it is not found, replace throws and the test fails.
        text.replace(text.find(field), field.size(),
                     "<FIELD name=\"Teff_Moon1985\" datatype=\"double\" arraysize=\"" +
                         std::string(size) + "\"/>");
        const cataloguediagrams c = loadcatalogue(write("badsize.vot", text));
        EXPECT_FALSE(c.ok);
        EXPECT_NE(c.error.find("badsize.vot"), std::string::npos) << c.error;
    }
    // Every result table cut short.
    const fs::path csv = fs::path(QK_SOURCE_DIR) / "tests/cli/stars_uvbybeta.expected.csv";
    const std::vector<std::string> lines = linesof(csv);
    for (tableformat format :
         {tableformat::fits, tableformat::votable, tableformat::ecsv, tableformat::tsv}) {
        // One path serves all four formats, each replacing the one before. Its ending names no
        // format, so the content has to tell it.
        const fs::path table = fs::temp_directory_path() / "qk_resultfile_whole.table";
        files.push_back(table);
        std::string error;
        auto w = opentablewriter(table.string(), format, tablesystem::stromgren, {}, error);
        ASSERT_TRUE(w) << error;
        ASSERT_TRUE(w->begin(lines[0]));
        for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_TRUE(w->write(lines[i]));
        ASSERT_TRUE(w->finish()) << w->error();
        std::ifstream in(table, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Starts with an empty file. The step is larger than a 97th of the size, so at most 97
        // cuts are made however large the table is.
        for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 97) {
            const cataloguediagrams part = loadcatalogue(write("cut.table", bytes.substr(0, cut)));
            EXPECT_TRUE(part.ok || part.error.find("cut.table") != std::string::npos)
                << cut << ": " << part.error;
            // A table read up to its damage may have fewer stars than the whole one but never
            // more; the header line is not a star.
            if (part.ok) {
                EXPECT_LE(part.lines, lines.size() - 1);
            }
        }
    }
}
