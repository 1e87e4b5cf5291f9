// The rows of a result file for the catalogue diagrams, whatever its format: a comma-separated
// result file read by its header line, and the result tables the program writes (FITS binary
// tables, VOTables in TABLEDATA or BINARY serialisation, ECSV, tab-separated text), also after
// another program has written them again (other padding of texts, other column order, NaN
// for a null). A table's columns are read by name: the names of the result columns
// (resultcolumns, tables/columns.h) are turned back into the header names of the
// comma-separated result, so that one set of rules finds the diagrams' columns in both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The format of a result file as its first bytes tell it.
enum class resultformat { csv, fits, votable, ecsv, tsv };

// The format of a result file from its first bytes (head; a gzip-compressed file is read
// as FITS, the one format the program reads compressed results of): FITS begins with
// "SIMPLE  =", a VOTable is XML, an ECSV file begins with "# %ECSV"; a file whose first line
// that is not a comment has tabs and no comma, or that holds a line of dashes between tabs
// (under the names of a VizieR or Starbase table), is tab-separated; anything else is CSV.
// The file's name is not looked at.
resultformat resultformatof(std::string_view head);

// Name of a format's table for messages ("FITS table", "VOTable", "ECSV table",
// "tab-separated table", "CSV file").
const char* resultformatname(resultformat format);

// The header names of the comma-separated result that the columns of a result table stand
// for: a result column's name (Teff_Napiwotzki1997, b_y_0, Fe_H, Teff_B_V_Bessel1998) its
// CSV header name ("Napiwotzki1997 Teff", "(b-y)0", "Fe/H", "Bessel1998 Teff(B-V)"),
// found through resultcolumns; any other name as it is. A calibration's name comes back as
// the table holds it (without its blanks: "Ribas1997 Teff").
std::vector<std::string> csvnamesoftable(const std::vector<std::string>& tablenames);

// The rows of one result file, read in passes (rewind starts again).
class resultrows {
  public:
    virtual ~resultrows() = default;

    // The columns under their CSV header names (csvnamesoftable for a table).
    const std::vector<std::string>& names() const { return names_; }
    // A table's own column names (a CSV result's: its header names).
    const std::vector<std::string>& tablenames() const { return table() ? tablenames_ : names_; }
    // Whether the file is a table (its names are those of the result columns).
    bool table() const { return format_ != resultformat::csv; }
    resultformat format() const { return format_; }

    // The columns whose fields the caller reads (others may be left empty); set before the
    // first row.
    void want(std::vector<bool> columns) { wanted_ = std::move(columns); }

    // The next row's fields, as the texts of a result line's fields (a number as a decimal
    // text, no value as an empty field; a table's Region without a value "NA", as the
    // comma-separated result writes it), and its line (a table: its row + 1, as if the
    // header were line 1). False at the end and on an error (error() then set).
    virtual bool next(std::vector<std::string_view>& fields, std::int64_t& line) = 0;
    // Back to the first row; false on an error.
    virtual bool rewind() = 0;

    // Bytes (for a FITS table: its share of the rows) read so far in this pass, and the
    // size of the file.
    std::uint64_t done() const { return done_; }
    std::uint64_t size() const { return size_; }
    const std::string& error() const { return error_; }

  protected:
    bool wanted(std::size_t column) const { return column >= wanted_.size() || wanted_[column]; }
    resultformat format_ = resultformat::csv;
    std::vector<std::string> names_, tablenames_;
    std::vector<bool> wanted_;
    std::uint64_t done_ = 0;
    std::uint64_t size_ = 0;
    std::string error_;
};

// Opens a result file by its name as it stands (no part of the name is read as more) and
// reads its column names.
//
// Given:     file   the result file
// Returned:  its rows; nullptr with error set (naming the file) when it cannot be opened,
//            is empty or its table cannot be read.
std::unique_ptr<resultrows> openresultrows(const std::filesystem::path& file, std::string& error);

}  // namespace quorvel
