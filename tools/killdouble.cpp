// killdouble: of each run of lines with the same key only the last is kept.
#include <string>

#include "tools/catalogtools.h"

namespace quorvel {

namespace {

// Length of a line's key: up to and including the first comma; the whole line when it
// has no comma. `hascomma` tells the two kinds apart, so that a line without a comma
// never shares its key with one that has a comma.
std::size_t keylength(const std::string& line, bool& hascomma) {
    const std::size_t comma = line.find(',');
    hascomma = comma != std::string::npos;
    return hascomma ? comma + 1 : line.size();
}

}  // namespace

killdoubleresult killdouble(const killdoublesettings& settings, const toolmessages& messages) {
    killdoubleresult result;
    if (settings.inputfile.empty() || settings.outputfile.empty()) {
        result.error =
            settings.inputfile.empty() ? "No input file name given" : "No output file name given";
        return result;
    }
    toolreader in;
    if (!in.open(settings.inputfile, result.error)) return result;
    toolwriter out;
    if (!out.create(settings.outputfile, {in.input()}, result.error)) return result;
    toolchanges changes;
    if (out.replaces()) changes.replaced.push_back(settings.outputfile);
    if (!confirmchanges(settings.confirm, changes, result.error)) {
        result.declined = true;
        return result;
    }

    // The line waiting to be written: the last one of the current run so far.
    std::string kept, keptending, line;
    std::size_t keptkey = 0;
    bool keptcomma = false;
    bool havekept = false;
    while (in.next(line)) {
        ++result.linesread;
        bool comma = false;
        const std::size_t key = keylength(line, comma);
        const bool samekey = havekept && comma == keptcomma && key == keptkey &&
                             line.compare(0, key, kept, 0, keptkey) == 0;
        if (havekept && !samekey) {
            if (!out.writeline(kept, keptending, result.error)) return result;
            ++result.lineswritten;
        }
        kept.swap(line);
        keptending = in.ending();
        keptkey = key;
        keptcomma = comma;
        havekept = true;
    }
    if (in.readerror(result.error)) return result;
    if (havekept) {
        if (!out.writeline(kept, keptending, result.error)) return result;
        ++result.lineswritten;
    }
    if (!out.close(result.error)) return result;

    result.ok = true;
    if (messages) {
        messages(settings.outputfile.string() + ": " + counted(result.lineswritten, "line") +
                 " written, " + counted(result.linesread - result.lineswritten, "repeated line") +
                 " dropped");
    }
    return result;
}

}  // namespace quorvel
