// The table formats by name and by content, and the makers of each format's reader and
// writer: star tables as catalogues hold them (FITS binary tables, VOTables, ECSV and
// tab-separated text, plain or gzip-compressed, from a file or standard input) read into
// the fields of a star file, and result tables written as FITS, VOTable, ECSV or
// tab-separated text with typed columns, units and nulls.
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

// What the run is told of a comma-separated star file it reads itself: the descriptor
// opened for it (tableio inputfd, inputid) when it is the bytes of a gzip-compressed star
// file, uncompressed into an unnamed temporary file (closed when this goes), and the notice
// of a header read by position, for the front end to say before the run.
struct starfileinput {
    int fd = -1;         // the uncompressed star file, open at its start; -1: none
    fileid id;           // the identity of the compressed file, which the output is never
    std::string notice;  // a header read by position: the line that says so (else empty)

    starfileinput() = default;
    starfileinput(const starfileinput&) = delete;
    starfileinput& operator=(const starfileinput&) = delete;
    ~starfileinput();
};

// Opens a star table for reading, of the format its first bytes show (FITS, VOTable, ECSV,
// tab-separated; tables/tableinput.h), whatever its name; gzip-compressed tables too.
//
// Given:     path           the table file; "-" standard input (a pipe is looked into
//                           without taking its bytes, a regular file from its position)
//            system         photometric system (the column order of its fields)
//            columnsoption  the --columns text, "QUANTITY=NAME,..." (may be empty)
//            csvbyposition  a comma-separated file is read by the run by position whatever
//                           its header names (--by-position)
//            star           where a gzip-compressed comma-separated star file that the run
//                           reads is handed over (nullptr: such a file is refused)
// Returned:  a reader of the table (its identity that of the file named, also when it
//            reads an uncompressed copy), also of a comma-separated table read by its
//            header's names (tables/csvnames.h); nullptr with error empty for a
//            comma-separated star file in the classic layout or read by position, also on
//            standard input, whose bytes are all left to the run; nullptr with error empty
//            and star->fd set for a gzip-compressed one (of any name, also on standard
//            input: its uncompressed bytes are left to the run); nullptr with error set
//            (naming the file) when the table cannot be opened, is damaged or cut short, is
//            compressed in a way that is not read, is a gzip-compressed star file and star
//            is nullptr, or lacks a required quantity (the error names it and lists the
//            columns seen). A file named as FITS or VOTable whose bytes show no table is
//            refused by the reader of its name.
std::unique_ptr<tablereader> opentablereader(const std::string& path, tablesystem system,
                                             const std::string& columnsoption, std::string& error,
                                             bool csvbyposition = false,
                                             starfileinput* star = nullptr);

// opentablereader that also hands back how the table's columns were mapped.
//
// Returned:  choice  the mapping of the table's columns onto the quantities (columnchoice),
//                    when the table was read up to its columns; empty (no columns, no
//                    quantities) when it was not (a star file, a file that cannot be
//                    opened or is damaged). On a failure for want of columns,
//                    choice.missing is set.
std::unique_ptr<tablereader> opentablereader(const std::string& path, tablesystem system,
                                             const std::string& columnsoption, std::string& error,
                                             columnchoice& choice, starfileinput* star = nullptr);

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
