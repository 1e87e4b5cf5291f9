#include "stromgren/filerun.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "common/runengine.h"
#include "stromgren/datafiles.h"
#include "stromgren/filestar.h"
#include "stromgren/reducerecord.h"
#include "stromgren/starfiles.h"

namespace quorvel {

const std::array<const char*, groupcount> groupheaders = {
    "Napiwotzki1997 Teff,e(Teff),Napiwotzki1997 logg,e(logg),",
    "Ribas 1997 Teff,e(Teff),Ribas 1997 logg,e(logg),",
    "Balona 1994 Teff,e(Teff),Balona 1994 logg,e(logg),",
    "Moon 1985 Teff,e(Teff),Moon 1985 logg,e(logg),",
    "Castelli 1997 Teff,e(Teff),Castelli 1997 logg,e(logg),",
};

std::string groupheader(const std::array<bool, groupcount>& groups) {
    std::string text;
    for (int g = 0; g < groupcount; ++g) {
        if (groups[static_cast<std::size_t>(g)]) text += groupheaders[static_cast<std::size_t>(g)];
    }
    return text;
}

// ---------------------------------------------------------------------------------------
// The run.

namespace {

// The Strömgren reduction of one star-file line, for the run engine.
class stromgrenrun : public fieldrunsystem<stromgrenrun> {
  public:
    stromgrenrun(const filerunsettings& run, const pinnedtables& pinned)
        : run_(run), record_(filerecordsettings(run)), pinned_(pinned) {}

    std::string header() const override { return starfileheaderline(groupheader(run_.groups)); }
    std::shared_ptr<void> startworker() const override {
        return std::make_shared<tablepin>(pinned_);
    }
    std::uint32_t numberfields() const override { return starnumberfields; }
    std::uint32_t singlefields() const override { return starsinglefields; }
    std::string stopmessage() const override { return "no calibration!!!"; }
    filerunstatus stopstatus() const override { return filerunstatus::nocalibration; }

    // The star of a line (numbers: the fields read already, or null) reduced by
    // reducestromgrenrecord, its result fields handed to write(put), where put(fields)
    // gives them to a field writer.
    template <class Write>
    recordoutcome reducestar(dateiinfo& info, const fieldnumbers* numbers, recordflags& flags,
                             const Write& write) const {
        thread_local starinfo star;
        thread_local stromgrenrecordresult result;
        reducestromgrenrecord(info, numbers, record_, star, result);
        if (result.withouterrors) withouterrors_.fetch_add(1, std::memory_order_relaxed);
        if (result.status == recordstatus::nocalibration) return recordoutcome::stop;
        // The fields, the groups' columns (empty for a star that was not reduced), and one
        // more comma: as many fields as the header.
        write([&](auto& fields) {
            putstarfields(fields, star);
            putgroups(fields, result.groups);
            fields.empty();
        });
        flags.warning = recordwarned(star);
        flags.noresult = recordwithoutteff(result);
        // A star outside the input limits does not move the bar.
        return result.status == recordstatus::outoflimits ? recordoutcome::linenoadvance
                                                          : recordoutcome::line;
    }

    // Stars reduced without error calculation because none of their error fields holds
    // a number (only with errorcalc).
    long long withouterrors() const { return withouterrors_.load(); }

  private:
    const filerunsettings& run_;
    const stromgrenrecordsettings record_;
    mutable std::atomic<long long> withouterrors_{0};
    const pinnedtables& pinned_;
};

}  // namespace

filerunresult processstromgrenfile(const filerunsettings& run, const filerunprogress& progress) {
    filerunresult result;
    std::string inputpath;
    if (const auto stop =
            checkrunfiles(run.inputfile, run.outputfile, progress.message, inputpath)) {
        result.status = *stop;
        return result;
    }
    if (const auto missing = missingdatafiles(); !missing.empty()) {
        for (const auto& m : missing) {
            if (progress.message) progress.message(m);
        }
        result.status = filerunstatus::missingtable;
        result.error = missing.front();
        return result;
    }
    const pinnedtables pinned(
        std::vector<std::string>(calibrationtables.begin(), calibrationtables.end()));
    const stromgrenrun system(run, pinned);
    runfiles files;
    files.inputfile = run.inputfile;
    files.outputfile = run.outputfile;
    files.threads = run.threads;
    files.stoprequest = run.stoprequest;
    files.reader = run.tables.reader;
    files.writer = run.tables.writer;
    files.inputfd = run.tables.inputfd;
    files.inputid = run.tables.inputid;
    const runsummary summary = runfile(files, system, progress);
    if (const long long n = system.withouterrors(); n > 0 && progress.message) {
        const std::string fields = "e(V), e(b-y), e(m1), e(c1) and e(Hb)";
        progress.message(n == summary.stars
                             ? "Error calculation: no star of \"" + run.inputfile +
                                   "\" has a value in " + fields +
                                   ": the stars are reduced without errors"
                             : "Error calculation: " + std::to_string(n) + " of " +
                                   std::to_string(summary.stars) + " stars have no value in " +
                                   fields + ": they are reduced without errors");
    }
    return summary.result;
}

}  // namespace quorvel
