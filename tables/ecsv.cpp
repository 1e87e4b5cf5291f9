/*
 * Formats a result table as comma-separated ECSV on top of textwriter, whose columns, settings and
 * line_ buffer it uses. header() writes the column descriptions as YAML inside # lines, then one
 * plain line of names; cell() appends one value at a time to line_. The datatype list and the
 * names line both give the result columns first and the kept input columns after them, an
 * agreement that ecsvreader checks before it accepts a table.
 */
#include "tables/ecsv.h"

#include <ostream>
#include <string>
#include <string_view>

#include "tables/textwriter.h"

namespace quorvel {

namespace {

// Doubling the quote is the one escape a single-quoted YAML scalar has; backslashes, colons and
// braces stand as they are. O'Neil becomes 'O''Neil'.
std::string yamlquoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// A column name in the names line: in double quotes (each quote doubled) when it holds
// a comma, a quote or a blank at an end.
std::string csvname(std::string_view name) {
    if (name.find_first_of(",\"") == std::string_view::npos &&
        (name.empty() || (name.front() != ' ' && name.back() != ' ')))
        return std::string(name);
    std::string out = "\"";
    for (char ch : name) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

class ecsvwriter : public textwriter {
  public:
    using textwriter::textwriter;

  private:
    void header(std::ostream& o) const override {
        o << "# %ECSV 1.0\n# ---\n# delimiter: ','\n# datatype:\n";
        for (const auto& c : columns()) {
            o << "# - {name: " << c.name;
            if (const std::string unit = resultunit(c, unitsyntax::astropy); !unit.empty())
                o << ", unit: " << yamlquoted(unit);
            // The name is tested before c.text, so WarningFlags is int32 whatever its text flag
            // says.
            o << ", datatype: "
              << (c.name == "WarningFlags" ? "int32"
                  : c.text                 ? "string"
                                           : "float64");
            if (!c.description.empty()) o << ", description: " << yamlquoted(c.description);
            if (!c.ucd.empty()) o << ", meta: {ucd: " << yamlquoted(c.ucd) << "}";
            o << "}\n";
        }
        for (const auto& k : keptcolumns()) {
            // Kept names come from the input table and may hold YAML syntax such as a comma or
            // colon, so they are quoted, unlike the result names above.
            o << "# - {name: " << yamlquoted(k.name);
            if (!k.unit.empty()) o << ", unit: " << yamlquoted(k.unit);
            o << ", datatype: "
              << (k.type == keptcolumn::kind::text      ? "string"
                  : k.type == keptcolumn::kind::integer ? "int64"
                  : k.type == keptcolumn::kind::single  ? "float32"
                                                        : "float64");
            o << ", description: 'Column of the input table'";
            if (!k.ucd.empty()) o << ", meta: {ucd: " << yamlquoted(k.ucd) << "}";
            o << "}\n";
        }
        if (!settings().values.empty()) {
            o << "# meta: !!omap\n";
            for (const auto& [name, value] : settings().values) {
                // Quoting makes each value a YAML string: a setting of 10 reads back as text, not
                // as a number.
                o << "# - {" << name << ": " << yamlquoted(value) << "}\n";
            }
        }
        o << "# schema: astropy-2.0\n";
        for (std::size_t c = 0; c < columns().size(); ++c) o << (c ? "," : "") << columns()[c].name;
        // Each kept name brings its own comma, so at least one result column must precede them.
        for (const auto& k : keptcolumns()) o << ',' << csvname(k.name);
        o << '\n';
    }
    // A text holding a comma or a quote, or with a blank at an end, in double quotes (each
    // quote of its own doubled).
    void cell(const std::string& value, bool text, bool first) override {
        if (!first) line_ += ',';
        // Blanks at an end need the quotes because ecsvreader trims unquoted fields. The value 5"
        // x is written as "5"" x"; an empty text stays bare, and testing for it first keeps
        // front() and back() valid.
        if (text && !value.empty() &&
            (value.find_first_of(",\"") != std::string::npos || value.front() == ' ' ||
             value.back() == ' ')) {
            line_ += '"';
            for (char ch : value) {
                if (ch == '"') line_ += '"';
                line_ += ch;
            }
            line_ += '"';
        } else {
            line_ += value;
        }
    }
};

}  // namespace

std::unique_ptr<tablewriter> makeecsvwriter(tablesystem system, const tablesettings& settings) {
    return std::make_unique<ecsvwriter>(system, settings);
}

}  // namespace quorvel
