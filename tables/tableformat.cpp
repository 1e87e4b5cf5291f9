#include "tables/tableformat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "tables/csvnames.h"
#include "tables/ecsv.h"
#include "tables/ecsvreader.h"
#include "tables/fits.h"
#include "tables/tableinput.h"
#include "tables/tsv.h"
#include "tables/votable.h"

namespace quorvel {

// ---------------------------------------------------------------------------------------
// Names, formats and numbers.

namespace {

std::string lowercase(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool tableformatnamed(std::string_view name, tableformat& format) {
    static constexpr std::pair<const char*, tableformat> names[] = {
        {"csv", tableformat::csv},
        {"fits", tableformat::fits},
        {"votable", tableformat::votable},
        {"tsv", tableformat::tsv},
        {"ecsv", tableformat::ecsv}};
    const std::string lower = lowercase(name);
    for (const auto& [n, f] : names) {
        if (lower == n) {
            format = f;
            return true;
        }
    }
    return false;
}

tableformat tableformatofname(std::string_view path) {
    std::string lower = lowercase(path);
    // A CFITSIO extension or filter ("cat.fits[1]") does not hide the extension.
    if (!lower.empty() && lower.back() == ']') {
        if (const auto at = lower.find('['); at != std::string::npos) lower.resize(at);
    }
    for (const char* gz : {".gz", ".z"}) {
        if (lower.ends_with(gz) &&
            lower.substr(0, lower.size() - std::strlen(gz)).ends_with(".fits"))
            return tableformat::fits;
    }
    for (const char* e : {".fits", ".fit", ".fts"}) {
        if (lower.ends_with(e)) return tableformat::fits;
    }
    for (const char* e : {".vot", ".xml", ".votable"}) {
        if (lower.ends_with(e)) return tableformat::votable;
    }
    for (const char* e : {".tsv", ".tab"}) {
        if (lower.ends_with(e)) return tableformat::tsv;
    }
    if (lower.ends_with(".ecsv")) return tableformat::ecsv;
    return tableformat::csv;
}

namespace {

// The reader of a table format for the file open at fd (which it takes); nullptr for csv
// (read by the run itself: fd is closed). The reader records the mapping of its columns in
// *choice (nullptr: not wanted).
std::unique_ptr<tablereader> openreaderof(tableformat format, int fd, const std::string& path,
                                          tablesystem system, const std::string& columnsoption,
                                          std::string& error, columnchoice* choice,
                                          bool csvbyposition = false,
                                          std::string* notice = nullptr) {
    switch (format) {
        case tableformat::fits:
            return openfitsreader(fd, path, system, columnsoption, error, choice);
        case tableformat::votable:
            return openvotablereader(fd, path, system, columnsoption, error, choice);
        case tableformat::tsv:
            return opentsvreader(fd, path, system, columnsoption, error, choice);
        case tableformat::ecsv:
            return openecsvreader(fd, path, system, columnsoption, error, choice);
        case tableformat::csv:
            return opencsvreader(fd, path, system, columnsoption, error, csvbyposition, choice,
                                 notice);
        default:
            ::close(fd);
            return nullptr;
    }
}

// Opens a file by its name exactly as given, for reading.
int openliteral(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The bytes of an input looked at to tell its format.
constexpr std::size_t headbytes = 1 << 16;

// The format of a table whose first bytes carry no mark of their own, by its name: a
// tab-separated name stays tab-separated, any other is told by its first line.
tableformat formatofmark(inputmark mark, tableformat named) {
    switch (mark) {
        case inputmark::fits:
            return tableformat::fits;
        case inputmark::votable:
            return tableformat::votable;
        case inputmark::ecsv:
            return tableformat::ecsv;
        case inputmark::tsv:
            return tableformat::tsv;
        default:
            return named == tableformat::tsv ? tableformat::tsv : tableformat::csv;
    }
}

// A reader of a table uncompressed into a temporary file, known by the file it was
// uncompressed from: the output of a run is never that file.
class uncompressedreader : public tablereader, public recordsizes {
  public:
    uncompressedreader(std::unique_ptr<tablereader> inner, const fileid& source)
        : inner_(std::move(inner)), sizes_(dynamic_cast<const recordsizes*>(inner_.get())) {
        id_ = source;
        messages_ = inner_->mappingmessages();
        follow();
    }
    bool next(row& fields) override {
        const bool ok = inner_->next(fields);
        follow();
        return ok;
    }
    bool chunked() const override { return inner_->chunked(); }
    std::unique_ptr<tablechunk> nextchunk() override {
        auto chunk = inner_->nextchunk();
        follow();
        return chunk;
    }
    void decode(const tablechunk& chunk, std::size_t k, row& fields) const override {
        inner_->decode(chunk, k, fields);
    }
    void appendlines(const tablechunk& chunk, std::vector<char>& data) const override {
        inner_->appendlines(chunk, data);
    }
    void appendline(const tablechunk& chunk, std::size_t k,
                    std::vector<char>& data) const override {
        inner_->appendline(chunk, k, data);
    }
    bool readsnumbers() const override { return inner_->readsnumbers(); }
    bool readrow(const tablechunk& chunk, std::size_t k, std::uint32_t wanted, std::uint32_t single,
                 row& fields, fieldnumbers& numbers) const override {
        return inner_->readrow(chunk, k, wanted, single, fields, numbers);
    }
    std::uint64_t rowstotal() const override { return inner_->rowstotal(); }
    std::uint64_t recordbytes() const override { return sizes_ ? sizes_->recordbytes() : 0; }

  private:
    // The progress and error of the reader it reads through.
    void follow() {
        error_ = inner_->error();
        done_ = inner_->done();
        total_ = inner_->total();
        rows_ = inner_->rowsread();
    }
    std::unique_ptr<tablereader> inner_;
    const recordsizes* sizes_;
};

// The uncompressed copy (spool, taken, open at its start) of the gzip-compressed
// comma-separated star file `path` whose identity is source: its reader when its header
// names its columns (tables/csvnames.h); otherwise nullptr with the copy handed to star
// for the run to read, with the notice of a header read by position; nullptr with error
// set when it cannot be read.
std::unique_ptr<tablereader> gzippedstarfile(int spool, const fileid& source,
                                             const std::string& path, tablesystem system,
                                             const std::string& columnsoption, std::string& error,
                                             columnchoice* choice, bool csvbyposition,
                                             starfileinput& star) {
    // The reader by name reads (and closes) a descriptor of its own on the same file.
    const int copy = ::fcntl(spool, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) {
        error = "Cannot read \"" + path + "\": " + std::strerror(errno);
        ::close(spool);
        return nullptr;
    }
    std::string notice;
    auto reader =
        opencsvreader(copy, path, system, columnsoption, error, csvbyposition, choice, &notice);
    if (reader || !error.empty()) {
        ::close(spool);
        if (!reader) return nullptr;
        return std::make_unique<uncompressedreader>(std::move(reader), source);
    }
    // Read by the run, from the start of the copy, as a star file of that name.
    if (::lseek(spool, 0, SEEK_SET) != 0) {
        error = "Cannot read \"" + path + "\": " + std::strerror(errno);
        ::close(spool);
        return nullptr;
    }
    if (star.fd >= 0) ::close(star.fd);
    star.fd = spool;
    star.id = source;
    star.notice = notice;
    return nullptr;
}

// The reader of the table open at fd (taken) whose first bytes are head (whole: all of
// it), named path in the messages. nullptr with error empty for a comma-separated star
// file (fd closed: the run reads it; a gzip-compressed one's uncompressed copy handed to
// *star, and the notice of one read by position to star->notice); with error set when it
// cannot be read. The mapping of its columns goes to *choice (nullptr: not wanted).
std::unique_ptr<tablereader> openbycontent(int fd, const std::string& path, tableformat named,
                                           const std::string& head, bool whole, tablesystem system,
                                           const std::string& columnsoption, std::string& error,
                                           columnchoice* choice, bool csvbyposition,
                                           starfileinput* star) {
    const inputmark mark = inputmarkof(head, whole);
    if (mark == inputmark::compressed) {
        // A name of a FITS file: its reader names the compression as FITS files have it.
        if (named == tableformat::fits)
            return openreaderof(named, fd, path, system, columnsoption, error, choice,
                                csvbyposition);
        ::close(fd);
        error = "\"" + path + "\" is compressed with " + compressionname(head) +
                ", which is not read: uncompress it first";
        return nullptr;
    }
    if (mark != inputmark::gzip) {
        // An empty file is a star file without stars unless it is named as FITS.
        if (head.empty() && whole)
            return openreaderof(named == tableformat::fits ? named : tableformat::csv, fd, path,
                                system, columnsoption, error, choice, csvbyposition);
        // A file named as FITS or VOTable whose bytes show no table is left to the reader
        // of its name, which says what it is not.
        if ((named == tableformat::fits || named == tableformat::votable) &&
            mark == inputmark::text)
            return openreaderof(named, fd, path, system, columnsoption, error, choice,
                                csvbyposition);
        return openreaderof(formatofmark(mark, named), fd, path, system, columnsoption, error,
                            choice, csvbyposition, star ? &star->notice : nullptr);
    }
    // gzip: FITS is uncompressed by its reader (up to the end of its table); any other
    // table into a temporary file first.
    const std::string inner = gunzippedhead(head, headbytes);
    const inputmark innermark = inputmarkof(inner, true);
    if (innermark == inputmark::fits || named == tableformat::fits)
        return openreaderof(tableformat::fits, fd, path, system, columnsoption, error, choice,
                            csvbyposition);
    const fileid source = fileidof(fd);
    const int spool = gunziptotemporary(fd, path, error);
    ::close(fd);
    if (spool < 0) return nullptr;
    std::string unpacked;
    bool all = false;
    std::string failure;
    if (!peekinput(spool, headbytes, unpacked, all, failure)) {
        ::close(spool);
        error = "Cannot read \"" + path + "\": " + failure;
        return nullptr;
    }
    const inputmark m = inputmarkof(unpacked, all);
    if (m == inputmark::gzip || m == inputmark::compressed) {
        ::close(spool);
        error = "\"" + path + "\" is compressed with " +
                (m == inputmark::gzip ? "gzip" : compressionname(unpacked)) +
                " inside its gzip compression, which is not read: uncompress it first";
        return nullptr;
    }
    std::string base = lowercase(path);
    if (base.ends_with(".gz")) base.resize(base.size() - 3);
    const tableformat format = formatofmark(m, tableformatofname(base));
    if (format == tableformat::csv && star)
        return gzippedstarfile(spool, source, path, system, columnsoption, error, choice,
                               csvbyposition, *star);
    if (format == tableformat::csv) {
        ::close(spool);
        error = "\"" + path +
                "\" is a gzip-compressed star file of comma-separated lines (it holds no FITS "
                "table, VOTable, ECSV or tab-separated table), which the run reads only "
                "uncompressed: uncompress it first, or give it on standard input (gzip -dc "
                "FILE | quorvel-kest ... - OUTPUT)";
        return nullptr;
    }
    auto reader =
        openreaderof(format, spool, path, system, columnsoption, error, choice, csvbyposition);
    if (!reader) return nullptr;
    return std::make_unique<uncompressedreader>(std::move(reader), source);
}

// opentablereader, the mapping of the table's columns recorded in *choice (nullptr: not
// wanted) when the table is read up to its columns.
std::unique_ptr<tablereader> opentable(const std::string& path, tablesystem system,
                                       const std::string& columnsoption, std::string& error,
                                       columnchoice* choice, bool csvbyposition,
                                       starfileinput* star) {
    error.clear();
    std::string head;
    bool whole = false;
    if (path == "-") {
        // Standard input is looked into without taking its bytes (a pipe's are copied by
        // tee): a star file is left to the run, which reads it as it streams in; a table
        // is read by its reader from a descriptor of its own.
        std::string failure;
        if (!peekinput(0, headbytes, head, whole, failure)) {
            if (failure.empty()) return nullptr;  // a terminal or a socket: a star file
            error = "Cannot read standard input: " + failure;
            return nullptr;
        }
        const inputmark mark = inputmarkof(head, whole);
        if (mark == inputmark::text) return nullptr;
        const int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            error = std::string("Cannot read standard input: ") + std::strerror(errno);
            return nullptr;
        }
        return openbycontent(fd, "standard input", tableformat::csv, head, whole, system,
                             columnsoption, error, choice, csvbyposition, star);
    }
    // The name is the name of a file as it stands: no part of it is read as a filter, an
    // extension number, a URL, standard input or a compressed file's suffix. The file is
    // opened once; the reader reads that descriptor.
    const tableformat named = tableformatofname(path);
    const bool table = named != tableformat::csv;
    // Only a regular file is looked into: a pipe, a FIFO or a terminal would lose what
    // is read here (the run reads its input once), so its name alone decides.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (!table) return nullptr;
        if (S_ISDIR(st.st_mode)) {
            error = "Cannot open \"" + path + "\": it is a folder";
            return nullptr;
        }
        const int fd = openliteral(path);
        if (fd < 0) {
            error = "Cannot open \"" + path + "\": " + std::strerror(errno);
            return nullptr;
        }
        return openreaderof(named, fd, path, system, columnsoption, error, choice, csvbyposition);
    }
    const int fd = openliteral(path);
    if (fd < 0) {
        // A star file that cannot be opened is reported by the run that reads it.
        if (table) error = "Cannot open \"" + path + "\": " + std::strerror(errno);
        return nullptr;
    }
    // The content decides: FITS begins with SIMPLE, a VOTable is XML, an ECSV table opens
    // with "# %ECSV", a tab-separated table's first line has tabs and no comma, and a
    // gzip-compressed file is looked into.
    std::string failure;
    if (!peekinput(fd, headbytes, head, whole, failure)) {
        ::close(fd);
        error = "Cannot read \"" + path + "\": " + failure;
        return nullptr;
    }
    return openbycontent(fd, path, named, head, whole, system, columnsoption, error, choice,
                         csvbyposition, star);
}

}  // namespace

starfileinput::~starfileinput() {
    if (fd >= 0) ::close(fd);
}

std::unique_ptr<tablereader> opentablereader(const std::string& path, tablesystem system,
                                             const std::string& columnsoption, std::string& error,
                                             bool csvbyposition, starfileinput* star) {
    return opentable(path, system, columnsoption, error, nullptr, csvbyposition, star);
}

std::unique_ptr<tablereader> opentablereader(const std::string& path, tablesystem system,
                                             const std::string& columnsoption, std::string& error,
                                             columnchoice& choice, starfileinput* star) {
    // The readers map the columns as they open the table; a table not read up to its
    // columns leaves the choice empty.
    choice = columnchoice{};
    return opentable(path, system, columnsoption, error, &choice, false, star);
}

std::unique_ptr<tablewriter> maketablewriter(tableformat format, tablesystem system,
                                             const tablesettings& settings) {
    switch (format) {
        case tableformat::csv:
            return nullptr;
        case tableformat::fits:
            return makefitswriter(system, settings);
        case tableformat::votable:
            return makevotablewriter(system, settings);
        case tableformat::ecsv:
            return makeecsvwriter(system, settings);
        case tableformat::tsv:
            return maketsvwriter(system, settings);
    }
    return nullptr;
}

std::unique_ptr<tablewriter> opentablewriter(const std::string& path, tableformat format,
                                             tablesystem system, const tablesettings& settings,
                                             std::string& error) {
    error.clear();
    auto w = maketablewriter(format, system, settings);
    if (!w) return nullptr;
    if (format == tableformat::fits && path == "-") {
        error = "A FITS result needs a file name (standard output cannot hold it)";
        return nullptr;
    }
    auto output = std::make_unique<outputfile>();
    if (output->open(path, fileid{}, error) != outputopened::ok) return nullptr;
    if (!w->adopt(std::move(output))) {
        error = w->error();
        return nullptr;
    }
    return w;
}

}  // namespace quorvel
