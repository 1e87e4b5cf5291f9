// Tab-separated tables: star tables read by their header names (a VizieR units line and
// line of dashes after the names skipped), and result tables written with the settings
// and units as comment lines.
#pragma once

#include <memory>
#include <string>

#include "common/records.h"
#include "tables/columns.h"

namespace quorvel {

// The reader of a tab-separated star table, given the file opened by its name as the user
// gave it (fd, open for reading; the reader closes it, also when it fails) and that name
// for the messages. nullptr with error set (naming the file) when the table cannot be read.
// The mapping of its columns goes to *choice (nullptr: not wanted), a failed one too.
std::unique_ptr<tablereader> opentsvreader(int fd, const std::string& path, tablesystem system,
                                           const std::string& columnsoption, std::string& error,
                                           columnchoice* choice);

// A writer of a tab-separated result table (not yet attached to an output).
std::unique_ptr<tablewriter> maketsvwriter(tablesystem system, const tablesettings& settings);

}  // namespace quorvel
