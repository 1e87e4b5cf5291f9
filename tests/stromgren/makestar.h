// A Strömgren star record for tests.
#pragma once

#include "stromgren/starrecord.h"

namespace testutil {

// A reset star with the observed indices given (colours dereddened).
inline quorvel::starinfo makestar(float by, float m1, float c1, float hbeta, float v = 8.0f) {
    quorvel::starinfo s;
    s.by = by;
    s.m1 = m1;
    s.c1 = c1;
    s.hbeta = hbeta;
    s.v = v;
    return s;
}

// Vega, unreddened, as the engines take it (region 2): Castelli & Kurucz 1994 give 9550 K
// and log g 3.95.
inline quorvel::starinfo vegaforengines() {
    quorvel::starinfo vega;
    vega.by = vega.by0 = 0.003f;
    vega.m1 = vega.m0 = 0.157f;
    vega.c1 = vega.c0 = 1.088f;
    vega.hbeta = 2.903f;
    vega.eby = 0.0f;
    vega.a0 = 0.0116f;
    vega.region = 2;
    return vega;
}

}  // namespace testutil
