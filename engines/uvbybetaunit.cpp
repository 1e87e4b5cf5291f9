#include "engines/uvbybetaunit.h"

#include <optional>
#include <string>

#include "engines/engineerrors.h"

namespace quorvel {

namespace {
const std::string enginename = "uvbybeta (Napiwotzki)";
}  // namespace

namespace {

// theta = 5040 / Teff of the reddening-free indices, or nothing when one is missing.
std::optional<long double> napiwotzkitheta(double by, double m1, double c1) {
    if (!enginegiven(by) || !enginegiven(m1) || !enginegiven(c1)) return std::nullopt;
    const long double c1free = c1 - 0.20L * by;
    const long double m1free = m1 + 0.18L * by;
    const long double ubfree = c1free + 2.0L * m1free;
    return 0.1692L + 0.2828L * ubfree - 0.0195L * ubfree * ubfree;
}

}  // namespace

double napiwotzkiteff(double by, double m1, double c1) {
    const std::optional<long double> theta = napiwotzkitheta(by, m1, c1);
    if (!theta) throwenginefault(enginefault::missingindex, enginename, 0);
    return tefffromtheta(*theta, enginename);
}

double napiwotzkigravitycorrection(double logg, double /*teff*/) {
    return logg;
}

engineoutcome trynapiwotzki(const engineinput& star, const enginegrids& grids) {
    if (star.region == 1 || star.region == 6) {
        const std::optional<long double> theta = napiwotzkitheta(star.by, star.m1, star.c1);
        if (!theta) return {{}, enginefault::missingindex};
        const std::optional<double> teff = trytefffromtheta(*theta);
        if (!teff) return {{}, enginefault::noteff};
        engineoutcome o = trygravityatteff(grids, star, *teff);
        if (o.fault == enginefault::none && o.result.logg != enginenovalue) {
            o.result.logg = napiwotzkigravitycorrection(o.result.logg, o.result.teff);
        }
        return o;
    }
    return tryinvertregion(grids, star);
}

engineresult napiwotzki(const engineinput& star, const enginegrids& grids) {
    return resultorthrow(trynapiwotzki(star, grids), enginename, star.region);
}

void uvbybeta(double c1, double m1, double eby, double by, double ub, double by0, double m0,
              double c0, double rindex, double a0, double hbeta, double feh, int region,
              double* teff, double* logg, double* third) {
    const engineresult r = napiwotzki(
        {c1, m1, eby, by, ub, by0, m0, c0, rindex, a0, hbeta, feh, region}, syntheticgrids());
    if (teff) *teff = r.teff;
    if (logg) *logg = r.logg;
    if (third) *third = enginenovalue;
}

bool uvbybetaresult(double c1, double m1, double eby, double by, double ub, double by0, double m0,
                    double c0, double rindex, double a0, double hbeta, double feh, int region,
                    double* teff, double* logg) {
    return storeoutcome(
        trynapiwotzki({c1, m1, eby, by, ub, by0, m0, c0, rindex, a0, hbeta, feh, region},
                      syntheticgrids()),
        teff, logg);
}

}  // namespace quorvel
