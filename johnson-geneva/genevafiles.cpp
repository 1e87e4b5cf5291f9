#include "johnson-geneva/genevafiles.h"

#include "common/batchio.h"
#include "common/numbers.h"
#include "common/starfields.h"
#include "tables/tableformat.h"

namespace quorvel {

const char* const genevafileheader =
    "Name,U,V,B1,B2,V1,G,E(B2-V1),Spec. Type,d,m2,X,Y,Z,d(V1-G),pT,pG,Teff,e(Teff),logg,"
    "e(logg),Fe/H,e(Fe/H),Warnings,";

namespace {

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// readgenevafields with the numeric fields handed over already read: given(column) is the
// field's value, or null for a field read from its text.
template <class Given>
void fillgenevastar(const dateiinfogeneva& info, stargenevainfo& star, const Given& given) {
    if (info.endoffile) star.endoffile = true;
    star.name = info.fields[1];
    struct {
        int column;
        double stargenevainfo::*field;
    } const columns[] = {{2, &stargenevainfo::uband},  {3, &stargenevainfo::vband},
                         {4, &stargenevainfo::b1band}, {5, &stargenevainfo::b2band},
                         {6, &stargenevainfo::v1band}, {7, &stargenevainfo::gband},
                         {8, &stargenevainfo::eb2v1},  {9, &stargenevainfo::feh}};
    for (const auto& c : columns) {
        const fieldvalue* const read = given(c.column);
        if (!read && c.column == 8 && blank(info.fields[c.column])) {
            star.eb2v1 = 0.0;  // an empty E(B2-V1) is no reddening
            continue;
        }
        const fieldvalue f = read ? *read : readnumericfield(info.fields[c.column]);
        if (f.kind == fieldkind::number) {
            star.*(c.field) = static_cast<double>(f.number);
        } else {
            star.*(c.field) = genevanovalue;
            star.warnings[3].raised = true;
        }
    }
}

}  // namespace

void readgenevafields(dateiinfogeneva& info, stargenevainfo& star) {
    fillgenevastar(info, star, [](int) -> const fieldvalue* { return nullptr; });
}

void readgenevafields(dateiinfogeneva& info, const fieldnumbers& numbers, stargenevainfo& star) {
    fillgenevastar(info, star, [&numbers](int column) -> const fieldvalue* {
        return numbers.has(column) ? &numbers.value[static_cast<std::size_t>(column - 1)] : nullptr;
    });
}

void readstarlinegeneva(dateiinfogeneva& info, stargenevainfo& star) {
    readdateiline(info);
    readgenevafields(info, star);
}

void readstarlinegeneva(dateiinfogeneva& info, stargenevainfo& star, linereader& reader) {
    reader.read(info);
    readgenevafields(info, star);
}

void reducegenevafilestar(stargenevainfo& star) {
    bool complete = true;
    for (double v : {star.uband, star.vband, star.b1band, star.b2band, star.v1band, star.gband,
                     star.eb2v1, star.feh}) {
        complete = complete && v != genevanovalue;
    }
    if (!complete) return;  // an index without a value: nothing to reduce
    const long double b2v10 =
        static_cast<long double>(star.b2band) - star.v1band - static_cast<long double>(star.eb2v1);
    if (b2v10 > 0.5L) {
        star.warnings[2].raised = true;
    } else if (!star.warnings[3].raised) {
        callgeneva(star);
        sptypgeneva(star);
    }
}

template <class Fields>
void putgenevafields(Fields& out, const stargenevainfo& s) {
    out.text(s.name);
    for (double v : {s.uband, s.vband, s.b1band, s.b2band, s.v1band, s.gband, s.eb2v1})
        out.number(v, 7, 4);
    out.text(s.sptyp.sptype);
    for (double v : {s.d, s.m2, s.x, s.y, s.z, s.dv1g, s.pt}) out.number(v, 7, 4);
    out.number(s.pg, 7, 3);
    out.number(s.teff, 7, 0);
    out.number(s.eteff, 7, 0);
    for (double v : {s.logg, s.elogg, s.feh, s.efeh}) out.number(v, 7, 4);
    // Followed by a comma too, as the header's last name is.
    out.text(genevawarningline(s.warnings));
}
template void putgenevafields(linefields&, const stargenevainfo&);
template void putgenevafields(binaryrow&, const stargenevainfo&);

std::string formatstarlinegeneva(const stargenevainfo& s) {
    std::string line;
    line.reserve(256);
    linefields fields(line);
    putgenevafields(fields, s);
    return line;
}

}  // namespace quorvel
