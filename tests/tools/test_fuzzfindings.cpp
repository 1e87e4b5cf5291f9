// Inputs found by the fuzz target fuzz_britesimbad (fuzz/findings/britesimbad-*): every
// distance BriteSimbad appends to a neighbour line is a finite number or, where it is
// not finite in single precision, no value ("NA").
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testutil.h"
#include "tools/catalogtools.h"

using namespace quorvel;

// Two right ascensions of +-2e37 rad: each converts to a finite single value
// (+-3.06e38), their difference does not, and "INF" was written as the distance.
TEST(FuzzFindings, BriteSimbadWritesNoInfiniteDistance) {
    testutil::scratchdir dir;
    std::filesystem::create_directories(dir.path() / "BRITE" / "simbad");
    dir.write("BRITE/simbad/temp.csv",
              "1,T,2e37,0,Star\n"
              "2,N,-2e37,0,Star\n"
              "number of objects: 2\n"
              "--------------------\n");
    britesimbadsettings set;
    set.britefolder = dir.path() / "BRITE";
    const auto r = britesimbad(set);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string expected = "1,T,2e37,0,Star,0\n2,N,-2e37,0,Star,NA\nnumber of objects: 2\n";
    EXPECT_EQ(testutil::readfile((dir.path() / "BRITE" / "simbad" / "BRITE_ID0001.csv").string()),
              expected);
    EXPECT_EQ(
        testutil::readfile((dir.path() / "BRITE" / "simbad" / "NRofPollution0001.csv").string()),
        expected + "--------------------\n");
}
