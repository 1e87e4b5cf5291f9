#include "tools/toolfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "common/batchio.h"

namespace quorvel {

namespace {

std::string reason(int err, const char* fallback) {
    return err != 0 ? std::string(std::strerror(err)) : std::string(fallback);
}

// Bytes read from an input at a time, and written to an output at a time.
constexpr std::size_t readblock = 64 * 1024;
constexpr std::size_t writeblock = 64 * 1024;

std::string quoted(const std::filesystem::path& file) {
    return "\"" + file.string() + "\"";
}

}  // namespace

bool fileexists(const std::filesystem::path& name) {
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) return false;
    std::ifstream in(name, std::ios::binary);
    return in.is_open();
}

bool isplainfilename(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

std::string fourdigits(std::int64_t n) {
    std::string text = std::to_string(n);
    if (n >= 0 && text.size() < 4) text.insert(0, 4 - text.size(), '0');
    return text;
}

std::string formatgeneral(long double value, int digits) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0.0L) return "0";
    if (digits < 1) digits = 1;
    if (digits > 18) digits = 18;

    // d.ddd...e±XX, rounded to `digits` significant digits.
    char buffer[64];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::scientific, digits - 1);
    std::string_view text(buffer, static_cast<std::size_t>(res.ptr - buffer));
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t e = text.find('e');
    std::string mantissa;
    for (const char c : text.substr(0, e)) {
        if (c != '.') mantissa.push_back(c);
    }
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    std::string_view exptext = text.substr(e + 1);
    const bool negexp = exptext.front() == '-';
    if (exptext.front() == '+' || exptext.front() == '-') exptext.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exptext.data(), exptext.data() + exptext.size(), exponent);
    if (negexp) exponent = -exponent;

    std::string out = negative ? "-" : "";
    if (exponent >= -5 && exponent < digits) {
        if (exponent >= 0) {
            const auto intdigits = static_cast<std::size_t>(exponent) + 1;
            if (mantissa.size() <= intdigits) {
                out += mantissa;
                out.append(intdigits - mantissa.size(), '0');
            } else {
                out += mantissa.substr(0, intdigits);
                out += '.';
                out += mantissa.substr(intdigits);
            }
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += mantissa;
        }
    } else {
        out += mantissa.front();
        if (mantissa.size() > 1) {
            out += '.';
            out += mantissa.substr(1);
        }
        out += exponent < 0 ? "E-" : "E+";
        out += std::to_string(exponent < 0 ? -exponent : exponent);
    }
    return out;
}

std::string counted(std::int64_t n, std::string_view noun) {
    return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

std::string_view linefield(std::string_view line, int k) {
    std::size_t start = 0;
    for (int i = 1; i < k; ++i) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) return {};
        start = comma + 1;
    }
    const std::size_t end = line.find(',', start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string_view trimblanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string lineendof(const std::filesystem::path& file) {
    toolreader in;
    std::string error, first;
    if (!in.open(file, error) || !in.next(first)) return "\n";
    return in.ending() == "\r\n" ? "\r\n" : "\n";
}

bool confirmchanges(const toolconfirm& confirm, const toolchanges& changes, std::string& error) {
    if (!confirm || changes.empty() || confirm(changes)) return true;
    const std::size_t files = changes.replaced.size() + changes.appended.size();
    const auto& one = changes.replaced.empty() ? changes.appended : changes.replaced;
    error = files == 1
                ? "Nothing was written: " + quoted(one.front()) + " is as it was"
                : "Nothing was written: the " + std::to_string(files) + " files are as they were";
    return false;
}

bool checkoutput(const std::filesystem::path& file, const std::vector<toolinput>& inputs,
                 std::string& error) {
    const fileid out = fileidofpath(file.string());
    const std::string temporary = temporaryfor(file.string());
    const fileid temp = fileidofpath(temporary);
    for (const toolinput& input : inputs) {
        if (out.same(input.id)) {
            error = "The output file " + quoted(file) + " is the input file " + quoted(input.name) +
                    "; choose another output file";
            return false;
        }
        if (temp.same(input.id)) {
            error = "The input file " + quoted(input.name) + " is in the way of the output file " +
                    quoted(file) + ": its name is that of the output's temporary file \"" +
                    temporary + "\"; rename the input";
            return false;
        }
    }
    return true;
}

toolreader::~toolreader() {
    closefd();
}

void toolreader::closefd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool toolreader::open(const std::filesystem::path& file, std::string& error) {
    closefd();
    file_ = file;
    id_ = {};
    linenumber_ = 0;
    failed_ = false;
    atend_ = false;
    firstcrlf_ = false;
    errno_ = 0;
    begin_ = end_ = 0;
    bufferoffset_ = 0;
    ending_.clear();
    do {
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        const int err = errno;
        error = "Cannot open " + quoted(file) + ": " +
                (err == EISDIR ? std::string("it is a folder, not a file")
                               : reason(err, "cannot be opened"));
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        closefd();
        error = "Cannot open " + quoted(file) + ": it is a folder, not a file";
        return false;
    }
    id_ = fileidof(fd_);
    buffer_.resize(readblock);
    return true;
}

bool toolreader::fill() {
    if (failed_ || atend_ || fd_ < 0) return false;
    bufferoffset_ += static_cast<std::int64_t>(end_);
    begin_ = end_ = 0;
    ssize_t n;
    do {
        n = ::read(fd_, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        failed_ = true;
        errno_ = errno;
        return false;
    }
    if (n == 0) {
        atend_ = true;
        return false;
    }
    end_ = static_cast<std::size_t>(n);
    return true;
}

bool toolreader::next(std::string& line) {
    line.clear();
    ending_.clear();
    bool any = false;
    for (;;) {
        if (begin_ == end_ && !fill()) break;
        any = true;
        const char* const start = buffer_.data() + begin_;
        const char* const stop = buffer_.data() + end_;
        const char* const eol =
            std::find_if(start, stop, [](char c) { return c == '\n' || c == '\r'; });
        line.append(start, eol);
        if (eol == stop) {
            begin_ = end_;
            continue;
        }
        begin_ = static_cast<std::size_t>(eol - buffer_.data()) + 1;
        if (*eol == '\n') {
            ending_ = "\n";
            break;
        }
        // CR LF is one line end; a CR followed by anything else ends the line alone.
        if (begin_ == end_) fill();
        if (begin_ < end_ && buffer_[begin_] == '\n') {
            ++begin_;
            ending_ = "\r\n";
        } else {
            ending_ = "\r";
        }
        break;
    }
    if (failed_ || !any) return false;
    if (++linenumber_ == 1) firstcrlf_ = ending_ == "\r\n";
    return true;
}

bool toolreader::readerror(std::string& error) const {
    if (!failed_) return false;
    error = "Cannot read " + quoted(file_) + " after line " + std::to_string(linenumber_) + ": " +
            reason(errno_, "read error");
    return true;
}

bool toolreader::rewind(std::int64_t pos, std::int64_t linenumber) {
    if (fd_ < 0 || ::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) return false;
    bufferoffset_ = pos;
    begin_ = end_ = 0;
    atend_ = false;
    failed_ = false;
    linenumber_ = linenumber;
    return true;
}

bool toolwriter::create(const std::filesystem::path& file, const std::vector<toolinput>& inputs,
                        std::string& error) {
    return open(file, inputs, false, error);
}

bool toolwriter::append(const std::filesystem::path& file, const std::vector<toolinput>& inputs,
                        std::string& error) {
    return open(file, inputs, true, error);
}

bool toolwriter::open(const std::filesystem::path& file, const std::vector<toolinput>& inputs,
                      bool keep, std::string& error) {
    abandon();
    file_ = file;
    if (!checkoutput(file, inputs, error)) return false;
    const fileid first = inputs.empty() ? fileid{} : inputs.front().id;
    switch (out_.open(file.string(), first, error)) {
        case outputopened::ok:
            break;
        case outputopened::sameasinput:
            error = "The output file " + quoted(file) + " is the input file " +
                    quoted(inputs.front().name) + "; choose another output file";
            return false;
        case outputopened::busy:
        case outputopened::failed:
            return false;
    }
    replaces_ = out_.replaces();
    // The present bytes first, so that the result is the file with the lines added.
    std::uint64_t copied = 0;
    char last = '\n';
    if (keep && replaces_) {
        errno = 0;
        if (!out_.copyreplaced(copied, last)) {
            const int err = errno;
            out_.abandon();
            error = "Cannot append to " + quoted(file) + ": " + reason(err, "read error");
            return false;
        }
    }
    return true;
}

bool toolwriter::writeline(std::string_view line, std::string_view eol, std::string& error) {
    buffer_.append(line).append(eol);
    return buffer_.size() < writeblock || flush(error);
}

bool toolwriter::flush(std::string& error) {
    if (buffer_.empty()) return true;
    if (!out_.isopen()) return failure(error, EBADF);
    if (!writeall(out_.fd(), buffer_.data(), buffer_.size())) return failure(error, errno);
    buffer_.clear();
    return true;
}

bool toolwriter::close(std::string& error) {
    if (!out_.isopen()) return true;
    if (!flush(error)) {
        abandon();
        return false;
    }
    if (!out_.commit(error)) {
        abandon();
        return false;
    }
    return true;
}

void toolwriter::abandon() {
    buffer_.clear();
    out_.abandon();
    replaces_ = false;
}

bool toolwriter::failure(std::string& error, int err) {
    error = "Cannot write to " + quoted(file_) + ": " + reason(err, "write error");
    return false;
}

}  // namespace quorvel
