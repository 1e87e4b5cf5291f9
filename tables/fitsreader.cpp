// FITS star tables read through CFITSIO in blocks of rows.
#include <fcntl.h>
#include <fitsio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include "common/batchio.h"
#include "common/numbers.h"
#include "common/outputfile.h"
#include "tables/fits.h"
#include "tables/fitsheader.h"
#include "tables/tableinput.h"

namespace quorvel {

// The CFITSIO message of a status, with the first detail of its message stack.
std::string fitsmessage(int status) {
    char text[FLEN_STATUS] = {};
    ffgerr(status, text);
    std::string out = text;
    char detail[FLEN_ERRMSG] = {};
    if (ffgmsg(detail) && *detail && std::string(detail) != out) {
        out += " (";
        out += std::string(trimmed(detail));
        out += ")";
    }
    ffcmsg();
    return out;
}

namespace {

// ---------------------------------------------------------------------------------------
// Reading.

// Reads up to n bytes from the position of a file (a pipe too).
std::size_t readsome(int fd, void* to, std::size_t n, bool& failed) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, static_cast<char*>(to) + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) failed = true;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// The whole number of a header value as CFITSIO reads an integer keyword: an integer, or
// a real without a fraction ("1.0E3", "1D3"); nothing for any other text or a number
// beyond 64 bits.
std::optional<long long> headerinteger(std::string_view value) {
    value = trimmed(value);
    long long n = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
    if (r.ec == std::errc() && r.ptr == value.data() + value.size()) return n;
    std::string real(value);
    for (char& c : real) {
        if (c == 'D' || c == 'd') c = 'E';
    }
    double x = 0.0;
    const auto d = std::from_chars(real.data(), real.data() + real.size(), x);
    if (d.ec != std::errc() || d.ptr != real.data() + real.size() || !std::isfinite(x) ||
        x != std::floor(x) || std::fabs(x) >= 9.2e18)
        return std::nullopt;
    return static_cast<long long>(x);
}

// The text of a header string value without its quotes and trailing blanks.
std::string headerstring(std::string_view value) {
    value = trimmed(value);
    if (value.size() >= 2 && value.front() == '\'') {
        value.remove_prefix(1);
        value = value.substr(0, value.find('\''));
    }
    return std::string(trimmed(value));
}

// a * b and a + b of sizes, false when they overflow 64 bits.
bool multiplied(std::uint64_t a, std::uint64_t b, std::uint64_t& out) {
    return !__builtin_mul_overflow(a, b, &out);
}
bool added(std::uint64_t a, std::uint64_t b, std::uint64_t& out) {
    return !__builtin_add_overflow(a, b, &out);
}

// Integers of 128 bits: a stored 64-bit integer plus a TZERO of up to 64 bits, exactly.
__extension__ typedef __int128 wide;
__extension__ typedef unsigned __int128 unsignedwide;

// Writes the decimal text of v at out (at most 40 characters); the position after it.
char* appendwide(wide v, char* out) {
    char digits[40];
    int n = 0;
    unsignedwide u = v < 0 ? -static_cast<unsignedwide>(v) : static_cast<unsignedwide>(v);
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(u % 10));
        u /= 10;
    } while (u != 0);
    if (v < 0) *out++ = '-';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// What the headers of a FITS file say of the bytes up to the end of its first table.
struct fitslayout {
    std::string damage;                    // what is wrong with a header (empty: nothing)
    std::uint64_t needed = 0;              // bytes the file must hold: up to the first table's end
                                           // (whole), or up to what the walk could not read yet
    bool whole = false;                    // the first table's header was read; needed is its end
    bool hdusend = false;                  // the file ends exactly where an HDU ends (no table)
    int hdu = 0;                           // HDU of the table, or the one where the walk stopped
    std::uint64_t rowbytes = 0, rows = 0;  // NAXIS1 and NAXIS2 of the table
    std::map<long long, std::string> units;  // TUNITn of the table by n (first card of each)
};

// Walks the headers of a FITS file of `size` bytes up to its first table extension (binary
// or ASCII), as CFITSIO reads them: each HDU's header blocks up to END, its mandatory
// sizes taken from their first card, its data skipped (|BITPIX| / 8 x GCOUNT x (PCOUNT +
// NAXIS1 x ... x NAXISn), bytes in blocks of 2880; random groups without NAXIS1). Every
// size is checked for overflow; a size that is negative, not a whole number or beyond any
// file, and a table's THEAP outside its data, are damage. The file is known to begin with
// "SIMPLE".
fitslayout walkheaders(int fd, std::uint64_t size) {
    fitslayout out;
    std::uint64_t at = 0;
    std::string block(2880, ' ');
    for (int hdu = 1; hdu <= 100000; ++hdu) {
        out.hdu = hdu;
        if (hdu > 1 && at == size) out.hdusend = true;
        std::map<std::string, std::string, std::less<>> cards;  // first value of each key
        std::string longname;  // a TTYPEn without quotes as long as a card allows
        bool end = false;
        while (!end) {
            if (at + 2880 > size) {
                out.needed = at + 2880;
                return out;
            }
            if (readat(fd, block.data(), 2880, at) != 2880) {
                out.needed = at + 2880;
                return out;
            }
            at += 2880;
            for (std::size_t card = 0; card < 36 && !end; ++card) {
                const std::string_view c(block.data() + card * 80, 80);
                const std::string_view key = trimmed(c.substr(0, 8));
                if (key == "END") {
                    end = true;
                    break;
                }
                // A value follows "=" in column 9 (CFITSIO takes one without the blank
                // after it too).
                if (c[8] != '=') continue;
                std::string_view value = c.substr(9);
                if (trimmed(value).substr(0, 1) != "'") {
                    value = value.substr(0, value.find('/'));
                    // CFITSIO copies a column name into 70 bytes (with its NUL): a
                    // quoted name has at most 68 characters, one without quotes as many
                    // as the card holds.
                    if (key.substr(0, 5) == "TTYPE" && trimmed(value).size() >= 60 &&
                        longname.empty())
                        longname = std::string(key);
                }
                cards.try_emplace(std::string(key), std::string(value));
            }
        }
        out.hdusend = false;
        const auto number = [&](const std::string& key, long long absent, long long& n) {
            const auto it = cards.find(key);
            if (it == cards.end()) {
                n = absent;
                return true;
            }
            const auto v = headerinteger(it->second);
            if (!v || *v < 0) {
                out.damage = "has " + key + " = " + std::string(trimmed(it->second)) + " in HDU " +
                             std::to_string(hdu) + ", which is not a size";
                return false;
            }
            n = *v;
            return true;
        };
        long long bitpix = 8, naxis = 0, pcount = 0, gcount = 1;
        if (const auto it = cards.find("BITPIX"); it != cards.end()) {
            const auto v = headerinteger(it->second);
            if (!v || (*v != 8 && *v != 16 && *v != 32 && *v != 64 && *v != -32 && *v != -64)) {
                out.damage = "has BITPIX = " + std::string(trimmed(it->second)) + " in HDU " +
                             std::to_string(hdu) + ", which is not a FITS data type";
                return out;
            }
            bitpix = *v;
        }
        if (!number("NAXIS", 0, naxis) || !number("PCOUNT", 0, pcount) ||
            !number("GCOUNT", 1, gcount))
            return out;
        if (naxis > 999) {
            out.damage = "has NAXIS = " + std::to_string(naxis) + " in HDU " + std::to_string(hdu) +
                         " (at most 999 axes)";
            return out;
        }
        const std::string xtension = hdu == 1 ? std::string() : headerstring(cards["XTENSION"]);
        const bool table = xtension == "BINTABLE" || xtension == "TABLE" ||
                           xtension == "A3DTABLE" || xtension == "3DTABLE";
        const bool groups = hdu == 1 && headerstring(cards["GROUPS"]) == "T";
        std::uint64_t elements = naxis > 0 ? 1 : 0;
        std::vector<long long> axes;
        for (long long n = 1; n <= naxis; ++n) {
            long long axis = 0;
            if (!number("NAXIS" + std::to_string(n), 0, axis)) return out;
            axes.push_back(axis);
            if (groups && n == 1 && axis == 0) continue;
            if (!multiplied(elements, static_cast<std::uint64_t>(axis), elements)) {
                out.damage =
                    "has sizes in HDU " + std::to_string(hdu) + " (NAXISn) larger than any file";
                return out;
            }
        }
        // The primary array has PCOUNT and GCOUNT only with random groups.
        if (hdu == 1 && !groups) pcount = 0, gcount = 1;
        std::uint64_t bytes = 0;
        if (naxis > 0 &&
            (!added(elements, static_cast<std::uint64_t>(pcount), bytes) ||
             !multiplied(bytes, static_cast<std::uint64_t>(gcount), bytes) ||
             !multiplied(bytes, static_cast<std::uint64_t>(std::llabs(bitpix) / 8), bytes) ||
             bytes > std::numeric_limits<std::uint64_t>::max() - 2880 - at)) {
            out.damage = "has sizes in HDU " + std::to_string(hdu) +
                         " (NAXISn, PCOUNT, GCOUNT) larger than any file";
            return out;
        }
        if (table && !longname.empty()) {
            out.damage = "has " + longname + " in HDU " + std::to_string(hdu) +
                         " without quotes and longer than a column name may be";
            return out;
        }
        if (table) {
            out.rowbytes = axes.size() > 0 ? static_cast<std::uint64_t>(axes[0]) : 0;
            out.rows = axes.size() > 1 ? static_cast<std::uint64_t>(axes[1]) : 0;
            const std::uint64_t rows = naxis > 0 ? elements : 0;
            if (const auto it = cards.find("THEAP"); it != cards.end()) {
                const auto theap = headerinteger(it->second);
                if (!theap || *theap < 0 || static_cast<std::uint64_t>(*theap) < rows ||
                    static_cast<std::uint64_t>(*theap) > bytes) {
                    out.damage = "has THEAP = " + std::string(trimmed(it->second)) +
                                 " outside its table's data (" + std::to_string(rows) +
                                 " bytes of rows and a heap of PCOUNT = " + std::to_string(pcount) +
                                 ")";
                    return out;
                }
            }
            for (auto it = cards.lower_bound("TUNIT"); it != cards.end(); ++it) {
                if (it->first.compare(0, 5, "TUNIT") != 0) break;
                if (const auto n = headerinteger(std::string_view(it->first).substr(5));
                    n && *n > 0)
                    out.units[*n] = headerstring(it->second);
            }
            out.needed = at + bytes;
            out.whole = true;
            return out;
        }
        at += (bytes + 2879) / 2880 * 2880;
    }
    out.damage = "has more than 100000 HDUs before a table";
    return out;
}

// The end of the 2880-byte FITS block that holds the byte before `at` (at itself when it
// ends a block).
constexpr std::uint64_t blockend(std::uint64_t at) {
    return (at + 2879) / 2880 * 2880;
}

// The kind of compression whose bytes a file begins with (CFITSIO's and gzip's marks),
// or nullptr. These are the short marks CFITSIO tells a compressed file by ("PK" and
// "BZh" alone), not the full ones of compressionname(): a file named as FITS that CFITSIO
// would take for compressed is refused by that name.
const char* compressionof(const unsigned char* head, std::size_t n) {
    if (n < 2) return nullptr;
    if (head[0] == 0x1f && head[1] == 0x8b) return "gzip";
    if (head[0] == 0x1f && head[1] == 0x9d) return "Unix compress (.Z)";
    if (head[0] == 0x1f && head[1] == 0x1e) return "pack (.z)";
    if (head[0] == 0x1f && head[1] == 0xa0) return "LZH";
    if (head[0] == 'P' && head[1] == 'K') return "zip";
    if (n >= 3 && head[0] == 'B' && head[1] == 'Z' && head[2] == 'h') return "bzip2";
    return nullptr;
}

class fitsreader : public tablereader, public recordsizes {
  public:
    ~fitsreader() override {
        int status = 0;
        if (file_) ffclos(file_, &status);
        std::free(memory_);
        if (spool_ >= 0) ::close(spool_);
        if (fd_ >= 0) ::close(fd_);
    }

    // Opens the first table of the FITS file open at fd (named path). The bytes CFITSIO
    // reads are those of that descriptor: CFITSIO opens the file by its /proc/self/fd
    // entry (never by a name it could read as a file name with filters, an extension, a
    // URL, "stdin", a compressed file's suffix or a home folder), or, where the system has
    // no such entry, by the name as given (relative to "./", so that nothing in it is
    // read as more than a name) when that is still the same file. A gzip-compressed file,
    // and one that cannot be read at any offset (a pipe), are first copied, uncompressed,
    // into an unnamed temporary file, up to the end of their first table's last block;
    // other compressions are refused by name. Every size the headers give is checked
    // against the rows and the file before anything is read or allocated for them.
    bool open(int fd, const std::string& path, tablesystem system, const std::string& columnsoption,
              std::string& error, columnchoice* choice) {
        path_ = path;
        fd_ = fd;
        struct stat st {};
        if (!takefile(fd_, path, st, error)) return false;
        const bool regular = S_ISREG(st.st_mode);
        unsigned char head[8] = {};
        std::size_t got = regular ? readat(fd_, head, sizeof head, 0) : 0;
        const char* packed = compressionof(head, got);
        int source = fd_;
        auto size = static_cast<std::uint64_t>(st.st_size);
        bool gunzipped = false;
        if (!regular || (packed && std::strcmp(packed, "gzip") == 0)) {
            if (!spool(gunzipped, error)) return false;
            source = spool_;
            size = spoolsize_;
            got = readat(source, head, sizeof head, 0);
            packed = compressionof(head, got);
        }
        if (packed) {
            error = "FITS file \"" + path + "\" is compressed with " + packed +
                    (gunzipped ? " inside its gzip compression" : "") +
                    ", which is not read: uncompress it first";
            return false;
        }
        if (got < 6 || std::memcmp(head, "SIMPLE", 6) != 0) {
            error = gunzipped ? "\"" + path +
                                    "\" is gzip-compressed but holds no FITS file (uncompressed, "
                                    "it does not begin with SIMPLE)"
                              : "\"" + path +
                                    "\" is named as a FITS file but is not one (it does not "
                                    "begin with SIMPLE)";
            return false;
        }
        // A damaged header is found before CFITSIO, which keeps a little memory on every
        // failed opening and allocates what a header asks for.
        const fitslayout layout = walkheaders(source, size);
        const std::string named = "FITS file \"" + path + "\" ";
        if (!layout.damage.empty()) {
            error = named + layout.damage;
            return false;
        }
        if (!layout.whole) {
            error =
                named + (layout.hdusend ? "holds no table (no binary or ASCII table extension)"
                                        : "has a header cut short in HDU " +
                                              std::to_string(layout.hdu) + " (truncated file?)");
            return false;
        }
        if (layout.needed > size) {
            error = named + "is cut short in its table (HDU " + std::to_string(layout.hdu) +
                    "): its header gives rows of NAXIS1 = " + std::to_string(layout.rowbytes) +
                    " bytes, NAXIS2 = " + std::to_string(layout.rows) + " rows, " +
                    std::to_string(layout.needed) + " bytes in all with the headers, but " +
                    (gunzipped ? "uncompressed it holds " : "the file holds ") +
                    std::to_string(size) + " (truncated file?)";
            return false;
        }
        if (layout.rowbytes == 0 && layout.rows > 0) {
            error = named + "has rows of no bytes (NAXIS1 = 0) but NAXIS2 = " +
                    std::to_string(layout.rows) + " of them";
            return false;
        }
        int status = 0;
        if (const std::string name = descriptorpath(source); !name.empty()) {
            ffdkopn(&file_, name.c_str(), READONLY, &status);
        } else if (source == fd_) {
            // CFITSIO drops blanks that open a name and reads "~" as the home folder.
            const std::string literal = !path.empty() && path[0] == '/' ? path : "./" + path;
            ffdkopn(&file_, literal.c_str(), READONLY, &status);
            if (!status && !fileidofpath(literal).same(id_)) {
                error = named + "was replaced while it was opened";
                return false;
            }
        } else {
            // The temporary file has no name: CFITSIO reads its bytes from memory.
            memory_ = std::malloc(static_cast<std::size_t>(std::max<std::uint64_t>(size, 1)));
            memorysize_ = static_cast<std::size_t>(size);
            if (!memory_ || readat(source, memory_, memorysize_, 0) != memorysize_) {
                error = "Cannot read \"" + path + "\": its uncompressed bytes do not fit in memory";
                return false;
            }
            ffomem(&file_, "table", READONLY, &memory_, &memorysize_, 0, nullptr, &status);
        }
        if (status) {
            file_ = nullptr;
            error = fail("cannot be opened as a FITS table", status);
            return false;
        }
        // The first table extension, as walkheaders found it.
        int hdutype = IMAGE_HDU;
        movetofirsttable(file_, hdutype, status);
        int ncols = 0;
        LONGLONG nrows = 0;
        ffgncl(file_, &ncols, &status);
        ffgnrwll(file_, &nrows, &status);
        if (int s = 0; ffgkyjj(file_, "NAXIS1", &rowbytes_, nullptr, &s)) rowbytes_ = -1;
        if (status) {
            error = fail(status == END_OF_FILE ? "holds no table" : "has a damaged table header",
                         status);
            return false;
        }
        if (int hdu = 0; ffghdn(file_, &hdu) != layout.hdu || nrows < 0 ||
                         static_cast<std::uint64_t>(nrows) != layout.rows || rowbytes_ < 0 ||
                         static_cast<std::uint64_t>(rowbytes_) != layout.rowbytes) {
            error = named + "has a table header whose sizes CFITSIO reads otherwise (HDU " +
                    std::to_string(layout.hdu) + ", NAXIS1, NAXIS2)";
            return false;
        }
        rows_total_ = nrows;
        total_ = static_cast<std::uint64_t>(nrows);
        std::vector<std::string> names, units;
        columns_.resize(static_cast<std::size_t>(ncols));
        for (int c = 1; c <= ncols; ++c) {
            names.push_back(fitscolumnname(file_, c));
            column& col = columns_[static_cast<std::size_t>(c - 1)];
            ffeqtyll(file_, c, &col.type, &col.repeat, &col.width, &status);
        }
        if (status) {
            error = fail("has a damaged table header", status);
            return false;
        }
        // The units: the TUNITn cards as the walk over the headers found them (none for a
        // column without one).
        units.assign(static_cast<std::size_t>(ncols), std::string());
        for (const auto& [n, unit] : layout.units) {
            if (n <= ncols) units[static_cast<std::size_t>(n - 1)] = unit;
        }
        if (!mapcolumns(names, units, system, columnsoption, "FITS table \"" + path + "\"", map_,
                        messages_, error, choice))
            return false;
        if (!columnlayout(names, hdutype == BINARY_TBL, error)) return false;
        messages_.front() =
            "Reading FITS table \"" + path + "\" (" + std::to_string(nrows) + " rows):";
        // The lines can be written straight from the values unless a number is read from a
        // text column, a magnitude is derived from a colour or a column's unit is converted
        // (its values then reach the reduction as the decimal texts of the converted values).
        direct_ = !map_.converts();
        for (const auto& src : map_.fields) {
            if (src.magnitude >= 0 ||
                (src.column >= 0 && src.numeric &&
                 columns_[static_cast<std::size_t>(src.column)].type == TSTRING))
                direct_ = false;
        }
        // The constants of fields without a column (texts of the system's definitions) are
        // plain words; readrow() relies on it.
        plainconstants_ = true;
        for (const auto& src : map_.fields) {
            if (src.column < 0 && src.constant.find_first_of(",\"\r\n") != std::string::npos)
                plainconstants_ = false;
        }
        // Rows are read in chunks of CFITSIO's optimal count, but of at most about 64 kB of
        // table rows, as much as a block of star-file lines holds: a larger chunk makes a
        // larger block of results, whose first growth touches more fresh memory.
        long optimal = 0;
        ffgrsz(file_, &optimal, &status);
        block_ = std::clamp<LONGLONG>(
            std::min<LONGLONG>(optimal, (64 << 10) / std::max<LONGLONG>(rowbytes_, 1)), 1, 4096);
        ffcmsg();  // what CFITSIO noted while opening is not the detail of a later error
        return true;
    }

    std::uint64_t recordbytes() const override { return static_cast<std::uint64_t>(rowbytes_); }

  private:
    // Copies the file open at fd_ into an unnamed temporary file (spool_, spoolsize_
    // bytes), uncompressed when it is gzip-compressed (gunzipped), up to the end of the
    // 2880-byte block where its first table ends as its headers give it (walkheaders, once
    // enough of them is there; padded()), which CFITSIO reads whole: a file of any size,
    // and one that claims more than it holds, take no more memory than a few buffers.
    // False with error set when it cannot be read, is a damaged or cut-short gzip file, or
    // no temporary file can be made.
    bool spool(bool& gunzipped, std::string& error) {
        spool_ = unnamedtemporary();
        if (spool_ < 0) {
            error = "Cannot read \"" + path_ +
                    "\": no temporary file for its bytes: " + std::strerror(errno);
            return false;
        }
        std::vector<unsigned char> in(1 << 16), out(1 << 16);
        bool failed = false;
        std::size_t have = readsome(fd_, in.data(), in.size(), failed);
        bool eof = have < in.size();
        gunzipped = have >= 2 && in[0] == 0x1f && in[1] == 0x8b;
        std::uint64_t written = 0, check = 2880;
        std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t tableend = 0;  // where the first table's data ends, once the headers say
        const auto readerror = [&] {
            error = "Cannot read \"" + path_ + "\": " + std::strerror(errno);
            return false;
        };
        // Writes what was read or uncompressed, up to the limit the headers give (what
        // comes after it is counted in beyond).
        std::uint64_t beyond = 0;
        const auto put = [&](const unsigned char* p, std::size_t n) {
            const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(n, limit - written));
            beyond += n - room;
            n = room;
            if (!writeall(spool_, reinterpret_cast<const char*>(p), n)) {
                error = "Cannot read \"" + path_ +
                        "\": its bytes do not fit in a temporary file: " + std::strerror(errno);
                return false;
            }
            written += n;
            if (limit == std::numeric_limits<std::uint64_t>::max() && written >= check) {
                char start[6] = {};
                if (readat(spool_, start, 6, 0) != 6 || std::memcmp(start, "SIMPLE", 6) != 0) {
                    limit = written;  // not FITS: open() says so
                } else {
                    const fitslayout layout = walkheaders(spool_, written);
                    if (!layout.damage.empty() || layout.whole) {
                        limit = layout.damage.empty() ? std::max(blockend(layout.needed), written)
                                                      : written;
                        tableend = layout.damage.empty() ? layout.needed : 0;
                    } else {
                        check = layout.needed;
                    }
                }
            }
            return true;
        };
        if (failed) return readerror();
        if (!gunzipped) {
            if (!put(in.data(), have)) return false;
            while (!eof && written < limit) {
                have = readsome(fd_, in.data(), in.size(), failed);
                if (failed) return readerror();
                eof = have < in.size();
                if (!put(in.data(), have)) return false;
            }
            return padded(written, tableend, error);
        }
        z_stream z{};
        if (inflateInit2(&z, 15 + 16) != Z_OK) {
            error = "Cannot read \"" + path_ + "\": zlib cannot start";
            return false;
        }
        struct ender {
            z_stream& z;
            ~ender() { inflateEnd(&z); }
        } end{z};
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(have);
        // Past the table the data is only uncompressed to reach the end of its gzip member,
        // whose check tells a damaged file, up to 16 MiB (a table's padding and small HDUs
        // after it); a longer rest is left unread.
        while (beyond <= (16u << 20)) {
            if (z.avail_in == 0 && !eof) {
                have = readsome(fd_, in.data(), in.size(), failed);
                if (failed) return readerror();
                eof = have < in.size();
                z.next_in = in.data();
                z.avail_in = static_cast<uInt>(have);
            }
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int r = inflate(&z, Z_NO_FLUSH);
            if (!put(out.data(), out.size() - z.avail_out)) return false;
            if (r == Z_STREAM_END) {
                // Another member may follow (a concatenated gzip file); other bytes after
                // the data are ignored, as gzip ignores them.
                if (z.avail_in == 0 && !eof) {
                    have = readsome(fd_, in.data(), in.size(), failed);
                    if (failed) return readerror();
                    eof = have < in.size();
                    z.next_in = in.data();
                    z.avail_in = static_cast<uInt>(have);
                }
                if (z.avail_in == 0 || z.next_in[0] != 0x1f) break;
                inflateReset(&z);
            } else if (r == Z_BUF_ERROR && z.avail_in == 0 && eof) {
                error = "gzip file \"" + path_ + "\" is cut short (truncated?) after " +
                        std::to_string(written) + " uncompressed bytes";
                return false;
            } else if (r != Z_OK && r != Z_BUF_ERROR) {
                error =
                    "gzip file \"" + path_ + "\" is damaged after " + std::to_string(written) +
                    " uncompressed bytes: " + (z.msg ? z.msg : "zlib error " + std::to_string(r));
                return false;
            }
        }
        return padded(written, tableend, error);
    }

    // Ends the spool of `written` bytes: when the source ended after the first table's data
    // (which ends at tableend, 0 when unknown) but before the end of its last 2880-byte
    // block, that block is completed with zeros, as a FITS file's last block is padded
    // (CFITSIO reads whole blocks; it cannot read the last rows of a table whose block is
    // cut). A source that ends inside the data is left as it is: open() names it as cut
    // short. Sets spoolsize_; false with error set when the zeros cannot be written.
    bool padded(std::uint64_t written, std::uint64_t tableend, std::string& error) {
        if (tableend > 0 && written >= tableend && written < blockend(tableend)) {
            const std::string zeros(static_cast<std::size_t>(blockend(tableend) - written), '\0');
            if (!writeall(spool_, zeros.data(), zeros.size())) {
                error = "Cannot read \"" + path_ +
                        "\": its bytes do not fit in a temporary file: " + std::strerror(errno);
                return false;
            }
            written += zeros.size();
        }
        spoolsize_ = written;
        return true;
    }

  public:
    bool next(row& fields) override {
        if (!error_.empty()) return false;
        if (!chunk_ || inblock_ >= chunk_->rows) {
            chunk_ = readchunk();
            inblock_ = 0;
            if (!chunk_) return false;
        }
        decode(*chunk_, inblock_, fields);
        ++inblock_;
        ++rows_;
        done_ = rows_;
        return true;
    }

    bool chunked() const override { return true; }

    std::unique_ptr<tablechunk> nextchunk() override {
        if (!error_.empty()) return nullptr;
        auto chunk = readchunk();
        if (chunk) {
            rows_ += chunk->rows;
            done_ = rows_;
        }
        return chunk;
    }

    void decode(const tablechunk& base, std::size_t k, row& fields) const override {
        const fitschunk& chunk = values(base);
        thread_local std::vector<std::string> cells;
        cells.resize(columns_.size());
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            if (!map_.used[c]) continue;
            const columnchunk& col = chunk.columns[c];
            std::string& cell = cells[c];
            if (col.nulls[k]) {
                cell.clear();
                continue;
            }
            char buffer[512];
            cell.assign(celltext(chunk, c, k, buffer));
        }
        map_.fill(cells, fields);
    }

    // The lines are written straight from the column values, with the texts decode() and
    // appendtableline would give: a number as its shortest decimal (a TFLOAT, TDOUBLE,
    // integer or logical column never holds an exponent, "NaN" or blanks, so the
    // normalising of columnmapping::fill leaves it as it is), a text as fill() cleans it.
    // Tables that need more (numbers held as text, magnitudes derived from colours) take
    // the general route.
    void appendlines(const tablechunk& base, std::vector<char>& data) const override {
        for (std::size_t k = 0; k < base.rows; ++k) appendline(base, k, data);
    }

    void appendline(const tablechunk& base, std::size_t k, std::vector<char>& data) const override {
        if (!direct_) {
            tablereader::appendline(base, k, data);
            return;
        }
        const fitschunk& chunk = values(base);
        constexpr std::size_t nfields = std::tuple_size_v<decltype(row::field)>;
        char buffer[512];
        for (std::size_t f = 0; f < nfields; ++f) {
            if (f > 0) data.push_back(',');
            if (f >= map_.fields.size()) continue;
            const columnmapping::fieldsource& src = map_.fields[f];
            if (src.column < 0) {
                appendtext(src.constant, f == 0, false, data);
                continue;
            }
            const auto c = static_cast<std::size_t>(src.column);
            if (chunk.columns[c].nulls[k]) continue;
            appendtext(celltext(chunk, c, k, buffer), f == 0, !src.numeric, data);
        }
        data.push_back('\n');
    }

    // The fields of the direct lines without the lines: a text as appendtext writes it
    // (it then stands alone between the commas when it holds no double quote and, as the
    // name, no comma), a value of a number column as readexactvalue reads it.
    bool readsnumbers() const override { return direct_ && plainconstants_; }

    bool readrow(const tablechunk& base, std::size_t k, std::uint32_t wanted, std::uint32_t single,
                 row& fields, fieldnumbers& numbers) const override {
        const fitschunk& chunk = values(base);
        constexpr std::size_t nfields = std::tuple_size_v<decltype(row::field)>;
        char buffer[512];
        numbers.mask = 0;
        for (std::size_t f = 0; f < nfields; ++f) {
            std::string& field = fields.field[f];
            field.clear();
            if (f >= map_.fields.size()) continue;
            const columnmapping::fieldsource& src = map_.fields[f];
            if (src.column < 0) {
                if (f == 0 && !src.constant.empty() && src.constant.front() == '#') field = ' ';
                field += src.constant;
                continue;
            }
            const auto c = static_cast<std::size_t>(src.column);
            const columnchunk& col = chunk.columns[c];
            if (col.nulls[k]) continue;
            const int type = columns_[c].type;
            if (src.numeric && ((wanted >> f) & 1u) != 0 && (type == TFLOAT || type == TDOUBLE)) {
                // A value that is not finite has an empty text: no value, as a null.
                fieldvalue& v = numbers.value[f];
                if (type == TFLOAT) {
                    const float x = col.floats[k];
                    if (!std::isfinite(x)) continue;
                    if (((single >> f) & 1u) != 0) {
                        readsinglevalue(x, v);
                    } else {
                        readexactvalue(x, v);
                    }
                } else {
                    const double x = col.doubles[k];
                    if (!std::isfinite(x)) continue;
                    readexactvalue(x, v);
                }
                numbers.mask |= 1u << f;
                continue;
            }
            const std::string_view cell = celltext(chunk, c, k, buffer);
            if (src.numeric && ((wanted >> f) & 1u) != 0 && !cell.empty()) {
                numbers.value[f] = readnumericfield(cell);
                numbers.mask |= 1u << f;
                continue;
            }
            // The text as appendtext writes it; a double quote, or a comma in the name (which
            // the line quotes), and the row needs its line.
            if (f == 0 && !cell.empty() && cell.front() == '#') field = ' ';
            const std::size_t start = field.size();
            field.append(cell);
            if (src.numeric) continue;
            for (std::size_t i = start; i < field.size(); ++i) {
                char& ch = field[i];
                if (ch == '"' || (ch == ',' && f == 0)) return false;
                if (ch == ',' || ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
            }
        }
        return true;
    }

    std::uint64_t rowstotal() const override { return total_; }

    // The columns of a binary table that hold one value per row, unscaled, can be kept: an
    // A column (one text), an E, a D or a B, I, J or K column; their units and UCDs are the
    // TUNITn and TUCDn cards. The columns kept are read with those of the quantities.
    bool keepcolumns(const keepchoice& choice, std::string& error) override {
        kept_.clear();
        keptindex_.clear();
        std::vector<std::string> names;
        std::vector<bool> keepable(columns_.size(), false);
        std::vector<keptcolumn> all(columns_.size());
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const int colnum = static_cast<int>(c + 1);
            names.push_back(fitscolumnname(file_, colnum));
            const column& col = columns_[c];
            char dtype[FLEN_VALUE] = {};
            LONGLONG repeat = 0;
            double scale = 1.0, zero = 0.0;
            int status = 0;
            if (col.code == 0 || ffgbclll(file_, colnum, nullptr, nullptr, dtype, &repeat, &scale,
                                          &zero, nullptr, nullptr, &status))
                continue;  // an ASCII table's column, or a damaged one
            keptcolumn& k = all[c];
            k.name = names.back();
            const bool one = dtype[1] == '\0' && scale == 1.0 && zero == 0.0;
            if (one && col.code == 'A' && col.type == TSTRING &&
                (col.width <= 0 || col.repeat / col.width <= 1)) {
                k.type = keptcolumn::kind::text;
                k.width = static_cast<std::uint32_t>(std::max<LONGLONG>(repeat, 1));
            } else if (one && repeat == 1 && col.code == 'E' && col.type == TFLOAT) {
                k.type = keptcolumn::kind::single;
            } else if (one && repeat == 1 && col.code == 'D' && col.type == TDOUBLE) {
                k.type = keptcolumn::kind::real;
            } else if (one && repeat == 1 &&
                       std::string_view("BIJK").find(col.code) != std::string_view::npos &&
                       col.type != TDOUBLE && col.type != TFLOAT) {
                k.type = keptcolumn::kind::integer;
            } else {
                continue;
            }
            keepable[c] = true;
            for (const char* card : {"TUNIT", "TUCD"}) {
                char key[FLEN_KEYWORD], value[FLEN_VALUE] = {};
                std::snprintf(key, sizeof key, "%s%d", card, colnum);
                if (int s = 0; ffgkys(file_, key, value, nullptr, &s) == 0)
                    (card[1] == 'U' ? k.unit : k.ucd) = std::string(trimmed(value));
            }
        }
        std::vector<std::size_t> chosen;
        if (!choosekept(names, map_.used, keepable, choice, "FITS table \"" + path_ + "\"", chosen,
                        error))
            return false;
        for (const std::size_t c : chosen) {
            kept_.push_back(all[c]);
            keptindex_.push_back(c);
            map_.used[c] = true;  // read with the quantities' columns
        }
        return true;
    }

    void keptvalues(const tablechunk* base, std::size_t k,
                    std::vector<std::string>& out) const override {
        if (!base) {
            if (!chunk_ || inblock_ == 0) {
                out.resize(out.size() + keptindex_.size());
                return;
            }
            base = chunk_.get();
            k = inblock_ - 1;
        }
        const fitschunk& chunk = values(*base);
        char buffer[512];
        for (const std::size_t c : keptindex_) {
            if (chunk.columns[c].nulls[k]) {
                out.emplace_back();
            } else {
                out.emplace_back(celltext(chunk, c, k, buffer));
            }
        }
    }

  private:
    std::vector<std::size_t> keptindex_;  // the table columns kept, in order

    // Appends one field: a text field (clean) as columnmapping::fill and appendtableline
    // write it (appendfieldtext), any other as it is, the first with a blank before a "#".
    static void appendtext(std::string_view text, bool first, bool clean, std::vector<char>& data) {
        if (clean) {
            appendfieldtext(text, first, true, data);
            return;
        }
        if (first && !text.empty() && text.front() == '#') data.push_back(' ');
        data.insert(data.end(), text.begin(), text.end());
    }

    struct column {
        int type = 0;  // as it is read (CFITSIO's type, or TDOUBLE, TLONGLONG: columnlayout)
        LONGLONG repeat = 0, width = 0;
        // For the rows read as bytes: the column's TFORM letter, its first byte in a row,
        // and its TNULL (integer columns).
        char code = 0;
        LONGLONG offset = 0;
        bool hasnull = false;
        LONGLONG tnull = 0;
        // An integer column with a whole TZERO and no TSCAL is read as its stored integers,
        // and its values are those plus zero, exactly (CFITSIO scales 64-bit integers in
        // double precision, and an unsigned 64-bit value does not fit its signed reading).
        bool haszero = false;
        wide zero = 0;
    };
    // The values of one column for the rows of a chunk, as CFITSIO gives them.
    struct columnchunk {
        std::vector<char> nulls;
        std::vector<char> chars;  // texts, each `width` bytes with its terminating NUL
        std::size_t width = 0;
        std::vector<float> floats;
        std::vector<double> doubles;
        std::vector<char> logicals;
        std::vector<LONGLONG> integers;
    };
    // The rows of a chunk: the values of the used columns, or the rows' bytes as the file
    // holds them, turned into those values (unpack) by the thread that first reads them. A
    // chunk is read by one thread at a time.
    struct fitschunk : tablechunk {
        mutable std::vector<columnchunk> columns;  // by table column; only the used ones
        std::vector<unsigned char> bytes;          // the rows, rowbytes_ each
        mutable bool unpacked = true;
    };

    // The chunk with the values of its columns.
    const fitschunk& values(const tablechunk& base) const {
        const auto& chunk = static_cast<const fitschunk&>(base);
        if (!chunk.unpacked) unpack(chunk);
        return chunk;
    }

    // The values of the used columns from the bytes of the rows, as CFITSIO's column reading
    // gives them: an E or D value whose exponent bits are all ones (infinity, NaN) is a null
    // and one whose exponent bits are all zero (zero, subnormal) is zero; an integer equal to
    // its column's TNULL is a null; a text ends at its first NUL.
    void unpack(const fitschunk& chunk) const {
        const std::size_t n = chunk.rows;
        const auto stride = static_cast<std::size_t>(rowbytes_);
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            if (!map_.used[c]) continue;
            const column& col = columns_[c];
            columnchunk& out = chunk.columns[c];
            out.nulls.assign(n, 0);
            const unsigned char* p = chunk.bytes.data() + col.offset;
            switch (col.code) {
                case 'A': {
                    const auto w = static_cast<std::size_t>(col.repeat);
                    out.width = w + 1;
                    out.chars.resize(n * out.width);
                    char* to = out.chars.data();
                    for (std::size_t k = 0; k < n; ++k, p += stride, to += out.width) {
                        std::memcpy(to, p, w);
                        to[w] = '\0';
                    }
                    break;
                }
                case 'E':
                    unpackreal<float, std::uint32_t>(p, stride, n, out.floats, out.nulls);
                    break;
                case 'D':
                    unpackreal<double, std::uint64_t>(p, stride, n, out.doubles, out.nulls);
                    break;
                default:  // B, I, J, K
                    out.integers.resize(n);
                    for (std::size_t k = 0; k < n; ++k, p += stride) {
                        LONGLONG v = 0;
                        switch (col.code) {
                            case 'B':
                                v = *p;
                                break;
                            case 'I':
                                v = static_cast<std::int16_t>(bigendian<std::uint16_t>(p));
                                break;
                            case 'J':
                                v = static_cast<std::int32_t>(bigendian<std::uint32_t>(p));
                                break;
                            default:
                                v = static_cast<std::int64_t>(bigendian<std::uint64_t>(p));
                                break;
                        }
                        out.integers[k] = v;
                        if (col.hasnull && v == col.tnull) out.nulls[k] = 1;
                    }
                    break;
            }
        }
        chunk.unpacked = true;
    }

    // The n real values of type T (bits U) at p, each stride bytes after the one before:
    // infinities and NaN are nulls, zeros and subnormal values zero.
    template <class T, class U>
    static void unpackreal(const unsigned char* p, std::size_t stride, std::size_t n,
                           std::vector<T>& values, std::vector<char>& nulls) {
        constexpr U exponentbits = std::bit_cast<U>(std::numeric_limits<T>::infinity());
        values.resize(n);
        for (std::size_t k = 0; k < n; ++k, p += stride) {
            const U bits = bigendian<U>(p);
            const U exponent = bits & exponentbits;
            if (exponent == exponentbits) nulls[k] = 1;
            values[k] = exponent == exponentbits || exponent == 0 ? T{0} : std::bit_cast<T>(bits);
        }
    }

    // The unsigned integer of sizeof(T) bytes at p, most significant first.
    template <class T>
    static T bigendian(const unsigned char* p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return bigendianbits(v);
    }

    // Checks every column against the row and sets how the used ones are read.
    //
    // Given:     names   the columns' names (for the messages)
    //            binary  a binary table (else an ASCII table)
    // Returned:  false with error set (naming the file, the column and what is wrong) when
    //            a column does not lie inside its row (its TFORMn repeat and width, or its
    //            TBCOLn, against NAXIS1; sums in 64 bits that cannot overflow), or a used
    //            column holds arrays, variable-length arrays, or no number or text type, or
    //            has a TNULL its integer type cannot hold. Sets each column's offset, code
    //            and TNULL; an integer column with a whole TZERO and no TSCAL is read as its
    //            stored integers (haszero), any other scaled number column in double
    //            precision (a scaled value may not fit single precision). bytesrows_: the
    //            rows can be read as their bytes (unpack): each used column an A, B, I, J,
    //            K, E or D column, scaled only by a whole TZERO of an integer column, the
    //            columns' bytes add up to the row's, and a row is at most maxbytesrow bytes.
    bool columnlayout(const std::vector<std::string>& names, bool binary, std::string& error) {
        const auto rowbytes = static_cast<std::uint64_t>(rowbytes_);
        std::uint64_t at = 0;
        bool readable = binary && rowbytes > 0 && rowbytes_ <= maxbytesrow;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            column& col = columns_[c];
            const int colnum = static_cast<int>(c + 1);
            char key[FLEN_KEYWORD], tform[FLEN_VALUE] = {};
            std::snprintf(key, sizeof key, "TFORM%d", colnum);
            if (int s = 0; ffgkys(file_, key, tform, nullptr, &s)) tform[0] = '\0';
            const std::string what = "FITS table \"" + path_ + "\": column " +
                                     std::to_string(colnum) + " (\"" + names[c] + "\", TFORM" +
                                     std::to_string(colnum) + " = '" + tform + "')";
            int status = 0;
            double scale = 1.0, zero = 0.0;
            char dtype[FLEN_VALUE] = {};
            if (binary) {
                LONGLONG repeat = 0, tnull = 0;
                if (ffgbclll(file_, colnum, nullptr, nullptr, dtype, &repeat, &scale, &zero, &tnull,
                             nullptr, &status)) {
                    error = fail("has a damaged table header", status);
                    return false;
                }
                std::uint64_t element = 0;
                switch (dtype[0]) {
                    case 'A':
                    case 'L':
                    case 'B':
                    case 'X':
                        element = 1;
                        break;
                    case 'I':
                        element = 2;
                        break;
                    case 'J':
                    case 'E':
                        element = 4;
                        break;
                    case 'K':
                    case 'D':
                    case 'C':
                    case 'P':
                        element = 8;
                        break;
                    case 'M':
                    case 'Q':
                        element = 16;
                        break;
                    default:
                        error = what + " is of no FITS column type";
                        return false;
                }
                std::uint64_t bytes = 0;
                if (repeat < 0) {
                    error = what + " has a negative repeat";
                    return false;
                }
                const auto count = static_cast<std::uint64_t>(repeat);
                if (dtype[0] == 'X') {
                    bytes = count / 8 + (count % 8 != 0);
                } else if (!multiplied(count, element, bytes)) {
                    bytes = std::numeric_limits<std::uint64_t>::max();
                }
                const std::uint64_t first = at;
                if (!added(at, bytes, at) || at > rowbytes) {
                    error = what + " needs " +
                            (bytes == std::numeric_limits<std::uint64_t>::max()
                                 ? std::string("more than 2^64")
                                 : std::to_string(bytes)) +
                            " bytes from byte " + std::to_string(first) +
                            " of its row, which has NAXIS1 = " + std::to_string(rowbytes);
                    return false;
                }
                col.offset = static_cast<LONGLONG>(first);
                col.code = dtype[0];
                // CFITSIO marks a column without TNULL with this value (NULL_UNDEFINED).
                constexpr LONGLONG undefined = 1234554321;
                col.hasnull = tnull != undefined;
                col.tnull = tnull;
                const auto outside = [&](LONGLONG low, LONGLONG high) {
                    return col.hasnull && (tnull < low || tnull > high);
                };
                if (map_.used[c] && ((dtype[0] == 'B' && outside(0, 255)) ||
                                     (dtype[0] == 'I' && outside(-32768, 32767)) ||
                                     (dtype[0] == 'J' && outside(-2147483648LL, 2147483647LL)))) {
                    error = what + " has TNULL" + std::to_string(colnum) + " = " +
                            std::to_string(tnull) + ", a value its type cannot hold";
                    return false;
                }
            } else {
                long tbcol = 0;
                if (ffgacl(file_, colnum, nullptr, &tbcol, nullptr, nullptr, &scale, &zero, nullptr,
                           nullptr, &status)) {
                    error = fail("has a damaged table header", status);
                    return false;
                }
                std::uint64_t end = 0;
                if (tbcol < 1 || col.width < 0 ||
                    !added(static_cast<std::uint64_t>(tbcol) - 1,
                           static_cast<std::uint64_t>(col.width), end) ||
                    end > rowbytes) {
                    error = what + " at TBCOL" + std::to_string(colnum) + " = " +
                            std::to_string(tbcol) +
                            " does not lie inside its row of NAXIS1 = " + std::to_string(rowbytes) +
                            " bytes";
                    return false;
                }
            }
            if (!map_.used[c]) continue;
            const bool text = col.type == TSTRING;
            if (col.type < 0) {
                error = what + " holds variable-length arrays, not one value per star";
                return false;
            }
            if ((!text && col.repeat != 1) ||
                (text && col.width > 0 && col.repeat / col.width > 1)) {
                error = what + " holds arrays, not one value per star";
                return false;
            }
            if (col.type == TCOMPLEX || col.type == TDBLCOMPLEX || col.type == TBIT) {
                error = what + " is not of a number or text type";
                return false;
            }
            const bool scaled = scale != 1.0 || zero != 0.0;
            if (binary && scaled && scale == 1.0 &&
                std::string_view("BIJK").find(dtype[0]) != std::string_view::npos &&
                wholezero(colnum, zero, col.zero)) {
                col.haszero = true;
                col.type = TLONGLONG;
                fftscl(file_, colnum, 1.0, 0.0, &status);
            } else if (scaled && !text && col.type != TLOGICAL) {
                col.type = TDOUBLE;
            }
            const bool plain =
                std::string_view("ABIJKED").find(dtype[0]) != std::string_view::npos &&
                dtype[0] != '\0' && dtype[1] == '\0';
            if (!plain || (scaled && !col.haszero)) readable = false;
        }
        bytesrows_ = readable && at == rowbytes;
        return true;
    }

    // The TZEROn of a column as a whole number: its text read exactly (an integer of at most
    // 64 bits and a sign), or the double CFITSIO read when that is a whole number below
    // 2^64; false when it is not whole.
    bool wholezero(int colnum, double value, wide& out) const {
        char key[FLEN_KEYWORD], text[FLEN_VALUE] = {};
        std::snprintf(key, sizeof key, "TZERO%d", colnum);
        int s = 0;
        ffgkey(file_, key, text, nullptr, &s);
        std::string_view t = trimmed(text);
        const bool negative = !t.empty() && t.front() == '-';
        if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
        unsigned long long n = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
        if (!s && !t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size()) {
            out = negative ? -static_cast<wide>(n) : static_cast<wide>(n);
            return true;
        }
        if (value != std::floor(value) || std::fabs(value) >= 18446744073709551616.0) return false;
        out = static_cast<wide>(value);
        return true;
    }

    // Rows wider than this (no catalogue has them) are read column by column, which reads
    // only the columns used and never holds a whole row.
    static constexpr LONGLONG maxbytesrow = 1 << 20;

    // The text of row k of column c (not null) as the direct lines hold it before cleaning.
    std::string_view celltext(const fitschunk& chunk, std::size_t c, std::size_t k,
                              char (&buffer)[512]) const {
        const columnchunk& col = chunk.columns[c];
        switch (columns_[c].type) {
            case TSTRING:
                return trimmed(col.chars.data() + k * col.width);
            case TFLOAT:
                return {buffer,
                        static_cast<std::size_t>(
                            appendexactdecimal(col.floats[k], buffer, buffer + sizeof buffer) -
                            buffer)};
            case TDOUBLE:
                return {buffer,
                        static_cast<std::size_t>(
                            appendexactdecimal(col.doubles[k], buffer, buffer + sizeof buffer) -
                            buffer)};
            case TLOGICAL:
                return col.logicals[k] ? "T" : "F";
            default:
                if (columns_[c].haszero) {
                    const wide value = static_cast<wide>(col.integers[k]) + columns_[c].zero;
                    return {buffer, static_cast<std::size_t>(appendwide(value, buffer) - buffer)};
                }
                return {buffer,
                        static_cast<std::size_t>(
                            std::to_chars(buffer, buffer + sizeof buffer, col.integers[k]).ptr -
                            buffer)};
        }
    }

    std::string fail(const std::string& what, int status) {
        return "FITS file \"" + path_ + "\" " + what + ": " + fitsmessage(status);
    }

    // Reads the next rows, as their bytes (bytesrows_) or column by column; nullptr at the
    // end or on an error.
    std::unique_ptr<fitschunk> readchunk() {
        const LONGLONG n = std::min(block_, rows_total_ - nextrow_ + 1);
        if (n <= 0) return nullptr;
        auto chunk = std::make_unique<fitschunk>();
        chunk->rows = static_cast<std::size_t>(n);
        chunk->columns.resize(columns_.size());
        int status = 0;
        if (bytesrows_) {
            // The rows' bytes in one read; the thread that reduces them converts them.
            chunk->bytes.resize(static_cast<std::size_t>(n * rowbytes_));
            ffgtbb(file_, nextrow_, 1, n * rowbytes_, chunk->bytes.data(), &status);
            chunk->unpacked = false;
        }
        for (std::size_t c = 0; c < columns_.size() && !bytesrows_ && !status; ++c) {
            if (!map_.used[c]) continue;
            const column& col = columns_[c];
            columnchunk& out = chunk->columns[c];
            const int colnum = static_cast<int>(c + 1);
            const auto count = static_cast<std::size_t>(n);
            out.nulls.assign(count, 0);
            int anynull = 0;
            switch (col.type) {
                case TSTRING: {
                    const auto w =
                        static_cast<std::size_t>(std::max<LONGLONG>(col.width, col.repeat)) + 1;
                    out.width = w;
                    out.chars.assign(count * w, '\0');
                    pointers_.resize(count);
                    for (std::size_t k = 0; k < count; ++k) pointers_[k] = out.chars.data() + k * w;
                    ffgcfs(file_, colnum, nextrow_, 1, n, pointers_.data(), out.nulls.data(),
                           &anynull, &status);
                    break;
                }
                case TFLOAT:
                    out.floats.resize(count);
                    ffgcfe(file_, colnum, nextrow_, 1, n, out.floats.data(), out.nulls.data(),
                           &anynull, &status);
                    break;
                case TDOUBLE:
                    out.doubles.resize(count);
                    ffgcfd(file_, colnum, nextrow_, 1, n, out.doubles.data(), out.nulls.data(),
                           &anynull, &status);
                    break;
                case TLOGICAL:
                    out.logicals.resize(count);
                    ffgcfl(file_, colnum, nextrow_, 1, n, out.logicals.data(), out.nulls.data(),
                           &anynull, &status);
                    break;
                default:  // the integer types
                    out.integers.resize(count);
                    ffgcfjj(file_, colnum, nextrow_, 1, n, out.integers.data(), out.nulls.data(),
                            &anynull, &status);
                    break;
            }
        }
        if (status) {
            error_ = fail("cannot be read at rows " + std::to_string(nextrow_) + " to " +
                              std::to_string(nextrow_ + n - 1),
                          status);
            return nullptr;
        }
        nextrow_ += n;
        return chunk;
    }

    std::string path_;
    int fd_ = -1;     // the file as opened by its name
    int spool_ = -1;  // its bytes, uncompressed, when CFITSIO reads them there
    std::uint64_t spoolsize_ = 0;
    void* memory_ = nullptr;  // or in memory, where the system has no /proc/self/fd
    std::size_t memorysize_ = 0;
    fitsfile* file_ = nullptr;
    LONGLONG rows_total_ = 0, nextrow_ = 1, block_ = 1;
    std::vector<column> columns_;
    columnmapping map_;
    LONGLONG rowbytes_ = 0;             // bytes of a row (NAXIS1)
    bool bytesrows_ = false;            // chunks hold the rows' bytes (columnlayout)
    std::unique_ptr<fitschunk> chunk_;  // the rows next() serves
    std::size_t inblock_ = 0;
    std::vector<char*> pointers_;
    bool direct_ = false;          // appendlines() writes the lines straight from the values
    bool plainconstants_ = false;  // no constant field holds a comma, quote or line end
};
}  // namespace

std::unique_ptr<tablereader> openfitsreader(int fd, const std::string& path, tablesystem system,
                                            const std::string& columnsoption, std::string& error,
                                            columnchoice* choice) {
    auto r = std::make_unique<fitsreader>();
    if (!r->open(fd, path, system, columnsoption, error, choice)) return nullptr;
    return r;
}

bool gzipholdsfits(std::string_view head) {
    return gunzippedhead(head, 16).rfind("SIMPLE  =", 0) == 0;
}

}  // namespace quorvel
