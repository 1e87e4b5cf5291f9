// Johnson and Geneva runs into FITS result tables: rows made from the reduced stars' values
// are those made from the result lines of the same run.
#include <gtest/gtest.h>

#include <random>

#include "johnson-geneva/quorvelkestUnit2.h"
#include "tables/tableformat.h"
#include "testutil.h"

using namespace quorvel;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
        out.push_back(text.substr(start, at - start));
    }
    return out;
}

// A name of star k: plain, quoted with a comma, or holding a double quote.
std::string name(int k) {
    return k % 7 == 3   ? "\"S " + std::to_string(k) + ", A\""
           : k % 7 == 5 ? "S \"" + std::to_string(k) + "\""
                        : "S " + std::to_string(k);
}

// Writes a FITS table from the lines of a comma-separated result file (header first).
std::string tablefromlines(const testutil::scratchdir& dir, const std::string& csv,
                           tablesystem system) {
    const std::string path = (dir.path() / "lines.fits").string();
    tablesettings settings;
    settings.warningtexts = {"out of calibration"};
    std::string error;
    auto w = opentablewriter(path, tableformat::fits, system, settings, error);
    EXPECT_TRUE(w) << error;
    if (!w) return {};
    const auto all = lines(testutil::readfile(csv));
    EXPECT_TRUE(w->begin(all.at(0)));
    for (std::size_t k = 1; k < all.size(); ++k) EXPECT_TRUE(w->write(all[k]));
    EXPECT_TRUE(w->finish()) << w->error();
    return testutil::readfile(path);
}

std::unique_ptr<tablewriter> valuewriter(const std::string& path, tablesystem system) {
    tablesettings settings;
    settings.warningtexts = {"out of calibration"};
    std::string error;
    auto w = opentablewriter(path, tableformat::fits, system, settings, error);
    EXPECT_TRUE(w) << error;
    return w;
}

}  // namespace

TEST(TableRows, JohnsonRowsFromValuesAreThoseOfTheResultLines) {
    // Dwarfs and giants, stars with bad or missing magnitudes, E(B-V) and Fe/H columns.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> offset(-0.3, 0.3);
    std::string input = "Name,B,V,R,I,J,H,K,Extra,Fe/H,E(B-V)\n";
    for (int k = 0; k < 300; ++k) {
        const double v = 4.0 + k % 9, bv = 0.2 + (k % 13) * 0.1 + offset(random) / 10;
        const double mags[] = {v + bv,       v,           v - bv / 2, v - bv, v - 1.4 * bv,
                               v - 1.7 * bv, v - 1.8 * bv};
        std::string line = name(k);
        for (int m = 0; m < 7; ++m) {
            line += ',';
            if (k % 17 == m) continue;     // a missing magnitude
            if (k % 29 == m) line += "x";  // a bad one
            line += std::to_string(mags[m] + offset(random) / 100);
        }
        line += k % 3 ? ",0," : ",0,-0.3";
        line += k % 5 ? ",\n" : ",0.05\n";
        input += line;
    }
    testutil::scratchdir dir;
    const std::string in = dir.write("in.csv", input);
    for (const int calibration : {calbessel1998, calramirez2005}) {
        for (const bool giant : {false, true}) {
            SCOPED_TRACE(std::to_string(calibration) + (giant ? " giants" : " dwarfs"));
            ubvfilesettings s;
            s.inputfile = in;
            s.calibration = calibration;
            s.giant = giant;
            s.outputfile = (dir.path() / "out.csv").string();
            ASSERT_EQ(processjohnsonfile(s, {}).status, filerunstatus::done);
            const std::string expected = tablefromlines(dir, s.outputfile, tablesystem::johnson);
            s.outputfile = (dir.path() / "values.fits").string();
            s.threads = 2;
            auto w = valuewriter(s.outputfile, tablesystem::johnson);
            ASSERT_TRUE(w);
            s.tables.writer = w.get();
            ASSERT_EQ(processjohnsonfile(s, {}).status, filerunstatus::done);
            EXPECT_TRUE(testutil::readfile(s.outputfile) == expected);
        }
    }
}

TEST(TableRows, GenevaRowsFromValuesAreThoseOfTheResultLines) {
    // Stars about the A0 and K giant models of the grid, with reddening, metallicity, bad
    // and missing indices.
    std::mt19937 random(9);
    std::uniform_real_distribution<double> offset(-0.05, 0.05);
    std::string input = "Name,U,V,B1,B2,V1,G,E(B2-V1),[M/H]\n";
    const double models[2][6] = {{1.4957, 0.9689, 0.8974, 1.5074, 1.6810, 2.1696},
                                 {1.9250, -0.3935, 1.3889, 1.0849, 0.3720, 0.5741}};
    for (int k = 0; k < 300; ++k) {
        std::string line = name(k);
        for (int c = 0; c < 6; ++c) {
            line += ',';
            if (k % 19 == c) continue;
            if (k % 31 == c) line += "?";
            line += std::to_string(models[k % 2][c] + offset(random));
        }
        line += k % 4 ? "," + std::to_string(std::abs(offset(random))) : ",";
        line += k % 3 ? ",0\n" : ",\n";
        input += line;
    }
    testutil::scratchdir dir;
    const std::string in = dir.write("in.csv", input);
    const std::string out = (dir.path() / "out.csv").string();
    ASSERT_EQ(processgenevafile(in, out, {}).status, filerunstatus::done);
    const std::string expected = tablefromlines(dir, out, tablesystem::geneva);
    const std::string fits = (dir.path() / "values.fits").string();
    auto w = valuewriter(fits, tablesystem::geneva);
    ASSERT_TRUE(w);
    tableio tables;
    tables.writer = w.get();
    ASSERT_EQ(processgenevafile(in, fits, {}, 2, nullptr, tables).status, filerunstatus::done);
    EXPECT_TRUE(testutil::readfile(fits) == expected);
}
