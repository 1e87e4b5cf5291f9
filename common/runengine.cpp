#include "common/runengine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "common/batchio.h"
#include "common/linesplit.h"
#include "common/outputfile.h"

namespace quorvel {

void splitfields(const char* begin, const char* end, row& fields) {
    splitstarline(std::string_view(begin, static_cast<std::size_t>(end - begin)), fields);
}

namespace {

constexpr std::size_t blockbytes = 64u << 10;  // input bytes handed to a worker at once

enum class entrykind : unsigned char { star, blank };

// One record of a block, in input order.
struct entry {
    std::uint32_t line = 0;            // physical line within the block, from 1
    std::uint32_t begin = 0, end = 0;  // the line's bytes in the block
    std::size_t outend = 0;  // end of its result in the block's output (bytes, or rows when typed)
    entrykind kind = entrykind::star;
    recordoutcome outcome = recordoutcome::line;
    recordflags flags;
};

struct block {
    std::vector<char> data;
    bool first = false;        // holds line 1 (the header line)
    bool last = false;         // nothing follows it in the input
    std::uint32_t lines = 0;   // physical lines
    bool lastcomment = false;  // its last line is a comment line
    std::string output;
    std::unique_ptr<tablechunk> chunk;  // table rows a worker turns into the block's lines
    std::string rows;                   // the output as a table writer's rows, made by a worker
    std::size_t rowcount = 0;
    binarylayout rowlayout;
    bool encoded = false;  // rows hold the whole output
    bool typed = false;    // made as rows only (output empty; entries count rows)
    std::vector<entry> entries;
    // The kept columns' values (tablereader::keptvalues) of each table row of the block, then
    // of each result it writes, in order.
    std::vector<std::string> kept, keptout;
    bool done = false;
    std::exception_ptr error;
};

// Position of the first line end (LF, CR or CR LF) at or after p, or end.
const char* findlineend(const char* p, const char* end) {
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return p;
}

// What the reduction of a record makes: a result line appended to the block's output
// (linemaker), or a table row (rowmaker, typed blocks); end() is where the block's
// results end (bytes of lines, or rows).
class linemaker {
  public:
    linemaker(block& b, const runsystem& system) : b_(b), system_(system) {}
    recordoutcome operator()(dateiinfo& info, const fieldnumbers* numbers,
                             recordflags& flags) const {
        thread_local std::string line;
        line.clear();
        const recordoutcome outcome = numbers ? system_.reducenumbers(info, *numbers, line, flags)
                                              : system_.reduce(info, line, flags);
        if (outcome != recordoutcome::stop) {
            b_.output += line;
            b_.output += "\r\n";
        }
        return outcome;
    }
    std::size_t end() const { return b_.output.size(); }

  private:
    block& b_;
    const runsystem& system_;
};

class rowmaker {
  public:
    rowmaker(binaryrow& row, const runsystem& system) : row_(row), system_(system) {}
    recordoutcome operator()(dateiinfo& info, const fieldnumbers* numbers,
                             recordflags& flags) const {
        return system_.reducerow(info, numbers, row_, flags);
    }
    std::size_t end() const { return row_.count(); }

  private:
    binaryrow& row_;
    const runsystem& system_;
};

// Completes the entry of one record and reduces it (numbers: the fields read from a table
// already, or null): a record whose fields are all empty (and that has no number read from
// a table) is a blank record; otherwise make() gives its outcome and result. Returned:
// whether the record was a star.
template <class Maker>
bool reducerecord(block& b, entry& e, dateiinfo& info, const fieldnumbers* numbers,
                  const Maker& make) {
    const bool blank = (!numbers || numbers->mask == 0) &&
                       std::all_of(info.fields.field.begin(), info.fields.field.end(),
                                   [](const std::string& f) { return f.empty(); });
    if (blank) {
        e.kind = entrykind::blank;
    } else {
        e.outcome = make(info, numbers, e.flags);
    }
    e.outend = make.end();
    b.entries.push_back(e);
    return !blank;
}

// Splits a block into lines and records and reduces its stars.
template <class Maker>
void reduceblock(block& b, const Maker& make) {
    b.output.clear();
    b.entries.clear();
    b.lines = 0;
    b.lastcomment = false;
    thread_local dateiinfo info;
    const char* const base = b.data.data();
    const char* const end = base + b.data.size();
    const char* p = base;
    while (p < end) {
        const char* stop = findlineend(p, end);
        const char* next = stop;
        if (next < end) {
            if (*next == '\r' && next + 1 < end && next[1] == '\n') ++next;
            ++next;
        }
        ++b.lines;
        const bool header = b.first && b.lines == 1;
        b.lastcomment = false;
        if (!header) {
            if (p < stop && *p == '#') {
                b.lastcomment = true;
            } else {
                entry e;
                e.line = b.lines;
                e.begin = static_cast<std::uint32_t>(p - base);
                e.end = static_cast<std::uint32_t>(stop - base);
                splitfields(p, stop, info.fields);
                info.endoffile = b.last && next == end;
                reducerecord(b, e, info, nullptr, make);
            }
        }
        p = next;
    }
}

// Reduces the rows of a table chunk from the fields and numbers its reader reads
// (tablereader::readrow): the records, results and progress of reduceblock on the lines
// appendline() gives, one line per row and none of them a comment line, without making the
// lines. A row whose fields need its line to be told apart is read from its line. Only the
// line of the last star is made (into the block's data), for the summary of the run.
template <class Maker>
void reducerows(block& b, const runsystem& system, const tablereader& reader, const Maker& make) {
    b.output.clear();
    b.entries.clear();
    b.lastcomment = false;
    thread_local dateiinfo info;
    thread_local fieldnumbers numbers;
    thread_local std::vector<char> text;
    const tablechunk& chunk = *b.chunk;
    const std::uint32_t wanted = system.numberfields();
    const std::uint32_t single = system.singlefields();
    const std::uint32_t header = b.first ? 1 : 0;  // the header line of the first block
    b.lines = header + static_cast<std::uint32_t>(chunk.rows);
    std::size_t laststar = chunk.rows;
    for (std::size_t k = 0; k < chunk.rows; ++k) {
        entry e;
        e.line = header + static_cast<std::uint32_t>(k) + 1;
        const bool read = reader.readrow(chunk, k, wanted, single, info.fields, numbers);
        if (!read) {
            text.clear();
            reader.appendline(chunk, k, text);
            splitfields(text.data(), text.data() + text.size() - 1, info.fields);
            numbers.mask = 0;
        }
        info.endoffile = b.last && k + 1 == chunk.rows;
        const bool star = reducerecord(b, e, info, read ? &numbers : nullptr, make);
        if (star) laststar = k;
    }
    if (laststar < chunk.rows) {
        entry& e = b.entries[laststar];
        e.begin = static_cast<std::uint32_t>(b.data.size());
        reader.appendline(chunk, laststar, b.data);
        e.end = static_cast<std::uint32_t>(b.data.size() - 1);
    }
}

// The kept values of the rows of a block that give a result, in order, into b.keptout:
// each table row is one record of the block (the lines of table rows are never comment
// lines, and a text holding a line end is one line), so entry k is row k.
void keptinorder(block& b, std::size_t columns) {
    b.keptout.clear();
    if (b.kept.size() != b.entries.size() * columns) {
        throw std::logic_error("the kept columns of a block do not match its rows");
    }
    for (std::size_t k = 0; k < b.entries.size(); ++k) {
        const entry& e = b.entries[k];
        if (e.kind != entrykind::star || e.outcome == recordoutcome::stop) continue;
        for (std::size_t c = 0; c < columns; ++c)
            b.keptout.push_back(std::move(b.kept[k * columns + c]));
    }
}

std::string reasonof(int err) {
    return std::strerror(err);
}

// Data lines (all lines but the first) of the bytes from offset to size of a regular file
// read with pread, so that the input is opened once; LF, CR LF and lone CR end a line.
long long countdatalines(int fd, off_t offset, off_t size) {
    std::vector<char> buffer(1u << 20);
    long long lines = 0;
    char last = '\n';
    bool pendingcr = false;
    while (offset < size) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const char* const data = buffer.data();
        if (!pendingcr && std::memchr(data, '\r', static_cast<std::size_t>(n)) == nullptr) {
            // No CR in this piece (the usual case): count the LFs at full speed.
            lines += std::count(data, data + n, '\n');
            last = data[n - 1];
            offset += n;
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[static_cast<std::size_t>(i)];
            if (c == '\n') {
                if (!pendingcr) ++lines;
                pendingcr = false;
            } else {
                pendingcr = c == '\r';
                if (pendingcr) ++lines;
            }
        }
        last = buffer[static_cast<std::size_t>(n - 1)];
        offset += n;
    }
    if (last != '\n' && last != '\r') ++lines;
    return lines > 0 ? lines - 1 : 0;
}

class runner {
  public:
    runner(const runfiles& files, const runsystem& system, const filerunprogress& progress)
        : files_(files), system_(system), progress_(progress) {}
    ~runner() {
        stopworkers();
        if (closein_) ::close(in_);
    }

    runsummary run();

  private:
    void say(const std::string& text) const {
        if (progress_.message) progress_.message(text);
    }
    void fail(filerunstatus status, const std::string& text, const std::string& detail) {
        summary_.result.status = status;
        summary_.result.error = detail.empty() ? text : detail;
        if (progress_.failure) {
            progress_.failure(text, detail);
        } else {
            say(text);
        }
    }
    void failwrite(int err) {
        const std::string text = "Cannot write to \"" + files_.outputfile + "\": " + reasonof(err);
        fail(filerunstatus::outputfailed, text, "");
    }
    bool openinput();
    bool openoutput();
    bool commitoutput();  // the output takes its name; false when that fails
    bool writebytes(const char* p, std::size_t n);
    bool writeheader();
    // Reads the next block; false when the run must stop (status set, or
    // stopwhilewaiting_ when a stop request came while the input was awaited).
    bool readblock(block& b);
    // Waits until the input can be read; false when a stop request comes first.
    bool waitforinput() const;
    bool readtable(block& b);  // readblock for a table input
    bool finishtable();        // completes a table output; false when that fails
    bool emit(block& b);       // the block's records in order; false to stop
    void startworkers(unsigned n);
    void stopworkers();
    void worker();
    void work(block& b);           // a block's lines made (table rows), reduced and encoded
    void reduceblockof(block& b);  // work() but for the kept columns
    // A block reduced by make (linemaker, rowmaker) from its table rows or its lines.
    template <class Maker>
    void reducewith(block& b, bool fromrows, const Maker& make);

    const runfiles& files_;
    const runsystem& system_;
    const filerunprogress& progress_;
    runsummary summary_;

    int in_ = -1, out_ = -1;
    bool closein_ = false;
    bool regular_ = false;
    off_t expected_ = 0;  // bytes a regular input holds from the start of the read
    long long bytesread_ = 0;
    bool inputended_ = false;
    bool overlong_ = false;          // a line longer than maxlinebytes stops the reading
    bool stopwhilewaiting_ = false;  // a stop request came while the input was awaited
    bool firstblock_ = true;
    char lastbyte_ = '\n';
    std::vector<char> carry_;
    fileid inputid_;            // the input as it was opened
    outputfile output_;         // the result, renamed into place when the run ends well
    bool stopoutcome_ = false;  // a star stopped the run (the system's stop message)
    bool headerwritten_ = false;
    std::string header_;
    row tablerow_;

    long long baseline_ = 0;        // physical lines of the blocks already emitted
    long long lastrecordline_ = 1;  // line of the last record (the header line at first)
    int pending_ = 0;               // progress steps not yet shown
    bool laststarcomment_ = false;  // the last line emitted was a comment line
    bool anyrecord_ = false;

    std::mutex mutex_;
    std::condition_variable workready_, blockdone_;
    std::deque<block*> queue_;
    bool quit_ = false;
    std::vector<std::thread> workers_;
    std::atomic<std::size_t> rowroom_{0};  // bytes of table rows a block may need
    std::size_t keptcolumns_ = 0;          // input columns the result table carries (0: none)
};

bool runner::openinput() {
    const bool fromstdin = files_.inputfile == "-";
    struct stat st {};
    if (files_.reader) {
        // A table: its reader has opened it; the bar counts its rows when they are known.
        if (progress_.maximum && files_.reader->rowstotal() > 0) {
            progress_.maximum(
                static_cast<int>(std::min<std::uint64_t>(files_.reader->rowstotal(), INT_MAX)));
        }
    } else if (files_.inputfd >= 0) {
        // A star file the caller has opened (and closes): read from its position.
        in_ = files_.inputfd;
    } else if (fromstdin) {
        in_ = 0;
    } else {
        do {
            in_ = ::open(files_.inputfile.c_str(), O_RDONLY | O_CLOEXEC);
        } while (in_ < 0 && errno == EINTR);
        if (in_ < 0) {
            fail(filerunstatus::cannotopen, "Can not open file!",
                 files_.inputfile + ": " + reasonof(errno));
            return false;
        }
        closein_ = true;
    }
    if (!files_.reader && ::fstat(in_, &st) != 0) {
        fail(filerunstatus::cannotopen, "Can not open file!",
             files_.inputfile + ": " + reasonof(errno));
        return false;
    }
    if (!files_.reader && S_ISDIR(st.st_mode)) {
        fail(filerunstatus::cannotopen, "Can not open file!",
             files_.inputfile + ": " + reasonof(EISDIR));
        return false;
    }
    regular_ = S_ISREG(st.st_mode) && !files_.reader;
    if (regular_) {
        off_t offset = ::lseek(in_, 0, SEEK_CUR);
        if (offset < 0) offset = 0;
        expected_ = st.st_size > offset ? st.st_size - offset : 0;
        if (progress_.maximum) {
            const long long n = countdatalines(in_, offset, st.st_size);
            progress_.maximum(static_cast<int>(std::min<long long>(n, INT_MAX)));
        }
    }

    inputid_ = files_.reader         ? files_.reader->identity()
               : files_.inputfd >= 0 ? files_.inputid
                                     : fileidof(in_);
    if ((files_.reader || files_.inputfd >= 0) && !inputid_.known)
        inputid_ = fileidofpath(files_.inputfile);
    return true;
}

bool runner::openoutput() {
    if (files_.writer && files_.writer->attached()) return true;  // the writer's own output
    std::string error;
    switch (output_.open(files_.outputfile, inputid_, error)) {
        case outputopened::ok:
            break;
        case outputopened::sameasinput:
            fail(filerunstatus::sameasinput,
                 "The output file \"" + files_.outputfile + "\" is the input file \"" +
                     files_.inputfile + "\": nothing was written",
                 "");
            return false;
        case outputopened::busy:
            fail(filerunstatus::outputbusy, error, "");
            return false;
        case outputopened::failed:
            fail(filerunstatus::outputfailed, error, "");
            return false;
    }
    if (files_.writer && !files_.writer->attach(output_)) {
        output_.abandon();
        fail(filerunstatus::outputfailed, files_.writer->error(), "");
        return false;
    }
    out_ = output_.fd();
    return true;
}

bool runner::commitoutput() {
    std::string error;
    if (output_.commit(error)) return true;
    fail(filerunstatus::outputfailed, error, "");
    return false;
}

bool runner::writebytes(const char* p, std::size_t n) {
    if (files_.writer) {
        // Whole result lines, each ended by CR LF.
        for (const char* const end = p + n; p < end;) {
            const char* eol =
                static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
            if (!eol) eol = end;
            if (!files_.writer->write(std::string_view(p, static_cast<std::size_t>(eol - p)))) {
                fail(filerunstatus::outputfailed, files_.writer->error(), "");
                return false;
            }
            p = eol + 2;
        }
        return true;
    }
    if (!writeall(out_, p, n)) {
        failwrite(errno);
        return false;
    }
    return true;
}

bool runner::writeheader() {
    if (headerwritten_) return true;
    headerwritten_ = true;
    if (files_.writer && !files_.writer->begin(header_)) {
        fail(filerunstatus::outputfailed, files_.writer->error(), "");
        return false;
    }
    if (files_.writer) return true;
    const std::string text = header_ + "\r\n";
    return writebytes(text.data(), text.size());
}

bool runner::waitforinput() const {
    if (!files_.stoprequest) return true;
    for (;;) {
        if (files_.stoprequest->load()) return false;
        pollfd p{in_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 250);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return true;  // read() tells the rest
    }
}

bool runner::readblock(block& b) {
    b.data.swap(carry_);
    carry_.clear();
    b.first = firstblock_;
    firstblock_ = false;
    b.last = false;
    b.kept.clear();
    if (files_.reader) return readtable(b);
    std::size_t target = blockbytes;
    for (;;) {
        // Fill up to the target size or the end of the input.
        while (b.data.size() < target) {
            const std::size_t had = b.data.size();
            b.data.resize(target);
            // A pipe, FIFO or terminal may keep the run waiting: a stop request ends the
            // wait within a quarter of a second.
            if (!regular_ && !waitforinput()) {
                b.data.resize(had);
                stopwhilewaiting_ = true;
                return false;
            }
            ssize_t n;
            do {
                n = ::read(in_, b.data.data() + had, target - had);
            } while (n < 0 && errno == EINTR);
            if (n < 0) {
                const int err = errno;
                b.data.resize(had);
                fail(filerunstatus::inputfailed, "Can not read file!",
                     files_.inputfile + ": " + reasonof(err));
                return false;
            }
            b.data.resize(had + static_cast<std::size_t>(n));
            bytesread_ += n;
            if (n == 0) {
                inputended_ = true;
                break;
            }
            lastbyte_ = b.data.back();
        }
        if (inputended_) {
            b.last = true;
            return true;
        }
        // Cut after the last complete line; a CR at the very end may still be followed
        // by its LF and stays with the next block.
        std::size_t cut = b.data.size();
        while (cut > 0) {
            const char c = b.data[cut - 1];
            if (c == '\n' || (c == '\r' && cut < b.data.size())) break;
            --cut;
        }
        if (cut > 0) {
            carry_.assign(b.data.begin() + static_cast<std::ptrdiff_t>(cut), b.data.end());
            b.data.resize(cut);
            return true;
        }
        if (b.data.size() >= maxlinebytes) {
            // Reported once the blocks before it are written, when its number is known.
            overlong_ = true;
            return false;
        }
        target = std::min(target * 2, maxlinebytes);
    }
}

bool runner::readtable(block& b) {
    // The stars of a table as the lines of a star file: a header line, then one line of
    // fields per star. A name that opens with "#" gets a blank before it, so that the star
    // is not read as a comment line.
    if (b.first) {
        static constexpr char header[] = "table\n";
        b.data.assign(header, header + sizeof header - 1);
    }
    if (files_.reader->chunked()) {
        // The rows go to a worker as the reader holds them; it makes the lines.
        b.chunk = files_.reader->nextchunk();
        if (!b.chunk) {
            if (!files_.reader->error().empty()) {
                fail(filerunstatus::inputfailed, files_.reader->error(), "");
                return false;
            }
            inputended_ = true;
            b.last = true;
        } else if (files_.reader->rowstotal() > 0 &&
                   files_.reader->rowsread() >= files_.reader->rowstotal()) {
            inputended_ = true;
            b.last = true;
        }
        lastbyte_ = '\n';
        return true;
    }
    while (b.data.size() < blockbytes) {
        if (!files_.reader->next(tablerow_)) {
            if (!files_.reader->error().empty()) {
                fail(filerunstatus::inputfailed, files_.reader->error(), "");
                return false;
            }
            inputended_ = true;
            b.last = true;
            return true;
        }
        appendtableline(tablerow_, b.data);
        if (keptcolumns_ > 0) files_.reader->keptvalues(nullptr, 0, b.kept);
        lastbyte_ = '\n';
    }
    return true;
}

bool runner::emit(block& b) {
    if (b.error) std::rethrow_exception(b.error);
    std::size_t written = 0;
    const std::size_t total = b.typed ? b.rowcount : b.output.size();
    if (keptcolumns_ > 0) files_.writer->keptrows(b.keptout.data());
    auto flushto = [&](std::size_t upto) {
        if (upto <= written) return true;
        if (!writeheader()) return false;
        bool ok = true;
        if (b.typed) {
            // Rows written to upto (a stop outcome ends the block early).
            const std::size_t bytes = b.rowlayout.rowbytes();
            ok = files_.writer->writeencoded(
                std::string_view(b.rows).substr(written * bytes, (upto - written) * bytes),
                upto - written, b.rowlayout);
        } else if (b.encoded && written == 0 && upto == b.output.size()) {
            // The whole block, as rows a worker has made from its lines.
            ok = files_.writer->writeencoded(
                std::string_view(b.rows).substr(0, b.rowcount * b.rowlayout.rowbytes()), b.rowcount,
                b.rowlayout);
        } else {
            if (!writebytes(b.output.data() + written, upto - written)) return false;
        }
        if (!ok) {
            fail(filerunstatus::outputfailed, files_.writer->error(), "");
            return false;
        }
        written = upto;
        return true;
    };
    const bool eachline = system_.advanceeachline();
    const entry* laststar = nullptr;
    for (const entry& e : b.entries) {
        const long long line = baseline_ + e.line;
        if (progress_.starnumber) progress_.starnumber(static_cast<int>(lastrecordline_));
        const int comments = static_cast<int>(line - lastrecordline_ - 1);
        lastrecordline_ = line;
        anyrecord_ = true;
        if (e.kind == entrykind::star && e.outcome == recordoutcome::stop) {
            if (!flushto(e.outend)) return false;
            stopoutcome_ = true;
            summary_.result.status = system_.stopstatus();
            say(system_.stopmessage());
            return false;
        }
        if (eachline) {
            if (progress_.advance) progress_.advance(comments + 1);
        } else {
            pending_ += comments + 1;
            if (e.kind == entrykind::star && e.outcome == recordoutcome::line) {
                if (progress_.advance) progress_.advance(pending_);
                pending_ = 0;
            }
        }
        if (e.kind == entrykind::star) {
            ++summary_.stars;
            if (e.flags.warning) ++summary_.withwarnings;
            if (e.flags.noresult) ++summary_.withoutresult;
            laststar = &e;
        }
    }
    if (laststar) {
        splitfields(b.data.data() + laststar->begin, b.data.data() + laststar->end,
                    summary_.laststar.fields);
        summary_.haslaststar = true;
    }
    if (!flushto(total)) return false;
    baseline_ += b.lines;
    if (b.lines > 0) laststarcomment_ = b.lastcomment;
    return true;
}

bool runner::finishtable() {
    if (!files_.writer || files_.writer->finish()) return true;
    fail(filerunstatus::outputfailed, files_.writer->error(), "");
    return false;
}

void runner::work(block& b) {
    if (keptcolumns_ > 0 && b.chunk) {
        for (std::size_t k = 0; k < b.chunk->rows; ++k)
            files_.reader->keptvalues(b.chunk.get(), k, b.kept);
    }
    reduceblockof(b);
    if (keptcolumns_ > 0) keptinorder(b, keptcolumns_);
}

void runner::reduceblockof(block& b) {
    b.encoded = false;
    b.typed = false;
    const bool fromrows = b.chunk && system_.numberfields() != 0 && files_.reader->readsnumbers();
    if (b.chunk && !fromrows) {
        files_.reader->appendlines(*b.chunk, b.data);
        b.chunk.reset();
    }
    thread_local binaryrow row;
    if (files_.writer && files_.writer->encodes() && files_.writer->rowlayout(b.rowlayout)) {
        // Room for as many rows as a block has needed so far, taken at once rather than
        // grown step by step (each step copies the rows and touches fresh memory).
        if (const std::size_t room = rowroom_.load(std::memory_order_relaxed); b.rows.size() < room)
            b.rows.resize(room);
        row.start(b.rowlayout, b.rows);
        if (system_.writesrows()) {
            // The rows straight from the reduced stars.
            reducewith(b, fromrows, rowmaker(row, system_));
            b.typed = true;
        } else {
            reducewith(b, fromrows, linemaker(b, system_));
            for (std::string_view lines = b.output; !lines.empty();) {
                const std::size_t eol = lines.find("\r\n");
                row.line(lines.substr(0, eol));
                lines.remove_prefix(eol == std::string_view::npos ? lines.size() : eol + 2);
            }
        }
        b.chunk.reset();
        b.rowcount = row.count();
        b.rowlayout = row.layout();
        b.encoded = true;
        const std::size_t used = b.rowcount * b.rowlayout.rowbytes();
        std::size_t room = rowroom_.load(std::memory_order_relaxed);
        while (used + used / 8 > room &&
               !rowroom_.compare_exchange_weak(room, used + used / 8, std::memory_order_relaxed)) {
        }
        return;
    }
    reducewith(b, fromrows, linemaker(b, system_));
    b.chunk.reset();
}

template <class Maker>
void runner::reducewith(block& b, bool fromrows, const Maker& make) {
    if (fromrows) {
        reducerows(b, system_, *files_.reader, make);
    } else {
        reduceblock(b, make);
    }
}

void runner::worker() {
    // A worker that cannot be prepared (no memory left for its state) fails each block it
    // takes with that exception, which the run reports when the block is due, instead of
    // ending the program.
    std::shared_ptr<void> state;
    std::exception_ptr unprepared;
    try {
        state = system_.startworker();
    } catch (...) {
        unprepared = std::current_exception();
    }
    for (;;) {
        block* b = nullptr;
        {
            std::unique_lock lock(mutex_);
            workready_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            if (queue_.empty()) return;
            b = queue_.front();
            queue_.pop_front();
        }
        try {
            if (unprepared) std::rethrow_exception(unprepared);
            work(*b);
        } catch (...) {
            b->error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            b->done = true;
        }
        blockdone_.notify_all();
    }
}

void runner::startworkers(unsigned n) {
    std::string failure;
    const unsigned started = startthreads(
        workers_, 0, n, true, [this](unsigned) { worker(); }, failure);
    if (started < n) {
        say("Reducing on " + std::to_string(started) + " of " + std::to_string(n) +
            " threads: could not start more (" + failure + ")");
    }
}

void runner::stopworkers() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        queue_.clear();
    }
    workready_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
}

runsummary runner::run() {
    std::string inputpath;
    if (const auto stop =
            checkrunfiles(files_.inputfile, files_.outputfile, progress_.message, inputpath)) {
        summary_.result.status = *stop;
        return summary_;
    }
    if (!openinput() || !openoutput()) return summary_;
    header_ = system_.header();
    if (files_.reader && files_.writer && !files_.reader->keptcolumns().empty()) {
        // The input's other columns go to the result table after its own.
        if (!files_.writer->keepcolumns(files_.reader->keptcolumns())) {
            fail(filerunstatus::outputfailed, files_.writer->error(), "");
            return summary_;
        }
        keptcolumns_ = files_.reader->keptcolumns().size();
    }
    if (files_.writer) files_.writer->prepare(header_);
    say("Working...");

    const unsigned threads = std::max(1u, files_.threads);
    startworkers(threads);
    const std::size_t maxinflight = 2 * static_cast<std::size_t>(threads) + 2;
    std::deque<std::unique_ptr<block>> inflight;
    std::vector<std::unique_ptr<block>> spare;
    const std::shared_ptr<void> inlinestate = workers_.empty() ? system_.startworker() : nullptr;
    bool stopped = false, interrupted = false;
    for (;;) {
        while (!inputended_ && !stopped && !interrupted && inflight.size() < maxinflight) {
            if (files_.stoprequest && files_.stoprequest->load()) {
                interrupted = true;
                break;
            }
            std::unique_ptr<block> b;
            if (!spare.empty()) {
                b = std::move(spare.back());
                spare.pop_back();
            } else {
                b = std::make_unique<block>();
            }
            b->done = false;
            b->error = nullptr;
            if (!readblock(*b)) {
                if (overlong_ || stopwhilewaiting_) {
                    interrupted = true;
                } else {
                    stopped = true;
                }
                break;
            }
            if (b->data.empty() && !b->chunk && !b->first) continue;
            block* raw = b.get();
            inflight.push_back(std::move(b));
            if (workers_.empty()) {
                try {
                    work(*raw);
                } catch (...) {
                    raw->error = std::current_exception();
                }
                raw->done = true;
            } else {
                {
                    const std::lock_guard lock(mutex_);
                    queue_.push_back(raw);
                }
                workready_.notify_one();
            }
        }
        if (inflight.empty()) break;
        block& front = *inflight.front();
        {
            std::unique_lock lock(mutex_);
            blockdone_.wait(lock, [&front] { return front.done; });
        }
        if (!stopped && !emit(front)) stopped = true;
        spare.push_back(std::move(inflight.front()));
        inflight.pop_front();
        if (stopped) break;
        if (interrupted && inflight.empty()) break;
    }
    stopworkers();
    if (stopped) {
        summary_.result.starswritten =
            static_cast<int>(std::min<long long>(summary_.stars, INT_MAX));
        // A star that stops the run keeps the lines written before it; a failure leaves the
        // earlier output as it was (output_ is abandoned).
        if (stopoutcome_ && headerwritten_ && finishtable()) commitoutput();
        return summary_;
    }
    summary_.result.starswritten = static_cast<int>(std::min<long long>(summary_.stars, INT_MAX));
    if (overlong_) {
        fail(filerunstatus::inputfailed,
             "Line " + std::to_string(baseline_ + 1) + " of \"" + files_.inputfile +
                 "\" is longer than " + std::to_string(maxlinebytes >> 20) + " MB",
             "");
        return summary_;
    }
    if (interrupted) {
        if (!headerwritten_) {
            fail(filerunstatus::interrupted,
                 "Stopped after 0 stars (line " + std::to_string(baseline_) + " of \"" +
                     files_.inputfile + "\"); nothing was written",
                 "");
            return summary_;
        }
        if (!finishtable() || !commitoutput()) return summary_;
        fail(filerunstatus::interrupted,
             "Stopped after " + std::to_string(summary_.stars) + " stars (line " +
                 std::to_string(baseline_) + " of \"" + files_.inputfile +
                 "\"); the lines reduced before are written: \"" + files_.outputfile +
                 "\" holds the stars up to line " + std::to_string(baseline_),
             "");
        return summary_;
    }
    // The end of the input: a file that ends after comment lines (or holds no record)
    // reads as the end-of-table line.
    if (!anyrecord_ || laststarcomment_) {
        if (progress_.starnumber) progress_.starnumber(static_cast<int>(lastrecordline_));
        const long long comments = baseline_ - lastrecordline_;
        if (system_.advanceeachline() && comments > 0 && progress_.advance) {
            progress_.advance(static_cast<int>(comments));
        }
    }
    if (!writeheader() || !finishtable()) return summary_;
    if (regular_ && bytesread_ < expected_) {
        fail(filerunstatus::inputfailed,
             "The input \"" + files_.inputfile + "\" ended after " + std::to_string(bytesread_) +
                 " of " + std::to_string(expected_) + " bytes: it changed while it was read",
             "");
        return summary_;
    }
    if (!commitoutput()) return summary_;
    if (bytesread_ > 0 && lastbyte_ != '\n' && lastbyte_ != '\r') {
        say("The last line of \"" + files_.inputfile + "\" has no line end");
    }
    say("Done");
    say(std::to_string(summary_.stars) + " stars reduced, " +
        std::to_string(summary_.withwarnings) + " with warnings, " +
        std::to_string(summary_.withoutresult) + " without any Teff");
    // An input of stars none of which got a Teff is most likely not a file of this
    // system, or not in its column order.
    if (summary_.stars > 0 && summary_.withoutresult == summary_.stars) {
        summary_.result.noresult = true;
        say("No star of \"" + files_.inputfile +
            "\" got a Teff: does it hold this system's indices in the columns of its star "
            "files?");
    }
    return summary_;
}

}  // namespace

runsummary runfile(const runfiles& files, const runsystem& system,
                   const filerunprogress& progress) {
    runner r(files, system, progress);
    try {
        return r.run();
    } catch (const std::bad_alloc&) {
        runsummary s;
        s.result.status = filerunstatus::failed;
        s.result.error = "Not enough memory to go on with \"" + files.inputfile + "\"";
        if (progress.message) progress.message(s.result.error);
        return s;
    } catch (const std::exception& e) {
        runsummary s;
        s.result.status = filerunstatus::failed;
        s.result.error = e.what();
        if (progress.message) progress.message(s.result.error);
        return s;
    }
}

// ---------------------------------------------------------------------------------------
// Workers and the in-memory drive.

unsigned workerthreads(unsigned requested) {
    if (requested > 0) return requested;
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned startthreads(std::vector<std::thread>& pool, unsigned first, unsigned count,
                      bool lowpriority, const std::function<void(unsigned)>& body,
                      std::string& failure) {
    unsigned started = 0;
    for (unsigned k = first; k < first + count; ++k) {
        try {
            pool.emplace_back([body, k, lowpriority] {
                if (lowpriority) lowerthreadpriority();
                body(k);
            });
        } catch (const std::system_error& e) {
            failure = e.what();
            break;
        }
        ++started;
    }
    return started;
}

indexedoutcome runindexed(const indexedrun& run,
                          const std::function<void(unsigned, std::size_t, std::size_t)>& work) {
    indexedoutcome outcome;
    const std::size_t n = run.records;
    const unsigned threads = workerthreads(run.threads);
    const std::size_t piece =
        run.piece > 0 ? run.piece
                      : std::clamp<std::size_t>(n / (16 * std::size_t{threads}), 64, 4096);
    outcome.piece = piece;
    const std::size_t pieces = (n + piece - 1) / piece;
    const auto t = static_cast<unsigned>(std::max<std::size_t>(
        1, std::min<std::size_t>({threads, pieces, std::numeric_limits<std::uint16_t>::max()})));
    outcome.worker.assign(pieces, 0);
    std::vector<std::exception_ptr> errors(t);
    std::exception_ptr pollerror;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    bool stopped = false;
    const auto body = [&](unsigned k) {
        try {
            for (std::size_t p; !stop.load(std::memory_order_relaxed) &&
                                (p = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
                outcome.worker[p] = static_cast<std::uint16_t>(k);
                work(k, p * piece, std::min(n, (p + 1) * piece));
                if (k == 0 && run.poll) {
                    try {
                        if (run.poll()) {
                            stopped = true;
                            stop = true;
                        }
                    } catch (...) {
                        pollerror = std::current_exception();
                        stop = true;
                    }
                }
            }
        } catch (...) {
            errors[k] = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(t - 1);
    std::string failure;
    startthreads(pool, 1, t - 1, run.lowpriority, body, failure);
    body(0);
    for (auto& th : pool) th.join();
    if (pollerror) std::rethrow_exception(pollerror);
    outcome.stopped = stopped;
    if (stopped) return outcome;
    for (const auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
    return outcome;
}

}  // namespace quorvel
