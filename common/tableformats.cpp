#include "common/tableformats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "common/batchio.h"
#include "common/numbers.h"
#include "common/tablemapping.h"

namespace quorvel {

// ---------------------------------------------------------------------------------------
// Names, formats and numbers.

namespace {

std::string lowercase(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool endswith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool tableformatnamed(std::string_view name, tableformat& format) {
    static constexpr std::pair<const char*, tableformat> names[] = {
        {"csv", tableformat::csv},
        {"fits", tableformat::fits},
        {"votable", tableformat::votable},
        {"tsv", tableformat::tsv},
        {"ecsv", tableformat::ecsv}};
    const std::string lower = lowercase(name);
    for (const auto& [n, f] : names) {
        if (lower == n) {
            format = f;
            return true;
        }
    }
    return false;
}

tableformat tableformatofname(std::string_view path) {
    std::string lower = lowercase(path);
    // A CFITSIO extension or filter ("cat.fits[1]") does not hide the extension.
    if (!lower.empty() && lower.back() == ']') {
        if (const auto at = lower.find('['); at != std::string::npos) lower.resize(at);
    }
    for (const char* gz : {".gz", ".z"}) {
        if (endswith(lower, gz) &&
            endswith(lower.substr(0, lower.size() - std::strlen(gz)), ".fits"))
            return tableformat::fits;
    }
    for (const char* e : {".fits", ".fit", ".fts"}) {
        if (endswith(lower, e)) return tableformat::fits;
    }
    for (const char* e : {".vot", ".xml", ".votable"}) {
        if (endswith(lower, e)) return tableformat::votable;
    }
    for (const char* e : {".tsv", ".tab"}) {
        if (endswith(lower, e)) return tableformat::tsv;
    }
    if (endswith(lower, ".ecsv")) return tableformat::ecsv;
    return tableformat::csv;
}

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

// ---------------------------------------------------------------------------------------
// The quantities of each system and the column mapping.

namespace {

// Field 0 marks a colour that only serves to derive a magnitude.
struct quantitydef {
    int field;
    tablequantity q;
    bool text = false;
    const char* constant = "";  // text when no column is found
};

std::vector<const char*> errornames(const std::vector<const char*>& bases) {
    static std::deque<std::string> store;  // texts kept alive for the const char* lists
    std::vector<const char*> out;
    for (const char* b : bases) {
        for (const char* pattern :
             {"e_%", "e(%)", "err_%", "%_err", "%_error", "sig_%", "sigma_%"}) {
            std::string name(pattern);
            name.replace(name.find('%'), 1, b);
            store.push_back(name);
        }
    }
    // The strings are never removed, so the pointers stay valid.
    std::size_t k = store.size() - bases.size() * 7;
    for (; k < store.size(); ++k) out.push_back(store[k].c_str());
    return out;
}

const std::vector<const char*> namealiases = {
    "Name",        "Star", "Starname", "ID", "Identifier", "MAIN_ID", "Object",
    "Designation", "HD",   "HIP",      "HR", "TYC",        "Seq",     "recno"};

const std::vector<quantitydef>& definitions(tablesystem system) {
    static const std::vector<quantitydef> stromgren = [] {
        const std::vector<const char*> v = {"V", "Vmag", "V_mag", "mag_V"};
        const std::vector<const char*> by = {"b-y", "(b-y)", "by", "b_y", "bmy"};
        const std::vector<const char*> m1 = {"m1", "m_1"};
        const std::vector<const char*> c1 = {"c1", "c_1"};
        const std::vector<const char*> hb = {"Hb", "beta", "Hbeta", "H_beta", "Hbet", "bet"};
        const std::vector<const char*> plx = {"Plx", "parallax", "pi", "plx_value"};
        std::vector<quantitydef> d;
        d.push_back({1, {"Name", false, namealiases}, true});
        d.push_back({2, {"V", true, v}});
        d.push_back({3, {"e_V", false, errornames(v)}});
        d.push_back({4, {"b-y", true, by}});
        d.push_back({5, {"e_b-y", false, errornames(by)}});
        d.push_back({6, {"m1", true, m1}});
        d.push_back({7, {"e_m1", false, errornames(m1)}});
        d.push_back({8, {"c1", true, c1}});
        d.push_back({9, {"e_c1", false, errornames(c1)}});
        d.push_back({10, {"Hb", false, hb}});
        d.push_back({11, {"e_Hb", false, errornames(hb)}});
        d.push_back({12,
                     {"SpType",
                      false,
                      {"SpType", "Sp", "MK", "SpT", "Sp_Type", "SpectralType", "Spectral_Type",
                       "Spec. Type", "SpClass"}},
                     true});
        d.push_back({13, {"Plx", false, plx}});
        d.push_back({14, {"e_Plx", false, errornames(plx)}});
        d.push_back({15, {"vsini", false, {"vsini", "v_sini", "vsin_i", "vsin(i)", "vrot"}}});
        return d;
    }();
    static const std::vector<quantitydef> johnson = [] {
        std::vector<quantitydef> d;
        d.push_back({1, {"Name", false, namealiases}, true});
        d.push_back({2, {"B", false, {"B", "Bmag", "B_mag"}}});
        d.push_back({3, {"V", true, {"V", "Vmag", "V_mag"}}});
        d.push_back({4, {"R", false, {"R", "Rmag", "R_mag"}}});
        d.push_back({5, {"I", false, {"I", "Imag", "I_mag"}}});
        d.push_back({6, {"J", false, {"J", "Jmag", "J_mag"}}});
        d.push_back({7, {"H", false, {"H", "Hmag", "H_mag"}}});
        d.push_back({8, {"K", false, {"K", "Kmag", "K_mag"}}});
        d.push_back({9, {"unused", false, {}}, false, "0"});
        d.push_back({10, {"Fe/H", false, {"[Fe/H]", "Fe/H", "FeH", "Fe_H", "[M/H]", "M/H", "MH"}}});
        d.push_back({0, {"B-V", false, {"B-V", "(B-V)", "BV", "B_V"}}});
        d.push_back({0, {"V-R", false, {"V-R", "(V-R)", "VR", "V_R"}}});
        d.push_back({0, {"V-I", false, {"V-I", "(V-I)", "VI", "V_I"}}});
        d.push_back({0, {"V-J", false, {"V-J", "(V-J)", "VJ", "V_J"}}});
        d.push_back({0, {"V-H", false, {"V-H", "(V-H)", "VH", "V_H"}}});
        d.push_back({0, {"V-K", false, {"V-K", "(V-K)", "VK", "V_K"}}});
        return d;
    }();
    static const std::vector<quantitydef> geneva = [] {
        std::vector<quantitydef> d;
        d.push_back({1, {"Name", false, namealiases}, true});
        d.push_back({2, {"U", true, {"U-B", "[U-B]", "U_B", "U"}}});
        d.push_back({3, {"V", true, {"V-B", "[V-B]", "V_B", "V"}}});
        d.push_back({4, {"B1", true, {"B1-B", "[B1-B]", "B1_B", "B1"}}});
        d.push_back({5, {"B2", true, {"B2-B", "[B2-B]", "B2_B", "B2"}}});
        d.push_back({6, {"V1", true, {"V1-B", "[V1-B]", "V1_B", "V1"}}});
        d.push_back({7, {"G", true, {"G-B", "[G-B]", "G_B", "G"}}});
        d.push_back({8, {"E(B2-V1)", false, {"E(B2-V1)", "E_B2-V1", "E_B2_V1", "EB2V1"}}});
        d.push_back(
            {9,
             {"[M/H]", false, {"[M/H]", "M/H", "MH", "M_H", "[Fe/H]", "Fe/H", "FeH", "Fe_H"}},
             false,
             "0"});
        for (int f = 10; f <= 15; ++f) d.push_back({f, {"unused", false, {}}});
        return d;
    }();
    switch (system) {
        case tablesystem::johnson:
            return johnson;
        case tablesystem::geneva:
            return geneva;
        default:
            return stromgren;
    }
}

int fieldcount(tablesystem system) {
    return system == tablesystem::johnson ? 10 : 15;
}

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Text of a number field as the star files take it: exponents written out, NaN empty.
std::string normalisednumber(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return {};
    if (iequal(text, "nan") || iequal(text, "null") || text == "--") return {};
    if (text.find_first_of("eE") != std::string_view::npos) {
        if (const auto v = parsenumber(text)) return exactdecimal(static_cast<double>(*v));
    }
    return std::string(text);
}

// Decimals of a number's text (after its exponent is written out).
int decimals(std::string_view text) {
    const std::string t = normalisednumber(text);
    const auto point = t.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(t.size() - point - 1);
}

}  // namespace

const std::vector<tablequantity>& tablequantities(tablesystem system) {
    static const auto make = [](tablesystem s) {
        std::vector<tablequantity> out;
        for (const auto& d : definitions(s)) out.push_back(d.q);
        return out;
    };
    static const std::vector<tablequantity> s = make(tablesystem::stromgren);
    static const std::vector<tablequantity> j = make(tablesystem::johnson);
    static const std::vector<tablequantity> g = make(tablesystem::geneva);
    return system == tablesystem::johnson ? j : system == tablesystem::geneva ? g : s;
}

void columnmapping::fill(const std::vector<std::string>& cells, row& out) const {
    for (std::size_t f = 0; f < out.field.size(); ++f) {
        std::string& target = out.field[f];
        if (f >= fields.size()) {
            target.clear();
            continue;
        }
        const fieldsource& src = fields[f];
        if (src.column >= 0) {
            const std::string& cell = cells[static_cast<std::size_t>(src.column)];
            if (src.numeric) {
                target = normalisednumber(cell);
            } else {
                // Text stays on one line and keeps the line's columns apart, as it is
                // otherwise (appendfieldtext).
                target.clear();
                appendfieldtext(trimmed(cell), f == 0, false, target);
            }
        } else if (src.magnitude >= 0) {
            const auto m =
                parsenumber(normalisednumber(cells[static_cast<std::size_t>(src.magnitude)]));
            const auto c =
                parsenumber(normalisednumber(cells[static_cast<std::size_t>(src.colour)]));
            if (m && c) {
                // Rounded to the decimals of the two texts, the sum is the exact decimal sum.
                target =
                    fixedformat(*m + src.sign * *c, 0,
                                std::max(decimals(cells[static_cast<std::size_t>(src.magnitude)]),
                                         decimals(cells[static_cast<std::size_t>(src.colour)])));
            } else {
                target.clear();
            }
        } else {
            target = src.constant;
        }
    }
}

bool mapcolumns(const std::vector<std::string>& names, tablesystem system,
                const std::string& columnsoption, const std::string& what, columnmapping& mapping,
                std::vector<std::string>& messages, std::string& error) {
    const auto& defs = definitions(system);
    auto seen = [&names] {
        std::string list;
        for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
        return list.empty() ? std::string("none") : list;
    };
    auto findcolumn = [&names](std::string_view name) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (iequal(trimmed(names[i]), trimmed(name))) return static_cast<int>(i);
        }
        return -1;
    };

    // The columns named by the option.
    std::vector<int> chosen(defs.size(), -2);  // -2: not named
    std::stringstream items(columnsoption);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (trimmed(item).empty()) continue;
        const auto eq = item.find('=');
        if (eq == std::string::npos) {
            error = "--columns: \"" + item + "\" is not QUANTITY=NAME";
            return false;
        }
        const std::string_view quantity = trimmed(std::string_view(item).substr(0, eq));
        const std::string_view column = trimmed(std::string_view(item).substr(eq + 1));
        std::size_t k = 0;
        while (k < defs.size() &&
               !(iequal(defs[k].q.name, quantity) && defs[k].q.name != std::string("unused")))
            ++k;
        if (k == defs.size()) {
            std::string known;
            for (const auto& d : defs) {
                if (std::string(d.q.name) != "unused")
                    known += (known.empty() ? "" : ", ") + std::string(d.q.name);
            }
            error = "--columns: no quantity \"" + std::string(quantity) +
                    "\" (quantities: " + known + ")";
            return false;
        }
        const int c = findcolumn(column);
        if (c < 0) {
            error = what + ": --columns names \"" + std::string(column) +
                    "\", which is not a column (columns: " + seen() + ")";
            return false;
        }
        chosen[k] = c;
    }

    // Each quantity's column: the one named, else the first alias found.
    std::vector<int> column(defs.size(), -1);
    for (std::size_t k = 0; k < defs.size(); ++k) {
        if (chosen[k] != -2) {
            column[k] = chosen[k];
            continue;
        }
        for (const char* alias : defs[k].q.aliases) {
            if (const int c = findcolumn(alias); c >= 0) {
                column[k] = c;
                break;
            }
        }
    }

    mapping = columnmapping{};
    mapping.fields.resize(static_cast<std::size_t>(fieldcount(system)));
    mapping.used.assign(names.size(), false);
    messages.clear();
    messages.push_back("Reading " + what + ":");
    std::vector<std::string> absent;
    auto quantityindex = [&defs](const char* name) {
        for (std::size_t k = 0; k < defs.size(); ++k) {
            if (std::string(defs[k].q.name) == name) return k;
        }
        return defs.size();
    };
    for (std::size_t k = 0; k < defs.size(); ++k) {
        const quantitydef& d = defs[k];
        if (d.field == 0) continue;
        auto& src = mapping.fields[static_cast<std::size_t>(d.field - 1)];
        src.numeric = !d.text;
        src.constant = d.constant;
        if (std::string(d.q.name) == "unused") continue;
        if (column[k] >= 0) {
            src.column = column[k];
            mapping.used[static_cast<std::size_t>(column[k])] = true;
            messages.push_back("  " + std::string(d.q.name) + " <- column \"" +
                               names[static_cast<std::size_t>(column[k])] + "\"");
            continue;
        }
        // A Johnson magnitude from V and a colour.
        if (system == tablesystem::johnson && d.field != 3) {
            const std::string colourname = d.field == 2 ? "B-V" : "V-" + std::string(d.q.name);
            const std::size_t ci = quantityindex(colourname.c_str());
            const std::size_t vi = quantityindex("V");
            if (ci < defs.size() && vi < defs.size() && column[ci] >= 0 && column[vi] >= 0) {
                src.magnitude = column[vi];
                src.colour = column[ci];
                src.sign = d.field == 2 ? 1 : -1;
                mapping.used[static_cast<std::size_t>(column[vi])] = true;
                mapping.used[static_cast<std::size_t>(column[ci])] = true;
                messages.push_back("  " + std::string(d.q.name) + " <- \"" +
                                   names[static_cast<std::size_t>(column[vi])] +
                                   (d.field == 2 ? "\" + \"" : "\" - \"") +
                                   names[static_cast<std::size_t>(column[ci])] + "\"");
                continue;
            }
        }
        if (d.q.required) {
            std::string looked;
            for (const char* a : d.q.aliases)
                looked += (looked.empty() ? "" : ", ") + std::string(a);
            error = what + ": no column for " + d.q.name + " (looked for " + looked +
                    "; columns: " + seen() + "); name it with --columns " + d.q.name + "=COLUMN";
            return false;
        }
        if (*d.constant != '\0') {
            messages.push_back("  " + std::string(d.q.name) + ": no column, " + d.constant +
                               " assumed");
        } else {
            absent.push_back(d.q.name);
        }
    }
    if (system == tablesystem::johnson) {
        bool any = false;
        for (int f = 2; f <= 8; ++f) {
            const auto& src = mapping.fields[static_cast<std::size_t>(f - 1)];
            any = any || (f != 3 && (src.column >= 0 || src.magnitude >= 0));
        }
        if (!any) {
            error = what +
                    ": no column for any of B, R, I, J, H, K or their colours with V (columns: " +
                    seen() + ")";
            return false;
        }
    }
    if (!absent.empty()) {
        std::string list;
        for (const auto& a : absent) list += (list.empty() ? "" : ", ") + a;
        messages.push_back("  no column (no value) for: " + list);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Tab-separated text.

namespace {

class tsvreader : public tablereader, public recordsizes {
  public:
    ~tsvreader() override {
        if (fd_ >= 0) ::close(fd_);
    }

    // Reads the header of the table open at fd (named path).
    bool open(int fd, const std::string& path, tablesystem system, const std::string& columnsoption,
              std::string& error) {
        path_ = path;
        fd_ = fd;
        struct stat st {};
        if (!takefile(fd_, path, st, error)) return false;
        if (S_ISREG(st.st_mode)) total_ = static_cast<std::uint64_t>(st.st_size);
        // The header: the first line that is neither a comment nor blank.
        std::string line;
        bool found = false;
        while (readline(line)) {
            if (line.empty() || line[0] == '#' || trimmed(line).empty()) continue;
            found = true;
            break;
        }
        if (failed_) {
            error = "Cannot read \"" + path + "\": " + std::strerror(readerrno_);
            return false;
        }
        if (!found) {
            error = "Tab-separated table \"" + path + "\": no header line";
            return false;
        }
        std::vector<std::string> names;
        split(line, names);
        for (auto& n : names) n = std::string(trimmed(n));
        if (!mapcolumns(names, system, columnsoption, "tab-separated table \"" + path + "\"", map_,
                        messages_, error))
            return false;
        cells_.resize(names.size());
        // A VizieR table gives a units line and a line of dashes after the names.
        std::vector<std::pair<std::string, std::uint64_t>> ahead;
        for (int k = 0; k < 2 && readline(line); ++k) ahead.emplace_back(line, linebytes_);
        auto dashes = [](const std::string& text) {
            return !trimmed(text).empty() && text.find_first_not_of("- \t") == std::string::npos;
        };
        std::size_t skip = 0;
        if (ahead.size() >= 1 && dashes(ahead[0].first)) skip = 1;
        if (ahead.size() >= 2 && dashes(ahead[1].first)) skip = 2;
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
                if (failed_) error_ = "Cannot read \"" + path_ + "\": " + std::strerror(readerrno_);
                return false;
            } else {
                lastrecord_ = linebytes_;
            }
            if (!line.empty() && line[0] == '#') continue;
            if (trimmed(line).empty()) continue;
            break;
        }
        split(line, parts_);
        for (std::size_t c = 0; c < cells_.size(); ++c) {
            if (map_.used[c]) cells_[c] = c < parts_.size() ? parts_[c] : std::string();
        }
        map_.fill(cells_, fields);
        ++rows_;
        return true;
    }

    std::uint64_t recordbytes() const override { return lastrecord_; }

  private:
    // The next line, without its LF and a CR before it (linebytes_: its bytes in the file);
    // false at the end of the file or when it cannot be read (failed_).
    bool readline(std::string& line) {
        line.clear();
        std::uint64_t bytes = 0;
        for (;;) {
            if (at_ == buffer_.size()) {
                if (eof_) break;
                buffer_.resize(1 << 16);
                ssize_t r = 0;
                do {
                    r = ::read(fd_, buffer_.data(), buffer_.size());
                } while (r < 0 && errno == EINTR);
                if (r < 0) {
                    failed_ = true;
                    readerrno_ = errno;
                }
                buffer_.resize(r > 0 ? static_cast<std::size_t>(r) : 0);
                at_ = 0;
                if (r <= 0) {
                    eof_ = true;
                    break;
                }
            }
            const char* begin = buffer_.data() + at_;
            const char* end = buffer_.data() + buffer_.size();
            const auto* lf = static_cast<const char*>(
                std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
            line.append(begin, lf ? lf : end);
            const char* next = lf ? lf + 1 : end;
            bytes += static_cast<std::uint64_t>(next - begin);
            at_ = static_cast<std::size_t>(next - buffer_.data());
            if (lf) break;
        }
        if (bytes == 0) return false;
        done_ += bytes;
        linebytes_ = bytes;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    static void split(const std::string& line, std::vector<std::string>& out) {
        out.clear();
        std::size_t start = 0;
        for (;;) {
            const auto tab = line.find('\t', start);
            out.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
    }

    std::string path_;
    int fd_ = -1;
    std::vector<char> buffer_;  // bytes read from the file, from at_ on not yet taken
    std::size_t at_ = 0;
    bool eof_ = false, failed_ = false;
    int readerrno_ = 0;
    std::uint64_t linebytes_ = 0, lastrecord_ = 0;
    columnmapping map_;
    std::vector<std::string> cells_, parts_;
    std::vector<std::pair<std::string, std::uint64_t>> pending_;  // lines read ahead
};

}  // namespace

std::unique_ptr<tablereader> opentsvreader(int fd, const std::string& path, tablesystem system,
                                           const std::string& columnsoption, std::string& error) {
    auto r = std::make_unique<tsvreader>();
    if (!r->open(fd, path, system, columnsoption, error)) return nullptr;
    return r;
}

namespace {

// The reader of a table format for the file open at fd (which it takes); nullptr for csv
// (read by the run itself: fd is closed).
std::unique_ptr<tablereader> openreaderof(tableformat format, int fd, const std::string& path,
                                          tablesystem system, const std::string& columnsoption,
                                          std::string& error) {
    switch (format) {
        case tableformat::fits:
            return openfitsreader(fd, path, system, columnsoption, error);
        case tableformat::votable:
            return openvotablereader(fd, path, system, columnsoption, error);
        case tableformat::tsv:
            return opentsvreader(fd, path, system, columnsoption, error);
        default:
            ::close(fd);
            return nullptr;
    }
}

// The compression whose mark a file that is not named as FITS begins with (zip, bzip2,
// Unix compress, pack, LZH: marks no star file's text begins with), or nullptr.
const char* compressedtext(std::string_view head) {
    if (head.rfind("PK\3\4", 0) == 0) return "zip";
    if (head.size() >= 4 && head.rfind("BZh", 0) == 0 && head[3] >= '1' && head[3] <= '9')
        return "bzip2";
    if (head.rfind("\x1f\x9d", 0) == 0) return "Unix compress (.Z)";
    if (head.rfind("\x1f\x1e", 0) == 0) return "pack (.z)";
    if (head.rfind("\x1f\xa0", 0) == 0) return "LZH";
    return nullptr;
}

// Opens a file by its name exactly as given, for reading.
int openliteral(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::unique_ptr<tablereader> opentablereader(const std::string& path, tablesystem system,
                                             const std::string& columnsoption, std::string& error) {
    error.clear();
    if (path == "-") return nullptr;
    // The name is the name of a file as it stands: no part of it is read as a filter, an
    // extension number, a URL, standard input or a compressed file's suffix. The file is
    // opened once; the reader reads that descriptor.
    const tableformat named = tableformatofname(path);
    const bool table =
        named == tableformat::fits || named == tableformat::votable || named == tableformat::tsv;
    // Only a regular file is looked into: a pipe, a FIFO or a terminal would lose what
    // is read here (the run reads its input once), so its name alone decides.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (!table) return nullptr;
        if (S_ISDIR(st.st_mode)) {
            error = "Cannot open \"" + path + "\": it is a folder";
            return nullptr;
        }
        const int fd = openliteral(path);
        if (fd < 0) {
            error = "Cannot open \"" + path + "\": " + std::strerror(errno);
            return nullptr;
        }
        return openreaderof(named, fd, path, system, columnsoption, error);
    }
    const int fd = openliteral(path);
    if (fd < 0) {
        // A star file that cannot be opened is reported by the run that reads it.
        if (table) error = "Cannot open \"" + path + "\": " + std::strerror(errno);
        return nullptr;
    }
    // The content decides where it can: FITS begins with SIMPLE (gzip-compressed too), a
    // VOTable is XML.
    std::string head(2880, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t r =
            ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    head.resize(got);
    tableformat format = tableformat::csv;
    if (head.rfind("SIMPLE  =", 0) == 0) {
        format = tableformat::fits;
    } else if (head.rfind("\x1f\x8b", 0) == 0) {
        format = tableformat::fits;
        if (named != tableformat::fits && !gzipholdsfits(head)) {
            ::close(fd);
            error =
                "\"" + path + "\" is gzip-compressed and holds no FITS table: uncompress it first";
            return nullptr;
        }
    } else if (named != tableformat::fits && compressedtext(head) != nullptr) {
        ::close(fd);
        error = "\"" + path + "\" is compressed with " + compressedtext(head) +
                ", which is not read: uncompress it first";
        return nullptr;
    } else if (got == 0) {
        format = named == tableformat::fits ? named : tableformat::csv;
    } else {
        std::size_t b = head.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        while (b < head.size() && std::isspace(static_cast<unsigned char>(head[b]))) ++b;
        if (head.compare(b, 5, "<?xml") == 0 || head.compare(b, 8, "<VOTABLE") == 0) {
            format = tableformat::votable;
        } else {
            format = named;
            if (format == tableformat::csv || format == tableformat::ecsv) {
                // A name without a telling extension: tab-separated when the first line
                // that is not a comment has tabs and no comma.
                std::istringstream lines(head);
                std::string line;
                format = tableformat::csv;
                while (std::getline(lines, line)) {
                    if (line.empty() || line[0] == '#') continue;
                    if (line.find('\t') != std::string::npos && line.find(',') == std::string::npos)
                        format = tableformat::tsv;
                    break;
                }
            }
        }
    }
    return openreaderof(format, fd, path, system, columnsoption, error);
}

// ---------------------------------------------------------------------------------------
// Result columns.

namespace {

struct columnfacts {
    const char* csvname;
    const char* name;
    const char* unit;
    const char* ucd;
    const char* description;
};

// Every fixed column of the three result files.
constexpr columnfacts knowncolumns[] = {
    {"Name", "Name", "", "meta.id;meta.main", "Star name as read"},
    {"Spec. Type", "SpType", "", "src.spType", "Spectral type"},
    {"Warnings", "Warnings", "", "meta.note", "Warnings raised for the star"},
    {"Region", "Region", "", "src.class", "Photometric region"},
    {"V", "V", "mag", "phot.mag;em.opt.V", "V magnitude"},
    {"e(V)", "e_V", "mag", "stat.error;phot.mag;em.opt.V", "Error of V"},
    {"(b-y)", "b_y", "mag", "phot.color;em.opt.b;em.opt.y", "Stromgren b-y"},
    {"e(b-y)", "e_b_y", "mag", "stat.error;phot.color", "Error of b-y"},
    {"m1", "m1", "mag", "phot.color", "Stromgren m1 index"},
    {"e(m1)", "e_m1", "mag", "stat.error;phot.color", "Error of m1"},
    {"c1", "c1", "mag", "phot.color", "Stromgren c1 index"},
    {"e(c1)", "e_c1", "mag", "stat.error;phot.color", "Error of c1"},
    {"Hb", "Hbeta", "mag", "phot.color;em.line.Hbeta", "H-beta index"},
    {"e(Hb)", "e_Hbeta", "mag", "stat.error;phot.color", "Error of H-beta"},
    {"vsini", "vsini", "km/s", "phys.veloc.rotat", "Projected rotational velocity"},
    {"(b-y)0", "b_y_0", "mag", "phot.color", "Intrinsic b-y"},
    {"m0", "m0", "mag", "phot.color", "Intrinsic m1"},
    {"c0", "c0", "mag", "phot.color", "Intrinsic c1"},
    {"E(b-y)", "Eby", "mag", "phot.color.excess", "Colour excess E(b-y)"},
    {"e(E(b-y))", "e_Eby", "mag", "stat.error;phot.color.excess", "Error of E(b-y)"},
    {"dc0", "dc0", "mag", "phot.color;arith.diff", "c0 minus the standard relation"},
    {"dm0", "dm0", "mag", "phot.color;arith.diff", "m0 minus the standard relation"},
    {"Mv", "Mv", "mag", "phys.magAbs;em.opt.V", "Absolute V magnitude"},
    {"e(Mv)", "e_Mv", "mag", "stat.error;phys.magAbs", "Error of Mv"},
    {"r0", "r0", "pc", "pos.distance", "Distance"},
    {"dmb", "dmb", "mag", "phys.magAbs;arith.diff", "Offset from the standard-relation Mv"},
    {"Fe/H", "Fe_H", "dex", "phys.abund.Fe", "Metallicity [Fe/H]"},
    {"e(Fe/H)", "e_Fe_H", "dex", "stat.error;phys.abund.Fe", "Error of [Fe/H]"},
    {"Mass", "Mass", "solMass", "phys.mass", "Mass"},
    {"Radius", "Radius", "solRad", "phys.size.radius", "Radius"},
    {"B", "B", "mag", "phot.mag;em.opt.B", "B magnitude"},
    {"R", "R", "mag", "phot.mag;em.opt.R", "R magnitude"},
    {"I", "I", "mag", "phot.mag;em.opt.I", "I magnitude"},
    {"J", "J", "mag", "phot.mag;em.IR.J", "J magnitude"},
    {"H", "H", "mag", "phot.mag;em.IR.H", "H magnitude"},
    {"K", "K", "mag", "phot.mag;em.IR.K", "K magnitude"},
    {"B-V", "B_V", "mag", "phot.color;em.opt.B;em.opt.V", "Colour B-V"},
    {"V-R", "V_R", "mag", "phot.color;em.opt.V;em.opt.R", "Colour V-R"},
    {"V-I", "V_I", "mag", "phot.color;em.opt.V;em.opt.I", "Colour V-I"},
    {"V-J", "V_J", "mag", "phot.color;em.opt.V;em.IR.J", "Colour V-J"},
    {"V-H", "V_H", "mag", "phot.color;em.opt.V;em.IR.H", "Colour V-H"},
    {"V-K", "V_K", "mag", "phot.color;em.opt.V;em.IR.K", "Colour V-K"},
    {"logg", "logg", "dex", "phys.gravity", "Surface gravity log g (cgs)"},
    {"e(logg)", "e_logg", "dex", "stat.error;phys.gravity", "Error of log g"},
    {"Teff", "Teff", "K", "phys.temperature.effective", "Effective temperature"},
    {"e(Teff)", "e_Teff", "K", "stat.error;phys.temperature.effective", "Error of Teff"},
    {"U", "U", "mag", "phot.color", "Geneva [U-B]"},
    {"B1", "B1", "mag", "phot.color", "Geneva [B1-B]"},
    {"B2", "B2", "mag", "phot.color", "Geneva [B2-B]"},
    {"V1", "V1", "mag", "phot.color", "Geneva [V1-B]"},
    {"G", "G", "mag", "phot.color", "Geneva [G-B]"},
    {"E(B2-V1)", "EB2V1", "mag", "phot.color.excess", "Colour excess E(B2-V1)"},
    {"d", "d", "mag", "phot.color", "Geneva parameter d"},
    {"m2", "m2", "mag", "phot.color", "Geneva parameter m2"},
    {"X", "X", "", "phot.color", "Geneva parameter X"},
    {"Y", "Y", "", "phot.color", "Geneva parameter Y"},
    {"Z", "Z", "", "phot.color", "Geneva parameter Z"},
    {"d(V1-G)", "d_V1_G", "mag", "phot.color", "Geneva parameter d(V1-G)"},
    {"pT", "pT", "", "phot.color", "Geneva parameter pT"},
    {"pG", "pG", "", "phot.color", "Geneva parameter pG"},
};

const columnfacts* factsof(std::string_view csvname) {
    for (const auto& f : knowncolumns) {
        if (csvname == f.csvname) return &f;
    }
    return nullptr;
}

// Letters, digits and "_" of a name, other runs of characters as one "_".
std::string cleanname(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out += c;
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "col" : out;
}

}  // namespace

std::string resulttext(std::string_view field, const resultcolumn& column, bool asciionly) {
    std::string out;
    resulttext(field, column, asciionly, out);
    return out;
}

void resulttext(std::string_view field, const resultcolumn& column, bool asciionly,
                std::string& out, bool quoted) {
    thread_local std::string unquoted;
    const std::string_view t = trimmed(quoted ? fieldtext(field, unquoted) : field);
    out.clear();
    if (column.csvname == "Region" && t == "NA") return;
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

std::size_t fieldend(std::string_view line, std::size_t at) {
    const std::size_t n = line.size();
    if (at >= n || line[at] != '"') {
        const std::size_t comma = line.find(',', at);
        return comma == std::string_view::npos ? n : comma;
    }
    // A quoted field: the character after a later quote is taken at once, and a comma
    // taken so ends the field.
    for (std::size_t p = at + 1; p < n;) {
        if (line[p++] != '"') continue;
        if (p == n) break;
        if (line[p++] == ',') return p - 1;
    }
    return n;
}

std::string_view fieldtext(std::string_view field, std::string& scratch) {
    if (field.empty() || field.front() != '"') return field;
    field.remove_prefix(1);
    if (!field.empty() && field.back() == '"') field.remove_suffix(1);
    if (field.find("\"\"") == std::string_view::npos) return field;
    scratch.clear();
    for (std::size_t k = 0; k < field.size(); ++k) {
        scratch += field[k];
        if (field[k] == '"' && k + 1 < field.size() && field[k + 1] == '"') ++k;
    }
    return scratch;
}

std::vector<std::string_view> splitresultline(std::string_view line) {
    std::vector<std::string_view> out;
    splitresultline(line, out);
    return out;
}

void splitresultline(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    for (std::size_t at = 0;;) {
        const std::size_t end = fieldend(line, at);
        out.push_back(line.substr(at, end - at));
        if (end >= line.size()) break;
        at = end + 1;
    }
}

std::vector<resultcolumn> resultcolumns(std::string_view csvheader, tablesystem system) {
    // Every name is followed by a comma, and the empty fields after the last one (one
    // for Johnson and Geneva, two for Strömgren) are no columns.
    std::vector<std::string_view> names = splitresultline(csvheader);
    while (!names.empty() && names.back().empty()) names.pop_back();
    std::vector<resultcolumn> out;
    std::string calibration;  // the calibration of the last "<calibration> Teff" column
    for (std::string_view n : names) {
        resultcolumn c;
        c.csvname = std::string(n);
        std::string quantity = c.csvname;
        std::string suffix;
        // "<calibration> Teff", "<calibration> logg", "<calibration> Teff(B-V)".
        if (const auto space = c.csvname.rfind(' ');
            space != std::string::npos && c.csvname != "Spec. Type") {
            calibration = cleanname(c.csvname.substr(0, space));
            calibration.erase(std::remove(calibration.begin(), calibration.end(), '_'),
                              calibration.end());
            quantity = c.csvname.substr(space + 1);
            suffix = calibration;
        } else if ((c.csvname == "e(Teff)" || c.csvname == "e(logg)") &&
                   system == tablesystem::stromgren) {
            suffix = calibration;
        }
        std::string colour;
        if (quantity.rfind("Teff(", 0) == 0) {
            colour = quantity.substr(5, quantity.size() - 6);
            quantity = "Teff";
        }
        if (const columnfacts* f = factsof(quantity)) {
            c.name = f->name;
            c.unit = f->unit;
            c.ucd = f->ucd;
            c.description = f->description;
        } else {
            c.name = cleanname(quantity);
            c.ucd = "";
            c.description = quantity;
        }
        if (!colour.empty()) {
            c.name += "_" + cleanname(colour);
            c.description += " from " + colour;
        }
        if (!suffix.empty()) {
            c.name += "_" + suffix;
            c.description += " (" + suffix + ")";
        }
        c.text = c.csvname == "Name" || c.csvname == "Spec. Type" || c.csvname == "Region" ||
                 c.csvname == "Warnings";
        // Names stay unique.
        for (int k = 2;; ++k) {
            bool clash = false;
            for (const auto& o : out) clash = clash || iequal(o.name, c.name);
            if (!clash) break;
            c.name = cleanname(quantity) + "_" + std::to_string(k);
        }
        out.push_back(std::move(c));
    }
    resultcolumn flags;
    flags.csvname = "";
    flags.name = "WarningFlags";
    flags.ucd = "meta.code.qual";
    flags.description = "Warnings raised, bit n for warning n";
    out.push_back(flags);
    return out;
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

// ---------------------------------------------------------------------------------------
// Text writers: VOTable, ECSV, tab-separated.

namespace {

std::string xmlescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Control characters are not allowed in XML 1.0.
                out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c;
        }
    }
    return out;
}

std::string yamlquoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

class textwriter : public tablewriter {
  public:
    textwriter(tableformat format, tablesystem system, tablesettings settings)
        : format_(format), system_(system), settings_(std::move(settings)) {}

    bool begin(std::string_view csvheader) override {
        started_ = true;
        columns_ = resultcolumns(csvheader, system_);
        std::ostringstream o;
        switch (format_) {
            case tableformat::votable:
                beginvotable(o);
                break;
            case tableformat::ecsv:
                beginecsv(o);
                break;
            default:
                begintsv(o);
                break;
        }
        text_ += o.str();
        return flushfull();
    }

    bool write(std::string_view csvline) override {
        const auto fields = splitresultline(csvline);
        line_.clear();
        const std::size_t n = columns_.size() - 1;  // the flag column follows
        std::string_view warnings;
        if (format_ == tableformat::votable) line_ += "<TR>";
        for (std::size_t c = 0; c < n; ++c) {
            const std::string_view raw = c < fields.size() ? fields[c] : std::string_view();
            if (columns_[c].csvname == "Warnings") warnings = raw;
            if (columns_[c].text) {
                cell(resulttext(raw, columns_[c], false), true, c == 0);
            } else {
                const std::string_view v = trimmed(raw);
                cell(v == "NA" || std::isnan(resultnumber(v)) ? std::string() : std::string(v),
                     false, c == 0);
            }
        }
        cell(std::to_string(warningbits(warnings, settings_.warningtexts)), false, false);
        if (format_ == tableformat::votable) line_ += "</TR>";
        line_ += '\n';
        text_ += line_;
        return flushfull();
    }

  private:
    bool complete() override {
        if (format_ == tableformat::votable && started_) {
            text_ += "</TABLEDATA></DATA>\n</TABLE>\n</RESOURCE>\n</VOTABLE>\n";
        }
        const bool ok = put(text_);
        text_.clear();
        return ok;
    }

    // Writes the text gathered once it fills a block.
    bool flushfull() {
        if (text_.size() < (64u << 10)) return true;
        const bool ok = put(text_);
        text_.clear();
        return ok;
    }

    void cell(const std::string& value, bool text, bool first) {
        switch (format_) {
            case tableformat::votable:
                if (value.empty()) {
                    line_ += "<TD/>";
                } else {
                    line_ += "<TD>";
                    line_ += xmlescaped(value);
                    line_ += "</TD>";
                }
                break;
            case tableformat::ecsv:
                if (!first) line_ += ',';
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
                break;
            default:
                if (!first) line_ += '\t';
                for (char ch : value) line_ += ch == '\t' ? ' ' : ch;
                break;
        }
    }

    void beginvotable(std::ostream& o) {
        o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<VOTABLE version=\"1.4\" xmlns=\"http://www.ivoa.net/xml/VOTable/v1.3\">\n"
             "<RESOURCE type=\"results\">\n"
             "<TABLE name=\"results\">\n";
        o << "<DESCRIPTION>Stellar parameters from photometry</DESCRIPTION>\n";
        for (const auto& [name, value] : settings_.values) {
            o << "<PARAM name=\"" << xmlescaped(name)
              << "\" datatype=\"char\" arraysize=\"*\" value=\"" << xmlescaped(value) << "\"/>\n";
        }
        for (const auto& c : columns_) {
            o << "<FIELD name=\"" << xmlescaped(c.name) << "\" datatype=\"";
            if (c.name == "WarningFlags") {
                o << "int\"";
            } else if (c.text) {
                o << "char\" arraysize=\"*\"";
            } else {
                o << "double\"";
            }
            if (!c.unit.empty()) o << " unit=\"" << xmlescaped(c.unit) << "\"";
            if (!c.ucd.empty()) o << " ucd=\"" << xmlescaped(c.ucd) << "\"";
            o << "><DESCRIPTION>" << xmlescaped(c.description) << "</DESCRIPTION></FIELD>\n";
        }
        o << "<DATA><TABLEDATA>\n";
    }

    void beginecsv(std::ostream& o) {
        o << "# %ECSV 1.0\n# ---\n# delimiter: ','\n# datatype:\n";
        for (const auto& c : columns_) {
            o << "# - {name: " << c.name;
            if (!c.unit.empty()) o << ", unit: " << yamlquoted(c.unit);
            o << ", datatype: "
              << (c.name == "WarningFlags" ? "int32"
                  : c.text                 ? "string"
                                           : "float64");
            if (!c.description.empty()) o << ", description: " << yamlquoted(c.description);
            if (!c.ucd.empty()) o << ", meta: {ucd: " << yamlquoted(c.ucd) << "}";
            o << "}\n";
        }
        if (!settings_.values.empty()) {
            o << "# meta: !!omap\n";
            for (const auto& [name, value] : settings_.values) {
                o << "# - {" << name << ": " << yamlquoted(value) << "}\n";
            }
        }
        o << "# schema: astropy-2.0\n";
        for (std::size_t c = 0; c < columns_.size(); ++c) o << (c ? "," : "") << columns_[c].name;
        o << '\n';
    }

    void begintsv(std::ostream& o) {
        for (const auto& [name, value] : settings_.values)
            o << "# " << name << ": " << value << '\n';
        for (const auto& c : columns_) {
            if (!c.unit.empty()) o << "# unit of " << c.name << ": " << c.unit << '\n';
        }
        for (std::size_t c = 0; c < columns_.size(); ++c) o << (c ? "\t" : "") << columns_[c].name;
        o << '\n';
    }

    tableformat format_;
    tablesystem system_;
    tablesettings settings_;
    std::vector<resultcolumn> columns_;
    std::string line_;
    std::string text_;  // written, not yet given to the output
};

}  // namespace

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

std::unique_ptr<tablewriter> maketablewriter(tableformat format, tablesystem system,
                                             const tablesettings& settings) {
    switch (format) {
        case tableformat::csv:
            return nullptr;
        case tableformat::fits:
            return makefitswriter(system, settings);
        default:
            return std::make_unique<textwriter>(format, system, settings);
    }
}

std::unique_ptr<tablewriter> opentablewriter(const std::string& path, tableformat format,
                                             tablesystem system, const tablesettings& settings,
                                             std::string& error) {
    error.clear();
    auto w = maketablewriter(format, system, settings);
    if (!w) return nullptr;
    if (format == tableformat::fits && path == "-") {
        error = "A FITS result needs a file name (standard output cannot hold it)";
        return nullptr;
    }
    w->own_ = std::make_unique<outputfile>();
    if (w->own_->open(path, fileid{}, error) != outputopened::ok) return nullptr;
    if (!w->attach(*w->own_)) {
        error = w->error();
        return nullptr;
    }
    return w;
}

}  // namespace quorvel
