#include "stromgren/regioncheck.h"

#include <array>
#include <limits>
#include <string>

#include "common/tables.h"
#include "stromgren/deredms.h"
#include "stromgren/deredsg.h"
#include "stromgren/reddening.h"
#include "stromgren/regions.h"

namespace quorvel {

namespace {

// Takes the dereddened indices of a record as its observed ones.
void adoptdereddened(starinfo& copy) {
    copy.by = copy.by0;
    copy.m1 = copy.m0;
    copy.c1 = copy.c0;
}

// Main-sequence dereddening of region 1..5 with the first method of each region.
void dereddenmainsequence(starinfo& star, int region) {
    switch (region) {
        case msb0a0:
            deredmsb0a0(star);
            break;
        case msa0a3:
            deredmsa0a3(star);
            break;
        case msa3f0:
            deredmsa3f0(star);
            break;
        case msf0g2:
            deredmsf0g2(star);
            break;
        case msg2:
            deredmsg2(star);
            break;
        default:
            break;
    }
}

// Standard [m1] of the main sequence at [c1], from the 96 rows of the standard line
// (ascending in [c1]); the end rows beyond the table. A missing table reads as zeros.
double standardm1(double c1b) {
    constexpr std::size_t rows = 96;
    static const std::string name = "crawford19751979.cal";
    const auto table = loadcaltable(name);
    // Column 1 is [m1], column 2 [c1]; only the rows the search reaches are read.
    auto at = [&table](std::size_t k, int column) {
        return table ? static_cast<double>(table->value(k, column)) : 0.0;
    };
    if (c1b < at(1, 2)) return at(1, 1);
    if (c1b > at(rows, 2)) return at(rows, 1);
    for (std::size_t k = 2; k <= rows; ++k) {
        if (c1b <= at(k, 2)) {
            const double width = at(k, 2) - at(k - 1, 2);
            const double t = width != 0.0 ? (c1b - at(k - 1, 2)) / width : 0.0;
            return at(k - 1, 1) + (at(k, 1) - at(k - 1, 1)) * t;
        }
    }
    return std::numeric_limits<double>::quiet_NaN();  // [c1] not a number
}

}  // namespace

int recheckregion(const starinfo& star) {
    starinfo copy = star;
    adoptdereddened(copy);
    const int a = photregion(copy);
    if (a == copy.region) return a;

    dereddenmainsequence(copy, a);
    adoptdereddened(copy);
    const int b = photregion(copy);
    if (b == a) return a;
    return star.region;
}

void luminositycheck(starinfo& star) {
    const double by = star.by, m1 = star.m1, c1 = star.c1, hbeta = star.hbeta, dc0 = star.dc0;
    const int region = star.region;
    const double m1b = m1 + 0.34 * by;
    const double c1b = c1 - static_cast<double>(ec1perby) * by;  // the double 0.19

    bool luminous = false;
    if (region == msf0g2 && c1b <= 1.0 && m1b - standardm1(c1b) >= 0.18) luminous = true;
    if (region >= msf0g2 && region <= sgf5g5 && dc0 > 0.25) luminous = true;
    if (region == msa3f0 && dc0 >= 0.28) luminous = true;
    if (region == msb0a0 || region == msa0a3) {
        const double ub = 2.0 * m1b + c1b;
        const double limit = (region == msb0a0 && ub <= 0.5) ? 0.1 * ub + 2.5475 : 0.195 * ub + 2.5;
        if (hbeta < limit) luminous = true;
    }
    if (!luminous) return;

    const double w = 0.33 * by + m1;
    if (region != msb0a0 && w > 0.0 && w < 0.3) {
        star.region = sga0f5;
        deredsga0f5(star);
    } else if (w > 0.3) {
        star.region = sgf5g5;
        deredsgf5g5(star);
    } else if (w < 0.0) {
        star.region = sgb0a5;
        deredsgb0a5(star);
    }
}

}  // namespace quorvel
