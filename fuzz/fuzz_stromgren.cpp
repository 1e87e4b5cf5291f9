// Fuzz target: Strömgren star-file lines through the whole per-star path of a file run:
// the line reader, readstarfields, checkinputlimits, reducefilestar with every setting
// of the File Processing and Calibration Settings pages, and appendstarline.
//
// Input: byte 1 the settings (bits 0-4 the ticked groups uvbybeta, Ribas 1997, Balona
// 1994, Moon 1985, Castelli 1997, none ticked meaning all; bit 5 error calculation;
// bit 6 "use input SPTyp"; bit 7 "use Teff for region recheck"), byte 2 more settings
// (bit 0 the A3-F0 method, bit 1 the F0-G2 method, bit 2 "do not deredden colors");
// the rest is the star file after its header line (at most 16 stars are reduced).
//
// Properties of every result line:
// - as many fields as the header (the fixed columns alone for a star out of the input
//   limits), commas in the name accounted for;
// - every number finite, no "inf" or "nan" text;
// - no computed error (e(E(b-y)), e(Mv), e(Fe/H), e(logg)) written as 1000 or more;
//   e(Teff) is in kelvin and exempt; e(V) ... e(Hb) are the input's own errors;
// - every Teff written above 0 K and below 10^6 K;
// - no error written beside a missing E(b-y), Mv or [Fe/H] (the value 9999).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/tables.h"
#include "fuzzcommon.h"
#include "stromgren/datafiles.h"
#include "stromgren/filerun.h"
#include "stromgren/filestar.h"
#include "stromgren/reduction.h"
#include "stromgren/starfiles.h"
#include "stromgren/starrecord.h"

namespace {

const char* const target = "stromgren";

const qkfuzz::columnrules& rules() {
    static const qkfuzz::columnrules r{
        {"Name", "Spec. Type", "Region", "Warnings"},
        {"e(V)", "e(b-y)", "e(m1)", "e(c1)", "e(Hb)"},
        {"e(Teff)"},
    };
    return r;
}

// With an input error of 0.1 mag or more the computed errors follow it without bound (an
// error of 5 mag in c1 gives errors of hundreds of dex in an extrapolated [Fe/H]); the
// 1000 bound then says nothing about stand-ins for a missing value, which the check
// of errors beside missing values still covers.
const qkfuzz::columnrules& largeinputerrorrules() {
    static const qkfuzz::columnrules r{
        {"Name", "Spec. Type", "Region", "Warnings"},
        {"e(V)", "e(b-y)", "e(m1)", "e(c1)", "e(Hb)"},
        {"e(Teff)", "e(logg)", "e(E(b-y))", "e(Mv)", "e(Fe/H)"},
    };
    return r;
}

bool largeinputerror(const quorvel::starinfo& star) {
    for (float e : {star.errv, star.errby, star.errm1, star.errc1, star.errhbeta}) {
        if (e != quorvel::novalue && !(e < 0.1f)) return true;
    }
    return false;
}

bool isblank(const quorvel::row& fields) {
    for (const auto& f : fields.field) {
        if (!f.empty()) return false;
    }
    return true;
}

void errorbesidevalue(float value, float error, const char* what, const std::string& line) {
    if (value == quorvel::novalue && quorvel::fixedna(error, 7, 4) != "NA") {
        qkfuzz::violated(target, std::string("error-without-value-") + what,
                         std::string(what) + " is missing, its error written: " + line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto missing = quorvel::missingdatafiles();
    for (const auto& m : missing) std::fprintf(stderr, "%s\n", m.c_str());
    if (!missing.empty()) std::abort();
    // The tables pinned for the whole fuzzing run, as a file run pins them.
    static const quorvel::pinnedtables pinned(std::vector<std::string>(
        quorvel::calibrationtables.begin(), quorvel::calibrationtables.end()));
    static const quorvel::tablepin pin(pinned);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qkfuzz::setinput(data, size);
    qkfuzz::bytereader in(data, size);
    const std::uint8_t s1 = in.byte();
    const std::uint8_t s2 = in.byte();
    quorvel::filerunsettings run;
    for (int g = 0; g < quorvel::groupcount; ++g) {
        run.groups[static_cast<std::size_t>(g)] = (s1 & (1u << g)) != 0 || (s1 & 31u) == 0;
    }
    run.settings.errorcalc = (s1 & 32u) != 0;
    run.settings.useinputsptyp = (s1 & 64u) != 0;
    run.settings.teffrecheck = (s1 & 128u) != 0;
    run.settings.a3f0choice = s2 & 1u;
    run.settings.f0g2choice = (s2 >> 1) & 1u;
    run.deredden = (s2 & 4u) == 0;

    const auto file = qkfuzz::workdir() / "stars.csv";
    qkfuzz::writefile(file,
                      "Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),Spec. Type,"
                      "parallax,e(parallax),vsini\n" +
                          std::string(in.rest()));
    const std::string header =
        std::string(quorvel::starfileheader) + quorvel::groupheader(run.groups);
    const std::string limitsheader = quorvel::starfileheader;

    quorvel::dateiinfo info;
    info.filename = file.string();
    info.linenr = 1;
    quorvel::linereader reader;
    for (int stars = 0; stars < 16;) {
        ++info.linenr;
        quorvel::starinfo star;
        quorvel::initstar(star);
        star.deredden = run.deredden;
        star.noerrorcalc = !run.settings.errorcalc;
        if (!reader.read(info)) qkfuzz::violated(target, "open", "the star file did not open");
        if (quorvel::isendoftable(info.fields)) break;
        if (isblank(info.fields)) {
            if (info.endoffile) break;
            continue;
        }
        ++stars;
        quorvel::readstarfields(info, star);
        quorvel::dateiinfo lineinfo;
        const bool inlimits = quorvel::checkinputlimits(star);
        if (!inlimits) {
            quorvel::raisewarning(star, 23);
        } else {
            quorvel::filestargroups groups;
            quorvel::reducefilestar(star, run, groups);
            lineinfo.extravalues = quorvel::formatgroups(groups);
        }
        std::string line;
        quorvel::appendstarline(line, star, lineinfo);
        int namecommas = 0;
        for (char c : star.name) namecommas += c == ',';
        if (line.compare(0, star.name.size() + 1, star.name + ",") != 0) {
            qkfuzz::violated(target, "name", "the line does not begin with the name: " + line);
        }
        // Each field is followed by a comma, and one more ends the line.
        qkfuzz::checkresultline(target, inlimits ? header : limitsheader, line,
                                largeinputerror(star) ? largeinputerrorrules() : rules(), 2,
                                namecommas);
        errorbesidevalue(star.eby, star.erreby, "E(b-y)", line);
        errorbesidevalue(star.mv, star.errmv, "Mv", line);
        errorbesidevalue(star.feh, star.errfeh, "FeH", line);
        if (star.endoffile) break;
    }
    return 0;
}
