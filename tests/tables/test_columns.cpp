// The column vocabulary: quantities found among a table's columns, and the names, units,
// UCDs and texts of the result columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tablefixture.h"
#include "tables/columns.h"

using namespace quorvel;
using namespace tablefixture;

TEST(TableReaders, GenevaColoursAndAssumedMetallicity) {
    testutil::scratchdir dir;
    const auto path = dir.write("gen.tsv",
                                "Name\tVmag\tU-B\tV-B\tB1-B\tB2-B\tV1-B\tG-B\n"
                                "Sirius\t-1.46\t1.409\t0.949\t0.888\t1.498\t1.656\t2.157\n");
    std::string error;
    auto reader = opentablereader(path, tablesystem::geneva, "", error);
    ASSERT_TRUE(reader) << error;
    row r;
    ASSERT_TRUE(reader->next(r));
    const std::array<std::string, 15> expected = {"Sirius", "1.409", "0.949", "0.888", "1.498",
                                                  "1.656",  "2.157", "",      "0",     "",
                                                  "",       "",      "",      "",      ""};
    EXPECT_EQ(r.field, expected);
    EXPECT_NE(joined(reader->mappingmessages()).find("[M/H]: no column, 0 assumed"),
              std::string::npos);
}

TEST(ResultColumns, CleanNamesUnitsAndUcds) {
    const auto cols = resultcolumns(stromgrenheader, tablesystem::stromgren);
    ASSERT_EQ(cols.size(), 39u);
    const struct {
        std::size_t index;
        const char* name;
        const char* unit;
        const char* ucd;
    } expected[] = {{0, "Name", "", "meta.id;meta.main"},
                    {3, "b_y", "mag", "phot.color;em.opt.B;em.opt.V"},
                    {16, "Eby", "mag", "phot.color.excess"},
                    {22, "r0", "pc", "pos.distance"},
                    {24, "Fe_H", "", "phys.abund.Fe"},
                    {26, "Mass", "solMass", "phys.mass"},
                    {27, "Radius", "solRad", "phys.size.radius"},
                    {30, "Teff_Ribas1997", "K", "phys.temperature.effective"},
                    {31, "e_Teff_Ribas1997", "K", "stat.error;phys.temperature.effective"},
                    {32, "logg_Ribas1997", "", "phys.gravity"},
                    {35, "e_Teff_Castelli1997", "K", "stat.error;phys.temperature.effective"},
                    {38, "WarningFlags", "", "meta.code.qual"}};
    for (const auto& e : expected) {
        EXPECT_EQ(cols[e.index].name, e.name);
        EXPECT_EQ(cols[e.index].unit, e.unit) << e.name;
        EXPECT_EQ(cols[e.index].ucd, e.ucd) << e.name;
    }
    EXPECT_TRUE(cols[11].text);
    EXPECT_FALSE(cols[12].text);

    const auto johnson = resultcolumns(
        "Name,B,V,R,I,J,H,K,B-V,V-R,V-I,V-J,V-H,V-K,Bessel 1998 Teff(B-V),Bessel 1998 Teff(V-I),"
        "Bessel 1998 Teff(V-K),logg,Radius,Spec. Type,Warnings,",
        tablesystem::johnson);
    EXPECT_EQ(johnson[14].name, "Teff_B_V_Bessel1998");
    EXPECT_EQ(johnson[17].name, "logg");
    const auto geneva = resultcolumns(
        "Name,U,V,B1,B2,V1,G,E(B2-V1),Spec. Type,d,m2,X,Y,Z,d(V1-G),pT,pG,Teff,e(Teff),logg,"
        "e(logg),Fe/H,e(Fe/H),Warnings,",
        tablesystem::geneva);
    EXPECT_EQ(geneva[7].name, "EB2V1");
    EXPECT_EQ(geneva[18].name, "e_Teff");
}

// The columns whose CSV names hold a blank or mean another thing in one system, and the
// units of the logarithms in each table syntax.
TEST(ResultColumns, CombinedTeffGenevaIndicesAndLogarithmicUnits) {
    const auto johnson = resultcolumns(
        "Name,B,V,R,I,J,H,K,B-V,V-R,V-I,V-J,V-H,V-K,Bessel 1998 Teff(B-V),Bessel 1998 Teff(V-I),"
        "Bessel 1998 Teff(V-K),logg,Radius,Spec. Type,Warnings,Teff (combined),e(Teff combined),",
        tablesystem::johnson);
    ASSERT_EQ(johnson.size(), 24u);
    EXPECT_EQ(johnson[21].name, "Teff_combined");
    EXPECT_EQ(johnson[21].unit, "K");
    EXPECT_EQ(johnson[21].ucd, "phys.temperature.effective");
    EXPECT_EQ(johnson[22].name, "e_Teff_combined");
    EXPECT_EQ(johnson[22].ucd, "stat.error;phys.temperature.effective");
    EXPECT_EQ(johnson[22].description, "Error of the combined Teff");
    EXPECT_EQ(johnson[2].description, "V magnitude");

    const auto geneva = resultcolumns(
        "Name,U,V,B1,B2,V1,G,E(B2-V1),Spec. Type,d,m2,X,Y,Z,d(V1-G),pT,pG,Teff,e(Teff),logg,"
        "e(logg),Fe/H,e(Fe/H),Warnings,",
        tablesystem::geneva);
    EXPECT_EQ(geneva[2].description, "Geneva [V-B]");
    EXPECT_EQ(geneva[2].ucd, "phot.color;em.opt.V;em.opt.B");
    EXPECT_EQ(geneva[21].name, "MH_assumed");
    EXPECT_NE(geneva[21].description.find("Assumed"), std::string::npos);
    EXPECT_EQ(geneva[22].name, "e_MH_assumed");

    const struct {
        const resultcolumn* column;
        const char* fits;
        const char* cds;
        const char* astropy;
    } units[] = {{&geneva[19], "", "[cm/s2]", "dex(cm/s2)"},
                 {&geneva[21], "", "[Sun]", "dex"},
                 {&geneva[17], "K", "K", "K"},
                 {&johnson[18], "solRad", "solRad", "solRad"},
                 {&geneva[11], "", "", ""}};
    for (const auto& e : units) {
        EXPECT_EQ(resultunit(*e.column, unitsyntax::fits), e.fits) << e.column->name;
        EXPECT_EQ(resultunit(*e.column, unitsyntax::cds), e.cds) << e.column->name;
        EXPECT_EQ(resultunit(*e.column, unitsyntax::astropy), e.astropy) << e.column->name;
    }
}

TEST(ResultColumns, TextsAreValidUtf8AndFitsTextsAscii) {
    resultcolumn name;
    name.csvname = "Name";
    resultcolumn region;
    region.csvname = "Region";
    const struct {
        const char* field;
        const resultcolumn* column;
        bool ascii;
        const char* expected;
    } cases[] = {{" Str\xC3\xB6mgren ", &name, false, "Str\xC3\xB6mgren"},
                 {"Str\xC3\xB6mgren", &name, true, "Str??mgren"},
                 {"Str\xF6mgren", &name, false, "Str?mgren"},  // Latin-1
                 {"NA", &region, false, ""},
                 {"NA", &name, false, "NA"}};
    for (const auto& c : cases) EXPECT_EQ(resulttext(c.field, *c.column, c.ascii), c.expected);
}

TEST(ColumnUnits, ScaledDecimalsAreTheExactProducts) {
    const unitscale milli{1, -3}, kilo{1, 3}, degree{36, 5}, none{};
    const struct {
        const char* text;
        unitscale scale;
        const char* expected;
    } cases[] = {
        {"12", milli, "0.012"},      // mmag to mag, m/s to km/s, uas to mas
        {"12.30", milli, "0.0123"},  // trailing zeros go
        {"-1.5", milli, "-0.0015"},  // sign kept
        {"+5", milli, "0.005"},      // a leading + as the star files take it
        {"\xE2\x88\x92"
         "3",
         milli, "-0.003"},       // the Unicode minus
        {" 0.5 ", kilo, "500"},  // arcsec to mas
        {"0.010", kilo, "10"},
        {"0.0105", kilo, "10.5"},
        {"123456789.123456789", milli, "123456.789123456789"},  // no digit lost
        {"1.2e-2", kilo, "12"},                                 // exponent written out first
        {"12:", milli, "0.012"},                                // a flag after the number
        {"\"7.5\"", milli, "0.0075"},                           // quotes around it
        {"0", milli, "0"},
        {"-0.0", kilo, "-0"},
        {"0.0001", degree, "360"},  // deg to mas: times 3.6e6
        {"2.5", degree, "9000000"},
        {"-0.00000125", degree, "-4.5"},
        {"", milli, ""},        // no value stays no value
        {"n/a", milli, "n/a"},  // no digit: no value, as the text was
        {"7,4", milli, "7,4"},  // not one number: not a number, as it was
        {"5.6.5", kilo, "5.6.5"},
        {"1.50", none, "1.50"},  // identity: the text itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scaleddecimal(c.text, c.scale), c.expected) << c.text;
    }
}

namespace {

// A Strömgren table of two stars in the given units: a FITS binary table (TUNITn), a
// VOTable (unit) or a VizieR tab-separated table (units line), with the values given as
// texts for each unit set. Columns: Star, Vmag, e_Vmag, b-y, m1, c1, Plx, e_Plx, vsini, RAdeg.
struct unitset {
    const char* units[10];
    const char* values[2][10];
};

std::string unitfits(const unitset& u) {
    std::vector<fitscolumn> cols = {{"Star", 'A', 8, {}, {}, ""},    {"Vmag", 'E', 1, {}, {}, ""},
                                    {"e_Vmag", 'E', 1, {}, {}, ""},  {"b-y", 'E', 1, {}, {}, ""},
                                    {"m1", 'D', 1, {}, {}, ""},      {"c1", 'D', 1, {}, {}, ""},
                                    {"Plx", 'D', 1, {}, {}, ""},     {"e_Plx", 'E', 1, {}, {}, ""},
                                    {"vsini", 'J', 1, {}, {}, "-1"}, {"RAdeg", 'D', 1, {}, {}, ""}};
    for (const auto& row : u.values) {
        cols[0].texts.push_back(row[0]);
        for (std::size_t c = 1; c < cols.size(); ++c) cols[c].numbers.push_back(std::stod(row[c]));
    }
    // The table header with a TUNITn card for each unit before its END, padded anew.
    const std::string fits = makefits(cols, 2);
    const std::string end = std::string("END").append(77, ' ');
    std::size_t at = 2880;
    while (fits.compare(at, 80, end) != 0) at += 80;
    std::string header = fits.substr(2880, at - 2880);
    for (std::size_t c = 0; c < cols.size(); ++c) {
        if (*u.units[c])
            header += testutil::fitscard("TUNIT" + std::to_string(c + 1),
                                         testutil::fitsquoted(u.units[c]));
    }
    header += end;
    testutil::fitspad(header, ' ');
    return fits.substr(0, 2880) + header + fits.substr((at / 2880 + 1) * 2880);
}

const char* const unitnames[10] = {"Star", "Vmag", "e_Vmag", "b-y",   "m1",
                                   "c1",   "Plx",  "e_Plx",  "vsini", "RAdeg"};

std::string unitvot(const unitset& u) {
    static const char* types[10] = {"char",   "float",  "float", "float", "double",
                                    "double", "double", "float", "int",   "double"};
    std::string t = "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE>";
    for (int c = 0; c < 10; ++c) {
        t += std::string("<FIELD name=\"") + unitnames[c] + "\" datatype=\"" + types[c] + "\"" +
             (c == 0 ? " arraysize=\"*\"" : "") +
             (*u.units[c] ? std::string(" unit=\"") + u.units[c] + "\"" : "") + "/>";
    }
    t += "<DATA><TABLEDATA>";
    for (const auto& row : u.values) {
        t += "<TR>";
        for (const char* v : row) t += std::string("<TD>") + v + "</TD>";
        t += "</TR>";
    }
    return t + "</TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n";
}

std::string unittsv(const unitset& u) {
    std::string t = "#\n# VizieR Astronomical Server\n";
    for (int line = 0; line < 3; ++line) {
        for (int c = 0; c < 10; ++c) {
            t += c ? "\t" : "";
            t += line == 0 ? unitnames[c] : line == 1 ? u.units[c] : "-----";
        }
        t += "\n";
    }
    for (const auto& row : u.values) {
        for (int c = 0; c < 10; ++c) t += std::string(c ? "\t" : "") + row[c];
        t += "\n";
    }
    return t;
}

// The same two stars in the reduction's units without units, in them with units, and in
// other units.
const unitset plain = {
    {"", "", "", "", "", "", "", "", "", ""},
    {{"HD 1", "5.65", "0.012", "0.123", "0.2", "0.9", "10.5", "0.36", "120", "10.5"},
     {"HD 2", "7.1", "0.0035", "0.3", "0.15", "0.4", "2.25", "0.125", "15", "11"}}};
const unitset ownunits = {
    {"", "mag", "mag", "mag", "mag", "mag", "mas", "mas", "km/s", "deg"},
    {{"HD 1", "5.65", "0.012", "0.123", "0.2", "0.9", "10.5", "0.36", "120", "10.5"},
     {"HD 2", "7.1", "0.0035", "0.3", "0.15", "0.4", "2.25", "0.125", "15", "11"}}};
const unitset otherunits = {
    {"", "mag", "mmag", "mag", "mag", "mag", "arcsec", "uas", "m/s", "deg"},
    {{"HD 1", "5.65", "12", "0.123", "0.2", "0.9", "0.0105", "360", "120000", "10.5"},
     {"HD 2", "7.1", "3.5", "0.3", "0.15", "0.4", "0.00225", "125", "15000", "11"}}};
const unitset degrees = {
    {"", "mag", "mag", "mag", "mag", "mag", "deg", "10**-6 arcsec", "km s-1", "deg"},
    {{"HD 1", "5.65", "0.012", "0.123", "0.2", "0.9", "0.0000125", "360", "120", "10.5"},
     {"HD 2", "7.1", "0.0035", "0.3", "0.15", "0.4", "0.000000625", "125", "15", "11"}}};

}  // namespace

TEST(ColumnUnits, TablesInOtherUnitsGiveTheFieldsOfTheReductionsUnits) {
    // For each format, the stars of the tables in mmag, arcsec, uas and m/s are the fields
    // of the same stars in mag, mas and km/s, with or without the units written; the
    // mapping says which columns are converted; the values of a table in the reduction's
    // own units still go to the run without their texts (FITS), converted ones not.
    testutil::scratchdir dir;
    const struct {
        const char* file;
        std::string (*make)(const unitset&);
    } formats[] = {{"u.fits", unitfits}, {"u.vot", unitvot}, {"u.tsv", unittsv}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.file);
        std::vector<row> rows[3];
        std::string messages[3];
        bool numbers[3] = {};
        const unitset* sets[3] = {&plain, &ownunits, &otherunits};
        for (int s = 0; s < 3; ++s) {
            const auto path = dir.write(std::to_string(s) + format.file, format.make(*sets[s]));
            std::string error;
            auto reader = opentablereader(path, tablesystem::stromgren, "", error);
            ASSERT_TRUE(reader) << error;
            rows[s] = readall(*reader);
            EXPECT_EQ(reader->error(), "");
            messages[s] = joined(reader->mappingmessages());
            numbers[s] = reader->readsnumbers();
        }
        ASSERT_EQ(rows[0].size(), 2u);
        EXPECT_EQ(rows[0][0][3], "0.012");
        EXPECT_EQ(rows[0][1][14], "0.125");
        for (int s = 1; s < 3; ++s) {
            for (std::size_t r = 0; r < 2; ++r) EXPECT_EQ(rows[s][r].field, rows[0][r].field);
        }
        // The same mapping (but for the first line, which names the file).
        EXPECT_EQ(messages[1].substr(messages[1].find('\n')),
                  messages[0].substr(messages[0].find('\n')));
        for (const char* part : {"e_V <- column \"e_Vmag\" (mmag, converted to mag)",
                                 "Plx <- column \"Plx\" (arcsec, converted to mas)",
                                 "e_Plx <- column \"e_Plx\" (uas, converted to mas)",
                                 "vsini <- column \"vsini\" (m/s, converted to km/s)"}) {
            EXPECT_NE(messages[2].find(part), std::string::npos) << messages[2];
        }
        EXPECT_EQ(numbers[1], numbers[0]);
        EXPECT_FALSE(numbers[2]);
    }
    // Degrees: the exact products of the decimal texts (3.6e6 mas per degree); a unit with
    // a power of ten before it, as astropy writes uas in FITS; km/s as FITS writes it.
    testutil::scratchdir more;
    std::string error;
    auto reader =
        opentablereader(more.write("d.tsv", unittsv(degrees)), tablesystem::stromgren, "", error);
    ASSERT_TRUE(reader) << error;
    const auto rows = readall(*reader);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][13], "45");
    EXPECT_EQ(rows[1][13], "2.25");
    EXPECT_EQ(rows[0][14], "0.36");
    EXPECT_EQ(rows[1][14], "0.125");
    EXPECT_EQ(rows[0][15], "120");
}

TEST(ColumnUnits, UnknownAndIncompatibleUnitsAreRefusedByColumn) {
    // A unit that is not known, or that is not one of the quantity the column feeds, stops
    // the reading with a message naming the table, the column and the unit; the units of
    // columns that are not read, and of text columns, are not looked at.
    testutil::scratchdir dir;
    const struct {
        int column;
        const char* unit;
        const char* message;  // empty: read
    } cases[] = {
        {2, "furlong",
         "column \"e_Vmag\" has the unit \"furlong\", which is not a unit this program reads "
         "for a magnitude (units read: mag, mmag)"},
        {6, "mag",
         "column \"Plx\" has the unit \"mag\", a unit of a magnitude, not of a parallax (units "
         "read: mas, arcsec, uas, deg)"},
        {1, "mas",
         "column \"Vmag\" has the unit \"mas\", a unit of a parallax, not of a magnitude"},
        {8, "mas",
         "column \"vsini\" has the unit \"mas\", a unit of a parallax, not of a velocity (units "
         "read: km/s, m/s)"},
        {3, "dex", "column \"b-y\" has the unit \"dex\""},
        {9, "furlong", ""},  // RAdeg is not read
        {0, "furlong", ""},  // the name is a text
        {2, "---", ""},      // VizieR's no unit
        {2, "MAG", ""},      // any case
        {8, "km.s**-1", ""},
        {8, "km / s", ""},
        {2, "10-3mag", ""},
        {7, "10^(-6) arcsec", ""},
        {2, "10**-3 furlong", "column \"e_Vmag\" has the unit \"10**-3 furlong\", which is not"},
    };
    const struct {
        const char* file;
        const char* what;
        std::string (*make)(const unitset&);
    } formats[] = {{"u.fits", "FITS table", unitfits},
                   {"u.vot", "VOTable", unitvot},
                   {"u.tsv", "tab-separated table", unittsv}};
    for (const auto& format : formats) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(format.file) + " " + unitnames[c.column] + " " + c.unit);
            unitset u = plain;
            u.units[c.column] = c.unit;
            const auto path = dir.write(format.file, format.make(u));
            std::string error;
            auto reader = opentablereader(path, tablesystem::stromgren, "", error);
            if (*c.message == '\0') {
                ASSERT_TRUE(reader) << error;
                EXPECT_EQ(readall(*reader).size(), 2u);
                continue;
            }
            // The VOTable reader finds the fields as it parses: its error comes with the rows.
            if (reader) {
                EXPECT_TRUE(readall(*reader).empty());
                error = reader->error();
            }
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            EXPECT_NE(error.find(std::string(format.what) + " \"" + path + "\""), std::string::npos)
                << error;
        }
    }
}

TEST(ColumnMapping, JohnsonReddeningColumnPerStarAndColoursInMmag) {
    // A Johnson table's E(B-V) column is the star file's column 11, read per star (an empty
    // cell: the run's value); without one the mapping says the run's value is used.
    testutil::scratchdir dir;
    for (const char* name : {"E(B-V)", "EBV", "E_B-V_", "e(b-v)", "E(B\xE2\x88\x92V)"}) {
        SCOPED_TRACE(name);
        const auto path = dir.write("r.tsv", std::string("Name\tVmag\tB-V\t") + name +
                                                 "\nA\t5.00\t0.65\t0.12\nB\t6.00\t0.5\t\n");
        std::string error;
        auto reader = opentablereader(path, tablesystem::johnson, "", error);
        ASSERT_TRUE(reader) << error;
        const auto rows = readall(*reader);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][11], "0.12");
        EXPECT_EQ(rows[1][11], "");
        EXPECT_NE(joined(reader->mappingmessages()).find(std::string("E(B-V) <- column \"") + name),
                  std::string::npos);
    }
    // Without the column; a colour in mmag gives the magnitude of the colour in mag.
    const auto path = dir.write("n.tsv",
                                "Name\tVmag\tB-V\tV-K\n\tmag\tmmag\tmag\n---\t---\t---\t---\n"
                                "A\t5.00\t650\t1.5\n");
    std::string error;
    auto reader = opentablereader(path, tablesystem::johnson, "", error);
    ASSERT_TRUE(reader) << error;
    const auto rows = readall(*reader);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][2], "5.65");
    EXPECT_EQ(rows[0][8], "3.50");
    EXPECT_EQ(rows[0][11], "");
    const std::string messages = joined(reader->mappingmessages());
    EXPECT_NE(messages.find("B <- \"Vmag\" + \"B-V\" (mmag, converted to mag)"), std::string::npos)
        << messages;
    EXPECT_NE(messages.find("E(B-V): no column, the run's E(B-V) (--ebv) for every star"),
              std::string::npos)
        << messages;
}

// The quantities of each system as front ends see them: canonical names, which are
// required, the aliases looked for; no placeholder of an unread star-file field.
TEST(ColumnChoice, QuantitiesOfEachSystem) {
    auto find = [](tablesystem system, const std::string& name) -> const quantityinfo* {
        for (const auto& q : tablequantities(system)) {
            if (q.name == name) return &q;
        }
        return nullptr;
    };
    const struct {
        tablesystem system;
        const char* name;
        bool required;
        const char* alias;
    } cases[] = {{tablesystem::stromgren, "V", true, "Vmag"},
                 {tablesystem::stromgren, "c1", true, "c_1"},
                 {tablesystem::stromgren, "Hb", false, "beta"},
                 {tablesystem::stromgren, "e_Plx", false, "e_Plx"},
                 {tablesystem::johnson, "V", true, "Vmag"},
                 {tablesystem::johnson, "B-V", false, "(B-V)"},
                 {tablesystem::geneva, "G", true, "G-B"},
                 {tablesystem::geneva, "[M/H]", false, "[Fe/H]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const quantityinfo* q = find(c.system, c.name);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->required, c.required);
        EXPECT_NE(std::find(q->aliases.begin(), q->aliases.end(), c.alias), q->aliases.end());
    }
    for (tablesystem s : {tablesystem::stromgren, tablesystem::johnson, tablesystem::geneva}) {
        EXPECT_EQ(find(s, "unused"), nullptr);
        EXPECT_EQ(tablequantities(s).front().name, "Name");
    }
    EXPECT_EQ(tablequantities(tablesystem::stromgren).size(), 15u);
}

// The choice a mapping records: the table's columns, each quantity with the column found
// for it, and for a missing column a reason that names no option while the error keeps
// the command line's hint; the choice's own option text maps the columns back, "(none)"
// included.
TEST(ColumnChoice, MappingRecordsTheChoiceAndTakesItBack) {
    const std::vector<std::string> names = {"Star", "Vmag", "e_Vmag", "b-y", "m1", "c_one", "beta"};
    columnmapping mapping;
    std::vector<std::string> messages;
    std::string error;
    columnchoice choice;
    EXPECT_FALSE(mapcolumns(names, tablesystem::stromgren, "", "FITS table \"t.fits\"", mapping,
                            messages, error, &choice));
    EXPECT_EQ(choice.table, "FITS table \"t.fits\"");
    EXPECT_EQ(choice.columns, names);
    ASSERT_EQ(choice.quantities.size(), tablequantities(tablesystem::stromgren).size());
    auto column = [](const columnchoice& c, const std::string& quantity) {
        for (const auto& q : c.quantities) {
            if (q.name == quantity) return q.column;
        }
        return -99;
    };
    const struct {
        const char* quantity;
        int column;
    } found[] = {{"Name", 0}, {"V", 1},   {"e_V", 2}, {"b-y", 3},
                 {"m1", 4},   {"c1", -1}, {"Hb", 6},  {"Plx", -1}};
    for (const auto& f : found) EXPECT_EQ(column(choice, f.quantity), f.column) << f.quantity;
    EXPECT_TRUE(choice.missing);
    EXPECT_EQ(choice.reason.find("--columns"), std::string::npos) << choice.reason;
    EXPECT_NE(choice.reason.find("no column for c1"), std::string::npos) << choice.reason;
    EXPECT_EQ(error, choice.reason + "; name it with --columns c1=COLUMN");

    // c1 from "c_one", and e_V left without a column although its name is known.
    for (auto& q : choice.quantities) {
        if (q.name == "c1") q.column = 5;
        if (q.name == "e_V") q.column = -1;
    }
    const std::string option = columnsoptiontext(choice, error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(option.rfind("Name=Star,V=Vmag,e_V=,b-y=b-y,", 0), 0u) << option;
    columnchoice again;
    ASSERT_TRUE(
        mapcolumns(names, tablesystem::stromgren, option, "t", mapping, messages, error, &again))
        << error;
    EXPECT_EQ(mapping.fields[7].column, 5);   // field 8: c1
    EXPECT_EQ(mapping.fields[2].column, -1);  // field 3: e(V)
    EXPECT_FALSE(mapping.used[2]);
    EXPECT_FALSE(again.missing);
    EXPECT_EQ(column(again, "c1"), 5);
    EXPECT_EQ(column(again, "e_V"), -1);

    // Failures that choosing columns mends, and one that it does not.
    const struct {
        const char* what;
        std::vector<std::string> names;
        tablesystem system;
        const char* option;
        bool missing;
    } failures[] = {
        {"required quantity set to none", names, tablesystem::stromgren, "V=", true},
        {"Johnson V alone", {"Name", "Vmag"}, tablesystem::johnson, "", true},
        {"unknown quantity", names, tablesystem::stromgren, "c9=c_one", false},
        {"no such column", names, tablesystem::stromgren, "c1=c_two", false},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        columnchoice failed;
        EXPECT_FALSE(
            mapcolumns(f.names, f.system, f.option, "t", mapping, messages, error, &failed));
        EXPECT_EQ(failed.missing, f.missing);
        if (f.missing) {
            EXPECT_EQ(failed.reason.find("--columns"), std::string::npos);
        }
    }

    // Columns the option text cannot name: the reader would find another column (an
    // earlier one of the same name in another case or with blanks) or none.
    const struct {
        std::vector<std::string> names;
        int column;  // chosen for V
        bool named;
    } namings[] = {{{"Vmag", "vmag"}, 1, false},     {{"Vmag", " Vmag "}, 1, false},
                   {{"x", "a,b"}, 1, false},         {{"x", " "}, 1, false},
                   {{"Vmag", "vmag", "x"}, 0, true}, {{"V=1", "x"}, 0, true}};
    for (const auto& n : namings) {
        columnchoice c;
        c.table = "t";
        c.columns = n.names;
        c.quantities = {{"V", true, n.column}};
        const std::string text = columnsoptiontext(c, error);
        SCOPED_TRACE(n.names[static_cast<std::size_t>(n.column)]);
        EXPECT_EQ(error.empty(), n.named) << error;
        EXPECT_EQ(text.empty(), !n.named) << text;
        if (n.named) {
            ASSERT_TRUE(mapcolumns(n.names, tablesystem::stromgren, text + ",b-y=x,m1=x,c1=x", "t",
                                   mapping, messages, error, nullptr))
                << error;
            EXPECT_EQ(mapping.fields[1].column, n.column);
        }
    }
}

// The table reader maker hands the choice back: filled for a table read up to its
// columns (a failed one too), empty for a star file.
TEST(ColumnChoice, TableReaderHandsBackTheChoice) {
    testutil::scratchdir dir;
    auto cols = stromgrencolumns();
    const auto named = dir.write("c1.fits", makefits(cols, 3));
    for (auto& c : cols) {
        if (c.name == "c1") c.name = "c_one";
    }
    const auto other = dir.write("cone.fits", makefits(cols, 3));
    const auto csv = dir.write("stars.csv", "h\nVega,0.03,,0.004,,0.157,,1.089,,2.903,,,,,\n");

    std::string error;
    columnchoice choice;
    EXPECT_FALSE(opentablereader(other, tablesystem::stromgren, "", error, choice));
    EXPECT_TRUE(choice.missing);
    EXPECT_EQ(choice.columns.size(), cols.size());
    EXPECT_NE(choice.table.find("cone.fits"), std::string::npos);

    choice.quantities[7].column = 5;  // c1: "c_one"
    ASSERT_EQ(choice.quantities[7].name, "c1");
    auto reader = opentablereader(other, tablesystem::stromgren, columnsoptiontext(choice, error),
                                  error, choice);
    ASSERT_TRUE(reader) << error;
    EXPECT_FALSE(choice.missing);
    auto direct = opentablereader(named, tablesystem::stromgren, "", error);
    ASSERT_TRUE(direct) << error;
    EXPECT_EQ(readall(*reader).size(), 3u);
    const auto rows = readall(*direct);
    reader = opentablereader(other, tablesystem::stromgren, "c1=c_one", error, choice);
    ASSERT_TRUE(reader);
    const auto chosen = readall(*reader);
    ASSERT_EQ(chosen.size(), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(chosen[k].field, rows[k].field);

    EXPECT_FALSE(opentablereader(csv, tablesystem::stromgren, "", error, choice));
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(choice.columns.empty() && choice.quantities.empty());
}

// Every reader records the mapping of its columns in the choice it is given, the readers of
// uncompressed copies too; a choice stays that of its own table when another table is
// opened after it, and a mapping made again from a choice's own columns and table name
// into that choice keeps them.
TEST(ColumnChoice, EveryReaderHandsBackItsTablesChoice) {
    testutil::scratchdir dir;
    auto cols = stromgrencolumns();
    for (auto& c : cols) {
        if (c.name == "c1") c.name = "c_one";
    }
    auto renamed = [](std::string text) {
        for (auto at = text.find("c1"); at != std::string::npos; at = text.find("c1", at))
            text.replace(at, 2, "c_one");
        return text;
    };
    const std::string ecsv =
        "# %ECSV 1.0\n# ---\n# datatype:\n# - {name: Name, datatype: string}\n"
        "# - {name: V, datatype: float64}\n# - {name: b-y, datatype: float64}\n"
        "# - {name: m1, datatype: float64}\n# - {name: c_one, datatype: float64}\n"
        "Name V b-y m1 c_one\nx 5.5 0.25 0.2 0.9\n";
    const struct {
        const char* file;
        std::string bytes;
        const char* what;  // how the messages name the table
    } tables[] = {
        {"t.fits", makefits(cols, 3), "FITS table"},
        {"t.fits.gz", testutil::gzipstored(makefits(cols, 3)), "FITS table"},
        {"t.vot", renamed(stromgrenvot("x")), "VOTable"},
        {"t.tsv", renamed(stromgrentsv("x")), "tab-separated table"},
        {"t.tsv.gz", testutil::gzipstored(renamed(stromgrentsv("x"))), "tab-separated table"},
        {"t.ecsv", ecsv, "ECSV table"},
        {"t.csv", "Name,b-y,V,m1,c_one\nx,0.25,5.5,0.2,0.9\n", "comma-separated table"},
    };
    const auto other = dir.write("other.tsv", stromgrentsv("y"));
    for (const auto& t : tables) {
        SCOPED_TRACE(t.file);
        const auto path = dir.write(t.file, t.bytes);
        std::string error;
        columnchoice choice;
        EXPECT_FALSE(opentablereader(path, tablesystem::stromgren, "", error, choice));
        EXPECT_TRUE(choice.missing);
        EXPECT_EQ(choice.table, std::string(t.what) + " \"" + path + "\"");
        const auto cone =
            static_cast<int>(std::find(choice.columns.begin(), choice.columns.end(), "c_one") -
                             choice.columns.begin());
        ASSERT_LT(cone, static_cast<int>(choice.columns.size()));
        EXPECT_EQ(error, choice.reason + "; name it with --columns c1=COLUMN");

        // Another table opened, with or without a choice of its own.
        const columnchoice before = choice;
        columnchoice second;
        ASSERT_TRUE(opentablereader(other, tablesystem::stromgren, "", error, second)) << error;
        ASSERT_TRUE(opentablereader(other, tablesystem::stromgren, "", error)) << error;
        EXPECT_FALSE(second.missing);
        EXPECT_EQ(choice.table, before.table);
        EXPECT_EQ(choice.columns, before.columns);
        EXPECT_TRUE(choice.missing);

        auto reader = opentablereader(path, tablesystem::stromgren, "c1=c_one", error, choice);
        ASSERT_TRUE(reader) << error;
        EXPECT_FALSE(choice.missing);
        ASSERT_EQ(choice.quantities[7].name, "c1");
        EXPECT_EQ(choice.quantities[7].column, cone);
    }

    columnchoice choice;
    columnmapping mapping;
    std::vector<std::string> messages;
    std::string error;
    const std::vector<std::string> names = {"Name", "V", "b-y", "m1", "c_one"};
    EXPECT_FALSE(
        mapcolumns(names, tablesystem::stromgren, "", "t", mapping, messages, error, &choice));
    ASSERT_TRUE(mapcolumns(choice.columns, tablesystem::stromgren, "c1=c_one", choice.table,
                           mapping, messages, error, &choice))
        << error;
    EXPECT_EQ(choice.columns, names);
    EXPECT_EQ(choice.table, "t");
    EXPECT_EQ(messages.front(), "Reading t:");
}
