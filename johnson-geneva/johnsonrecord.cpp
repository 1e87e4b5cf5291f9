#include "johnson-geneva/johnsonrecord.h"

#include "common/starfields.h"

namespace quorvel {

const std::array<const char*, ubvcolourcount> ubvcolournames = {"B-V", "V-R", "V-I",
                                                                "V-J", "V-H", "V-K"};

errmessagegeneva freshgenevawarnings() {
    errmessagegeneva warnings;
    resetgenevawarnings(warnings);
    return warnings;
}

namespace {

constexpr float starUBVinfo::*colourfields[ubvcolourcount] = {&starUBVinfo::bv, &starUBVinfo::vr,
                                                              &starUBVinfo::vi, &starUBVinfo::vj,
                                                              &starUBVinfo::vh, &starUBVinfo::vk};
constexpr float starUBVinfo::*temperaturefields[ubvcolourcount] = {
    &starUBVinfo::teff,   &starUBVinfo::teffvr, &starUBVinfo::teffvi,
    &starUBVinfo::teffvj, &starUBVinfo::teffvh, &starUBVinfo::teffvk};

}  // namespace

float& ubvcolourvalue(starUBVinfo& star, int colour) {
    return star.*colourfields[static_cast<std::size_t>(colour)];
}

float ubvcolourvalue(const starUBVinfo& star, int colour) {
    return star.*colourfields[static_cast<std::size_t>(colour)];
}

float ubvtemperature(const starUBVinfo& star, int colour) {
    return star.*temperaturefields[static_cast<std::size_t>(colour)];
}

void initstarubv(starUBVinfo& star) {
    star.name.clear();
    star.sptyp.sptype.clear();
    star.endoffile = false;
    star.feh = novalue;
    for (int c = 0; c < ubvcolourcount; ++c) {
        star.*colourfields[c] = novalue;
        star.*temperaturefields[c] = novalue;
    }
    star.radius = novalue;
    star.logg = novalue;
    star.ebv = novalue;
    star.ebvunreadable = false;
    star.colour0.fill(novalue);
    star.teffcombined = novalue;
    star.eteffcombined = novalue;
    star.combined = 0;
    star.outofrange = 0;
    star.outoflimits = 0;
    star.outofbounds = 0;
    star.beyondbounds.fill(novalue);
}

namespace {

// readubvfields with the numeric fields read by number(column).
template <class Reader>
void fillubvstar(const dateiinfoUBV& info, starUBVinfo& star, const Reader& number) {
    if (info.endoffile) star.endoffile = true;
    star.name = info.fields[1];
    float starUBVinfo::*const columns[] = {
        &starUBVinfo::bmag, &starUBVinfo::vmag, &starUBVinfo::rmag, &starUBVinfo::imag,
        &starUBVinfo::jmag, &starUBVinfo::hmag, &starUBVinfo::kmag, &starUBVinfo::extra};
    int column = 2;
    for (float starUBVinfo::*field : columns) {
        const fieldvalue f = number(column);
        star.*field = f.value;
        if (f.kind != fieldkind::number) star.warnings[3].raised = true;
        ++column;
    }
}

}  // namespace

void readubvfields(dateiinfoUBV& info, starUBVinfo& star) {
    fillubvstar(info, star, [&info](int column) { return readnumericfield(info.fields[column]); });
}

void readubvfields(dateiinfoUBV& info, const fieldnumbers& numbers, starUBVinfo& star) {
    fillubvstar(info, star,
                [&info, &numbers](int column) { return numbers.of(info.fields, column); });
}

void readstarlineubv(dateiinfoUBV& info, starUBVinfo& star) {
    readdateiline(info);
    readubvfields(info, star);
}

void readstarlineubv(dateiinfoUBV& info, starUBVinfo& star, linereader& reader) {
    reader.read(info);
    readubvfields(info, star);
}

}  // namespace quorvel
