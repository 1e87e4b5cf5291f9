// Fuzz target: killdouble on a file of arbitrary bytes.
//
// Properties: the run succeeds and writes no more lines than it read; the output is
// exactly the input's lines (LF, CR LF and a lone CR each ending one) with each run of
// consecutive lines of the same key (the text up to and including the first comma, or
// the whole line without a comma) reduced to its last line, every line byte for byte
// with its own line end.
#include <cstdint>
#include <string>

#include "fuzzcommon.h"
#include "tools/catalogtools.h"
#include "toolsmodel.h"

namespace {

const char* const target = "killdouble";

std::string keyof(const std::string& line) {
    const std::size_t comma = line.find(',');
    return comma == std::string::npos ? "L" + line : "C" + line.substr(0, comma + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qkfuzz::setinput(data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto dir = qkfuzz::freshfolder("killdouble");
    quorvel::killdoublesettings settings;
    settings.inputfile = dir / "in.csv";
    settings.outputfile = dir / "out.csv";
    qkfuzz::writefile(settings.inputfile, bytes);

    const quorvel::killdoubleresult result = quorvel::killdouble(settings);
    if (!result.ok) {
        qkfuzz::violated(target, "failed", "the run failed: " + result.error);
        return 0;
    }
    if (result.lineswritten > result.linesread) {
        qkfuzz::violated(target, "count", "more lines written than read");
    }
    const auto lines = qkfuzz::textlines(bytes);
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i + 1 < lines.size() && keyof(lines[i].text) == keyof(lines[i + 1].text)) continue;
        expected += lines[i].text + lines[i].end;
    }
    if (qkfuzz::readfile(settings.outputfile) != expected) {
        qkfuzz::violated(target, "model", "the output differs from the lines kept");
    }
    if (result.linesread != static_cast<std::int64_t>(lines.size())) {
        qkfuzz::violated(
            target, "linesread",
            std::to_string(result.linesread) + " lines read of " + std::to_string(lines.size()));
    }
    return 0;
}
