/*
 * Reads star tables and writes result tables whose fields are cut at tabs. Opening a table takes
 * its first line of content as the column names, looks two lines further for units and dashes, and
 * maps the columns; lines read ahead that turn out to be rows wait in pending_, from which next()
 * draws before it reads on. The mapping, the cells and the kept columns share the header's column
 * numbers. keepcolumns() belongs between the opening and the first next(), which gathers the kept
 * values along with the row. The writer supplies the header and the cells, the rest being
 * textwriter's.
 */
#include "tables/tsv.h"

#include <ostream>
#include <utility>

#include "common/linesplit.h"
#include "common/numbers.h"
#include "tables/textreader.h"
#include "tables/textwriter.h"

namespace quorvel {

// ---------------------------------------------------------------------------------------
// Tab-separated text.

namespace {

class tsvreader : public textreader {
  public:
    // Reads the header of the table open at fd (named path).
    bool open(int fd, const std::string& path, tablesystem system, const std::string& columnsoption,
              std::string& error, columnchoice* choice) {
        if (!takeinput(fd, path, error)) return false;
        // The header: the first line that is neither a comment nor blank.
        std::string line;
        bool found = false;
        while (readline(line)) {
            if (line.empty() || line[0] == '#' || trimmed(line).empty()) continue;
            found = true;
            break;
        }
        // Tested before found: when a read breaks off inside a line, readline() still gives the
        // piece it has, which must not pass for the header.
        if (failed_) {
            error = readfailure();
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
        // Each line is stored with its own linebytes_, which the next readline() overwrites.
        for (int k = 0; k < 2 && readline(line); ++k) ahead.emplace_back(line, linebytes_);
        // A line such as "--- ---" passes; a row starting with "-1.5" does not, because of its
        // digits.
        auto dashes = [](const std::string& text) {
            return !trimmed(text).empty() && text.find_first_not_of("- \t") == std::string::npos;
        };
        std::size_t skip = 0;
        std::vector<std::string> units;
        if (ahead.size() >= 1 && dashes(ahead[0].first)) skip = 1;
        // With the names followed by "mag" and "---", both lines are skipped and "mag" becomes the
        // unit; with two data rows instead, skip stays 0 and both go to pending_.
        if (ahead.size() >= 2 && dashes(ahead[1].first)) {
            skip = 2;
            split(ahead[0].first, units);
        }
        if (!mapcolumns(names, units, system, columnsoption, "tab-separated table \"" + path + "\"",
                        map_, messages_, error, choice))
            return false;
        cells_.resize(names.size());
        names_ = names;
        units_ = units;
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
                if (failed_) error_ = readfailure();
                return false;
            } else {
                lastrecord_ = linebytes_;
            }
            if (!line.empty() && line[0] == '#') continue;
            if (trimmed(line).empty()) continue;
            break;
        }
        split(line, parts_);
        if (!keptindex_.empty()) keepfields(parts_);
        // cells_ is used again for each row, so a field the line lacks must be emptied, or the
        // star before would lend its value.
        for (std::size_t c = 0; c < cells_.size(); ++c) {
            if (map_.used[c]) cells_[c] = c < parts_.size() ? parts_[c] : std::string();
        }
        map_.fill(cells_, fields);
        ++rows_;
        return true;
    }

    // Any column can be kept: one with a unit in the units line (a VizieR table's numbers)
    // as a double-precision number, any other as a text.
    bool keepcolumns(const keepchoice& choice, std::string& error) override {
        std::vector<keptcolumn> columns(names_.size());
        for (std::size_t c = 0; c < names_.size(); ++c) {
            columns[c].name = names_[c];
            const std::string_view unit =
                c < units_.size() ? trimmed(units_[c]) : std::string_view();
            // A lone "-" or "---" in the units line counts as no unit, so such a column is kept as
            // text.
            if (!unit.empty() && unit != "-" && unit != "---") {
                columns[c].unit = std::string(unit);
                columns[c].type = keptcolumn::kind::real;
            } else {
                columns[c].type = keptcolumn::kind::text;
            }
        }
        return choosekeptof(std::move(columns), std::vector<bool>(names_.size(), true), map_.used,
                            choice, "tab-separated table \"" + path_ + "\"", error);
    }

  private:
    // The fields of a line cut at its tabs (splitline, tabs mode).
    void split(const std::string& line, std::vector<std::string>& out) {
        splitline(line, views_, splitmode::tabs);
        // Copies, since the views do not own their text and line may be gone before the fields are
        // used.
        out.assign(views_.begin(), views_.end());
    }

    columnmapping map_;
    std::vector<std::string> cells_, parts_;
    std::vector<std::string> names_, units_;  // of the columns (units: the VizieR units line)
    std::vector<std::string_view> views_;
    std::vector<std::pair<std::string, std::uint64_t>> pending_;  // lines read ahead
};

}  // namespace

std::unique_ptr<tablereader> opentsvreader(int fd, const std::string& path, tablesystem system,
                                           const std::string& columnsoption, std::string& error,
                                           columnchoice* choice) {
    auto r = std::make_unique<tsvreader>();
    // On failure r is destroyed here, and its destructor closes fd, which takeinput() took over
    // before its first check.
    if (!r->open(fd, path, system, columnsoption, error, choice)) return nullptr;
    return r;
}

// ---------------------------------------------------------------------------------------
// Result tables.

namespace {

class tsvwriter : public textwriter {
  public:
    using textwriter::textwriter;

  private:
    // The settings and units go into lines starting with "#", which tsvreader passes over before
    // the names.
    void header(std::ostream& o) const override {
        for (const auto& [name, value] : settings().values)
            o << "# " << name << ": " << value << '\n';
        for (const auto& c : columns()) {
            if (const std::string unit = resultunit(c, unitsyntax::cds); !unit.empty())
                o << "# unit of " << c.name << ": " << unit << '\n';
        }
        for (const auto& k : keptcolumns()) {
            if (!k.unit.empty()) o << "# unit of " << k.name << ": " << k.unit << '\n';
        }
        for (std::size_t c = 0; c < columns().size(); ++c)
            o << (c ? "\t" : "") << columns()[c].name;
        for (const auto& k : keptcolumns()) {
            o << '\t';
            // A kept name comes from the input: a tab or line break in it would shift the columns
            // or split the header line.
            for (char ch : k.name) o << (ch == '\t' || ch == '\n' || ch == '\r' ? ' ' : ch);
        }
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
