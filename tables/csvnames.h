// Comma-separated star tables read by their header: how a star file's header line says it
// is to be read (in the classic layout by the run itself, by the names of its columns, or
// by position with a notice), and the reader of a table read by its column names.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "tables/columns.h"

namespace quorvel {

// How a comma-separated star file is read.
//   classic     by the run itself, field by field in the order of the system's star files:
//               its header names only quantities that stand where the classic layout has
//               them (and any names the vocabulary does not know), or it is the classic
//               header of another system (a star file given to the wrong command, whose
//               stars then get no results, as always)
//   byname      by the names of its columns (tables/columns.h, mapcolumns) in whatever
//               order they stand: its header names a quantity where the classic layout
//               has another, or a colour, or --columns is given
//   byposition  by the run itself as a classic star file, with a notice: its header names
//               no quantity at all, or names one out of its place but has fewer names
//               than its first star has fields (a stored file with a header line of its
//               own, or none)
enum class csvreading { classic, byname, byposition };

// The header line of the classic star file of a system, as the program's star files and
// its example files hold it (README, "File formats"): Strömgren
// Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,parallax,e(parallax),vsini;
// Johnson Name,B,V,R,I,J,H,K,Extra,Fe/H,E(B-V); Geneva Name,U,V,B1,B2,V1,G,E(B2-V1),[M/H].
const std::vector<std::string>& classiccsvheader(tablesystem system);

// The names of a header line (without its line end): its fields cut as RFC 4180 cuts
// them within a line (common/linesplit.h, grid mode), without their quotes and without
// the blanks at their ends; a UTF-8 byte order mark before the first is dropped.
std::vector<std::string> csvheadernames(std::string_view line);

// Whether a header names the columns of the records: it has at least as many names as
// the first record has fields (empty names and fields at the ends not counted).
//
// Given:     names   the header's names (csvheadernames)
//            fields  the fields of the first record after the header (its fields cut as
//                    csvheadernames cuts them, empty ones at the end dropped; 0 for none)
bool headernamescolumns(const std::vector<std::string>& names, std::size_t fields);

// How a star file with the given header names is read.
//
// Given:     names         the header's names (csvheadernames)
//            fields        the fields of the first record (as headernamescolumns)
//            system        photometric system
//            columnsgiven  --columns names columns (the file is then read by name when
//                          its header names its columns)
// Returned:  classic, byname or byposition (see csvreading).
csvreading csvreadingof(const std::vector<std::string>& names, std::size_t fields,
                        tablesystem system, bool columnsgiven);

// The line a front end shows for a file read by position (opencsvreader's notice):
// Header of "PATH" names no known column: read by position as a classic star file; or,
// for a header that does not name the columns of its stars (named false), Header of
// "PATH" does not name the columns of its stars: read by position as a classic star file.
std::string csvpositionnotice(const std::string& path, bool named = true);

// The reader of a comma-separated star table read by its header, given the file opened
// by its name as the user gave it (fd, open for reading; the reader closes it, also when
// it fails or is not made) and that name for the messages. The records are cut as RFC 4180
// cuts them (common/linesplit.h, recordreader with recordrules of "#" only at the start of
// a line, LF and CR LF line ends; a quoted field may hold line ends, up to 1000 lines, a
// doubled quote in it is one quote); lines that begin with "#" and blank lines are no
// records.
//
// Returned:  the reader when the file is read by name (csvreadingof; byposition false);
//            nullptr with error empty when the run reads it itself (classic, by position,
//            or byposition set: today's reading); nullptr with error set (naming the file,
//            or the quantity without a column and the columns seen; a wrong --columns,
//            and --columns for a file whose header does not name its columns, start with
//            "--columns") when it cannot be read. The mapping of a file read by name goes
//            to *choice, and for a file read by position the line that says so
//            (csvpositionnotice) to *notice (nullptr: not wanted; empty otherwise).
std::unique_ptr<tablereader> opencsvreader(int fd, const std::string& path, tablesystem system,
                                           const std::string& columnsoption, std::string& error,
                                           bool byposition = false, columnchoice* choice = nullptr,
                                           std::string* notice = nullptr);

}  // namespace quorvel
