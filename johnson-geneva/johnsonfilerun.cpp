/*
 * Runs a star file through the shared run engine with the Johnson reduction plugged in.
 * processjohnsonfile copies the file settings into a runfiles, passes it to runfile with a
 * johnsonrun, and turns the summary into a ubvfileresult. Both the lines of the run and the final
 * last star go through reducejohnsonrecord with the same settings, so they are reduced alike.
 */
#include "johnson-geneva/johnsonfilerun.h"

#include <algorithm>

#include "common/runengine.h"
#include "common/tables.h"
#include "johnson-geneva/johnsoncalib.h"
#include "johnson-geneva/johnsonfiles.h"

namespace quorvel {

void reducejohnsonrecord(dateiinfo& info, const fieldnumbers* numbers,
                         const ubvfilerecordsettings& settings, starUBVinfo& star) {
    star.calibration = settings.calibration;
    star.giant = settings.giant ? 1 : 0;
    if (numbers) {
        reducefilestarubv(info, *numbers, star, settings.ebv);
    } else {
        reducefilestarubv(info, star, settings.ebv);
    }
}

namespace {

// The Johnson reduction of one star-file line, for the run engine.
class johnsonrun : public fieldrunsystem<johnsonrun> {
  public:
    explicit johnsonrun(const ubvfilesettings& run)
        : run_(run), record_{run.calibration, run.giant, run.ebv} {}
    std::string header() const override { return ubvfileheader(run_.calibration); }
    // A star read (numbers: its magnitudes, [Fe/H] and E(B-V) handed over already read, or
    // null) and reduced; its result line's fields (formatubvline) given to write(put).
    template <class Write>
    recordoutcome reducestar(dateiinfo& info, const fieldnumbers* numbers, recordflags& flags,
                             const Write& write) const {
        // Each thread keeps its own record and uses it again for its next star, so threads do not
        // share it, but it still holds the previous star when the reduction begins.
        thread_local starUBVinfo star;
        reducejohnsonrecord(info, numbers, record_, star);
        write([&](auto& fields) { putubvfields(fields, star, run_.calibration); });
        flags.warning = std::any_of(star.warnings.begin(), star.warnings.end(),
                                    [](const auto& w) { return w.raised; });
        bool anyteff = false;
        // Temperatures of colours outside their calibration range count too, since they are kept;
        // the flag is set only when no colour has one.
        for (int c = 0; c < ubvcolourcount; ++c) anyteff |= ubvtemperature(star, c) != novalue;
        flags.noresult = !anyteff;
        return recordoutcome::line;
    }
    std::uint32_t numberfields() const override { return ubvnumberfields; }
    std::uint32_t singlefields() const override { return ubvsinglefields; }
    bool advanceeachline() const override { return true; }

    // The settings of its records.
    const ubvfilerecordsettings& record() const { return record_; }

  private:
    // Held by reference, so the settings must outlive this object; the record settings beside it
    // are a copy.
    const ubvfilesettings& run_;
    const ubvfilerecordsettings record_;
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
    files.inputfd = run.tables.inputfd;
    files.inputid = run.tables.inputid;
    runsummary summary = runfile(files, system, progress);
    ubvfileresult result;
    result.status = summary.result.status;
    result.starswritten = summary.result.starswritten;
    result.error = summary.result.error;
    result.noresult = summary.result.noresult;
    // The summary carries the fields of the last star, not its results, so it is reduced once
    // more. Null makes the reduction read its numbers from those fields.
    if (summary.haslaststar) {
        reducejohnsonrecord(summary.laststar, nullptr, system.record(), result.laststar);
    }
    return result;
}

}  // namespace quorvel
