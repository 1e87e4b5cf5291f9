// Pieces shared by the fuzz targets: a private scratch folder, file helpers, the split
// of result lines into columns, and the properties every written result line must hold.
//
// A violated property stops the target with __builtin_trap(), so that libFuzzer saves the
// input as a crash. With QK_FUZZ_FINDINGS=DIR in the environment a violation is reported
// instead, the first input of each kind saved as DIR/<target>-<kind>, and the run goes
// on (long runs that should look past a known finding).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.h"

namespace qkfuzz {

namespace fs = std::filesystem;

// The input being run, for the findings folder.
struct currentinput {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};
inline currentinput& current() {
    static currentinput input;
    return input;
}
inline void setinput(const std::uint8_t* data, std::size_t size) {
    current() = {data, size};
}

// The scratch folders are named qkfuzz-PID-XXXXXX.
inline const char* const scratchprefix = "qkfuzz-";

// Removes the scratch folders of processes that no longer run (a run that stopped on a
// finding, a time-out or its memory limit ends without its exit handlers).
inline void removestalefolders(const fs::path& base) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(scratchprefix, 0) != 0) continue;
        const std::string rest = name.substr(std::string_view(scratchprefix).size());
        const auto dash = rest.find('-');
        if (dash == std::string::npos || dash == 0) continue;
        const std::string digits = rest.substr(0, dash);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long pid = std::strtol(digits.c_str(), nullptr, 10);
        if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove_all(e.path(), ignored);
    }
}

// A scratch folder of this process (in TMPDIR, else /tmp), removed at exit and, when the
// process ends without exit handlers, by the next fuzz run.
inline const fs::path& workdir() {
    // Never destroyed: the exit handler runs after the destructors of static objects made
    // later than it was registered, and needs the name.
    static const fs::path* const dir = [] {
        const char* base = std::getenv("TMPDIR");
        const fs::path folder = base && *base ? base : "/tmp";
        removestalefolders(folder);
        std::string pattern =
            (folder / (std::string(scratchprefix) + std::to_string(::getpid()) + "-XXXXXX"))
                .string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        const fs::path* made = new fs::path(pattern);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(workdir(), ec);
        });
        return made;
    }();
    return *dir;
}

// An empty folder inside the scratch folder (emptied when it exists).
inline fs::path freshfolder(const std::string& name) {
    const fs::path dir = workdir() / name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

inline void writefile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::abort();
    }
}

inline std::string readfile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits a text at every separator (n separators give n + 1 pieces).
inline std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Splits a text into pieces that each ended in one of the separators (the separators
// dropped); `rest` receives what follows the last separator.
inline std::vector<std::string> splitlines(std::string_view text, std::string_view separator,
                                           std::string& rest) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            rest = std::string(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

inline std::string trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return std::string(text.substr(b, e - b));
}

// A violated property: trap, or with QK_FUZZ_FINDINGS report it and save the input.
inline void violated(const char* target, const std::string& kind, const std::string& detail) {
    const char* folder = std::getenv("QK_FUZZ_FINDINGS");
    if (!folder || !*folder) {
        std::fprintf(stderr, "\n%s: property violated (%s): %s\n", target, kind.c_str(),
                     detail.c_str());
        std::error_code ec;
        fs::remove_all(workdir(), ec);  // the trap ends the process without exit handlers
        __builtin_trap();
    }
    static std::set<std::string> seen;
    if (!seen.insert(kind).second) return;
    std::string name = std::string(target) + "-" + kind;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    }
    const fs::path file = fs::path(folder) / name;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        const currentinput& in = current();
        writefile(file, std::string_view(reinterpret_cast<const char*>(in.data), in.size));
    }
    std::fprintf(stderr, "\n%s: property violated (%s): %s [input saved as %s]\n", target,
                 kind.c_str(), detail.c_str(), file.c_str());
}

// What the columns of a result file are.
struct columnrules {
    std::set<std::string> text;     // not numbers (name, spectral type, region, warnings)
    std::set<std::string> echoed;   // numbers copied from the input (no bound applies)
    std::set<std::string> unbound;  // errors exempt from the 1000 bound (kelvin)
};

// The properties of one written result line against its header (whose trailing comma
// is dropped):
// - the line has the header's fields, then `trailing` empty fields (each field of the
//   line followed by a comma gives one); more only through commas in the name, the first
//   column (`namecommas` gives their number when the caller knows the name);
// - every numeric column is empty, "NA" or a finite number (no "inf", "nan");
// - no error column ("e(...)") of a computed value holds a number of 1000 or more;
// - every temperature column ("Teff", not its error) holding a number is above 0 K (a
//   relation far outside its range may give any positive value; its warning says so).
inline void checkresultline(const char* target, const std::string& header, const std::string& line,
                            const columnrules& rules, std::size_t trailing, int namecommas = -1) {
    std::vector<std::string> names = split(header, ',');
    if (!names.empty() && names.back().empty()) names.pop_back();
    const std::vector<std::string> fields = split(line, ',');
    const std::size_t n = names.size();
    const auto wrongcount = [&] {
        violated(target, "fieldcount",
                 "line has " + std::to_string(fields.size()) + " fields, header " +
                     std::to_string(n) + " and " + std::to_string(trailing) + " trailing: " + line);
    };
    if (fields.size() < n + trailing) return wrongcount();
    const std::size_t extra = fields.size() - n - trailing;
    if (namecommas >= 0 && extra != static_cast<std::size_t>(namecommas)) return wrongcount();
    for (std::size_t k = fields.size() - trailing; k < fields.size(); ++k) {
        if (!fields[k].empty()) return wrongcount();
    }
    for (std::size_t i = 1; i < n; ++i) {
        const std::string& name = names[i];
        if (rules.text.count(name)) continue;
        const std::string text = trim(fields[extra + i]);
        if (text.empty() || text == "NA") continue;
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto value = quorvel::parsenumber(text);
        if (lower.find("inf") != std::string::npos || lower.find("nan") != std::string::npos ||
            !value || !std::isfinite(*value)) {
            violated(target, "notanumber-" + name,
                     "column " + name + " = \"" + text + "\": " + line);
            continue;
        }
        const bool iserror = name.rfind("e(", 0) == 0;
        if (iserror && !rules.echoed.count(name) && !rules.unbound.count(name) &&
            std::fabs(*value) >= 1000.0L) {
            violated(target, "error1000-" + name, "column " + name + " = " + text + ": " + line);
        }
        if (!iserror && name.find("Teff") != std::string::npos && *value <= 0.0L) {
            violated(target, "teffrange-" + name, "column " + name + " = " + text + ": " + line);
        }
    }
}

// Takes bytes from the front of a fuzz input.
class bytereader {
  public:
    bytereader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }
    float number() {
        float value = 0.0f;
        std::uint8_t raw[4] = {byte(), byte(), byte(), byte()};
        static_assert(sizeof value == sizeof raw);
        __builtin_memcpy(&value, raw, sizeof value);
        return value;
    }
    std::string_view rest() const {
        return std::string_view(reinterpret_cast<const char*>(data_), size_);
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace qkfuzz
