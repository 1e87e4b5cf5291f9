#include "johnson-geneva/genevastar.h"

#include <cmath>

#include "common/numbers.h"
#include "common/physicalbounds.h"
#include "common/sptypescale.h"

namespace quorvel {

errmessagegeneva genevarecordwarnings() {
    errmessagegeneva warnings;
    resetgenevawarnings(warnings);
    return warnings;
}

void initstargeneva(stargenevainfo& star) {
    // A copy of a fresh record: assigning the texts reuses their storage.
    static const stargenevainfo fresh;
    const bool endoffile = star.endoffile;
    star = fresh;
    star.endoffile = endoffile;
}

bool genevastatusset(double status) {
    return std::trunc(status) == genevastatusraised;
}

void callgeneva(stargenevainfo& star) {
    callgeneva(star, geneva);
}

void callgeneva(stargenevainfo& star, const genevaentry& entry) {
    // The engine's variables: inputs copied from the record, results written by it.
    double feh = star.feh, efeh = star.efeh;
    double u = star.uband, b1 = star.b1band, b2 = star.b2band, v1 = star.v1band;
    double v = star.vband, b = star.bband, g = star.gband, eb2v1 = star.eb2v1;
    double teff = 0.0, eteff = 0.0, logg = 0.0, elogg = 0.0;
    double status1 = 0.0, status2 = 0.0, status3 = 0.0;
    double d = 0.0, pt = 0.0, m2 = 0.0, x = 0.0, y = 0.0, further = 0.0, pg = 0.0;
    genevaworkarea work{};

    entry(teff, eteff, logg, elogg, feh, efeh, work, status1, status2, status3, u, b1, b2, v1, v, b,
          g, d, pt, m2, eb2v1, x, y, further, pg);

    star.teff = teff;
    star.eteff = eteff;
    star.logg = logg;
    star.elogg = elogg;
    star.feh = feh;
    star.efeh = efeh;
    star.d = d;
    star.pt = pt;
    star.m2 = m2;
    star.x = x;
    star.y = y;
    star.pg = pg;

    const long double U = u, B1 = b1, B2 = b2, V1 = v1, G = g;
    star.z = static_cast<double>(0.0255L * U - 0.174L * B1 + 0.4696L * B2 - 1.1205L * V1 +
                                 0.7994L * G - 0.4572L);
    star.dv1g = static_cast<double>((V1 - G) - 0.289L * (B2 - G) + 0.302L);

    if (genevastatusset(status1)) star.warnings[gwnotconverging].raised = true;
    if (genevastatusset(status2)) star.warnings[gwmetallicity].raised = true;
    if (genevastatusset(status3)) star.warnings[gwabsurd].raised = true;

    // The physical bounds: a value outside them is no value, and so is its error (as the
    // error of a value the engine does not give).
    star.teffbeyondbounds = genevanovalue;
    star.loggbeyondbounds = genevanovalue;
    if (star.teff == genevanovalue) star.eteff = genevanovalue;
    if (star.logg == genevanovalue) star.elogg = genevanovalue;
    if (star.teff != genevanovalue && !insideteffbounds(star.teff)) {
        star.teffbeyondbounds = star.teff;
        star.teff = star.eteff = genevanovalue;
        star.warnings[gwteffbounds].raised = true;
    }
    if (star.logg != genevanovalue && !insideloggbounds(star.logg)) {
        star.loggbeyondbounds = star.logg;
        star.logg = star.elogg = genevanovalue;
        star.warnings[gwloggbounds].raised = true;
    }
    // The extent of the grid, for the results that are left.
    const bool hasteff = star.teff != genevanovalue, haslogg = star.logg != genevanovalue;
    if (hasteff || haslogg) {
        if (star.feh != genevagridmh) star.warnings[gwgridmetallicity].raised = true;
        if (hasteff && (star.teff < genevagridteffmin || star.teff > genevagridteffmax)) {
            star.warnings[gwgridteff].raised = true;
        }
        if (haslogg && (star.logg < genevagridloggmin || star.logg > genevagridloggmax)) {
            star.warnings[gwgridlogg].raised = true;
        }
    }
}

namespace {

// A number for a message: fixed notation with the given decimals, no padding.
std::string number(double value, int decimals) {
    return fixedformat(value, 0, decimals);
}

// How far a value lies outside [lo, hi]: "0.50 above", "150 K below" (with unit " K").
std::string howfar(double value, double lo, double hi, int decimals, const char* unit = "") {
    return value > hi ? number(value - hi, decimals) + unit + " above"
                      : number(lo - value, decimals) + unit + " below";
}

}  // namespace

std::vector<std::string> genevadomainmessages(const stargenevainfo& star) {
    std::vector<std::string> lines;
    const auto& w = star.warnings;
    if (w[gwteffbounds].raised) {
        lines.push_back("Teff = " + number(star.teffbeyondbounds, 0) +
                        " K lies outside the physical bounds " + number(teffboundmin, 0) + " to " +
                        number(teffboundmax, 0) + " K: no value");
    }
    if (w[gwloggbounds].raised) {
        lines.push_back("logg = " + number(star.loggbeyondbounds, 4) +
                        " lies outside the physical bounds " + number(loggboundmin, 0) + " to " +
                        number(loggboundmax, 0) + ": no value");
    }
    if (w[gwgridmetallicity].raised) {
        const std::string mh = number(star.feh, 2);
        lines.push_back("[M/H] = " + (star.feh > 0.0 ? "+" + mh : mh) +
                        " assumed: Teff and log g are those of the solar model grid ([M/H] = " +
                        number(genevagridmh, 0) + ")");
    }
    if (w[gwgridteff].raised) {
        lines.push_back("Teff = " + number(star.teff, 0) + " K lies " +
                        howfar(star.teff, genevagridteffmin, genevagridteffmax, 0, " K") +
                        " the model grid's " + number(genevagridteffmin, 0) + " to " +
                        number(genevagridteffmax, 0) + " K");
    }
    if (w[gwgridlogg].raised) {
        lines.push_back("logg = " + number(star.logg, 4) + " lies " +
                        howfar(star.logg, genevagridloggmin, genevagridloggmax, 4) +
                        " the model grid's " + number(genevagridloggmin, 1) + " to " +
                        number(genevagridloggmax, 1));
    }
    return lines;
}

void sptypgeneva(stargenevainfo& star) {
    // 9999 is the no-value marker: a star without a temperature gets no type.
    if (star.teff == genevanovalue) return;
    if (const auto type = sptypmainsequence(static_cast<long double>(star.teff))) {
        star.sptyp.sptype = *type;
    }
}

}  // namespace quorvel
