#include "johnson-geneva/johnsonfilerun.h"

#include <algorithm>

#include "common/runengine.h"
#include "common/tables.h"
#include "johnson-geneva/johnsoncalib.h"
#include "johnson-geneva/johnsonfiles.h"

namespace quorvel {

namespace {

// The Johnson reduction of one star-file line, for the run engine.
class johnsonrun : public runsystem {
  public:
    explicit johnsonrun(const ubvfilesettings& run) : run_(run) {}
    std::string header() const override { return ubvfileheader(run_.calibration); }
    recordoutcome reduce(dateiinfo& info, std::string& line, recordflags& flags) const override {
        thread_local starUBVinfo star;
        reducejohnsonline(info, star);
        line = formatubvline(star, run_.calibration);
        return outcome(star, flags);
    }
    bool writesrows() const override { return true; }
    recordoutcome reducerow(dateiinfo& info, const fieldnumbers* numbers, binaryrow& row,
                            recordflags& flags) const override {
        thread_local starUBVinfo star;
        reducejohnsonline(info, numbers, star);
        putresultrow(row, [&](auto& fields) { putubvfields(fields, star, run_.calibration); });
        return outcome(star, flags);
    }
    // What the summary counts for a reduced star.
    static recordoutcome outcome(const starUBVinfo& star, recordflags& flags) {
        flags.warning = std::any_of(star.warnings.begin(), star.warnings.end(),
                                    [](const auto& w) { return w.raised; }) ||
                        star.outofrange != 0 || star.outoflimits != 0;
        bool anyteff = false;
        for (int c = 0; c < ubvcolourcount; ++c) anyteff |= ubvtemperature(star, c) != novalue;
        flags.noresult = !anyteff;
        return recordoutcome::line;
    }
    // A star of a table row whose magnitudes, [Fe/H] and E(B-V) are handed over already
    // read: the same star, line and flags as reduce() gives for the row's line.
    std::uint32_t numberfields() const override { return ubvnumberfields; }
    std::uint32_t singlefields() const override { return ubvsinglefields; }
    recordoutcome reducenumbers(dateiinfo& info, const fieldnumbers& numbers, std::string& line,
                                recordflags& flags) const override {
        thread_local starUBVinfo star;
        reducejohnsonline(info, &numbers, star);
        line = formatubvline(star, run_.calibration);
        return outcome(star, flags);
    }
    bool advanceeachline() const override { return true; }

    // One line read into a star and reduced (numbers: the fields handed over already read,
    // or null).
    void reducejohnsonline(dateiinfo& info, starUBVinfo& star) const {
        reducejohnsonline(info, nullptr, star);
    }
    void reducejohnsonline(dateiinfo& info, const fieldnumbers* numbers, starUBVinfo& star) const {
        star.calibration = run_.calibration;
        star.giant = run_.giant ? 1 : 0;
        if (numbers) {
            reducefilestarubv(info, *numbers, star, run_.ebv);
        } else {
            reducefilestarubv(info, star, run_.ebv);
        }
    }

  private:
    const ubvfilesettings& run_;
};

}  // namespace

ubvfileresult processjohnsonfile(const ubvfilesettings& run, const filerunprogress& progress) {
    const johnsonrun system(run);
    runfiles files;
    files.inputfile = run.inputfile;
    files.outputfile = run.outputfile;
    files.threads = run.threads;
    files.stoprequest = run.stoprequest;
    files.reader = run.tables.reader;
    files.writer = run.tables.writer;
    runsummary summary = runfile(files, system, progress);
    ubvfileresult result;
    result.status = summary.result.status;
    result.starswritten = summary.result.starswritten;
    result.error = summary.result.error;
    if (summary.haslaststar) system.reducejohnsonline(summary.laststar, result.laststar);
    return result;
}

}  // namespace quorvel
