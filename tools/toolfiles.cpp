#include "tools/toolfiles.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace quorvel {

namespace {

std::string reason(int err, const char* fallback) {
    return err != 0 ? std::string(std::strerror(err)) : std::string(fallback);
}

}  // namespace

bool fileexists(const std::filesystem::path& name) {
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) return false;
    std::ifstream in(name, std::ios::binary);
    return in.is_open();
}

bool samefile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return !ec && same;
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

bool toolreader::open(const std::filesystem::path& file, std::string& error) {
    file_ = file;
    linenumber_ = 0;
    failed_ = false;
    errno_ = 0;
    ending_.clear();
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        error = "Cannot open \"" + file.string() + "\": it is a folder, not a file";
        return false;
    }
    errno = 0;
    in_.open(file, std::ios::binary);
    if (!in_.is_open()) {
        error = "Cannot open \"" + file.string() + "\": " + reason(errno, "cannot be opened");
        return false;
    }
    return true;
}

bool toolreader::next(std::string& line) {
    if (failed_ || !in_.is_open()) return false;
    constexpr int eof = std::char_traits<char>::eof();
    std::streambuf* const buffer = in_.rdbuf();
    line.clear();
    ending_.clear();
    bool any = false;
    errno = 0;
    try {
        for (;;) {
            const int c = buffer->sbumpc();
            if (c == eof) break;
            any = true;
            if (c == '\n') {
                ending_ = "\n";
                break;
            }
            if (c == '\r') {
                // CR LF is one line end; a CR followed by anything else ends the line alone.
                if (buffer->sgetc() == '\n') {
                    buffer->sbumpc();
                    ending_ = "\r\n";
                } else {
                    ending_ = "\r";
                }
                break;
            }
            line.push_back(static_cast<char>(c));
        }
    } catch (...) {
        failed_ = true;
        errno_ = errno;
        return false;
    }
    if (!any) return false;
    ++linenumber_;
    return true;
}

bool toolreader::readerror(std::string& error) const {
    if (!failed_) return false;
    error = "Cannot read \"" + file_.string() + "\" after line " + std::to_string(linenumber_) +
            ": " + reason(errno_, "read error");
    return true;
}

std::streampos toolreader::position() {
    return in_.tellg();
}

bool toolreader::rewind(std::streampos pos, std::int64_t linenumber) {
    in_.clear();
    in_.seekg(pos);
    linenumber_ = linenumber;
    return !in_.fail();
}

bool toolwriter::create(const std::filesystem::path& file, std::string& error) {
    file_ = file;
    errno = 0;
    out_.open(file, std::ios::binary | std::ios::trunc);
    return out_.is_open() || failure(error, "Cannot create");
}

bool toolwriter::append(const std::filesystem::path& file, std::string& error) {
    file_ = file;
    errno = 0;
    out_.open(file, std::ios::binary | std::ios::app);
    return out_.is_open() || failure(error, "Cannot open for appending");
}

bool toolwriter::writeline(std::string_view line, std::string_view eol, std::string& error) {
    errno = 0;
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.write(eol.data(), static_cast<std::streamsize>(eol.size()));
    return static_cast<bool>(out_) || failure(error, "Cannot write to");
}

bool toolwriter::close(std::string& error) {
    if (!out_.is_open()) return true;
    errno = 0;
    out_.close();
    return !out_.fail() || failure(error, "Cannot write to");
}

bool toolwriter::failure(std::string& error, const char* what) {
    error = std::string(what) + " \"" + file_.string() + "\": " + reason(errno, "write error");
    return false;
}

}  // namespace quorvel
