// What a result table (FITS, VOTable, ECSV, tab-separated) records of a Strömgren run.
#pragma once

#include "common/version.h"
#include "stromgren/filerun.h"
#include "tables/tableformat.h"

namespace quorvel {

// The header values of a Strömgren result table: program, system, calibration groups,
// error calculation and the methods chosen, and the warning texts (decoded into the
// WarningFlags bit mask).
tablesettings stromgrentablesettings(const filerunsettings& run);

}  // namespace quorvel
