#include "tables/tableformat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "tables/csvnames.h"
#include "tables/ecsv.h"
#include "tables/fits.h"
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

bool endswith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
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
        if (endswith(lower, gz) &&
            endswith(lower.substr(0, lower.size() - std::strlen(gz)), ".fits"))
            return tableformat::fits;
    }
    for (const char* e : {".fits", ".fit", ".fts"}) {
        if (endswith(lower, e)) return tableformat::fits;
    }
    for (const char* e : {".vot", ".xml", ".votable"}) {
        if (endswith(lower, e)) return tableformat::votable;
    }
    for (const char* e : {".tsv", ".tab"}) {
        if (endswith(lower, e)) return tableformat::tsv;
    }
    if (endswith(lower, ".ecsv")) return tableformat::ecsv;
    return tableformat::csv;
}

namespace {

// The reader of a table format for the file open at fd (which it takes); nullptr for csv
// (read by the run itself: fd is closed).
std::unique_ptr<tablereader> openreaderof(tableformat format, int fd, const std::string& path,
                                          tablesystem system, const std::string& columnsoption,
                                          std::string& error, bool csvbyposition = false) {
    switch (format) {
        case tableformat::fits:
            return openfitsreader(fd, path, system, columnsoption, error);
        case tableformat::votable:
            return openvotablereader(fd, path, system, columnsoption, error);
        case tableformat::tsv:
            return opentsvreader(fd, path, system, columnsoption, error);
        case tableformat::csv:
            return opencsvreader(fd, path, system, columnsoption, error, csvbyposition);
        default:
            ::close(fd);
            return nullptr;
    }
}

// The compression whose mark a file that is not named as FITS begins with (zip, bzip2,
// Unix compress, pack, LZH: marks no star file's text begins with), or nullptr.
const char* compressedtext(std::string_view head) {
    if (head.rfind("PK\3\4", 0) == 0) return "zip";
    if (head.size() >= 4 && head.rfind("BZh", 0) == 0 && head[3] >= '1' && head[3] <= '9')
        return "bzip2";
    if (head.rfind("\x1f\x9d", 0) == 0) return "Unix compress (.Z)";
    if (head.rfind("\x1f\x1e", 0) == 0) return "pack (.z)";
    if (head.rfind("\x1f\xa0", 0) == 0) return "LZH";
    return nullptr;
}

// Opens a file by its name exactly as given, for reading.
int openliteral(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::unique_ptr<tablereader> opentablereader(const std::string& path, tablesystem system,
                                             const std::string& columnsoption, std::string& error,
                                             bool csvbyposition) {
    error.clear();
    if (path == "-") return nullptr;
    // The name is the name of a file as it stands: no part of it is read as a filter, an
    // extension number, a URL, standard input or a compressed file's suffix. The file is
    // opened once; the reader reads that descriptor.
    const tableformat named = tableformatofname(path);
    const bool table =
        named == tableformat::fits || named == tableformat::votable || named == tableformat::tsv;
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
        return openreaderof(named, fd, path, system, columnsoption, error);
    }
    const int fd = openliteral(path);
    if (fd < 0) {
        // A star file that cannot be opened is reported by the run that reads it.
        if (table) error = "Cannot open \"" + path + "\": " + std::strerror(errno);
        return nullptr;
    }
    // The content decides where it can: FITS begins with SIMPLE (gzip-compressed too), a
    // VOTable is XML.
    std::string head(2880, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t r =
            ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    head.resize(got);
    tableformat format = tableformat::csv;
    if (head.rfind("SIMPLE  =", 0) == 0) {
        format = tableformat::fits;
    } else if (head.rfind("\x1f\x8b", 0) == 0) {
        format = tableformat::fits;
        if (named != tableformat::fits && !gzipholdsfits(head)) {
            ::close(fd);
            error =
                "\"" + path + "\" is gzip-compressed and holds no FITS table: uncompress it first";
            return nullptr;
        }
    } else if (named != tableformat::fits && compressedtext(head) != nullptr) {
        ::close(fd);
        error = "\"" + path + "\" is compressed with " + compressedtext(head) +
                ", which is not read: uncompress it first";
        return nullptr;
    } else if (got == 0) {
        format = named == tableformat::fits ? named : tableformat::csv;
    } else {
        std::size_t b = head.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        while (b < head.size() && std::isspace(static_cast<unsigned char>(head[b]))) ++b;
        if (head.compare(b, 5, "<?xml") == 0 || head.compare(b, 8, "<VOTABLE") == 0) {
            format = tableformat::votable;
        } else {
            format = named;
            if (format == tableformat::csv || format == tableformat::ecsv) {
                // A name without a telling extension: tab-separated when the first line
                // that is not a comment has tabs and no comma.
                std::istringstream lines(head);
                std::string line;
                format = tableformat::csv;
                while (std::getline(lines, line)) {
                    if (line.empty() || line[0] == '#') continue;
                    if (line.find('\t') != std::string::npos && line.find(',') == std::string::npos)
                        format = tableformat::tsv;
                    break;
                }
            }
        }
    }
    return openreaderof(format, fd, path, system, columnsoption, error, csvbyposition);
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
