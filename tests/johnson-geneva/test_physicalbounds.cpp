// Properties of every Johnson and Geneva result, over the random catalogues of
// scripts/make_catalogue.py and over stars drawn far outside every calibration: no result
// lies outside the physical bounds, every relation applied outside its published range
// says so, and a Teff is given whenever its relation gives one inside the bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "common/numbers.h"
#include "johnson-geneva/quorvelkestUnit2.h"
#include "testutil.h"

using namespace quorvel;

namespace {

// The validity ranges of Ramirez & Melendez 2005, tables 4 (dwarfs) and 5 (giants), read
// from the transcription of the paper's tables (not from the program's own copy), by
// giant, colour and [Fe/H] bin (0: centre +0, ... 3: centre -3); lo > hi: no relation.
struct range {
    double lo = 1.0, hi = -1.0;
};
using ramirezranges = std::array<std::array<std::array<range, 4>, ubvcolourcount>, 2>;

ramirezranges readramirezranges() {
    const std::map<std::string, int> colours = {
        {"(B - V)", colourbv},     {"(V - R_{C})", colourvr}, {"(V - I_{C})", colourvi},
        {"(V - J_{2})", colourvj}, {"(V - H_{2})", colourvh}, {"(V - K_{2})", colourvk}};
    ramirezranges r{};
    std::ifstream in(std::string(QK_SOURCE_DIR) +
                     "/tests/johnson-geneva/data/ramirez2005_tables2-5.txt");
    EXPECT_TRUE(in) << "the transcription of the tables";
    int table = 0, colour = -1, rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Table ", 0) == 0) {
            table = line[6] - '0';
            continue;
        }
        if (table != 4 && table != 5) continue;
        std::string head = line;
        std::size_t at = 0;
        if (!line.empty() && line[0] != ' ') {
            // "(V - K_{2}) +0.0  0.896 3.360 ...": the colour, then the bin's centre.
            at = line.find_first_of("+-", line.find(')') + 1);
            const std::string name = line.substr(0, line.find(')') + 1);
            colour = colours.count(name) ? colours.at(name) : -1;
        }
        if (colour < 0) continue;
        std::istringstream fields(line.substr(at));
        double centre = 0.0, lo = 0.0, hi = 0.0;
        if (!(fields >> centre >> lo >> hi)) continue;
        const auto bin = static_cast<std::size_t>(std::lround(-centre));
        r[table == 5 ? 1 : 0][static_cast<std::size_t>(colour)][bin] = {lo, hi};
        ++rows;
    }
    EXPECT_EQ(rows, 47) << "6 colours x 4 bins x 2 tables, no dwarf V-I bin at -3";
    return r;
}

// The program's ranges for Bessel 1998 (docs/johnson.md): B-V 0.00-1.40, V-I 0.00-1.30,
// V-K 0.20-4.10, [Fe/H] -0.5 to +0.5 when known.
bool besselinside(int colour, float x, float feh) {
    if (feh != novalue && (feh < -0.5f || feh > 0.5f)) return false;
    if (colour == colourbv) return x >= 0.0f && x <= 1.40f;
    if (colour == colourvi) return x >= 0.0f && x <= 1.30f;
    return x >= 0.20f && x <= 4.10f;
}

// Whether a relation is applied inside its published range: the bins of the tables are
// -0.5 < [Fe/H] <= +0.5, -1.5 < [Fe/H] <= -0.5, -2.5 < [Fe/H] <= -1.5, -4 <= [Fe/H] <=
// -2.5; a colour at an end of its range, as typed, is inside.
bool inside(const ramirezranges& r, int calibration, int giant, int colour, float x, float feh) {
    if (calibration == calbessel1998) return besselinside(colour, x, feh);
    const long double f = feh;
    int bin = -1;
    if (f > -0.5L && f <= 0.5L) bin = 0;
    if (f > -1.5L && f <= -0.5L) bin = 1;
    if (f > -2.5L && f <= -1.5L) bin = 2;
    if (f >= -4.0L && f <= -2.5L) bin = 3;
    if (bin < 0) return false;
    const range b = r[static_cast<std::size_t>(giant)][static_cast<std::size_t>(colour)]
                     [static_cast<std::size_t>(bin)];
    return x >= static_cast<float>(b.lo) && x <= static_cast<float>(b.hi);
}

// The temperature a relation gives at a colour, before any check: calcubv alone.
float relationteff(int calibration, int giant, int colour, float x, float feh) {
    starUBVinfo s;
    initstarubv(s);
    s.calibration = calibration;
    s.giant = giant;
    s.feh = feh;
    ubvcolourvalue(s, colour) = x;
    calcubv(s);
    return ubvtemperature(s, colour);
}

bool hastext(const std::string& warnings, std::size_t n) {
    return warnings.find(genevawarningtexts[n]) != std::string::npos;
}

// The colours a calibration has relations for, in the order of the result columns.
std::vector<int> calibrationcolourlist(int calibration) {
    std::vector<int> list;
    for (int c = 0; c < ubvcolourcount; ++c) {
        if (calibrationcoloursubv(calibration) & (1u << static_cast<unsigned>(c))) {
            list.push_back(c);
        }
    }
    return list;
}

// A catalogue of scripts/make_catalogue.py, or "" when Debian's Python is not there.
std::string makecatalogue(const testutil::scratchdir& dir, const char* system, int n) {
    const std::string python = "/usr/bin/python3";
    if (!std::ifstream(python)) return {};
    const std::string path = (dir.path() / (std::string(system) + ".csv")).string();
    const std::string command = python + " " + QK_SOURCE_DIR + "/scripts/make_catalogue.py " +
                                std::to_string(n) + " " + path + " 11 --system=" + system;
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// The lines of a file, without their line ends.
std::vector<std::string> readlines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t at; (at = line.find(',', start)) != std::string::npos; start = at + 1) {
        fields.push_back(line.substr(start, at - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The number of a result field, or nothing for "NA".
std::optional<double> number(const std::string& field) {
    std::string t = field;
    t.erase(0, t.find_first_not_of(' '));
    if (t == "NA" || t.empty()) return std::nullopt;
    const auto v = parsenumber(t);
    EXPECT_TRUE(v.has_value()) << field;
    return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
}

// A magnitude of a star-file field as the file run reads it, or 9999.
float magnitude(const std::string& field) {
    const fieldvalue f = readnumericfield(field);
    return f.kind == fieldkind::number ? f.value : novalue;
}

// Whether a temperature is written "NA" by the rule of every result file: a number
// whose text (7.0) holds "9999", as 9998.8 K does.
bool writtenna(float teff) {
    return fixedformat(teff, 7, 0).find("9999") != std::string::npos;
}

// Checks one reduced Johnson star (the colours it was given, intrinsic, and its [Fe/H]).
void checkjohnsonstar(const ramirezranges& ranges, int calibration, int giant,
                      const std::array<float, ubvcolourcount>& colours, float feh, bool limited,
                      const std::array<std::optional<double>, ubvcolourcount>& teffs,
                      std::optional<double> logg, std::optional<double> teffcombined,
                      const std::string& warnings, const std::string& what) {
    bool beyond = false;
    for (int c : calibrationcolourlist(calibration)) {
        const auto i = static_cast<std::size_t>(c);
        const std::string at = what + " " + ubvcolournames[i];
        const std::optional<double> t = teffs[i];
        if (t) {
            EXPECT_TRUE(insideteffbounds(*t)) << at << " Teff " << *t;
        }
        const float x = colours[i];
        // Ramirez 2005 without [Fe/H], or a colour without a value: no relation applied.
        if (x == novalue || (calibration == calramirez2005 && feh == novalue)) {
            EXPECT_FALSE(t) << at;
            continue;
        }
        const bool outoflimits = limited && !insidelimitsubv(calibration, c, x);
        if (outoflimits) {
            EXPECT_FALSE(t) << at << ": outside the input limits";
            EXPECT_TRUE(hastext(warnings, gwlimits)) << at;
            continue;
        }
        const float raw = relationteff(calibration, giant, c, x, feh);
        if (raw != novalue && insideteffbounds(raw) && !writtenna(raw)) {
            ASSERT_TRUE(t) << at << ": the relation gives " << raw;
            EXPECT_NEAR(*t, raw, 0.5) << at;
        } else if (!writtenna(raw) || raw == novalue) {
            EXPECT_FALSE(t) << at << ": the relation gives " << raw;
            beyond = beyond || raw != novalue;
        }
        EXPECT_EQ(hastext(warnings, gwrangebv + i), !inside(ranges, calibration, giant, c, x, feh))
            << at << " = " << x << " at [Fe/H] " << feh << ": " << warnings;
    }
    if (beyond) {
        EXPECT_TRUE(hastext(warnings, gwteffbounds)) << what;
    }
    if (logg) {
        EXPECT_TRUE(insideloggbounds(*logg)) << what << " log g " << *logg;
    }
    if (teffcombined) {
        EXPECT_TRUE(insideteffbounds(*teffcombined)) << what;
    }
}

}  // namespace

// The file runs of the command line and the window over a random Johnson catalogue, with
// both calibrations, dwarfs and giants: the result lines checked field by field.
TEST(PhysicalBounds, JohnsonCatalogue) {
    testutil::scratchdir dir;
    const std::string input = makecatalogue(dir, "johnson", 3000);
    if (input.empty()) GTEST_SKIP() << "/usr/bin/python3 cannot run make_catalogue.py";
    const ramirezranges ranges = readramirezranges();
    std::vector<std::vector<std::string>> stars;  // the star lines of the input
    for (const std::string& line : readlines(input)) {
        if (!line.empty() && line[0] != '#' && line.rfind("Name,", 0) != 0) {
            stars.push_back(split(line));
        }
    }
    for (int calibration : {calbessel1998, calramirez2005}) {
        for (int giant : {0, 1}) {
            SCOPED_TRACE(std::to_string(calibration) + " giant " + std::to_string(giant));
            ubvfilesettings run;
            run.inputfile = input;
            run.outputfile = (dir.path() / "out.csv").string();
            run.calibration = calibration;
            run.giant = giant == 1;
            testutil::runlog log;
            ASSERT_EQ(processjohnsonfile(run, log.progress()).status, filerunstatus::done);
            const std::vector<std::string> lines = readlines(run.outputfile);
            ASSERT_EQ(lines.size(), stars.size() + 1);
            const std::vector<std::string> header = split(lines[0]);
            const auto column = [&header](const std::string& name) {
                for (std::size_t k = 0; k < header.size(); ++k) {
                    if (header[k] == name) return k;
                }
                ADD_FAILURE() << "no column " << name;
                return std::size_t{0};
            };
            const char* name = calibration == calbessel1998 ? "Bessel 1998" : "Ramirez 2005";
            for (std::size_t s = 0; s < stars.size(); ++s) {
                const std::vector<std::string> in = stars[s];
                const std::vector<std::string> out = split(lines[s + 1]);
                // The colours as the run forms them from the magnitudes (no E(B-V) here).
                std::array<float, 7> mags{};
                for (std::size_t m = 0; m < 7; ++m) mags[m] = magnitude(in[m + 1]);
                // B-V, V-R, V-I, V-J, V-H, V-K of B, V, R, I, J, H, K.
                const std::size_t pairs[ubvcolourcount][2] = {{0, 1}, {1, 2}, {1, 3},
                                                              {1, 4}, {1, 5}, {1, 6}};
                std::array<float, ubvcolourcount> colours{};
                std::array<std::optional<double>, ubvcolourcount> teffs{};
                for (int c = 0; c < ubvcolourcount; ++c) {
                    const auto i = static_cast<std::size_t>(c);
                    const float a = mags[pairs[i][0]], b = mags[pairs[i][1]];
                    colours[i] = a == novalue || b == novalue
                                     ? novalue
                                     : static_cast<float>(static_cast<long double>(a) - b);
                    const std::string teffcolumn =
                        std::string(name) + " Teff(" + ubvcolournames[i] + ")";
                    if (calibrationcoloursubv(calibration) & (1u << i)) {
                        teffs[i] = number(out[column(teffcolumn)]);
                    }
                }
                const fieldvalue f = in.size() > 9 ? readnumericfield(in[9]) : fieldvalue{};
                const float feh =
                    f.kind == fieldkind::number && f.value != novalue ? f.value : 0.0f;
                checkjohnsonstar(ranges, calibration, giant, colours, feh, true, teffs,
                                 number(out[column("logg")]),
                                 number(out[column("Teff (combined)")]), out[column("Warnings")],
                                 in[0]);
            }
        }
    }
}

// Stars drawn far outside every calibration, through the reduction itself: colours far
// beyond every range, [Fe/H] beyond every bin, some dereddened, with and without the
// input limits of the file runs.
TEST(PhysicalBounds, JohnsonStarsOutsideEveryCalibration) {
    const ramirezranges ranges = readramirezranges();
    std::mt19937 random(20270104u);
    const std::array<std::pair<float, float>, ubvcolourcount> spans = {{{-1.0f, 3.5f},
                                                                        {-0.5f, 3.5f},
                                                                        {-1.5f, 5.0f},
                                                                        {-1.0f, 7.0f},
                                                                        {-1.0f, 8.0f},
                                                                        {-1.0f, 11.0f}}};
    const auto uniform = [&random](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    int beyondbounds = 0, outsiderange = 0;
    for (int n = 0; n < 20000; ++n) {
        starUBVinfo star;
        initstarubv(star);
        resetgenevawarnings(star.warnings);
        star.calibration = n % 2 == 0 ? calbessel1998 : calramirez2005;
        star.giant = (n / 2) % 2;
        for (int c = 0; c < ubvcolourcount; ++c) {
            const auto i = static_cast<std::size_t>(c);
            if (uniform(0.0f, 1.0f) < 0.7f)
                ubvcolourvalue(star, c) = uniform(spans[i].first, spans[i].second);
        }
        star.feh = uniform(0.0f, 1.0f) < 0.8f ? uniform(-5.0f, 1.2f) : novalue;
        if (star.calibration == calbessel1998 && uniform(0.0f, 1.0f) < 0.5f) star.feh = novalue;
        star.ebv = uniform(0.0f, 1.0f) < 0.3f ? uniform(0.0f, 1.0f) : novalue;
        const bool limited = n % 3 == 0;
        reduceubv(star, limited);
        std::array<std::optional<double>, ubvcolourcount> teffs{};
        for (int c = 0; c < ubvcolourcount; ++c) {
            const float t = ubvtemperature(star, c);
            if (t != novalue) teffs[static_cast<std::size_t>(c)] = t;
        }
        const std::string warnings = genevawarningline(star.warnings);
        checkjohnsonstar(
            ranges, star.calibration, star.giant, star.colour0, star.feh, limited, teffs,
            star.logg == novalue ? std::nullopt : std::optional<double>(star.logg),
            star.teffcombined == novalue ? std::nullopt : std::optional<double>(star.teffcombined),
            warnings, "star " + std::to_string(n));
        beyondbounds += hastext(warnings, gwteffbounds) || hastext(warnings, gwloggbounds);
        outsiderange += star.outofrange != 0;
        if (HasFailure()) break;
    }
    EXPECT_GT(beyondbounds, 1000) << "the stars reach beyond the bounds";
    EXPECT_GT(outsiderange, 10000);
}

// The Geneva file run over a random catalogue, and stars drawn over the whole plane of
// the indices: every Teff and log g inside the physical bounds and the model grid (the
// engine does not extrapolate), an error only with its value, and every star reduced with
// an assumed [M/H] other than the grid's 0 says so.
TEST(PhysicalBounds, GenevaCatalogueAndStarsOverThePlane) {
    // errors: whether the errors can be told from the values (not so in a file, where a
    // value whose text holds "9999", as a log g of 3.99995, is written "NA").
    const auto check = [](double teff, double eteff, double logg, double elogg, double feh,
                          const std::string& warnings, const std::string& what, bool errors) {
        if (teff != genevanovalue) {
            EXPECT_TRUE(insideteffbounds(teff)) << what;
            EXPECT_GE(teff, genevagridteffmin) << what;
            EXPECT_LE(teff, genevagridteffmax) << what;
        }
        if (logg != genevanovalue) {
            EXPECT_TRUE(insideloggbounds(logg)) << what;
            EXPECT_GE(logg, genevagridloggmin) << what;
            EXPECT_LE(logg, genevagridloggmax) << what;
        }
        if (errors) {
            EXPECT_TRUE(eteff == genevanovalue || teff != genevanovalue) << what;
            EXPECT_TRUE(elogg == genevanovalue || logg != genevanovalue) << what;
        }
        const bool result = teff != genevanovalue || logg != genevanovalue;
        EXPECT_EQ(hastext(warnings, gwgridmetallicity), result && feh != 0.0) << what;
        EXPECT_FALSE(hastext(warnings, gwgridteff) || hastext(warnings, gwgridlogg)) << what;
    };

    testutil::scratchdir dir;
    const std::string input = makecatalogue(dir, "geneva", 3000);
    if (!input.empty()) {
        const std::string output = (dir.path() / "out.csv").string();
        testutil::runlog log;
        ASSERT_EQ(processgenevafile(input, output, log.progress()).status, filerunstatus::done);
        const std::vector<std::string> lines = readlines(output);
        ASSERT_GT(lines.size(), 2000u);
        int metallicity = 0;
        for (std::size_t k = 1; k < lines.size(); ++k) {
            const std::vector<std::string> f = split(lines[k]);
            ASSERT_GE(f.size(), 24u) << lines[k];
            const auto value = [&f](std::size_t i) { return number(f[i]).value_or(genevanovalue); };
            check(value(17), value(18), value(19), value(20), value(21), f[23], f[0], false);
            metallicity += hastext(f[23], gwgridmetallicity);
        }
        EXPECT_GT(metallicity, 500) << "[M/H] -1 and +1 among the stars";
    }

    std::mt19937 random(4091u);
    const auto uniform = [&random](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    int reduced = 0;
    for (int n = 0; n < 3000; ++n) {
        stargenevainfo s;
        initstargeneva(s);
        s.uband = uniform(0.3, 3.5);
        s.vband = uniform(-1.5, 1.5);
        s.b1band = uniform(0.6, 1.9);
        s.b2band = uniform(0.7, 1.7);
        s.v1band = uniform(-0.7, 2.0);
        s.gband = uniform(-0.7, 2.5);
        s.eb2v1 = uniform(0.0, 1.0) < 0.3 ? uniform(0.0, 0.4) : 0.0;
        s.feh = std::array<double, 4>{-1.0, 0.0, 1.0, -0.3}[static_cast<std::size_t>(n % 4)];
        reducegenevafilestar(s);
        check(s.teff, s.eteff, s.logg, s.elogg, s.feh, genevawarningline(s.warnings),
              "star " + std::to_string(n), true);
        reduced += s.teff != genevanovalue;
    }
    EXPECT_GT(reduced, 100) << "some of them land inside the grid";
}
