// ECSV result tables (the Enhanced Character Separated Values of astropy, version 1.0): a
// YAML header giving each column's name, unit, datatype, description and UCD, and the
// settings as meta, then the rows as comma-separated values.
#pragma once

#include <memory>

#include "common/records.h"
#include "tables/columns.h"

namespace quorvel {

// A writer of an ECSV result table (not yet attached to an output).
std::unique_ptr<tablewriter> makeecsvwriter(tablesystem system, const tablesettings& settings);

}  // namespace quorvel
