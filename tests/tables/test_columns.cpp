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

// The quantities of each system as front ends see them: canonical names, which are
// required, the aliases looked for; no placeholder of an unread star-file field.
TEST(ColumnChoice, QuantitiesOfEachSystem) {
    auto find = [](tablesystem system, const std::string& name) -> const inputquantity* {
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
        const inputquantity* q = find(c.system, c.name);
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
    EXPECT_FALSE(mapcolumns(names, tablesystem::stromgren, "", "FITS table \"t.fits\"", mapping,
                            messages, error));
    columnchoice choice = lastcolumnchoice();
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
    ASSERT_TRUE(mapcolumns(names, tablesystem::stromgren, option, "t", mapping, messages, error))
        << error;
    EXPECT_EQ(mapping.fields[7].column, 5);   // field 8: c1
    EXPECT_EQ(mapping.fields[2].column, -1);  // field 3: e(V)
    EXPECT_FALSE(mapping.used[2]);
    EXPECT_FALSE(lastcolumnchoice().missing);
    EXPECT_EQ(column(lastcolumnchoice(), "c1"), 5);
    EXPECT_EQ(column(lastcolumnchoice(), "e_V"), -1);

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
        EXPECT_FALSE(mapcolumns(f.names, f.system, f.option, "t", mapping, messages, error));
        EXPECT_EQ(lastcolumnchoice().missing, f.missing);
        if (f.missing) {
            EXPECT_EQ(lastcolumnchoice().reason.find("--columns"), std::string::npos);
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
                                   mapping, messages, error))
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
    EXPECT_TRUE(lastcolumnchoice().columns.empty()) << "handed over, not kept";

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
