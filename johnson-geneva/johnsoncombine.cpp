#include "johnson-geneva/johnsoncombine.h"

#include <cmath>

#include "common/numbers.h"
#include "common/physicalbounds.h"
#include "johnson-geneva/johnsoncalib.h"

namespace quorvel {

namespace {

// Schlafly & Finkbeiner 2011, table 6, R_V = 3.1: A/E(B-V)_SFD.
constexpr long double aB = 3.626L, aV = 2.742L, aR = 2.169L, aI = 1.505L, aJ = 0.709L, aH = 0.449L,
                      aK = 0.302L;

constexpr unsigned bit(int colour) {
    return 1u << static_cast<unsigned>(colour);
}

// A colour range [lo, hi] of one [Fe/H] bin; lo > hi marks a bin without a relation.
struct colourrange {
    long double lo, hi;
};
using binranges = std::array<colourrange, 4>;  // the four [Fe/H] bins, metal-rich first
constexpr colourrange nobin = {1.0L, -1.0L};

// Ramirez & Melendez 2005, table 4 (dwarfs) and table 5 (giants), by ubvcolour.
constexpr std::array<binranges, ubvcolourcount> ramirezdwarfranges = {{
    {{{0.310L, 1.507L}, {0.307L, 1.202L}, {0.335L, 1.030L}, {0.343L, 0.976L}}},  // B-V
    {{{0.204L, 0.880L}, {0.284L, 0.546L}, {0.264L, 0.532L}, {0.240L, 0.336L}}},  // V-R
    {{{0.491L, 1.721L}, {0.597L, 1.052L}, {0.547L, 1.026L}, nobin}},             // V-I
    {{{0.815L, 2.608L}, {0.860L, 2.087L}, {0.927L, 1.983L}, {0.891L, 1.932L}}},  // V-J
    {{{0.839L, 3.215L}, {1.032L, 2.532L}, {1.070L, 2.535L}, {1.093L, 2.388L}}},  // V-H
    {{{0.896L, 3.360L}, {1.060L, 2.665L}, {1.101L, 2.670L}, {1.126L, 2.596L}}},  // V-K
}};
constexpr std::array<binranges, ubvcolourcount> ramirezgiantranges = {{
    {{{0.144L, 1.668L}, {0.664L, 1.558L}, {0.605L, 1.352L}, {0.680L, 1.110L}}},  // B-V
    {{{0.299L, 1.106L}, {0.387L, 0.752L}, {0.429L, 0.598L}, {0.394L, 0.550L}}},  // V-R
    {{{0.573L, 2.000L}, {0.795L, 1.524L}, {0.870L, 1.303L}, {0.812L, 1.095L}}},  // V-I
    {{{1.259L, 2.400L}, {1.030L, 3.418L}, {1.033L, 2.679L}, {0.977L, 2.048L}}},  // V-J
    {{{1.194L, 3.059L}, {1.293L, 4.263L}, {1.273L, 3.416L}, {1.232L, 2.625L}}},  // V-H
    {{{1.244L, 3.286L}, {1.366L, 4.474L}, {1.334L, 3.549L}, {1.258L, 2.768L}}},  // V-K
}};

// Ramirez & Melendez 2005, sigma(Teff) of tables 2 and 3 [K].
constexpr std::array<long double, ubvcolourcount> ramirezdwarfscatter = {88.0L, 84.0L, 68.0L,
                                                                         62.0L, 57.0L, 50.0L};
constexpr std::array<long double, ubvcolourcount> ramirezgiantscatter = {51.0L, 41.0L, 40.0L,
                                                                         38.0L, 32.0L, 28.0L};

// Bessel 1998: the colour ranges where the polynomials stay within 5 per cent of the
// Pecaut & Mamajek 2013 dwarf sequence, and the rms difference there [K].
struct besselrange {
    long double lo, hi, scatter;
};
constexpr besselrange besselbv = {0.00L, 1.40L, 174.0L};
constexpr besselrange besselvi = {0.00L, 1.30L, 110.0L};
constexpr besselrange besselvk = {0.20L, 4.10L, 130.0L};

const besselrange* besselfor(int colour) {
    switch (colour) {
        case colourbv:
            return &besselbv;
        case colourvi:
            return &besselvi;
        case colourvk:
            return &besselvk;
        default:
            return nullptr;
    }
}

// The [Fe/H] bins of Ramirez & Melendez 2005, metal-rich first: -0.5 < [Fe/H] <= +0.5,
// -1.5 < [Fe/H] <= -0.5, -2.5 < [Fe/H] <= -1.5, -4.0 <= [Fe/H] <= -2.5.
constexpr std::array<const char*, 4> fehbinnames = {
    "-0.5 < [Fe/H] <= +0.5", "-1.5 < [Fe/H] <= -0.5", "-2.5 < [Fe/H] <= -1.5",
    "-4.0 <= [Fe/H] <= -2.5"};
constexpr std::array<long double, 4> fehbinlow = {-0.5L, -1.5L, -2.5L, -4.0L};
constexpr long double fehbinhigh = 0.5L;

// The [Fe/H] bin of Ramirez & Melendez 2005, or -1 outside every bin.
int fehbin(long double feh) {
    if (feh > -0.5L && feh <= 0.5L) return 0;
    if (feh > -1.5L && feh <= -0.5L) return 1;
    if (feh > -2.5L && feh <= -1.5L) return 2;
    if (feh >= -4.0L && feh <= -2.5L) return 3;
    return -1;
}

// The Bessel 1998 relations have no [Fe/H] term: the program holds them to the solar bin
// of Ramirez & Melendez 2005.
constexpr long double besselfehlow = -0.5L, besselfehhigh = 0.5L;

// Whether a colour lies inside a range whose ends are compared in single precision, as
// the colour is held: a colour typed as an end of the published range is inside.
bool insidecolourrange(float value, long double lo, long double hi) {
    return value >= static_cast<float>(lo) && value <= static_cast<float>(hi);
}

float* temperaturefield(starUBVinfo& star, int colour) {
    switch (colour) {
        case colourbv:
            return &star.teff;
        case colourvr:
            return &star.teffvr;
        case colourvi:
            return &star.teffvi;
        case colourvj:
            return &star.teffvj;
        case colourvh:
            return &star.teffvh;
        default:
            return &star.teffvk;
    }
}

}  // namespace

const std::array<long double, ubvcolourcount> ubvexcessratios = {
    1.0L,                   // E(B-V)
    (aV - aR) / (aB - aV),  // E(V-R)
    (aV - aI) / (aB - aV),  // E(V-I)
    (aV - aJ) / (aB - aV),  // E(V-J)
    (aV - aH) / (aB - aV),  // E(V-H)
    (aV - aK) / (aB - aV),  // E(V-K)
};

float intrinsiccolourubv(const starUBVinfo& star, int colour) {
    const float observed = ubvcolourvalue(star, colour);
    if (observed == novalue || star.ebvunreadable) return novalue;
    if (star.ebv == novalue) return observed;
    float intrinsic = novalue;
    storevalue(intrinsic, static_cast<long double>(observed) -
                              ubvexcessratios[static_cast<std::size_t>(colour)] * star.ebv);
    return intrinsic;
}

bool insidelimitsubv(int calibration, int colour, float value) {
    if (calibration != calbessel1998) return true;
    const long double x = value;
    switch (colour) {
        case colourbv:
            return x >= -0.5L && x <= 2.0L;
        case colourvi:
            return x >= -0.999L && x <= 1.001L;
        case colourvk:
            return x > 1.5L && x < 10.0L;
        default:
            return true;
    }
}

long double scatterubv(int calibration, int giant, int colour) {
    const auto c = static_cast<std::size_t>(colour);
    if (calibration == calramirez2005) {
        return giant == 0 ? ramirezdwarfscatter[c] : ramirezgiantscatter[c];
    }
    if (calibration == calbessel1998) {
        if (const besselrange* r = besselfor(colour)) return r->scatter;
    }
    return 0.0L;
}

bool insiderangeubv(int calibration, int giant, int colour, float value, float feh) {
    if (value == novalue) return false;
    if (calibration == calramirez2005) {
        if (feh == novalue) return false;
        const int bin = fehbin(feh);
        if (bin < 0) return false;
        const auto& ranges = giant == 0 ? ramirezdwarfranges : ramirezgiantranges;
        const colourrange r =
            ranges[static_cast<std::size_t>(colour)][static_cast<std::size_t>(bin)];
        return insidecolourrange(value, r.lo, r.hi);
    }
    if (calibration == calbessel1998) {
        const besselrange* r = besselfor(colour);
        if (!r) return false;
        if (feh != novalue && (feh < besselfehlow || feh > besselfehhigh)) return false;
        return insidecolourrange(value, r->lo, r->hi);
    }
    return false;
}

unsigned calibrationcoloursubv(int calibration) {
    if (calibration == calbessel1998) return bit(colourbv) | bit(colourvi) | bit(colourvk);
    if (calibration == calramirez2005) return (1u << ubvcolourcount) - 1u;
    return 0u;
}

void combineubv(starUBVinfo& star, unsigned offered) {
    star.combined = 0;
    star.outofrange = 0;
    star.teffcombined = novalue;
    star.eteffcombined = novalue;
    for (int c = 0; c < ubvcolourcount; ++c) star.warnings[gwrangebv + c].raised = false;
    // Ramirez 2005 without [Fe/H]: no temperature, and no range to test against.
    if (star.calibration == calramirez2005 && star.feh == novalue) return;
    const unsigned colours = calibrationcoloursubv(star.calibration) & offered;
    long double sumw = 0.0L, sumwt = 0.0L;
    int n = 0;
    for (int c = 0; c < ubvcolourcount; ++c) {
        if (!(colours & bit(c))) continue;
        const float x = star.colour0[static_cast<std::size_t>(c)];
        if (x == novalue || (star.outoflimits & bit(c))) continue;  // no colour, or refused
        if (!insiderangeubv(star.calibration, star.giant, c, x, star.feh)) {
            star.outofrange = static_cast<std::uint8_t>(star.outofrange | bit(c));
            star.warnings[gwrangebv + c].raised = true;
            continue;
        }
        const float t = ubvtemperature(star, c);
        if (t == novalue) continue;
        star.combined = static_cast<std::uint8_t>(star.combined | bit(c));
        const long double sigma = scatterubv(star.calibration, star.giant, c);
        const long double w = 1.0L / (sigma * sigma);
        sumw += w;
        sumwt += w * t;
        ++n;
    }
    if (n == 0) return;
    const long double mean = sumwt / sumw;
    long double spread = 0.0L;
    for (int c = 0; c < ubvcolourcount; ++c) {
        if (!(star.combined & bit(c))) continue;
        const long double sigma = scatterubv(star.calibration, star.giant, c);
        const long double d = ubvtemperature(star, c) - mean;
        spread += d * d / (sigma * sigma);
    }
    storevalue(star.teffcombined, mean);
    storevalue(star.eteffcombined, sqrtl(static_cast<long double>(n) / sumw + spread / sumw));
}

void reduceubv(starUBVinfo& star, bool applylimits, unsigned offered) {
    for (std::size_t w = gwlimits; w <= gwloggbounds; ++w) star.warnings[w].raised = false;
    std::array<float, ubvcolourcount> observed{};
    for (int c = 0; c < ubvcolourcount; ++c) {
        const auto i = static_cast<std::size_t>(c);
        observed[i] = ubvcolourvalue(star, c);
        star.colour0[i] = intrinsiccolourubv(star, c);
    }
    // The relations read the colour fields: give them the intrinsic colours meanwhile.
    for (int c = 0; c < ubvcolourcount; ++c) {
        ubvcolourvalue(star, c) = star.colour0[static_cast<std::size_t>(c)];
    }
    calcubv(star);
    for (int c = 0; c < ubvcolourcount; ++c) {
        ubvcolourvalue(star, c) = observed[static_cast<std::size_t>(c)];
    }

    star.outoflimits = 0;
    if (applylimits) {
        const unsigned colours = calibrationcoloursubv(star.calibration);
        for (int c = 0; c < ubvcolourcount; ++c) {
            const float x = star.colour0[static_cast<std::size_t>(c)];
            if (!(colours & bit(c)) || x == novalue) continue;
            if (insidelimitsubv(star.calibration, c, x)) continue;
            star.outoflimits = static_cast<std::uint8_t>(star.outoflimits | bit(c));
            *temperaturefield(star, c) = novalue;
            if (c == colourbv && star.calibration == calbessel1998) {
                star.logg = novalue;
                star.radius = novalue;
            }
        }
        if (star.outoflimits != 0) star.warnings[gwlimits].raised = true;
    }

    // The physical bounds: a value outside them is no value.
    star.outofbounds = 0;
    star.beyondbounds.fill(novalue);
    const auto outside = [&star](int b, float& value) {
        star.beyondbounds[static_cast<std::size_t>(b)] = value;
        star.outofbounds = static_cast<std::uint8_t>(star.outofbounds | bit(b));
        value = novalue;
    };
    for (int c = 0; c < ubvcolourcount; ++c) {
        float& t = *temperaturefield(star, c);
        if (t == novalue || insideteffbounds(t)) continue;
        outside(c, t);
        if (offered & bit(c)) star.warnings[gwteffbounds].raised = true;
    }
    if (star.logg != novalue && !insideloggbounds(star.logg)) {
        outside(ubvloggbit, star.logg);
        if (offered & bit(colourbv)) star.warnings[gwloggbounds].raised = true;
    }
    combineubv(star, offered);
}

std::string ubvcolourlist(unsigned mask, const char* separator) {
    std::string list;
    for (int c = 0; c < ubvcolourcount; ++c) {
        if (!(mask & bit(c))) continue;
        if (!list.empty()) list += separator;
        list += ubvcolournames[static_cast<std::size_t>(c)];
    }
    return list;
}

namespace {

// [Fe/H] with its sign and the given decimals ("+0.5", "-1.00").
std::string signedfeh(long double feh, int decimals) {
    const std::string t = fixedformat(feh, 0, decimals);
    return t.front() == '-' ? t : "+" + t;
}

// How far a value lies outside [lo, hi]: "0.152 above", "0.300 below", "less than 0.001
// above" for a distance that rounds to 0 at the decimals given.
std::string howfar(long double value, long double lo, long double hi, int decimals) {
    const long double d = value > hi ? value - hi : lo - value;
    std::string t = fixedformat(d, 0, decimals);
    if (t.find_first_not_of("0.") == std::string::npos) {
        t = "less than " + fixedformat(powl(10.0L, -decimals), 0, decimals);
    }
    return t + (value > hi ? " above" : " below");
}

// The relation of a colour as the messages name it ("the Bessel 1998 relation", "the
// Ramirez 2005 dwarf relation").
std::string relationname(const starUBVinfo& star) {
    if (star.calibration == calbessel1998) return "the Bessel 1998 relation";
    return std::string("the Ramirez 2005 ") + (star.giant == 0 ? "dwarf" : "giant") + " relation";
}

// The line of a colour out of its relation's range: the quantity outside, and where.
std::string rangemessage(const starUBVinfo& star, int colour) {
    const auto c = static_cast<std::size_t>(colour);
    std::string line = std::string("Teff(") + ubvcolournames[c] + ") out of calibration range: ";
    const long double x = star.colour0[c];
    const std::string colourname = star.ebv == novalue
                                       ? std::string(ubvcolournames[c])
                                       : "(" + std::string(ubvcolournames[c]) + ")0";
    const long double feh = star.feh;
    if (star.calibration == calramirez2005) {
        const auto& ranges = star.giant == 0 ? ramirezdwarfranges : ramirezgiantranges;
        const int bin = fehbin(feh);
        if (bin < 0 || ranges[c][static_cast<std::size_t>(bin)].lo >
                           ranges[c][static_cast<std::size_t>(bin)].hi) {
            // [Fe/H] outside every bin that has a range for this colour.
            long double lowest = fehbinhigh;
            for (std::size_t b = 0; b < fehbinlow.size(); ++b) {
                if (ranges[c][b].lo <= ranges[c][b].hi) lowest = fehbinlow[b];
            }
            return line + "[Fe/H] = " + signedfeh(feh, 2) + " lies " +
                   howfar(feh, lowest, fehbinhigh, 2) + " the range " + signedfeh(lowest, 1) +
                   " to " + signedfeh(fehbinhigh, 1) + " of " + relationname(star);
        }
        const colourrange r = ranges[c][static_cast<std::size_t>(bin)];
        return line + colourname + " = " + fixedformat(x, 0, 3) + " lies " +
               howfar(x, r.lo, r.hi, 3) + " the range " + fixedformat(r.lo, 0, 3) + " to " +
               fixedformat(r.hi, 0, 3) + " of " + relationname(star) + " for " +
               fehbinnames[static_cast<std::size_t>(bin)];
    }
    // Bessel 1998: the colour, [Fe/H], or both.
    const besselrange* r = besselfor(colour);
    if (!r) return line + relationname(star) + " has no relation for " + ubvcolournames[c];
    std::string parts;
    if (!insidecolourrange(star.colour0[c], r->lo, r->hi)) {
        parts = colourname + " = " + fixedformat(x, 0, 3) + " lies " + howfar(x, r->lo, r->hi, 3) +
                " the range " + fixedformat(r->lo, 0, 2) + " to " + fixedformat(r->hi, 0, 2) +
                " of " + relationname(star);
    }
    if (star.feh != novalue && (feh < besselfehlow || feh > besselfehhigh)) {
        if (!parts.empty()) parts += "; ";
        parts += "[Fe/H] = " + signedfeh(feh, 2) + " lies " +
                 howfar(feh, besselfehlow, besselfehhigh, 2) + " the range " +
                 signedfeh(besselfehlow, 1) + " to " + signedfeh(besselfehhigh, 1) + " of " +
                 relationname(star) + " (no [Fe/H] term)";
    }
    return line + parts;
}

}  // namespace

std::vector<std::string> ubvdomainmessages(const starUBVinfo& star, unsigned offered) {
    std::vector<std::string> lines;
    for (int c = 0; c < ubvcolourcount; ++c) {
        if ((star.outofrange & offered) & bit(c)) lines.push_back(rangemessage(star, c));
    }
    const std::string bounds = " lies outside the physical bounds ";
    for (int c = 0; c < ubvcolourcount; ++c) {
        if (!((star.outofbounds & offered) & bit(c))) continue;
        lines.push_back(std::string("Teff(") + ubvcolournames[static_cast<std::size_t>(c)] +
                        ") = " + fixedformat(star.beyondbounds[static_cast<std::size_t>(c)], 0, 0) +
                        " K" + bounds + fixedformat(teffboundmin, 0, 0) + " to " +
                        fixedformat(teffboundmax, 0, 0) + " K: no value");
    }
    if ((star.outofbounds & bit(ubvloggbit)) && (offered & bit(colourbv))) {
        lines.push_back("logg = " + fixedformat(star.beyondbounds[ubvloggbit], 0, 4) + bounds +
                        fixedformat(loggboundmin, 0, 0) + " to " + fixedformat(loggboundmax, 0, 0) +
                        ": no value");
    }
    return lines;
}

}  // namespace quorvel
