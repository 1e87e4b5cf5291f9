// Comma-separated tables by the rules of pandas: the reader of the Dask entry's star-file
// parts (pandas.read_csv(comment="#") with its default quoting, the pandas mode of
// common/linesplit.h; numbers as pandas.to_numeric reads them, pandasnumber of
// common/numbers.h) and the writer of its result tables (the shortest texts that read back
// as the same values), written whole or not at all.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/batchio.h"
#include "common/linesplit.h"
#include "common/numbers.h"
#include "common/outputfile.h"

namespace quorvel {

// A file that cannot be opened, read or written: the system's error number and the name.
class csvfileerror : public std::runtime_error {
  public:
    csvfileerror(int error, const std::string& name)
        : std::runtime_error(name), err(error), path(name) {}
    int err;
    std::string path;
};

// An output that cannot be made (the message names it and the reason).
class csvwriteerror : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An output that another run is writing.
class csvbusyerror : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An output that is the input of the same call.
class csvsameinputerror : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------
// Reading

// The records of a block of a star file (the pandas mode of common/linesplit.h, read by
// recordreader), held as the texts of their fields.
// A record with fewer fields than the header is filled with empty fields; one with more
// is an error.
class csvblock {
  public:
    csvblock() = default;

    // Given:    data     the bytes
    //           columns  the number of fields of the header
    //           header   the first record of data is the header line (skipped)
    //           where    the file and place, for messages
    // Throws std::invalid_argument naming the line for a record with more fields than the
    // header and for data that end inside a quoted field.
    csvblock(std::string_view data, std::size_t columns, bool header, const std::string& where) {
        read(data, columns, header, where);
    }

    // Reads the records of data (as the constructor), replacing those held; the storage
    // of the fields is kept for the next block. Out of line, so that the reader's loop is
    // compiled (and inlined) alike for every caller.
    void read(std::string_view data, std::size_t columns, bool header, const std::string& where);

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }

    // Field k of record r, without its quotes.
    std::string_view field(std::size_t r, std::size_t k) const {
        const std::size_t i = r * columns_ + k;
        const std::size_t b = i ? ends_[i - 1] : 0;
        return {text_.data() + b, ends_[i] - b};
    }

    // Column k as numbers (pandasnumber, common/numbers.h; NaN for an empty field), read
    // once and kept.
    const std::vector<double>& numbers(std::size_t k) {
        if (numbers_.empty()) numbers_.resize(columns_);
        if (!parsed_.empty() && parsed_[k]) return numbers_[k];
        if (parsed_.empty()) parsed_.resize(columns_, false);
        numbers_[k].resize(rows_);
        for (std::size_t r = 0; r < rows_; ++r) numbers_[k][r] = pandasnumber(field(r, k));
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

// The header record of a star file from its first bytes.
//
// Given:     data      the first bytes
//            complete  data are the whole file
// Returned:  false when there is no complete record in the bytes (the header may go on
//            beyond them); fields, the header's fields, and end, the offset of the first
//            byte after it. Throws std::invalid_argument (complete) when the data end
//            inside a quoted field.
bool csvheader(std::string_view data, bool complete, std::vector<std::string>& fields,
               std::size_t& end);

// Whether text is well-formed UTF-8 (as Python's strict decoder accepts it).
bool validutf8(std::string_view text);

// A file a call reads, open while the object lives: its identity as opened (refused as
// the call's output) and the bytes of a range of it.
class csvinput {
  public:
    // Opens path for reading. Throws csvfileerror.
    explicit csvinput(const std::string& path) : path_(path) {
        do {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) throw csvfileerror(errno, path);
        id_ = fileidof(fd_);
    }
    ~csvinput() { ::close(fd_); }
    csvinput(const csvinput&) = delete;
    csvinput& operator=(const csvinput&) = delete;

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
                throw csvfileerror(errno, path_);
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

// ---------------------------------------------------------------------------------------
// Writing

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
// pieces of about 4 MB. Failures are thrown as the exceptions below (a front end turns
// them into its own).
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
    //            check      called while a file is copied (may be empty; may throw)
    // Returned:  true when the rows are appended to earlier lines (no header is then to
    //            be written); false for a new or empty file.
    // Throws csvbusyerror when another run writes path, csvsameinputerror when path is
    // the input, csvwriteerror and csvfileerror when it cannot be written or read.
    bool open(const std::string& path, const fileid& input, const std::string& inputname,
              bool append, const std::function<void()>& check) {
        path_ = path;
        std::string error;
        switch (out_.open(path, input, error)) {
            case outputopened::ok:
                break;
            case outputopened::busy:
                throw csvbusyerror(error);
            case outputopened::sameasinput:
                throw csvsameinputerror("The output file \"" + path + "\" is the input file \"" +
                                        inputname + "\": nothing was written");
            case outputopened::failed:
                throw csvwriteerror(error);
        }
        if (!append) return false;
        if (out_.streamed()) return true;  // a pipe or a device: the rows follow what came before
        return copyearlier(check);
    }

    csvtext& text() { return text_; }

    // Writes the text formatted so far once it holds 4 MB.
    void flushfull() {
        if (text_.size() >= (4u << 20)) flush();
    }

    // Writes the text formatted so far. Throws csvfileerror.
    void flush() {
        if (!writeall(out_.fd(), text_.data(), text_.size())) throw csvfileerror(errno, path_);
        text_.clear();
    }

    // Writes what is left and gives the file its name. Throws csvfileerror, csvwriteerror.
    void finish() {
        flush();
        std::string error;
        if (!out_.commit(error)) throw csvwriteerror(error);
    }

  private:
    // Copies the file that path_ names (the one the output replaces) to the temporary
    // file. Returned: false when there is none or it is empty.
    bool copyearlier(const std::function<void()>& check) {
        std::uint64_t copied = 0;
        char last = '\n';
        if (!out_.copyreplaced(copied, last, [&check] {
                if (check) check();
            })) {
            throw csvfileerror(errno, path_);
        }
        if (last != '\n' && last != '\r') text_.put('\n');
        return copied > 0;
    }

    std::string path_;
    outputfile out_;
    csvtext text_;
};

// Writes the columns as comma-separated text (LF line ends, the header of names first;
// append adds the rows to the lines of an existing file, a new or empty file getting
// the header), whole or not at all (csvoutput). check, when given, is called every 4096
// rows (a front end sees its signals there and may throw). input: the call's input as
// opened, named inputname (known false: none). Throws the exceptions of csvoutput.
void writecolumns(const std::string& path, const std::vector<std::string>& names,
                  const std::vector<csvcolumn>& cols, std::size_t n, bool append,
                  const fileid& input, const std::string& inputname,
                  const std::function<void()>& check);

}  // namespace quorvel
