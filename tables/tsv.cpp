#include "tables/tsv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <utility>

#include "common/linesplit.h"
#include "common/numbers.h"
#include "tables/textwriter.h"

namespace quorvel {

// ---------------------------------------------------------------------------------------
// Tab-separated text.

namespace {

class tsvreader : public tablereader, public recordsizes {
  public:
    ~tsvreader() override {
        if (fd_ >= 0) ::close(fd_);
    }

    // Reads the header of the table open at fd (named path).
    bool open(int fd, const std::string& path, tablesystem system, const std::string& columnsoption,
              std::string& error) {
        path_ = path;
        fd_ = fd;
        struct stat st {};
        if (!takefile(fd_, path, st, error)) return false;
        if (S_ISREG(st.st_mode)) total_ = static_cast<std::uint64_t>(st.st_size);
        // The header: the first line that is neither a comment nor blank.
        std::string line;
        bool found = false;
        while (readline(line)) {
            if (line.empty() || line[0] == '#' || trimmed(line).empty()) continue;
            found = true;
            break;
        }
        if (failed_) {
            error = "Cannot read \"" + path + "\": " + std::strerror(readerrno_);
            return false;
        }
        if (!found) {
            error = "Tab-separated table \"" + path + "\": no header line";
            return false;
        }
        std::vector<std::string> names;
        split(line, names);
        for (auto& n : names) n = std::string(trimmed(n));
        // A VizieR table gives a units line and a line of dashes after the names.
        std::vector<std::pair<std::string, std::uint64_t>> ahead;
        for (int k = 0; k < 2 && readline(line); ++k) ahead.emplace_back(line, linebytes_);
        auto dashes = [](const std::string& text) {
            return !trimmed(text).empty() && text.find_first_not_of("- \t") == std::string::npos;
        };
        std::size_t skip = 0;
        std::vector<std::string> units;
        if (ahead.size() >= 1 && dashes(ahead[0].first)) skip = 1;
        if (ahead.size() >= 2 && dashes(ahead[1].first)) {
            skip = 2;
            split(ahead[0].first, units);
        }
        if (!mapcolumns(names, units, system, columnsoption, "tab-separated table \"" + path + "\"",
                        map_, messages_, error))
            return false;
        cells_.resize(names.size());
        for (std::size_t k = skip; k < ahead.size(); ++k) pending_.push_back(ahead[k]);
        return true;
    }

    bool next(row& fields) override {
        std::string line;
        for (;;) {
            if (!pending_.empty()) {
                line = std::move(pending_.front().first);
                lastrecord_ = pending_.front().second;
                pending_.erase(pending_.begin());
            } else if (!readline(line)) {
                if (failed_) error_ = "Cannot read \"" + path_ + "\": " + std::strerror(readerrno_);
                return false;
            } else {
                lastrecord_ = linebytes_;
            }
            if (!line.empty() && line[0] == '#') continue;
            if (trimmed(line).empty()) continue;
            break;
        }
        split(line, parts_);
        for (std::size_t c = 0; c < cells_.size(); ++c) {
            if (map_.used[c]) cells_[c] = c < parts_.size() ? parts_[c] : std::string();
        }
        map_.fill(cells_, fields);
        ++rows_;
        return true;
    }

    std::uint64_t recordbytes() const override { return lastrecord_; }

  private:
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
    // The fields of a line cut at its tabs (splitline, tabs mode).
    void split(const std::string& line, std::vector<std::string>& out) {
        splitline(line, views_, splitmode::tabs);
        out.assign(views_.begin(), views_.end());
    }

    std::string path_;
    int fd_ = -1;
    std::vector<char> buffer_;  // bytes read from the file, from at_ on not yet taken
    std::size_t at_ = 0;
    bool eof_ = false, failed_ = false;
    int readerrno_ = 0;
    std::uint64_t linebytes_ = 0, lastrecord_ = 0;
    columnmapping map_;
    std::vector<std::string> cells_, parts_;
    std::vector<std::string_view> views_;
    std::vector<std::pair<std::string, std::uint64_t>> pending_;  // lines read ahead
};

}  // namespace

std::unique_ptr<tablereader> opentsvreader(int fd, const std::string& path, tablesystem system,
                                           const std::string& columnsoption, std::string& error) {
    auto r = std::make_unique<tsvreader>();
    if (!r->open(fd, path, system, columnsoption, error)) return nullptr;
    return r;
}

// ---------------------------------------------------------------------------------------
// Result tables.

namespace {

class tsvwriter : public textwriter {
  public:
    using textwriter::textwriter;

  private:
    void header(std::ostream& o) const override {
        for (const auto& [name, value] : settings().values)
            o << "# " << name << ": " << value << '\n';
        for (const auto& c : columns()) {
            if (const std::string unit = resultunit(c, unitsyntax::cds); !unit.empty())
                o << "# unit of " << c.name << ": " << unit << '\n';
        }
        for (std::size_t c = 0; c < columns().size(); ++c)
            o << (c ? "\t" : "") << columns()[c].name;
        o << '\n';
    }
    // A tab inside a value becomes a blank.
    void cell(const std::string& value, bool text, bool first) override {
        (void)text;
        if (!first) line_ += '\t';
        for (char ch : value) line_ += ch == '\t' ? ' ' : ch;
    }
};

}  // namespace

std::unique_ptr<tablewriter> maketsvwriter(tablesystem system, const tablesettings& settings) {
    return std::make_unique<tsvwriter>(system, settings);
}

}  // namespace quorvel
