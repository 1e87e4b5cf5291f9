// ECSV star tables (astropy's Enhanced Character Separated Values, versions 0.9 and 1.0):
// the YAML header read by a YAML parser (yaml-cpp) for each column's name, unit and
// datatype and the delimiter (a comma or a blank), then the rows read by the column names.
#pragma once

#include <memory>
#include <string>

#include "common/records.h"
#include "tables/columns.h"

namespace quorvel {

// The reader of an ECSV star table, given the file open for reading at its start (fd; the
// reader closes it, also when it fails) and the name for the messages. Columns are found
// by name as in the other tables; an empty field, "nan" and a value its mask column
// (NAME.mask, as astropy writes a masked column with serialize_method="data_mask") marks
// are no value. nullptr with error set (naming the file) when the header is not ECSV or
// not valid YAML, names other columns than its column-name line, or lacks a required
// quantity. The mapping of its columns goes to *choice (nullptr: not wanted), a failed one
// too.
std::unique_ptr<tablereader> openecsvreader(int fd, const std::string& path, tablesystem system,
                                            const std::string& columnsoption, std::string& error,
                                            columnchoice* choice);

}  // namespace quorvel
