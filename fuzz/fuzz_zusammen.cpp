// Fuzz target: zusammen on a coordinate list and a colour list of arbitrary bytes.
//
// Input: the coordinate list, a NUL byte, the colour list.
//
// Properties: a failed run names its reason; a run succeeds when both lists are in
// ascending order of their keys; every output line (LF, CR LF and a lone CR each end a
// line of the lists) is a coordinate line, a comma and a colour line of the same key,
// and when both lists ascend the output is exactly, for every coordinate line whose key
// occurs in the colour list, that line, a comma and the first colour line of its key,
// each with the line end of the coordinate list's first line (CR LF, else LF).
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "fuzzcommon.h"
#include "tools/catalogtools.h"
#include "toolsmodel.h"

namespace {

const char* const target = "zusammen";

// The key of a line: its first field without blanks and tabs at the ends, an optional
// sign and decimal digits within 64 bits.
std::optional<std::int64_t> keyof(const std::string& line) {
    std::string text = qkfuzz::trim(line.substr(0, line.find(',')));
    if (text.empty()) return std::nullopt;
    std::size_t start = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (start == text.size()) return std::nullopt;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    if (text[0] == '+') text.erase(0, 1);
    std::int64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

struct keyed {
    std::vector<std::pair<std::int64_t, std::string>> lines;
    bool ascending = true;
};

keyed keyedlines(const std::string& text) {
    keyed out;
    for (const auto& line : qkfuzz::linetexts(text)) {
        const auto key = keyof(line);
        if (!key) continue;
        if (!out.lines.empty() && *key < out.lines.back().first) out.ascending = false;
        out.lines.emplace_back(*key, line);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qkfuzz::setinput(data, size);
    const auto files =
        qkfuzz::parts(std::string_view(reinterpret_cast<const char*>(data), size), 2);
    const auto dir = qkfuzz::freshfolder("zusammen");
    quorvel::zusammensettings settings;
    settings.koordinatenfile = dir / "koordinaten.csv";
    settings.farbenfile = dir / "farben.csv";
    settings.zusammenfile = dir / "zusammen.csv";
    qkfuzz::writefile(settings.koordinatenfile, files[0]);
    qkfuzz::writefile(settings.farbenfile, files[1]);

    const quorvel::zusammenresult result = quorvel::zusammen(settings);
    if (!result.ok && result.error.empty()) {
        qkfuzz::violated(target, "silent-failure", "the run failed without a message");
    }
    const keyed koord = keyedlines(files[0]);
    const keyed farben = keyedlines(files[1]);
    if (koord.ascending && farben.ascending && !result.ok) {
        qkfuzz::violated(target, "failed", "ascending lists refused: " + result.error);
        return 0;
    }
    if (!result.ok) return 0;

    std::set<std::pair<std::int64_t, std::string>> koordset(koord.lines.begin(), koord.lines.end());
    std::map<std::string, std::int64_t> farbenkeys;
    for (const auto& [key, line] : farben.lines) farbenkeys.emplace(line, key);
    const std::string written = qkfuzz::readfile(settings.zusammenfile);
    const auto output = qkfuzz::linetexts(written);
    for (const auto& line : output) {
        bool found = false;
        for (std::size_t comma = line.find(','); comma != std::string::npos && !found;
             comma = line.find(',', comma + 1)) {
            const auto f = farbenkeys.find(line.substr(comma + 1));
            if (f == farbenkeys.end()) continue;
            found = koordset.count({f->second, line.substr(0, comma)}) > 0;
        }
        if (!found) qkfuzz::violated(target, "join", "not a joined pair of one key: " + line);
    }
    if (koord.ascending && farben.ascending) {
        std::map<std::int64_t, std::string> first;
        for (const auto& [key, line] : farben.lines) first.emplace(key, line);
        std::vector<std::string> expected;
        for (const auto& [key, line] : koord.lines) {
            if (const auto f = first.find(key); f != first.end())
                expected.push_back(line + "," + f->second);
        }
        std::string expectedtext;
        for (const auto& line : expected) expectedtext += line + qkfuzz::outputlineend(files[0]);
        if (written != expectedtext) {
            qkfuzz::violated(target, "model",
                             std::to_string(output.size()) + " lines written, " +
                                 std::to_string(expected.size()) + " expected");
        }
    }
    return 0;
}
