#include "tables/ecsvreader.h"

#include <yaml-cpp/yaml.h>

#include <utility>

#include "common/numbers.h"
#include "tables/textreader.h"

namespace quorvel {

namespace {

// One column of the header's datatype list.
struct ecsvcolumn {
    std::string name, unit, datatype;
};

class ecsvreader : public textreader {
  public:
    // Reads the header and the column-name line of the table open at fd (named path).
    bool open(int fd, const std::string& path, tablesystem system, const std::string& columnsoption,
              std::string& error, columnchoice* choice) {
        if (!takeinput(fd, path, error)) return false;
        const std::string what = "ECSV table \"" + path + "\"";
        std::string line;
        if (readline(line) && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (line.rfind("# %ECSV", 0) != 0) {
            error = failed_ ? readfailure() : what + " does not begin with \"# %ECSV\"";
            return false;
        }
        // The header: the comment lines after the first, each without its "#" and the
        // blank after it, are one YAML document.
        std::string yaml;
        bool names = false;
        while (readline(line)) {
            if (line.empty() || line[0] != '#') {
                names = true;
                break;
            }
            yaml.append(line, line.size() > 1 && line[1] == ' ' ? 2 : 1).push_back('\n');
        }
        if (failed_) {
            error = readfailure();
            return false;
        }
        if (!readheader(yaml, what, error)) return false;
        while (names && trimmed(line).empty()) names = readline(line);
        if (!names) {
            error = what + " has no line of column names after its header";
            return false;
        }
        std::vector<std::string> seen;
        if (!split(line, seen)) {
            error = what + ": its line of column names ends inside a quoted name";
            return false;
        }
        std::vector<std::string> declared;
        for (const auto& c : columns_) declared.push_back(c.name);
        if (seen != declared) {
            auto list = [](const std::vector<std::string>& n) {
                std::string s;
                for (const auto& x : n) s += (s.empty() ? "" : ", ") + x;
                return s;
            };
            error = what + ": its line of column names (" + list(seen) +
                    ") is not the columns its header declares (" + list(declared) + ")";
            return false;
        }
        // Each column's unit, in the column order of the names, for the mapping.
        units_.clear();
        for (const auto& c : columns_) units_.push_back(c.unit);
        if (!mapcolumns(declared, units_, system, columnsoption, what, map_, messages_, error,
                        choice))
            return false;
        // A masked column written as its data and a boolean NAME.mask column.
        mask_.assign(declared.size(), -1);
        for (std::size_t c = 0; c < declared.size(); ++c) {
            for (std::size_t m = 0; m < declared.size(); ++m) {
                if (declared[m] == declared[c] + ".mask" && columns_[m].datatype == "bool")
                    mask_[c] = static_cast<int>(m);
            }
        }
        cells_.resize(declared.size());
        return true;
    }

    bool next(row& fields) override {
        std::string line;
        std::uint64_t bytes = 0;
        for (;;) {
            if (!readline(line)) {
                if (failed_) error_ = readfailure();
                return false;
            }
            bytes = linebytes_;
            if (trimmed(line).empty() || line[0] == '#') continue;
            break;
        }
        // A quoted text may hold line ends: the lines after it belong to its row.
        std::string more;
        while (!split(line, parts_)) {
            if (!readline(more)) {
                error_ = failed_ ? readfailure()
                                 : "ECSV table \"" + path_ + "\" ends inside a quoted text";
                return false;
            }
            bytes += linebytes_;
            line.append("\n").append(more);
        }
        lastrecord_ = bytes;
        if (!keptindex_.empty()) {
            keepfields(parts_);
            for (std::size_t k = 0; k < keptindex_.size(); ++k) {
                const int m = mask_[keptindex_[k]];
                if (m >= 0 && static_cast<std::size_t>(m) < parts_.size() &&
                    masked(parts_[static_cast<std::size_t>(m)]))
                    keptrow_[k].clear();
            }
        }
        for (std::size_t c = 0; c < cells_.size(); ++c) {
            if (!map_.used[c]) continue;
            cells_[c] = c < parts_.size() ? std::move(parts_[c]) : std::string();
            const int m = mask_[c];
            if (m >= 0 && static_cast<std::size_t>(m) < parts_.size() &&
                masked(parts_[static_cast<std::size_t>(m)]))
                cells_[c].clear();
        }
        map_.fill(cells_, fields);
        ++rows_;
        return true;
    }

    // The columns of one value per row can be kept (not the NAME.mask columns of masked
    // ones): string and bool as texts, the integers of up to 64 bits (unsigned of up to 32)
    // as integers, float32 and float64 as they are typed; the units as the header gives them.
    bool keepcolumns(const keepchoice& choice, std::string& error) override {
        std::vector<keptcolumn> columns(columns_.size());
        std::vector<bool> keepable(columns_.size(), false);
        std::vector<bool> masks(columns_.size(), false);
        for (const int m : mask_) {
            if (m >= 0) masks[static_cast<std::size_t>(m)] = true;
        }
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const ecsvcolumn& e = columns_[c];
            keptcolumn& k = columns[c];
            k.name = e.name;
            k.unit = e.unit;
            const std::string& t = e.datatype;
            if (masks[c]) continue;
            if (t == "string" || t == "bool") {
                k.type = keptcolumn::kind::text;
            } else if (t == "int8" || t == "int16" || t == "int32" || t == "int64" ||
                       t == "uint8" || t == "uint16" || t == "uint32") {
                k.type = keptcolumn::kind::integer;
            } else if (t == "float32") {
                k.type = keptcolumn::kind::single;
            } else if (t == "float64" || t == "float16") {
                k.type = keptcolumn::kind::real;
            } else {
                continue;
            }
            keepable[c] = true;
        }
        return choosekeptof(std::move(columns), keepable, map_.used, choice,
                            "ECSV table \"" + path_ + "\"", error);
    }

  private:
    // The columns and the delimiter from the YAML header; false with error set when it is
    // not YAML or not the header of an ECSV table.
    bool readheader(const std::string& yaml, const std::string& what, std::string& error) {
        try {
            const YAML::Node header = YAML::Load(yaml);
            if (!header.IsMap()) {
                error = what + ": its header is not a YAML mapping";
                return false;
            }
            if (const YAML::Node d = header["delimiter"]) {
                const std::string text = d.as<std::string>();
                if (text != "," && text != " ") {
                    error = what + ": its delimiter \"" + text +
                            "\" is neither a comma nor a blank, the two ECSV allows";
                    return false;
                }
                blank_ = text == " ";
            }
            const YAML::Node list = header["datatype"];
            if (!list || !list.IsSequence()) {
                error = what + ": its header has no datatype list of the columns";
                return false;
            }
            for (const auto& entry : list) {
                if (!entry.IsMap() || !entry["name"]) {
                    error = what + ": a column of its datatype list has no name";
                    return false;
                }
                ecsvcolumn c;
                c.name = entry["name"].as<std::string>();
                if (const YAML::Node u = entry["unit"]; u && !u.IsNull())
                    c.unit = u.as<std::string>();
                if (const YAML::Node t = entry["datatype"]) c.datatype = t.as<std::string>();
                columns_.push_back(std::move(c));
            }
        } catch (const YAML::Exception& e) {
            error = what + ": its header is not valid YAML (" + e.msg + " at header line " +
                    std::to_string(e.mark.line + 2) + ")";
            return false;
        }
        return true;
    }

    // Whether a cell of a mask column marks its value as masked.
    static bool masked(std::string_view cell) {
        cell = trimmed(cell);
        return cell == "True" || cell == "true" || cell == "1";
    }

    // The fields of a row's line: separated by a comma (blanks around a field dropped) or
    // by blanks (a run of them one separator), a field in double quotes holding the
    // separators and each doubled quote as one. False when the line ends inside quotes.
    bool split(const std::string& line, std::vector<std::string>& out) const {
        out.clear();
        const std::size_t n = line.size();
        std::size_t at = 0;
        const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
        if (blank_) {
            while (at < n && blank(line[at])) ++at;
            if (at == n) return true;
        }
        for (;;) {
            while (at < n && blank(line[at])) ++at;
            std::string field;
            if (at < n && line[at] == '"') {
                ++at;
                for (;;) {
                    if (at >= n) return false;
                    if (line[at] == '"') {
                        if (at + 1 < n && line[at + 1] == '"') {
                            field.push_back('"');
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    field.push_back(line[at++]);
                }
                // What stands between the closing quote and the separator is kept.
                while (at < n && !(blank_ ? blank(line[at]) : line[at] == ','))
                    field.push_back(line[at++]);
            } else {
                const std::size_t begin = at;
                while (at < n && !(blank_ ? blank(line[at]) : line[at] == ',')) ++at;
                field = std::string(trimmed(std::string_view(line).substr(begin, at - begin)));
            }
            out.push_back(std::move(field));
            if (blank_) {
                while (at < n && blank(line[at])) ++at;
                if (at >= n) return true;
            } else {
                if (at >= n) return true;
                ++at;  // the comma
            }
        }
    }

    bool blank_ = true;  // ECSV's default delimiter is a blank
    std::vector<ecsvcolumn> columns_;
    std::vector<std::string> units_;  // of each column ("" without a unit)
    std::vector<int> mask_;           // of each column: its mask column, or -1
    columnmapping map_;
    std::vector<std::string> cells_, parts_;
};

}  // namespace

std::unique_ptr<tablereader> openecsvreader(int fd, const std::string& path, tablesystem system,
                                            const std::string& columnsoption, std::string& error,
                                            columnchoice* choice) {
    auto r = std::make_unique<ecsvreader>();
    if (!r->open(fd, path, system, columnsoption, error, choice)) return nullptr;
    return r;
}

}  // namespace quorvel
