// britehd: looks the lines of a star list up in the catalogue files of the visat folder.
#include <algorithm>
#include <bitset>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/catalogtools.h"

namespace quorvel {

namespace {

// One input line of the group being searched.
struct searchline {
    std::string text;
    std::vector<std::uint32_t> hits;  // catalogue indices, one per matching catalogue line
};

// The input lines that share one search text (the line and a comma).
struct searchtext {
    std::vector<std::size_t> lines;
    std::int64_t lastmatch = -1;  // catalogue line that matched last, so it counts once
};

struct texthash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using searchmap = std::unordered_map<std::string, searchtext, texthash, std::equal_to<>>;

// The lengths of the search texts, each with the first characters that texts of that
// length begin with (a quick test before the look-up).
struct textlength {
    std::size_t length = 0;
    std::bitset<256> first;
};

// Every occurrence of a search text ends at a comma of the catalogue line, since the
// text ends in one: so the line is searched by looking up, for every comma and every
// length of search text, the piece of the line that ends at that comma.
void searchcatalogueline(std::string_view line, std::int64_t stamp, std::uint32_t catalogue,
                         const std::vector<textlength>& lengths, searchmap& texts,
                         std::vector<searchline>& group) {
    for (std::size_t comma = line.find(','); comma != std::string_view::npos;
         comma = line.find(',', comma + 1)) {
        for (const textlength& l : lengths) {
            if (l.length > comma + 1) break;
            const std::size_t start = comma + 1 - l.length;
            if (!l.first.test(static_cast<unsigned char>(line[start]))) continue;
            const auto it = texts.find(line.substr(start, l.length));
            if (it == texts.end() || it->second.lastmatch == stamp) continue;
            it->second.lastmatch = stamp;
            for (const std::size_t i : it->second.lines) group[i].hits.push_back(catalogue);
        }
    }
}

}  // namespace

britehdresult britehd(const britehdsettings& settings, const toolmessages& messages) {
    britehdresult result;
    const std::filesystem::path visat = visatfolder(settings.britefolder);
    const std::filesystem::path input =
        settings.inputfile.empty() ? visat / "BRITE_HD.csv" : settings.inputfile;
    const std::filesystem::path output =
        settings.outputfile.empty() ? visat / "BRITE_HDout.csv" : settings.outputfile;
    const std::filesystem::path catlist = visat / "cat.csv";

    toolreader in;
    if (!in.open(input, result.error)) return result;

    // The catalogue names, each checked before anything is written; every file read is
    // refused as the output.
    std::vector<toolinput> inputs = {in.input()};
    std::vector<std::string> names;
    {
        toolreader cat;
        if (!cat.open(catlist, result.error)) return result;
        std::string line;
        while (cat.next(line)) {
            if (trimblanks(line).empty()) continue;
            if (!isplainfilename(line)) {
                result.error = "\"" + catlist.string() + "\", line " +
                               std::to_string(cat.linenumber()) + ": \"" + line +
                               "\" is not a plain file name; the catalogues must lie in \"" +
                               visat.string() + "\"";
                return result;
            }
            names.push_back(line);
        }
        if (cat.readerror(result.error)) return result;
        inputs.push_back(cat.input());
    }
    result.catalogues = static_cast<std::int64_t>(names.size());
    for (const auto& name : names) {
        toolreader probe;
        if (!probe.open(visat / name, result.error)) return result;
        inputs.push_back(probe.input());
    }

    toolwriter out;
    if (!out.create(output, inputs, result.error)) return result;
    toolchanges changes;
    if (out.replaces()) changes.replaced.push_back(output);
    if (!confirmchanges(settings.confirm, changes, result.error)) {
        result.declined = true;
        return result;
    }

    const std::size_t grouplines = std::max<std::size_t>(1, settings.grouplines);
    std::int64_t stamp = 0;
    for (;;) {
        std::vector<searchline> group;
        std::string line;
        while (group.size() < grouplines && in.next(line)) group.push_back({std::move(line), {}});
        if (in.readerror(result.error)) return result;
        if (group.empty()) break;

        searchmap texts;
        std::vector<textlength> lengths;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const std::string& text = group[i].text;
            if (text.empty()) continue;
            texts[text + ","].lines.push_back(i);
            const std::size_t length = text.size() + 1;
            auto l = std::find_if(lengths.begin(), lengths.end(),
                                  [&](const textlength& x) { return x.length == length; });
            if (l == lengths.end()) l = lengths.insert(lengths.end(), textlength{length, {}});
            l->first.set(static_cast<unsigned char>(text.front()));
        }
        std::sort(lengths.begin(), lengths.end(),
                  [](const textlength& a, const textlength& b) { return a.length < b.length; });

        if (!texts.empty()) {
            for (std::uint32_t c = 0; c < names.size(); ++c) {
                toolreader catalogue;
                if (!catalogue.open(visat / names[c], result.error)) return result;
                std::string cline;
                while (catalogue.next(cline)) {
                    searchcatalogueline(cline, ++stamp, c, lengths, texts, group);
                }
                if (catalogue.readerror(result.error)) return result;
            }
        }

        for (const auto& entry : group) {
            std::string outline = entry.text + ",";
            for (const std::uint32_t c : entry.hits) outline.append(",").append(names[c]);
            if (!out.writeline(outline, in.lineend(), result.error)) return result;
            ++result.lineswritten;
            if (!entry.hits.empty()) ++result.linesfound;
            if (entry.text.empty()) ++result.blanklines;
        }
    }
    if (!out.close(result.error)) return result;

    result.ok = true;
    if (messages) {
        messages(output.string() + ": " + counted(result.lineswritten, "line") + " written, " +
                 std::to_string(result.linesfound) + " found in at least one of " +
                 counted(result.catalogues, "catalogue"));
        if (result.blanklines > 0) {
            messages(input.string() + ": " + counted(result.blanklines, "empty line") +
                     " written as \",\" without a search");
        }
    }
    return result;
}

}  // namespace quorvel
