// What the readers of text star tables (ECSV, tab-separated) share: the file taken from
// the caller that opened it, read a buffer at a time and cut into lines, each with its
// bytes in the file for the progress and the record sizes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.h"
#include "common/records.h"

namespace quorvel {

class textreader : public tablereader, public recordsizes {
  public:
    ~textreader() override {
        if (fd_ >= 0) ::close(fd_);
    }

    std::uint64_t recordbytes() const override { return lastrecord_; }

    void keptvalues(const tablechunk* chunk, std::size_t k,
                    std::vector<std::string>& out) const override {
        (void)chunk, (void)k;
        out.insert(out.end(), keptrow_.begin(), keptrow_.end());
    }

  protected:
    // Takes the file open at fd (named path in the messages; closed with the reader, also
    // when this fails): its size, for a regular file, is the total of the progress. False
    // with error set when its status cannot be read.
    bool takeinput(int fd, const std::string& path, std::string& error) {
        path_ = path;
        fd_ = fd;
        struct stat st {};
        if (!takefile(fd_, path, st, error)) return false;
        if (S_ISREG(st.st_mode)) total_ = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    // The message of a read that failed (failed_).
    std::string readfailure() const {
        return "Cannot read \"" + path_ + "\": " + std::strerror(readerrno_);
    }

    // The next line, without its LF and a CR before it (linebytes_: its bytes in the file);
    // false at the end of the file or when it cannot be read (failed_).
    bool readline(std::string& line) {
        line.clear();
        std::uint64_t bytes = 0;
        for (;;) {
            if (at_ == buffer_.size()) {
                if (eof_) break;
                buffer_.resize(1 << 16);
                ssize_t r = 0;
                do {
                    r = ::read(fd_, buffer_.data(), buffer_.size());
                } while (r < 0 && errno == EINTR);
                if (r < 0) {
                    failed_ = true;
                    readerrno_ = errno;
                }
                buffer_.resize(r > 0 ? static_cast<std::size_t>(r) : 0);
                at_ = 0;
                if (r <= 0) {
                    eof_ = true;
                    break;
                }
            }
            const char* begin = buffer_.data() + at_;
            const char* end = buffer_.data() + buffer_.size();
            const auto* lf = static_cast<const char*>(
                std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
            line.append(begin, lf ? lf : end);
            const char* next = lf ? lf + 1 : end;
            bytes += static_cast<std::uint64_t>(next - begin);
            at_ = static_cast<std::size_t>(next - buffer_.data());
            if (lf) break;
        }
        if (bytes == 0) return false;
        done_ += bytes;
        linebytes_ = bytes;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

    // Chooses the kept columns (tablereader::choosekept) among `columns`, whose type the
    // reader has set (keepable: those that can be kept) and whose names are the table's.
    bool choosekeptof(std::vector<keptcolumn> columns, const std::vector<bool>& keepable,
                      const std::vector<bool>& used, const keepchoice& choice,
                      const std::string& what, std::string& error) {
        kept_.clear();
        keptindex_.clear();
        std::vector<std::string> names;
        names.reserve(columns.size());
        for (const auto& c : columns) names.push_back(c.name);
        if (!choosekept(names, used, keepable, choice, what, keptindex_, error)) return false;
        for (const std::size_t c : keptindex_) kept_.push_back(std::move(columns[c]));
        return true;
    }
    // The kept values of a row from its fields, without the blanks at their ends (a field
    // beyond the last is empty).
    void keepfields(const std::vector<std::string>& parts) {
        keptrow_.clear();
        for (const std::size_t c : keptindex_)
            keptrow_.emplace_back(c < parts.size() ? trimmed(parts[c]) : std::string_view());
    }

    std::vector<std::size_t> keptindex_;  // the columns kept, in order
    std::vector<std::string> keptrow_;    // their values in the row next() gave last
    std::string path_;
    int fd_ = -1;
    bool failed_ = false;  // a read failed (readerrno_: its errno)
    int readerrno_ = 0;
    std::uint64_t linebytes_ = 0;   // bytes of the line readline() gave last
    std::uint64_t lastrecord_ = 0;  // bytes of the record of the row next() gave last

  private:
    std::vector<char> buffer_;  // bytes read from the file, from at_ on not yet taken
    std::size_t at_ = 0;
    bool eof_ = false;
};

}  // namespace quorvel
