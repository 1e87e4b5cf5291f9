#include "stromgren/reduction.h"

#include <charconv>
#include <cmath>
#include <set>
#include <utility>

#include "common/numbers.h"
#include "common/starfields.h"
#include "common/tables.h"
#include "engines/engineerrors.h"
#include "engines/enginegrids.h"
#include "stromgren/calibrations.h"
#include "stromgren/datafiles.h"
#include "stromgren/deredcommon.h"
#include "stromgren/deredms.h"
#include "stromgren/deredsg.h"
#include "stromgren/domains.h"
#include "stromgren/enginecalls.h"
#include "stromgren/regioncheck.h"
#include "stromgren/regions.h"
#include "stromgren/sptype.h"

namespace quorvel {

std::vector<std::string> missingdatafiles() {
    std::vector<std::string> messages = missingtables();
    try {
        syntheticgrids();
    } catch (const enginedataerror& e) {
        messages.emplace_back(e.what());
    }
    return messages;
}

void deredmainsequence(starinfo& star, const reductionsettings& settings) {
    switch (star.region) {
        case msb0a0:
            deredmsb0a0(star);
            break;
        case msa0a3:
            deredmsa0a3(star);
            break;
        case msa3f0:
            settings.a3f0choice == 0 ? deredmsa3f0(star) : deredmsa3f0b(star);
            break;
        case msf0g2:
            settings.f0g2choice == 0 ? deredmsf0g2(star) : deredmsf0g2b(star);
            break;
        case msg2:
            deredmsg2(star);
            break;
        default:
            break;
    }
}

void deredsupergiant(starinfo& star) {
    switch (star.region) {
        case sgb0a5:
            deredsgb0a5(star);
            break;
        case sga0f5:
            deredsga0f5(star);
            break;
        case sgf5g5:
            deredsgf5g5(star);
            break;
        default:
            break;
    }
}

void perturbindex(starinfo& star, int p) {
    switch (p) {
        case 1:
            star.v = static_cast<float>(star.v + static_cast<long double>(star.errv));
            break;
        case 2:
            star.by = static_cast<float>(star.by + static_cast<long double>(star.errby));
            break;
        case 3:
            star.m1 = static_cast<float>(star.m1 + static_cast<long double>(star.errm1));
            break;
        case 4:
            star.c1 = static_cast<float>(star.c1 + static_cast<long double>(star.errc1));
            break;
        case 5:
            star.hbeta = static_cast<float>(star.hbeta + static_cast<long double>(star.errhbeta));
            break;
        default:
            break;
    }
}

bool perturbpass(starinfo& star, int p) {
    const float errors[] = {star.errv, star.errby, star.errm1, star.errc1, star.errhbeta};
    float* const indices[] = {&star.v, &star.by, &star.m1, &star.c1, &star.hbeta};
    if (p < 1 || p > 5) return true;
    const float error = errors[p - 1];
    if (error != novalue && std::isfinite(error)) {
        perturbindex(star, p);
        return true;
    }
    float& index = *indices[p - 1];
    index = static_cast<float>(index + probestep);
    return false;
}

void dereddenstar(starinfo& star, const reductionsettings& settings, reduceoutcome& outcome) {
    const starinfo observed = star;
    deredmainsequence(star, settings);
    outcome.deredregion = star.region;
    if (!settings.useinputsptyp) {
        const int rechecked = recheckregion(star);
        outcome.recheckedregion = rechecked;
        if (rechecked != star.region) {
            // Moved to another main-sequence region: its numbers come from that region.
            star = observed;
            star.region = rechecked;
            deredmainsequence(star, settings);
            outcome.deredregion = star.region;
            outcome.recheckedregion = recheckregion(star);
        }
        const int mainsequence = star.region;
        if (!warningraised(star, warnkmstar)) luminositycheck(star);
        // A star the luminosity test moves out of region 4 keeps no excess of the F0-G2
        // dereddening, and so no warning about it.
        if (star.region != msf0g2) clearwarning(star, warnnissen1989);
        // A star it moves to a supergiant region takes its Mv from there: the domain of the
        // main-sequence Mv relation is no longer its concern.
        if (star.region != mainsequence && issupergiant(star.region)) dropmvdomain(star);
    }
    deredsupergiant(star);
    checkdereddened(star);
    bounddereddening(star);
}

namespace {

// The relation of a calibration item, as the domain notes name it.
relation relationofitem(int item) {
    switch (item) {
        case calmoon:
            return relation::moon1985;
        case caluvbybeta:
            return relation::napiwotzki1993;
        case calbalona:
            return relation::balona1994;
        case calribas:
            return relation::ribas1997;
        case calcastelli:
            return relation::castelli1997;
        default:
            return relation::none;
    }
}

// A Teff that is not above 0 or not finite is no value.
void keepphysicalteff(starinfo& star) {
    for (float* t : {&star.teff, &star.teffcal}) {
        if (!(*t > 0.0f) || !std::isfinite(*t)) *t = novalue;
    }
}

// Teff and log g by one calibration item, in the regions where it applies. Where it does
// not, the Teff and log g of the region's dereddening stand (warning 29 when there are
// any). Results outside the physical bounds are no value.
void calibrate(starinfo& star, int item) {
    const int r = star.region;
    bool serves = false;
    switch (item) {
        case calmoon:
            serves = isearlymainsequence(r) || r == sgb0a5;
            if (serves) callquorvel(star);
            break;
        case caluvbybeta:
            serves = ismainsequence(r) || r == sgb0a5;
            if (serves) calluvbybeta(star);
            break;
        case calbalona:
            serves = isearlymainsequence(r);
            if (serves) {
                calribas1997(star);
                clearwarning(star, warnextrapolated);
                calbalona1994(star);
                boundtemperature(star, relation::balona1994, true);
                star.teff = star.teffcal;
                star.logg = star.loggcal;
                star.dmb = star.bccal;
            }
            break;
        case calribas:
            serves = isearlymainsequence(r);
            if (serves) {
                calribas1997(star);
                boundtemperature(star, relation::ribas1997, true);
                star.teff = star.teffcal;
                star.logg = star.loggcal;
            }
            break;
        case calcastelli:
            serves = ismainsequence(r) || r == sgb0a5;
            if (serves) callkurucz(star);
            break;
        default:
            serves = true;
            break;
    }
    keepphysicalteff(star);
    if (!serves) notefromdereddening(star, relationofitem(item));
}

constexpr float starinfo::*resultfields[5] = {&starinfo::teff, &starinfo::logg, &starinfo::feh,
                                              &starinfo::mv, &starinfo::eby};
constexpr float starinfo::*errorfields[5] = {
    &starinfo::errteff, &starinfo::errlogg, &starinfo::errfeh, &starinfo::errmv, &starinfo::erreby};

// The five error passes of one sweep about the nominal star, which has been dereddened
// and calibrated with the item: each pass raises one index (perturbpass), dereddens in
// the nominal star's region and calibrates. passdiffs[p][q] is the part of pass p in the
// error of result q, 9999 when it is unknown (passdifference).
void runpasses(const starinfo& star, const reductionsettings& settings, int item,
               std::array<std::array<float, 5>, 6>& passdiffs) {
    for (int p = 1; p <= 5; ++p) {
        starinfo pass = star;
        const bool known = perturbpass(pass, p);
        deredmainsequence(pass, settings);
        deredsupergiant(pass);
        checkdereddened(pass);
        bounddereddening(pass);
        calibrate(pass, item);
        for (std::size_t q = 0; q < 5; ++q) {
            const auto d = passdifference(star.*resultfields[q], pass.*resultfields[q], known);
            passdiffs[static_cast<std::size_t>(p)][q] = d ? static_cast<float>(*d) : novalue;
        }
    }
}

void combineerrors(starinfo& star, const std::array<std::array<float, 5>, 6>& passdiffs) {
    for (std::size_t q = 0; q < 5; ++q) {
        long double sum = 0.0L;
        bool known = star.*resultfields[q] != novalue;
        for (std::size_t p = 1; p <= 5; ++p) {
            if (passdiffs[p][q] == novalue) known = false;
            sum += static_cast<long double>(passdiffs[p][q]) * passdiffs[p][q];
        }
        if (known) {
            storevalue(star.*errorfields[q], sqrtl(sum));
        } else {
            star.*errorfields[q] = novalue;
        }
    }
}

void typefromteff(starinfo& star) {
    if (star.teff > 2818.0L && star.teff < 30903.0L && star.teff != novalue) sptypfromteff(star);
}

}  // namespace

void reducestar(starinfo& star, const reductionsettings& settings, std::vector<std::string>& memo,
                reduceoutcome& outcome) {
    std::set<int> restartedfor;  // regions the Teff recheck restarted the reduction for
    // The star as given: a restart begins from it, so that no value of the earlier
    // reduction stays where the new one computes none.
    const starinfo given = star;
    // The uvbybeta item runs a first sweep with the Moon 1985 item, then its own.
    bool twosweeps = settings.calibchoice == caluvbybeta;
    for (;;) {
        // A. Classification.
        const int photometric = photregion(star);
        star.region = photometric;
        if (settings.useinputsptyp && !star.sptyp.sptype.empty()) sptypregion(star);
        if (star.region != photometric) {
            memo.emplace_back(
                "Spectaltype and HBeta are not belonging to the same region -> using given "
                "Spectraltype for dereddening");
        }

        // B. Region and dereddening of the unperturbed star, decided once.
        dereddenstar(star, settings, outcome);
        // What the dereddening reports: the second sweep replaces the first sweep's Teff
        // and log g, and with them what the first sweep's calibration said of them.
        const errmessage dereddenedwarnings = star.warnings;
        const domainnotes dereddenednotes = star.domains;

        bool restart = false;
        const int sweeps = twosweeps ? 2 : 1;
        for (int sweep = 1; sweep <= sweeps && !restart; ++sweep) {
            const int item = (twosweeps && sweep == 1) ? calmoon : settings.calibchoice;
            if (sweep == 2) {
                star.warnings = dereddenedwarnings;
                star.domains = dereddenednotes;
            }
            std::array<std::array<float, 5>, 6> passdiffs{};
            // Calibration of the nominal star, then the error passes about it.
            calibrate(star, item);
            runpasses(star, settings, item, passdiffs);
            // C. Errors.
            combineerrors(star, passdiffs);
            // D. Spectral type from Teff.
            typefromteff(star);
            // E. Teff region recheck.
            if (settings.teffrecheck) {
                const int before = star.region;
                sptypregion(star);
                if (star.region != before) {
                    // A region the reduction was already restarted for: the type keeps
                    // pointing away from where the photometry puts the star.
                    if (!restartedfor.insert(star.region).second) {
                        memo.emplace_back(
                            "Region derived from Teff was tried before -> keeping the last "
                            "reduction");
                        star.region = before;
                    } else {
                        memo.emplace_back(
                            "Region derived from Teff differs from photometric region -> "
                            "recalculating...");
                        outcome.sptypechanged = true;
                        restart = true;
                        // A restart in the first sweep repeats that sweep; one in the
                        // second sweep stays with the chosen item.
                        if (sweep == 2) twosweeps = false;
                    }
                }
            }
        }
        if (!restart) return;
        // The restart: the star as given, with the type estimated from Teff.
        std::string type = std::move(star.sptyp.sptype);
        star = given;
        star.sptyp.sptype = std::move(type);
    }
}

namespace {

// A result box: "NA" for no value (9999) or a value that is not finite; with na, also
// for any text holding "9999".
std::string box(float value, int decimals, bool na) {
    if (value == novalue || !std::isfinite(value)) return "NA";
    return na ? fixedna(value, 4, decimals) : fixedformat(value, 4, decimals);
}

}  // namespace

namespace {

// A box's text without its leading and trailing blanks.
std::string boxtext(const std::string& text) {
    return std::string(trimmed(text));
}

// The lines that say which index failed checkinputlimits and why: its value and the
// accepted range, or for an Hbeta that was not typed why no estimate stands in for it.
std::vector<std::string> limitdetails(const starinfo& star, const interactiveinput& in,
                                      fieldkind hbetakind) {
    std::vector<std::string> lines = inputlimitmessages(star);
    if (hbetakind == fieldkind::number || lines.empty()) return lines;
    std::string& last = lines.back();
    const std::string hb = "H\u03b2";
    if (!last.starts_with(hb)) return lines;
    const std::string typed = boxtext(in.hbeta);
    const std::string what =
        typed.empty() ? hb + " missing" : hb + " '" + typed + "' is not a number";
    if (star.hbeta != novalue) {
        last += " (estimated from the spectral type '" + boxtext(in.sptype) + "')";
    } else if (in.sptype.empty()) {
        last = what + " and no spectral type to estimate it";
    } else if (warningraised(star, warnhbetaestimated)) {
        last = what + " and the estimate from the spectral type '" + boxtext(in.sptype) +
               "' lies outside 0\u20265";
    } else {
        last = what + " and the spectral type '" + boxtext(in.sptype) +
               "' gives no estimate (only B, A, F and G types do)";
    }
    return lines;
}

}  // namespace

interactiveresult calculatestar(starinfo& star, const interactiveinput& in,
                                const reductionsettings& settings) {
    interactiveresult res;
    res.hbeta = in.hbeta;
    res.sptype = in.sptype;
    res.estimatedtype = in.estimatedtype;
    res.memo.emplace_back("Working...");

    initstar(star);
    star.errv = in.inputerrors[0];
    star.errby = in.inputerrors[1];
    star.errm1 = in.inputerrors[2];
    star.errc1 = in.inputerrors[3];
    star.errhbeta = in.inputerrors[4];
    star.sptyp.sptype = in.sptype;
    // No parallax is a parallax of 0 (not used); no v sin i is no rotation correction.
    const fieldvalue parallax = readnumericfield(in.parallax);
    star.parallax = parallax.kind == fieldkind::number ? parallax.value : 0.0f;
    // An error of the parallax that is empty or not a number is unknown: the parallax is
    // then not used for Mv and r0 (warning 30).
    const fieldvalue eparallax = readnumericfield(in.eparallax);
    star.eparallax = eparallax.kind == fieldkind::number ? eparallax.value : novalue;

    // A negative error is refused: one line for each, and no reduction.
    {
        const std::pair<const char*, float> errors[] = {
            {"V", in.inputerrors[0]},  {"b-y", in.inputerrors[1]},   {"m1", in.inputerrors[2]},
            {"c1", in.inputerrors[3]}, {"HBeta", in.inputerrors[4]}, {"parallax", star.eparallax}};
        std::vector<std::string> refused;
        for (const auto& [name, error] : errors) {
            if (error != novalue && error < 0.0f) {
                char digits[32];
                const auto end = std::to_chars(digits, digits + sizeof digits, error).ptr;
                refused.push_back("error of " + std::string(name) + " " + std::string(digits, end) +
                                  " is negative" + negativeerrornote);
            }
        }
        if (!refused.empty()) {
            res.memo = std::move(refused);
            res.estimatedtype.clear();
            return res;
        }
    }

    struct {
        const std::string* text;
        float starinfo::*field;
        const char* missing;
        const char* name;
    } const indices[] = {{&in.by, &starinfo::by, "no b-y given", "b-y"},
                         {&in.v, &starinfo::v, "no V given", "V"},
                         {&in.m1, &starinfo::m1, "no m1 given", "m1"},
                         {&in.c1, &starinfo::c1, "no c1 given", "c1"}};
    for (const auto& idx : indices) {
        const fieldvalue f = readnumericfield(*idx.text);
        if (f.kind != fieldkind::number) {
            res.memo.emplace_back(idx.missing);
            // A box that holds something says what it holds.
            if (!boxtext(*idx.text).empty())
                res.memo.push_back(std::string(idx.name) + " '" + boxtext(*idx.text) +
                                   "' is not a number");
            res.estimatedtype.clear();
            return res;
        }
        star.*(idx.field) = f.value;
    }
    const fieldvalue hbeta = readnumericfield(in.hbeta);
    star.hbeta = hbeta.value;
    if (hbeta.kind != fieldkind::number && !in.sptype.empty()) hbetafromsptype(star);
    star.vsini = readnumericfield(in.vsini).value;

    if (!checkinputlimits(star)) {
        res.estimatedtype.clear();
        res.memo.clear();
        res.memo.emplace_back("input value out of reasonable limits; ");
        if (warningraised(star, warnhbetaestimated))
            res.memo.emplace_back("HBeta could not be estimated; ");
        for (auto& line : limitdetails(star, in, hbeta.kind)) res.memo.push_back(std::move(line));
        return res;
    }

    reduceoutcome outcome;
    reducestar(star, settings, res.memo, outcome);
    res.reduced = true;

    res.teff = box(star.teff, 0, false);
    res.errteff = box(star.errteff, 0, false);
    res.logg = box(star.logg, 4, false);
    res.errlogg = box(star.errlogg, 4, false);
    res.eby = box(star.eby, 4, false);
    res.erreby = box(star.erreby, 4, false);
    res.mv = box(star.mv, 2, true);
    res.errmv = box(star.errmv, 2, false);
    res.feh = box(star.feh, 3, true);
    res.errfeh = box(star.errfeh, 3, false);
    res.by0 = box(star.by0, 3, false);
    res.m0 = box(star.m0, 3, false);
    res.c0 = box(star.c0, 3, false);
    res.dm0 = box(star.dm0, 4, true);
    res.dc0 = box(star.dc0, 4, true);
    res.bolcor = box(star.dmb, 4, true);
    res.r0 = box(star.r0, 0, false);
    res.mass = box(star.mass, 4, true);
    res.radius = box(star.radius, 4, true);

    for (auto& line : memowarnings(star, settings.calibchoice == calribas))
        res.memo.push_back(std::move(line));
    for (auto& line : domainmessages(star, settings.calibchoice == calribas))
        res.memo.push_back(std::move(line));
    if (ismainsequence(star.region)) {
        res.estimatedtype = "MS " + star.sptyp.sptype;
    } else if (issupergiant(star.region)) {
        res.estimatedtype = "SG " + star.sptyp.sptype;
    }
    if (hbeta.kind != fieldkind::number) res.hbeta = fixedformat(star.hbeta, 4, 3);
    if (outcome.sptypechanged) res.sptype = star.sptyp.sptype;
    const std::string regionline = regionmemoline(star.region);
    if (!regionline.empty()) res.memo.push_back(regionline);
    res.memo.push_back(std::to_string(outcome.deredregion));
    res.memo.push_back(std::to_string(outcome.recheckedregion));
    if (outcome.deredregion != outcome.recheckedregion) {
        res.memo.emplace_back("Region of dereddening is uncairtain");
    }
    res.memo.emplace_back("Done ");
    return res;
}

}  // namespace quorvel
