#include "tables/csvnames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "common/linesplit.h"
#include "common/numbers.h"

namespace quorvel {

namespace {

// Whether a line (or the lines of a record joined so far) ends inside a quoted field: a
// field that opens with a double quote (grid mode) without the quote that closes it.
bool quoteopen(std::string_view line) {
    const std::size_t n = line.size();
    for (std::size_t at = 0;;) {
        if (at < n && line[at] == '"') {
            std::size_t p = at + 1;
            while (p < n && !(line[p] == '"' && (p + 1 >= n || line[p + 1] != '"')))
                p += line[p] == '"' ? 2 : 1;
            if (p >= n) return true;
        }
        const std::size_t end = fieldend(line, at, splitmode::grid);
        if (end >= n) return false;
        at = end + 1;
    }
}

// Lines of a file open at fd, read in blocks.
class linesource {
  public:
    explicit linesource(int fd) : fd_(fd) {}

    // The next line, without its LF and a CR before it (bytes: its bytes in the file);
    // false at the end of the file or when it cannot be read (failed()).
    bool line(std::string& out, std::uint64_t& bytes) {
        out.clear();
        bytes = 0;
        for (;;) {
            if (at_ == buffer_.size()) {
                if (eof_) break;
                buffer_.resize(1 << 16);
                ssize_t r = 0;
                do {
                    r = ::read(fd_, buffer_.data(), buffer_.size());
                } while (r < 0 && errno == EINTR);
                if (r < 0) readerrno_ = errno;
                buffer_.resize(r > 0 ? static_cast<std::size_t>(r) : 0);
                at_ = 0;
                if (r <= 0) {
                    eof_ = true;
                    break;
                }
            }
            const char* begin = buffer_.data() + at_;
            const char* end = buffer_.data() + buffer_.size();
            const auto* lf = static_cast<const char*>(
                std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
            out.append(begin, lf ? lf : end);
            const char* next = lf ? lf + 1 : end;
            bytes += static_cast<std::uint64_t>(next - begin);
            at_ = static_cast<std::size_t>(next - buffer_.data());
            if (lf) break;
        }
        if (bytes == 0) return false;
        ++lines_;
        if (!out.empty() && out.back() == '\r') out.pop_back();
        return true;
    }

    // The next record: a line, with the lines after it while a quoted field is open (each
    // joined by the LF that ended it), at most maxlines lines in all. Same returns as
    // line(); unclosed() tells whether the record ends inside a quoted field (at the end
    // of the file, or of maxlines lines), first() on which line it begins.
    bool record(std::string& out, std::uint64_t& bytes, std::size_t maxlines = 1000) {
        unclosed_ = false;
        if (!line(out, bytes)) return false;
        first_ = lines_;
        std::string more;
        std::uint64_t morebytes = 0;
        while ((unclosed_ = quoteopen(out))) {
            if (lines_ - first_ + 1 >= maxlines || !line(more, morebytes)) break;
            out += '\n';
            out += more;
            bytes += morebytes;
        }
        return true;
    }
    bool unclosed() const { return unclosed_; }
    std::size_t first() const { return first_; }

    // The next record that is neither a comment line (one beginning with "#") nor blank;
    // bytes counts the lines passed over too. Same returns as line().
    bool starrecord(std::string& out, std::uint64_t& bytes) {
        bytes = 0;
        std::uint64_t more = 0;
        while (record(out, more)) {
            bytes += more;
            if (!out.empty() && out[0] == '#') continue;
            if (trimmed(out).empty()) continue;
            return true;
        }
        return false;
    }

    bool failed() const { return readerrno_ != 0; }
    int readerrno() const { return readerrno_; }

  private:
    int fd_;
    std::string buffer_;
    std::size_t at_ = 0;
    bool eof_ = false;
    int readerrno_ = 0;
    std::size_t lines_ = 0;  // lines read
    std::size_t first_ = 0;  // line on which the last record begins
    bool unclosed_ = false;
};

bool starts(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The fields of a record (grid mode), empty ones at the end not counted.
std::size_t recordfields(std::string_view record) {
    std::vector<std::string_view> fields;
    splitline(record, fields, splitmode::grid);
    std::size_t n = fields.size();
    while (n > 0 && trimmed(fields[n - 1]).empty()) --n;
    return n;
}

// The names of a header, empty ones at the end not counted.
std::size_t namecount(const std::vector<std::string>& names) {
    std::size_t n = names.size();
    while (n > 0 && names[n - 1].empty()) --n;
    return n;
}

// Whether the names are the classic header of a system other than `system`, or its first
// names (at least three).
bool otherclassicheader(const std::vector<std::string>& names, tablesystem system) {
    const std::size_t n = namecount(names);
    if (n < 3) return false;
    for (const tablesystem other :
         {tablesystem::stromgren, tablesystem::johnson, tablesystem::geneva}) {
        const auto& classic = classiccsvheader(other);
        if (other == system || n > classic.size()) continue;
        std::size_t k = 0;
        while (k < n && iequal(names[k], classic[k])) ++k;
        if (k == n) return true;
    }
    return false;
}

class csvnamesreader : public tablereader, public recordsizes {
  public:
    explicit csvnamesreader(int fd) : fd_(fd), lines_(fd) {}
    ~csvnamesreader() override { ::close(fd_); }
    csvnamesreader(const csvnamesreader&) = delete;
    csvnamesreader& operator=(const csvnamesreader&) = delete;

    // Reads the header of the file (named path) and decides how it is read. Returned: the
    // reading; false with error set when the file cannot be read or mapped.
    bool open(const std::string& path, tablesystem system, const std::string& columnsoption,
              bool byposition, csvreading& reading, std::string& error, columnchoice* choice) {
        path_ = path;
        struct stat st {};
        if (!takefile(fd_, path, st, error)) return false;
        if (S_ISREG(st.st_mode)) total_ = static_cast<std::uint64_t>(st.st_size);
        std::string header;
        std::uint64_t bytes = 0;
        if (!lines_.record(header, bytes, 1)) {  // the header: its first line
            if (lines_.failed()) {
                error = "Cannot read \"" + path + "\": " + std::strerror(lines_.readerrno());
                return false;
            }
            reading = csvreading::classic;  // an empty file: the run says so
            return true;
        }
        done_ += bytes;
        const std::vector<std::string> names = csvheadernames(header);
        if (byposition) {
            reading = csvreading::classic;
            return true;
        }
        havefirst_ = lines_.starrecord(record_, firstbytes_);
        if (lines_.failed()) {
            error = "Cannot read \"" + path + "\": " + std::strerror(lines_.readerrno());
            return false;
        }
        const std::size_t fields = havefirst_ ? recordfields(record_) : 0;
        const bool columnsgiven = !trimmed(columnsoption).empty();
        if (columnsgiven && !headernamescolumns(names, fields)) {
            error = "--columns: the header of \"" + path +
                    "\" does not name the columns of its stars (names: " +
                    std::to_string(namecount(names)) +
                    ", fields of the first star: " + std::to_string(fields) + ")";
            return false;
        }
        reading = csvreadingof(names, fields, system, columnsgiven);
        if (reading != csvreading::byname) return true;
        if (!mapcolumns(names, system, columnsoption, "comma-separated table \"" + path + "\"",
                        map_, messages_, error, choice))
            return false;
        cells_.resize(names.size());
        return true;
    }

    bool next(row& fields) override {
        std::uint64_t bytes = 0;
        if (havefirst_) {  // the first star, read with the header
            havefirst_ = false;
            bytes = firstbytes_;
        } else if (!lines_.starrecord(record_, bytes)) {
            if (lines_.failed())
                error_ = "Cannot read \"" + path_ + "\": " + std::strerror(lines_.readerrno());
            done_ += bytes;
            return false;
        }
        done_ += bytes;
        lastrecord_ = bytes;
        if (lines_.unclosed()) {
            error_ = "Comma-separated table \"" + path_ + "\", line " +
                     std::to_string(lines_.first()) +
                     ": a quoted field opens on it and is not closed (within 1000 lines)";
            return false;
        }
        splitline(record_, parts_, splitmode::grid);
        for (std::size_t c = 0; c < cells_.size(); ++c) {
            if (!map_.used[c]) continue;
            if (c < parts_.size()) {
                cells_[c].assign(fieldtext(parts_[c], scratch_, splitmode::grid));
            } else {
                cells_[c].clear();
            }
        }
        map_.fill(cells_, fields);
        ++rows_;
        return true;
    }

    std::uint64_t recordbytes() const override { return lastrecord_; }

  private:
    int fd_;
    linesource lines_;
    std::string path_;
    columnmapping map_;
    std::vector<std::string> cells_;
    std::vector<std::string_view> parts_;
    std::string record_, scratch_;
    std::uint64_t lastrecord_ = 0;
    bool havefirst_ = false;
    std::uint64_t firstbytes_ = 0;
};

}  // namespace

const std::vector<std::string>& classiccsvheader(tablesystem system) {
    static const std::vector<std::string> stromgren = {
        "Name",  "V",  "e(V)",  "b-y",        "e(b-y)",   "m1",          "e(m1)", "c1",
        "e(c1)", "Hb", "e(Hb)", "Spec. Type", "parallax", "e(parallax)", "vsini"};
    static const std::vector<std::string> johnson = {"Name", "B", "V",     "R",    "I",     "J",
                                                     "H",    "K", "Extra", "Fe/H", "E(B-V)"};
    static const std::vector<std::string> geneva = {"Name", "U", "V",        "B1",   "B2",
                                                    "V1",   "G", "E(B2-V1)", "[M/H]"};
    switch (system) {
        case tablesystem::johnson:
            return johnson;
        case tablesystem::geneva:
            return geneva;
        default:
            return stromgren;
    }
}

std::vector<std::string> csvheadernames(std::string_view line) {
    if (starts(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
    std::vector<std::string_view> fields;
    splitline(line, fields, splitmode::grid);
    std::vector<std::string> names;
    names.reserve(fields.size());
    std::string scratch;
    for (const auto f : fields)
        names.emplace_back(trimmed(fieldtext(trimmed(f), scratch, splitmode::grid)));
    return names;
}

bool headernamescolumns(const std::vector<std::string>& names, std::size_t fields) {
    return namecount(names) >= fields;
}

csvreading csvreadingof(const std::vector<std::string>& names, std::size_t fields,
                        tablesystem system, bool columnsgiven) {
    const bool namescolumns = headernamescolumns(names, fields);
    if (columnsgiven) return namescolumns ? csvreading::byname : csvreading::byposition;
    if (otherclassicheader(names, system)) return csvreading::classic;
    bool known = false, inplace = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int field = quantityfield(names[i], system);
        if (field < 0) continue;
        known = true;
        // A colour (field 0) has no place in the classic layout.
        if (field != static_cast<int>(i) + 1) inplace = false;
    }
    // Known names all in their places: the classic layout, whatever follows the header.
    if (known && inplace) return csvreading::classic;
    if (!known || !namescolumns) return csvreading::byposition;
    return csvreading::byname;
}

std::string csvpositionnotice(const std::string& path, bool named) {
    return "Header of \"" + path +
           (named ? "\" names no known column" : "\" does not name the columns of its stars") +
           ": read by position as a classic star file";
}

csvreading csvfilereading(const std::string& path, tablesystem system,
                          const std::string& columnsoption, std::string& notice) {
    notice.clear();
    struct stat st {};
    if (path == "-" || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return csvreading::classic;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return csvreading::classic;  // the run reports it
    const csvreading reading = csvopenreading(fd, path, system, columnsoption, notice);
    ::close(fd);
    return reading;
}

csvreading csvopenreading(int fd, const std::string& path, tablesystem system,
                          const std::string& columnsoption, std::string& notice) {
    notice.clear();
    linesource lines(fd);
    std::string header;
    std::uint64_t bytes = 0;
    std::string first;
    const bool read = lines.record(header, bytes, 1);
    const std::size_t fields = read && lines.starrecord(first, bytes) ? recordfields(first) : 0;
    if (!read) return csvreading::classic;
    const std::vector<std::string> names = csvheadernames(header);
    const csvreading reading = csvreadingof(names, fields, system, !trimmed(columnsoption).empty());
    if (reading == csvreading::byposition)
        notice = csvpositionnotice(path, headernamescolumns(names, fields));
    return reading;
}

std::unique_ptr<tablereader> opencsvreader(int fd, const std::string& path, tablesystem system,
                                           const std::string& columnsoption, std::string& error,
                                           bool byposition, columnchoice* choice) {
    error.clear();
    auto reader = std::make_unique<csvnamesreader>(fd);
    csvreading reading = csvreading::classic;
    if (!reader->open(path, system, columnsoption, byposition, reading, error, choice))
        return nullptr;
    if (reading != csvreading::byname) return nullptr;
    return reader;
}

}  // namespace quorvel
