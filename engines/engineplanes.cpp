#include "engines/engineplanes.h"

#include <cmath>
#include <string>

#include "engines/engineerrors.h"

namespace quorvel {

namespace {

bool givenbeta(double hbeta) {
    return enginegiven(hbeta) && hbeta > 0.0;
}

bool betaplane(gridplane plane) {
    return plane == gridplane::c0betahot || plane == gridplane::c0betasg;
}

engineresult resultof(const gridsolution& s, bool alternative) {
    return {s.teff, s.logg, s.status == gridstatus::extrapolated, alternative, s.edge};
}

}  // namespace

std::optional<std::pair<double, double>> planeindices(gridplane plane, const engineinput& star) {
    if (betaplane(plane)) {
        if (!enginegiven(star.c0) || !givenbeta(star.hbeta)) return std::nullopt;
        return std::pair{star.c0, star.hbeta};
    }
    if (plane == gridplane::a0rstar) {
        const std::optional<double> rstar = gravityindex(plane, star);
        if (!enginegiven(star.a0) || !rstar) return std::nullopt;
        return std::pair{star.a0, *rstar};
    }
    if (!enginegiven(star.by0) || !enginegiven(star.c0)) return std::nullopt;
    return std::pair{star.by0, star.c0};
}

std::optional<double> gravityindex(gridplane plane, const engineinput& star) {
    if (betaplane(plane)) {
        if (!givenbeta(star.hbeta)) return std::nullopt;
        return star.hbeta;
    }
    if (plane == gridplane::a0rstar) {
        if (!enginegiven(star.c1) || !enginegiven(star.by) || !givenbeta(star.hbeta)) {
            return std::nullopt;
        }
        return static_cast<double>(rstarfrom(star.by, star.c1, star.hbeta));
    }
    if (!enginegiven(star.c0)) return std::nullopt;
    return star.c0;
}

engineoutcome tryinvertregion(const enginegrids& grids, const engineinput& star) {
    const std::optional<regionplanes> planes = planesforregion(star.region);
    if (!planes) return {{}, enginefault::notserved};
    for (const bool alternative : {false, true}) {
        const planestep& step = alternative ? planes->alternative : planes->primary;
        const auto xy = planeindices(step.plane, star);
        if (!xy) continue;
        const gridsolution s =
            invertplane(grids, step.plane, xy->first, xy->second, star.feh, step.maxextrapolation);
        if (s.status != gridstatus::outofgrid) return {resultof(s, alternative)};
    }
    return {{}, enginefault::outofgrid};
}

engineoutcome trygravityforregion(const enginegrids& grids, const engineinput& star, double teff) {
    const std::optional<regionplanes> planes = planesforregion(star.region);
    if (!planes) return {{}, enginefault::notserved};
    for (const bool alternative : {false, true}) {
        const planestep& step = alternative ? planes->alternative : planes->primary;
        const std::optional<double> y = gravityindex(step.plane, star);
        if (!y) continue;
        const gridsolution s =
            gravityinplane(grids, step.plane, teff, *y, star.feh, step.maxextrapolation);
        if (s.status != gridstatus::outofgrid) return {resultof(s, alternative)};
    }
    return {{}, enginefault::outofgrid};
}

engineoutcome trygravityatteff(const enginegrids& grids, const engineinput& star, double teff) {
    engineoutcome o = trygravityforregion(grids, star, teff);
    if (o.fault == enginefault::notserved) return o;
    if (o.fault != enginefault::none) {
        // No gravity for this star: its Teff stands, log g has no value.
        o = {};
        o.result.teff = teff;
        o.result.logg = enginenovalue;
    }
    return o;
}

std::optional<double> trytefffromtheta(long double theta) {
    if (!std::isfinite(theta) || theta <= 0.0L) return std::nullopt;
    return static_cast<double>(5040.0L / theta);
}

engineresult resultorthrow(const engineoutcome& outcome, const std::string& engine, int region) {
    if (outcome.fault != enginefault::none) throwenginefault(outcome.fault, engine, region);
    return outcome.result;
}

bool storeoutcome(const engineoutcome& outcome, double* teff, double* logg) {
    if (outcome.fault != enginefault::none) return false;
    *teff = outcome.result.teff;
    *logg = outcome.result.logg;
    return true;
}

engineresult invertregion(const enginegrids& grids, const engineinput& star,
                          const std::string& engine) {
    return resultorthrow(tryinvertregion(grids, star), engine, star.region);
}

engineresult gravityforregion(const enginegrids& grids, const engineinput& star, double teff,
                              const std::string& engine) {
    return resultorthrow(trygravityforregion(grids, star, teff), engine, star.region);
}

double tefffromtheta(long double theta, const std::string& engine) {
    if (const auto teff = trytefffromtheta(theta)) return *teff;
    throwenginefault(enginefault::noteff, engine, 0);
}

void throwenginefault(enginefault fault, const std::string& engine, int region) {
    switch (fault) {
        case enginefault::missingindex:
            throw enginefailure(engine + ": an index the region needs is missing");
        case enginefault::notserved:
            throw enginefailure(engine + ": region " + std::to_string(region) + " is not served");
        case enginefault::outofgrid:
            throw enginefailure(engine + ": star outside the model grid (region " +
                                std::to_string(region) + ")");
        case enginefault::noteff:
        default:
            throw enginefailure(engine + ": the temperature relation gives no temperature");
    }
}

}  // namespace quorvel
