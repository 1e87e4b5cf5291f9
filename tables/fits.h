// FITS tables: star tables read from a binary (or ASCII) table extension, plain or
// gzip-compressed, and result tables written as a binary table.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/records.h"
#include "tables/columns.h"

namespace quorvel {

// The reader of a FITS star table, given the file opened by its name as the user gave it
// (fd, open for reading; the reader closes it, also when it fails) and that name for the
// messages. nullptr with error set (naming the file) when the table cannot be read. The
// mapping of its columns goes to *choice (nullptr: not wanted), a failed one too.
std::unique_ptr<tablereader> openfitsreader(int fd, const std::string& path, tablesystem system,
                                            const std::string& columnsoption, std::string& error,
                                            columnchoice* choice);

// Whether the gzip-compressed bytes at the start of a file (head) uncompress to the start
// of a FITS file ("SIMPLE  =").
bool gzipholdsfits(std::string_view head);

// A writer of a FITS result table (not yet attached to an output).
std::unique_ptr<tablewriter> makefitswriter(tablesystem system, const tablesettings& settings);

// The CFITSIO message of a status, with the first detail of its message stack (which is
// cleared).
std::string fitsmessage(int status);

}  // namespace quorvel
