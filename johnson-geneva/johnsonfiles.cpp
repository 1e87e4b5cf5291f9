#include "johnson-geneva/johnsonfiles.h"

#include <vector>

#include "common/numbers.h"
#include "common/starfields.h"
#include "johnson-geneva/johnsoncalib.h"
#include "johnson-geneva/johnsoncombine.h"
#include "tables/tableformat.h"

namespace quorvel {

namespace {

// The colours a calibration gives a temperature for, in the order of the columns.
std::vector<int> calibrationcolours(int calibration) {
    if (calibration == calbessel1998) return {colourbv, colourvi, colourvk};
    if (calibration == calramirez2005) {
        return {colourbv, colourvr, colourvi, colourvj, colourvh, colourvk};
    }
    return {};
}

const char* calibrationname(int calibration) {
    return calibration == calbessel1998 ? "Bessel 1998" : "Ramirez 2005";
}

}  // namespace

std::string ubvfileheader(int calibration) {
    std::string header = "Name,B,V,R,I,J,H,K,";
    for (const char* colour : ubvcolournames) header += std::string(colour) + ',';
    for (int c : calibrationcolours(calibration)) {
        header += std::string(calibrationname(calibration)) + " Teff(" +
                  ubvcolournames[static_cast<std::size_t>(c)] + "),";
    }
    header += "logg,Radius,Spec. Type,Warnings,Teff (combined),e(Teff combined),";
    return header;
}

template <class Fields>
void putubvfields(Fields& out, const starUBVinfo& s, int calibration) {
    out.text(s.name);
    out.numbers({{s.bmag, 7, 4},
                 {s.vmag, 7, 4},
                 {s.rmag, 7, 4},
                 {s.imag, 7, 4},
                 {s.jmag, 7, 4},
                 {s.hmag, 7, 4},
                 {s.kmag, 7, 4}});
    for (int c = 0; c < ubvcolourcount; ++c) out.number(ubvcolourvalue(s, c), 7, 4);
    for (int c : calibrationcolours(calibration)) out.number(ubvtemperature(s, c), 7, 0);
    out.numbers({{s.logg, 7, 4}, {s.radius, 7, 4}});
    out.text(s.sptyp.sptype);
    out.text(genevawarningline(s.warnings));
    out.numbers({{s.teffcombined, 7, 0}, {s.eteffcombined, 7, 0}});
}
template void putubvfields(linefields&, const starUBVinfo&, int);
template void putubvfields(binaryrow&, const starUBVinfo&, int);

std::string formatubvline(const starUBVinfo& s, int calibration) {
    std::string line;
    line.reserve(200);
    linefields fields(line);
    putubvfields(fields, s, calibration);
    return line;
}

void ubvcoloursfrommagnitudes(starUBVinfo& star) {
    const auto colour = [](float& field, float first, float second) {
        if (first != novalue && second != novalue) {
            field = static_cast<float>(static_cast<long double>(first) - second);
        }
    };
    colour(star.bv, star.bmag, star.vmag);
    colour(star.vr, star.vmag, star.rmag);
    colour(star.vj, star.vmag, star.jmag);
    colour(star.vh, star.vmag, star.hmag);
    colour(star.vi, star.vmag, star.imag);
    colour(star.vk, star.vmag, star.kmag);
}

void sptypfilestarubv(starUBVinfo& star) {
    if (star.teffcombined != novalue) {
        sptypubv(star, star.teffcombined);
        return;
    }
    std::vector<int> colours = calibrationcolours(star.calibration);
    if (star.calibration == calbessel1998) colours.pop_back();  // V-K: the giants' relation
    for (int c : colours) {
        if (ubvcolourvalue(star, c) == novalue) continue;
        sptypubv(star, ubvtemperature(star, c));
        return;
    }
}

namespace {

// An optional column of a file star, as read (f): the value; def when the column is empty,
// holds no digit or holds 9999; 9999 with warning 3 (and bad set) when it holds digits that
// are not one number.
float optionalcolumn(const fieldvalue& f, float def, starUBVinfo& star, bool& bad) {
    if (f.kind == fieldkind::missing || (f.kind == fieldkind::number && f.value == novalue)) {
        return def;
    }
    if (f.kind == fieldkind::notanumber) {
        star.warnings[3].raised = true;
        bad = true;
        return novalue;
    }
    return f.value;
}

// reducefilestarubv with the magnitudes read by readfields() and columns 10 and 11 by
// number(column).
template <class Fields, class Reader>
void reducestar(starUBVinfo& star, float ebv, const Fields& readfields, const Reader& number) {
    initstarubv(star);
    resetgenevawarnings(star.warnings);
    readfields();
    bool badfeh = false;
    star.feh = optionalcolumn(number(10), 0.0f, star, badfeh);
    star.ebv = optionalcolumn(number(11), ebv, star, star.ebvunreadable);
    ubvcoloursfrommagnitudes(star);
    reduceubv(star, true);
    sptypfilestarubv(star);
}

}  // namespace

void reducefilestarubv(dateiinfoUBV& info, starUBVinfo& star, float ebv) {
    reducestar(
        star, ebv, [&info, &star] { readubvfields(info, star); },
        [&info](int column) { return readnumericfield(info.fields[column]); });
}

void reducefilestarubv(dateiinfoUBV& info, const fieldnumbers& numbers, starUBVinfo& star,
                       float ebv) {
    reducestar(
        star, ebv, [&info, &numbers, &star] { readubvfields(info, numbers, star); },
        [&info, &numbers](int column) { return numbers.of(info.fields, column); });
}

}  // namespace quorvel
