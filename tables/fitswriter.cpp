// FITS result tables: rows made on the reducing threads, written in blocks of rows after a
// header CFITSIO makes.
#include <fcntl.h>
#include <fitsio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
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
#include "tables/fits.h"

namespace quorvel {

namespace {

// The header keyword of a setting: its name in capitals, cut to the 8 characters of a
// standard keyword (as TELESCOP and INSTRUME are); a name cut stays whole in the comment.
std::string settingkeyword(std::string_view name) {
    std::string key(name.substr(0, 8));
    for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return key;
}

// Whether a text fits in the value of one card: at most 68 characters between the quotes,
// a quote of its own counted twice.
bool onecard(std::string_view text) {
    return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\'')) <= 68;
}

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
        std::vector<std::string> forms(n), unittexts(n);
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
            unittexts[c] = resultunit(columns_[c], unitsyntax::fits);
            units[c] = unittexts[c].data();
        }
        int status = 0;
        ffcrtb(file_, BINARY_TBL, 0, static_cast<int>(n), types.data(), tforms.data(), units.data(),
               "RESULTS", &status);
        // A value longer than one card continues on CONTINUE cards (the long-string
        // convention, announced by LONGSTRN); the keywords stay standard 8-character ones,
        // as readers join CONTINUE cards only after those (not after HIERARCH cards).
        bool longvalues = false;
        for (std::size_t c = 0; c < n && !status; ++c) {
            const std::string k = std::to_string(c + 1);
            ffmcom(file_, ("TTYPE" + k).c_str(), columns_[c].description.c_str(), &status);
            // TOPCAT reads a column's UCD and description from these keywords.
            if (!columns_[c].ucd.empty())
                ffpkys(file_, ("TUCD" + k).c_str(), columns_[c].ucd.c_str(), "UCD", &status);
            ffpkls(file_, ("TCOMM" + k).c_str(), columns_[c].description.c_str(), "description",
                   &status);
            longvalues = longvalues || !onecard(columns_[c].description);
        }
        for (const auto& [name, value] : settings_.values) {
            if (status) break;
            const std::string key = settingkeyword(name);
            ffpkls(file_, key.c_str(), value.c_str(),
                   key.size() < name.size() ? name.c_str() : nullptr, &status);
            longvalues = longvalues || !onecard(value);
        }
        if (longvalues && !status) ffplsw(file_, &status);
        ffpcom(file_, "Texts are UTF-8: a text that is not ASCII holds the UTF-8 bytes", &status);
        ffpcom(file_, "of its characters. Texts are padded with NUL bytes.", &status);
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
    // padded with NULs as a row made wider is, and the header says the new widths.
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
