// Line splitting: the one rule set by which a line of comma-, quote- or tab-separated text is
// cut into its fields, for every reader of the program (star files, result files, table rows
// turned into star-file lines, tab-separated tables, the engines' grid tables, the comma-
// separated parts of the Dask entry).
//
// Modes:
//   starfile  The classic star-file rule. Fields are separated by commas. A field that opens
//             with a double quote keeps its commas up to a quote directly followed by a
//             comma: the character after any later quote in it is taken at once, so a
//             doubled quote never ends the field, and a quote followed by something else
//             does not close it (`"a"b,c` is one field). A quote inside a field that does
//             not open with one is an ordinary character. The cut field keeps its quotes;
//             fieldtext gives the text it stands for (the opening quote and a closing one
//             at its end removed, each doubled quote one quote). The star-file readers
//             (splitstarline) keep the first 15 fields of a line and drop the others.
//   grid      The engines' grid tables: RFC 4180 within one line. A field that opens with a
//             double quote is quoted up to a quote that is not doubled; inside it a doubled
//             quote is one quote and commas are kept; the characters after the closing
//             quote up to the next comma follow as they are. A quote inside a field that
//             does not open with one is an ordinary character. fieldtext gives the field
//             without its quotes, each doubled quote inside them one quote.
//   tabs      Tab-separated text: fields separated by tabs; quotes are ordinary characters
//             and a field is its own text.
//   pandas    Comma-separated text as pandas.read_csv(comment="#") reads it with its default
//             quoting (quotechar '"', doublequote): the grid rule over a text that may hold
//             line ends, with comments. A field that opens with a double quote is quoted up
//             to a quote that is not doubled; inside it a doubled quote is one quote, and
//             commas, "#" and line ends are kept, so that a record may span lines; the
//             characters after the closing quote up to the next comma, "#" or line end
//             follow as they are. A quote inside a field that does not open with one is an
//             ordinary character. Outside quotes a line end (LF, CR LF or CR) ends the
//             record, and so does "#", the rest of its line being a comment. fieldend gives
//             npos for a field whose quote is still open at the end of the text; fieldtext
//             is the grid one. The text is read record by record by recordreader (below),
//             which also passes over what pandas takes for no record: empty lines, lines of
//             blanks and tabs only, lines that begin with "#", and a UTF-8 byte order mark
//             at the start. Its recordrules (below) make "#" within a line and CR
//             ordinary characters, as RFC 4180 has them, for the comma-separated star
//             tables read by their header.
//
// Adding a mode: an enumerator, its case in fieldend and quotedfieldend (where a field ends)
// and in fieldtext (what it stands for); splitline then cuts a line in it. A mode whose
// records may span lines is read over the whole text, as the pandas mode is by
// recordreader: its fieldend stops at the line ends outside quotes as at separators.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/tables.h"

namespace quorvel {

enum class splitmode : unsigned char { starfile, grid, tabs, pandas };

// Where a field that opens with a double quote ends (the separator after it, or the end of
// the line; in pandas mode the comma, "#" or line end after it, or npos when its quote is
// still open at the end of the text), in a mode with quotes; fieldend calls it.
std::size_t quotedfieldend(std::string_view line, std::size_t at, splitmode mode);

// The characters that end a field of pandas mode outside quotes (true for each), by byte.
using fieldstops = std::array<bool, 256>;

// The characters that end a field of pandas mode: comma, "#", LF and CR.
inline constexpr fieldstops pandasstops = [] {
    fieldstops t{};
    t[static_cast<unsigned char>(',')] = t['\n'] = t['\r'] = t['#'] = true;
    return t;
}();

// Where a field of pandas mode that does not open with a quote ends, from `from` on: the
// first character of `stops` (comma, "#", LF or CR by default), or the end of the text. The
// reader's inner loop: one table look-up per character.
inline std::size_t pandasfieldend(std::string_view text, std::size_t from,
                                  const fieldstops& stops = pandasstops) {
    const char* d = text.data();
    const std::size_t n = text.size();
    while (from < n && !stops[static_cast<unsigned char>(d[from])]) ++from;
    return from;
}

// Where a field of pandas mode that opens with a double quote at `at` ends: the first
// character of `stops` after the quote that is not doubled, or the end of the text; npos
// when the quote is still open at the end of the text.
std::size_t pandasquotedend(std::string_view text, std::size_t at,
                            const fieldstops& stops = pandasstops);

// Where the field of `line` that starts at `at` ends: the position of the separator after it
// (a comma, or a tab in tabs mode), or the end of the line. In pandas mode `line` may be a
// whole text: the field ends at a comma, "#" or line end outside quotes, or at the end of the
// text, and npos is returned for a quote still open there.
inline std::size_t fieldend(std::string_view line, std::size_t at,
                            splitmode mode = splitmode::starfile) {
    if (mode == splitmode::pandas) {
        if (at < line.size() && line[at] == '"') return quotedfieldend(line, at, mode);
        return pandasfieldend(line, at);
    }
    if (mode == splitmode::tabs || at >= line.size() || line[at] != '"') {
        const std::size_t sep = line.find(mode == splitmode::tabs ? '\t' : ',', at);
        return sep == std::string_view::npos ? line.size() : sep;
    }
    return quotedfieldend(line, at, mode);
}

// The text a field cut by fieldend stands for (in `scratch` when it differs from the field's
// characters): starfile, a field that opens with a double quote without that quote and the one
// that closes it at its end, each doubled quote inside one quote; grid and pandas, a field
// that opens with a double quote with its quoted part taken out of the quotes, each doubled
// quote in it one quote, and what follows the closing quote as it is; any other field, and
// every field in tabs mode, as it is.
std::string_view fieldtext(std::string_view field, std::string& scratch,
                           splitmode mode = splitmode::starfile);

// Every field of a line (without its line end) as fieldend cuts them, each as the line holds
// it (quotes kept), into `fields` (replaced). A line has at least one field: an empty line
// gives one empty field, a line ending in a separator an empty last field. In pandas mode the
// fields of the record that begins the line: up to a "#" or line end outside quotes, the
// last field running to the end of the line when its quote is still open there.
void splitline(std::string_view line, std::vector<std::string_view>& fields,
               splitmode mode = splitmode::starfile);

// The 15 fields of a star-file line (without its line end) cut in starfile mode, each as the
// line holds it (quotes kept): missing fields empty, fields after the 15th dropped.
void splitstarline(std::string_view line, row& fields);

// What a reader of records in pandas mode takes otherwise than pandas does. The defaults
// are pandas' own rules; the comma-separated star tables read by their header (tables/
// csvnames.h) set all three, reading their records as RFC 4180 cuts them, with comment lines.
struct recordrules {
    // "#" begins a comment only as the first character of a line (the line is then no
    // record); anywhere else it is an ordinary character. False: "#" outside quotes ends the
    // record, the rest of its line being a comment.
    bool linecomments = false;
    // Only LF ends a line; CR is an ordinary character, also before an LF (a reader of CR LF
    // text gives it with those CRs taken out, as a line reader does). False: LF, CR LF and
    // CR end a line.
    bool lfonly = false;
    // A UTF-8 byte order mark at the start of the data is passed over. False for data that
    // do not begin a file (the records of a file read line by line after its header).
    bool bom = true;
};

// The records of a comma-separated text in pandas mode (above), one after the other: the
// reader of the Dask entry's star-file parts, which are cut at line ends, and (by its
// recordrules) of the records of a star table read by its header.
class recordreader {
  public:
    // Given: data   the text (not copied: it outlives the reader).
    //        rules  where the text is read otherwise than pandas reads it (recordrules).
    explicit recordreader(std::string_view data, const recordrules& rules = {});

    // Reads the next record: its fields, unquoted (fieldtext), are appended to text and
    // their end offsets in text to ends.
    // Returned: false at the end of the data (nothing appended); line, the line on which the
    //           record begins (counted from 1).
    // Throws std::invalid_argument naming that line when the data end inside a quoted field.
    bool record(std::string& text, std::vector<std::uint64_t>& ends, std::size_t& line) {
        if (!nextrecord()) return false;
        line = line_ + 1;
        // The text and the place in locals, which stay in registers: for the members the
        // compiler would have to assume that the appends to text change them.
        const std::string_view d = d_;
        std::size_t p = p_;
        const fieldstops& stops = *stops_;
        for (;;) {  // one field per pass
            const std::size_t end = p < d.size() && d[p] == '"' ? pandasquotedend(d, p, stops)
                                                                : pandasfieldend(d, p, stops);
            if (end == std::string_view::npos) openquote(line);
            if (p == end || d[p] != '"') {
                text.append(d.data() + p, end - p);
            } else {
                quotedfield(d.substr(p, end - p), text);
            }
            ends.push_back(text.size());
            p = end;
            if (p < d.size() && d[p] == ',') {
                ++p;
                continue;
            }
            p_ = p;
            if (p < d.size()) {
                if (d[p] == '#') {
                    restofline();
                } else {
                    lineend();
                }
            }
            return true;
        }
    }

    // Offset in the data of the next byte to read (after the last record's line end).
    std::size_t position() const { return p_; }

  private:
    // Passes over the lines that hold no record (empty, blanks and tabs only, or beginning
    // with "#"). Returned: false at the end of the data.
    bool nextrecord() {
        const std::size_t n = d_.size();
        for (;;) {
            if (p_ >= n) return false;
            const char c = d_[p_];
            if (islineend(c)) {
                lineend();
                continue;
            }
            if (c == '#') {
                restofline();
                continue;
            }
            if (c == ' ' || c == '\t') {
                std::size_t q = p_;
                while (q < n && (d_[q] == ' ' || d_[q] == '\t')) ++q;
                if (q >= n) {
                    p_ = n;
                    return false;
                }
                if (islineend(d_[q])) {
                    p_ = q;
                    lineend();
                    continue;
                }
            }
            return true;
        }
    }

    // Whether c ends a line: LF, or CR unless the rules take only LF.
    bool islineend(char c) const { return c == '\n' || (c == '\r' && !lfonly_); }

    // Steps over the line end at p_ (LF, CR LF or CR).
    void lineend() {
        if (d_[p_] == '\r' && p_ + 1 < d_.size() && d_[p_ + 1] == '\n') ++p_;
        ++p_;
        ++line_;
    }

    // Steps over the rest of the line and its end.
    void restofline() {
        while (p_ < d_.size() && !islineend(d_[p_])) ++p_;
        if (p_ < d_.size()) lineend();
    }

    // Appends the text of a field that opens with a quote (fieldtext) to text and counts
    // the line ends inside its quotes. Out of line, as openquote, to keep record's loop small.
    void quotedfield(std::string_view field, std::string& text);

    // Throws std::invalid_argument for a quote open at the end of the data, naming the line
    // on which its record begins.
    [[noreturn]] static void openquote(std::size_t line);

    std::string_view d_;
    std::size_t p_ = 0;
    std::size_t line_ = 0;     // line ends passed
    const fieldstops* stops_;  // where a field ends outside quotes (by the rules)
    bool lfonly_;              // recordrules::lfonly
    std::string scratch_;      // the text of a quoted field
};

}  // namespace quorvel
