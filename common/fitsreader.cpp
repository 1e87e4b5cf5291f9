// FITS star tables read through CFITSIO in blocks of rows.
#include <fcntl.h>
#include <fitsio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>

#include "common/batchio.h"
#include "common/numbers.h"
#include "common/tablemapping.h"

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

// Walks the headers of an uncompressed FITS file up to its first table extension and
// says what is wrong with them: a header cut short (a truncated file) or sizes that do
// not fit. Empty when they are whole (or the file is compressed: CFITSIO checks it).
std::string checkheaders(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(0, in.tellg()));
    in.seekg(0);
    // A FITS file opens with "SIMPLE"; anything else (a gzip, compress or zip file) is left
    // to CFITSIO, which uncompresses it or says what it is not.
    char start[6] = {};
    if (!in.read(start, sizeof start) || std::string_view(start, sizeof start) != "SIMPLE")
        return {};
    std::uint64_t at = 0;
    std::string block(2880, ' ');
    for (int hdu = 1; hdu <= 1000; ++hdu) {
        long long bitpix = 8, naxis = 0, pcount = 0, gcount = 1;
        std::vector<long long> axes;
        std::string xtension;
        bool end = false;
        while (!end) {
            if (at + 2880 > size) {
                return "has a header cut short in HDU " + std::to_string(hdu) +
                       " (truncated file?)";
            }
            in.seekg(static_cast<std::streamoff>(at));
            in.read(block.data(), 2880);
            at += 2880;
            for (std::size_t card = 0; card < 36 && !end; ++card) {
                const std::string_view c(block.data() + card * 80, 80);
                const std::string_view key = trimmed(c.substr(0, 8));
                if (key == "END") {
                    end = true;
                    break;
                }
                if (c.substr(8, 2) != "= ") continue;
                const std::string value(
                    trimmed(c.substr(10, 70).substr(0, c.substr(10, 70).find('/'))));
                const long long number = std::atoll(value.c_str());
                if (key == "BITPIX")
                    bitpix = number;
                else if (key == "NAXIS")
                    naxis = number;
                else if (key == "PCOUNT")
                    pcount = number;
                else if (key == "GCOUNT")
                    gcount = number;
                else if (key == "XTENSION")
                    xtension = value;
                else if (key.substr(0, 5) == "NAXIS")
                    axes.push_back(number);
            }
        }
        if (xtension.find("TABLE") != std::string::npos) return {};
        // Skip the data of an HDU that is not a table.
        if (naxis == 0) axes.clear();
        std::uint64_t bits = axes.empty() ? 0 : static_cast<std::uint64_t>(std::llabs(bitpix));
        for (long long a : axes) bits *= static_cast<std::uint64_t>(std::max(0LL, a));
        bits = (bits + static_cast<std::uint64_t>(std::max(0LL, pcount)) * std::llabs(bitpix)) *
               static_cast<std::uint64_t>(std::max(1LL, gcount));
        const std::uint64_t bytes = (bits / 8 + 2879) / 2880 * 2880;
        if (at + bytes >= size) return {};  // no table follows: CFITSIO says so
        at += bytes;
    }
    return {};
}

class fitsreader : public tablereader {
  public:
    ~fitsreader() override {
        int status = 0;
        if (file_) ffclos(file_, &status);
    }

    bool open(const std::string& path, tablesystem system, const std::string& columnsoption,
              std::string& error) {
        path_ = path;
        int status = 0;
        // A damaged header is found before CFITSIO, which keeps a little memory on every
        // failed opening.
        if (const std::string damage = checkheaders(path); !damage.empty()) {
            error = "FITS file \"" + path + "\" " + damage;
            return false;
        }
        if (fftopn(&file_, path.c_str(), READONLY, &status)) {
            file_ = nullptr;
            error = fail("cannot be opened as a FITS table", status);
            return false;
        }
        int ncols = 0;
        LONGLONG nrows = 0;
        ffgncl(file_, &ncols, &status);
        ffgnrwll(file_, &nrows, &status);
        if (status) {
            error = fail("has a damaged table header", status);
            return false;
        }
        rows_total_ = nrows;
        total_ = static_cast<std::uint64_t>(nrows);
        std::vector<std::string> names;
        columns_.resize(static_cast<std::size_t>(ncols));
        for (int c = 1; c <= ncols; ++c) {
            char key[FLEN_KEYWORD], value[FLEN_VALUE] = {};
            std::snprintf(key, sizeof key, "TTYPE%d", c);
            int s = 0;
            if (ffgkys(file_, key, value, nullptr, &s)) value[0] = '\0';
            names.push_back(value[0] ? value : "col" + std::to_string(c));
            column& col = columns_[static_cast<std::size_t>(c - 1)];
            ffeqtyll(file_, c, &col.type, &col.repeat, &col.width, &status);
        }
        if (status) {
            error = fail("has a damaged table header", status);
            return false;
        }
        if (!mapcolumns(names, system, columnsoption, "FITS table \"" + path + "\"", map_,
                        messages_, error))
            return false;
        messages_.front() =
            "Reading FITS table \"" + path + "\" (" + std::to_string(nrows) + " rows):";
        // The lines can be written straight from the values unless a number is read from a
        // text column or a magnitude is derived from a colour.
        direct_ = true;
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
        if (int s = 0; ffgkyjj(file_, "NAXIS1", &rowbytes_, nullptr, &s) || rowbytes_ < 1)
            rowbytes_ = 0;
        block_ = std::clamp<LONGLONG>(
            std::min<LONGLONG>(optimal, (64 << 10) / std::max<LONGLONG>(rowbytes_, 1)), 1, 4096);
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            column& col = columns_[c];
            if (!map_.used[c]) continue;
            const bool text = col.type == TSTRING;
            if ((!text && col.repeat != 1) ||
                (text && col.width > 0 && col.repeat / col.width > 1)) {
                error = "FITS table \"" + path + "\": column \"" + names[c] +
                        "\" holds arrays, not one value per star";
                return false;
            }
            if (col.type == TCOMPLEX || col.type == TDBLCOMPLEX || col.type == TBIT) {
                error = "FITS table \"" + path + "\": column \"" + names[c] +
                        "\" is not of a number or text type";
                return false;
            }
        }
        bytesrows_ = rowbytes_ > 0 && bytesreadable();
        ffcmsg();  // what CFITSIO noted while opening is not the detail of a later error
        return true;
    }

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
            switch (columns_[c].type) {
                case TSTRING:
                    cell = trimmed(col.chars.data() + k * col.width);
                    break;
                case TFLOAT:
                    cell = exactdecimal(col.floats[k]);
                    break;
                case TDOUBLE:
                    cell = exactdecimal(col.doubles[k]);
                    break;
                case TLOGICAL:
                    cell = col.logicals[k] ? "T" : "F";
                    break;
                default:
                    cell = std::to_string(col.integers[k]);
                    break;
            }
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

  private:
    // Appends one field: a text field (clean) as columnmapping::fill cleans it (blanks at
    // the ends already removed: tabs and line ends become blanks; a comma quotes the name,
    // and is a blank in any other text), and the first field with a blank before a "#".
    static void appendtext(std::string_view text, bool first, bool clean, std::vector<char>& data) {
        const bool comma = clean && text.find(',') != std::string_view::npos;
        if (comma && first) {
            data.push_back('"');
        } else if (first && !text.empty() && text.front() == '#') {
            data.push_back(' ');
        }
        if (!clean) {
            data.insert(data.end(), text.begin(), text.end());
            return;
        }
        for (char ch : text) {
            if (ch == '\t' || ch == '\r' || ch == '\n') {
                ch = ' ';
            } else if (comma && first && ch == '"') {
                ch = '\'';
            } else if (comma && !first && ch == ',') {
                ch = ' ';
            }
            data.push_back(ch);
        }
        if (comma && first) data.push_back('"');
    }

    struct column {
        int type = 0;
        LONGLONG repeat = 0, width = 0;
        // For the rows read as bytes: the column's TFORM letter, its first byte in a row,
        // and its TNULL (integer columns).
        char code = 0;
        LONGLONG offset = 0;
        bool hasnull = false;
        LONGLONG tnull = 0;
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

    // Whether the used columns can be read as the rows' bytes (unpack): each an A, B, I, J,
    // K, E or D column without TSCAL or TZERO (open() has refused arrays), the columns'
    // bytes add up to the rows', and a row is at most maxbytesrow bytes.
    // Sets each column's offset and TNULL.
    bool bytesreadable() {
        LONGLONG at = 0;
        bool readable = true;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            column& col = columns_[c];
            char dtype[FLEN_VALUE] = {};
            LONGLONG repeat = 0, tnull = 0;
            double scale = 1.0, zero = 0.0;
            int status = 0;
            if (ffgbclll(file_, static_cast<int>(c + 1), nullptr, nullptr, dtype, &repeat, &scale,
                         &zero, &tnull, nullptr, &status))
                return false;
            if (repeat < 0 || repeat > rowbytes_) return false;
            col.offset = at;
            col.code = dtype[0];
            LONGLONG size = 0;
            switch (dtype[0]) {
                case 'A':
                case 'L':
                case 'B':
                    size = repeat;
                    break;
                case 'X':
                    size = (repeat + 7) / 8;
                    break;
                case 'I':
                    size = 2 * repeat;
                    break;
                case 'J':
                case 'E':
                    size = 4 * repeat;
                    break;
                case 'K':
                case 'D':
                case 'C':
                    size = 8 * repeat;
                    break;
                case 'M':
                    size = 16 * repeat;
                    break;
                case 'P':
                    size = 8;
                    break;
                case 'Q':
                    size = 16;
                    break;
                default:
                    return false;
            }
            at += size;
            if (!map_.used[c]) continue;
            // CFITSIO marks a column without TNULL with this value (NULL_UNDEFINED).
            constexpr LONGLONG undefined = 1234554321;
            col.hasnull = tnull != undefined;
            col.tnull = tnull;
            const bool plain =
                std::string_view("ABIJKED").find(dtype[0]) != std::string_view::npos &&
                dtype[1] == '\0';
            if (!plain || scale != 1.0 || zero != 0.0) readable = false;
        }
        return readable && at == rowbytes_ && rowbytes_ <= maxbytesrow;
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
    fitsfile* file_ = nullptr;
    LONGLONG rows_total_ = 0, nextrow_ = 1, block_ = 1;
    std::vector<column> columns_;
    columnmapping map_;
    LONGLONG rowbytes_ = 0;             // bytes of a row (NAXIS1)
    bool bytesrows_ = false;            // chunks hold the rows' bytes (bytesreadable)
    std::unique_ptr<fitschunk> chunk_;  // the rows next() serves
    std::size_t inblock_ = 0;
    std::vector<char*> pointers_;
    bool direct_ = false;          // appendlines() writes the lines straight from the values
    bool plainconstants_ = false;  // no constant field holds a comma, quote or line end
};
}  // namespace

std::unique_ptr<tablereader> openfitsreader(const std::string& path, tablesystem system,
                                            const std::string& columnsoption, std::string& error) {
    auto r = std::make_unique<fitsreader>();
    if (!r->open(path, system, columnsoption, error)) return nullptr;
    return r;
}

}  // namespace quorvel
