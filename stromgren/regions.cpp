#include "stromgren/regions.h"

#include <cmath>

#include "stromgren/reddening.h"
#include "stromgren/sptype.h"

namespace quorvel {

long double c1bracket(float c1, float by) {
    return c1 - ec1perby * by;
}
long double m1bracket(float m1, float by, long double k) {
    return m1 + k * by;
}

int photregion(const starinfo& star) {
    // The reddening-free indices, rounded to single precision as a record would store
    // them; the caller's record is not changed.
    const float c1free = static_cast<float>(c1bracket(star.c1, star.by));
    const float m1free = static_cast<float>(m1bracket(star.m1, star.by, 0.33L));
    const float ubfree = static_cast<float>(2.0L * m1free + c1free);
    const long double beta = star.hbeta;
    const long double ub = ubfree;
    const long double m1f = m1free;
    const long double t1 = (2.0L / 3.0L) * ub + beta - 3.813L;
    const long double t2 = ub / 6.0L + beta - 3.114L;
    const long double t3 = m1f - 0.795L * beta + 2.107L;
    const long double t4 = m1f - 0.5L * beta + 1.27L;

    if (star.by <= 0.0L) return msb0a0;
    if (t1 >= 0.0L) {
        if (t2 >= 0.0L) return msa0a3;
        if (t3 < 0.0L) return msa0a3;
    } else {
        if (beta - 2.889L >= 0.0L) return msb0a0;
        if (t2 >= 0.0L) return msb0a0;
        if (beta - 2.86L > 0.0L) {
            if (t4 <= 0.0L) return msb0a0;
            if (t3 < 0.0L) return msa0a3;
        } else if (m1f - 0.16L <= 0.0L) {
            return msb0a0;
        }
    }
    // Tail: A3 and later.
    if (star.hbeta > 2.72L) return msa3f0;
    if (star.hbeta > 2.58L) return star.by <= 0.4L ? msf0g2 : msg2;
    return msg2;
}

void sptypregion(starinfo& star) {
    const std::string& sp = star.sptyp.sptype;
    if (sp.empty()) return;
    const int code = star.sptyp.lumclasscode;
    const bool supergiant =
        code == lumi || code == lumib || code == lumiab || code == lumia || code == lumii;
    int region = 0, sgregion = 0;
    switch (sp[0]) {
        case 'B':
            region = msb0a0;
            sgregion = sgb0a5;
            break;
        case 'A':
            if (sp.size() > 1 && (sp[1] == '0' || sp[1] == '1' || sp[1] == '2')) {
                region = msa0a3;
                sgregion = sgb0a5;
            } else {
                region = msa3f0;
                sgregion = sga0f5;
            }
            break;
        case 'F':
            region = msf0g2;
            sgregion = sga0f5;
            break;
        case 'G':
            region = msg2;
            sgregion = sgf5g5;
            break;
        case 'K':
        case 'M':
            region = msg2;
            sgregion = msg2;
            break;
        default:
            return;
    }
    star.region = supergiant ? sgregion : region;
}

namespace {

// Hβ of an A0-A3 star: (b-y)0 from m0, iterated hbetaearlyapasses (99) times; an arithmetic failure
// ends the iteration and the star counts as unreddened.
long double hbetaearlya(const starinfo& star) {
    const long double by = star.by, m1 = star.m1, c1 = star.c1;
    const long double m1f = m1 + 0.33L * by;
    long double x = 4.2608L * m1f * m1f - 0.53921L * m1f - 0.0235L;
    bool failed = !std::isfinite(x);
    for (int i = 0; i < hbetaearlyapasses && !failed; ++i) {
        const long double m = m1 + 0.33L * (by - x);
        const long double next = 14.0881L * m * m - 3.36225L * m + 0.175709L;
        if (!std::isfinite(next)) {
            failed = true;
            break;
        }
        x = next;
    }
    const long double e = failed ? -1.0L : by - x;
    long double by0 = by, m0 = m1, c0 = c1;
    if (e >= 0.0L) {
        by0 = by - e;
        m0 = m1 + 0.33L * e;
        c0 = c1 - ec1perby * e;
    }
    return 2.7905L - 0.6105L * by0 + 0.5L * m0 + 0.0355L * c0;
}

}  // namespace

void hbetafromsptype(starinfo& star) {
    const std::string& sp = star.sptyp.sptype;
    const char first = sp.empty() ? '\0' : sp[0];
    const long double by = star.by, m1 = star.m1, c1 = star.c1;
    bool estimated = true;
    long double beta = 0.0L;
    switch (first) {
        case 'B': {
            const long double ub = c1 + 2.0L * (m1 + by);
            const long double e = (13.608L * by - ub + 1.467L) / (13.608L - 1.53L);
            const long double c0 = e >= 0.0L ? c1 - ec1perby * e : c1;
            beta = 2.61033L + 0.132557L * c0 + 0.161463L * c0 * c0 - 0.027352L * c0 * c0 * c0;
            break;
        }
        case 'A':
            if (sp.size() > 1 && sp[1] >= '0' && sp[1] <= '3') {
                beta = hbetaearlya(star);
            } else {
                beta = 3.06L - 1.221L * by - 0.104L * c1;
            }
            break;
        case 'F':
        case 'G': {
            // One step of x' = x + (2.5 x^2 - 1.32 x + 0.345 - m1)/2 from x = (b-y).
            const long double x = by + (2.5L * by * by - 1.32L * by + 0.345L - m1) / 2.0L;
            beta = 1.01425L * x * x - 1.32861L * x + 2.96618L;
            break;
        }
        default:
            estimated = false;
            break;
    }
    if (!estimated) return;
    clearwarning(star, warnnotanumber);
    if (beta != 0.0L) raisewarning(star, warnhbetaestimated);
    // An estimate outside 0..5, or one for a Ib, Iab/I-II or Ia supergiant, is no
    // estimate: the star keeps the Hbeta it has (no value when none was given).
    const int code = star.sptyp.lumclasscode;
    const float estimate = static_cast<float>(beta);
    if (!std::isfinite(estimate) || estimate > 5.0L || estimate < 0.0L || code == lumib ||
        code == lumiab || code == lumia) {
        return;
    }
    star.hbeta = estimate;
}

}  // namespace quorvel
