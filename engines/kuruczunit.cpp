#include "engines/kuruczunit.h"

namespace quorvel {

engineresult castelli1997(const engineinput& star, const enginegrids& grids) {
    return invertregion(grids, star, "Castelli 1997");
}

void kurucz(double c1, double m1, double eby, double by, double ub, double by0, double m0,
            double c0, double rindex, double a0, double hbeta, double feh, int region, double* teff,
            double* logg, double* third) {
    const engineresult r = castelli1997(
        {c1, m1, eby, by, ub, by0, m0, c0, rindex, a0, hbeta, feh, region}, syntheticgrids());
    if (teff) *teff = r.teff;
    if (logg) *logg = r.logg;
    if (third) *third = enginenovalue;
}

bool kuruczresult(double c1, double m1, double eby, double by, double ub, double by0, double m0,
                  double c0, double rindex, double a0, double hbeta, double feh, int region,
                  double* teff, double* logg) {
    return storeoutcome(tryinvertregion(syntheticgrids(), {c1, m1, eby, by, ub, by0, m0, c0, rindex,
                                                           a0, hbeta, feh, region}),
                        teff, logg);
}

}  // namespace quorvel
