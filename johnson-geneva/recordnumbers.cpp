#include "johnson-geneva/recordnumbers.h"

#include <cmath>
#include <limits>

#include "common/numbers.h"
#include "johnson-geneva/genevafiles.h"
#include "johnson-geneva/johnsoncombine.h"
#include "johnson-geneva/johnsonfiles.h"

namespace quorvel {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// ---------------------------------------------------------------------------------------
// Johnson

void reducejohnsonnumbers(const ubvnumbers& x, const ubvrecordsettings& settings,
                          starUBVinfo& star) {
    star.calibration = settings.calibration;
    star.giant = settings.giant ? 1 : 0;
    initstarubv(star);
    resetgenevawarnings(star.warnings);
    float starUBVinfo::*const magfields[7] = {
        &starUBVinfo::bmag, &starUBVinfo::vmag, &starUBVinfo::rmag, &starUBVinfo::imag,
        &starUBVinfo::jmag, &starUBVinfo::hmag, &starUBVinfo::kmag};
    for (std::size_t m = 0; m < 7; ++m) {
        const double v = x.magnitudes[m];
        if (!tosingle(v, star.*magfields[m])) {
            // A missing magnitude, as 9999 in a file; infinity is no number.
            star.*magfields[m] = novalue;
            if (!std::isnan(v)) star.warnings[3].raised = true;
        }
    }
    float f = 0.0f;
    star.feh = tosingle(x.feh, f) && f != novalue ? f : 0.0f;
    float e = 0.0f;
    star.ebv = tosingle(x.ebv, e) ? e : novalue;  // NaN: no dereddening
    ubvcoloursfrommagnitudes(star);
    reduceubv(star, true);
    sptypfilestarubv(star);
}

const std::array<ubvresultcolumn, ubvresultcount> ubvresultcolumns = {{
    {"bv", &starUBVinfo::bv, "mag"},
    {"vr", &starUBVinfo::vr, "mag"},
    {"vi", &starUBVinfo::vi, "mag"},
    {"vj", &starUBVinfo::vj, "mag"},
    {"vh", &starUBVinfo::vh, "mag"},
    {"vk", &starUBVinfo::vk, "mag"},
    {"teff_bv", &starUBVinfo::teff, "K"},
    {"teff_vr", &starUBVinfo::teffvr, "K"},
    {"teff_vi", &starUBVinfo::teffvi, "K"},
    {"teff_vj", &starUBVinfo::teffvj, "K"},
    {"teff_vh", &starUBVinfo::teffvh, "K"},
    {"teff_vk", &starUBVinfo::teffvk, "K"},
    {"logg", &starUBVinfo::logg, "dex(cm / s2)"},
    {"radius", &starUBVinfo::radius, "solRad"},
    {"teff_combined", &starUBVinfo::teffcombined, "K"},
    {"e_teff_combined", &starUBVinfo::eteffcombined, "K"},
}};

void ubvresultvalues(const starUBVinfo& star, double* out) {
    for (std::size_t k = 0; k < ubvresultcount; ++k) {
        out[k] = arrayvalue(star.*(ubvresultcolumns[k].member));
    }
}

std::uint32_t genevawarningmask(const errmessagegeneva& warnings) {
    std::uint32_t mask = 0;
    for (std::size_t w = 1; w < warnings.size(); ++w) {
        if (warnings[w].raised) mask |= std::uint32_t{1} << w;
    }
    return mask;
}

// ---------------------------------------------------------------------------------------
// Geneva

void reducegenevanumbers(const genevanumbers& x, stargenevainfo& star) {
    initstargeneva(star);
    double stargenevainfo::*const fields[6] = {&stargenevainfo::uband,  &stargenevainfo::vband,
                                               &stargenevainfo::b1band, &stargenevainfo::b2band,
                                               &stargenevainfo::v1band, &stargenevainfo::gband};
    for (std::size_t k = 0; k < 6; ++k) {
        if (std::isfinite(x.indices[k])) {
            star.*fields[k] = x.indices[k];
        } else {
            star.*fields[k] = genevanovalue;
            star.warnings[3].raised = true;
        }
    }
    star.eb2v1 = std::isfinite(x.eb2v1) ? x.eb2v1 : 0.0;
    if (std::isfinite(x.mh)) {
        star.feh = x.mh;
    } else {
        star.warnings[3].raised = true;
    }
    reducegenevafilestar(star);
}

const std::array<genevaresultcolumn, genevaresultcount> genevaresultcolumns = {{
    {"d", &stargenevainfo::d, "mag"},
    {"m2", &stargenevainfo::m2, "mag"},
    {"x", &stargenevainfo::x, "mag"},
    {"y", &stargenevainfo::y, "mag"},
    {"z", &stargenevainfo::z, "mag"},
    {"dv1g", &stargenevainfo::dv1g, "mag"},
    {"pt", &stargenevainfo::pt, "mag"},
    {"pg", &stargenevainfo::pg, "mag"},
    {"teff", &stargenevainfo::teff, "K"},
    {"e_teff", &stargenevainfo::eteff, "K"},
    {"logg", &stargenevainfo::logg, "dex(cm / s2)"},
    {"e_logg", &stargenevainfo::elogg, "dex"},
    {"feh", &stargenevainfo::feh, "dex"},
    {"e_feh", &stargenevainfo::efeh, "dex"},
}};

void genevaresultvalues(const stargenevainfo& star, double* out) {
    const bool reduced = !star.warnings[3].raised;
    for (std::size_t k = 0; k < genevaresultcount; ++k) {
        out[k] = reduced ? arrayvalue(star.*(genevaresultcolumns[k].member)) : nan;
    }
}

}  // namespace quorvel
