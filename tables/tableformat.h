// The table formats by name and by content, and the makers of each format's reader and
// writer: star tables as catalogues hold them (FITS binary tables, VOTables, tab-separated
// text) read into the fields of a star file, and result tables written as FITS, VOTable,
// ECSV or tab-separated text with typed columns, units and nulls.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/records.h"
#include "tables/columns.h"

namespace quorvel {

// The format of a table file.
enum class tableformat { csv, fits, votable, tsv, ecsv };

// The format named by a --format value ("csv", "fits", "votable", "tsv", "ecsv", any case);
// false when the name is none of them.
bool tableformatnamed(std::string_view name, tableformat& format);

// The format a file name's extension implies: .fits/.fit/.fts (also with .gz) fits,
// .vot/.xml/.votable votable, .tsv/.tab tsv, .ecsv ecsv; csv for any other name and "-".
tableformat tableformatofname(std::string_view path);

// Opens a star table for reading.
//
// Given:     path           the table file
//            system         photometric system (the column order of its fields)
//            columnsoption  the --columns text, "QUANTITY=NAME,..." (may be empty)
//            csvbyposition  a comma-separated file is read by the run by position whatever
//                           its header names (--by-position)
// Returned:  a reader for a FITS, VOTable or tab-separated table (chosen by the file's
//            content, then its extension), or for a comma-separated table read by its
//            header's names (tables/csvnames.h); nullptr with error empty for a
//            comma-separated star file in the classic layout or read by position, or "-"
//            (read by the run itself); nullptr with error set (naming the
//            file) when the table cannot be opened, is damaged, or lacks a required
//            quantity (the error names it and lists the columns seen).
std::unique_ptr<tablereader> opentablereader(const std::string& path, tablesystem system,
                                             const std::string& columnsoption, std::string& error,
                                             bool csvbyposition = false);

// A writer of a result table, not yet attached to an output.
//
// Given:     format    fits, votable, tsv or ecsv
//            system    photometric system of the run
//            settings  what the header records
// Returned:  the writer; nullptr for csv (written by the run itself).
std::unique_ptr<tablewriter> maketablewriter(tableformat format, tablesystem system,
                                             const tablesettings& settings);

// Opens a result table for writing into its own output, whole or not at all.
//
// Given:     path      output file ("-": standard output, for the text formats)
//            format    fits, votable, tsv or ecsv
//            system    photometric system of the run
//            settings  what the header records
// Returned:  the writer; nullptr for csv (written by the run itself, error empty) and
//            when the file cannot be written or another run is writing it (error set,
//            naming the file). finish() gives the file its name.
std::unique_ptr<tablewriter> opentablewriter(const std::string& path, tableformat format,
                                             tablesystem system, const tablesettings& settings,
                                             std::string& error);

}  // namespace quorvel
