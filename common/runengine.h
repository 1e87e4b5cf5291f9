// The streaming run engine: one star file reduced into one result file, for every
// photometric system and every front end.
//
// The calling thread reads the input in large blocks of whole lines and writes the
// finished blocks in input order; a pool of worker threads, started once per run at the
// lowest scheduling priority, splits the blocks into records and reduces them. At most a
// fixed number of blocks is in flight, so memory stays flat at any catalogue size. Line
// numbering, comment lines, blank lines, progress and messages are those of a run that
// reads the file line after line, and the result bytes are the same for any number of
// threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/records.h"
#include "common/runtypes.h"
#include "common/tables.h"

namespace quorvel {

// How the reduction of one record ends.
enum class recordoutcome : unsigned char {
    line,           // a result line; the progress bar moves
    linenoadvance,  // a result line; the progress bar waits for the next reduced star
    stop,           // no line: the run stops here (the system's stop message is said)
};

// What the summary after a run counts for a star.
struct recordflags {
    bool warning = false;   // at least one warning raised
    bool noresult = false;  // no Teff could be derived (or the star was not reduced)
};

// The part of a run that belongs to one photometric system. reduce() is called on the
// worker threads at once and must not change shared state.
class runsystem {
  public:
    virtual ~runsystem() = default;
    // Header line of the result file (without its line end).
    virtual std::string header() const = 0;
    // Prepares a worker thread (for example pins the calibration tables); the returned
    // object lives as long as the worker.
    virtual std::shared_ptr<void> startworker() const { return nullptr; }
    // Reduces one star record.
    //
    // Given:     fields     the 15 fields of the line (dateiinfo.fields of the line
    //                       reader), endoffile set on the last line of the input; the
    //                       fields are the worker's own and may be changed
    // Returned:  line       the result line without its line end (cleared before)
    //            flags      what the summary counts for this star
    //            the outcome
    virtual recordoutcome reduce(dateiinfo& fields, std::string& line,
                                 recordflags& flags) const = 0;
    // The fields (bit f - 1 for field f) whose texts, when not blank, this system reads with
    // readnumericfield alone and nothing else. A table reader may then hand their values
    // over already read (common/records.h, tablereader::readrow; a value has digits,
    // so a blank field keeps its text), and the run calls reducenumbers() for such rows
    // instead of reduce().
    virtual std::uint32_t numberfields() const { return 0; }
    // Of numberfields(), those of which only the kind and the single-precision value are
    // read (fieldvalue::number is not).
    virtual std::uint32_t singlefields() const { return 0; }
    // reduce() of a star whose fields in numbers.mask are given as read values: their texts
    // in `fields` are empty, and numbers.value[f - 1] is what readnumericfield gives for
    // field f's text. The result must be what reduce() gives for the fields with the texts.
    virtual recordoutcome reducenumbers(dateiinfo& fields, const fieldnumbers& numbers,
                                        std::string& line, recordflags& flags) const {
        (void)numbers;
        return reduce(fields, line, flags);
    }
    // A system that can give its results as the fields of a table row says so; for a
    // table writer that makes binary rows (tablewriter::encodes) the run then calls
    // reducerow() instead of reduce() and reducenumbers().
    virtual bool writesrows() const { return false; }
    // reduce() (numbers null) or reducenumbers() with the result line's fields given to
    // `row` (one row, made with putresultrow) instead of written as a line; nothing for a
    // stop outcome. The row must be the one binaryrow::line makes from the line reduce()
    // gives.
    virtual recordoutcome reducerow(dateiinfo& fields, const fieldnumbers* numbers, binaryrow& row,
                                    recordflags& flags) const {
        (void)fields, (void)numbers, (void)row, (void)flags;
        return recordoutcome::stop;
    }
    // Progress: false (Strömgren, Geneva) moves the bar at each reduced star by every line
    // consumed since the last move; true (Johnson) moves it at every line, and at the end
    // by the comment lines that follow the last star.
    virtual bool advanceeachline() const { return false; }
    // Message and status of a stop outcome.
    virtual std::string stopmessage() const { return {}; }
    virtual filerunstatus stopstatus() const { return filerunstatus::nocalibration; }
};

// The file names and resources of a run.
struct runfiles {
    std::string inputfile;   // "-" reads standard input
    std::string outputfile;  // "-" writes standard output
    unsigned threads = 1;    // worker threads; fewer are used when the system grants fewer
    // Set (for example by a signal handler) to stop the run: no more input is read, the
    // lines already reduced are written, and the run ends with status interrupted.
    const std::atomic<bool>* stoprequest = nullptr;
    // Optional table input and output (common/records.h), opened by the caller: the
    // reader's stars take the place of the input file's lines (line 2 on), and the result
    // lines go to the writer instead of the output file, which the writer has created.
    tablereader* reader = nullptr;
    tablewriter* writer = nullptr;
};

// Outcome of a run beyond filerunresult.
struct runsummary {
    filerunresult result;
    long long stars = 0;          // star records reduced and written
    long long withwarnings = 0;   // of which with at least one warning
    long long withoutresult = 0;  // of which without any Teff
    dateiinfo laststar;           // fields of the last star written (endoffile as read)
    bool haslaststar = false;
};

// The longest line a star file may hold.
inline constexpr std::size_t maxlinebytes = 64u << 20;

// Runs a whole file through a system.
//
// Given:     files     input, output, threads, stop request
//            system    header and reduction of one record
//            progress  messages, star counter and progress bar (called on the calling
//                      thread, in input order)
// Returned:  the outcome. Before anything is read or written: the file-name checks
//            ("No input filename!", "No output filename!"), an input that cannot be
//            opened or is not a file or a stream ("Can not open file!" with the name and
//            reason), an output that is the input file (by device and inode, links
//            resolved) or that another run is writing (an exclusive lock). Then
//            "Working...", one result line per star (CR LF), each finished block written
//            whole and on disk before the next is taken, "Done" and a summary line. An
//            input that shrinks while it is read, a line longer than maxlinebytes, an
//            output that cannot be written and a stop request end the run with a message
//            naming the file and the reason; the lines already finished stay.
runsummary runfile(const runfiles& files, const runsystem& system, const filerunprogress& progress);

// Makes one table row with put(fields), a callable that gives the result line's fields
// to any field writer (binaryrow or linefields): into `row` directly, or, when a text
// field needs the line to be cut (binaryrow::end), from the line put() writes.
template <class Put>
void putresultrow(binaryrow& row, const Put& put) {
    row.begin();
    put(row);
    if (row.end()) return;
    thread_local std::string line;
    line.clear();
    linefields fields(line);
    put(fields);
    row.line(line);
}

// A run system whose reductions into a line (reduce, reducenumbers) and into a table row
// (reducerow) are one routine: Derived::reducestar(info, numbers, flags, write) reads the
// star (numbers: the fields handed over already read, or null), reduces it and, unless the
// outcome is stop, calls write(put), where put(fields) gives the star's result fields to a
// field writer (linefields or binaryrow).
template <class Derived>
class fieldrunsystem : public runsystem {
  public:
    recordoutcome reduce(dateiinfo& info, std::string& line, recordflags& flags) const override {
        return derived().reducestar(info, nullptr, flags, intoline(line));
    }
    recordoutcome reducenumbers(dateiinfo& info, const fieldnumbers& numbers, std::string& line,
                                recordflags& flags) const override {
        return derived().reducestar(info, &numbers, flags, intoline(line));
    }
    bool writesrows() const override { return true; }
    recordoutcome reducerow(dateiinfo& info, const fieldnumbers* numbers, binaryrow& row,
                            recordflags& flags) const override {
        return derived().reducestar(info, numbers, flags,
                                    [&row](const auto& put) { putresultrow(row, put); });
    }

  private:
    const Derived& derived() const { return static_cast<const Derived&>(*this); }
    static auto intoline(std::string& line) {
        return [&line](const auto& put) {
            linefields fields(line);
            put(fields);
        };
    }
};

// Splits one line (without its line end) into the 15 fields of the line reader: fields
// separated by commas; a field that opens with a double quote keeps its commas up to a
// quote directly followed by a comma (the character after a later quote is taken at
// once); fields after the 15th are dropped.
void splitfields(const char* begin, const char* end, row& fields);

}  // namespace quorvel
