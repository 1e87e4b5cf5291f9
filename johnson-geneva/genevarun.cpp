#include "johnson-geneva/genevarun.h"

#include <algorithm>

#include "common/numbers.h"
#include "common/runengine.h"
#include "common/starfields.h"
#include "common/tables.h"
#include "engines/engineerrors.h"
#include "johnson-geneva/genevafiles.h"

namespace quorvel {

namespace {

// A result box: fixed notation, at least four characters; "NA" for no value.
std::string box(double value, int decimals) {
    return narule(fixedformat(value, 4, decimals));
}

}  // namespace

genevapageresult calculategenevastar(stargenevainfo& star, const genevapageinput& in) {
    genevapageresult res;
    initstargeneva(star);
    struct {
        const std::string* text;
        double stargenevainfo::*field;
        const char* missing;
        const char* name;
    } const boxes[] = {{&in.u, &stargenevainfo::uband, "no U given", "U"},
                       {&in.v, &stargenevainfo::vband, "no V given", "V"},
                       {&in.b1, &stargenevainfo::b1band, "no B1 given", "B1"},
                       {&in.b2, &stargenevainfo::b2band, "no B2 given", "B2"},
                       {&in.v1, &stargenevainfo::v1band, "no V1 given", "V1"},
                       {&in.g, &stargenevainfo::gband, "no G given", "G"}};
    for (const auto& b : boxes) {
        const fieldvalue value = readnumericfield(*b.text);
        if (value.kind != fieldkind::number) {
            res.memo.emplace_back(b.missing);
            // A box that holds something says what it holds ("no U given", then
            // "U '1,4' is not a number").
            const std::string typed(trimmed(*b.text));
            if (!typed.empty()) {
                res.memo.push_back(std::string(b.name) + " '" + typed + "' is not a number");
            }
            return res;
        }
        star.*(b.field) = static_cast<double>(value.number);
    }
    const fieldvalue eb2v1 = readnumericfield(in.eb2v1);
    if (eb2v1.kind == fieldkind::notanumber) {
        res.memo.emplace_back("E(B2-V1) is not a number");
        return res;
    }
    star.eb2v1 = eb2v1.kind == fieldkind::number ? static_cast<double>(eb2v1.number) : 0.0;
    res.memo.emplace_back("Working...");

    const long double b2v10 =
        static_cast<long double>(star.b2band) - star.v1band - static_cast<long double>(star.eb2v1);
    if (b2v10 > 0.5L) {
        res.memo.emplace_back("out of calibration : (B2-V1)>0.5");
        res.memo.emplace_back("Done");
        return res;
    }
    star.feh = in.feh < 0 ? -1.0 : (in.feh > 0 ? 1.0 : 0.0);
    try {
        callgeneva(star);
    } catch (const enginedataerror& e) {
        res.memo.emplace_back(e.what());
        res.error = e.what();
        return res;
    }
    sptypgeneva(star);

    res.reduced = true;
    res.teff = box(star.teff, 0);
    res.eteff = box(star.eteff, 0);
    res.logg = box(star.logg, 4);
    res.feh = box(star.feh, 4);
    res.elogg = box(star.elogg, 4);
    res.efeh = box(star.efeh, 4);
    res.d = box(star.d, 4);
    res.m2 = box(star.m2, 4);
    res.x = box(star.x, 4);
    res.y = box(star.y, 4);
    res.pt = box(star.pt, 4);
    res.pg = box(star.pg, 4);
    res.z = box(star.z, 4);
    res.dv1g = box(star.dv1g, 4);
    res.sptype = star.sptyp.sptype;
    for (std::size_t n = 1; n < star.warnings.size(); ++n) {
        if (star.warnings[n].raised) res.memo.push_back(star.warnings[n].text);
    }
    for (std::string& line : genevadomainmessages(star)) res.memo.push_back(std::move(line));
    res.memo.emplace_back("Done ");
    return res;
}

void reducegenevarecord(dateiinfo& info, const fieldnumbers* numbers, stargenevainfo& star) {
    initstargeneva(star);
    if (numbers) {
        readgenevafields(info, *numbers, star);
    } else {
        readgenevafields(info, star);
    }
    reducegenevafilestar(star);
}

namespace {

// The Geneva reduction of one star-file line, for the run engine.
class genevarun : public fieldrunsystem<genevarun> {
  public:
    std::string header() const override { return genevafileheader; }
    std::uint32_t numberfields() const override { return genevanumberfields; }

    // A star read (numbers: its indices and [M/H] handed over already read, or null) and
    // reduced; its result line's fields (formatstarlinegeneva) given to write(put).
    template <class Write>
    recordoutcome reducestar(dateiinfo& info, const fieldnumbers* numbers, recordflags& flags,
                             const Write& write) const {
        thread_local stargenevainfo star;
        reducegenevarecord(info, numbers, star);
        write([&](auto& fields) { putgenevafields(fields, star); });
        flags.warning = std::any_of(star.warnings.begin(), star.warnings.end(),
                                    [](const auto& w) { return w.raised; });
        flags.noresult = star.teff == genevanovalue;
        return recordoutcome::line;
    }
};

}  // namespace

filerunresult processgenevafile(const std::string& inputfile, const std::string& outputfile,
                                const filerunprogress& progress, unsigned threads,
                                const std::atomic<bool>* stoprequest, const tableio& tables) {
    filerunresult result;
    std::string inputpath;
    if (const auto stop = checkrunfiles(inputfile, outputfile, progress.message, inputpath)) {
        result.status = *stop;
        return result;
    }
    try {
        genevasyntheticgrids();
    } catch (const enginedataerror& e) {
        if (progress.message) progress.message(e.what());
        result.status = filerunstatus::missingtable;
        result.error = e.what();
        return result;
    }
    const genevarun system;
    runfiles files;
    files.inputfile = inputfile;
    files.outputfile = outputfile;
    files.threads = threads;
    files.stoprequest = stoprequest;
    files.reader = tables.reader;
    files.writer = tables.writer;
    files.inputfd = tables.inputfd;
    files.inputid = tables.inputid;
    return runfile(files, system, progress).result;
}

}  // namespace quorvel
