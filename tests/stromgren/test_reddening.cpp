// The reddening ratios of the uvbyβ dereddening: the a index of a star reddened along
// E(m1) = -0.34 E(b-y), E(c1) = 0.19 E(b-y) moves by 1.2718 E(b-y), and the reddening-free
// [c1] does not move at all.
#include <gtest/gtest.h>

#include "stromgren/deredcommon.h"
#include "stromgren/reddening.h"
#include "stromgren/regions.h"
#include "stromgren/starrecord.h"

using namespace quorvel;

TEST(Reddening, IndicesMoveAlongTheReddeningLine) {
    // An unreddened A0 dwarf (Vega-like indices) seen through E(b-y) = 0.1 and 0.3.
    for (const long double e : {0.1L, 0.3L}) {
        starinfo clean, reddened;
        clean.by = 0.004f;
        clean.m1 = 0.157f;
        clean.c1 = 1.089f;
        reddened.by = static_cast<float>(clean.by + e);
        reddened.m1 = static_cast<float>(clean.m1 - 0.34L * e);
        reddened.c1 = static_cast<float>(clean.c1 + 0.19L * e);
        // a = (b-y) + 0.18 ((u-b) - 1.36), Strömgren 1966: E(a) = (1.36 - 0.36 x 0.34
        // + 0.18 x 0.19) E(b-y) = 1.2718 E(b-y).
        const auto ea =
            static_cast<double>((static_cast<long double>(aindex(reddened)) - aindex(clean)) / e);
        EXPECT_NEAR(ea, 1.2718, 2e-5) << "E(b-y) " << static_cast<double>(e);
        EXPECT_NEAR(ea, static_cast<double>(eaperby), 2e-5);
        EXPECT_NEAR(static_cast<double>(c1bracket(reddened.c1, reddened.by)),
                    static_cast<double>(c1bracket(clean.c1, clean.by)), 2e-6);
    }
}
