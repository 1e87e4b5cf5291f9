/*
 * Opens a result file in one of five formats and hands out its data rows as text fields under the
 * names a CSV result would use. openresultrows reads the first bytes, resultformatof tells the
 * format from them, and one of four readers is opened. Each reader takes the names in open, gives
 * a row per call of next, and can be set back to its first row with rewind for a second pass. The
 * table readers fill cells_ and pass it through fieldsofcells, so the fields are views that hold
 * until the next call. done_ and size_ carry the progress in bytes.
 */
#include "tables/resultrows.h"

#include <expat.h>
#include <fcntl.h>
#include <fitsio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "common/linesplit.h"
#include "common/numbers.h"
#include "tables/columns.h"
#include "tables/fits.h"
#include "tables/fitsheader.h"
#include "tables/resultfile.h"
#include "tables/tableinput.h"
#include "tables/votable.h"

namespace quorvel {

namespace {

// Whether a text spells a NaN ("nan", "NaN", "-nan"): the null of a number column of a
// table once another program has written it again.
bool spellsnan(std::string_view f) {
    // One sign is skipped and exactly three letters must remain, in upper or lower case, so "-NaN"
    // matches while "nan(1)" and "Nancy" do not.
    f = trimmed(f);
    if (!f.empty() && (f.front() == '+' || f.front() == '-')) f.remove_prefix(1);
    return f.size() == 3 && (f[0] == 'n' || f[0] == 'N') && (f[1] == 'a' || f[1] == 'A') &&
           (f[2] == 'n' || f[2] == 'N');
}

// The decimal text of a number read from a table (empty for NaN, the null of the result
// tables).
void numbertext(double v, std::string& out) {
    // An infinity is written out rather than emptied like NaN, so that the diagrams can count it
    // as a value that is not finite instead of as a missing one.
    out.clear();
    if (std::isnan(v)) return;
    if (std::isinf(v)) {
        out = v > 0 ? "inf" : "-inf";
        return;
    }
    out = exactdecimal(v);
}

// A line of runs of dashes separated by tabs (at least one tab).
bool dashesline(std::string_view l) {
    // The tab is required here because this test runs on files of unknown format: a lone "---" in
    // a comma-separated file must not turn it into a tab-separated table. The last condition
    // admits dashes, tabs and blanks alone.
    return l.find('\t') != std::string_view::npos && l.find('-') != std::string_view::npos &&
           l.find_first_not_of("-\t ") == std::string_view::npos;
}

std::string quotedname(const std::filesystem::path& file) {
    return "\"" + file.string() + "\"";
}

// Opens a text result file for reading line by line through buffer; size: its bytes.
// False with error set when it cannot be opened.
bool openlines(std::ifstream& in, std::vector<char>& buffer, const std::filesystem::path& file,
               std::uint64_t& size, std::string& error) {
    // The buffer has to be set before the file is opened; set on an open stream, the standard
    // library may ignore it. The stream keeps using the caller's memory, so the vector must
    // outlive it and must not be resized.
    in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    in.open(file, std::ios::binary);
    if (!in) {
        error = "The result file " + quotedname(file) + " could not be opened (" +
                std::generic_category().message(errno) + ")";
        return false;
    }
    std::error_code ec;
    // The call with an error code does not throw. The size serves as the total for progress, so a
    // failure here does not stop the opening.
    size = std::filesystem::file_size(file, ec);
    return true;
}

// ---------------------------------------------------------------------------------------
// Comma-separated results, read line by line as the result files hold them.

class csvrows : public resultrows {
  public:
    bool open(const std::filesystem::path& file, std::string& error) {
        if (!openlines(in_, buffer_, file, size_, error)) return false;
        if (!std::getline(in_, line_)) {
            error = "The result file " + quotedname(file) + " is empty";
            return false;
        }
        // getline drops the line end, so one byte is added for it here and in next to keep done_
        // in step with the place in the file.
        headerbytes_ = line_.size() + 1;
        done_ = headerbytes_;
        names_ = splitresultline(line_);
        return true;
    }
    bool next(std::vector<std::string_view>& fields, std::int64_t& line) override {
        while (std::getline(in_, line_)) {
            // Counted before the test that skips empty and "#" lines, so the number given to the
            // caller is the true line of the file. The table readers differ: they number rows and
            // leave skipped lines out.
            ++linenr_;
            done_ += line_.size() + 1;
            if (line_.empty() || line_ == "\r" || line_[0] == '#') continue;
            // The fields are views, so the line is held in the member line_ and not in a local
            // string: they stay readable after the return, until the next call reads over it.
            std::string_view l = line_;
            if (l.back() == '\r') l.remove_suffix(1);
            splitline(l, fields);
            line = linenr_;
            return true;
        }
        return false;
    }
    bool rewind() override {
        // Reaching the end of the file left the stream failed, and a seek on a failed stream does
        // nothing, so the state is cleared first. The header is then read once more to be passed
        // over, which puts done_ and linenr_ back to their values after open.
        in_.clear();
        in_.seekg(0);
        std::getline(in_, line_);
        done_ = headerbytes_;
        linenr_ = 1;
        return true;
    }

  private:
    // Declared before in_, so that it is destroyed after it: the stream uses these 1 MiB as its
    // buffer until it is closed.
    std::vector<char> buffer_ = std::vector<char>(1 << 20);
    std::ifstream in_;
    std::string line_;
    std::uint64_t headerbytes_ = 0;
    std::int64_t linenr_ = 1;
};

// ---------------------------------------------------------------------------------------
// The table formats: each row's cells as texts, those of the Region column without a
// value "NA" again.

class tablerows : public resultrows {
  protected:
    // Sets the names from the table's column names.
    void setnames(const std::vector<std::string>& tablenames) {
        // Must run before the first row is read: it sizes cells_ to the number of columns, and the
        // readers loop over cells_ or index it by column. Region is looked for among the
        // translated names, and the first column of that name counts.
        tablenames_ = tablenames;
        names_ = csvnamesoftable(tablenames);
        region_ = -1;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == "Region") {
                region_ = static_cast<int>(i);
                break;
            }
        }
        cells_.assign(names_.size(), std::string());
    }
    // The fields of the row in cells_ (a number column's NaN no value, the Region "NA"
    // when empty).
    void fieldsofcells(std::vector<std::string_view>& fields) {
        // The Region test comes before the views are made, since assigning to a cell afterwards
        // could move its text and leave a view pointing at freed memory. Clearing a NaN below
        // changes the view alone and leaves the cell as it is.
        if (region_ >= 0 && trimmed(cells_[static_cast<std::size_t>(region_)]).empty()) {
            cells_[static_cast<std::size_t>(region_)] = "NA";
        }
        fields.assign(cells_.begin(), cells_.end());
        for (auto& f : fields) {
            if (spellsnan(f)) f = {};
        }
    }
    // The texts of the current row, one per column; the fields given to the caller point into
    // them.
    std::vector<std::string> cells_;
    int region_ = -1;
    std::int64_t row_ = 0;
};

// Text tables (ECSV, tab-separated): comment lines, a line of names, then a row a line.
class textrows : public tablerows {
  public:
    // Opens the file and reads up to its line of names (and, tab-separated, past a
    // VizieR units line and line of dashes).
    bool open(const std::filesystem::path& file, resultformat format, std::string& error) {
        format_ = format;
        file_ = file;
        if (!openlines(in_, buffer_, file, size_, error)) return false;
        delimiter_ = format == resultformat::tsv ? '\t' : ' ';
        std::string line;
        bool named = false;
        while (std::getline(in_, line)) {
            done_ += line.size() + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            if (line[0] == '#') {
                // ECSV: "# delimiter: ','" (blank when not given).
                if (format == resultformat::ecsv) {
                    // For "# delimiter: ','" the text after the "#" is trimmed to "delimiter:
                    // ','". Cutting its 10 leading characters and trimming again leaves "','",
                    // three characters, of which the middle one is the delimiter. A bare character
                    // without quotes is taken as well. The line must come before the names, which
                    // are already cut with this delimiter.
                    const std::string_view l = trimmed(std::string_view(line).substr(1));
                    if (l.starts_with("delimiter:")) {
                        const std::string_view d = trimmed(l.substr(10));
                        if (d.size() == 3 && (d[0] == '\'' || d[0] == '"')) delimiter_ = d[1];
                        if (d.size() == 1) delimiter_ = d[0];
                    }
                }
                continue;
            }
            // A Starbase table's title and parameter lines come before its names, which
            // (as every line of a table with more than one column) hold a tab.
            if (format == resultformat::tsv && line.find('\t') == std::string::npos) continue;
            std::vector<std::string> tablenames;
            cut(line, tablenames);
            setnames(tablenames);
            named = true;
            break;
        }
        if (!named) {
            error = "The " + std::string(resultformatname(format)) + " " + quotedname(file) +
                    " has no line of column names";
            return false;
        }
        // done_ has counted the comment, title and name lines by now; the units and dashes are
        // added by skipunitslines and enter firstdone_ instead.
        headerbytes_ = done_;
        // A line of names that ends the file leaves the stream at its end: no rows.
        in_.clear();
        if (format == resultformat::tsv) skipunitslines();
        // Cleared again because skipunitslines may itself have reached the end of the file: tellg
        // returns -1 on such a stream, and rewind would then have no valid place to go back to.
        in_.clear();
        first_ = in_.tellg();
        firstdone_ = done_;
        return true;
    }
    bool next(std::vector<std::string_view>& fields, std::int64_t& line) override {
        std::string text;
        while (std::getline(in_, text)) {
            done_ += text.size() + 1;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            if (text.empty() || text[0] == '#') continue;
            // The end of a Starbase table's data.
            if (format_ == resultformat::tsv && text == "[EOD]") break;
            cut(text, parts_);
            for (std::size_t i = 0; i < cells_.size(); ++i) {
                // A row shorter than the names gets empty cells at its end and surplus fields are
                // dropped, so the caller gets as many fields as there are names. A column that is
                // not wanted also gives an empty cell, which keeps the positions of the others.
                cells_[i] = i < parts_.size() && wanted(i) ? std::move(parts_[i]) : std::string();
            }
            fieldsofcells(fields);
            line = ++row_ + 1;
            return true;
        }
        return false;
    }
    bool rewind() override {
        // The failed state left by the end of the first pass has to go before the seek, which
        // would otherwise do nothing. The seek leads past the names, units and dashes, so none of
        // them is parsed again.
        in_.clear();
        in_.seekg(first_);
        done_ = firstdone_;
        row_ = 0;
        if (!in_) {
            error_ = "The " + std::string(resultformatname(format_)) + " " + quotedname(file_) +
                     " cannot be read again";
            return false;
        }
        return true;
    }

  private:
    // A VizieR tab-separated table gives a units line and a line of dashes after its
    // names: both are skipped.
    void skipunitslines() {
        // Unlike dashesline this asks for no tab, since the format is settled here and a table of
        // one column has a single run of dashes.
        const auto dashes = [](std::string l) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            return l.find('-') != std::string::npos &&
                   l.find_first_not_of("-\t ") == std::string::npos;
        };
        // Three layouts are told apart from this place: dashes directly below the names (one line
        // skipped), units and then dashes (two lines skipped), or neither. In the last case up to
        // two data rows have been read as a trial, and the stream must go back to this place or
        // they would be lost.
        std::streampos at = in_.tellg();
        std::string a, b;
        if (!std::getline(in_, a)) {
            in_.clear();
            in_.seekg(at);
            return;
        }
        if (dashes(a)) {
            done_ += a.size() + 1;
            return;
        }
        if (std::getline(in_, b) && dashes(b)) {
            // The 2 stands for the line ends of both skipped lines.
            done_ += a.size() + b.size() + 2;
            return;
        }
        in_.clear();
        in_.seekg(at);
    }
    // The fields of a line: tab-separated as they stand; ECSV as Python's csv module
    // writes them with the delimiter (a field in double quotes keeps the delimiter, a
    // doubled quote inside is one quote; blanks delimit runs of blanks as one).
    void cut(const std::string& line, std::vector<std::string>& out) const {
        out.clear();
        if (format_ == resultformat::tsv) {
            std::vector<std::string_view> v;
            splitline(line, v, splitmode::tabs);
            out.assign(v.begin(), v.end());
            return;
        }
        // With blanks as the delimiter, 1 "x ""y""" 2 gives the three fields 1, x "y" and 2: the
        // quoted field keeps its blank, each doubled quote inside becomes one, and the single
        // quote before the blank closes it. Text between a closing quote and the next delimiter is
        // appended to the field as it stands.
        std::size_t i = 0;
        const std::size_t n = line.size();
        if (delimiter_ == ' ') {
            while (i < n && line[i] == ' ') ++i;
        }
        // The loop runs for i equal to n as well, so that a delimiter at the end of the line still
        // opens a last, empty field: "a,b," gives a, b and an empty text. With blanks the test
        // after the delimiter ends the loop first, so trailing blanks add no field.
        while (i <= n) {
            std::string f;
            if (i < n && line[i] == '"') {
                ++i;
                while (i < n) {
                    if (line[i] == '"') {
                        if (i + 1 < n && line[i + 1] == '"') {
                            f += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    f += line[i++];
                }
                while (i < n && line[i] != delimiter_) f += line[i++];
            } else {
                while (i < n && line[i] != delimiter_) f += line[i++];
            }
            out.push_back(std::move(f));
            if (i >= n) break;
            ++i;  // the delimiter
            if (delimiter_ == ' ') {
                while (i < n && line[i] == ' ') ++i;
                if (i >= n) break;
            }
        }
    }
    std::filesystem::path file_;
    // Declared before in_ for the same reason as in csvrows: the stream must be closed before its
    // buffer goes.
    std::vector<char> buffer_ = std::vector<char>(1 << 20);
    std::ifstream in_;
    char delimiter_ = ',';
    std::uint64_t headerbytes_ = 0, firstdone_ = 0;
    // Place of the first data row, where rewind goes back to; firstdone_ is the count of bytes
    // that belongs to it.
    std::streampos first_ = 0;
    std::vector<std::string> parts_;
};

// ---------------------------------------------------------------------------------------
// FITS binary (or ASCII) tables through CFITSIO: the first table of the file, its columns
// by their TTYPE names, the wanted ones read a block of rows at a time.

class fitsrows : public tablerows {
  public:
    ~fitsrows() override {
        // The order matters: CFITSIO may still be using the memory block or the descriptor, so its
        // file is closed before either is released. The block comes from malloc and belongs to
        // this class, hence free.
        int status = 0;
        if (file_) ffclos(file_, &status);
        std::free(memory_);
        if (fd_ >= 0) ::close(fd_);
    }

    // Opens the FITS file by its descriptor: CFITSIO reads it by its /proc/self/fd entry
    // (no name is read as a filter, an extension, a URL or a compressed file's suffix), or
    // from memory where the system has no such entry and for a gzip-compressed file
    // (uncompressed through zlib).
    // fd: the file open for reading (taken: closed with the reader).
    bool open(int fd, const std::filesystem::path& file, bool gzipped, std::string& error) {
        format_ = resultformat::fits;
        path_ = file;
        // Stored before anything can fail, so that the destructor closes the descriptor on the
        // error returns too and the caller need not.
        fd_ = fd;
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            error = "The result file " + quotedname(file) + " could not be read (" +
                    std::generic_category().message(errno) + ")";
            return false;
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
        int status = 0;
        // The direct way is for a plain regular file. Whatever is compressed or not a regular file
        // is read whole into memory, from the present offset of the descriptor, which therefore
        // has to stand at the start of the file.
        const std::string link = !gzipped && S_ISREG(st.st_mode) ? descriptorpath(fd_) : "";
        if (!link.empty()) {
            ffdkopn(&file_, link.c_str(), READONLY, &status);
        } else {
            if (!readintomemory(gzipped, error)) return false;
            ffomem(&file_, "result", READONLY, &memory_, &memorysize_, 0, nullptr, &status);
        }
        if (status) {
            // A failed open leaves no file to close, and the destructor tests this pointer before
            // it calls CFITSIO.
            file_ = nullptr;
            error = "The FITS file " + quotedname(file) +
                    " cannot be opened as a FITS table: " + fitsmessage(status);
            return false;
        }
        int hdutype = IMAGE_HDU;
        movetofirsttable(file_, hdutype, status);
        if (status) {
            error = "The FITS file " + quotedname(file) + " holds no table (" +
                    fitsmessage(status) + ")";
            return false;
        }
        int ncols = 0;
        // CFITSIO calls return at once when status is already set, so the calls can follow one
        // another and a single test after the loop catches the first failure among them.
        ffgncl(file_, &ncols, &status);
        ffgnrwll(file_, &rows_, &status);
        std::vector<std::string> tablenames;
        columns_.resize(static_cast<std::size_t>(std::max(ncols, 0)));
        for (int c = 1; c <= ncols && !status; ++c) {
            tablenames.push_back(fitscolumnname(file_, c));
            column& col = columns_[static_cast<std::size_t>(c - 1)];
            // This call gives the type the values have after the column's scaling, so a scaled
            // integer column is described by what it yields. A negative type marks a column of
            // variable-length arrays, which next and readblock test for.
            ffeqtyll(file_, c, &col.type, &col.repeat, &col.width, &status);
        }
        if (status) {
            error = "The FITS file " + quotedname(file) +
                    " has a damaged table header: " + fitsmessage(status);
            return false;
        }
        setnames(tablenames);
        return true;
    }
    bool next(std::vector<std::string_view>& fields, std::int64_t& line) override {
        if (row_ >= rows_) return false;
        // row_ counts from 0 and the first block is empty (0 + 0 rows), so the first call reads
        // one. With blocks of 4096, row 4096 is no longer below 0 + 4096: the next block is read
        // and k starts at 0 again. A table of 10000 rows takes three reads, of 4096, 4096 and 1808
        // rows.
        if (row_ >= blockfirst_ + blockrows_ && !readblock()) return false;
        const auto k = static_cast<std::size_t>(row_ - blockfirst_);
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const column& col = columns_[c];
            if (!wanted(c)) {
                cells_[c].clear();
            } else if (col.type == TSTRING || col.type < 0) {
                cells_[c] = col.texts.empty() ? std::string() : col.texts[k];
            } else {
                numbertext(col.numbers[k], cells_[c]);
            }
        }
        fieldsofcells(fields);
        ++row_;
        line = row_ + 1;
        // CFITSIO does the reading, so the bytes are estimated from the share of rows: row 250 of
        // 1000 in a file of 2,880,000 bytes counts as 720,000. Working in double keeps the product
        // of size and row from overflowing 64 bits.
        done_ = rows_ > 0 ? static_cast<std::uint64_t>(static_cast<double>(size_) *
                                                       static_cast<double>(row_) /
                                                       static_cast<double>(rows_))
                          : size_;
        return true;
    }
    bool rewind() override {
        // CFITSIO is told the row number at each read, so there is nothing to seek. Emptying the
        // block is what forces next to read row 0 again instead of using the cells of the last
        // block.
        row_ = 0;
        blockfirst_ = 0;
        blockrows_ = 0;
        done_ = 0;
        return true;
    }

  private:
    // One table column and its cells for the current block. repeat is the number of elements in a
    // cell and width the size of one; numbers or texts is indexed by the row's place in the block,
    // not by its row in the table.
    struct column {
        int type = 0;
        LONGLONG repeat = 0, width = 0;
        std::vector<double> numbers;
        std::vector<std::string> texts;
    };
    // Rows read at a time. It bounds the memory for cells and spares a CFITSIO call per cell.
    static constexpr LONGLONG block = 4096;

    // Reads the wanted columns of the rows from row_ on (a block of them).
    bool readblock() {
        // The block is moved before the reading, so that the error text below can name its first
        // row. CFITSIO counts rows and columns from 1, hence the + 1 on both.
        blockfirst_ = row_;
        blockrows_ = std::min<LONGLONG>(block, rows_ - row_);
        const auto n = static_cast<std::size_t>(blockrows_);
        int status = 0;
        for (std::size_t c = 0; c < columns_.size() && !status; ++c) {
            if (!wanted(c)) continue;
            column& col = columns_[c];
            const int colnum = static_cast<int>(c) + 1;
            if (col.type < 0) {
                // A variable-length array column holds no result: its cells stay empty.
                col.numbers.assign(n, std::nan(""));
                col.texts.assign(n, std::string());
            } else if (col.type == TSTRING) {
                // Each cell gets w characters and one more for the terminating zero, in one block
                // that the pointers divide up. For a text column 20 wide, 4096 rows take 4096 × 21
                // = 86,016 bytes. The larger of width and repeat is taken, so that the room is not
                // too small when the two differ.
                const auto w =
                    static_cast<std::size_t>(std::max<LONGLONG>({col.width, col.repeat, 1}));
                std::vector<char> room(n * (w + 1), '\0');
                std::vector<char*> pointers(n);
                for (std::size_t k = 0; k < n; ++k) pointers[k] = room.data() + k * (w + 1);
                int anynul = 0;
                char nul[] = "";
                ffgcvs(file_, colnum, blockfirst_ + 1, 1, blockrows_, nul, pointers.data(), &anynul,
                       &status);
                col.texts.assign(n, std::string());
                for (std::size_t k = 0; k < n && !status; ++k) {
                    // The length is bounded by w, so the search for the end cannot run into the
                    // next cell. FITS fills short texts with blanks, which are taken off so that
                    // names and empty cells compare as they do in the other formats.
                    std::string_view t(pointers[k], ::strnlen(pointers[k], w));
                    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
                    col.texts[k] = std::string(t);
                }
            } else if (col.repeat == 1) {
                // Nulls are asked for as NaN, which numbertext turns into an empty text. A null of
                // an integer column and a NaN of a floating one therefore look the same to the
                // caller.
                col.numbers.assign(n, std::nan(""));
                int anynul = 0;
                ffgcvd(file_, colnum, blockfirst_ + 1, 1, blockrows_, std::nan(""),
                       col.numbers.data(), &anynul, &status);
            } else {
                // A vector column holds no result: its cells stay empty.
                col.numbers.assign(n, std::nan(""));
            }
        }
        if (status) {
            error_ = "The FITS file " + quotedname(path_) + " cannot be read from row " +
                     std::to_string(blockfirst_ + 1) + ": " + fitsmessage(status);
            return false;
        }
        return true;
    }

    // The whole file (uncompressed when gzipped) in memory, for CFITSIO to read there.
    bool readintomemory(bool gzipped, std::string& error) {
        std::string bytes;
        if (gzipped) {
            // gzclose also closes the descriptor it was given, so zlib works on a duplicate and
            // fd_ stays open for the destructor. A duplicate shares the file offset with fd_, so
            // the reading starts where fd_ stands. When gzdopen fails it has not taken the
            // duplicate, which is then closed here.
            const int dup = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
            gzFile z = dup >= 0 ? gzdopen(dup, "rb") : nullptr;
            if (!z) {
                if (dup >= 0) ::close(dup);
                error = "The result file " + quotedname(path_) + " could not be uncompressed";
                return false;
            }
            std::vector<char> chunk(1 << 16);
            int got = 0;
            while ((got = gzread(z, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
                bytes.append(chunk.data(), static_cast<std::size_t>(got));
            }
            int zerr = Z_OK;
            const char* why = gzerror(z, &zerr);
            gzclose(z);
            if (got < 0 || (zerr != Z_OK && zerr != Z_STREAM_END)) {
                error =
                    "The gzip file " + quotedname(path_) + " is damaged (" + (why ? why : "") + ")";
                return false;
            }
        } else {
            std::vector<char> chunk(1 << 16);
            for (;;) {
                const ssize_t r = ::read(fd_, chunk.data(), chunk.size());
                // A read broken off by a signal before it gave a byte is tried again; it is not a
                // fault of the file.
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) {
                    error = "The result file " + quotedname(path_) + " could not be read (" +
                            std::generic_category().message(errno) + ")";
                    return false;
                }
                if (r == 0) break;
                bytes.append(chunk.data(), static_cast<std::size_t>(r));
            }
        }
        // malloc may return null for a size of 0, which would be taken for a lack of memory, so at
        // least one byte is asked for. The true size is put back after the copy, as that is what
        // CFITSIO is told. size_ changes from the file's size to the uncompressed one, the base
        // next reckons its progress from.
        memorysize_ = std::max<std::size_t>(bytes.size(), 1);
        memory_ = std::malloc(memorysize_);
        if (!memory_) {
            error = "The result file " + quotedname(path_) + " does not fit in memory";
            return false;
        }
        std::memcpy(memory_, bytes.data(), bytes.size());
        memorysize_ = bytes.size();
        size_ = bytes.size();
        return true;
    }

    std::filesystem::path path_;
    int fd_ = -1;
    fitsfile* file_ = nullptr;
    // ffomem receives the addresses of this member and of memorysize_, not copies of them, so the
    // object must stay where it is while file_ is open.
    void* memory_ = nullptr;
    std::size_t memorysize_ = 0;
    std::vector<column> columns_;
    LONGLONG rows_ = 0, blockfirst_ = 0, blockrows_ = 0;
};

// ---------------------------------------------------------------------------------------
// VOTables through expat: the FIELDs of the first TABLE, its rows from TABLEDATA or from
// a base64 BINARY or BINARY2 stream, read a buffer of the file at a time.

class votablerows : public tablerows {
  public:
    ~votablerows() override {
        if (parser_) XML_ParserFree(parser_);
        if (fd_ >= 0) ::close(fd_);
    }
    // fd: the file open for reading at its start (taken: closed with the reader).
    bool open(int fd, const std::filesystem::path& file, std::string& error) {
        format_ = resultformat::votable;
        path_ = file;
        fd_ = fd;
        struct stat st {};
        // A size that cannot be found out is no error here: it serves the progress alone, and the
        // reading goes on until read gives no more bytes.
        if (::fstat(fd_, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
        // After this the file is fed to the parser until DATA begins, which fixes the names. Rows
        // that lie in the same 64 KiB buffer have been parsed by then too and wait in rows_ for
        // next.
        if (!start()) {
            error = error_;
            return false;
        }
        // Up to the data (or the end): the FIELDs are known then.
        while (!indata_ && !ended_ && feed()) {
        }
        if (!error_.empty()) {
            error = error_;
            return false;
        }
        // Set by the start of DATA or by the end of a first table without DATA, so a well-formed
        // document in which it is still false had neither.
        if (!fieldsdone_) {
            error = "The VOTable " + quotedname(file) + " holds no table";
            return false;
        }
        return true;
    }
    bool next(std::vector<std::string_view>& fields, std::int64_t& line) override {
        // One buffer may complete many rows or none, so the feeding goes on until a row is there.
        // The last feed returns false but may have added rows, which is why rows_ is tested again
        // after the loop. Rows completed before an error are still given out; the error ends the
        // reading once the queue is empty.
        while (rows_.empty()) {
            if (ended_ || !error_.empty() || !feed()) break;
        }
        if (rows_.empty()) {
            // records takes whole rows off stream_, so bytes left over at the end belong to a row
            // that was cut short. Without this test the table would seem to end normally, one row
            // early.
            if (error_.empty() && binary_ && !stream_.empty()) {
                error_ = "The VOTable " + quotedname(path_) + " ends inside a binary record";
            }
            return false;
        }
        std::vector<std::string>& r = rows_.front();
        for (std::size_t c = 0; c < cells_.size(); ++c) {
            // The texts are moved out of the queued row, so it must not be removed before this
            // loop is done: r refers to the front of rows_.
            cells_[c] = c < r.size() && wanted(c) ? std::move(r[c]) : std::string();
        }
        rows_.pop_front();
        fieldsofcells(fields);
        line = ++row_ + 1;
        return true;
    }
    bool rewind() override {
        // A parser that was stopped at the end of the table cannot go on, so start makes a new one
        // and the document is read from its first byte. The FIELDs are parsed and named again on
        // the way to the rows. Rows still queued from the first pass are dropped, or they would
        // come out a second time.
        if (::lseek(fd_, 0, SEEK_SET) != 0) {
            error_ = "The VOTable " + quotedname(path_) + " cannot be read again";
            return false;
        }
        done_ = 0;
        row_ = 0;
        rows_.clear();
        return start();
    }

  private:
    struct field {
        std::string name, datatype;
        std::uint64_t fixed = 1;  // elements of a fixed arraysize
        bool variable = false;    // arraysize "*" or "N*"
    };

    bool start() {
        // Serves both open and rewind, so it frees an earlier parser and resets all that the
        // handlers keep, including the half-decoded base64 bits. A flag left standing from the
        // first pass, such as ended_, would stop the second one before it began.
        if (parser_) XML_ParserFree(parser_);
        parser_ = XML_ParserCreate(nullptr);
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &votablerows::onstart, &votablerows::onend);
        XML_SetCharacterDataHandler(parser_, &votablerows::ontext);
        // With this handler set, a document that declares an entity is refused at the declaration,
        // before a reference to it could be expanded.
        XML_SetEntityDeclHandler(parser_, &votablerows::onentity);
        tables_ = 0;
        intable_ = indata_ = intd_ = instream_ = inrow_ = ended_ = false;
        fieldsdone_ = false;
        binary_ = binary2_ = false;
        fields_.clear();
        stream_.clear();
        bits_ = 0;
        nbits_ = 0;
        return true;
    }
    // Parses the next buffer of the file; false at its end or on an error.
    bool feed() {
        // Once the table has ended the parser is stopped, and giving it more text would yield an
        // error.
        if (ended_) return false;
        std::vector<char> chunk(1 << 16);
        ssize_t r = 0;
        do {
            r = ::read(fd_, chunk.data(), chunk.size());
        } while (r < 0 && errno == EINTR);
        if (r < 0) {
            error_ = "The VOTable " + quotedname(path_) + " could not be read (" +
                     std::generic_category().message(errno) + ")";
            return false;
        }
        done_ += static_cast<std::uint64_t>(r);
        const bool last = r == 0;
        // XML_StopParser makes XML_Parse report an error as well. The two further conditions tell
        // such a stop from broken XML: a handler that refuses the document has already set its own
        // message, and the end of the table has set ended_. A read of 0 bytes is passed on as the
        // final call, by which expat notices elements left open.
        if (XML_Parse(parser_, chunk.data(), static_cast<int>(r), last ? 1 : 0) ==
                XML_STATUS_ERROR &&
            error_.empty() && !ended_) {
            error_ = "The VOTable " + quotedname(path_) + " is not well-formed XML at line " +
                     std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " +
                     XML_ErrorString(XML_GetErrorCode(parser_));
        }
        if (last) ended_ = true;
        return error_.empty() && !last;
    }

    static std::string attribute(const XML_Char** atts, const char* name) {
        // expat gives names and values in turn, closed by a null pointer. An attribute that is
        // absent reads the same as one with no text.
        for (int i = 0; atts[i]; i += 2) {
            if (std::strcmp(atts[i], name) == 0) return atts[i + 1];
        }
        return {};
    }
    // The parser is made without namespace handling, so a prefix arrives as part of the name:
    // "vot:TABLE" is taken as "TABLE".
    static std::string_view local(const XML_Char* name) {
        std::string_view n(name);
        const auto colon = n.rfind(':');
        return colon == std::string_view::npos ? n : n.substr(colon + 1);
    }
    static void onstart(void* self, const XML_Char* name, const XML_Char** atts) {
        // expat calls plain functions with the pointer set by XML_SetUserData; these four hand
        // each call on to the object.
        static_cast<votablerows*>(self)->begin(local(name), atts);
    }
    static void onend(void* self, const XML_Char* name) {
        static_cast<votablerows*>(self)->end(local(name));
    }
    static void ontext(void* self, const XML_Char* text, int length) {
        static_cast<votablerows*>(self)->text(
            std::string_view(text, static_cast<std::size_t>(length)));
    }
    static void onentity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                         const XML_Char*, const XML_Char*, const XML_Char*) {
        auto* me = static_cast<votablerows*>(self);
        me->error_ =
            "The VOTable " + quotedname(me->path_) + " declares entities, which are not read";
        XML_StopParser(me->parser_, XML_FALSE);
    }

    void begin(std::string_view name, const XML_Char** atts) {
        if (name == "TABLE") {
            ++tables_;
            // True for the first table alone. Until it begins, and after it has ended, elements
            // are passed over by the test below, so a FIELD elsewhere cannot add a column.
            intable_ = tables_ == 1;
            return;
        }
        if (!intable_) return;
        if (name == "FIELD" && !fieldsdone_) {
            field f;
            f.name = attribute(atts, "name");
            f.datatype = attribute(atts, "datatype");
            const std::string size = attribute(atts, "arraysize");
            if (!votablearraysize(size, f.fixed, f.variable)) {
                error_ = "The VOTable " + quotedname(path_) + " has a FIELD \"" + f.name +
                         "\" with arraysize=\"" + size + "\", which is not a size";
                XML_StopParser(parser_, XML_FALSE);
                return;
            }
            fields_.push_back(f);
        } else if (name == "DATA") {
            // The FIELDs have to be closed before the first cell, because wanted and the width of
            // a row go by them. Setting indata_ also ends the loop in open.
            if (!fieldsdone_) namefields();
            indata_ = true;
        } else if (name == "TR" && indata_) {
            inrow_ = true;
            row_cells_.clear();
        } else if (name == "TD" && inrow_) {
            // Only the wanted columns' texts are kept.
            row_cells_.emplace_back();
            // The cell is added above for a column that is not wanted too, as its place in the row
            // is what ties it to its FIELD. Leaving intd_ false just keeps its text from being
            // stored.
            intd_ = wanted(row_cells_.size() - 1);
        } else if ((name == "BINARY" || name == "BINARY2") && indata_) {
            binary_ = true;
            // The difference counts in records: a BINARY2 row starts with null flags, a BINARY row
            // does not.
            binary2_ = name == "BINARY2";
        } else if (name == "STREAM" && binary_) {
            const std::string encoding = attribute(atts, "encoding");
            // A stream without the attribute is refused too, since its text could not be told from
            // another encoding.
            if (encoding != "base64") {
                error_ = "The VOTable " + quotedname(path_) + " has a binary stream encoded as \"" +
                         encoding + "\", which is not read (base64 is)";
                XML_StopParser(parser_, XML_FALSE);
                return;
            }
            instream_ = true;
        } else if (name == "FITS" && indata_) {
            error_ =
                "The VOTable " + quotedname(path_) +
                " holds its rows as FITS, which is not read (TABLEDATA, BINARY and BINARY2 are)";
            XML_StopParser(parser_, XML_FALSE);
        }
    }
    void end(std::string_view name) {
        if (name == "TABLE") {
            if (intable_) {
                if (!fieldsdone_) namefields();  // a table without DATA: no rows
                intable_ = false;
                indata_ = false;
                // The first table is all that is read.
                ended_ = true;
                XML_StopParser(parser_, XML_FALSE);
            }
            return;
        }
        if (!intable_) return;
        if (name == "TD") {
            intd_ = false;
        } else if (name == "TR" && inrow_) {
            inrow_ = false;
            // A row with too few TD elements is filled up with empty cells and one with too many
            // is cut, so that it matches the FIELDs.
            row_cells_.resize(fields_.size());
            rows_.push_back(std::move(row_cells_));
            row_cells_.clear();
        } else if (name == "STREAM") {
            instream_ = false;
        }
    }
    // The columns are the FIELDs read so far.
    void namefields() {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            // A FIELD without a name still needs a column, as the cells are matched by position:
            // the second one becomes "col2".
            names.push_back(fields_[i].name.empty() ? "col" + std::to_string(i + 1)
                                                    : fields_[i].name);
        }
        setnames(names);
        fieldsdone_ = true;
    }
    void text(std::string_view t) {
        // expat may split one run of text over several calls, at the end of a buffer or at a line
        // end for instance. So a cell's text is appended to, not set, and the base64 decoding
        // keeps its state between calls.
        if (intd_) {
            row_cells_.back() += t;
        } else if (instream_) {
            decodebase64(t);
            records();
        }
    }
    void decodebase64(std::string_view t) {
        for (char ch : t) {
            int v = -1;
            if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
            if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
            if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
            if (ch == '+') v = 62;
            if (ch == '/') v = 63;
            if (v < 0) continue;  // blanks, line ends and the padding
            // Each character adds 6 bits, and a byte is taken off as soon as 8 are there. For
            // "QUJD" the values are 16, 20, 9 and 3: after U there are 12 bits, 16 × 64 + 20 =
            // 1044, which shifted right by 4 gives 65 ("A") and leaves 4 bits for the next byte.
            // Bits already used drop out at the top of the unsigned number or are masked off.
            bits_ = (bits_ << 6) | static_cast<std::uint32_t>(v);
            nbits_ += 6;
            if (nbits_ >= 8) {
                nbits_ -= 8;
                stream_.push_back(static_cast<char>((bits_ >> nbits_) & 0xFF));
            }
        }
    }
    static std::size_t bytesof(const std::string& datatype) {
        // Bytes of one element in the binary stream. 0 stands for a type not listed; records turns
        // a bit column away before it uses the size.
        if (datatype == "boolean" || datatype == "unsignedByte" || datatype == "char") return 1;
        if (datatype == "short" || datatype == "unicodeChar") return 2;
        if (datatype == "int" || datatype == "float") return 4;
        if (datatype == "long" || datatype == "double" || datatype == "floatComplex") return 8;
        if (datatype == "doubleComplex") return 16;
        return 0;
    }
    // Puts the value together from its most significant byte on, the order of the VOTable binary
    // formats, so the result does not depend on the machine's byte order or on p being aligned.
    // The bytes 01 02 give 258. The cast to unsigned char keeps a byte from 0x80 up from being
    // extended with sign bits.
    template <class U>
    static U big(const char* p) {
        U v = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i)
            v = static_cast<U>((v << 8) | static_cast<unsigned char>(p[i]));
        return v;
    }
    // The text of one element of a field's binary value.
    static std::string elementtext(const field& f, const char* p) {
        std::string out;
        // The bytes are read as unsigned and then cast to the signed type of the same width, so FF
        // FF in a short column gives -1. NaN gives an empty text like any null, and the types not
        // named here, such as boolean and the complex ones, give one too.
        const std::string& t = f.datatype;
        if (t == "double") {
            numbertext(std::bit_cast<double>(big<std::uint64_t>(p)), out);
        } else if (t == "float") {
            const float v = std::bit_cast<float>(big<std::uint32_t>(p));
            if (!std::isnan(v)) out = std::isinf(v) ? (v > 0 ? "inf" : "-inf") : exactdecimal(v);
        } else if (t == "long") {
            out = std::to_string(static_cast<std::int64_t>(big<std::uint64_t>(p)));
        } else if (t == "int") {
            out = std::to_string(static_cast<std::int32_t>(big<std::uint32_t>(p)));
        } else if (t == "short") {
            out = std::to_string(static_cast<std::int16_t>(big<std::uint16_t>(p)));
        } else if (t == "unsignedByte") {
            out = std::to_string(static_cast<unsigned char>(p[0]));
        }
        return out;
    }
    // The rows of the binary stream that are whole.
    void records() {
        // Each turn tries to read one row from the start of stream_. If a part of it has not
        // arrived yet, the function returns without having taken anything, and the next call
        // starts the same row anew with more bytes. The row leaves stream_ at the bottom, after
        // its last field.
        for (;;) {
            std::size_t at = 0;
            // One flag bit per field, rounded up to whole bytes: 8 fields take 1 byte and 9 take
            // 2.
            const std::size_t nflags = binary2_ ? (fields_.size() + 7) / 8 : 0;
            if (stream_.size() < nflags) return;
            const std::size_t flagsat = at;
            at += nflags;
            std::vector<std::string> cells(fields_.size());
            for (std::size_t c = 0; c < fields_.size(); ++c) {
                const field& f = fields_[c];
                const std::size_t each = bytesof(f.datatype);
                std::uint64_t count = f.fixed;
                if (f.datatype == "bit") {
                    error_ = "The VOTable " + quotedname(path_) + " has a bit column (" + f.name +
                             "), which is not read in a binary stream";
                    XML_StopParser(parser_, XML_FALSE);
                    return;
                }
                if (f.variable) {
                    // A variable array carries its number of elements in 4 bytes before its
                    // values, and that count takes the place of the fixed one.
                    if (stream_.size() < at + 4) return;
                    count = big<std::uint32_t>(stream_.data() + at);
                    at += 4;
                }
                // A size beyond the stream is either more to come or, at the end of the
                // stream, a table cut short; one beyond 64 bits is never a row.
                std::uint64_t bytes = 0;
                if (__builtin_mul_overflow(count, static_cast<std::uint64_t>(each), &bytes)) {
                    error_ = "The VOTable " + quotedname(path_) + " has a value of " + f.name +
                             " too large for any row";
                    XML_StopParser(parser_, XML_FALSE);
                    return;
                }
                // at is not beyond the stream here, as each step forward was tested first, so the
                // subtraction cannot wrap. Comparing with the remainder also avoids the sum at +
                // bytes, which could overflow for a huge count.
                if (bytes > stream_.size() - at) return;
                const char* p = stream_.data() + at;
                // The flags run from the highest bit down: field 0 is bit 0x80 of the first byte,
                // and field 10 is in the second byte, shifted by 7 - 2 = 5, bit 0x20. A null field
                // still takes up its bytes, so at moves on by them either way.
                const bool null =
                    binary2_ &&
                    ((static_cast<unsigned char>(stream_[flagsat + c / 8]) >> (7 - c % 8)) & 1u) !=
                        0;
                if (!null) {
                    if (f.datatype == "char") {
                        std::string_view s(p, bytes);
                        // A fixed-size text may be filled up with zero bytes, so it ends at the
                        // first one. Without one, find gives the largest possible number and the
                        // minimum keeps the whole text.
                        s = s.substr(0, std::min(s.size(), s.find('\0')));
                        cells[c] = std::string(s);
                    } else if (f.datatype == "unicodeChar") {
                        std::string s;
                        // Two-byte characters are written as UTF-8 in one, two or three bytes by
                        // their size. U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29,
                        // the bytes C3 A9. A zero character ends the text.
                        for (std::size_t k = 0; k + 1 < bytes; k += 2) {
                            const unsigned u = big<std::uint16_t>(p + k);
                            if (u == 0) break;
                            if (u < 0x80) {
                                s += static_cast<char>(u);
                            } else if (u < 0x800) {
                                s += static_cast<char>(0xC0 | (u >> 6));
                                s += static_cast<char>(0x80 | (u & 0x3F));
                            } else {
                                s += static_cast<char>(0xE0 | (u >> 12));
                                s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                                s += static_cast<char>(0x80 | (u & 0x3F));
                            }
                        }
                        cells[c] = s;
                    } else if (count == 1 && each > 0) {
                        // Reached for a single element alone, also when a variable array happens
                        // to hold just one. Longer arrays hold no result and leave the cell empty.
                        cells[c] = elementtext(f, p);
                    }
                }
                at += bytes;
            }
            stream_.erase(0, at);
            rows_.push_back(std::move(cells));
        }
    }

    std::filesystem::path path_;
    int fd_ = -1;
    XML_Parser parser_ = nullptr;
    int tables_ = 0;
    // Where the parser stands in the document. The handlers set and clear these, and start resets
    // them.
    bool intable_ = false, indata_ = false, intd_ = false, instream_ = false, inrow_ = false;
    bool ended_ = false, fieldsdone_ = false, binary_ = false, binary2_ = false;
    std::vector<field> fields_;
    std::vector<std::string> row_cells_;
    // Rows the parser has completed and next has not yet given out, oldest first.
    std::deque<std::vector<std::string>> rows_;
    std::string stream_;  // decoded bytes of the binary stream not yet taken as rows
    // Bits left over from the base64 characters so far; nbits_ tells how many of the lowest ones
    // are still to be used, fewer than 8 between two characters.
    std::uint32_t bits_ = 0;
    int nbits_ = 0;
};

}  // namespace

resultformat resultformatof(std::string_view head) {
    // The marks of the input tables (tables/tableinput.h); a gzip-compressed result is a FITS
    // table, the one format whose compressed results are read.
    switch (inputmarkof(head, true)) {
        // gzip is answered as FITS on its mark alone; openresultrows checks afterwards that the
        // compressed data does hold a FITS table.
        case inputmark::fits:
        case inputmark::gzip:
            return resultformat::fits;
        case inputmark::votable:
            return resultformat::votable;
        case inputmark::ecsv:
            return resultformat::ecsv;
        case inputmark::tsv:
            return resultformat::tsv;
        default:
            break;
    }
    // The line of dashes under the names of a Starbase table (as STILTS writes tab-separated
    // text, after a title and parameter lines) or of a VizieR table.
    std::istringstream lines{std::string(head)};
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (dashesline(line)) return resultformat::tsv;
    }
    return resultformat::csv;
}

const char* resultformatname(resultformat format) {
    switch (format) {
        case resultformat::csv:
            return "CSV file";
        case resultformat::fits:
            return "FITS table";
        case resultformat::votable:
            return "VOTable";
        case resultformat::ecsv:
            return "ECSV table";
        case resultformat::tsv:
            return "tab-separated table";
    }
    // Reached for a value outside the enumeration alone; the cases above cover its five formats.
    return "";
}

std::vector<std::string> csvnamesoftable(const std::vector<std::string>& tablenames) {
    // The result columns the diagrams and the photometric system are told by, as each
    // system names them.
    static const std::map<std::string, std::string> fixed = [] {
        // The table is made by running resultcolumns, which names the table columns for a CSV
        // header, and turning its result round. So the two directions cannot drift apart when a
        // column name changes there. It is built once, at the first call.
        std::map<std::string, std::string> m;
        const std::pair<const char*, tablesystem> headers[] = {
            {"Name,V,e(V),(b-y),Region,(b-y)0,Mv,E(b-y),Fe/H,", tablesystem::stromgren},
            {"Name,B,V,R,logg,", tablesystem::johnson},
            {"Name,U,V,B1,Teff,logg,Fe/H,", tablesystem::geneva}};
        for (const auto& [header, system] : headers) {
            for (const resultcolumn& c : resultcolumns(header, system)) {
                // emplace keeps the entry that is there already, so where two systems share a
                // table name the one listed first decides. Columns without a CSV name have nothing
                // to be turned back into.
                if (!c.csvname.empty()) m.emplace(c.name, c.csvname);
            }
        }
        return m;
    }();
    std::vector<std::string> out;
    out.reserve(tablenames.size());
    for (const std::string& t : tablenames) {
        if (const auto it = fixed.find(t); it != fixed.end()) {
            out.push_back(it->second);
            continue;
        }
        // A name that none of the rules below recognises is passed on unchanged, so the result has
        // the same length and order as the names given and can be indexed by table column.
        std::string csv = t;
        // "Teff_<calibration>", "logg_<calibration>" (Strömgren), "Teff_<colour>_<calibration>"
        // (Johnson): the names resultcolumns gives those header names.
        for (const char* quantity : {"Teff", "logg"}) {
            const std::string prefix = std::string(quantity) + "_";
            if (!t.starts_with(prefix)) continue;
            const std::string rest = t.substr(prefix.size());
            const auto last = rest.rfind('_');
            if (last == std::string::npos) {
                // No further underscore means a Strömgren group. For "logg_Napiwotzki1997" the
                // header "Napiwotzki1997 Teff,e(Teff),Napiwotzki1997 logg,e(logg)," is built and
                // its third column (index 2) looked at, as the error of Teff stands between; for
                // Teff it is the first. The CSV name is taken only if resultcolumns turns that
                // header into exactly the name at hand.
                std::string header = rest;
                header += " Teff,e(Teff),";
                header += rest;
                header += " logg,e(logg),";
                const auto cols = resultcolumns(header, tablesystem::stromgren);
                const std::size_t at = quantity[0] == 'T' ? 0 : 2;
                if (cols.size() > at && cols[at].name == t) csv = cols[at].csvname;
            } else if (quantity[0] == 'T') {
                // The last underscore parts the colour from the calibration: "Teff_B_V_Bessel1998"
                // gives the colour "B_V", written "B-V", and the header "Bessel1998 Teff(B-V),".
                // This is done for Teff alone, as Johnson results have one logg without a
                // calibration. Here too the name must come back the same from resultcolumns.
                std::string colour = rest.substr(0, last);
                for (char& ch : colour) ch = ch == '_' ? '-' : ch;
                const std::string header = rest.substr(last + 1) + " Teff(" + colour + "),";
                const auto cols = resultcolumns(header, tablesystem::johnson);
                if (!cols.empty() && cols[0].name == t) csv = cols[0].csvname;
            }
        }
        out.push_back(csv);
    }
    return out;
}

std::unique_ptr<resultrows> openresultrows(const std::filesystem::path& file, std::string& error) {
    error.clear();
    // The binary formats are read from the descriptor their first bytes were read from;
    // the text formats open the file again by its name.
    std::string head(4096, '\0');
    const int fd = opennamed(file.string());
    if (fd < 0) {
        error = "The result file " + quotedname(file) + " could not be opened (" +
                std::generic_category().message(errno) + ")";
        return nullptr;
    }
    // A file shorter than 4096 bytes shrinks head to what was read, so that no filling zeros are
    // taken for content when the format is told.
    head.resize(readat(fd, head.data(), head.size(), 0));
    const resultformat format = resultformatof(head);
    if (format == resultformat::fits) {
        if (head.starts_with("\x1f\x8b") && !gzipholdsfits(head)) {
            ::close(fd);
            error = "The result file " + quotedname(file) +
                    " is gzip-compressed and holds no FITS table: uncompress it first";
            return nullptr;
        }
        auto r = std::make_unique<fitsrows>();
        // The reader takes over fd as the first thing that matters in open, so on failure its
        // destruction closes the descriptor. It must not be closed here again; the same holds for
        // the VOTable reader.
        if (!r->open(fd, file, head.starts_with("\x1f\x8b"), error)) return nullptr;
        return r;
    }
    if (format == resultformat::votable) {
        auto r = std::make_unique<votablerows>();
        if (!r->open(fd, file, error)) return nullptr;
        return r;
    }
    ::close(fd);
    // The descriptor is closed by now, as csvrows and textrows work on a stream of their own
    // opened by name.
    if (format == resultformat::csv) {
        auto r = std::make_unique<csvrows>();
        if (!r->open(file, error)) return nullptr;
        return r;
    }
    // What is left is ECSV or tab-separated text; textrows needs the format to choose the
    // delimiter and the way a line is cut.
    auto r = std::make_unique<textrows>();
    if (!r->open(file, format, error)) return nullptr;
    return r;
}

}  // namespace quorvel
