#include "engines/quorvelunit.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "common/datalookup.h"
#include "engines/engineerrors.h"

namespace quorvel {

namespace {

const std::string enginename = "Moon 1985";

// Replaces a grid by a node file when the data folders hold one.
void replacefromfile(invertiblegrid& grid, const std::string& name) {
    const datafilelookup lookup = locatedatafile(name);
    if (!lookup.found) return;
    const csvtable table = readcsvtable(lookup.path);
    try {
        grid = makegrid(gridnodes(table), grid.branchmin, grid.branchmax);
    } catch (const std::invalid_argument& e) {
        throw enginedataerror("Data file \"" + lookup.path.string() + "\": " + e.what());
    }
}

}  // namespace

namespace {

// Teff of the region's temperature relation, or the fault that keeps it from one.
std::optional<double> trymoonteff(const mooninput& star, enginefault& fault) {
    auto given = [](std::initializer_list<double> values) {
        for (const double v : values) {
            if (!enginegiven(v)) return false;
        }
        return true;
    };
    auto teff = [&fault](long double theta) {
        const std::optional<double> t = trytefffromtheta(theta);
        if (!t) fault = enginefault::noteff;
        return t;
    };
    fault = enginefault::missingindex;
    switch (star.region) {
        case 1:
            if (!given({star.c0})) return std::nullopt;
            return teff(0.2917L * star.c0 + 0.2L);
        case 2: {
            if (!given({star.by0, star.m0, star.c0})) return std::nullopt;
            const long double a0 = aindexfrom(star.by0, star.m0, star.c0);
            return teff(0.7536L * a0 + 0.5282L);
        }
        case 3:
        case 4:
            if (!given({star.by0})) return std::nullopt;
            return teff(0.771453L * star.by0 + 0.546544L);
        case 6: {
            if (!given({star.c0, star.m0, star.by0})) return std::nullopt;
            const long double ub0 = star.c0 + 2.0L * (static_cast<long double>(star.m0) + star.by0);
            return teff(0.35866L * ub0 + 0.27346L);
        }
        default:
            fault = enginefault::notserved;
            return std::nullopt;
    }
}

}  // namespace

double moonteff(const mooninput& star) {
    enginefault fault = enginefault::none;
    const std::optional<double> teff = trymoonteff(star, fault);
    if (!teff) throwenginefault(fault, enginename, star.region);
    return *teff;
}

engineoutcome trymoon1985(const mooninput& star, const enginegrids& grids) {
    enginefault fault = enginefault::none;
    const std::optional<double> teff = trymoonteff(star, fault);
    if (!teff) return {{}, fault};
    // The gravity planes see the dereddened indices; r* from c0 and (b-y)0 equals the
    // reddening-free r* for E(c1) = 0.19 E(b-y).
    engineinput plane{};
    plane.c1 = star.c0;
    plane.by = star.by0;
    plane.by0 = star.by0;
    plane.m0 = star.m0;
    plane.c0 = star.c0;
    plane.hbeta = star.hbeta;
    plane.a0 = enginenovalue;
    plane.m1 = enginenovalue;
    plane.eby = enginenovalue;
    plane.ub = enginenovalue;
    plane.rindex = enginenovalue;
    plane.feh = enginenovalue;
    plane.region = star.region;
    return trygravityatteff(grids, plane, *teff);
}

engineresult moon1985(const mooninput& star, const enginegrids& grids) {
    return resultorthrow(trymoon1985(star, grids), enginename, star.region);
}

const enginegrids& moon1985grids() {
    static const enginegrids grids = [] {
        enginegrids g = syntheticgrids();
        replacefromfile(g.beta, "moon1985_c0beta.csv");
        replacefromfile(g.a0rstar, "moon1985_a0rstar.csv");
        replacefromfile(g.byc0mid[solarslice], "moon1985_byc0.csv");
        return g;
    }();
    return grids;
}

void quorvel(double by0, double m0, double c0, double hbeta, double dm0, int region, double* teff,
             double* logg) {
    const engineresult r = moon1985({by0, m0, c0, hbeta, dm0, region}, moon1985grids());
    if (teff) *teff = r.teff;
    if (logg) *logg = r.logg;
}

bool quorvelresult(double by0, double m0, double c0, double hbeta, double dm0, int region,
                   double* teff, double* logg) {
    return storeoutcome(trymoon1985({by0, m0, c0, hbeta, dm0, region}, moon1985grids()), teff,
                        logg);
}

}  // namespace quorvel
