// Fuzz target: BriteSimbad (britesimbad) on a SIMBAD listing of arbitrary bytes.
//
// Properties: a failed run names its reason; files are written only inside the simbad
// folder and only under the names of the run (polutedNRandNAMES.csv, NRofPollution????.csv,
// BRITE_ID????.csv); a successful run writes one BRITE_ID file per block; in every line
// of the NRofPollution and BRITE_ID files that is not an input line as it stands (LF,
// CR LF and a lone CR each end a line), the appended distance (the last field) is a
// finite number of 0 or more, or "NA" (no value) where it overflows; never "INF", "NAN".
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "common/numbers.h"
#include "fuzzcommon.h"
#include "tools/catalogtools.h"
#include "toolsmodel.h"

namespace {

const char* const target = "britesimbad";

bool runfilename(const std::string& name) {
    const auto numbered = [&name](const std::string& prefix) {
        if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 8) return false;
        if (name.substr(name.size() - 4) != ".csv") return false;
        for (std::size_t i = prefix.size(); i < name.size() - 4; ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
        }
        return true;
    };
    return name == "polutedNRandNAMES.csv" || numbered("NRofPollution") || numbered("BRITE_ID");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qkfuzz::setinput(data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto dir = qkfuzz::freshfolder("britesimbad");
    const auto simbad = quorvel::simbadfolder(dir / "BRITE");
    std::filesystem::create_directories(simbad);
    quorvel::britesimbadsettings settings;
    settings.britefolder = dir / "BRITE";
    settings.inputfile = dir / "temp.csv";
    qkfuzz::writefile(settings.inputfile, bytes);

    const quorvel::britesimbadresult result = quorvel::britesimbad(settings);
    if (!result.ok && result.error.empty()) {
        qkfuzz::violated(target, "silent-failure", "the run failed without a message");
    }
    std::int64_t idfiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const auto rel = std::filesystem::relative(entry.path(), dir);
        if (rel == "temp.csv" || rel == "BRITE" || entry.path() == simbad) continue;
        if (entry.path().parent_path() != simbad || !runfilename(entry.path().filename())) {
            qkfuzz::violated(target, "stray-file", "a file was written: " + rel.string());
            continue;
        }
        const std::string name = entry.path().filename();
        if (name.rfind("BRITE_ID", 0) == 0) ++idfiles;
        if (name == "polutedNRandNAMES.csv") continue;
        // The lines that carry an appended distance.
        static std::set<std::string> inputlines;
        inputlines.clear();
        for (auto& l : qkfuzz::linetexts(bytes)) inputlines.insert(std::move(l));
        for (const auto& line : qkfuzz::linetexts(qkfuzz::readfile(entry.path()))) {
            if (inputlines.count(line)) continue;
            const std::string distance = line.substr(line.rfind(',') + 1);
            if (distance == "NA") continue;
            const auto value = quorvel::parsenumber(distance);
            if (!value || !std::isfinite(*value) || *value < 0.0L) {
                qkfuzz::violated(target, "distance",
                                 name + ": distance \"" + distance + "\" in " + line);
            }
        }
    }
    if (result.ok && idfiles != result.blocks) {
        qkfuzz::violated(target, "blocks",
                         std::to_string(result.blocks) + " blocks, " + std::to_string(idfiles) +
                             " BRITE_ID files");
    }
    return 0;
}
