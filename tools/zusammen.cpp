// zusammen: merges a coordinate list and a colour list on the integer key of their
// first field.
#include <charconv>
#include <limits>
#include <optional>
#include <string>

#include "tools/catalogtools.h"

namespace quorvel {

namespace {

// The key of a line: its first field, blanks trimmed, as a whole number (an optional
// sign and decimal digits); nothing when it is not one or lies beyond 64 bits.
std::optional<std::int64_t> linekey(std::string_view line) {
    std::string_view text = trimblanks(linefield(line, 1));
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    constexpr std::uint64_t maxpositive = 9223372036854775807ULL;
    if (magnitude > maxpositive + (negative ? 1 : 0)) return std::nullopt;
    if (negative && magnitude == maxpositive + 1) return std::numeric_limits<std::int64_t>::min();
    if (negative) return -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// One of the two sorted lists, read line by line.
struct sortedlist {
    toolreader reader;
    std::string line;
    std::int64_t key = 0;
    bool haskey = false;  // a line with a key has been read
    std::int64_t skipped = 0;
    std::int64_t firstskipped = 0;  // line number of the first skipped line

    // Moves to the next line with a key. False at the end of the file or on an error
    // (then `error` is set).
    bool next(std::string& error) {
        while (reader.next(line)) {
            const auto k = linekey(line);
            if (!k) {
                if (skipped++ == 0) firstskipped = reader.linenumber();
                continue;
            }
            if (haskey && *k < key) {
                error = "\"" + reader.file().string() + "\", line " +
                        std::to_string(reader.linenumber()) + ": the key " + std::to_string(*k) +
                        " follows the key " + std::to_string(key) +
                        "; both files must be in ascending order of their first field";
                return false;
            }
            key = *k;
            haskey = true;
            return true;
        }
        reader.readerror(error);
        return false;
    }
};

}  // namespace

zusammenresult zusammen(const zusammensettings& settings, const toolmessages& messages) {
    zusammenresult result;
    sortedlist koord, farben;
    if (!koord.reader.open(settings.koordinatenfile, result.error)) return result;
    if (!farben.reader.open(settings.farbenfile, result.error)) return result;
    toolwriter out;
    if (!out.create(settings.zusammenfile, {koord.reader.input(), farben.reader.input()},
                    result.error)) {
        return result;
    }
    toolchanges changes;
    if (out.replaces()) changes.replaced.push_back(settings.zusammenfile);
    if (!confirmchanges(settings.confirm, changes, result.error)) {
        result.declined = true;
        return result;
    }

    auto finish = [&]() -> zusammenresult& {
        result.skippedkoordinaten = koord.skipped;
        result.skippedfarben = farben.skipped;
        if (!result.error.empty()) return result;
        if (!out.close(result.error)) return result;
        result.ok = true;
        if (messages) {
            messages(settings.zusammenfile.string() + ": " + counted(result.lineswritten, "line") +
                     " written");
            for (const sortedlist* list : {&koord, &farben}) {
                if (list->skipped == 0) continue;
                messages(list->reader.file().string() + ": " + counted(list->skipped, "line") +
                         " skipped, first field not an integer (the first is line " +
                         std::to_string(list->firstskipped) + ")");
            }
        }
        return result;
    };

    if (!koord.next(result.error) || !farben.next(result.error)) return finish();
    for (;;) {
        while (farben.key < koord.key) {
            if (!farben.next(result.error)) return finish();
        }
        if (farben.key == koord.key) {
            std::string joined;
            joined.reserve(koord.line.size() + 1 + farben.line.size());
            joined.append(koord.line).append(",").append(farben.line);
            if (!out.writeline(joined, koord.reader.lineend(), result.error)) return finish();
            ++result.lineswritten;
        }
        if (!koord.next(result.error)) return finish();
    }
}

}  // namespace quorvel
