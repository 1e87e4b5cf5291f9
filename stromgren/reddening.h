// Interstellar reddening in the uvbyβ system: the colour-excess ratios and the total
// absorption per unit E(b-y) that the dereddening of every region uses, and the step
// limits of its iterations.
//
// The ratios are long double constants, so that each formula that uses one is evaluated
// in extended precision from the stored single values, exactly as with the decimal
// literal written in place.
#pragma once

namespace quorvel {

// E(c1) / E(b-y) = 0.19, the reddening of the Balmer-discontinuity index, after
// Crawford & Mandwewala 1976 (PASP 88, 917). It also defines the reddening-free
// [c1] = c1 - 0.19 (b-y) of the classification and of the r index.
inline constexpr long double ec1perby = 0.19L;

// E(a) / E(b-y) = 1.2718 for the a index a = (b-y) + 0.18 ((u-b) - 1.36) of Strömgren
// 1966 (ARA&A 4, 433), written a = 1.36 (b-y) + 0.36 m1 + 0.18 c1 - 0.2448. With
// E(m1) = -0.34 E(b-y) and E(c1) = ec1perby E(b-y) it is 1.36 - 0.36 x 0.34 + 0.18 x 0.19;
// the same value holds for every region, whatever E(m1) ratio the region uses for m0.
inline constexpr long double eaperby = 1.2718L;

// A_V / E(b-y) = 4.27, the total visual absorption of the early regions (B0-A0, A0-A3,
// A3-F0 and the supergiants). With E(b-y) = 0.74 E(B-V) (Crawford 1975, AJ 80, 955) it
// is R_V = A_V / E(B-V) = 3.16, near the mean Galactic R_V = 3.1 of Cardelli, Clayton &
// Mathis 1989 (ApJ 345, 245), for which A_V would be 4.19 E(b-y).
inline constexpr long double avperby = 4.27L;

// A_V / E(b-y) = 4.28 of the F0-G2 and G2-and-later regions, as the manual gives it
// ("4.28 in regions 4 and 5"); the results of those regions are those of this value.
inline constexpr long double avperbylate = 4.28L;

// Step limits of the iterative dereddenings. A star that reaches a limit keeps its last
// iterate unless its routine says otherwise (deredms.h, deredsg.h).

// B0-A0 (iterated on c0) and A3-F0 (iterated on the excess): the step cap of a
// convergence test that is met long before it.
inline constexpr int earlysteps = 10000;

// F0-G2, both methods: passes before warning 6 is raised.
inline constexpr int f0g2passes = 100;

// G2 and later with Hβ > 2.55: the fixed number of passes of the excess iteration of
// Schuster & Nissen 1989 (a cycle is jumped over, with the same result).
inline constexpr int g2passes = 199;

// B0-A5 supergiants: the pass that raises warning 14 (the excess has not settled after
// the 50 passes before it).
inline constexpr int sgb0a5passes = 50;

// The Hβ estimate of early A stars from their spectral type: passes of the iteration
// of (b-y)0 on m0.
inline constexpr int hbetaearlyapasses = 99;

}  // namespace quorvel
