#include "tables/csvnames.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <stdexcept>

#include "common/linesplit.h"
#include "common/numbers.h"
#include "tables/textreader.h"

namespace quorvel {

namespace {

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

// How the records of a table read by its header are cut: as RFC 4180 cuts them, "#" being
// an ordinary character and CR (other than the one of a CR LF line end, which the line
// reader takes out) too; no byte order mark before a record (the header, which may have
// one, is read on its own: csvheadernames).
constexpr recordrules csvrecordrules{.linecomments = true, .lfonly = true, .bom = false};

// The lines a record may span: a quoted field not closed within them stops the reading.
constexpr std::size_t maxrecordlines = 1000;

class csvnamesreader : public textreader {
  public:
    // Takes the file open at fd (named path; closed with the reader) and reads its header:
    // its first line. Returned: false with error set when the file cannot be read; header
    // (header()) false for an empty file.
    bool readheader(int fd, const std::string& path, std::string& error) {
        if (!takeinput(fd, path, error)) return false;
        std::string line;
        if (!readline(line)) {
            if (failed_) {
                error = readfailure();
                return false;
            }
            return true;  // an empty file: the run says so
        }
        ++lines_;
        header_ = true;
        names_ = csvheadernames(line);
        return true;
    }
    bool header() const { return header_; }
    const std::vector<std::string>& names() const { return names_; }

    // Reads the first star record after the header, kept for next(). Returned: false with
    // error set when the file cannot be read; fields (firstfields()) its fields as
    // headernamescolumns counts them, 0 for none.
    bool readfirst(std::string& error) {
        havefirst_ = starrecord(firstbytes_);
        if (failed_) {
            error = readfailure();
            return false;
        }
        // Its bytes are done when next() gives it.
        done_ -= firstbytes_;
        fields_ = havefirst_ ? recordfields(record_) : 0;
        return true;
    }
    std::size_t firstfields() const { return fields_; }

    // Reads the header and decides how the file is read. Returned: the reading; false with
    // error set when the file cannot be read or mapped.
    bool open(int fd, const std::string& path, tablesystem system, const std::string& columnsoption,
              bool byposition, csvreading& reading, std::string& error, columnchoice* choice) {
        reading = csvreading::classic;
        if (!readheader(fd, path, error)) return false;
        if (!header_ || byposition) return true;
        if (!readfirst(error)) return false;
        const bool columnsgiven = !trimmed(columnsoption).empty();
        if (columnsgiven && !headernamescolumns(names_, fields_)) {
            error = "--columns: the header of \"" + path +
                    "\" does not name the columns of its stars (names: " +
                    std::to_string(namecount(names_)) +
                    ", fields of the first star: " + std::to_string(fields_) + ")";
            return false;
        }
        reading = csvreadingof(names_, fields_, system, columnsgiven);
        if (reading != csvreading::byname) return true;
        if (!mapcolumns(names_, system, columnsoption, "comma-separated table \"" + path + "\"",
                        map_, messages_, error, choice))
            return false;
        cells_.resize(names_.size());
        return true;
    }

    bool next(row& fields) override {
        std::uint64_t bytes = 0;
        if (havefirst_) {  // the first star, read with the header
            havefirst_ = false;
            bytes = firstbytes_;
            done_ += bytes;
        } else if (!starrecord(bytes)) {
            if (failed_) error_ = readfailure();
            return false;
        }
        lastrecord_ = bytes;
        if (unclosed_) {
            error_ = "Comma-separated table \"" + path_ + "\", line " + std::to_string(first_) +
                     ": a quoted field opens on it and is not closed (within 1000 lines)";
            return false;
        }
        for (std::size_t c = 0; c < cells_.size(); ++c) {
            if (!map_.used[c]) continue;
            if (c < ends_.size()) {
                const std::size_t begin = c == 0 ? 0 : ends_[c - 1];
                cells_[c].assign(text_, begin, ends_[c] - begin);
            } else {
                cells_[c].clear();
            }
        }
        map_.fill(cells_, fields);
        ++rows_;
        return true;
    }

  private:
    // Reads the next star record into record_: a line that is neither a comment line (one
    // beginning with "#") nor blank, with the lines after it while a quoted field of it is
    // open, each joined by the LF that ended it, at most maxrecordlines lines in all
    // (unclosed_: the record ends inside a quoted field, at the end of the file or of those
    // lines; first_: the line on which it begins). Its fields, cut by csvrecordrules and
    // unquoted, are text_ up to the offsets ends_ (for a closed record). Returned: false
    // at the end of the file or when it cannot be read (failed_); bytes, the bytes of the
    // record in the file and of the lines passed over before it.
    bool starrecord(std::uint64_t& bytes) {
        bytes = 0;
        for (;;) {
            if (!readline(record_)) return false;
            ++lines_;
            bytes += linebytes_;
            if ((!record_.empty() && record_[0] == '#') || trimmed(record_).empty()) continue;
            first_ = lines_;
            for (;;) {
                text_.clear();
                ends_.clear();
                try {
                    recordreader reader(record_, csvrecordrules);
                    std::size_t line = 0;
                    unclosed_ = false;
                    if (reader.record(text_, ends_, line)) return true;
                    break;  // no record (not reached: the line holds one)
                } catch (const std::invalid_argument&) {
                    // A quoted field is open at the end of the lines read so far.
                }
                unclosed_ = true;
                if (lines_ - first_ + 1 >= maxrecordlines || !readline(more_)) return true;
                ++lines_;
                bytes += linebytes_;
                record_ += '\n';
                record_ += more_;
            }
        }
    }

    std::size_t lines_ = 0;  // lines read
    bool header_ = false;    // the file has a header line
    std::vector<std::string> names_;
    bool havefirst_ = false;  // the first star is read and not yet given
    std::uint64_t firstbytes_ = 0;
    std::size_t fields_ = 0;  // fields of the first star
    std::string record_, more_;
    std::size_t first_ = 0;  // line on which record_ begins
    bool unclosed_ = false;
    std::string text_;  // the fields of record_, unquoted, one after the other
    std::vector<std::uint64_t> ends_;
    columnmapping map_;
    std::vector<std::string> cells_;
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
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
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

std::unique_ptr<tablereader> opencsvreader(int fd, const std::string& path, tablesystem system,
                                           const std::string& columnsoption, std::string& error,
                                           bool byposition, columnchoice* choice,
                                           std::string* notice) {
    error.clear();
    if (notice) notice->clear();
    auto reader = std::make_unique<csvnamesreader>();
    csvreading reading = csvreading::classic;
    if (!reader->open(fd, path, system, columnsoption, byposition, reading, error, choice))
        return nullptr;
    if (reading == csvreading::byposition && notice)
        *notice =
            csvpositionnotice(path, headernamescolumns(reader->names(), reader->firstfields()));
    if (reading != csvreading::byname) return nullptr;
    return reader;
}

}  // namespace quorvel
