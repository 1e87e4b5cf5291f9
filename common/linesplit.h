// Line splitting: the one rule set by which a line of comma-, quote- or tab-separated text is
// cut into its fields, for every reader of the program (star files, result files, table rows
// turned into star-file lines, tab-separated tables, the engines' grid tables).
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
//
// Adding a mode: an enumerator, its case in quotedfieldend (where a field ends) and in
// fieldtext (what it stands for). The rule of RFC 4180 and of pandas' default reading
// (quotechar '"', doublequote, a quote opening a field only at its start) is the grid rule
// with one more case: a quoted field may hold line ends. Such a mode reports a field whose
// quote is still open at the end of the line (fieldend returning npos instead of the line's
// length), and its reader appends the next physical line, with its line end, and cuts the
// record again from the field's start; fieldtext is the grid one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/tables.h"

namespace quorvel {

enum class splitmode : unsigned char { starfile, grid, tabs };

// Where a field that opens with a double quote ends (the separator after it, or the end of
// the line), in a mode with quotes (starfile, grid); fieldend calls it.
std::size_t quotedfieldend(std::string_view line, std::size_t at, splitmode mode);

// Where the field of `line` that starts at `at` ends: the position of the separator after it
// (a comma, or a tab in tabs mode), or the end of the line.
inline std::size_t fieldend(std::string_view line, std::size_t at,
                            splitmode mode = splitmode::starfile) {
    if (mode == splitmode::tabs || at >= line.size() || line[at] != '"') {
        const std::size_t sep = line.find(mode == splitmode::tabs ? '\t' : ',', at);
        return sep == std::string_view::npos ? line.size() : sep;
    }
    return quotedfieldend(line, at, mode);
}

// The text a field cut by fieldend stands for (in `scratch` when it differs from the field's
// characters): starfile, a field that opens with a double quote without that quote and the one
// that closes it at its end, each doubled quote inside one quote; grid, a field that opens
// with a double quote with its quoted part taken out of the quotes, each doubled quote in it
// one quote, and what follows the closing quote as it is; any other field, and every field in
// tabs mode, as it is.
std::string_view fieldtext(std::string_view field, std::string& scratch,
                           splitmode mode = splitmode::starfile);

// Every field of a line (without its line end) as fieldend cuts them, each as the line holds
// it (quotes kept), into `fields` (replaced). A line has at least one field: an empty line
// gives one empty field, a line ending in a separator an empty last field.
void splitline(std::string_view line, std::vector<std::string_view>& fields,
               splitmode mode = splitmode::starfile);

// The 15 fields of a star-file line (without its line end) cut in starfile mode, each as the
// line holds it (quotes kept): missing fields empty, fields after the 15th dropped.
void splitstarline(std::string_view line, row& fields);

}  // namespace quorvel
