// The column vocabulary: quantities found among a table's columns, and the names, units,
// UCDs and texts of the result columns.
#include <gtest/gtest.h>

#include <array>
#include <string>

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
