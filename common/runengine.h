// The streaming run engine: one star file reduced into one result file, for every
// photometric system and every front end; and its in-memory drive, by which the records
// of any source held in memory (numpy columns, the rows of a block of a file) are reduced
// into any sink addressed by record (numpy result columns, formatted pieces).
//
// The file drive (runfile): the calling thread reads the input in large blocks of whole lines and
// writes the finished blocks in input order; a pool of worker threads, started once per run at the
// lowest scheduling priority, splits the blocks into records and reduces them. At most a
// fixed number of blocks is in flight, so memory stays flat at any catalogue size. Line
// numbering, comment lines, blank lines, progress and messages are those of a run that
// reads the file line after line, and the result bytes are the same for any number of
// threads.
//
// The in-memory drive (runindexed): the calling thread and workers started for the call
// take pieces of the records in turn and reduce them into the sink, each record into its
// own place; between its pieces the calling thread runs a poll callback, by which a front
// end sees signals and stop requests. Both drives start their workers alike
// (startthreads, workerthreads).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
    // Optional star file open at its start (by the caller, who closes it after the run),
    // read in place of opening inputfile; the messages still name inputfile. inputid is
    // the identity the output must not have (the file inputfd was made from).
    int inputfd = -1;
    fileid inputid{};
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

// ---------------------------------------------------------------------------------------
// Workers, shared by both drives.

// The number of worker threads for a requested number: the number itself, or one per
// core for 0.
unsigned workerthreads(unsigned requested);

// Starts threads running body(k) for k = first .. first + count - 1 and appends them to
// pool; with lowpriority each lowers its scheduling priority to the lowest first (as the
// workers of the file runs do); each thread holds its own copy of body. A thread the
// system cannot start ends the start-up.
// Returned: the number started; failure, when fewer, the system's reason.
unsigned startthreads(std::vector<std::thread>& pool, unsigned first, unsigned count,
                      bool lowpriority, const std::function<void(unsigned)>& body,
                      std::string& failure);

// ---------------------------------------------------------------------------------------
// The in-memory drive: records 0 .. n - 1 of a source held in memory.

// How the records are shared out.
struct indexedrun {
    std::size_t records = 0;   // records 0 .. records - 1
    unsigned threads = 0;      // threads, the calling one included (0: one per core)
    std::size_t piece = 0;     // records per piece; 0: chosen from records and threads, small
                               // enough to keep the threads busy to the end, large enough
                               // to cost nothing to hand out (64 to 4096)
    bool lowpriority = false;  // workers other than the calling thread at the lowest priority
    // Run on the calling thread after each of its pieces (a front end checks for signals
    // or a stop there); true stops the run: no piece is begun any more.
    std::function<bool()> poll;
};

// What the drive did.
struct indexedoutcome {
    std::size_t piece = 0;              // records per piece as used
    std::vector<std::uint16_t> worker;  // the worker that did each piece (piece k covers
                                        // records k * piece to (k + 1) * piece - 1)
    bool stopped = false;               // poll stopped the run (pieces may be left undone)
};

// Reduces the records of an in-memory source in pieces on the engine's workers.
//
// Given:     run   records, threads, piece size, poll
//            work  work(worker, begin, end) reduces records begin .. end - 1 into the sink
//                  (worker 0 is the calling thread, the others 1 .. threads - 1); it is
//                  called on several threads at once and must write only what belongs to
//                  its records (or to its worker)
// Returned:  the outcome. The pieces are handed out in turn, so that the threads finish
//            together whatever a piece costs; each record is reduced alone, so the sink's
//            contents do not depend on the number of threads. A thread the system cannot
//            start leaves its share to the others. Once work throws, no piece is begun
//            any more, the threads are waited for and the first exception (of the lowest
//            worker) is thrown here, unless poll stopped the run first; an exception of
//            poll is thrown here after the threads are waited for.
indexedoutcome runindexed(const indexedrun& run,
                          const std::function<void(unsigned, std::size_t, std::size_t)>& work);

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
