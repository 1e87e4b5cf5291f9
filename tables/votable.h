// VOTables: star tables read from TABLEDATA, BINARY or BINARY2 serialisations, and result
// tables written as TABLEDATA.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/records.h"
#include "tables/columns.h"

namespace quorvel {

// The reader of a VOTable star table, given the file opened by its name as the user gave it
// (fd, open for reading; the reader closes it, also when it fails) and that name for the
// messages. nullptr with error set (naming the file) when the table cannot be read. The
// mapping of its columns goes to *choice (nullptr: not wanted), a failed one too.
std::unique_ptr<tablereader> openvotablereader(int fd, const std::string& path, tablesystem system,
                                               const std::string& columnsoption, std::string& error,
                                               columnchoice* choice);

// The elements an arraysize gives a FIELD ("8", "*", "10*", "3x2", "3x*"): count, the product
// of its fixed sizes (1 for an empty arraysize), and variable when it ends in "*" (the
// count is then read from each value). False for any other text and for a product beyond
// 64 bits.
bool votablearraysize(std::string_view arraysize, std::uint64_t& count, bool& variable);

// A writer of a VOTable result table (not yet attached to an output): the settings as
// PARAMs, a FIELD with unit, UCD and description for each column, the rows as TABLEDATA.
std::unique_ptr<tablewriter> makevotablewriter(tablesystem system, const tablesettings& settings);

}  // namespace quorvel
