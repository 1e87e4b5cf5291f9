// The bindings of the Dask entry (quorvelkest.dask): a star file's parts read and split by
// the rules of pandas.read_csv, their Strömgren stars reduced by the core's record routine
// on the run engine's workers, the result parts written as CSV whole or not at all.
#include <fcntl.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bindings.h"
#include "common/batchio.h"
#include "common/numbers.h"
#include "common/outputfile.h"
#include "stromgren.h"
#include "stromgren/datafiles.h"
#include "stromgren/regions.h"
#include "stromgren/starfiles.h"

namespace qkpy {

using namespace quorvel;

namespace {

// ---------------------------------------------------------------------------------------
// Star files as bytes

// A number field as pandas.to_numeric(errors="coerce") reads it (the reader of the
// module's Dask entry): blanks around the number ignored, an optional sign, decimal or
// exponent notation, inf, infinity and nan in any case; a value too small for a double
// is 0 and one too large is no number. Anything else is NaN. Correctly rounded.
double fieldnumber(std::string_view f) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!f.empty() && blank(f.front())) f.remove_prefix(1);
    while (!f.empty() && blank(f.back())) f.remove_suffix(1);
    if (!f.empty() && f.front() == '+') {
        f.remove_prefix(1);
        if (!f.empty() && (f.front() == '+' || f.front() == '-')) return nan;
    }
    if (f.empty()) return nan;
    // The common case, [-]digits[.digits]: exact and quick.
    if (const auto plain = plaindecimal(f)) return *plain;
    double x = nan;
    const char* end = f.data() + f.size();
    const auto [ptr, ec] = std::from_chars(f.data(), end, x);
    if (ptr != end) return nan;
    if (ec == std::errc::result_out_of_range) {
        // Underflow (a negative exponent, or no digit other than 0 before the point) is a
        // signed zero; overflow is no number.
        const std::size_t e = f.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos
                ? (e + 1 < f.size() && f[e + 1] == '-')
                : f.substr(0, f.find('.')).find_first_not_of("+-0") == std::string_view::npos;
        return tiny ? (f.front() == '-' ? -0.0 : 0.0) : nan;
    }
    return ec == std::errc() ? x : nan;
}

// Comma-separated text (a star file, or a part of one cut at line ends) read record by
// record by the rules of pandas.read_csv(comment="#") with its default quoting: fields
// separated by commas; a field that opens with a double quote runs to the closing quote
// ("" inside stands for one quote; commas, "#" and line ends inside are kept) and the
// text after the closing quote up to the next comma belongs to it; a quote inside an
// unquoted field is a character; "#" outside quotes ends the record, and a line that
// begins with it is no record; empty lines and lines of blanks and tabs are no records;
// LF, CR LF and CR end lines. A UTF-8 byte order mark at the start is dropped.
class csvreader {
  public:
    explicit csvreader(std::string_view data) {
        if (data.substr(0, 3) == "\xEF\xBB\xBF") {
            data.remove_prefix(3);
            p_ = 3;
        }
        d_ = data.data() - p_;
        n_ = data.size() + p_;
    }

    // Reads the next record: its fields, unquoted, are appended to text and their end
    // offsets in text to ends. Returned: false at the end of the data (nothing appended);
    // line, the line on which the record begins (counted from 1). Throws
    // std::invalid_argument when the data end inside a quoted field.
    bool record(std::string& text, std::vector<std::uint64_t>& ends, std::size_t& line) {
        for (;;) {  // lines that hold no record
            if (p_ >= n_) return false;
            const char c = d_[p_];
            if (c == '\n' || c == '\r') {
                lineend();
                continue;
            }
            if (c == '#') {
                restofline();
                continue;
            }
            if (c == ' ' || c == '\t') {
                std::size_t q = p_;
                while (q < n_ && (d_[q] == ' ' || d_[q] == '\t')) ++q;
                if (q >= n_) {
                    p_ = n_;
                    return false;
                }
                if (d_[q] == '\n' || d_[q] == '\r') {
                    p_ = q;
                    lineend();
                    continue;
                }
            }
            break;
        }
        line = line_ + 1;
        for (;;) {  // one field per pass
            if (p_ < n_ && d_[p_] == '"') {
                ++p_;
                bool closed = false;
                while (p_ < n_) {
                    const char c = d_[p_];
                    if (c == '"') {
                        if (p_ + 1 < n_ && d_[p_ + 1] == '"') {
                            text += '"';
                            p_ += 2;
                            continue;
                        }
                        ++p_;
                        closed = true;
                        break;
                    }
                    if (c == '\n' || (c == '\r' && (p_ + 1 >= n_ || d_[p_ + 1] != '\n'))) ++line_;
                    text += c;
                    ++p_;
                }
                if (!closed) {
                    throw std::invalid_argument("line " + std::to_string(line) +
                                                ": the data end inside a quoted field");
                }
            }
            const std::size_t start = p_;
            while (p_ < n_ && !fieldend(d_[p_])) ++p_;
            text.append(d_ + start, p_ - start);
            ends.push_back(text.size());
            if (p_ >= n_) return true;
            if (d_[p_] == ',') {
                ++p_;
                continue;
            }
            if (d_[p_] == '#') {
                restofline();
            } else {
                lineend();
            }
            return true;
        }
    }

    // Offset of the next byte to read (after the last record's line end).
    std::size_t position() const { return p_; }

  private:
    // Whether c ends an unquoted field.
    static bool fieldend(char c) {
        static constexpr auto table = [] {
            std::array<bool, 256> t{};
            t[static_cast<unsigned char>(',')] = t['\n'] = t['\r'] = t['#'] = true;
            return t;
        }();
        return table[static_cast<unsigned char>(c)];
    }

    // Steps over the line end at p_ (LF, CR LF or CR).
    void lineend() {
        if (d_[p_] == '\r' && p_ + 1 < n_ && d_[p_ + 1] == '\n') ++p_;
        ++p_;
        ++line_;
    }

    // Steps over the rest of the line and its end.
    void restofline() {
        while (p_ < n_ && d_[p_] != '\n' && d_[p_] != '\r') ++p_;
        if (p_ < n_) lineend();
    }

    const char* d_ = nullptr;
    std::size_t n_ = 0;
    std::size_t p_ = 0;
    std::size_t line_ = 0;  // line ends passed
};

// The records of a block of a star file (csvreader), held as the texts of their fields.
// A record with fewer fields than the header is filled with empty fields; one with more
// is an error.
class csvblock {
  public:
    csvblock() = default;

    // Given:    data     the bytes
    //           columns  the number of fields of the header
    //           header   the first record of data is the header line (skipped)
    //           where    the file and place, for messages
    // Throws ValueError naming the line for a record with more fields than the header
    // and for data that end inside a quoted field.
    csvblock(std::string_view data, std::size_t columns, bool header, const std::string& where) {
        read(data, columns, header, where);
    }

    // Reads the records of data (as the constructor), replacing those held; the storage
    // of the fields is kept for the next block.
    void read(std::string_view data, std::size_t columns, bool header, const std::string& where) {
        columns_ = columns;
        rows_ = 0;
        text_.clear();
        ends_.clear();
        numbers_.clear();
        parsed_.clear();
        if (columns_ == 0) throw std::invalid_argument(where + ": no columns");
        csvreader reader(data);
        text_.reserve(data.size());
        ends_.reserve(data.size() / 4);
        std::size_t line = 0;
        try {
            if (header && reader.record(text_, ends_, line)) {
                text_.clear();
                ends_.clear();
            }
            while (reader.record(text_, ends_, line)) {
                const std::size_t fields = ends_.size() - rows_ * columns_;
                if (fields > columns_) {
                    throw std::invalid_argument("line " + std::to_string(line) + " has " +
                                                std::to_string(fields) + " fields, the header " +
                                                std::to_string(columns_));
                }
                ends_.resize((rows_ + 1) * columns_, text_.size());  // missing fields: empty
                ++rows_;
            }
        } catch (const std::invalid_argument& e) {
            rows_ = 0;
            throw std::invalid_argument(where + ", " + e.what());
        }
    }

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }

    // Field k of record r, without its quotes.
    std::string_view field(std::size_t r, std::size_t k) const {
        const std::size_t i = r * columns_ + k;
        const std::size_t b = i ? ends_[i - 1] : 0;
        return {text_.data() + b, ends_[i] - b};
    }

    // Column k as numbers (fieldnumber; NaN for an empty field), read once and kept.
    const std::vector<double>& numbers(std::size_t k) {
        if (numbers_.empty()) numbers_.resize(columns_);
        if (!parsed_.empty() && parsed_[k]) return numbers_[k];
        if (parsed_.empty()) parsed_.resize(columns_, false);
        numbers_[k].resize(rows_);
        for (std::size_t r = 0; r < rows_; ++r) numbers_[k][r] = fieldnumber(field(r, k));
        parsed_[k] = true;
        return numbers_[k];
    }

  private:
    std::size_t columns_ = 0;
    std::size_t rows_ = 0;
    std::string text_;                          // the fields, unquoted, one after the other
    std::vector<std::uint64_t> ends_;           // end of each field in text_, columns_ per record
    std::vector<std::vector<double>> numbers_;  // columns read as numbers
    std::vector<bool> parsed_;                  // which of numbers_ are read
};

// The header of a star file from its first bytes: (its fields, the offset of the first
// byte after it), or None when there is no complete record in the bytes (the header may
// go on beyond them).
py::object csvheader(const py::bytes& data, bool complete) {
    const std::string_view d = data;
    csvreader reader(d);
    std::string text;
    std::vector<std::uint64_t> ends;
    std::size_t line = 0;
    bool found = false;
    try {
        found = reader.record(text, ends, line);
    } catch (const std::invalid_argument&) {
        if (complete) throw;
        return py::none();  // a quoted field goes on beyond the bytes
    }
    if (!found) return py::none();
    // Without a line end after it the header may go on beyond these bytes.
    const std::size_t end = reader.position();
    if (!complete && (end == 0 || (d[end - 1] != '\n' && d[end - 1] != '\r'))) return py::none();
    py::list fields;
    std::size_t b = 0;
    for (const auto e : ends) {
        fields.append(py::str(text.data() + b, e - b));
        b = e;
    }
    return py::make_tuple(fields, end);
}

// ---------------------------------------------------------------------------------------
// CSV output of result tables

// One column of a table to write: numbers (written as the shortest text that reads back
// as the same single-precision value, or double with single false; NaN as an empty
// field), texts (quoted when they hold a comma, a quote or a line end), or the texts of
// a column of a block read from a star file (block set). The numbers and texts are
// views: their owner outlives the writing.
struct csvcolumn {
    const double* numbers = nullptr;
    std::vector<std::string_view> texts;
    bool istext = false;
    bool single = true;
    const csvblock* block = nullptr;  // with numbers: the fields the numbers were read from
    std::size_t blockcolumn = 0;
};

// The text std::to_chars gives for the double read from a plain decimal field (blanks
// around, a sign, digits with at most one point, at most 15 significant digits), made
// from the field's digits: a decimal of at most 15 significant digits is the shortest
// text of the double nearest to it (DBL_DIG), so only the notation is to choose: fixed,
// unless scientific is shorter (a whole number beyond 15 digits is left to the caller:
// its fixed text is the double's exact value). Returned: the length written to out (at least 64
// bytes), 0 for any other field (the caller formats the number).
std::size_t decimaltext(std::string_view f, char* out) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!f.empty() && blank(f.front())) f.remove_prefix(1);
    while (!f.empty() && blank(f.back())) f.remove_suffix(1);
    if (f.empty() || f.size() > 40) return 0;
    bool negative = false;
    if (f.front() == '+' || f.front() == '-') {
        negative = f.front() == '-';
        f.remove_prefix(1);
    }
    char digits[48];
    int count = 0;       // digits of the field, point left out
    int intdigits = -1;  // digits before the point
    for (const char c : f) {
        if (c >= '0' && c <= '9') {
            digits[count++] = c;
        } else if (c == '.' && intdigits < 0) {
            intdigits = count;
        } else {
            return 0;
        }
    }
    if (count == 0) return 0;
    if (intdigits < 0) intdigits = count;
    int first = 0;
    while (first < count && digits[first] == '0') ++first;
    int last = count;
    while (last > first && digits[last - 1] == '0') --last;
    char* p = out;
    if (negative) *p++ = '-';
    if (first == last) {  // zero, with its sign
        *p++ = '0';
        return static_cast<std::size_t>(p - out);
    }
    const int n = last - first;
    if (n > 15) return 0;
    const int x = intdigits - 1 - first;  // decimal exponent of the first digit
    const int e = x - n + 1;              // exponent of the last digit
    const int ax = x < 0 ? -x : x;
    const int scientific = n + (n > 1 ? 1 : 0) + 2 + (ax >= 100 ? 3 : 2);
    const int fixed = e >= 0 ? n + e : (-e >= n ? 2 - e : n + 1);
    // A whole number of more than 15 digits in fixed notation is the double's exact
    // value, not the decimal's digits with zeros.
    if (scientific >= fixed && e > 0 && n + e > 15) return 0;
    const char* d = digits + first;
    if (scientific < fixed) {
        *p++ = d[0];
        if (n > 1) {
            *p++ = '.';
            for (int i = 1; i < n; ++i) *p++ = d[i];
        }
        *p++ = 'e';
        *p++ = x < 0 ? '-' : '+';
        if (ax >= 100) *p++ = static_cast<char>('0' + ax / 100);
        *p++ = static_cast<char>('0' + ax / 10 % 10);
        *p++ = static_cast<char>('0' + ax % 10);
    } else if (e >= 0) {
        for (int i = 0; i < n; ++i) *p++ = d[i];
        for (int i = 0; i < e; ++i) *p++ = '0';
    } else if (-e >= n) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -e - n; ++i) *p++ = '0';
        for (int i = 0; i < n; ++i) *p++ = d[i];
    } else {
        for (int i = 0; i < n + e; ++i) *p++ = d[i];
        *p++ = '.';
        for (int i = n + e; i < n; ++i) *p++ = d[i];
    }
    return static_cast<std::size_t>(p - out);
}

// Comma-separated text formatted into a buffer that grows as needed.
class csvtext {
  public:
    void put(char c) {
        need(1);
        buf_[used_++] = c;
    }

    // A text, quoted when it holds a comma, a quote or a line end.
    void text(std::string_view t) {
        static constexpr auto quoted = [] {
            std::array<bool, 256> q{};
            q[static_cast<unsigned char>(',')] = q['"'] = q['\r'] = q['\n'] = true;
            return q;
        }();
        if (std::none_of(t.begin(), t.end(),
                         [](char c) { return quoted[static_cast<unsigned char>(c)]; })) {
            need(t.size());
            std::memcpy(buf_.data() + used_, t.data(), t.size());
            used_ += t.size();
            return;
        }
        need(2 * t.size() + 2);
        buf_[used_++] = '"';
        for (char ch : t) {
            if (ch == '"') buf_[used_++] = '"';
            buf_[used_++] = ch;
        }
        buf_[used_++] = '"';
    }

    // A number as the shortest text that reads back as the same value (of single
    // precision when single is set); NaN as nothing.
    void number(double x, bool single) {
        if (std::isnan(x)) return;
        need(64);
        char* at = buf_.data() + used_;
        const auto res = single ? std::to_chars(at, at + 64, static_cast<float>(x))
                                : std::to_chars(at, at + 64, x);
        used_ += static_cast<std::size_t>(res.ptr - at);
    }

    // A number read from a field: from the field's digits when it is a plain decimal
    // (decimaltext), else the value formatted.
    void readnumber(std::string_view field, double value) {
        if (!digits(field)) number(value, false);
    }

    void field(const csvcolumn& c, std::size_t i) {
        if (c.block && c.numbers) {  // a number read from a field: from its digits if plain
            readnumber(c.block->field(i, c.blockcolumn), c.numbers[i]);
        } else if (c.block) {
            text(c.block->field(i, c.blockcolumn));
        } else if (c.istext) {
            text(c.texts[i]);
        } else {
            number(c.numbers[i], c.single);
        }
    }

    // A number field written from its digits when it is a plain decimal (decimaltext).
    // Returned: false, with nothing written, for any other field.
    bool digits(std::string_view field) {
        need(64);
        const std::size_t n = decimaltext(field, buf_.data() + used_);
        used_ += n;
        return n != 0;
    }

    // The text of another csvtext.
    void append(const csvtext& other) {
        need(other.used_);
        std::memcpy(buf_.data() + used_, other.buf_.data(), other.used_);
        used_ += other.used_;
    }

    std::size_t size() const { return used_; }
    const char* data() const { return buf_.data(); }
    void clear() { used_ = 0; }

  private:
    void need(std::size_t n) {
        if (buf_.size() - used_ >= n) return;
        buf_.resize(std::max(2 * buf_.size(), used_ + n + (1u << 16)));
    }

    std::vector<char> buf_;
    std::size_t used_ = 0;
};

// A CSV file written whole or not at all (common/outputfile.h) from a csvtext, in
// pieces of about 4 MB. Usable without the GIL: failures are thrown as C++ exceptions
// that the module turns into Python's.
class csvoutput {
  public:
    // Opens path for writing: the rows go to a temporary file beside it that finish()
    // renames over it; one not finished is removed and the earlier file left as it was.
    //
    // Given:     path       the output
    //            input      the input of the call as it was opened (known false: none),
    //                       named inputname in messages
    //            append     the rows go after those of the file that path names: its bytes
    //                       are copied into the temporary file first, so that the output
    //                       is either the earlier file or the earlier file with every new
    //                       row (a line end is added after an unfinished last line)
    //            watch      the call's signals, looked at while a file is copied
    // Returned:  true when the rows are appended to earlier lines (no header is then to
    //            be written); false for a new or empty file.
    // Throws outputbusyerror when another run writes path, sameinputerror when path is
    // the input, writeerror and fileerror when it cannot be written or read.
    bool open(const std::string& path, const fileid& input, const std::string& inputname,
              bool append, signalwatch& watch) {
        path_ = path;
        std::string error;
        switch (out_.open(path, input, error)) {
            case outputopened::ok:
                break;
            case outputopened::busy:
                throw outputbusyerror(error);
            case outputopened::sameasinput:
                throw sameinputerror("The output file \"" + path + "\" is the input file \"" +
                                     inputname + "\": nothing was written");
            case outputopened::failed:
                throw writeerror(error);
        }
        if (!append) return false;
        if (out_.streamed()) return true;  // a pipe or a device: the rows follow what came before
        return copyearlier(watch);
    }

    csvtext& text() { return text_; }

    // Writes the text formatted so far once it holds 4 MB.
    void flushfull() {
        if (text_.size() >= (4u << 20)) flush();
    }

    // Writes the text formatted so far. Throws fileerror.
    void flush() {
        if (!writeall(out_.fd(), text_.data(), text_.size())) throw fileerror(errno, path_);
        text_.clear();
    }

    // Writes what is left and gives the file its name. Throws fileerror, writeerror.
    void finish() {
        flush();
        std::string error;
        if (!out_.commit(error)) throw writeerror(error);
    }

  private:
    // Copies the file that path_ names (the one the output replaces) to the temporary
    // file. Returned: false when there is none or it is empty.
    bool copyearlier(signalwatch& watch) {
        std::uint64_t copied = 0;
        char last = '\n';
        if (!out_.copyreplaced(copied, last, [&watch] { watch.check(); })) {
            throw fileerror(errno, path_);
        }
        if (last != '\n' && last != '\r') text_.put('\n');
        return copied > 0;
    }

    std::string path_;
    outputfile out_;
    csvtext text_;
};

// The columns handed over from Python: a list of str or a 1-dimensional array of numbers
// each, viewed in place (keep holds what the views point into). Returned: their
// number of rows (all must have one).
std::size_t takecolumns(const py::list& columns, const std::vector<bool>& single,
                        std::vector<csvcolumn>& cols, std::size_t first,
                        std::vector<py::object>& keep) {
    std::size_t n = 0;
    bool seen = false;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        csvcolumn& c = cols[first + k];
        py::handle h = columns[k];
        std::size_t rows = 0;
        if (py::isinstance<py::list>(h)) {
            // A tuple of the texts: it keeps them alive while they are written, whatever
            // a signal handler run meanwhile does to the list.
            const auto texts = py::reinterpret_steal<py::tuple>(PySequence_Tuple(h.ptr()));
            if (!texts) throw py::error_already_set();
            c.istext = true;
            c.texts.resize(texts.size());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                PyObject* o = PyTuple_GET_ITEM(texts.ptr(), static_cast<py::ssize_t>(i));
                if (!PyUnicode_Check(o)) throw py::type_error("a text column holds a non-text");
                py::ssize_t size = 0;
                const char* utf8 = PyUnicode_AsUTF8AndSize(o, &size);
                if (!utf8) throw py::error_already_set();
                c.texts[i] = std::string_view(utf8, static_cast<std::size_t>(size));
            }
            keep.push_back(texts);
            rows = c.texts.size();
        } else {
            const auto a =
                py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(h);
            if (!a || a.ndim() != 1) throw std::invalid_argument("a column is not 1-dimensional");
            c.numbers = a.data();
            c.single = single[k];
            keep.push_back(a);
            rows = static_cast<std::size_t>(a.size());
        }
        if (seen && rows != n) throw std::invalid_argument("columns of different lengths");
        n = rows;
        seen = true;
    }
    return n;
}

// Writes the columns as comma-separated text (LF line ends, the header of names first;
// append adds the rows to the lines of an existing file, a new or empty file getting
// the header), whole or not at all (csvoutput). Called without the GIL; Python's signal
// handlers run every few thousand rows (watch). input: the call's input as opened, named
// inputname (known false: none). Throws the exceptions of csvoutput.
void writecolumns(const std::string& path, const std::vector<std::string>& names,
                  const std::vector<csvcolumn>& cols, std::size_t n, bool append,
                  const fileid& input, const std::string& inputname, signalwatch& watch) {
    csvoutput file;
    const bool appended = file.open(path, input, inputname, append, watch);
    csvtext& out = file.text();
    if (!appended) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k) out.put(',');
            out.text(names[k]);
        }
        out.put('\n');
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < cols.size(); ++k) {
            if (k) out.put(',');
            out.field(cols[k], i);
        }
        out.put('\n');
        file.flushfull();
        if (i % 4096 == 4095) watch.check();
    }
    file.finish();
}

// Writes a table as comma-separated text (LF line ends, header first; append adds the
// rows to the lines of an existing file, a new or empty one getting the header), whole
// or not at all. Throws OSError naming the file, OutputBusyError.
void writecsv(const std::string& path, const std::vector<std::string>& names,
              const py::list& columns, const std::vector<bool>& single, bool append) {
    if (names.size() != columns.size() || single.size() != columns.size()) {
        throw std::invalid_argument("names, columns and single must have one length");
    }
    std::vector<csvcolumn> cols(columns.size());
    std::vector<py::object> keep;
    const std::size_t n = takecolumns(columns, single, cols, 0, keep);
    signalwatch watch;
    py::gil_scoped_release release;
    writecolumns(path, names, cols, n, append, fileid{}, "", watch);
}

// The file a call read, for the check that its output is another file: None, or the
// name, device and inode of the file as it was opened (os.fstat of its descriptor).
fileid inputidentity(const py::object& input, std::string& name) {
    fileid id;
    if (input.is_none()) return id;
    const auto t = input.cast<std::tuple<std::string, std::uint64_t, std::uint64_t>>();
    name = std::get<0>(t);
    id.dev = static_cast<dev_t>(std::get<1>(t));
    id.ino = static_cast<ino_t>(std::get<2>(t));
    id.known = true;
    id.regular = true;
    return id;
}

// Writes the records of a block and result columns as one table: the block's columns
// first (those listed in numeric as the numbers read, written as doubles; the others as
// the texts read), then the result columns (as write_csv). names: every column's name;
// fromdigits: a plain decimal written from its digits (decimaltext, the same text);
// input: the file the block was read from (inputidentity), refused as the output. Written
// whole or not at all (csvoutput).
void writeblockcsv(const std::string& path, csvblock& block, const std::vector<std::string>& names,
                   const std::vector<std::size_t>& numeric, const py::list& columns,
                   const std::vector<bool>& single, bool fromdigits, const py::object& input) {
    std::string inputname;
    const fileid inputid = inputidentity(input, inputname);
    if (names.size() != block.columns() + columns.size() || single.size() != columns.size()) {
        throw std::invalid_argument("names, columns and single do not fit the block");
    }
    std::vector<csvcolumn> cols(block.columns() + columns.size());
    for (std::size_t k = 0; k < block.columns(); ++k) {
        if (std::find(numeric.begin(), numeric.end(), k) != numeric.end()) {
            cols[k].numbers = block.numbers(k).data();
            cols[k].single = false;
            if (fromdigits) {
                cols[k].block = &block;
                cols[k].blockcolumn = k;
            }
        } else {
            cols[k].block = &block;
            cols[k].blockcolumn = k;
        }
    }
    std::vector<py::object> keep;
    const std::size_t n = takecolumns(columns, single, cols, block.columns(), keep);
    if (!columns.empty() && n != block.rows()) {
        throw std::invalid_argument("result columns of another length than the block");
    }
    signalwatch watch;
    py::gil_scoped_release release;
    writecolumns(path, names, cols, block.rows(), false, inputid, inputname, watch);
}

// Whether text is well-formed UTF-8 (as Python's strict decoder accepts it).
bool validutf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned lo = 0x80, hi = 0xBF;  // range of the first continuation byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (end - p <= more) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int k = 2; k <= more; ++k) {
            if (p[k] < 0x80 || p[k] > 0xBF) return false;
        }
        p += more + 1;
    }
    return true;
}

// What one thread of a block run keeps between calls: the bytes read, the records, the
// formatted lines. A worker that reduces partition after partition thus reuses the same
// memory instead of taking fresh pages from the system for every partition.
struct blockscratch {
    std::string data;
    csvblock block;
    csvtext piece;  // the lines of one piece of a run on several threads
};

// The scratch of the calling thread for one block run. A run begun while the thread's
// scratch is in use (by a signal handler that runs during a run) gets scratch of its own.
class threadscratch {
  public:
    threadscratch() {
        if (!kept().inuse) {
            kept().inuse = true;
            scratch_ = &kept().scratch;
        } else {
            own_ = std::make_unique<blockscratch>();
            scratch_ = own_.get();
        }
    }
    ~threadscratch() {
        if (!own_) kept().inuse = false;
    }
    threadscratch(const threadscratch&) = delete;
    threadscratch& operator=(const threadscratch&) = delete;

    blockscratch& get() { return *scratch_; }

  private:
    struct keptscratch {
        blockscratch scratch;
        bool inuse = false;
    };
    static keptscratch& kept() {
        thread_local keptscratch k;
        return k;
    }
    blockscratch* scratch_ = nullptr;
    std::unique_ptr<blockscratch> own_;
};

// A file a call reads, open while the object lives: its identity as opened (refused as
// the call's output) and the bytes of a range of it.
class inputfile {
  public:
    // Opens path for reading. Throws fileerror.
    explicit inputfile(const std::string& path) : path_(path) {
        do {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) throw fileerror(errno, path);
        id_ = fileidof(fd_);
    }
    ~inputfile() { ::close(fd_); }
    inputfile(const inputfile&) = delete;
    inputfile& operator=(const inputfile&) = delete;

    const fileid& id() const { return id_; }

    // Reads bytes start to end into data (fewer when the file ends before). Throws
    // fileerror.
    void read(std::uint64_t start, std::uint64_t end, std::string& data) const {
        data.resize(static_cast<std::size_t>(end > start ? end - start : 0));
        std::size_t got = 0;
        while (got < data.size()) {
            const ssize_t k =
                ::pread(fd_, data.data() + got, data.size() - got, static_cast<off_t>(start + got));
            if (k < 0) {
                if (errno == EINTR) continue;
                throw fileerror(errno, path_);
            }
            if (k == 0) break;
            got += static_cast<std::size_t>(k);
        }
        data.resize(got);
    }

  private:
    std::string path_;
    int fd_ = -1;
    fileid id_;
};

// Reduces the Strömgren stars of bytes start to end of a star file and writes the result
// file of the Dask command entry: the block's columns (those of quantities as the
// numbers read, written from their digits; the others as the texts read), then the
// module's result columns (as write_block_csv writes the arrays of stromgren()). The
// bytes are read, split, reduced and written without the GIL and without a Python object
// per star; the lines are those of CsvBlock, stromgren() and write_block_csv.
//
// Given:     path, start, end  the file and its byte range (the first range holds the
//                              header line)
//            columns           the number of fields of the header
//            where             the file and place, for messages
//            quantities        quantity name (V, by, ..., e_V, ..., sptype, parallax,
//                              eparallax, vsini) -> column of the block
//            names             every column's name in the result file
//            settings          the settings of stromgren() (threads: the result is the
//                              same for any number)
//            outpath           the result file, written whole or not at all (csvoutput)
// Returned:  the number of stars
// Throws ValueError for records that CsvBlock refuses, DataFileError for a missing
// table, OSError naming a file that cannot be read or written, OutputBusyError when
// another run writes outpath, SameFileError when outpath is the input, and the exception
// of a signal handler (KeyboardInterrupt) that ran during the call; the result file is
// then left as it was.
std::size_t reducestromgrenblock(const std::string& path, std::uint64_t start, std::uint64_t end,
                                 std::size_t columns, const std::string& where,
                                 const std::unordered_map<std::string, std::size_t>& quantities,
                                 const std::vector<std::string>& names,
                                 const stromgrensettings& settings, const std::string& outpath) {
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    const auto column = [&quantities, columns](const char* q) {
        const auto it = quantities.find(q);
        if (it == quantities.end()) return none;
        if (it->second >= columns) throw std::invalid_argument(std::string("no column for ") + q);
        return it->second;
    };
    // The columns of the inputs in the order of stromgrennumbers.
    const char* const numberkeys[13] = {"V",        "by",        "m1",   "c1",   "hbeta",
                                        "e_V",      "e_by",      "e_m1", "e_c1", "e_hbeta",
                                        "parallax", "eparallax", "vsini"};
    std::size_t numbercols[13];
    bool errorsgiven = false;
    for (int k = 0; k < 13; ++k) {
        numbercols[k] = column(numberkeys[k]);
        if (k >= 5 && k < 10 && numbercols[k] != none) errorsgiven = true;
    }
    const std::size_t typecol = column("sptype");
    std::vector<bool> numeric(columns, false);
    for (const std::size_t c : numbercols) {
        if (c != none) numeric[c] = true;
    }
    const filerunsettings run = stromgrenrunsettings(settings);
    const stromgrenrecordsettings record = arrayrecordsettings(run, errorsgiven);
    const std::vector<int> ticked = tickedgroups(run);
    const std::size_t valuecount = stromgrenrecordcount + 4 * ticked.size();
    if (names.size() != columns + valuecount + 5) {
        throw std::invalid_argument("names do not fit the block and the result columns");
    }

    threadscratch lease;
    blockscratch& scratch = lease.get();
    csvblock& block = scratch.block;
    std::unordered_map<std::size_t, std::string> replaced;  // texts that are not UTF-8
    signalwatch watch;
    csvoutput file;
    {
        py::gil_scoped_release release;
        // The output is opened first (another run writing it, or the input named as the
        // output, stop the call before anything is read).
        const inputfile input(path);
        file.open(outpath, input.id(), path, false, watch);
        input.read(start, end, scratch.data);
        block.read(scratch.data, columns, start == 0, where);
        if (typecol != none) {
            std::vector<std::size_t> bad;
            for (std::size_t r = 0; r < block.rows(); ++r) {
                if (!validutf8(block.field(r, typecol))) bad.push_back(r);
            }
            if (!bad.empty()) {
                // As the texts of the array run arrive: decoded with replacement characters.
                py::gil_scoped_acquire acquire;
                for (const std::size_t r : bad) {
                    const std::string_view f = block.field(r, typecol);
                    const py::str t = py::reinterpret_steal<py::str>(PyUnicode_DecodeUTF8(
                        f.data(), static_cast<py::ssize_t>(f.size()), "replace"));
                    if (!t) throw py::error_already_set();
                    replaced.emplace(r, static_cast<std::string>(t));
                }
            }
        }
    }
    const std::size_t n = block.rows();
    if (n > 0) checkstromgrendata();

    const pinnedtables pinned(
        std::vector<std::string>(calibrationtables.begin(), calibrationtables.end()));
    py::gil_scoped_release release;
    {
        csvtext& out = file.text();
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k) out.put(',');
            out.text(names[k]);
        }
        out.put('\n');
    }

    // Reduces and formats records begin to end into out (file: written once 4 MB are
    // formatted). Runs on the thread that pinned the tables.
    const auto format = [&](std::size_t begin, std::size_t stop, csvtext& out, csvoutput* whole) {
        starinfo s;
        stromgrenrecordresult result;
        std::string type;
        std::unordered_map<std::uint32_t, std::string> warningtext;  // by warning mask
        double values[stromgrenrecordcount + 4 * groupcount];
        for (std::size_t i = begin; i < stop; ++i) {
            stromgrennumbers x;
            double* const in[13] = {&x.v,         &x.by,        &x.m1,        &x.c1,
                                    &x.hbeta,     &x.errors[0], &x.errors[1], &x.errors[2],
                                    &x.errors[3], &x.errors[4], &x.parallax,  &x.eparallax,
                                    &x.vsini};
            for (int k = 0; k < 13; ++k) {
                *in[k] = numbercols[k] == none ? nan : fieldnumber(block.field(i, numbercols[k]));
            }
            if (!errorsgiven) {
                for (double& e : x.errors) e = 0.0;  // no error column: errors 0, known
            }
            if (typecol != none) {
                const auto it = replaced.empty() ? replaced.end() : replaced.find(i);
                if (it != replaced.end()) {
                    type = it->second;
                } else {
                    type.assign(block.field(i, typecol));
                }
                x.sptype = &type;
            }
            reducestromgrenrecord(x, record, s, result);

            for (std::size_t k = 0; k < columns; ++k) {
                if (k) out.put(',');
                const std::string_view f = block.field(i, k);
                if (numeric[k]) {
                    if (!out.digits(f)) out.number(fieldnumber(f), false);
                } else {
                    out.text(f);
                }
            }
            stromgrenresultvalues(s, result, ticked, values);
            for (std::size_t k = 0; k < valuecount; ++k) {
                out.put(',');
                out.number(values[k], true);
            }
            out.put(',');
            out.number(stromgrenregioncode(s), false);
            out.put(',');
            out.text(regionname(s.region));
            out.put(',');
            out.text(s.sptyp.sptype + s.sptyp.lumclass);
            out.put(',');
            const std::uint32_t mask = stromgrenwarningmask(s);
            out.number(mask, false);
            out.put(',');
            // The Warnings text follows from the warnings raised (the run's error setting
            // being the same for every star): made once for each set met.
            auto text = warningtext.find(mask);
            if (text == warningtext.end()) text = warningtext.emplace(mask, filewarnings(s)).first;
            out.text(text->second);
            out.put('\n');
            if (whole) whole->flushfull();
        }
    };

    const unsigned t =
        workerthreads(settings.threads > 0 ? static_cast<unsigned>(settings.threads) : 0u);
    constexpr std::size_t piece = 4096;
    if (t <= 1 || n < 2 * piece) {
        // Pieces of 4096 records, Python's signal handlers run between them.
        const tablepin pin(pinned);
        for (std::size_t begin = 0; begin < n; begin += piece) {
            format(begin, std::min(n, begin + piece), file.text(), &file);
            watch.check();
        }
    } else {
        // Rounds of t pieces of 4096 records, formatted side by side and written in order.
        std::vector<csvtext> pieces(t);
        for (std::size_t round = 0; round < n; round += t * piece) {
            const std::size_t last = std::min(n, round + t * piece);
            const std::size_t count = (last - round + piece - 1) / piece;
            runonworkers(count, static_cast<int>(t), 1, watch,
                         [&](unsigned, std::size_t b, std::size_t e) {
                             const tablepin pin(pinned);
                             for (std::size_t p = b; p < e; ++p) {
                                 pieces[p].clear();
                                 format(round + p * piece, std::min(last, round + (p + 1) * piece),
                                        pieces[p], nullptr);
                             }
                         });
            for (std::size_t p = 0; p < count; ++p) {
                file.flush();
                file.text().append(pieces[p]);
            }
        }
    }
    file.finish();
    return n;
}

}  // namespace

void binddask(py::module_& m) {
    m.def("write_csv", &writecsv, py::arg("path"), py::arg("names"), py::arg("columns"),
          py::arg("single"), py::arg("append") = false,
          "Writes columns (lists of texts or arrays of numbers) as a CSV file, whole or not "
          "at all (append: after the lines of the existing file, which is copied first).");
    py::class_<csvblock>(m, "CsvBlock",
                         "The records of a star file's bytes, split as pandas.read_csv splits "
                         "them (comment lines, quotes); see quorvelkest.dask.")
        .def(py::init([](const py::bytes& data, std::size_t columns, bool header,
                         const std::string& where) {
                 const std::string_view d = data;
                 return std::make_unique<csvblock>(d, columns, header, where);
             }),
             py::arg("data"), py::arg("columns"), py::arg("header"), py::arg("where") = "data")
        .def_property_readonly("rows", &csvblock::rows)
        .def(
            "numbers",
            [](const py::object& self, std::size_t k) {
                auto& b = self.cast<csvblock&>();
                if (k >= b.columns()) throw py::index_error("no such column");
                const std::vector<double>& v = b.numbers(k);
                // A read-only view of the block's numbers (the block stays alive with it).
                py::array_t<double> a(static_cast<py::ssize_t>(v.size()), v.data(), self);
                py::detail::array_proxy(a.ptr())->flags &=
                    ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
                return a;
            },
            "Column k as float64 (as pandas.to_numeric(errors=\"coerce\") reads it), read-only.")
        .def(
            "texts",
            [](const csvblock& b, std::size_t k) {
                if (k >= b.columns()) throw py::index_error("no such column");
                py::list out(b.rows());
                for (std::size_t r = 0; r < b.rows(); ++r) {
                    const std::string_view f = b.field(r, k);
                    PyObject* o = PyUnicode_DecodeUTF8(f.data(), static_cast<py::ssize_t>(f.size()),
                                                       "replace");
                    if (!o) throw py::error_already_set();
                    out[r] = py::reinterpret_steal<py::object>(o);
                }
                return out;
            },
            "Column k as texts.");
    m.def("csv_header", &csvheader, py::arg("data"), py::arg("complete"),
          "The header record of a star file's first bytes: (fields, offset after it) or None.");
    m.def("write_block_csv", &writeblockcsv, py::arg("path"), py::arg("block"), py::arg("names"),
          py::arg("numeric"), py::arg("columns"), py::arg("single"), py::arg("fromdigits") = true,
          py::arg("input") = py::none(),
          "Writes a block's records and result columns as a CSV file, whole or not at all "
          "(fromdigits: plain decimal numbers written from their digits; false: every number "
          "formatted; input: (name, st_dev, st_ino) of the file read, refused as the output).");
    m.def("reduce_stromgren_block", &reducestromgrenblock, py::arg("path"), py::arg("start"),
          py::arg("end"), py::arg("columns"), py::arg("where"), py::arg("quantities"),
          py::arg("names"), py::arg("settings"), py::arg("outpath"),
          "Reduces the Strömgren stars of a byte range of a star file and writes the result "
          "file of quorvelkest.dask (returns the number of stars).");
}

}  // namespace qkpy
