// What a result table (FITS, VOTable, ECSV, tab-separated) records of a Johnson or a
// Geneva run.
#pragma once

#include "johnson-geneva/johnsonfilerun.h"
#include "tables/tableformat.h"

namespace quorvel {

// The header values of a Johnson result table (program, system, calibration, dwarf or
// giant relations) and its warning texts (genevawarningtexts: bit n for warning n).
tablesettings johnsontablesettings(const ubvfilesettings& run);

// The header values of a Geneva result table and its warning texts.
tablesettings genevatablesettings();

}  // namespace quorvel
