#include "engines/csvtable.h"

#include <charconv>
#include <fstream>
#include <limits>

#include "common/datalookup.h"
#include "common/linesplit.h"
#include "engines/engineerrors.h"

namespace quorvel {

namespace {

// The fields of a line of a grid table (splitline, grid mode), each without its quotes.
std::vector<std::string> splitfields(std::string_view line) {
    std::vector<std::string_view> cut;
    splitline(line, cut, splitmode::grid);
    std::vector<std::string> fields;
    fields.reserve(cut.size());
    std::string scratch;
    for (const std::string_view f : cut)
        fields.emplace_back(fieldtext(f, scratch, splitmode::grid));
    return fields;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::size_t csvtable::column(std::string_view name) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == name) return i;
    }
    throw enginedataerror("Data file \"" + path.string() + "\" has no column \"" +
                          std::string(name) + "\"");
}

double csvtable::number(std::size_t row, std::size_t col) const {
    const std::string_view text = trimmed(rows.at(row).at(col));
    if (text.empty()) return std::numeric_limits<double>::quiet_NaN();
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw enginedataerror("Data file \"" + path.string() + "\", line " +
                              std::to_string(lines.at(row)) + ": \"" + std::string(text) +
                              "\" is not a number");
    }
    return value;
}

csvtable readcsvtable(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw enginedataerror("Data file \"" + path.string() + "\" cannot be opened");
    csvtable table;
    table.path = path;
    std::string line;
    std::size_t linenr = 0;
    while (std::getline(in, line)) {
        ++linenr;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trimmed(line).empty() || line.front() == '#') continue;
        std::vector<std::string> fields = splitfields(line);
        if (table.columns.empty()) {
            for (auto& field : fields) table.columns.emplace_back(trimmed(field));
            continue;
        }
        fields.resize(table.columns.size());
        table.rows.push_back(std::move(fields));
        table.lines.push_back(linenr);
    }
    if (table.columns.empty()) {
        throw enginedataerror("Data file \"" + path.string() + "\" has no header line");
    }
    return table;
}

csvtable readdatatable(const std::string& name) {
    const datafilelookup lookup = locatedatafile(name);
    if (!lookup.found) throw enginedataerror(missingfilemessage("Engine data file", lookup));
    return readcsvtable(lookup.path);
}

}  // namespace quorvel
