// Johnson and Geneva stars read from the rows of a FITS table with their numbers handed over
// already read (tablereader::readrow): the same stars, result lines, progress and summaries
// as from the star-file lines of the same rows.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "common/runengine.h"
#include "fitsfixture.h"
#include "johnson-geneva/quorvelkestUnit2.h"
#include "tables/tableformat.h"
#include "testutil.h"

using namespace quorvel;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

using testutil::fitscolumn;

// The columns of a catalogue: a name column, then one number column per quantity in the
// given forms; `values` holds a row per star (NaN: a null).
std::vector<fitscolumn> catalogue(const std::vector<std::string>& names,
                                  const std::vector<std::string>& quantities,
                                  const std::string& forms,
                                  const std::vector<std::vector<double>>& values) {
    std::vector<fitscolumn> cols = {{"Name", 'A', 24, {}, names, ""}};
    for (std::size_t q = 0; q < quantities.size(); ++q) {
        fitscolumn c{quantities[q], forms[q], 1, {}, {}, forms[q] == 'J' ? "-99" : ""};
        for (const auto& v : values) c.numbers.push_back(v[q]);
        cols.push_back(c);
    }
    return cols;
}

// The star file of a table: its header and the line of every row, as the run made them
// before the rows' numbers were handed over.
std::string starfile(tablereader& reader, const std::string& header) {
    std::vector<char> lines(header.begin(), header.end());
    while (const auto chunk = reader.nextchunk()) reader.appendlines(*chunk, lines);
    EXPECT_EQ(reader.error(), "");
    return std::string(lines.begin(), lines.end());
}

// Calls each(fromline, fields, numbers) for every row of a table read with the fields in
// `wanted` as numbers; fromline is the row cut from its line. Returns the rows read with
// numbers.
template <class Each>
int eachrow(tablereader& reader, std::uint32_t wanted, std::uint32_t single, const Each& each) {
    int withnumbers = 0;
    while (const auto chunk = reader.nextchunk()) {
        for (std::size_t k = 0; k < chunk->rows; ++k) {
            std::vector<char> line;
            reader.appendline(*chunk, k, line);
            dateiinfo fromline, fields;
            splitfields(line.data(), line.data() + line.size() - 1, fromline.fields);
            fieldnumbers numbers;
            if (!reader.readrow(*chunk, k, wanted, single, fields.fields, numbers)) continue;
            if (numbers.mask != 0) ++withnumbers;
            each(fromline, fields, numbers);
        }
    }
    return withnumbers;
}

// A result table (FITS, whose rows the runs make from the reduced stars' values), or none
// for a comma-separated result file.
std::unique_ptr<tablewriter> resultwriter(const std::string& path, tableformat format,
                                          tablesystem system) {
    if (format == tableformat::csv) return nullptr;
    std::string error;
    auto writer = opentablewriter(path, format, system, tablesettings{}, error);
    EXPECT_TRUE(writer) << error;
    return writer;
}

template <class T>
auto bitsof(T value) {
    if constexpr (sizeof(T) == 4) {
        return std::bit_cast<std::uint32_t>(value);
    } else {
        return std::bit_cast<std::uint64_t>(value);
    }
}

// ---------------------------------------------------------------------------------------
// Johnson.

const std::vector<std::string> johnsonquantities = {"Bmag", "Vmag", "Rmag", "Imag",
                                                    "Jmag", "Hmag", "Kmag", "[Fe/H]"};

// Stars around the mean dwarf colours of Pecaut & Mamajek 2013, and rows that test the
// reading: nulls, NaN and infinities, zeros, values beyond the quick single-precision
// reading (below 2^-9, from 2^22), the no-value marker, names that need the line (a comma, a
// double quote) or open with "#", a row without any value.
struct johnsoncase {
    std::string name;
    std::vector<double> values;  // B, V, R, I, J, H, K, [Fe/H]
};
std::vector<johnsoncase> johnsoncases() {
    std::vector<johnsoncase> cases = {
        {"G2 dwarf", {5.65, 5.0, 4.637, 4.287, 3.802, 3.509, 3.436, 0.0}},
        {"K2 dwarf", {9.884, 9.0, 8.518, 8.08, 7.395, 6.968, 6.87, -0.5}},
        {"no B", {nan, 7.0, 6.748, 6.494, 6.148, 5.975, 5.921, 0.1}},
        {"K infinite", {7.44, 7.0, 6.748, 6.494, 6.148, 5.975, inf, 0.1}},
        {"V minus infinite", {7.44, -inf, 6.748, 6.494, 6.148, 5.975, 5.921, 0.1}},
        {"R marker", {10.65, 10.0, 9999, 9.287, 8.802, 8.509, 8.436, 0.2}},
        {"Fe/H marker", {5.65, 5.0, 4.637, 4.287, 3.802, 3.509, 3.436, 9999}},
        {"Fe/H null", {5.65, 5.0, 4.637, 4.287, 3.802, 3.509, 3.436, nan}},
        {"zeros", {0.0, -0.0, 0.0, 4.287, 3.802, 3.509, 3.436, -0.0}},
        {"tiny and huge", {1e-7, 0.0012, 3e7, 4.287, 8388608.0, 3.509, 3.436, 1e-3}},
        {"Smith, 12", {8.15, 7.5, 7.137, 6.787, 6.302, 6.009, 5.936, -1.0}},
        {"HD \"7\"", {8.15, 7.5, 7.137, 6.787, 6.302, 6.009, 5.936, 0.0}},
        {"#3 is a star", {6.2, 5.7, 5.4, 5.1, 4.7, 4.4, 4.35, 0.3}},
        {"", {nan, nan, nan, nan, nan, nan, nan, nan}},
    };
    // Dwarfs and giants with magnitudes of 2 to 5 decimals.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> bv(0.3, 1.6), v(2.0, 14.0), feh(-2.0, 0.5);
    for (int k = 0; k < 300; ++k) {
        const double scale = std::pow(10.0, 2 + k % 4);
        const auto round = [scale](double x) { return std::round(x * scale) / scale; };
        const double c = bv(random), m = v(random);
        cases.push_back(
            {"star " + std::to_string(k),
             {round(m + c), round(m), round(m - 0.55 * c), round(m - 1.1 * c), round(m - 1.6 * c),
              round(m - 2.0 * c), round(m - 2.1 * c), k % 5 == 0 ? nan : round(feh(random))}});
    }
    return cases;
}

std::string johnsonfits(const testutil::scratchdir& dir, const std::string& forms) {
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;
    for (const auto& c : johnsoncases()) {
        names.push_back(c.name);
        values.push_back(c.values);
    }
    return dir.write(
        "johnson.fits",
        testutil::makefits(catalogue(names, johnsonquantities, forms, values), names.size()));
}

// Column forms: all float32 (as most catalogues), float64 and integers among them.
const char* const johnsonforms[] = {"EEEEEEEE", "DEDJEEDD"};

TEST(TableStars, JohnsonStarsReadWithNumbersAreThoseOfTheirLines) {
    testutil::scratchdir dir;
    for (const char* forms : johnsonforms) {
        std::string error;
        auto reader = opentablereader(johnsonfits(dir, forms), tablesystem::johnson, "", error);
        ASSERT_TRUE(reader) << error;
        ASSERT_TRUE(reader->readsnumbers());
        const int withnumbers = eachrow(
            *reader, ubvnumberfields, ubvsinglefields,
            [&](dateiinfo& fromline, dateiinfo& fields, const fieldnumbers& numbers) {
                for (const float ebv : {novalue, 0.05f}) {
                    starUBVinfo a, b;
                    a.calibration = b.calibration = calramirez2005;
                    reducefilestarubv(fromline, a, ebv);
                    reducefilestarubv(fields, numbers, b, ebv);
                    const std::string what = std::string(forms) + " " + a.name;
                    EXPECT_EQ(b.name, a.name) << what;
                    for (const auto m : {&starUBVinfo::bmag, &starUBVinfo::vmag, &starUBVinfo::rmag,
                                         &starUBVinfo::imag, &starUBVinfo::jmag, &starUBVinfo::hmag,
                                         &starUBVinfo::kmag, &starUBVinfo::extra, &starUBVinfo::feh,
                                         &starUBVinfo::ebv}) {
                        EXPECT_EQ(bitsof(b.*m), bitsof(a.*m)) << what;
                    }
                    EXPECT_EQ(b.ebvunreadable, a.ebvunreadable) << what;
                    EXPECT_EQ(b.warnings[3].raised, a.warnings[3].raised) << what;
                    EXPECT_EQ(formatubvline(b, calramirez2005), formatubvline(a, calramirez2005))
                        << what;
                }
            });
        // Every row but the two whose names need their lines and the row without a value.
        EXPECT_EQ(withnumbers, static_cast<int>(johnsoncases().size()) - 3) << forms;
    }
}

TEST(TableStars, JohnsonTableRunsAreThoseOfTheirStarFiles) {
    // The run of a FITS table (its rows' numbers handed over) and the run of the star file
    // of its rows' lines: the same result bytes, summary, progress and last star, for each
    // calibration, dwarfs and giants, with and without a run E(B-V), on two threads, into a
    // comma-separated file and into a FITS table.
    testutil::scratchdir dir;
    const struct {
        int calibration;
        bool giant;
        float ebv;
    } settings[] = {{calramirez2005, false, novalue},
                    {calbessel1998, false, novalue},
                    {calramirez2005, true, 0.08f}};
    for (const char* forms : johnsonforms) {
        const std::string table = johnsonfits(dir, forms);
        std::string error;
        auto lines = opentablereader(table, tablesystem::johnson, "", error);
        ASSERT_TRUE(lines) << error;
        const std::string csv =
            dir.write("johnson.csv", starfile(*lines, "Name,B,V,R,I,J,H,K,Extra,Fe/H\n"));
        for (const auto& s : settings) {
            for (const tableformat format : {tableformat::csv, tableformat::fits}) {
                std::string outputs[2];
                ubvfileresult results[2];
                testutil::runlog logs[2];
                for (int fromtable = 0; fromtable < 2; ++fromtable) {
                    auto reader = opentablereader(table, tablesystem::johnson, "", error);
                    ASSERT_TRUE(reader) << error;
                    ubvfilesettings run;
                    run.inputfile = fromtable ? table : csv;
                    run.outputfile = (dir.path() / ("out" + std::to_string(fromtable))).string();
                    run.calibration = s.calibration;
                    run.giant = s.giant;
                    run.ebv = s.ebv;
                    run.threads = 2;
                    if (fromtable) run.tables.reader = reader.get();
                    const auto writer = resultwriter(run.outputfile, format, tablesystem::johnson);
                    run.tables.writer = writer.get();
                    results[fromtable] = processjohnsonfile(run, logs[fromtable].progress());
                    ASSERT_EQ(results[fromtable].status, filerunstatus::done)
                        << results[fromtable].error;
                    outputs[fromtable] = testutil::readfile(run.outputfile);
                }
                const std::string what = std::string(forms) + " calibration " +
                                         std::to_string(s.calibration) + (s.giant ? " giant" : "") +
                                         (format == tableformat::fits ? " into FITS" : "");
                EXPECT_EQ(results[1].starswritten, static_cast<int>(johnsoncases().size())) << what;
                EXPECT_EQ(results[1].starswritten, results[0].starswritten) << what;
                EXPECT_EQ(results[1].laststar.name, results[0].laststar.name) << what;
                EXPECT_EQ(results[1].laststar.teffcombined, results[0].laststar.teffcombined)
                    << what;
                EXPECT_EQ(logs[1].messages.back(), logs[0].messages.back()) << what;
                EXPECT_EQ(logs[1].numbers, logs[0].numbers) << what;
                EXPECT_EQ(logs[1].position, logs[0].position) << what;
                EXPECT_EQ(outputs[1].size(), outputs[0].size()) << what;
                EXPECT_TRUE(outputs[1] == outputs[0]) << what;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Geneva.

const std::vector<std::string> genevaquantities = {"U",  "V", "B1",       "B2",
                                                   "V1", "G", "E(B2-V1)", "[M/H]"};

// Sirius and Vega (Rufener 1988) and models of the synthetic ATLAS9 grid, and rows that test
// the reading: an empty or NaN E(B2-V1) (no reddening), nulls and infinities in the indices,
// an empty [M/H], zeros, (B2-V1)0 above 0.5, names that need the line, a row without any
// value (no star).
struct genevacase {
    std::string name;
    std::vector<double> values;  // U, V, B1, B2, V1, G, E(B2-V1), [M/H]
};
std::vector<genevacase> genevacases() {
    std::vector<genevacase> cases = {
        {"alpha CMa, Sirius", {1.409, 0.949, 0.888, 1.498, 1.656, 2.157, nan, 0.0}},
        {"alpha Lyr", {1.505, 0.959, 0.9, 1.51, 1.662, 2.168, 0.0, -0.5}},
        {"F5 dwarf E=0.10", {1.4064, 0.4022, 1.0727, 1.3678, 1.0351, 1.3662, 0.1, 0.0}},
        {"B5 dwarf", {0.7124, 1.1586, 0.8162, 1.6044, 1.8567, 2.3871, 0.0, 0.0}},
        {"K giant", {1.9409, -0.4055, 1.3883, 1.0792, 0.3631, 0.5786, 0.0, 0.0}},
        {"no metallicity", {1.409, 0.949, 0.888, 1.498, 1.656, 2.157, 0.0, nan}},
        {"no E(B2-V1)", {1.4064, 0.4022, 1.0727, 1.3678, 1.0351, 1.3662, nan, 0.0}},
        {"no U", {nan, 0.4022, 1.0727, 1.3678, 1.0351, 1.3662, 0.05, 0.0}},
        {"G infinite", {1.4064, 0.4022, 1.0727, 1.3678, 1.0351, inf, 0.05, 0.0}},
        {"zeros", {0.0, -0.0, 1.0727, 1.3678, 1.0351, 1.3662, -0.0, -0.0}},
        {"HD \"9\"", {1.505, 0.959, 0.9, 1.51, 1.662, 2.168, 0.02, 0.0}},
        {"#11 is a star", {1.505, 0.959, 0.9, 1.51, 1.662, 2.168, 0.02, 0.5}},
        {"", {nan, nan, nan, nan, nan, nan, nan, nan}},
    };
    // Stars around the ATLAS9 models above, the indices with 3 to 5 decimals.
    std::mt19937 random(13);
    std::uniform_real_distribution<double> step(-0.06, 0.06), mh(-1.5, 0.5);
    for (int k = 0; k < 300; ++k) {
        const double scale = std::pow(10.0, 3 + k % 3);
        const auto round = [scale](double x) { return std::round(x * scale) / scale; };
        const std::vector<double> base = cases[static_cast<std::size_t>(1 + k % 4)].values;
        std::vector<double> v;
        for (int q = 0; q < 6; ++q)
            v.push_back(round(base[static_cast<std::size_t>(q)] + step(random)));
        v.push_back(k % 3 == 0 ? nan : round(std::fabs(step(random))));
        v.push_back(k % 7 == 0 ? nan : std::round(mh(random) * 10) / 10);
        cases.push_back({"star " + std::to_string(k), v});
    }
    return cases;
}

std::string genevafits(const testutil::scratchdir& dir, const std::string& forms, bool withmh) {
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;
    for (const auto& c : genevacases()) {
        names.push_back(c.name);
        values.push_back(c.values);
    }
    auto cols = catalogue(names, genevaquantities, forms, values);
    if (!withmh) cols.pop_back();  // [M/H] then 0 for every star
    return dir.write("geneva.fits", testutil::makefits(cols, names.size()));
}

// Column forms: all float32; float64 indices, a float64 E(B2-V1) and an integer [M/H].
const char* const genevaforms[] = {"EEEEEEEE", "DEDEDEDJ"};

TEST(TableStars, GenevaStarsReadWithNumbersAreThoseOfTheirLines) {
    testutil::scratchdir dir;
    for (const char* forms : genevaforms) {
        std::string error;
        auto reader = opentablereader(genevafits(dir, forms, true), tablesystem::geneva, "", error);
        ASSERT_TRUE(reader) << error;
        ASSERT_TRUE(reader->readsnumbers());
        const int withnumbers =
            eachrow(*reader, genevanumberfields, 0,
                    [&](dateiinfo& fromline, dateiinfo& fields, const fieldnumbers& numbers) {
                        stargenevainfo a, b;
                        initstargeneva(a);
                        initstargeneva(b);
                        readgenevafields(fromline, a);
                        readgenevafields(fields, numbers, b);
                        const std::string what = std::string(forms) + " " + a.name;
                        EXPECT_EQ(b.name, a.name) << what;
                        for (const auto m : {&stargenevainfo::uband, &stargenevainfo::vband,
                                             &stargenevainfo::b1band, &stargenevainfo::b2band,
                                             &stargenevainfo::v1band, &stargenevainfo::gband,
                                             &stargenevainfo::eb2v1, &stargenevainfo::feh}) {
                            EXPECT_EQ(bitsof(b.*m), bitsof(a.*m)) << what;
                        }
                        EXPECT_EQ(b.warnings[3].raised, a.warnings[3].raised) << what;
                    });
        // Every row but the two whose names need their lines and the row without a value.
        EXPECT_EQ(withnumbers, static_cast<int>(genevacases().size()) - 3) << forms;
    }
}

TEST(TableStars, GenevaTableRunsAreThoseOfTheirStarFiles) {
    // As for Johnson: a FITS table run with its numbers and the star file of its lines give
    // the same bytes, into either result format; with and without an [M/H] column.
    testutil::scratchdir dir;
    for (const char* forms : genevaforms) {
        for (const bool withmh : {true, false}) {
            const std::string table = genevafits(dir, forms, withmh);
            std::string error;
            auto lines = opentablereader(table, tablesystem::geneva, "", error);
            ASSERT_TRUE(lines) << error;
            const std::string csv =
                dir.write("geneva.csv", starfile(*lines, "Name,U,V,B1,B2,V1,G,E(B2-V1),[M/H]\n"));
            for (const tableformat format : {tableformat::csv, tableformat::fits}) {
                std::string outputs[2];
                filerunresult results[2];
                testutil::runlog logs[2];
                for (int fromtable = 0; fromtable < 2; ++fromtable) {
                    auto reader = opentablereader(table, tablesystem::geneva, "", error);
                    ASSERT_TRUE(reader) << error;
                    tableio tables;
                    if (fromtable) tables.reader = reader.get();
                    const std::string output =
                        (dir.path() / ("out" + std::to_string(fromtable))).string();
                    const auto writer = resultwriter(output, format, tablesystem::geneva);
                    tables.writer = writer.get();
                    results[fromtable] =
                        processgenevafile(fromtable ? table : csv, output,
                                          logs[fromtable].progress(), 2, nullptr, tables);
                    ASSERT_EQ(results[fromtable].status, filerunstatus::done)
                        << results[fromtable].error;
                    outputs[fromtable] = testutil::readfile(output);
                }
                const std::string what = std::string(forms) + (withmh ? " [M/H]" : " no [M/H]") +
                                         (format == tableformat::fits ? " into FITS" : "");
                // The row without a value is no star, unless [M/H] takes its value 0.
                EXPECT_EQ(results[1].starswritten,
                          static_cast<int>(genevacases().size()) - (withmh ? 1 : 0))
                    << what;
                EXPECT_EQ(results[1].starswritten, results[0].starswritten) << what;
                EXPECT_EQ(logs[1].messages.back(), logs[0].messages.back()) << what;
                EXPECT_EQ(logs[1].numbers, logs[0].numbers) << what;
                EXPECT_EQ(logs[1].position, logs[0].position) << what;
                EXPECT_EQ(outputs[1].size(), outputs[0].size()) << what;
                EXPECT_TRUE(outputs[1] == outputs[0]) << what;
            }
        }
    }
}

}  // namespace
