#include "tables/csvtable.h"

#include <limits>
#include <system_error>

#include "common/numbers.h"

namespace quorvel {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double pandasnumber(std::string_view f) {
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

bool csvheader(std::string_view d, bool complete, std::vector<std::string>& fields,
               std::size_t& end) {
    csvreader reader(d);
    std::string text;
    std::vector<std::uint64_t> ends;
    std::size_t line = 0;
    bool found = false;
    try {
        found = reader.record(text, ends, line);
    } catch (const std::invalid_argument&) {
        if (complete) throw;
        return false;  // a quoted field goes on beyond the bytes
    }
    if (!found) return false;
    // Without a line end after it the header may go on beyond these bytes.
    end = reader.position();
    if (!complete && (end == 0 || (d[end - 1] != '\n' && d[end - 1] != '\r'))) return false;
    fields.clear();
    std::size_t b = 0;
    for (const auto e : ends) {
        fields.emplace_back(text.data() + b, e - b);
        b = e;
    }
    return true;
}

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

void writecolumns(const std::string& path, const std::vector<std::string>& names,
                  const std::vector<csvcolumn>& cols, std::size_t n, bool append,
                  const fileid& input, const std::string& inputname,
                  const std::function<void()>& check) {
    csvoutput file;
    const bool appended = file.open(path, input, inputname, append, check);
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
        if (i % 4096 == 4095 && check) check();
    }
    file.finish();
}

}  // namespace quorvel
