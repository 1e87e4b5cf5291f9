#include "common/records.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/batchio.h"
#include "common/linesplit.h"
#include "common/numbers.h"

namespace quorvel {

double resultnumber(std::string_view field) {
    const std::string_view t = trimmed(field);
    if (t.empty() || t == "NA") return std::numeric_limits<double>::quiet_NaN();
    // The fixed-point texts of a result line, quickly and correctly rounded.
    if (const auto plain = plaindecimal(t)) return *plain;
    double quick = 0.0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), quick, std::chars_format::fixed);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return quick;
    const auto v = parsenumber(t);
    return v ? static_cast<double>(*v) : std::numeric_limits<double>::quiet_NaN();
}

void appendtableline(const row& fields, std::vector<char>& data) {
    for (std::size_t k = 0; k < fields.field.size(); ++k) {
        const std::string& f = fields.field[k];
        if (k > 0) data.push_back(',');
        if (k == 0 && !f.empty() && f[0] == '#') data.push_back(' ');
        data.insert(data.end(), f.begin(), f.end());
    }
    data.push_back('\n');
}

void tablereader::appendlines(const tablechunk& chunk, std::vector<char>& data) const {
    for (std::size_t k = 0; k < chunk.rows; ++k) appendline(chunk, k, data);
}

void tablereader::appendline(const tablechunk& chunk, std::size_t k,
                             std::vector<char>& data) const {
    thread_local row fields;
    decode(chunk, k, fields);
    appendtableline(fields, data);
}

namespace {

std::string_view trimmedname(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

}  // namespace

std::string_view keptnumbertext(std::string_view value, keptcolumn::kind type) {
    std::string_view t = trimmedname(value);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const char* const end = t.data() + t.size();
    if (type == keptcolumn::kind::integer) {
        std::int64_t x = 0;
        const auto r = std::from_chars(t.data(), end, x);
        return r.ec == std::errc() && r.ptr == end ? t : std::string_view();
    }
    double x = 0.0;
    const auto r = std::from_chars(t.data(), end, x);
    // A value beyond the range of a double is a number too (an infinity in a FITS file).
    return (r.ec == std::errc() || r.ec == std::errc::result_out_of_range) && r.ptr == end
               ? t
               : std::string_view();
}

bool keepchoiceof(std::string_view text, keepchoice& choice, std::string& error) {
    choice = keepchoice{};
    const std::string_view t = trimmedname(text);
    if (iequal(t, "none")) return true;
    if (iequal(t, "all")) {
        choice.how = keepchoice::mode::all;
        return true;
    }
    choice.how = keepchoice::mode::list;
    for (std::size_t at = 0;;) {
        const std::size_t comma = t.find(',', at);
        const std::string_view name =
            trimmedname(t.substr(at, comma == std::string_view::npos ? t.npos : comma - at));
        if (name.empty()) {
            error = "--keep-columns takes none, all or a list of column names (NAME,NAME,...)";
            return false;
        }
        choice.names.emplace_back(name);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return true;
}

bool keptcolumnsof(const std::vector<std::string>& names, const std::vector<bool>& used,
                   const std::vector<bool>& keepable, const keepchoice& choice,
                   const std::string& what, std::vector<std::size_t>& kept, std::string& error) {
    kept.clear();
    const auto flag = [](const std::vector<bool>& v, std::size_t c) {
        return c < v.size() && v[c];
    };
    if (choice.how == keepchoice::mode::none) return true;
    if (choice.how == keepchoice::mode::all) {
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (!flag(used, c) && flag(keepable, c)) kept.push_back(c);
        }
        return true;
    }
    std::vector<bool> chosen(names.size(), false);
    for (const std::string& wanted : choice.names) {
        std::size_t c = 0;
        while (c < names.size() && !iequal(trimmedname(names[c]), wanted)) ++c;
        if (c == names.size()) {
            std::string seen;
            for (const auto& n : names) {
                if (!seen.empty()) seen += ", ";
                seen += n;
            }
            error = "--keep-columns: " + what + " has no column \"";
            error += wanted;
            error += "\" (its columns: " + seen + ")";
            return false;
        }
        if (!flag(keepable, c)) {
            error = "--keep-columns: column \"" + names[c] + "\" of " + what +
                    " cannot be kept (it holds no single number or text per row)";
            return false;
        }
        chosen[c] = true;
    }
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (chosen[c]) kept.push_back(c);
    }
    return true;
}

bool tablereader::choosekept(const std::vector<std::string>& names, const std::vector<bool>& used,
                             const std::vector<bool>& keepable, const keepchoice& choice,
                             const std::string& what, std::vector<std::size_t>& kept,
                             std::string& error) {
    if (!keptcolumnsof(names, used, keepable, choice, what, kept, error)) return false;
    if (choice.how == keepchoice::mode::none) return true;
    std::string line = "  kept in the result table:";
    for (std::size_t k = 0; k < kept.size(); ++k) line += (k ? ", " : " ") + names[kept[k]];
    if (kept.empty()) line += " no column";
    messages_.push_back(line);
    if (choice.how == keepchoice::mode::all) {
        std::string skipped;
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (!(c < used.size() && used[c]) && !(c < keepable.size() && keepable[c]))
                skipped += (skipped.empty() ? " " : ", ") + names[c];
        }
        if (!skipped.empty())
            messages_.push_back("  not kept (not one number or text per row):" + skipped);
    }
    return true;
}

void keptnames(const std::vector<std::string>& resultnames, std::vector<keptcolumn>& kept) {
    std::vector<std::string> taken = resultnames;
    for (keptcolumn& k : kept) {
        const auto clashes = [&] {
            return std::any_of(taken.begin(), taken.end(),
                               [&](const std::string& n) { return iequal(n, k.name); });
        };
        while (clashes()) k.name = "in_" + k.name;
        taken.push_back(k.name);
    }
}

bool tablereader::takefile(int fd, const std::string& path, struct stat& st, std::string& error) {
    if (::fstat(fd, &st) != 0) {
        error = "Cannot read \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    id_ = fileidof(st);
    return true;
}

tablewriter::~tablewriter() = default;

bool tablewriter::attach(outputfile& output) {
    if (!accepts(output)) return false;
    out_ = &output;
    return true;
}

bool tablewriter::adopt(std::unique_ptr<outputfile> output) {
    own_ = std::move(output);
    return attach(*own_);
}

bool tablewriter::finish() {
    if (!out_ || finished_) return error_.empty();
    finished_ = true;
    if (!complete()) return false;
    if (own_ && !own_->commit(error_)) return false;
    return true;
}

const std::string& tablewriter::outputname() const {
    static const std::string none;
    return out_ ? out_->name() : none;
}

bool tablewriter::put(std::string_view bytes) {
    if (!out_ || !out_->isopen()) {
        error_ = "Cannot write to \"" + outputname() + "\": the output is not open";
        return false;
    }
    if (writeall(out_->fd(), bytes.data(), bytes.size())) return true;
    error_ = "Cannot write to \"" + outputname() + "\": " + std::strerror(errno);
    return false;
}

std::uint32_t warningbits(std::string_view text, const std::vector<std::string>& texts) {
    std::uint32_t bits = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t best = texts.size(), bestlength = 0;
        for (std::size_t k = 0; k < texts.size() && k < 32; ++k) {
            const std::string& t = texts[k];
            if (!t.empty() && t[0] == text[at] && t.size() > bestlength &&
                text.compare(at, t.size(), t) == 0) {
                best = k;
                bestlength = t.size();
            }
        }
        if (best == texts.size()) {
            ++at;
            continue;
        }
        bits |= std::uint32_t{1} << best;
        at += bestlength;
    }
    return bits;
}

void validtext(std::string_view t, bool asciionly, std::string& out) {
    out.clear();
    if (std::all_of(t.begin(), t.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.assign(t);
        return;
    }
    out.reserve(t.size());
    for (std::size_t k = 0; k < t.size();) {
        const auto c = static_cast<unsigned char>(t[k]);
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        bool valid = length != 0 && k + length <= t.size() && !(asciionly && length > 1);
        for (std::size_t j = 1; valid && j < length; ++j) {
            valid = (static_cast<unsigned char>(t[k + j]) & 0xC0) == 0x80;
        }
        if (!valid) {
            out += '?';
            ++k;
            continue;
        }
        out.append(t.substr(k, length));
        k += length;
    }
}

// ---------------------------------------------------------------------------------------
// Binary result rows.

namespace {

// Writes a value as big-endian bytes at `out`; the position after them.
template <typename T>
char* putbigendian(char* out, T value) {
    value = bigendianbits(value);
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

// Cuts a result line into its fields one after the other, as splitline does, and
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

// The text of a text field (a region "NA" empty), blanks at its ends removed, with the
// bytes that are not UTF-8 replaced (validtext, into `scratch`).
std::string_view utf8text(std::string_view field, binarylayout::kind kind, std::string& scratch) {
    std::string_view t = trimmed(field);
    if (kind == binarylayout::kind::region && t == "NA") return {};
    if (!std::all_of(t.begin(), t.end(),
                     [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        validtext(t, false, scratch);
        t = scratch;
    }
    return t;
}

}  // namespace

void padrows(std::string_view rows, std::size_t count, const binarylayout& from,
             const binarylayout& to, char* out) {
    const char* in = rows.data();
    char* o = out;
    for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t c = 0; c < from.widths.size(); ++c) {
            const std::size_t a = from.widths[c], b = to.widths[c];
            std::memcpy(o, in, a);
            std::memset(o + a, '\0', b - a);
            in += a;
            o += b;
        }
        std::memcpy(o, in, 4);  // the warning bits
        in += 4;
        o += 4;
    }
}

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
    const std::string_view t = utf8text(field, kind, scratch_);
    if (t.size() > layout_.widths[column_]) widen(column_, t.size());
    const std::size_t width = layout_.widths[column_];
    char* out = rows_->data() + row_ + at_;
    if (!t.empty()) std::memcpy(out, t.data(), t.size());  // an empty view may be null
    std::memset(out + t.size(), '\0', width - t.size());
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

}  // namespace quorvel
