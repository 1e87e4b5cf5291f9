// The comma-separated line reader and the interpolation in calibration tables.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

// The 15 field texts of one line, indexed 1 to 15.
struct row {
    std::array<std::string, 15> field{};
    std::string& operator[](int i) { return field.at(static_cast<std::size_t>(i - 1)); }
    const std::string& operator[](int i) const { return field.at(static_cast<std::size_t>(i - 1)); }
};

// The first field of the line read beyond the last line of a file.
inline constexpr char endoftablechar = '\x1A';

// State of one line reader; file processing keeps its run state in the same record.
struct dateiinfo {
    std::string filename;           // file to read
    std::int32_t linenr = 1;        // physical line to read, from 1
    bool endoffile = false;         // set when nothing follows the line just read
    std::string header;             // file processing: fixed header of the output file
    std::string outfilename;        // file processing: output file
    std::string extravalues;        // file processing: calibration values of the star
    std::string extraheader;        // file processing: calibration column names
    row fields;                     // the fields of the last line read
    std::int32_t pendingsteps = 0;  // lines consumed since the progress bar last moved
};

// True when a row is the end-of-table line (field 1 is the single character 0x1A).
bool isendoftable(const row& fields);

// Reads line `linenr` of a comma-separated file into 15 fields.
//
// Given:     info.filename, info.linenr
// Returned:  info.fields     the fields of the line (missing fields empty; fields after
//                            the 15th dropped; a field opening with a double quote keeps
//                            its commas up to a quote directly followed by a comma)
//            info.linenr     advanced past every comment line ("#" first) that was skipped
//            info.pendingsteps  increased by 1 for each skipped comment line
//            info.endoffile  set when nothing follows the line read; beyond the last
//                            line the fields are the end-of-table line
// A file that cannot be opened leaves the record unchanged. LF, CR LF and a lone CR
// each end a line, so files with any of these line ends read alike.
void readdateiline(dateiinfo& info);

// A reader that keeps its file open between calls, for reading a file line after line.
// read() gives exactly what readdateiline gives for the same record; reading forwards
// does not re-read the lines already passed.
class linereader {
  public:
    // Reads info.linenr of info.filename; false when the file cannot be opened (the
    // record is then unchanged).
    bool read(dateiinfo& info);

  private:
    std::string filename_;
    std::ifstream in_;
    std::int32_t nextline_ = 1;  // physical line at the stream position
    bool open_ = false;
};

// One interpolation request.
struct tableinterpol {
    std::string filename;     // table file name
    std::int32_t xcol = 1;    // column searched for x (1..15)
    std::int32_t ycol = 2;    // column returned (1..15)
    float x = 0.0f;           // value looked up
    bool outoftable = false;  // set when x lay at or beyond an end of the table
};

// Linear interpolation of column ycol against column xcol of a table file.
//
// Given:     req.filename, req.xcol, req.ycol, req.x
// Returned:  the interpolated value (single precision); req.outoftable set when x lay at
//            or beyond an end of the table, in which case the end row's y is returned.
//            A missing table or one without rows gives 9999 with outoftable set
//            (missingtables() names such files for the front ends).
// The windows of consecutive rows are scanned in file order; ascending and descending
// tables are both served.
float interpoltable(tableinterpol& req);

// A calibration table read once: the numeric values of its rows (comment lines skipped,
// fields that are not numbers read as 0), kept while the file's path, size and
// modification time stay the same.
struct caltable {
    std::filesystem::path path;
    // A number given to each table read from a file, never to another table of the
    // process (0: not numbered); look-ups remember search positions by it.
    std::uint64_t serial = 0;
    std::vector<std::array<long double, 15>> rows;
    std::vector<std::array<float, 15>> singlerows;  // the same values in single precision
    // For each column: +1 when its single-precision values rise strictly from row to row,
    // -1 when they fall strictly, 0 otherwise (interpoltable then searches by bisection).
    std::array<signed char, 15> order{};
    // Value of row r (1-based), column c (1..15); 0 beyond the last row, as the
    // end-of-table line reads.
    long double value(std::size_t r, int c) const;
};

// The table named `name` (searched as locatedatafile does), or nullptr when it is missing.
std::shared_ptr<const caltable> loadcaltable(const std::string& name);

// Whether loadcaltable(name) finds a table (quickly for a table pinned on this thread).
bool hascaltable(const std::string& name);

// The calibration tables read once for a long run (a whole star file): while a
// tablepin lives on a thread, loadcaltable on that thread serves the pinned tables
// without looking at the files again. Several threads may pin the same set.
//
// The pin is a per-thread cache with one owner, the tablepin object:
//   Owner     the code that runs the reductions of one run on a thread constructs a
//             tablepin over the run's pinnedtables (the Strömgren file run on each of its
//             workers, the Python module for its calls); nothing else sets the pin, and
//             loadcaltable, hascaltable, interpoltable and pinnedcaltable only read it.
//   Lifetime  the tablepin's scope: its destructor gives the thread back the pin it had
//             before (pins nest); the pinnedtables set must outlive every tablepin over it.
//   Results   do not depend on it: a set holds the very tables loadcaltable returned when
//             the set was made, so a reduction with the pin reads the numbers it would read
//             without it. The only difference is on purpose: a table file rewritten during
//             the run is not read again, so one run reduces every star with one table.
class pinnedtables {
  public:
    // Reads the named tables (the missing ones are simply not pinned).
    explicit pinnedtables(const std::vector<std::string>& names);
    std::shared_ptr<const caltable> find(const std::string& name) const;
    // The same table without sharing ownership (it lives as long as this set).
    const caltable* get(const std::string& name) const;
    // A number of its own, never given to another set of the process.
    std::uint64_t serial() const { return serial_; }

  private:
    std::vector<std::pair<std::string, std::shared_ptr<const caltable>>> tables_;
    std::uint64_t serial_ = 0;
};

// The pinned table of this thread named by the string constant `name` (remembered by
// the constant's address: the text must not change while the program runs), or null
// when no table of that name is pinned here.
const caltable* pinnedcaltable(const char* name);

// interpoltable on a table already found: column ycol against column xcol at x; a
// missing table (null) or a column outside 1..15 gives 9999 and outoftable.
float interpolcaltable(const caltable* table, int xcol, int ycol, float x, bool& outoftable);

// Pins `tables` on the calling thread for the object's lifetime (see pinnedtables).
class tablepin {
  public:
    explicit tablepin(const pinnedtables& tables);
    ~tablepin();
    tablepin(const tablepin&) = delete;
    tablepin& operator=(const tablepin&) = delete;

  private:
    const pinnedtables* previous_;
};

// One message for each of the named tables that cannot be found, naming the file and
// the folders searched. Empty when all are present.
std::vector<std::string> missingtables(const std::vector<std::string>& names);

}  // namespace quorvel
