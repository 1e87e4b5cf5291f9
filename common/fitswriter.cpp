// FITS result tables: rows made on the reducing threads, written in blocks of rows after a
// header CFITSIO makes.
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

namespace {

// ---------------------------------------------------------------------------------------
// Writing.

// Writes a value as big-endian bytes at `out`; the position after them.
template <typename T>
char* putbigendian(char* out, T value) {
    value = bigendianbits(value);
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

// Cuts a result line into its fields one after the other, as splitresultline does, and
// gives their texts (fieldtext); after the last field, empty fields.
class fieldcutter {
  public:
    explicit fieldcutter(std::string_view line) : line_(line) {}
    // The text of the next field (fieldtext of it; valid until the next call).
    std::string_view next() {
        if (done_) return {};
        const std::size_t end = fieldend(line_, at_);
        const std::string_view f = line_.substr(at_, end - at_);
        at_ = end + 1;
        done_ = end >= line_.size();
        return fieldtext(f, scratch_);
    }

    // resultnumber of the next field. The usual field, blanks and a plain decimal of at
    // most 2^53 with at most 22 decimals, is read as it is cut, by the one division of
    // plaindecimal (exact integer over exact power of ten, so correctly rounded); "NA" and
    // blanks are NaN; any other field goes to resultnumber.
    double nextnumber() {
        static constexpr double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        if (done_) return nan;
        const char* const end = line_.data() + line_.size();
        const char* q = line_.data() + at_;
        auto blank = [](char ch) { return static_cast<unsigned char>(ch) <= ' '; };
        while (q < end && blank(*q)) ++q;
        const bool negative = q < end && *q == '-';
        if (negative) ++q;
        std::uint64_t m = 0;
        int digits = 0, decimals = -1;
        for (; q < end; ++q) {
            const auto digit = static_cast<unsigned>(*q - '0');
            if (digit <= 9) {
                m = 10 * m + digit;
                ++digits;
                if (decimals >= 0) ++decimals;
            } else if (*q == '.' && decimals < 0) {
                decimals = 0;
            } else {
                break;
            }
        }
        bool na = false;
        if (digits == 0 && !negative && decimals < 0 && end - q >= 2 && q[0] == 'N' &&
            q[1] == 'A') {
            na = true;
            q += 2;
        }
        while (q < end && blank(*q)) ++q;
        if ((q < end && *q != ',') || (!na && (digits == 0 || digits > 19 ||
                                               m > (std::uint64_t{1} << 53) || decimals > 22))) {
            // Blanks alone, and anything else: the general reader.
            return resultnumber(next());
        }
        if (q == end) {
            done_ = true;
        } else {
            at_ = static_cast<std::size_t>(q - line_.data()) + 1;
        }
        if (na) return nan;
        // (An integer of at most 2^53 is exact without the division by 1.)
        const double x =
            decimals > 0 ? static_cast<double>(m) / tens[decimals] : static_cast<double>(m);
        return negative ? -x : x;
    }

  private:
    std::string_view line_;
    std::size_t at_ = 0;
    bool done_ = false;
    std::string scratch_;
};

// Copies rows of one layout into another whose text columns are at least as wide,
// padding the texts with blanks; `out` has room for the rows.
void padrows(std::string_view rows, std::size_t count, const binarylayout& from,
             const binarylayout& to, char* out) {
    const char* in = rows.data();
    char* o = out;
    for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t c = 0; c < from.widths.size(); ++c) {
            const std::size_t a = from.widths[c], b = to.widths[c];
            std::memcpy(o, in, a);
            std::memset(o + a, ' ', b - a);
            in += a;
            o += b;
        }
        std::memcpy(o, in, 4);  // the warning bits
        in += 4;
        o += 4;
    }
}

// FITS texts are ASCII: resulttext of a text field (a region "NA" empty) into `scratch`
// when it holds other bytes.
std::string_view asciitext(std::string_view field, binarylayout::kind kind, std::string& scratch) {
    std::string_view t = trimmed(field);
    if (kind == binarylayout::kind::region && t == "NA") return {};
    if (!std::all_of(t.begin(), t.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        static const resultcolumn plain;
        resulttext(t, plain, true, scratch, false);
        t = scratch;
    }
    return t;
}

}  // namespace

std::size_t binarylayout::rowbytes() const {
    std::size_t n = 4;
    for (const std::uint32_t w : widths) n += w;
    return n;
}

template <class T>
double fixednavaluetext(T value, int decimals) {
    thread_local std::string text;
    text.clear();
    appendfixedna(text, value, 0, decimals);
    return resultnumber(text);
}
template double fixednavaluetext(float, int);
template double fixednavaluetext(double, int);

void binaryrow::start(const binarylayout& layout, std::string& rows) {
    layout_ = layout;
    rowbytes_ = layout_.rowbytes();
    rows_ = &rows;
    row_ = end_ = 0;
    count_ = 0;
}

void binaryrow::puttext(std::string_view field) {
    const binarylayout::kind kind = layout_.kinds[column_];
    if (kind == binarylayout::kind::warnings) bits_ = warningbits(field, *layout_.warningtexts);
    const std::string_view t = asciitext(field, kind, scratch_);
    if (t.size() > layout_.widths[column_]) widen(column_, t.size());
    const std::size_t width = layout_.widths[column_];
    char* out = rows_->data() + row_ + at_;
    if (!t.empty()) std::memcpy(out, t.data(), t.size());  // an empty view may be null
    std::memset(out + t.size(), ' ', width - t.size());
    at_ += width;
    ++column_;
}

void binaryrow::widen(std::size_t column, std::size_t length) {
    const binarylayout before = layout_;
    // Doubled until the text fits: a column's widths are its first width times a power of
    // two, so the width a run ends with is the one its longest text needs, whichever
    // blocks widened it first.
    std::size_t width = std::max<std::size_t>(layout_.widths[column], 1);
    while (width < length) width *= 2;
    layout_.widths[column] = static_cast<std::uint32_t>(width);
    rowbytes_ = layout_.rowbytes();
    // The rows made so far and the row being made, padded to the new width.
    // Into the room of the buffer given up at the last widening, as many rows as before.
    const std::size_t room =
        std::max((count_ + 1) * rowbytes_, rows_->size() / before.rowbytes() * rowbytes_);
    if (spare_.size() < room) spare_.resize(room);
    padrows(*rows_, count_ + 1, before, layout_, spare_.data());
    rows_->swap(spare_);
    row_ = count_ * rowbytes_;
    end_ = row_ + rowbytes_;
}

template <class T>
void binaryrow::numbertext(T value, int width, int decimals) {
    if (column_ >= layout_.kinds.size()) return;
    thread_local std::string text;
    text.clear();
    appendfixedna(text, value, width, decimals);
    puttext(text);
}
template void binaryrow::numbertext(float, int, int);
template void binaryrow::numbertext(double, int, int);

void binaryrow::text(std::string_view field) {
    // The line cuts such a field otherwise (or, for a CR, ends there). The fields are short:
    // one pass over their characters.
    if (!field.empty()) {
        bool cut = field[0] == '"';
        for (const char ch : field) cut |= ch == ',' || ch == '\r';
        if (cut) needsline_ = true;
    }
    if (column_ >= layout_.kinds.size()) return;
    if (layout_.kinds[column_] == binarylayout::kind::number) {
        putnumber(resultnumber(field));
    } else {
        puttext(field);
    }
}

void binaryrow::text(std::string_view first, std::string_view second) {
    if (second.empty()) return text(first);
    if (first.empty()) return text(second);
    joined_.assign(first);
    joined_ += second;
    text(joined_);
}

void binaryrow::empty() {
    if (column_ >= layout_.kinds.size()) return;
    if (layout_.kinds[column_] == binarylayout::kind::number) {
        putnumber(std::numeric_limits<double>::quiet_NaN());
    } else {
        puttext({});
    }
}

void binaryrow::na() {
    text("NA");
}

bool binaryrow::end() {
    while (column_ < layout_.kinds.size()) empty();
    putbigendian(rows_->data() + row_ + at_, bits_);
    if (needsline_) {
        end_ = row_;
        return false;
    }
    ++count_;
    return true;
}

void binaryrow::line(std::string_view csvline) {
    begin();
    fieldcutter fields(csvline);
    while (column_ < layout_.kinds.size()) {
        if (layout_.kinds[column_] == binarylayout::kind::number) {
            putnumber(fields.nextnumber());
        } else {
            puttext(fields.next());
        }
    }
    end();  // every column has its field: the row is complete
}

namespace {

// A FITS result table. CFITSIO writes the header; the rows go to the file as they are
// made, after the header; the row count and the padding of the data to whole FITS blocks
// are written when the file is completed, and a widened text column rewrites the rows
// written before.
class fitswriter : public tablewriter {
  public:
    fitswriter(tablesystem system, tablesettings settings)
        : system_(system), settings_(std::move(settings)) {}
    ~fitswriter() override {
        int status = 0;
        if (file_) ffclos(file_, &status);
        std::free(memory_);
    }

    void prepare(std::string_view csvheader) override {
        if (prepared_) return;
        columns_ = resultcolumns(csvheader, system_);
        binarylayout layout;
        layout.warningtexts = &settings_.warningtexts;
        for (std::size_t c = 0; c + 1 < columns_.size(); ++c) {
            const resultcolumn& col = columns_[c];
            if (!col.text) {
                layout.kinds.push_back(binarylayout::kind::number);
                layout.widths.push_back(8);
                continue;
            }
            layout.kinds.push_back(col.csvname == "Warnings" ? binarylayout::kind::warnings
                                   : col.csvname == "Region" ? binarylayout::kind::region
                                                             : binarylayout::kind::text);
            layout.widths.push_back(col.name == "Warnings" ? 64 : 16);
        }
        const std::lock_guard lock(layoutmutex_);
        layout_ = std::move(layout);
        prepared_ = true;
    }

    bool rowlayout(binarylayout& layout) const override {
        const std::lock_guard lock(layoutmutex_);
        if (!prepared_) return false;
        layout = layout_;
        return true;
    }

    bool begin(std::string_view csvheader) override {
        started_ = true;
        prepare(csvheader);
        if (!openmemory()) return false;
        const std::size_t n = columns_.size();
        std::vector<std::string> forms(n);
        std::vector<char*> types(n), tforms(n), units(n);
        for (std::size_t c = 0; c < n; ++c) {
            if (c + 1 == n) {
                forms[c] = "1J";  // WarningFlags
            } else if (columns_[c].text) {
                forms[c] = std::to_string(layout_.widths[c]) + "A";
            } else {
                forms[c] = "1D";
            }
            types[c] = const_cast<char*>(columns_[c].name.c_str());
            tforms[c] = forms[c].data();
            units[c] = const_cast<char*>(columns_[c].unit.c_str());
        }
        int status = 0;
        ffcrtb(file_, BINARY_TBL, 0, static_cast<int>(n), types.data(), tforms.data(), units.data(),
               "RESULTS", &status);
        for (std::size_t c = 0; c < n && !status; ++c) {
            const std::string k = std::to_string(c + 1);
            ffmcom(file_, ("TTYPE" + k).c_str(), columns_[c].description.c_str(), &status);
            // TOPCAT reads a column's UCD and description from these keywords.
            if (!columns_[c].ucd.empty())
                ffpkys(file_, ("TUCD" + k).c_str(), columns_[c].ucd.c_str(), "UCD", &status);
            ffpkys(file_, ("TCOMM" + k).c_str(), columns_[c].description.c_str(), "description",
                   &status);
        }
        for (const auto& [name, value] : settings_.values) {
            if (status) break;
            std::string key = name;
            for (char& ch : key)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            ffpkls(file_, key.c_str(), value.c_str(), nullptr, &status);
        }
        LONGLONG headstart = 0, datastart = 0, dataend = 0;
        ffghadll(file_, &headstart, &datastart, &dataend, &status);
        if (status) return failed("Cannot write the header of", status);
        headstart_ = headstart;
        datastart_ = datastart;
        fd_ = out_->fd();
        return writememory(static_cast<std::size_t>(datastart));
    }

    bool encodes() const override { return true; }

    bool writeencoded(std::string_view rows, std::size_t count,
                      const binarylayout& layout) override {
        return flushpending() && writerows(rows, count, layout);
    }

    bool write(std::string_view csvline) override {
        if (pendingrow_.count() == 0) {
            pendingrow_.start(currentlayout(), pending_);
        }
        pendingrow_.line(csvline);
        if (pendingrow_.count() >= 4096) return flushpending();
        return true;
    }

  private:
    // A FITS result is written at offsets and read back: it needs a regular file.
    bool accepts(const outputfile& output) override {
        if (output.seekable()) return true;
        error_ = "A FITS result needs a regular file: \"" + output.name() + "\" is not one";
        return false;
    }

    bool complete() override {
        if (fd_ < 0) {
            // No header was written: the file holds the primary header alone.
            if (!openmemory()) return false;
            int status = 0;
            ffcrim(file_, BYTE_IMG, 0, nullptr, &status);
            if (status) return failed("Cannot complete", status);
            return writememory(0);
        }
        return flushpending() && completerows();
    }

    // A FITS file in memory, into which CFITSIO writes the headers.
    bool openmemory() {
        if (file_) return true;
        int status = 0;
        memorysize_ = 2880;
        memory_ = std::malloc(memorysize_);
        if (!memory_ ||
            ffimem(&file_, &memory_, &memorysize_, 2880 * 4, std::realloc, &status) != 0) {
            file_ = nullptr;
            return failed("Cannot write the header of", status ? status : MEMORY_ALLOCATION);
        }
        return true;
    }

    // Closes the file in memory and writes its bytes to the output (bytes: those up to the
    // start of the table's data, or all when 0).
    bool writememory(std::size_t bytes) {
        int status = 0;
        ffclos(file_, &status);
        file_ = nullptr;
        if (status) return failed("Cannot write the header of", status);
        if (bytes == 0 || bytes > memorysize_) bytes = memorysize_;
        fd_ = out_->fd();
        const bool ok = writeall(fd_, static_cast<const char*>(memory_), bytes, 0);
        std::free(memory_);
        memory_ = nullptr;
        if (!ok) return failedwrite("Cannot write to");
        return true;
    }

    bool failed(const std::string& what, int status) {
        error_ = what + " \"" + outputname() + "\": " + fitsmessage(status);
        return false;
    }
    bool failedwrite(const std::string& what) {
        error_ = what + " \"" + outputname() + "\": " + std::strerror(errno);
        return false;
    }

    binarylayout currentlayout() const {
        const std::lock_guard lock(layoutmutex_);
        return layout_;
    }

    // Writes the rows that write() gathered.
    bool flushpending() {
        if (pendingrow_.count() == 0) return true;
        const std::size_t count = pendingrow_.count();
        const binarylayout layout = pendingrow_.layout();
        pendingrow_.start(layout, pending_);  // count back to 0
        return writerows(pending_, count, layout);
    }

    // Appends rows made for `layout` to the data of the table.
    bool writerows(std::string_view rows, std::size_t count, const binarylayout& layout) {
        if (count == 0) return true;
        rows = rows.substr(0, count * layout.rowbytes());
        if (fd_ < 0) {
            error_ = "Cannot write to \"" + outputname() + "\": the table was not begun";
            return false;
        }
        std::vector<std::uint32_t> widths = layout_.widths;
        bool wider = false;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            if (layout.widths[c] > widths[c]) {
                widths[c] = layout.widths[c];
                wider = true;
            }
        }
        if (wider && !widen(widths)) return false;
        if (layout.widths != layout_.widths) {
            const std::size_t bytes = count * layout_.rowbytes();
            if (padded_.size() < bytes) padded_.resize(bytes);
            padrows(rows, count, layout, layout_, padded_.data());
            rows = std::string_view(padded_).substr(0, bytes);
        }
        const auto offset =
            static_cast<off_t>(datastart_ + rowsdone_ * static_cast<LONGLONG>(layout_.rowbytes()));
        if (!writeall(fd_, rows.data(), rows.size(), offset)) return failedwrite("Cannot write to");
        rowsdone_ += static_cast<LONGLONG>(count);
        return true;
    }

    // Where the card of a keyword of the table's header is in the file; false when the
    // header has no such card.
    bool findcard(std::string_view key, off_t& at) {
        if (header_.empty()) {
            header_.resize(static_cast<std::size_t>(datastart_ - headstart_));
            if (::pread(fd_, header_.data(), header_.size(), static_cast<off_t>(headstart_)) !=
                static_cast<ssize_t>(header_.size())) {
                header_.clear();
                return false;
            }
        }
        for (std::size_t c = 0; c + 80 <= header_.size(); c += 80) {
            const std::string_view name = trimmed(std::string_view(header_).substr(c, 8));
            if (name == key && header_.compare(c + 8, 2, "= ") == 0) {
                at = static_cast<off_t>(headstart_ + static_cast<LONGLONG>(c));
                return true;
            }
        }
        return false;
    }

    // Sets the value of a card as CFITSIO writes it (an integer right-justified in
    // columns 11 to 30, a text of at most 8 characters in quotes from column 11); the
    // comment after it is kept.
    bool setcard(std::string_view key, long long number, const std::string& text = {}) {
        off_t at = 0;
        char card[80];
        if (!findcard(key, at) ||
            ::pread(fd_, card, sizeof card, at) != static_cast<ssize_t>(sizeof card) ||
            (!text.empty() && (text.size() > 8 || card[10] != '\'' || card[19] != '\''))) {
            error_ = "Cannot complete \"" + outputname() +
                     "\": its table header is not as written (" + std::string(key) + ")";
            return false;
        }
        if (text.empty()) {
            char value[21];
            std::snprintf(value, sizeof value, "%20lld", number);
            std::memcpy(card + 10, value, 20);
        } else {
            std::memset(card + 11, ' ', 8);
            std::memcpy(card + 11, text.data(), text.size());
        }
        if (!writeall(fd_, card, sizeof card, at)) return failedwrite("Cannot write to");
        const auto c = static_cast<std::size_t>(at - static_cast<off_t>(headstart_));
        header_.replace(c, 80, card, 80);
        return true;
    }

    // Makes the file a whole FITS file with the rows written so far: the data padded with
    // zeros to a whole number of 2880-byte blocks, and the row count in NAXIS2.
    bool completerows() {
        const LONGLONG end = datastart_ + rowsdone_ * static_cast<LONGLONG>(layout_.rowbytes());
        const LONGLONG padded = (end + 2879) / 2880 * 2880;
        const std::string zeros(static_cast<std::size_t>(padded - end), '\0');
        if (!writeall(fd_, zeros.data(), zeros.size(), static_cast<off_t>(end)) ||
            ::ftruncate(fd_, static_cast<off_t>(padded)) != 0) {
            return failedwrite("Cannot write to");
        }
        return setcard("NAXIS2", rowsdone_);
    }

    // Widens text columns to `widths`: the rows written are moved to the wider layout, from
    // the last to the first (a row's new place is never before its old one), their texts
    // padded with blanks as a row made wider is, and the header says the new widths.
    bool widen(const std::vector<std::uint32_t>& widths) {
        binarylayout wider = layout_;
        wider.widths = widths;
        const std::size_t before = layout_.rowbytes(), after = wider.rowbytes();
        const LONGLONG chunk = std::max<LONGLONG>(1, (1 << 20) / static_cast<LONGLONG>(after));
        std::string in, out;
        for (LONGLONG end = rowsdone_; end > 0;) {
            const LONGLONG begin = std::max<LONGLONG>(0, end - chunk);
            const auto n = static_cast<std::size_t>(end - begin);
            in.resize(n * before);
            out.resize(n * after);
            if (::pread(fd_, in.data(), in.size(),
                        static_cast<off_t>(datastart_ + begin * static_cast<LONGLONG>(before))) !=
                static_cast<ssize_t>(in.size())) {
                return failedwrite("Cannot read back");
            }
            padrows(in, n, layout_, wider, out.data());
            if (!writeall(fd_, out.data(), out.size(),
                          static_cast<off_t>(datastart_ + begin * static_cast<LONGLONG>(after))))
                return failedwrite("Cannot write to");
            end = begin;
        }
        for (std::size_t c = 0; c < widths.size(); ++c) {
            if (widths[c] != layout_.widths[c] &&
                !setcard("TFORM" + std::to_string(c + 1), 0, std::to_string(widths[c]) + "A"))
                return false;
        }
        if (!setcard("NAXIS1", static_cast<long long>(after))) return false;
        const std::lock_guard lock(layoutmutex_);
        layout_.widths = widths;
        return true;
    }

    tablesystem system_;
    tablesettings settings_;
    fitsfile* file_ = nullptr;  // the headers in memory, until they are written
    void* memory_ = nullptr;
    std::size_t memorysize_ = 0;
    int fd_ = -1;  // the output, once the headers are in it
    LONGLONG headstart_ = 0, datastart_ = 0, rowsdone_ = 0;
    std::string header_;  // the table's header as in the file (read when first needed)
    std::vector<resultcolumn> columns_;
    bool prepared_ = false;
    binarylayout layout_;  // the file's; its widths change only under layoutmutex_
    mutable std::mutex layoutmutex_;
    binaryrow pendingrow_;  // rows given to write(), not yet written
    std::string pending_;
    std::string padded_;
};

}  // namespace

std::unique_ptr<tablewriter> makefitswriter(tablesystem system, const tablesettings& settings) {
    return std::make_unique<fitswriter>(system, settings);
}

}  // namespace quorvel
