// Reading result files for the catalogue diagrams: columns found by header name, "NA"
// left out and counted, and binning that keeps a large file's points bounded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>

#include "tables/resultfile.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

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
    return name + ", 7.0, 0.01, 0.3, 0.005, 0.16, 0.005, 0.45, 0.007, 2.66, 0.005,F5V,15.0," + by0 +
           ", 0.16, 0.45," + eby + ", 0.0, 0.03, 0.01," + mv + ", 0.09, 64, 0.37," + feh +
           ", 0.07,NA,NA," + region + ",," + teff1 + ", 41," + logg1 + ", 0.05," + teff2 + ", 33," +
           logg2 + ", 0.04,\r\n";
}

class ResultFile : public ::testing::Test {
  protected:
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = fs::temp_directory_path() / ("qk_resultfile_" + name);
        std::ofstream(p, std::ios::binary) << text;
        files.push_back(p);
        return p;
    }
    void TearDown() override {
        for (const auto& f : files) fs::remove(f);
    }
    std::vector<fs::path> files;
};

}  // namespace

TEST(ResultColumns, FindsThePairsOfEachSystem) {
    const resultfilecolumns s = resultcolumnsof(stromgrenheader);
    EXPECT_EQ(s.kind, resultkind::stromgren);
    ASSERT_EQ(s.pairs.size(), 2u);
    EXPECT_EQ(s.pairs[0].label, "Napiwotzki1997");
    EXPECT_EQ(s.names[static_cast<std::size_t>(s.pairs[1].teff)], "Moon 1985 Teff");
    EXPECT_EQ(s.names[static_cast<std::size_t>(s.pairs[1].logg)], "Moon 1985 logg");
    EXPECT_EQ(s.names[static_cast<std::size_t>(s.mv)], "Mv");
    EXPECT_EQ(s.names[static_cast<std::size_t>(s.region)], "Region");

    const resultfilecolumns j = resultcolumnsof(
        "Name,B,V,R,I,J,H,K,B-V,V-R,V-I,V-J,V-H,V-K,Bessel 1998 Teff(B-V),Bessel 1998 "
        "Teff(V-I),Bessel 1998 Teff(V-K),logg,Radius,Spec. Type,Warnings,");
    EXPECT_EQ(j.kind, resultkind::johnson);
    ASSERT_EQ(j.pairs.size(), 3u);
    EXPECT_EQ(j.pairs[2].label, "Bessel 1998 (V-K)");
    EXPECT_EQ(j.pairs[0].logg, 17);
    EXPECT_EQ(j.mv, -1);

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
    EXPECT_EQ(splitresultline("\"Smith, 12\", 1.5,NA,\r"),
              (std::vector<std::string>{"\"Smith, 12\"", " 1.5", "NA", ""}));
    // A name holding a quote and a comma, as the result lines write it (the quote doubled),
    // keeps the columns after it in their places.
    EXPECT_EQ(splitresultline("\"x\"\",y\",5.0,NA\r"),
              (std::vector<std::string>{"\"x\"\",y\"", "5.0", "NA"}));
    struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {{" 0.0300", 0.03},       {"NA", std::nullopt},   {"", std::nullopt},
                 {"   NA", std::nullopt}, {"9999", std::nullopt}, {"abc", std::nullopt},
                 {"-1.5e2", -150.0},      {"  8314", 8314.0}};
    // The value a diagram takes from a field (E(b-y), which has no bounds).
    for (const auto& c : cases) {
        double v = 0.0;
        const fieldclass got = classifyfield(c.text, diagramquantity::eby, v);
        EXPECT_EQ(got == fieldclass::value ? std::optional<double>(v) : std::nullopt, c.value)
            << c.text;
    }
}

// Six stars: NA in one pair, in both pairs, in Mv, in Fe/H; a comment line and an empty
// line are not stars; a quoted name keeps its comma.
TEST_F(ResultFile, StarsWithNALeftOutAndCounted) {
    std::string text = std::string(stromgrenheader) + "\r\n";
    text += stromgrenline("A", "0.290", "0.0000", "3.3596", "-0.0978", "MS F0-G2", "6500", "4.2563",
                          "6543", "4.3206");
    text += stromgrenline("B", "0.410", "0.0200", "4.2815", "NA", "MS G2-", "5644", "3.9380", "NA",
                          "NA");
    text += "# a comment\r\n\r\n";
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
    EXPECT_EQ(c.kiel->plotted, 3u);
    EXPECT_EQ(c.kiel->missing, 1u) << "C has no pair";
    EXPECT_EQ(c.kiel->pointsna, 3u);
    ASSERT_EQ(c.kiel->series.size(), 2u);
    EXPECT_EQ(c.kiel->series[0].label, "Napiwotzki1997");
    ASSERT_EQ(c.kiel->series[0].points.size(), 3u);
    ASSERT_EQ(c.kiel->series[1].points.size(), 2u);
    const scatterpoint& d = c.kiel->series[0].points[2];
    EXPECT_EQ(d.name, "D");
    EXPECT_EQ(d.line, 7) << "header, A, B, comment, empty line, C, D";
    EXPECT_FLOAT_EQ(d.x, 14382.0f);
    EXPECT_FLOAT_EQ(d.y, 3.9659f);
    EXPECT_FALSE(c.kiel->binned);
    EXPECT_TRUE(c.kiel->xreversed && c.kiel->yreversed);
    EXPECT_NE(c.kiel->caption.find("3 stars (5 points); 1 star left out for NA"), std::string::npos)
        << c.kiel->caption;

    ASSERT_TRUE(c.cmd);
    EXPECT_EQ(c.cmd->plotted, 3u);
    EXPECT_EQ(c.cmd->missing, 1u);
    EXPECT_TRUE(c.cmd->yreversed);
    ASSERT_EQ(c.cmd->series.size(), 3u) << "one series per region with a star";
    EXPECT_EQ(c.cmd->series[0].label, "MS F0-G2");

    ASSERT_TRUE(c.feh);
    EXPECT_EQ(c.feh->used, 2u);
    EXPECT_EQ(c.feh->missing, 2u);
    ASSERT_TRUE(c.ebv);
    EXPECT_EQ(c.ebv->used, 4u);
    EXPECT_DOUBLE_EQ(c.ebv->binwidth, 0.01);
    EXPECT_EQ(std::accumulate(c.ebv->counts.begin(), c.ebv->counts.end(), std::uint64_t{0}), 4u);
    EXPECT_EQ(c.ebv->counts.front(), 1u) << "E(b-y) 0 alone in the first bin";

    // Coloured by region, C's region still appears nowhere (it has no pair).
    catalogueoptions o;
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
    for (long long i = 0; i < n; ++i) {
        const std::string teff = std::to_string(5000 + (i * 7919) % 4000);  // never 9999
        const std::string logg =
            std::to_string(3.5 + 0.001 * static_cast<double>((i * 104729) % 1000));
        const bool na = i % 10 == 0;
        text += stromgrenline("s" + std::to_string(i), "0.3", "0.01", "4.0", "0.0", "MS F0-G2",
                              na ? "NA" : teff, logg, "NA", "NA");
    }
    const fs::path file = write("large.csv", text);
    catalogueoptions o;
    o.maxpoints = 1000;
    o.binsx = 40;
    o.binsy = 30;
    o.progressevery = 5000;
    int calls = 0;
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
    std::uint64_t stars = 0;
    for (const auto& p : s.points) stars += p.stars;
    EXPECT_EQ(stars, c.kiel->plotted);
    EXPECT_NE(c.kiel->caption.find("Binned into cells"), std::string::npos) << c.kiel->caption;
    EXPECT_EQ(calls, 2 * (n / 5000) + 1) << "every 5000 lines of both passes, and the end";

    // Stopping at a report leaves a cancelled result.
    o.progress = [](std::uint64_t, std::uint64_t) { return false; };
    const cataloguediagrams stopped = loadcatalogue(file, o);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.ok);
}

TEST_F(ResultFile, UnreadableFilesAreNamed) {
    const cataloguediagrams missing = loadcatalogue("/no/such/result.csv");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("/no/such/result.csv"), std::string::npos);

    const cataloguediagrams empty = loadcatalogue(write("empty.csv", ""));
    EXPECT_FALSE(empty.ok);
    EXPECT_NE(empty.error.find("empty"), std::string::npos);

    const cataloguediagrams noheader = loadcatalogue(write("noheader.csv", "1,2,3\n4,5,6\n"));
    EXPECT_FALSE(noheader.ok);

    // A star file without results has no diagram, and says why.
    const cataloguediagrams input = loadcatalogue(
        write("input.csv", "Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb)\nVega,0.03,0.01\n"));
    ASSERT_TRUE(input.ok);
    EXPECT_FALSE(input.kiel);
    EXPECT_EQ(input.whyabsent(catalogueplot::kiel), "the result file has no Teff and logg columns");
}

TEST(ResultColumns, FieldsForADiagram) {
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
    text += stromgrenline("B", "0.410", "0.0200", "135.0000", "1e308", "MS G2-", "954", "3.9380",
                          "2200000", "20.0000");
    text += stromgrenline("C", "0.300", "inf", "4.0000", "-0.3000", "MS F0-G2", "1e308", "4.0000",
                          "inf", "4.1000");
    text += stromgrenline("D", "-0.068", "-0.2000", "-0.6715", "0.1000", "MS B0-A0", "14382",
                          "3.9659", "NA", "NA");
    text += stromgrenline("E", "0.300", "0.0100", "4.0000", "NA", "MS F0-G2", "NA", "NA", "5800",
                          "30.0");
    const cataloguediagrams c = loadcatalogue(write("beyond.csv", text));
    ASSERT_TRUE(c.ok) << c.error;

    ASSERT_TRUE(c.kiel);
    EXPECT_EQ(c.kiel->plotted, 2u) << "A and D";
    EXPECT_EQ(c.kiel->missing, 0u);
    EXPECT_EQ(c.kiel->outside, 2u) << "B: 954 K and 2.2e6 K; E: log g 30 beside NA";
    EXPECT_EQ(c.kiel->notfinite, 1u) << "C";
    EXPECT_EQ(c.kiel->pointsoutside, 5u);
    EXPECT_EQ(c.kiel->pointsna, 2u);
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
    EXPECT_EQ(c.cmd->plotted, 4u);
    EXPECT_EQ(c.cmd->outside, 1u) << "B: Mv +135";
    EXPECT_DOUBLE_EQ(c.cmd->ymax, 4.0);
    EXPECT_NE(c.cmd->caption.find("1 star left out for a value outside the physical bounds "
                                  "((b-y)0 -0.2 to +1.4, Mv -15 to +20)"),
              std::string::npos)
        << c.cmd->caption;

    ASSERT_TRUE(c.ebv);
    EXPECT_EQ(c.ebv->used, 4u) << "E(b-y) -0.2 of D is drawn: the excess has no bound";
    EXPECT_EQ(c.ebv->outside, 0u);
    EXPECT_EQ(c.ebv->notfinite, 1u) << "C: inf";
    EXPECT_LE(c.ebv->counts.size(), 24u) << "bins of 0.01 from -0.2 to 0.02";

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
    text += stromgrenline("A", "0.290", "NA", "3.3596", "NA", "MS F0-G2", "inf", "4.2", "NA", "NA");
    text += stromgrenline("B", "0.410", "NA", "4.2815", "NA", "MS G2-", "NA", "NA", "NA", "NA");
    const cataloguediagrams c = loadcatalogue(write("nothing.csv", text));
    ASSERT_TRUE(c.ok && c.kiel && c.ebv);
    EXPECT_TRUE(c.nothingtodraw(catalogueplot::kiel));
    EXPECT_TRUE(c.nothingtodraw(catalogueplot::ebv));
    EXPECT_FALSE(c.nothingtodraw(catalogueplot::cmd));
    EXPECT_EQ(c.kiel->caption,
              "Kiel diagram: no star to draw; 1 star left out for NA in Teff or log g; 1 star "
              "left out for a value that is not finite.");
    EXPECT_EQ(c.ebv->caption, "E(b-y): no star to draw; 2 stars left out for NA.");
}
