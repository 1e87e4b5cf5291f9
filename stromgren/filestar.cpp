#include "stromgren/filestar.h"

#include <cmath>
#include <optional>
#include <set>

#include "common/numbers.h"
#include "stromgren/calibrations.h"
#include "stromgren/deredcommon.h"
#include "stromgren/domains.h"
#include "stromgren/enginecalls.h"
#include "stromgren/filerun.h"
#include "stromgren/regioncheck.h"
#include "stromgren/regions.h"
#include "stromgren/sptype.h"
#include "stromgren/starmemo.h"
#include "tables/tableformat.h"

namespace quorvel {

namespace {

// ---------------------------------------------------------------------------------------
// One star with several calibration groups.

constexpr float starinfo::*quantities[5] = {&starinfo::teff, &starinfo::logg, &starinfo::feh,
                                            &starinfo::mv, &starinfo::eby};

// Values of teff, logg, feh, mv, eby per perturbed pass (1..5) and group.
using perturbedvalues = std::array<std::array<std::array<float, groupcount>, 5>, 6>;

// A Teff that is not above 0 or not finite is no value.
float physicalteff(float teff) {
    return teff > 0.0f && std::isfinite(teff) ? teff : novalue;
}

// The Teff and log g that the region's dereddening gave the star (regions 5, 7 and 8;
// no value elsewhere): what a group whose engine does not serve the region shows.
struct dereddenedtemperature {
    float teff = novalue;
    float logg = novalue;
};

dereddenedtemperature dereddenedof(const starinfo& star) {
    return {star.teff, star.logg};
}

// Whether a group's engine serves a region: Castelli 1997 and uvbybeta below 7, Ribas 1997
// and Balona 1994 in 1 to 4, Moon 1985 below 5 and in 6.
bool groupserves(int group, int region) {
    switch (group) {
        case groupcastelli:
        case groupuvbybeta:
            return region < sga0f5;
        case groupribas:
        case groupbalona:
            return isearlymainsequence(region);
        case groupmoon:
            return region < msg2 || region == sgb0a5;
        default:
            return false;
    }
}

relation relationofgroup(int group) {
    switch (group) {
        case groupcastelli:
            return relation::castelli1997;
        case groupuvbybeta:
            return relation::napiwotzki1993;
        case groupribas:
            return relation::ribas1997;
        case groupbalona:
            return relation::balona1994;
        case groupmoon:
            return relation::moon1985;
        default:
            return relation::none;
    }
}

// A group whose engine does not serve the star's region shows the dereddening's own Teff
// and log g, never those a group evaluated before it left (warning 29 when there are any).
void dereddeningtemperature(starinfo& star, int group, const dereddenedtemperature& own) {
    star.teff = own.teff;
    star.logg = own.logg;
    notefromdereddening(star, relationofgroup(group));
}

// The engine sequence of a group where its region allows it; false when the group is
// not evaluated at all for this region (Ribas 1997 and Balona 1994 outside msb0a0 to
// msf0g2). Where a group is evaluated but its engine does not serve the region, the
// dereddening's Teff and log g stand. A Teff not above 0 or not finite is no value, and
// results outside the physical bounds are no value.
bool runengines(starinfo& star, int group, const dereddenedtemperature& own) {
    const int r = star.region;
    if (!groupserves(group, r)) {
        if (group == groupribas || group == groupbalona) return false;
        dereddeningtemperature(star, group, own);
        return true;
    }
    switch (group) {
        case groupcastelli:
            calribas1997(star);
            callkurucz(star);
            break;
        case groupuvbybeta:
            calribas1997(star);
            calluvbybeta(star);
            break;
        case groupribas:
            calribas1997(star);
            boundtemperature(star, relation::ribas1997, true);
            star.teff = star.teffcal;
            star.logg = star.loggcal;
            break;
        case groupbalona:
            calbalona1994(star);
            boundtemperature(star, relation::balona1994, true);
            star.teff = star.teffcal;
            star.logg = star.loggcal;
            break;
        case groupmoon:
            callquorvel(star);
            break;
        default:
            return false;
    }
    star.teff = physicalteff(star.teff);
    star.teffcal = physicalteff(star.teffcal);
    return true;
}

// Adds the warnings raised and the notes made in `later` to `star` (a record restored from
// an earlier copy keeps what the steps after that copy reported).
void keepreports(starinfo& star, const starinfo& later) {
    for (std::size_t i = 0; i < star.warnings.size(); ++i) {
        if (later.warnings[i].raised) star.warnings[i].raised = true;
    }
    for (std::size_t i = 0; i < later.domains.count; ++i) {
        const domainnote& n = later.domains.notes[i];
        addnote(star, n.made, n.quantity, n.kind, n.value, n.low, n.high);
    }
}

// Whether the error of the index that each error pass raised was known (index 1..5).
using knownerrors = std::array<bool, 6>;

// Error of a result from the five error passes: the root of the sum of the squared
// differences; no value when the result is no value or any pass gives no difference
// (passdifference).
float sigma(const perturbedvalues& table, const knownerrors& known, std::size_t q, int group,
            float current) {
    long double sum = 0.0L;
    for (std::size_t p = 1; p <= 5; ++p) {
        const auto d =
            passdifference(current, table[p][q][static_cast<std::size_t>(group)], known[p]);
        if (!d) return novalue;
        sum += *d * *d;
    }
    float out = 0.0f;
    storevalue(out, sqrtl(sum));
    return out;
}

// Error estimate of a group right after its own step.
void grouperrors(starinfo& star, const perturbedvalues& table, const knownerrors& known, int group,
                 bool errorcalc) {
    const bool cal = group == groupribas || group == groupbalona;
    float& eteff = cal ? star.errteffcal : star.errteff;
    float& elogg = cal ? star.errloggcal : star.errlogg;
    if (!errorcalc) {
        eteff = elogg = star.errfeh = star.errmv = star.erreby = novalue;
        return;
    }
    const bool teffknown = cal ? star.teff != novalue : star.teff > 3000.0L;
    eteff = teffknown ? sigma(table, known, 0, group, star.teff) : novalue;
    elogg = sigma(table, known, 1, group, star.logg);
    star.errfeh = sigma(table, known, 2, group, star.feh);
    star.errmv = sigma(table, known, 3, group, star.mv);
    star.erreby = sigma(table, known, 4, group, star.eby);
}

void setgroup(groupvalues& group, float teff, float eteff, float logg, float elogg) {
    group.evaluated = true;
    group.teff = physicalteff(teff);
    group.errteff = group.teff == novalue ? novalue : eteff;
    group.logg = logg;
    group.errlogg = elogg;
}

}  // namespace

template <class Fields>
void putgroups(Fields& out, const filestargroups& groups) {
    for (const groupvalues& g : groups) {
        if (!g.ticked) continue;
        if (!g.evaluated) {
            for (int k = 0; k < 4; ++k) out.empty();
            continue;
        }
        out.numbers({{g.teff, 7, 0}, {g.errteff, 7, 0}, {g.logg, 7, 4}, {g.errlogg, 7, 4}});
    }
}
template void putgroups(linefields&, const filestargroups&);
template void putgroups(binaryrow&, const filestargroups&);

std::string formatgroups(const filestargroups& groups) {
    std::string text;
    linefields fields(text);
    putgroups(fields, groups);
    return text;
}

void reducefilestar(starinfo& star, const filerunsettings& run, filestargroups& groups) {
    const reductionsettings& set = run.settings;
    const starmemoscope memo;  // the error passes repeat many calls with the same arguments
    auto ticked = [&run](int g) { return run.groups[static_cast<std::size_t>(g)]; };
    std::set<int> restartedfor;  // regions the reduction was repeated for
    // The star as read: a repeated reduction starts from it, so that no value of the
    // first reduction stays in a column the repeated one does not compute.
    std::optional<starinfo> asread;
    if (set.teffrecheck) asread.emplace(star);
    for (;;) {
        groups = filestargroups{};
        for (int g = 0; g < groupcount; ++g) groups[static_cast<std::size_t>(g)].ticked = ticked(g);
        // 1. Region.
        const int photometric = photregion(star);
        star.region = photometric;
        if (set.useinputsptyp && !star.sptyp.sptype.empty()) sptypregion(star);
        if (star.region != photometric) raisewarning(star, warnsptyperegion);

        // 2. The region of the unperturbed star, decided once, and its dereddening.
        const starinfo observed = star;
        reduceoutcome outcome;
        dereddenstar(star, set, outcome);

        // 3. The error passes about it, in the same region.
        perturbedvalues table{};
        knownerrors known{};
        if (set.errorcalc) {
            for (int p = 1; p <= 5; ++p) {
                starinfo pass = observed;
                pass.region = star.region;
                known[static_cast<std::size_t>(p)] = perturbpass(pass, p);
                deredmainsequence(pass, set);
                deredsupergiant(pass);
                checkdereddened(pass);
                bounddereddening(pass);
                const dereddenedtemperature own = dereddenedof(pass);
                for (int g : {groupcastelli, groupuvbybeta, groupribas, groupbalona, groupmoon}) {
                    if (!ticked(g) || !runengines(pass, g, own)) continue;
                    for (std::size_t q = 0; q < 5; ++q) {
                        table[static_cast<std::size_t>(p)][q][static_cast<std::size_t>(g)] =
                            pass.*quantities[q];
                    }
                }
            }
        }

        // 4. The groups for the nominal values.
        const int r = star.region;
        const dereddenedtemperature own = dereddenedof(star);
        if (isearlymainsequence(r)) calribas1997(star);
        if (ticked(groupuvbybeta)) {
            runengines(star, groupuvbybeta, own);
            grouperrors(star, table, known, groupuvbybeta, set.errorcalc);
            setgroup(groups[groupuvbybeta], star.teff, star.errteff, star.logg, star.errlogg);
        }
        if (isearlymainsequence(r)) calribas1997(star);
        const starinfo enginesnapshot = star;
        for (int g : {groupribas, groupbalona}) {
            if (!ticked(g)) continue;
            if (!isearlymainsequence(r)) continue;
            if (g == groupbalona) calbalona1994(star);
            boundtemperature(star, relationofgroup(g), true);
            star.teff = star.teffcal;
            star.logg = star.loggcal;
            grouperrors(star, table, known, g, set.errorcalc);
            setgroup(groups[static_cast<std::size_t>(g)], star.teffcal, star.errteffcal,
                     star.loggcal, star.errloggcal);
        }
        if (ticked(groupmoon)) {
            runengines(star, groupmoon, own);
            grouperrors(star, table, known, groupmoon, set.errorcalc);
            setgroup(groups[groupmoon], star.teff, star.errteff, star.logg, star.errlogg);
        }
        if (ticked(groupcastelli)) {
            if (groupserves(groupcastelli, r)) {
                // The engines see the star as the uvbybeta group left it; what the groups
                // after the snapshot reported stays reported.
                const starinfo later = star;
                star = enginesnapshot;
                calribas1997(star);
                callkurucz(star);
                keepreports(star, later);
            } else {
                dereddeningtemperature(star, groupcastelli, own);
            }
            grouperrors(star, table, known, groupcastelli, set.errorcalc);
            setgroup(groups[groupcastelli], star.teff, star.errteff, star.logg, star.errlogg);
        }

        // 5. Spectral type from Teff for a star that has none.
        if (star.sptyp.sptype.empty() && star.teff > 2818.0L && star.teff < 30903.0L &&
            star.teff != novalue) {
            sptypfromteff(star);
        }
        // 6. Region from the spectral type; one repetition per region at most.
        bool again = false;
        if (set.teffrecheck && !star.sptyp.sptype.empty()) {
            const int before = star.region;
            sptypregion(star);
            if (star.region != before) {
                if (!restartedfor.insert(star.region).second) {
                    star.region = before;
                } else {
                    again = true;
                }
            }
        }
        if (again) {
            // The repeated reduction: the star as read, with the type estimated from Teff.
            std::string type = std::move(star.sptyp.sptype);
            star = *asread;
            star.sptyp.sptype = std::move(type);
            continue;
        }
        // 7. Warning 1 belongs to the Ribas 1997 group only.
        if (!ticked(groupribas)) clearwarning(star, warnribas1997);
        return;
    }
}

}  // namespace quorvel
