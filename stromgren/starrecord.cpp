#include "stromgren/starrecord.h"

#include <cstdio>

namespace quorvel {

const std::array<const char*, warningcount> warningtexts = {
    "spectaltype and HBeta are not belonging to the same region -> using given spectraltype "
    "for dereddening",
    "out of Ribas1997 calibration; ",
    "Hbeta estimated from spectral type; ",
    "out of calibration table during dereddening -> extrapolating; ",
    "absolute magnitude uncertain; ",
    "Mv cannot be computed for emission line stars with Balona1984; ",
    "error in iterativ process during dereddening for MS F0-G2 star; ",
    "out of dereddening calibration (Oslen1988) for MS F0-G2 stars; ",
    "out of dereddening calibration (Olsen1984) for MS G2-> stars [(b-y)0<0.37]; ",
    "K or M star; ",
    "out of Balona1994 calibration; ",
    "high luminosity star according to Philips1976; ",
    "peculiar star according to Philips1976; ",
    "out of dereddening calibration (Kilkenny1985) for SG B0-A5 stars; ",
    "error in iterativ process during dereddening for SG B0-A5 stars; ",
    "out of dereddening calibration (Gray1991) for SG A0-G5; ",
    "out of temperature calibration (Gray1992) for SG A0-F5; ",
    "out of dereddening calibration (Gray1991) for SG F5-G5 stars ([c1]<-0.2); ",
    "Mv could not be computed for SG A0-G5; ",
    "out of temperature calibration (Gray1992) for SG F5-G5 (0.3<(b-y)0<0.75); ",
    "SP Photometrie region does not coincide; ",
    "file read ERROR: none numerical character; ",
    "file read ERROR: no error value; ",
    "input value out of reasonable limits; ",
    "no E(b-y) from dereddening calibration (Nissen1989) for MS F0-G2 star reddened according "
    "to Hbeta; ",
    "out of Moon1985 calibration; ",
    "out of uvbybeta (Napiwotzki1993) calibration; ",
    "out of Castelli1997 model grid -> extrapolating; ",
    "result out of physical bounds -> no value; ",
    "Teff and logg from dereddening (calibration does not serve this region); ",
    "parallax without a known error -> not used for Mv and r0; ",
};

starinfo::starinfo() {
    initstar(*this);
}

void initstar(starinfo& star) {
    const float keepscratch = star.scratch;
    std::string keepname = std::move(star.name);
    const bool keepend = star.endoffile;
    const bool keepderedden = star.deredden;
    const bool keepnoerror = star.noerrorcalc;

    star.by = star.v = star.m1 = star.c1 = star.hbeta = novalue;
    star.vsini = star.parallax = 0.0f;
    star.eparallax = novalue;
    for (float* f :
         {&star.c1free,     &star.m1free,     &star.ubfree, &star.em1,      &star.ec1,
          &star.rindex,     &star.a0,         &star.c0,     &star.by0,      &star.m0,
          &star.by0table,   &star.hbetatable, &star.c0std,  &star.m0std,    &star.ebyraw,
          &star.eby,        &star.mv,         &star.av,     &star.r0,       &star.mvzams,
          &star.dmb,        &star.feh,        &star.dm0,    &star.dc0,      &star.errv,
          &star.errby,      &star.errm1,      &star.errc1,  &star.errhbeta, &star.errteff,
          &star.errlogg,    &star.errfeh,     &star.errmv,  &star.erreby,   &star.errteffcal,
          &star.errloggcal, &star.teff,       &star.logg,   &star.mass,     &star.radius,
          &star.teffcal,    &star.loggcal,    &star.bccal}) {
        *f = novalue;
    }
    star.region = noregion;
    star.sptyp.sptype.clear();
    star.sptyp.lumclass.clear();
    star.sptyp.lumclasscode = 9999;
    for (std::size_t i = 0; i < star.warnings.size(); ++i) {
        star.warnings[i].raised = false;
        star.warnings[i].text = warningtexts[i];
    }
    star.domains.count = 0;

    star.scratch = keepscratch;
    star.name = std::move(keepname);
    star.endoffile = keepend;
    star.deredden = keepderedden;
    star.noerrorcalc = keepnoerror;
}

namespace {

// The accepted range of one observed index: low <= value <= high (value < high when the
// upper end is open), compared in extended precision.
struct inputlimit {
    const char* name;
    float starinfo::*field;
    long double low, high;
    bool highopen;
    const char* lowtext;  // the bounds as the messages write them
    const char* hightext;
};

const inputlimit inputlimits[] = {
    {"V", &starinfo::v, -2.0L, 20.0L, false, "-2", "20"},
    {"(b-y)", &starinfo::by, -0.2L, 1.4L, true, "-0.2", "1.4"},
    {"m1", &starinfo::m1, -1.2L, 1.6L, false, "-1.2", "1.6"},
    {"c1", &starinfo::c1, -2.0L, 1.7L, false, "-2", "1.7"},
    {"H\u03b2", &starinfo::hbeta, 2.0L, 3.5L, false, "2", "3.5"},
};

// A number's text with the Unicode minus sign in place of a leading "-".
std::string withminus(std::string text) {
    if (!text.empty() && text[0] == '-') text.replace(0, 1, "\u2212");
    return text;
}

bool withinlimit(const inputlimit& l, float value) {
    return value >= l.low && (l.highopen ? value < l.high : value <= l.high);
}

}  // namespace

bool checkinputlimits(const starinfo& star) {
    for (const inputlimit& l : inputlimits) {
        if (!withinlimit(l, star.*(l.field))) return false;
    }
    return true;
}

std::vector<std::string> inputlimitmessages(const starinfo& star) {
    std::vector<std::string> lines;
    for (const inputlimit& l : inputlimits) {
        const float value = star.*(l.field);
        if (withinlimit(l, value)) continue;
        if (value == novalue) {
            lines.push_back(std::string(l.name) + " missing");
            continue;
        }
        const std::string text = withminus(digitsbesidebounds(value, l.lowtext, l.hightext));
        std::string line = std::string(l.name) + " = " + text + " is outside " +
                           withminus(l.lowtext) + "\u2026" + l.hightext;
        if (l.highopen) line += std::string(" (") + l.hightext + " itself excluded)";
        lines.push_back(std::move(line));
    }
    return lines;
}

void checkdereddened(starinfo& star) {
    if (star.ebyraw <= -0.04L) raisewarning(star, warnpeculiar);
    if (star.c0 > 1.19L) raisewarning(star, warnhighluminosity);
}

namespace {
const std::array<const char*, 8> regionnames = {"MS B0-A0", "MS A0-A3", "MS A3-F0", "MS F0-G2",
                                                "MS G2-",   "SG B0-A5", "SG A0-F5", "SG F5-G5"};
}

std::string regionname(int region) {
    if (region < msb0a0 || region > sgf5g5) return "";
    return regionnames[static_cast<std::size_t>(region - 1)];
}

std::string regionmemoline(int region) {
    if (region < msb0a0 || region > sgf5g5) return "";
    // Region 6 is announced with its historical caption.
    if (region == sgb0a5) return "Dereddening: SG B0-A0";
    return std::string("Dereddening: ") + regionnames[static_cast<std::size_t>(region - 1)];
}

std::vector<std::string> memowarnings(const starinfo& star, bool ribas) {
    static constexpr starwarning order[] = {
        warnnotanumber,     warnkmstar,       warnextrapolated,    warnmvuncertain,
        warnparallaxerror,  warnemissionline, warnf0g2iteration,   warnolsen1988,
        warnnissen1989,     warnolsen1984,    warnbalona1994,      warnhighluminosity,
        warnpeculiar,       warnkilkenny1985, warnsgb0a5iteration, warngray1991,
        warngray1992a0f5,   warngray1991f5g5, warnnomvsupergiant,  warngray1992f5g5,
        warnregionsdiffer,  warnoutoflimits,  warnhbetaestimated,  warnmoon1985,
        warnnapiwotzki1993, warncastelli1997, warnphysicalbounds,  warnfromdereddening};
    std::vector<std::string> lines;
    for (starwarning n : order) {
        if (warningraised(star, n))
            lines.push_back(star.warnings[static_cast<std::size_t>(n)].text);
    }
    if (ribas && warningraised(star, warnribas1997))
        lines.push_back(star.warnings[warnribas1997].text);
    return lines;
}

std::string filewarnings(const starinfo& star) {
    static constexpr starwarning order[] = {
        warnnotanumber,     warnnoerrorvalue,   warnoutoflimits,     warnhbetaestimated,
        warnextrapolated,   warnmvuncertain,    warnparallaxerror,   warnemissionline,
        warnf0g2iteration,  warnolsen1988,      warnnissen1989,      warnolsen1984,
        warnhighluminosity, warnpeculiar,       warnkilkenny1985,    warnsgb0a5iteration,
        warngray1991,       warngray1991f5g5,   warngray1992f5g5,    warnregionsdiffer,
        warnribas1997,      warnbalona1994,     warnmoon1985,        warnnapiwotzki1993,
        warncastelli1997,   warnphysicalbounds, warnfromdereddening, warnsptyperegion};
    std::string text;
    for (starwarning n : order) {
        if (n == warnnoerrorvalue && star.noerrorcalc) continue;
        if (warningraised(star, n)) text += star.warnings[static_cast<std::size_t>(n)].text;
    }
    return text;
}

}  // namespace quorvel
