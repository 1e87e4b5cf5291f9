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
        (void)numbers;  // (no fields are taken as numbers)
        thread_local starUBVinfo star;
        reducejohnsonline(info, star);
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
    bool advanceeachline() const override { return true; }

    // One line read into a star and reduced.
    void reducejohnsonline(dateiinfo& info, starUBVinfo& star) const {
        star.calibration = run_.calibration;
        star.giant = run_.giant ? 1 : 0;
        reducefilestarubv(info, star, run_.ebv);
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
