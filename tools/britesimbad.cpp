// britesimbad: splits a SIMBAD neighbour listing into the files of the BRITE planning.
#include <cfloat>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "tools/catalogtools.h"

namespace quorvel {

namespace {

// A value in single precision; beyond the single range it becomes infinite (and is
// then refused by the caller) instead of an undefined conversion.
float tosingle(long double x) {
    if (std::isnan(x)) return NAN;
    if (x > FLT_MAX) return INFINITY;
    if (x < -FLT_MAX) return -INFINITY;
    return static_cast<float>(x);
}

struct skyposition {
    float alpha = 0.0f;
    float delta = 0.0f;
};

// Fields 3 and 4 of a listing line as converted coordinates. False, with a message
// naming the file, the line and the field, when one is not a number or overflows.
bool readposition(std::string_view line, const toolreader& in, skyposition& pos,
                  std::string& error) {
    long double value[2] = {0.0L, 0.0L};
    const char* what[2] = {"right ascension (field 3)", "declination (field 4)"};
    const auto where = [&]() {
        return "\"" + in.file().string() + "\", line " + std::to_string(in.linenumber()) + ": ";
    };
    for (int k = 0; k < 2; ++k) {
        const std::string_view text = trimblanks(linefield(line, 3 + k));
        const auto v = parsenumber(text);
        if (!v) {
            error = where() + "the " + what[k] + " \"" + std::string(text) + "\" is not a number";
            return false;
        }
        value[k] = *v;
    }
    simbadcoordinates(value[0], value[1], pos.alpha, pos.delta);
    if (!std::isfinite(pos.alpha) || !std::isfinite(pos.delta)) {
        error = where() + "the coordinates (fields 3 and 4) are out of range";
        return false;
    }
    return true;
}

}  // namespace

bool hasexcludedtype(std::string_view line) {
    for (const std::string_view type : objecttypes) {
        if (line.find(type) != std::string_view::npos) return true;
    }
    return false;
}

void simbadcoordinates(long double alpha, long double delta, float& alphap, float& deltap) {
    alphap = tosingle(alpha * 3.8197186342054880585L * 60.0L / 15.0L);
    deltap = tosingle(delta * 57.295779513082320877L * 60.0L);
}

float simbaddistance(float alphat, float deltat, float alpha, float delta) {
    const long double da = static_cast<long double>(alphat) - static_cast<long double>(alpha);
    const long double dd = static_cast<long double>(deltat) - static_cast<long double>(delta);
    return tosingle(sqrtl(da * da + dd * dd));
}

britesimbadresult britesimbad(const britesimbadsettings& settings, const toolmessages& messages) {
    britesimbadresult result;
    const std::filesystem::path simbad = simbadfolder(settings.britefolder);
    const std::filesystem::path input =
        settings.inputfile.empty() ? simbad / "temp.csv" : settings.inputfile;
    const std::filesystem::path polluted = simbad / "polutedNRandNAMES.csv";
    const auto nrfile = [&](std::int64_t neighbours) {
        return simbad / ("NRofPollution" + fourdigits(neighbours) + ".csv");
    };
    const auto idfile = [&](std::int64_t block) {
        return simbad / ("BRITE_ID" + fourdigits(block) + ".csv");
    };

    std::error_code ec;
    if (!std::filesystem::is_directory(simbad, ec)) {
        result.error = "The folder \"" + simbad.string() +
                       "\" does not exist; it receives the files of the run";
        return result;
    }
    toolreader in;
    if (!in.open(input, result.error)) return result;

    // First pass over the whole listing: the length of every block, and every
    // coordinate it needs, so that a broken block stops the run before a file changes.
    std::vector<std::int64_t> lengths;
    std::set<std::int64_t> counts;  // the numbers of neighbours that occur
    std::string line;
    for (;;) {
        std::int64_t length = 0;
        bool separator = false;
        skyposition target;
        // A coordinate error counts only once the block is complete: the line that
        // precedes the separator is not converted, and lines after the last separator
        // are not processed at all.
        std::string firsterror;  // of the target or a neighbour
        std::string pending;     // of the latest line, a neighbour if another line follows
        while (in.next(line)) {
            ++length;
            if (line.find(simbadseparator) != std::string::npos) {
                separator = true;
                break;
            }
            if (firsterror.empty()) firsterror = pending;
            pending.clear();
            if (length == 1) {
                readposition(line, in, target, firsterror);
            } else if (firsterror.empty()) {
                skyposition neighbour;
                readposition(line, in, neighbour, pending);
            }
        }
        if (in.readerror(result.error)) return result;
        if (!separator) {
            result.linesafterlast = length;
            break;
        }
        if (length < 3) {
            result.error = "\"" + input.string() + "\", line " + std::to_string(in.linenumber()) +
                           ": the block ending here has " + std::to_string(length) +
                           (length == 1 ? " line" : " lines") +
                           "; a block needs a target line, a closing line and the separator";
            return result;
        }
        if (!firsterror.empty()) {
            result.error = firsterror;
            return result;
        }
        if (length > longblocklines) ++result.longblocks;
        lengths.push_back(length);
        counts.insert(length - 3);
    }

    // Every file the run writes, checked against the input; those that exist are
    // named in the question.
    const std::vector<toolinput> inputs = {in.input()};
    toolchanges changes;
    const auto exists = [](const std::filesystem::path& file) {
        const fileid id = fileidofpath(file.string());
        return id.known && id.regular;
    };
    for (std::size_t j = 1; j <= lengths.size(); ++j) {
        const auto file = idfile(static_cast<std::int64_t>(j));
        if (!checkoutput(file, inputs, result.error)) return result;
        if (exists(file)) changes.replaced.push_back(file);
    }
    for (const std::int64_t n : counts) {
        if (!checkoutput(nrfile(n), inputs, result.error)) return result;
        if (exists(nrfile(n))) changes.appended.push_back(nrfile(n));
    }
    toolwriter names;
    if (!names.create(polluted, inputs, result.error)) return result;
    if (names.replaces()) changes.replaced.insert(changes.replaced.begin(), polluted);
    if (!confirmchanges(settings.confirm, changes, result.error)) {
        result.declined = true;
        return result;
    }
    if (!in.rewind(0, 0)) {
        result.error = "Cannot go back to the start of \"" + input.string() +
                       "\"; the input must be a regular file";
        return result;
    }

    // Second pass: write the blocks. Each BRITE_ID file is complete with its block; the
    // NRofPollution files stay open (unfinished) to the end of the run, so that a run
    // that fails adds nothing to them.
    const std::string eol = in.lineend();
    std::map<std::int64_t, toolwriter> nrwriters;
    const auto closeall = [&]() {
        for (auto& [n, writer] : nrwriters) {
            if (!writer.close(result.error)) return false;
        }
        nrwriters.clear();
        return true;
    };
    const auto changed = [&]() {
        if (!in.readerror(result.error)) {
            result.error = "\"" + input.string() + "\" changed while it was being read";
        }
        return result;
    };
    for (const std::int64_t length : lengths) {
        const std::int64_t neighbours = length - 3;
        auto nr = nrwriters.find(neighbours);
        if (nr == nrwriters.end()) {
            if (nrwriters.size() >= openappendfiles && !closeall()) return result;
            nr = nrwriters.try_emplace(neighbours).first;
            if (!nr->second.append(nrfile(neighbours), inputs, result.error)) return result;
        }
        toolwriter id;
        if (!id.create(idfile(result.blocks + 1), inputs, result.error)) return result;
        skyposition target;
        for (std::int64_t i = 1; i <= length; ++i) {
            if (!in.next(line)) return changed();
            if (i == length && line.find(simbadseparator) == std::string::npos) return changed();
            if (i == 1) {
                if (!readposition(line, in, target, result.error)) return result;
                const std::string entry =
                    std::string(linefield(line, 2)) + "," + std::to_string(neighbours);
                if (!names.writeline(entry, eol, result.error)) return result;
            }
            if (hasexcludedtype(line)) continue;
            if (i == 1) {
                line += ",0";
            } else if (i <= length - 2) {
                skyposition neighbour;
                if (!readposition(line, in, neighbour, result.error)) return result;
                const float distance =
                    simbaddistance(target.alpha, target.delta, neighbour.alpha, neighbour.delta);
                // A distance beyond the single range (coordinates that are each in range
                // but far apart) is no value.
                line += "," + (std::isfinite(distance) ? formatgeneral(distance, 15) : "NA");
            }
            if (!nr->second.writeline(line, eol, result.error)) return result;
            if (i != length && !id.writeline(line, eol, result.error)) return result;
        }
        if (!id.close(result.error)) return result;
        ++result.blocks;
    }
    if (!closeall() || !names.close(result.error)) return result;

    result.ok = true;
    if (messages) {
        std::string text = simbad.string() + ": " + counted(result.blocks, "block");
        if (result.blocks == 1) text += " (BRITE_ID0001.csv)";
        if (result.blocks > 1) {
            text += " (BRITE_ID0001.csv to BRITE_ID" + fourdigits(result.blocks) + ".csv)";
        }
        messages(text);
        if (result.longblocks > 0) {
            messages(counted(result.longblocks, "block") + " longer than " +
                     std::to_string(longblocklines) + " lines processed whole");
        }
        if (result.linesafterlast > 0) {
            messages(input.string() + ": " + counted(result.linesafterlast, "line") +
                     " after the last separator not processed");
        }
    }
    return result;
}

}  // namespace quorvel
