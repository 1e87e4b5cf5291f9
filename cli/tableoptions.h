// The table options of the file commands (stromgren, johnson, geneva): --format for the
// result file, --columns for an input table, --by-position for a comma-separated star
// file and --keep-columns for the input's other columns in a result table, shared by the
// three commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "johnson-geneva/johnsonfilerun.h"
#include "johnson-geneva/resulttable.h"
#include "stromgren/filerun.h"
#include "stromgren/resulttable.h"
#include "tables/tableformat.h"

namespace cli {

// The value options to add to a file command: --format, --columns and --keep-columns (the
// flag --by-position is added by each command).
const std::vector<std::string>& tablevalueoptions();

// The USAGE and manual lines of the options.
extern const char* const tableusage;
extern const char* const tablemanual;

// What a result table records of a run (stromgren/resulttable.h,
// johnson-geneva/resulttable.h).
using quorvel::genevatablesettings;
using quorvel::johnsontablesettings;
using quorvel::stromgrentablesettings;

// Runs a file command with its table input and output.
//
// Given:     a         the command's arguments (positional INPUT and OUTPUT, --format,
//                      --columns, --keep-columns, --by-position)
//            system    photometric system of the command
//            settings  what a result table records (the run's settings, warning texts)
//            run       the command's file run, given the tables to use (none for a
//                      comma-separated input and output), returning the exit code
// Returned:  the exit code: that of the run; 1 when a table cannot be opened or created
//            (the message names the file, or the quantity without a column and the
//            columns seen) or when the output is the input; 2 for a wrong --format,
//            --columns or --keep-columns (a column not in the input, a choice for a CSV
//            result), and for --columns with --by-position or with standard input. A table
//            read into a table keeps the input's other columns (all, unless --keep-columns
//            says otherwise). The column mapping and the columns kept are printed on
//            standard error before the run.
// A comma-separated input is read by its header (tables/csvnames.h): in the classic layout,
// and with --by-position, it goes to the run as it is, byte for byte as without the
// options; read by position, a notice on standard error says so; read by name, through
// its reader. A comma-separated output goes to the run as it is. The run writes a result table
// whole or not at all, as it writes a CSV file.
int runwithtables(const args& a, quorvel::tablesystem system, quorvel::tablesettings settings,
                  const std::function<int(const quorvel::tableio& tables)>& run);

}  // namespace cli
