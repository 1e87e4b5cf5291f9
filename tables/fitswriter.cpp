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
// written before. The input's columns a run keeps (tablewriter::keepcolumns) follow the
// result columns in each row: texts as NUL-padded texts (widened as the result texts are),
// integers as 64-bit integers (K, TNULL the smallest), numbers as E or D as the input typed
// them (NaN for no value).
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

    bool keepcolumns(const std::vector<keptcolumn>& columns) override {
        kept_ = columns;
        keptwidths_.clear();
        for (const keptcolumn& k : kept_) {
            keptwidths_.push_back(k.type == keptcolumn::kind::text
                                      ? std::max<std::uint32_t>(k.width, 1)
                                  : k.type == keptcolumn::kind::single ? 4
                                                                       : 8);
        }
        return true;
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
        std::vector<std::string> names;
        for (const auto& c : columns_) names.push_back(c.name);
        keptnames(names, kept_);
        const std::size_t all = n + kept_.size();
        std::vector<std::string> forms(all), unittexts(all);
        std::vector<char*> types(all), tforms(all), units(all);
        for (std::size_t c = 0; c < kept_.size(); ++c) {
            const keptcolumn& k = kept_[c];
            forms[n + c] = k.type == keptcolumn::kind::text ? std::to_string(keptwidths_[c]) + "A"
                           : k.type == keptcolumn::kind::integer ? "1K"
                           : k.type == keptcolumn::kind::single  ? "1E"
                                                                 : "1D";
            types[n + c] = const_cast<char*>(k.name.c_str());
            tforms[n + c] = forms[n + c].data();
            unittexts[n + c] = k.unit;
            units[n + c] = unittexts[n + c].data();
        }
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
        ffcrtb(file_, BINARY_TBL, 0, static_cast<int>(all), types.data(), tforms.data(),
               units.data(), "RESULTS", &status);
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
        for (std::size_t c = 0; c < kept_.size() && !status; ++c) {
            const std::string k = std::to_string(n + c + 1);
            ffmcom(file_, ("TTYPE" + k).c_str(), "column of the input table", &status);
            if (!kept_[c].ucd.empty())
                ffpkys(file_, ("TUCD" + k).c_str(), kept_[c].ucd.c_str(), "UCD", &status);
            if (kept_[c].type == keptcolumn::kind::integer)
                ffpkyj(file_, ("TNULL" + k).c_str(), std::numeric_limits<LONGLONG>::min(),
                       "no value", &status);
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
        return flushpending() && writerows(rows, count, layout, takekept(count));
    }

    bool write(std::string_view csvline) override {
        if (pendingrow_.count() == 0) {
            pendingrow_.start(currentlayout(), pending_);
            pendingkept_.clear();
        }
        pendingrow_.line(csvline);
        if (const std::string* kept = takekept(1)) {
            pendingkept_.insert(pendingkept_.end(), kept, kept + kept_.size());
        } else {
            pendingkept_.resize(pendingkept_.size() + kept_.size());
        }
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
        const bool ok = writerows(pending_, count, layout, pendingkept_.data());
        pendingkept_.clear();
        return ok;
    }

    // The bytes of a row in the file: the result columns, then the kept ones.
    std::size_t filerowbytes() const { return layout_.rowbytes() + keptbytes(keptwidths_); }
    static std::size_t keptbytes(const std::vector<std::uint32_t>& widths) {
        std::size_t n = 0;
        for (const std::uint32_t w : widths) n += w;
        return n;
    }

    // Appends rows made for `layout` to the data of the table, with the values of their
    // kept columns (count times keptcolumns().size(); nullptr: no values).
    bool writerows(std::string_view rows, std::size_t count, const binarylayout& layout,
                   const std::string* kept) {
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
        std::vector<std::uint32_t> keptwidths = keptwidths_;
        for (std::size_t c = 0; kept && c < kept_.size(); ++c) {
            if (kept_[c].type != keptcolumn::kind::text) continue;
            for (std::size_t r = 0; r < count; ++r) {
                const std::size_t length = kept[r * kept_.size() + c].size();
                while (keptwidths[c] < length) {
                    keptwidths[c] *= 2;
                    wider = true;
                }
            }
        }
        if (wider && !widen(widths, keptwidths)) return false;
        if (layout.widths != layout_.widths) {
            const std::size_t bytes = count * layout_.rowbytes();
            if (padded_.size() < bytes) padded_.resize(bytes);
            padrows(rows, count, layout, layout_, padded_.data());
            rows = std::string_view(padded_).substr(0, bytes);
        }
        if (!kept_.empty()) {
            // Each row followed by its kept columns.
            const std::size_t resultbytes = layout_.rowbytes(), full = filerowbytes();
            withkept_.assign(count * full, '\0');
            for (std::size_t r = 0; r < count; ++r) {
                char* out = withkept_.data() + r * full;
                std::memcpy(out, rows.data() + r * resultbytes, resultbytes);
                putkept(kept ? kept + r * kept_.size() : nullptr, out + resultbytes);
            }
            rows = withkept_;
        }
        const auto offset =
            static_cast<off_t>(datastart_ + rowsdone_ * static_cast<LONGLONG>(filerowbytes()));
        if (!writeall(fd_, rows.data(), rows.size(), offset)) return failedwrite("Cannot write to");
        rowsdone_ += static_cast<LONGLONG>(count);
        return true;
    }

    // The kept columns of one row from their values (nullptr: none) into `out`, which is
    // zeroed: a text's bytes, an integer (the smallest for no value or a text that is no
    // integer) and a number (NaN for no value) most significant byte first.
    void putkept(const std::string* values, char* out) const {
        for (std::size_t c = 0; c < kept_.size(); ++c) {
            const std::string_view given =
                values ? std::string_view(values[c]) : std::string_view();
            const std::string_view v = kept_[c].type == keptcolumn::kind::text
                                           ? given
                                           : keptnumbertext(given, kept_[c].type);
            const char* const end = v.data() + v.size();
            switch (kept_[c].type) {
                case keptcolumn::kind::text:
                    std::memcpy(out, v.data(), std::min<std::size_t>(v.size(), keptwidths_[c]));
                    break;
                case keptcolumn::kind::integer: {
                    std::int64_t x = std::numeric_limits<std::int64_t>::min();
                    if (const auto r = std::from_chars(v.data(), end, x);
                        r.ec != std::errc() || r.ptr != end)
                        x = std::numeric_limits<std::int64_t>::min();
                    const std::uint64_t bits = bigendianbits(static_cast<std::uint64_t>(x));
                    std::memcpy(out, &bits, 8);
                    break;
                }
                case keptcolumn::kind::single: {
                    float x = std::numeric_limits<float>::quiet_NaN();
                    if (const auto r = std::from_chars(v.data(), end, x);
                        r.ec != std::errc() || r.ptr != end)
                        x = std::numeric_limits<float>::quiet_NaN();
                    const std::uint32_t bits = bigendianbits(std::bit_cast<std::uint32_t>(x));
                    std::memcpy(out, &bits, 4);
                    break;
                }
                case keptcolumn::kind::real: {
                    double x = std::numeric_limits<double>::quiet_NaN();
                    if (const auto r = std::from_chars(v.data(), end, x);
                        r.ec != std::errc() || r.ptr != end)
                        x = std::numeric_limits<double>::quiet_NaN();
                    const std::uint64_t bits = bigendianbits(std::bit_cast<std::uint64_t>(x));
                    std::memcpy(out, &bits, 8);
                    break;
                }
            }
            out += keptwidths_[c];
        }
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
        const LONGLONG end = datastart_ + rowsdone_ * static_cast<LONGLONG>(filerowbytes());
        const LONGLONG padded = (end + 2879) / 2880 * 2880;
        const std::string zeros(static_cast<std::size_t>(padded - end), '\0');
        if (!writeall(fd_, zeros.data(), zeros.size(), static_cast<off_t>(end)) ||
            ::ftruncate(fd_, static_cast<off_t>(padded)) != 0) {
            return failedwrite("Cannot write to");
        }
        return setcard("NAXIS2", rowsdone_);
    }

    // Widens text columns to `widths` (the kept columns' to `keptwidths`): the rows written
    // are moved to the wider layout, from the last to the first (a row's new place is never
    // before its old one), their texts padded with NULs as a row made wider is, and the
    // header says the new widths.
    bool widen(const std::vector<std::uint32_t>& widths,
               const std::vector<std::uint32_t>& keptwidths) {
        binarylayout wider = layout_;
        wider.widths = widths;
        const std::size_t before = filerowbytes(), after = wider.rowbytes() + keptbytes(keptwidths);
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
            if (kept_.empty()) {
                padrows(in, n, layout_, wider, out.data());
            } else {
                for (std::size_t r = 0; r < n; ++r) {
                    const char* from = in.data() + r * before;
                    char* to = out.data() + r * after;
                    padrows(std::string_view(from, layout_.rowbytes()), 1, layout_, wider, to);
                    from += layout_.rowbytes();
                    to += wider.rowbytes();
                    for (std::size_t c = 0; c < kept_.size(); ++c) {
                        std::memcpy(to, from, keptwidths_[c]);
                        std::memset(to + keptwidths_[c], '\0', keptwidths[c] - keptwidths_[c]);
                        from += keptwidths_[c];
                        to += keptwidths[c];
                    }
                }
            }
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
        for (std::size_t c = 0; c < keptwidths.size(); ++c) {
            if (keptwidths[c] != keptwidths_[c] &&
                !setcard("TFORM" + std::to_string(columns_.size() + c + 1), 0,
                         std::to_string(keptwidths[c]) + "A"))
                return false;
        }
        if (!setcard("NAXIS1", static_cast<long long>(after))) return false;
        keptwidths_ = keptwidths;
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
    std::vector<std::string> pendingkept_;  // the kept values of the rows given to write()
    std::string padded_;
    std::vector<std::uint32_t> keptwidths_;  // bytes of each kept column in a row
    std::string withkept_;                   // rows with their kept columns, to be written
};

}  // namespace

std::unique_ptr<tablewriter> makefitswriter(tablesystem system, const tablesettings& settings) {
    return std::make_unique<fitswriter>(system, settings);
}

}  // namespace quorvel
