// ECSV result tables.
#include <gtest/gtest.h>

#include <string>

#include "tablefixture.h"
#include "tables/ecsv.h"

using namespace quorvel;
using namespace tablefixture;

TEST(EcsvWriter, YamlHeaderWithUnitsUcdsAndMetaThenQuotedTexts) {
    testutil::scratchdir dir;
    std::string text;
    // A fatal assertion inside the helper returns only from the helper; this wrapper ends the test
    // too, so the searches below never run on a text left unfilled.
    ASSERT_NO_FATAL_FAILURE(writeonestar(dir, "r.ecsv", tableformat::ecsv, text));
    // Each part is searched for on its own, so neither their order nor the text between them is
    // checked. The star's name holds the delimiter, a comma, and so must appear in quotes.
    for (const char* part :
         {"# %ECSV 1.0\n# ---\n# delimiter: ','\n",
          "# - {name: Teff_Ribas1997, unit: 'K', datatype: float64, description: 'Effective "
          "temperature (Ribas1997)', meta: {ucd: 'phys.temperature.effective'}}",
          "# - {calibrations: 'ribas,castelli'}", "\"alpha CMa, Sirius\",5.6500,,0.1230,",
          ",9500,,4.0000,,9600,200,4.1000,0.1000,6\n"}) {
        EXPECT_NE(text.find(part), std::string::npos) << "r.ecsv: " << part << "\n" << text;
    }
}
