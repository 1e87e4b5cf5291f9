// Fuzz target: Brite HD (britehd) on a star list, a catalogue list "cat.csv" and three
// catalogue files "a", "b", "c" of arbitrary bytes in the visat folder.
//
// Input: byte 1 the number of input lines searched together (1 to 4), then the star
// list, cat.csv, a, b and c separated by NUL bytes.
//
// Properties: a failed run names its reason and leaves no output when cat.csv names a
// file that is not a catalogue of the folder; nothing is written outside the given
// output file; a run whose cat.csv names only files of the visat folder succeeds, and
// its output is exactly, for every input line L, "L," followed by ",name" for every line
// of every catalogue (in the order of cat.csv) that contains "L," (an empty line gives
// ","), each with the line end of the star list's first line (CR LF, else LF). LF, CR
// LF and a lone CR each end a line of every file.
#include <cstdint>
#include <set>
#include <string>

#include "fuzzcommon.h"
#include "tools/catalogtools.h"
#include "toolsmodel.h"

namespace {

const char* const target = "britehd";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qkfuzz::setinput(data, size);
    qkfuzz::bytereader in(data, size);
    const std::size_t grouplines = 1 + in.byte() % 4;
    const auto files = qkfuzz::parts(in.rest(), 5);
    const auto dir = qkfuzz::freshfolder("britehd");
    const auto visat = quorvel::visatfolder(dir / "BRITE");
    std::filesystem::create_directories(visat);
    quorvel::britehdsettings settings;
    settings.britefolder = dir / "BRITE";
    settings.inputfile = dir / "list.csv";
    settings.outputfile = dir / "out.csv";
    settings.grouplines = grouplines;
    qkfuzz::writefile(settings.inputfile, files[0]);
    qkfuzz::writefile(visat / "cat.csv", files[1]);
    const char* const catalogues[] = {"a", "b", "c"};
    for (int k = 0; k < 3; ++k) qkfuzz::writefile(visat / catalogues[k], files[2 + k]);

    const quorvel::britehdresult result = quorvel::britehd(settings);
    if (!result.ok && result.error.empty()) {
        qkfuzz::violated(target, "silent-failure", "the run failed without a message");
    }
    // Only the output file is new.
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        present.insert(std::filesystem::relative(entry.path(), dir).string());
    }
    std::set<std::string> allowed = {
        "list.csv",      "out.csv",       "BRITE",        "BRITE/visat", "BRITE/visat/cat.csv",
        "BRITE/visat/a", "BRITE/visat/b", "BRITE/visat/c"};
    for (const auto& p : present) {
        if (!allowed.count(p)) qkfuzz::violated(target, "stray-file", "a file was written: " + p);
    }

    // The catalogues named, and whether all of them exist.
    std::vector<std::string> names;
    bool allknown = true;
    for (const auto& line : qkfuzz::linetexts(files[1])) {
        if (qkfuzz::trim(line).empty()) continue;
        names.push_back(line);
        if (line != "a" && line != "b" && line != "c" && line != "cat.csv") allknown = false;
    }
    if (!allknown) {
        if (result.ok)
            qkfuzz::violated(target, "unknown-catalogue", "a missing catalogue was accepted");
        if (present.count("out.csv")) {
            qkfuzz::violated(target, "output-on-error", "output created before the check");
        }
        return 0;
    }
    if (!result.ok) {
        qkfuzz::violated(target, "failed", "the run failed: " + result.error);
        return 0;
    }
    std::vector<std::vector<std::string>> cataloguelines;
    for (const auto& name : names) {
        const std::size_t k = name == "a" ? 2 : name == "b" ? 3 : name == "c" ? 4 : 1;
        cataloguelines.push_back(qkfuzz::linetexts(files[k]));
    }
    std::string expected;
    for (const auto& line : qkfuzz::linetexts(files[0])) {
        expected += line + ",";
        if (!line.empty()) {
            const std::string text = line + ",";
            for (std::size_t c = 0; c < names.size(); ++c) {
                for (const auto& cl : cataloguelines[c]) {
                    if (cl.find(text) != std::string::npos) expected += "," + names[c];
                }
            }
        }
        expected += qkfuzz::outputlineend(files[0]);
    }
    if (qkfuzz::readfile(settings.outputfile) != expected) {
        qkfuzz::violated(target, "model", "the output differs from a plain search");
    }
    return 0;
}
