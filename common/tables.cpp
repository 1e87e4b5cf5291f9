#include "common/tables.h"

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "common/datalookup.h"
#include "common/linesplit.h"
#include "common/numbers.h"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

constexpr int eofchar = std::char_traits<char>::eof();

// True when c, just read, ends a line: LF, CR (a LF right after it is taken along, so
// that CR LF is one line end) or the end of the stream. LF, CR LF and lone CR end a line
// as they do in the star-file run engine.
bool endsline(std::istream& in, int c) {
    if (c == '\r') {
        if (in.peek() == '\n') in.get();
        return true;
    }
    return c == eofchar || c == '\n';
}

// Skips the rest of the physical line, its line end included. False at the end of the
// stream.
bool skipline(std::istream& in) {
    for (;;) {
        const int c = in.get();
        if (c == eofchar) return false;
        if (endsline(in, c)) return true;
    }
}

// Reads one record from the start of a physical line.
// Returned: the 15 fields; linenr and pendingsteps advanced per skipped comment line;
//           endoffile set when nothing follows; the end-of-table line at end of stream.
void readrecord(std::istream& in, dateiinfo& info) {
    row fields;
    // Comment lines: every line that begins with "#" is skipped.
    while (in.peek() == '#') {
        ++info.pendingsteps;
        ++info.linenr;
        skipline(in);
    }
    if (in.peek() == eofchar) {
        fields[1] = std::string(1, endoftablechar);
        info.fields = std::move(fields);
        info.endoffile = true;
        return;
    }

    // The physical line, then its fields as the star-file rule cuts them (a quote does
    // not keep a line end: the character after a quote that ends the line is not taken).
    std::string line;
    for (;;) {
        const int c = in.get();
        if (endsline(in, c)) break;
        line.push_back(static_cast<char>(c));
    }
    splitstarline(line, fields);
    if (in.peek() == eofchar) info.endoffile = true;
    info.fields = std::move(fields);
}

}  // namespace

bool isendoftable(const row& fields) {
    return fields[1].size() == 1 && fields[1][0] == endoftablechar;
}

bool linereader::read(dateiinfo& info) {
    if (!open_ || filename_ != info.filename || info.linenr < nextline_) {
        in_.close();
        in_.clear();
        in_.open(info.filename, std::ios::binary);
        open_ = in_.is_open();
        filename_ = info.filename;
        nextline_ = 1;
        if (!open_) return false;
    }
    while (nextline_ < info.linenr) {
        if (!skipline(in_)) {
            in_.clear();
            break;
        }
        ++nextline_;
    }
    if (nextline_ < info.linenr) {
        // Beyond the last line: the end-of-table line.
        nextline_ = info.linenr;
    }
    readrecord(in_, info);
    in_.clear();
    // The record took the skipped comment lines and one physical line.
    nextline_ = info.linenr + 1;
    return true;
}

void readdateiline(dateiinfo& info) {
    linereader reader;
    reader.read(info);
}

// ---------------------------------------------------------------------------------------

long double caltable::value(std::size_t r, int c) const {
    if (r < 1 || r > rows.size() || c < 1 || c > 15) return 0.0L;
    return rows[r - 1][static_cast<std::size_t>(c - 1)];
}

namespace {

struct cacheentry {
    std::uintmax_t size = 0;
    fs::file_time_type mtime{};
    std::shared_ptr<const caltable> table;
};

std::shared_ptr<const caltable> parsetable(const fs::path& path) {
    auto table = std::make_shared<caltable>();
    table->path = path;
    static std::atomic<std::uint64_t> tablesread{0};
    table->serial = ++tablesread;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    dateiinfo info;
    info.filename = path.string();
    for (;;) {
        readrecord(in, info);
        if (isendoftable(info.fields)) break;
        std::array<long double, 15> values{};
        for (int c = 1; c <= 15; ++c)
            values[static_cast<std::size_t>(c - 1)] = numberorzero(info.fields[c]);
        table->rows.push_back(values);
        std::array<float, 15> singles{};
        for (std::size_t c = 0; c < 15; ++c) singles[c] = static_cast<float>(values[c]);
        table->singlerows.push_back(singles);
        if (info.endoffile) break;
    }
    const auto& rows = table->singlerows;
    for (std::size_t c = 0; c < 15; ++c) {
        bool up = rows.size() >= 2, down = rows.size() >= 2;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            up = up && rows[r][c] > rows[r - 1][c];
            down = down && rows[r][c] < rows[r - 1][c];
        }
        table->order[c] = up ? 1 : down ? -1 : 0;
    }
    return table;
}

}  // namespace

namespace {
// The set pinned on this thread (tables.h, pinnedtables): set and restored by tablepin
// alone, read by the look-ups below.
thread_local const pinnedtables* currentpin = nullptr;
}  // namespace

pinnedtables::pinnedtables(const std::vector<std::string>& names) {
    static std::atomic<std::uint64_t> sets{0};
    serial_ = ++sets;
    for (const auto& name : names) {
        if (auto table = loadcaltable(name)) tables_.emplace_back(name, std::move(table));
    }
}

std::shared_ptr<const caltable> pinnedtables::find(const std::string& name) const {
    for (const auto& [key, table] : tables_) {
        if (key == name) return table;
    }
    return nullptr;
}

const caltable* pinnedtables::get(const std::string& name) const {
    for (const auto& [key, table] : tables_) {
        if (key == name) return table.get();
    }
    return nullptr;
}

tablepin::tablepin(const pinnedtables& tables) : previous_(currentpin) {
    currentpin = &tables;
}
tablepin::~tablepin() {
    currentpin = previous_;
}

std::shared_ptr<const caltable> loadcaltable(const std::string& name) {
    if (currentpin) {
        if (auto table = currentpin->find(name)) return table;
    }
    static std::mutex mutex;
    static std::map<std::string, cacheentry> cache;

    const datafilelookup lookup = locatedatafile(name);
    if (!lookup.found) return nullptr;
    std::error_code ec;
    const fs::path path = fs::absolute(lookup.path, ec);
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return nullptr;
    const fs::file_time_type mtime = fs::last_write_time(path, ec);
    if (ec) return nullptr;

    const std::string key = path.string();
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = cache.find(key);
        if (it != cache.end() && it->second.size == size && it->second.mtime == mtime) {
            return it->second.table;
        }
    }
    auto table = parsetable(path);
    if (!table) return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    cache[key] = cacheentry{size, mtime, table};
    return table;
}

namespace {

// interpoltable for a column whose values rise (order +1) or fall (order -1) strictly:
// the window that the scan in file order would stop at, found by bisection. The result
// is the scan's, value for value.
float interpolmonotonic(const caltable& table, std::size_t xc, std::size_t yc, int order, float xf,
                        bool& outoftable) {
    const auto& rows = table.singlerows;
    const std::size_t n = rows.size();
    const long double x = xf;
    // The weight of row b depends on x and the window alone: the last search keeps it for
    // the next column read at the same x.
    bool haveweight = false;
    float weight = 0.0f;
    auto interpolate = [&](std::size_t a, std::size_t b) {
        if (!haveweight) {
            const long double xa = rows[a][xc], xb = rows[b][xc];
            weight = static_cast<float>((x - xa) / (xb - xa));
        }
        const long double ya = rows[a][yc], yb = rows[b][yc];
        return static_cast<float>(ya + (yb - ya) * weight);
    };
    // Rising: x at or before row 0 is out of the table, and the window ends at the first
    // row beyond x. Falling: x at or above row 0 is out, and the window ends at the first
    // row at or below x.
    const bool rising = order > 0;
    auto reached = [&](std::size_t i) { return rising ? xf < rows[i][xc] : xf >= rows[i][xc]; };
    if (rising ? xf <= rows[0][xc] : xf >= rows[0][xc]) {
        outoftable = true;
        return rows[0][yc];
    }
    // The row found for the same table, column and x by the last search on this thread
    // (the columns of one row are often read one after another).
    struct lastsearch {
        std::uint64_t serial = 0;
        std::size_t xc = 0;
        float x = 0.0f;
        std::size_t row = 0;
        bool haveweight = false;
        float weight = 0.0f;
    };
    thread_local lastsearch last;
    std::size_t lo = 1;
    const bool again = table.serial != 0 && last.serial == table.serial && last.xc == xc &&
                       std::memcmp(&last.x, &xf, sizeof xf) == 0;
    if (again) {
        lo = last.row;
        haveweight = last.haveweight;
        weight = last.weight;
    } else {
        std::size_t hi = n;  // the first row k + 1 (k >= 0) that x has reached
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (reached(mid)) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        last = {table.serial, xc, xf, lo, false, 0.0f};
    }
    if (lo == n) {
        outoftable = true;
        return rows[n - 1][yc];
    }
    const float y = rising ? interpolate(lo - 1, lo) : interpolate(lo, lo - 1);
    if (table.serial != 0) {
        last.haveweight = true;
        last.weight = weight;
    }
    return y;
}

}  // namespace

bool hascaltable(const std::string& name) {
    if (currentpin && currentpin->get(name)) return true;
    return loadcaltable(name) != nullptr;
}

float interpoltable(tableinterpol& req) {
    req.outoftable = false;
    std::shared_ptr<const caltable> holder;
    const caltable* table = currentpin ? currentpin->get(req.filename) : nullptr;
    if (!table) {
        holder = loadcaltable(req.filename);
        table = holder.get();
    }
    return interpolcaltable(table, req.xcol, req.ycol, req.x, req.outoftable);
}

const caltable* pinnedcaltable(const char* name) {
    if (!currentpin) return nullptr;
    // The last table found on this thread, by the address of its name and the pinned
    // set it came from (a set's number is never reused, unlike its address).
    struct last {
        std::uint64_t set = 0;
        const char* name = nullptr;
        const caltable* table = nullptr;
    };
    thread_local std::array<last, 16> recent{};  // room for every table of a reduction
    thread_local std::size_t next = 0;
    const std::uint64_t set = currentpin->serial();
    for (const last& l : recent) {
        if (l.set == set && l.name == name) return l.table;
    }
    thread_local std::string key;  // scratch: the name as a string, its storage reused
    key = name;
    const caltable* table = currentpin->get(key);
    if (table) {
        recent[next] = {set, name, table};
        next = (next + 1) % recent.size();
    }
    return table;
}

float interpolcaltable(const caltable* table, int xcol, int ycol, float xf, bool& outoftable) {
    outoftable = false;
    if (!table || table->rows.empty() || xcol < 1 || xcol > 15 || ycol < 1 || ycol > 15) {
        outoftable = true;
        return novalue;
    }
    const auto& rows = table->singlerows;
    const std::size_t n = rows.size();
    const std::size_t xc = static_cast<std::size_t>(xcol - 1);
    const std::size_t yc = static_cast<std::size_t>(ycol - 1);
    if (const int order = table->order[xc]; order != 0 && !std::isnan(xf)) {
        return interpolmonotonic(*table, xc, yc, order, xf, outoftable);
    }
    // Values as single-precision numbers; the end-of-table line reads as 0.
    auto xat = [&](std::size_t i) { return i < n ? rows[i][xc] : 0.0f; };
    auto yat = [&](std::size_t i) { return rows[i][yc]; };
    const long double x = xf;

    bool haveresult = false;
    float result = 0.0f;

    // Start side: x at or before the first row.
    const long double x1 = xat(0);
    const long double x2 = xat(1);
    if ((x2 > x1 && x <= x1) || (x2 <= x1 && x >= x1)) {
        result = yat(0);
        haveresult = true;
        outoftable = true;
    }

    for (std::size_t k = 0;; ++k) {
        if (k + 1 >= n) {
            // The window's second row is the end-of-table line.
            result = yat(k);
            outoftable = true;
            break;
        }
        std::size_t a = k, b = k + 1;
        long double xa = xat(a), xb = xat(b);
        if (xa > xb) {
            if (x >= xa) {
                result = yat(a);
                haveresult = true;
            }
            std::swap(a, b);
            std::swap(xa, xb);
        }
        if (xa <= x && x < xb) {
            const float t = static_cast<float>((x - xa) / (xb - xa));
            const long double ya = yat(a), yb = yat(b);
            result = static_cast<float>(ya + (yb - ya) * t);
            haveresult = true;
        }
        if (haveresult) break;
    }
    return result;
}

std::vector<std::string> missingtables(const std::vector<std::string>& names) {
    std::vector<std::string> messages;
    for (const auto& name : names) {
        const datafilelookup lookup = locatedatafile(name);
        if (!lookup.found) {
            messages.push_back(missingfilemessage("Calibration table", lookup));
        } else if (auto table = loadcaltable(name); !table || table->rows.empty()) {
            messages.push_back("Calibration table \"" + name + "\" holds no rows (" +
                               lookup.path.string() + ")");
        }
    }
    return messages;
}

}  // namespace quorvel
