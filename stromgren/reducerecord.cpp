#include "stromgren/reducerecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/numbers.h"
#include "stromgren/regions.h"
#include "stromgren/starfiles.h"

namespace quorvel {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Whether none of the five error fields (3, 5, 7, 9, 11) holds anything.
bool noerrorfield(const dateiinfo& info, const fieldnumbers* numbers) {
    for (int f : {3, 5, 7, 9, 11}) {
        const fieldvalue v =
            numbers ? numbers->of(info.fields, f) : readnumericfield(info.fields[f]);
        if (v.kind != fieldkind::missing) return false;
    }
    return true;
}

// The groups of a star that was not reduced: those ticked, none evaluated.
void unreducedgroups(const filerunsettings& run, filestargroups& groups) {
    groups = filestargroups{};
    for (std::size_t g = 0; g < groups.size(); ++g) groups[g].ticked = run.groups[g];
}

// The steps after reading, shared by the two kinds of record: the input limits, the
// reduction with every ticked group, the warning of unknown errors.
void reduceread(const stromgrenrecordsettings& settings, starinfo& star,
                stromgrenrecordresult& result) {
    const filerunsettings& run = result.withouterrors ? settings.withouterrors : settings.run;
    if (!checkinputlimits(star)) {
        raisewarning(star, warnoutoflimits);
        result.status = recordstatus::outoflimits;
        unreducedgroups(run, result.groups);
    } else if (std::find(run.groups.begin(), run.groups.end(), true) == run.groups.end()) {
        result.status = recordstatus::nocalibration;
        unreducedgroups(run, result.groups);
    } else {
        result.status = recordstatus::reduced;
        reducefilestar(star, run, result.groups);
    }
    // Without error calculation warning 22 is not written, and so not counted.
    if (settings.clearerrorwarning && star.noerrorcalc) clearwarning(star, warnnoerrorvalue);
}

}  // namespace

stromgrenrecordsettings filerecordsettings(const filerunsettings& run) {
    stromgrenrecordsettings s;
    s.run = run;
    s.withouterrors = run;
    s.withouterrors.settings.errorcalc = false;
    return s;
}

stromgrenrecordsettings arrayrecordsettings(const filerunsettings& run, bool errorsgiven) {
    stromgrenrecordsettings s = filerecordsettings(run);
    s.withouterrorsifnone = false;
    s.clearerrorwarning = false;
    s.errorsgiven = errorsgiven;
    return s;
}

void reducestromgrenrecord(const dateiinfo& info, const fieldnumbers* numbers,
                           const stromgrenrecordsettings& settings, starinfo& star,
                           stromgrenrecordresult& result) {
    initstar(star);
    const bool errorcalc = settings.run.settings.errorcalc;
    star.deredden = settings.run.deredden;
    // A star without a single error value is reduced without error calculation: its
    // errors are no value, and no warning 22 marks it (the run counts it instead).
    result.withouterrors = settings.withouterrorsifnone && errorcalc && noerrorfield(info, numbers);
    star.noerrorcalc = !errorcalc || result.withouterrors;
    if (numbers) {
        readstarfields(info, *numbers, star);
    } else {
        readstarfields(info, star);
    }
    reduceread(settings, star, result);
}

void reducestromgrenrecord(const stromgrennumbers& x, const stromgrenrecordsettings& settings,
                           starinfo& star, stromgrenrecordresult& result) {
    // A fresh record, as starinfo{} makes it (without taking new memory for the name).
    initstar(star);
    star.scratch = novalue;
    star.name.clear();
    star.endoffile = false;
    star.deredden = settings.run.deredden;
    star.noerrorcalc = !settings.run.settings.errorcalc;
    result.withouterrors = false;
    readstarnumbers(x, settings.errorsgiven, star);
    reduceread(settings, star, result);
}

void readstarnumbers(const stromgrennumbers& x, bool errorsgiven, starinfo& star) {
    if (x.sptype) readsptype(*x.sptype, star.sptyp);
    bool indexfailed = false;
    const struct {
        double from;
        float starinfo::*to;
    } indices[] = {
        {x.v, &starinfo::v}, {x.by, &starinfo::by}, {x.m1, &starinfo::m1}, {x.c1, &starinfo::c1}};
    for (const auto& f : indices) {
        if (!tosingle(f.from, star.*(f.to))) {
            star.*(f.to) = novalue;
            raisewarning(star, warnnotanumber);
            indexfailed = true;
        }
    }
    float starinfo::*const errorfields[5] = {&starinfo::errv, &starinfo::errby, &starinfo::errm1,
                                             &starinfo::errc1, &starinfo::errhbeta};
    // An unknown error is no value (warning 22 when errors were given), also one beyond
    // the bound of inputerrorknown, as in a star file.
    for (int k = 0; k < 5; ++k) {
        const double e = x.errors[static_cast<std::size_t>(k)];
        if (!tosingle(e, star.*errorfields[k]) || !inputerrorknown(k, e)) {
            star.*errorfields[k] = novalue;
            if (errorsgiven) raisewarning(star, warnnoerrorvalue);
        }
    }
    // Parallax: none (0) when not given; its error unknown (9999) when not given or
    // negative, as in a star file (the parallax is then not used, warning 30); v sin i:
    // no correction (9999).
    if (!tosingle(x.parallax, star.parallax)) star.parallax = 0.0f;
    if (!tosingle(x.eparallax, star.eparallax) || !(star.eparallax >= 0.0f)) {
        star.eparallax = novalue;
    }
    if (!tosingle(x.vsini, star.vsini)) star.vsini = novalue;
    const bool hbetaok = tosingle(x.hbeta, star.hbeta);
    if (!hbetaok) star.hbeta = novalue;
    if (!star.sptyp.sptype.empty() && (!hbetaok || star.hbeta < 2.0L || star.hbeta > 3.5L)) {
        hbetafromsptype(star);
        if (indexfailed) raisewarning(star, warnnotanumber);
    }
}

bool recordwarned(const starinfo& star) {
    return std::any_of(star.warnings.begin(), star.warnings.end(),
                       [](const warningentry& w) { return w.raised; });
}

bool recordwithoutteff(const stromgrenrecordresult& result) {
    return result.status != recordstatus::reduced ||
           std::none_of(result.groups.begin(), result.groups.end(), [](const groupvalues& g) {
               return g.ticked && g.evaluated && g.teff != novalue;
           });
}

// ---------------------------------------------------------------------------------------
// Array results.

const std::array<const char*, groupcount> groupkeys = {"uvbybeta", "ribas", "balona", "moon",
                                                       "castelli"};

const std::array<stromgrenresultcolumn, stromgrenrecordcount> stromgrenrecordcolumns = {{
    {"hbeta", &starinfo::hbeta, "mag"},
    {"by0", &starinfo::by0, "mag"},
    {"m0", &starinfo::m0, "mag"},
    {"c0", &starinfo::c0, "mag"},
    {"eby", &starinfo::eby, "mag"},
    {"e_eby", &starinfo::erreby, "mag"},
    {"dc0", &starinfo::dc0, "mag"},
    {"dm0", &starinfo::dm0, "mag"},
    {"mv", &starinfo::mv, "mag"},
    {"e_mv", &starinfo::errmv, "mag"},
    {"r0", &starinfo::r0, "pc"},
    {"dmb", &starinfo::dmb, "mag"},
    {"feh", &starinfo::feh, "dex"},
    {"e_feh", &starinfo::errfeh, "dex"},
    {"mass", &starinfo::mass, "solMass"},
    {"radius", &starinfo::radius, "solRad"},
}};

std::vector<int> tickedgroups(const filerunsettings& run) {
    std::vector<int> ticked;
    for (int g = 0; g < groupcount; ++g) {
        if (run.groups[static_cast<std::size_t>(g)]) ticked.push_back(g);
    }
    return ticked;
}

std::vector<std::string> stromgrenresultnames(const std::vector<int>& ticked) {
    std::vector<std::string> names;
    names.reserve(stromgrenrecordcolumns.size() + 4 * ticked.size());
    for (const auto& c : stromgrenrecordcolumns) names.emplace_back(c.name);
    for (int g : ticked) {
        for (const char* q : {"teff_", "e_teff_", "logg_", "e_logg_"}) {
            names.push_back(q + std::string(groupkeys[static_cast<std::size_t>(g)]));
        }
    }
    return names;
}

std::vector<std::string> stromgrenresultunits(const std::vector<int>& ticked) {
    std::vector<std::string> units;
    units.reserve(stromgrenrecordcolumns.size() + 4 * ticked.size());
    for (const auto& c : stromgrenrecordcolumns) units.emplace_back(c.unit);
    for (std::size_t k = 0; k < ticked.size(); ++k) {
        for (const char* u : {"K", "K", "dex(cm / s2)", "dex"}) units.emplace_back(u);
    }
    return units;
}

void stromgrenresultvalues(const starinfo& star, const stromgrenrecordresult& result,
                           const std::vector<int>& ticked, double* out) {
    for (std::size_t f = 0; f < stromgrenrecordcount; ++f) {
        out[f] = arrayvalue(star.*(stromgrenrecordcolumns[f].member));
    }
    if (star.r0 == 0.0f) out[10] = nan;  // r0: 0 is no distance
    for (std::size_t k = 0; k < ticked.size(); ++k) {
        const groupvalues& g = result.groups[static_cast<std::size_t>(ticked[k])];
        const float values[4] = {g.teff, g.errteff, g.logg, g.errlogg};
        for (std::size_t q = 0; q < 4; ++q) {
            out[stromgrenrecordcount + 4 * k + q] = g.evaluated ? arrayvalue(values[q]) : nan;
        }
    }
}

std::int32_t stromgrenregioncode(const starinfo& star) {
    return star.region >= 1 && star.region <= 8 ? star.region : 0;
}

std::uint32_t stromgrenwarningmask(const starinfo& star) {
    std::uint32_t mask = 0;
    for (int w = 0; w < warningcount; ++w) {
        if (warningraised(star, w)) mask |= std::uint32_t{1} << w;
    }
    return mask;
}

}  // namespace quorvel
