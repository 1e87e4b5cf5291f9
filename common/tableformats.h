// Star tables as catalogues hold them (FITS binary tables, VOTables, tab-separated text)
// read into the fields of a star file, and result tables written as FITS, VOTable, ECSV
// or tab-separated text with typed columns, units and nulls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/starfields.h"
#include "common/tables.h"

namespace quorvel {

class tablewriter;

// The photometric system of a run; it fixes the column order of its star files.
enum class tablesystem { stromgren, johnson, geneva };

// The format of a table file.
enum class tableformat { csv, fits, votable, tsv, ecsv };

// The format named by a --format value ("csv", "fits", "votable", "tsv", "ecsv", any case);
// false when the name is none of them.
bool tableformatnamed(std::string_view name, tableformat& format);

// The format a file name's extension implies: .fits/.fit/.fts (also with .gz) fits,
// .vot/.xml/.votable votable, .tsv/.tab tsv, .ecsv ecsv; csv for any other name and "-".
tableformat tableformatofname(std::string_view path);

// Shortest decimal text that reads back as the same value (no exponent), as the star
// files take numbers; empty for a value that is not finite.
std::string exactdecimal(double value);
std::string exactdecimal(float value);
// exactdecimal written at `out` (end: the end of the room, 512 bytes hold any value); the
// position after the text, or `out` for a value that is not finite or does not fit.
char* appendexactdecimal(double value, char* out, char* end);
char* appendexactdecimal(float value, char* out, char* end);

// What readnumericfield gives for the text exactdecimal writes for a finite value, without
// the text: the shortest digits of the value as an integer n and a count of decimals d,
// then n / 10^d in extended precision, the one correctly rounded division by which
// parsenumber reads a plain decimal of at most 19 digits. A value whose digits are not
// found that way (zero, very small or large magnitudes, doubles) is read from its text.
void readexactvalue(float value, fieldvalue& out);
void readexactvalue(double value, fieldvalue& out);

// readexactvalue where only the kind and the single-precision value are read: out.number is
// then the value itself rather than the text's number in extended precision. For
// 2^-9 <= |value| < 2^22 the text's number rounds to the value itself. With
// 2^e <= |value| < 2^(e+1), the midpoints between the value and its neighbours are
// multiples of 2^(e-25) and are held exactly in extended precision; the text has at most 11
// decimals there, so unless it is a midpoint it lies at least 10^-11 2^(e-25) > 2^(e-63)
// from each, farther than extended precision rounds it (at most 2^(e-63) below 2^(e+1)):
// its number stays between the midpoints. A text that is a midpoint belongs to an even
// value, to which the tie rounds. Other values take readexactvalue.
void readsinglevalue(float value, fieldvalue& out);

// ---------------------------------------------------------------------------------------
// Input.

// The quantities of a star file, in its column order: name and value of each column of the
// system (a star file column that is not read by the system, such as column 9 of a Johnson
// file, has a name too).
struct tablequantity {
    const char* name;                  // canonical name, used by --columns and the messages
    bool required;                     // a table without such a column cannot be reduced
    std::vector<const char*> aliases;  // column names looked for, in order (any case)
};
const std::vector<tablequantity>& tablequantities(tablesystem system);

// A run of rows as a reader holds them before they are turned into star-file fields.
struct tablechunk {
    virtual ~tablechunk() = default;
    std::size_t rows = 0;
};

// The numbers of some fields of a star, read before the reduction from a typed table column.
struct fieldnumbers {
    std::array<fieldvalue, 15> value{};  // value[f - 1]: field f as readnumericfield reads it
    std::uint32_t mask = 0;              // bit f - 1 set: value[f - 1] holds field f
    bool has(int field) const { return ((mask >> (field - 1)) & 1u) != 0; }
};

// Reads the stars of a table one by one as the fields of a star-file line.
class tablereader {
  public:
    virtual ~tablereader() = default;

    // The next star as the system's star-file fields (1 is the name, then the columns in
    // the order of the system's star files). Numbers are the shortest decimal texts of the
    // stored values; a null (FITS TNULL or NaN, a VOTable null, an empty text field) and a
    // quantity without a column are empty fields. False at the end of the table and on an
    // error (error() then says what went wrong, naming the file).
    virtual bool next(row& fields) = 0;

    // A reader that can hand out its rows in chunks says so; the run then takes chunks
    // with nextchunk() and turns their rows into fields with decode() on its reducing
    // threads, instead of calling next().
    virtual bool chunked() const { return false; }
    // The next rows; nullptr at the end of the table and on an error (error() set).
    virtual std::unique_ptr<tablechunk> nextchunk() { return nullptr; }
    // Row k of a chunk as next() would give it. Thread-safe.
    virtual void decode(const tablechunk& chunk, std::size_t k, row& fields) const {
        (void)chunk, (void)k, (void)fields;
    }
    // The rows of a chunk appended to `data` as star-file lines, each the fields decode()
    // gives joined by appendtableline. Thread-safe.
    virtual void appendlines(const tablechunk& chunk, std::vector<char>& data) const;
    // Row k of a chunk appended as the line appendlines() gives for it. Thread-safe.
    virtual void appendline(const tablechunk& chunk, std::size_t k, std::vector<char>& data) const;

    // A reader that can hand over the numbers of its typed columns already read says so.
    virtual bool readsnumbers() const { return false; }
    // Row k of a chunk as the fields that splitfields cuts from the line appendline() gives,
    // except the fields in `wanted` (bit f - 1 for field f) that hold a number column's
    // value: those are left empty and their value is in `numbers` (mask set), exactly as
    // readnumericfield reads the field's text (for the fields also in `single`, the kind
    // and single-precision value exactly, number as readsinglevalue leaves it). A field without a
    // value (a null, or a value that is not finite) is an empty text and not in the mask. False,
    // with the fields undefined, when the line's fields cannot be told apart without cutting it (a
    // text holding a double quote, or a name holding a comma, which the line quotes): the
    // row must then be read from its line. Thread-safe.
    virtual bool readrow(const tablechunk& chunk, std::size_t k, std::uint32_t wanted,
                         std::uint32_t single, row& fields, fieldnumbers& numbers) const {
        (void)chunk, (void)k, (void)wanted, (void)single, (void)fields, (void)numbers;
        return false;
    }

    // Empty, or the reason the table could not be read further.
    const std::string& error() const { return error_; }

    // Lines saying which column feeds which quantity, for the Messages box.
    const std::vector<std::string>& mappingmessages() const { return messages_; }

    // Progress: how much of total has been read (bytes or rows; total 0 when unknown).
    std::uint64_t done() const { return done_; }
    std::uint64_t total() const { return total_; }
    // Stars delivered so far.
    std::uint64_t rowsread() const { return rows_; }
    // Rows of the table when they are known before reading (0 otherwise).
    virtual std::uint64_t rowstotal() const { return 0; }

  protected:
    std::string error_;
    std::vector<std::string> messages_;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t rows_ = 0;
};

// Appends the fields of a table row to `data` as a star-file line ended by LF: the fields
// joined by commas, and a blank before a name that opens with "#", so that the star is not
// read as a comment line.
void appendtableline(const row& fields, std::vector<char>& data);

// The optional table input and output of a file run (both owned by the caller).
struct tableio {
    tablereader* reader = nullptr;  // stars from a table instead of the star file's lines
    tablewriter* writer = nullptr;  // result lines into a table instead of the result file
};

// Opens a star table for reading.
//
// Given:     path           the table file
//            system         photometric system (the column order of its fields)
//            columnsoption  the --columns text, "QUANTITY=NAME,..." (may be empty)
// Returned:  a reader for a FITS, VOTable or tab-separated table (chosen by the file's
//            content, then its extension); nullptr with error empty for a comma-separated
//            star file or "-" (read by the run itself); nullptr with error set (naming the
//            file) when the table cannot be opened, is damaged, or lacks a required
//            quantity (the error names it and lists the columns seen).
std::unique_ptr<tablereader> opentablereader(const std::string& path, tablesystem system,
                                             const std::string& columnsoption, std::string& error);

// ---------------------------------------------------------------------------------------
// Output.

// The settings of a run as they are recorded in a result table's header (FITS keywords,
// VOTable PARAMs, ECSV meta, TSV comment lines).
struct tablesettings {
    std::vector<std::pair<std::string, std::string>> values;  // name (short, no blanks), value
    // The texts of the system's warnings, indexed by warning number: the warnings column's
    // text is decoded into the bit mask column (bit n for warning n).
    std::vector<std::string> warningtexts;
};

// One column of a result table: its name in the CSV header, its clean name, unit and UCD.
struct resultcolumn {
    std::string csvname;
    std::string name;
    std::string unit;  // empty: no unit
    std::string ucd;
    bool text = false;        // a text column (else a floating-point number)
    std::string description;  // short description
};

// The columns of a result file with the given CSV header line (every name followed by a
// comma), followed by the integer warning-flag column "WarningFlags".
std::vector<resultcolumn> resultcolumns(std::string_view csvheader, tablesystem system);

// Splits a CSV result line into its fields: a field that opens with a double quote keeps
// its commas up to a quote directly followed by a comma (the quotes are removed).
std::vector<std::string_view> splitresultline(std::string_view line);
// The same into `fields` (replaced), for writers that reuse one vector.
void splitresultline(std::string_view line, std::vector<std::string_view>& fields);

// The bit mask of the warnings named in a warnings text (bit n for warning text n).
std::uint32_t warningbits(std::string_view text, const std::vector<std::string>& warningtexts);

// Writes a run's result lines as a typed table, streaming: memory stays flat.
class tablewriter {
  public:
    virtual ~tablewriter() = default;
    // The CSV header line of the run (without its line end). False with error() set when
    // the file cannot be written.
    virtual bool begin(std::string_view csvheader) = 0;
    // One result line exactly as the CSV file would hold it, without CR LF.
    virtual bool write(std::string_view csvline) = 0;
    // Completes the table (a FITS file is closed); false when that fails.
    virtual bool finish() = 0;

    // A writer whose rows can be made on the reducing threads says so; the run then hands
    // each finished block of result lines to encode() on a worker and the rows made to
    // writeencoded() in input order, instead of giving each line to write().
    virtual bool encodes() const { return false; }
    // Appends the table rows of `csvlines` (whole result lines, each ended by CR LF) to
    // `rows` and counts them in `count`; `layout` receives the table layout they were made
    // for. Thread-safe and touches no file. False when the lines do not fit the current
    // layout (a text longer than its column, or begin() not called yet): they then go
    // through write().
    virtual bool encode(std::string_view csvlines, std::string& rows, std::size_t& count,
                        std::uint64_t& layout) const {
        (void)csvlines, (void)rows, (void)count, (void)layout;
        return false;
    }
    // Writes rows made by encode(). `stale` is set, and nothing written, when the layout
    // has changed since they were made (the lines then go through write()). False with
    // error() set when the file cannot be written.
    virtual bool writeencoded(std::string_view rows, std::size_t count, std::uint64_t layout,
                              bool& stale) {
        (void)rows, (void)count, (void)layout;
        stale = true;
        return true;
    }
    const std::string& error() const { return error_; }
    // True once begin() has been called.
    bool started() const { return started_; }

  protected:
    std::string error_;
    bool started_ = false;
};

// Opens a result table for writing.
//
// Given:     path      output file ("-": standard output, for the text formats)
//            format    fits, votable, tsv or ecsv
//            system    photometric system of the run
//            settings  what the header records
// Returned:  the writer; nullptr for csv (written by the run itself, error empty) and
//            when the file cannot be created (error set, naming the file).
std::unique_ptr<tablewriter> opentablewriter(const std::string& path, tableformat format,
                                             tablesystem system, const tablesettings& settings,
                                             std::string& error);

}  // namespace quorvel
