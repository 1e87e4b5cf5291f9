#include "common/linesplit.h"

#include <stdexcept>

namespace quorvel {

std::size_t quotedfieldend(std::string_view line, std::size_t at, splitmode mode) {
    const std::size_t n = line.size();
    if (mode == splitmode::pandas) return pandasquotedend(line, at);
    if (mode == splitmode::grid) {
        // Up to the quote that is not doubled, then on to the next comma.
        std::size_t p = at + 1;
        while (p < n) {
            if (line[p] != '"') {
                ++p;
            } else if (p + 1 < n && line[p + 1] == '"') {
                p += 2;
            } else {
                const std::size_t comma = line.find(',', p + 1);
                return comma == std::string_view::npos ? n : comma;
            }
        }
        return n;
    }
    // starfile: the character after a later quote is taken at once, and a comma taken so
    // ends the field.
    for (std::size_t p = at + 1; p < n;) {
        if (line[p++] != '"') continue;
        if (p == n) break;
        if (line[p++] == ',') return p - 1;
    }
    return n;
}

std::size_t pandasquotedend(std::string_view text, std::size_t at, const fieldstops& stops) {
    // Up to the quote that is not doubled (none: the quote is open at the end of the text),
    // then on to the next stop.
    const std::size_t n = text.size();
    for (std::size_t p = at + 1;;) {
        const std::size_t q = text.find('"', p);
        if (q == std::string_view::npos) return std::string_view::npos;
        if (q + 1 < n && text[q + 1] == '"') {
            p = q + 2;
        } else {
            return pandasfieldend(text, q + 1, stops);
        }
    }
}

std::string_view fieldtext(std::string_view field, std::string& scratch, splitmode mode) {
    if (mode == splitmode::tabs || field.empty() || field.front() != '"') return field;
    field.remove_prefix(1);
    if (mode == splitmode::grid || mode == splitmode::pandas) {
        scratch.clear();
        for (std::size_t k = 0; k < field.size(); ++k) {
            if (field[k] != '"') {
                scratch += field[k];
            } else if (k + 1 < field.size() && field[k + 1] == '"') {
                scratch += '"';
                ++k;
            } else {
                scratch.append(field.substr(k + 1));  // after the closing quote, as it is
                break;
            }
        }
        return scratch;
    }
    if (!field.empty() && field.back() == '"') field.remove_suffix(1);
    if (field.find("\"\"") == std::string_view::npos) return field;
    scratch.clear();
    for (std::size_t k = 0; k < field.size(); ++k) {
        scratch += field[k];
        if (field[k] == '"' && k + 1 < field.size() && field[k + 1] == '"') ++k;
    }
    return scratch;
}

void splitline(std::string_view line, std::vector<std::string_view>& fields, splitmode mode) {
    fields.clear();
    const char separator = mode == splitmode::tabs ? '\t' : ',';
    for (std::size_t at = 0;;) {
        const std::size_t end = fieldend(line, at, mode);
        fields.push_back(line.substr(at, end - at));
        // The end of the line, or in pandas mode of the record ("#" or a line end).
        if (end >= line.size() || line[end] != separator) break;
        at = end + 1;
    }
}

void splitstarline(std::string_view line, row& fields) {
    for (auto& f : fields.field) f.clear();
    for (std::size_t at = 0, k = 0; k < fields.field.size(); ++k) {
        const std::size_t end = fieldend(line, at);
        fields.field[k].assign(line.substr(at, end - at));
        if (end >= line.size()) break;
        at = end + 1;
    }
}

namespace {

// The field stops of recordreader by its rules: "#" only with pandas' comments, CR only
// with its line ends.
constexpr fieldstops ruledstops(bool hash, bool cr) {
    fieldstops t = pandasstops;
    t[static_cast<unsigned char>('#')] = hash;
    t[static_cast<unsigned char>('\r')] = cr;
    return t;
}
constexpr fieldstops commanlstops = ruledstops(false, false);
constexpr fieldstops commacrnlstops = ruledstops(false, true);
constexpr fieldstops commahashnlstops = ruledstops(true, false);

}  // namespace

recordreader::recordreader(std::string_view data, const recordrules& rules)
    : d_(data),
      stops_(rules.linecomments ? (rules.lfonly ? &commanlstops : &commacrnlstops)
                                : (rules.lfonly ? &commahashnlstops : &pandasstops)),
      lfonly_(rules.lfonly) {
    if (rules.bom && data.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
}

void recordreader::quotedfield(std::string_view field, std::string& text) {
    text.append(fieldtext(field, scratch_, splitmode::pandas));
    // The field has no line end after its closing quote.
    for (std::size_t k = 0; k < field.size(); ++k) {
        if (field[k] == '\n' ||
            (field[k] == '\r' && !lfonly_ && (k + 1 == field.size() || field[k + 1] != '\n'))) {
            ++line_;
        }
    }
}

void recordreader::openquote(std::size_t line) {
    throw std::invalid_argument("line " + std::to_string(line) +
                                ": the data end inside a quoted field");
}

}  // namespace quorvel
