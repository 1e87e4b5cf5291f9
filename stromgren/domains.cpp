#include "stromgren/domains.h"

#include <cmath>
#include <cstdio>

#include "common/numbers.h"

namespace quorvel {

namespace {

using q = domainquantity;

constexpr const char* moongroups =
    "Moon 1985, Comm. Univ. London Obs. 78: the range of the star's group (the extent of the "
    "region's standard-relation table)";
constexpr const char* tableextent = "the index range of the region's standard-relation table";
constexpr const char* gridextent =
    "extent of the model grid uvby_clem2004_hi.csv (no gravity range of the paper at hand)";

constexpr domainentry domains[] = {
    // Moon 1985: the index of the region's temperature relation and Hbeta, by group.
    {relation::moon1985, 1, q::c0, {-0.20f, 1.00f}, moongroups},
    {relation::moon1985, 1, q::hbeta, {2.59f, 2.88f}, moongroups},
    {relation::moon1985, 2, q::by0, {-0.01f, 0.06f}, moongroups},
    {relation::moon1985, 2, q::hbeta, {2.87f, 2.93f}, moongroups},
    {relation::moon1985, 3, q::by0, {0.05f, 0.22f}, moongroups},
    {relation::moon1985, 3, q::hbeta, {2.72f, 2.88f}, moongroups},
    {relation::moon1985, 4, q::by0, {0.22f, 0.39f}, moongroups},
    {relation::moon1985, 4, q::hbeta, {2.60f, 2.72f}, moongroups},
    {relation::moon1985, 6, q::c0, {-0.15f, 0.50f}, moongroups},
    {relation::moon1985, 6, q::hbeta, {2.52f, 2.63f}, moongroups},
    // uvbybeta: the [u-b] temperature relation of regions 1 and 6.
    {relation::napiwotzki1993,
     1,
     q::teff,
     {11000.0f, 30000.0f},
     "Napiwotzki, Schonberner & Wenske 1993, A&A 268, 653: B stars hotter than the Balmer "
     "maximum; 30000 K where the relation reaches [u-b] = 0"},
    {relation::napiwotzki1993,
     6,
     q::teff,
     {11000.0f, 30000.0f},
     "Napiwotzki, Schonberner & Wenske 1993, A&A 268, 653, as region 1"},
    // The empirical calibrations.
    {relation::ribas1997,
     0,
     q::teff,
     {7000.0f, 20000.0f},
     "Ribas, Jordi, Torra & Gimenez 1997, A&A 327, 207 (abstract)"},
    {relation::ribas1997, 0, q::logg, {2.0f, 5.0f}, gridextent},
    {relation::balona1994,
     0,
     q::teff,
     {5500.0f, 35000.0f},
     "Balona 1994, MNRAS 268, 119: the Teff ranges of its formulae"},
    {relation::balona1994, 0, q::logg, {2.0f, 5.0f}, gridextent},
    // Mv relations: the index range of the region's standard relation.
    {relation::balonashobbrook1984, 0, q::hbeta, {2.59f, 2.88f}, moongroups},
    {relation::balonashobbrook1984, 0, q::c0, {-0.20f, 1.00f}, moongroups},
    {relation::hilditch1983mv, 0, q::by0, {-0.01f, 0.06f}, moongroups},
    {relation::hilditch1983mv, 0, q::hbeta, {2.87f, 2.93f}, moongroups},
    {relation::crawford1979mv, 0, q::hbeta, {2.72f, 2.88f}, tableextent},
    {relation::domingo1999mv, 0, q::hbeta, {2.72f, 2.88f}, tableextent},
    {relation::crawford1975mv, 0, q::hbeta, {2.59f, 2.72f}, tableextent},
    {relation::olsen1984mv, 0, q::by0, {0.38f, 1.00f}, tableextent},
};

bool given(float v) {
    return v != novalue && std::isfinite(v);
}

float indexvalue(const starinfo& star, domainquantity quantity, float teff, float logg) {
    switch (quantity) {
        case q::teff:
            return teff;
        case q::logg:
            return logg;
        case q::mv:
            return star.mv;
        case q::feh:
            return star.feh;
        case q::mass:
            return star.mass;
        case q::radius:
            return star.radius;
        case q::by0:
            return star.by0;
        case q::m0:
            return star.m0;
        case q::c0:
            return star.c0;
        case q::hbeta:
            return star.hbeta;
        case q::a0:
            return star.a0;
        case q::dc0:
        case q::hbetaindex:
            return star.dc0;
        case q::dm0:
            return star.dm0;
        case q::ubfree:
            return star.ubfree;
    }
    return novalue;
}

struct quantityformat {
    const char* label;
    const char* unit;
    int decimals;
};

quantityformat formatof(domainquantity quantity) {
    switch (quantity) {
        case q::teff:
            return {"Teff", " K", 0};
        case q::logg:
            return {"log g", "", 2};
        case q::mv:
            return {"Mv", "", 2};
        case q::feh:
            return {"[Fe/H]", "", 2};
        case q::mass:
            return {"mass", " Msun", 2};
        case q::radius:
            return {"radius", " Rsun", 2};
        case q::by0:
            return {"(b-y)0", "", 3};
        case q::m0:
            return {"m0", "", 3};
        case q::c0:
            return {"c0", "", 3};
        case q::hbeta:
            return {"Hbeta", "", 3};
        case q::a0:
            return {"a0", "", 3};
        case q::ubfree:
            return {"[u-b]", "", 3};
        case q::dc0:
            return {"dc0", "", 3};
        case q::dm0:
            return {"dm0", "", 3};
        case q::hbetaindex:
            return {"Q", "", 3};
    }
    return {"", "", 3};
}

std::string number(float v, int decimals) {
    if (!std::isfinite(v)) return v > 0 ? "infinity" : "-infinity";
    return fixedformat(v, 1, decimals);
}

// "7000 to 20000 K", "above 0.37", "below -0.2".
std::string rangetext(const domainnote& n, const quantityformat& f) {
    const bool lowopen = !std::isfinite(n.low), highopen = !std::isfinite(n.high);
    if (lowopen && highopen) return "any value";
    if (lowopen) return "up to " + number(n.high, f.decimals) + f.unit;
    if (highopen) return "from " + number(n.low, f.decimals) + f.unit;
    return number(n.low, f.decimals) + " to " + number(n.high, f.decimals) + f.unit;
}

// "(488 K below)".
std::string distancetext(const domainnote& n, const quantityformat& f) {
    const long double v = n.value;
    if (v < n.low)
        return " (" + number(static_cast<float>(n.low - v), f.decimals) + f.unit + " below)";
    if (v > n.high)
        return " (" + number(static_cast<float>(v - n.high), f.decimals) + f.unit + " above)";
    return "";
}

std::string valuetext(const domainnote& n, const quantityformat& f) {
    return std::string(f.label) + " = " + number(n.value, f.decimals) + f.unit;
}

std::string messageof(const domainnote& n) {
    const quantityformat f = formatof(n.quantity);
    const std::string name = relationname(n.made);
    switch (n.kind) {
        case notekind::outside:
            return name + ": " + valuetext(n, f) + " outside its domain " + rangetext(n, f) +
                   distancetext(n, f);
        case notekind::extrapolated:
            // low: the log g of the grid's end the result was extrapolated from.
            return name + ": " + valuetext(n, f) + " extrapolated " +
                   number(std::fabs(n.value - n.low), f.decimals) +
                   " beyond the model grid, whose gravities at the star's temperature index "
                   "end at log g " +
                   number(n.low, f.decimals);
        case notekind::nophysical:
            return name + ": " + valuetext(n, f) + " outside the physical bounds " +
                   rangetext(n, f) + " -> no value";
        case notekind::fromdereddening: {
            const int region = static_cast<int>(n.value);
            const bool g2 = region == msg2;
            return std::string("Teff and log g are those of the ") + regionname(region) +
                   " dereddening (" + (g2 ? "Olsen 1984" : "Gray 1992, no log g") + "): " + name +
                   " does not serve this region";
        }
    }
    return name;
}

}  // namespace

std::span<const domainentry> relationdomains() {
    return domains;
}

const char* relationname(relation made) {
    switch (made) {
        case relation::none:
            return "";
        case relation::moon1985:
            return "Moon 1985";
        case relation::napiwotzki1993:
            return "uvbybeta (Napiwotzki 1993)";
        case relation::castelli1997:
            return "Castelli 1997";
        case relation::ribas1997:
            return "Ribas 1997";
        case relation::balona1994:
            return "Balona 1994";
        case relation::balonashobbrook1984:
            return "Mv of Balona & Shobbrook 1984";
        case relation::hilditch1983mv:
            return "Mv of Hilditch, Hill & Barnes 1983";
        case relation::crawford1979mv:
            return "Mv of Crawford 1979";
        case relation::domingo1999mv:
            return "Mv of Domingo & Figueras 1999";
        case relation::crawford1975mv:
            return "Mv of Crawford 1975";
        case relation::olsen1984mv:
            return "Mv of Olsen 1984";
        case relation::crawford1978:
            return "dereddening MS B0-A0 (Crawford 1978, crawford1978.cal)";
        case relation::hilditch1983:
            return "dereddening MS A0-A3 (Hilditch, Hill & Barnes 1983, hilditch1983.cal)";
        case relation::crawford1979:
            return "dereddening MS A3-F0 (Crawford 1979, crawford1979.cal)";
        case relation::mathew1992:
            return "dereddening MS A3-F0 (mathew1992.cal)";
        case relation::crawford1975:
            return "dereddening MS F0-G2 (Crawford 1975, crawford1975.cal)";
        case relation::olsen1988:
            return "dereddening MS F0-G2 (Olsen 1988)";
        case relation::olsen1984:
            return "dereddening MS G2- (Olsen 1984, olsen1984.cal)";
        case relation::kilkenny1985:
            return "dereddening SG B0-A5 (Kilkenny 1985)";
        case relation::gray1991:
            return "supergiant dereddening (Gray 1991)";
        case relation::gray1992:
            return "supergiant temperatures (Gray 1992)";
        case relation::mvparallax:
            return "Mv from the parallax";
        case relation::physical:
            return "result";
    }
    return "";
}

void addnote(starinfo& star, relation made, domainquantity quantity, notekind kind, float value,
             float low, float high) {
    domainnotes& d = star.domains;
    const domainnote note{made, quantity, kind, value, low, high};
    for (std::size_t i = 0; i < d.count; ++i) {
        domainnote& n = d.notes[i];
        if (n.made == made && n.quantity == quantity && n.kind == kind) {
            n = note;
            return;
        }
    }
    if (d.count < domainnotes::capacity) d.notes[d.count++] = note;
}

void clearnotes(starinfo& star, relation made) {
    domainnotes& d = star.domains;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < d.count; ++i) {
        if (d.notes[i].made != made) d.notes[kept++] = d.notes[i];
    }
    d.count = static_cast<std::uint8_t>(kept);
}

bool outsiderange(float value, quantityrange range) {
    if (!given(value)) return false;
    return value < range.low || value > range.high;
}

bool checkdomain(starinfo& star, relation made, int region, float teff, float logg, int warning) {
    bool outside = false;
    for (const domainentry& e : domains) {
        if (e.made != made || (e.region != 0 && e.region != region)) continue;
        const float v = indexvalue(star, e.quantity, teff, logg);
        if (!outsiderange(v, e.range)) continue;
        outside = true;
        raisewarning(star, warning);
        addnote(star, made, e.quantity, notekind::outside, v, e.range.low, e.range.high);
    }
    return outside;
}

quantityrange physicalrange(domainquantity quantity) {
    switch (quantity) {
        case q::teff:
            return stromgrenbounds.teff;
        case q::logg:
            return stromgrenbounds.logg;
        case q::mv:
            return stromgrenbounds.mv;
        case q::feh:
            return stromgrenbounds.feh;
        case q::mass:
            return stromgrenbounds.mass;
        case q::radius:
            return stromgrenbounds.radius;
        case q::by0:
            return stromgrenbounds.by0;
        case q::m0:
            return stromgrenbounds.m0;
        case q::c0:
            return stromgrenbounds.c0;
        default:
            return {-openend, openend};
    }
}

bool keepphysical(starinfo& star, float& field, domainquantity quantity, relation made) {
    const quantityrange range = physicalrange(quantity);
    if (!outsiderange(field, range)) return false;
    raisewarning(star, warnphysicalbounds);
    addnote(star, made, quantity, notekind::nophysical, field, range.low, range.high);
    field = novalue;
    return true;
}

void boundtemperature(starinfo& star, relation made, bool cal) {
    keepphysical(star, star.teff, q::teff, made);
    keepphysical(star, star.logg, q::logg, made);
    if (cal) {
        // Balona's bolometric correction follows from its temperature.
        if (keepphysical(star, star.teffcal, q::teff, made)) star.bccal = novalue;
        keepphysical(star, star.loggcal, q::logg, made);
    }
}

void finishmv(starinfo& star, relation made, bool fromparallax) {
    if (!fromparallax && given(star.mv)) {
        checkdomain(star, made, star.region, novalue, novalue, warnmvuncertain);
    }
    if (keepphysical(star, star.mv, q::mv, fromparallax ? relation::mvparallax : made)) {
        star.r0 = novalue;
        // The relation's offset from the standard Mv is as far out as its Mv.
        if (!fromparallax) star.dmb = novalue;
    }
}

void dropmvdomain(starinfo& star) {
    clearwarning(star, warnmvuncertain);
    for (relation r : {relation::balonashobbrook1984, relation::hilditch1983mv,
                       relation::crawford1979mv, relation::domingo1999mv, relation::crawford1975mv,
                       relation::olsen1984mv, relation::mvparallax}) {
        clearnotes(star, r);
    }
    // Warning 28 stays for the results it still concerns.
    bool bounded = false;
    for (std::size_t i = 0; i < star.domains.count; ++i) {
        if (star.domains.notes[i].kind == notekind::nophysical) bounded = true;
    }
    if (!bounded) clearwarning(star, warnphysicalbounds);
}

void bounddereddening(starinfo& star) {
    // A dereddened index outside the range of any star: the dereddening has no value.
    bool nodereddening = false;
    for (const auto& [field, quantity] :
         {std::pair{&star.by0, q::by0}, std::pair{&star.m0, q::m0}, std::pair{&star.c0, q::c0}}) {
        if (keepphysical(star, *field, quantity, relation::physical)) nodereddening = true;
    }
    if (nodereddening) {
        for (float* f :
             {&star.by0, &star.m0, &star.c0, &star.a0, &star.eby, &star.em1, &star.ec1, &star.av,
              &star.dm0, &star.dc0, &star.dmb, &star.mv, &star.r0, &star.feh}) {
            *f = novalue;
        }
        if (star.region == msg2 || star.region == sga0f5 || star.region == sgf5g5) {
            star.teff = novalue;
            star.logg = novalue;
        }
    }
    if (keepphysical(star, star.mv, q::mv, relation::physical)) star.r0 = novalue;
    keepphysical(star, star.feh, q::feh, relation::physical);
    if (star.region == msg2) {
        boundtemperature(star, relation::olsen1984);
    } else if (star.region == sga0f5 || star.region == sgf5g5) {
        boundtemperature(star, relation::gray1992);
    }
}

void notefromdereddening(starinfo& star, relation calibration) {
    if (!given(star.teff) && !given(star.logg)) return;
    raisewarning(star, warnfromdereddening);
    addnote(star, calibration, q::teff, notekind::fromdereddening, static_cast<float>(star.region),
            0.0f, 0.0f);
}

std::vector<std::string> domainmessages(const starinfo& star, bool ribas) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < star.domains.count; ++i) {
        const domainnote& n = star.domains.notes[i];
        // Ribas 1997 runs for the mass and radius of every early main-sequence star; its
        // domain is reported with its calibration only (its bounds always).
        if (n.made == relation::ribas1997 && n.kind != notekind::nophysical && !ribas) continue;
        lines.push_back(messageof(n));
    }
    return lines;
}

}  // namespace quorvel
