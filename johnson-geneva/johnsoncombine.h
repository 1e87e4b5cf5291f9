// Dereddening of the Johnson colours, the input limits and validity ranges of the
// colour-temperature relations, and the combined temperature of a star.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "johnson-geneva/johnsonrecord.h"

namespace quorvel {

// Colour excess of each colour per unit E(B-V), by ubvcolour: E(B-V), E(V-R), E(V-I),
// E(V-J), E(V-H), E(V-K) over E(B-V).
//
// Reference: Schlafly & Finkbeiner 2011, ApJ 737, 103, table 6, R_V = 3.1 (the
//            extinction law of Fitzpatrick 1999, PASP 111, 63): A/E(B-V)_SFD = 3.626
//            (Landolt B), 2.742 (V), 2.169 (R), 1.505 (I), 0.709 (UKIRT J), 0.449 (H),
//            0.302 (K); E(V-X)/E(B-V) = (A_V - A_X) / (A_B - A_V), so 1, 0.6482,
//            1.3993, 2.2998, 2.5939, 2.7602. Landolt R and I are Cousins passbands; the
//            UKIRT J, H, K ratios stand for the 2MASS J, H, Ks passbands of the
//            Ramirez & Melendez 2005 relations.
extern const std::array<long double, ubvcolourcount> ubvexcessratios;

// The intrinsic colour that a relation is given.
//
// Given:     star    the colour (ubvcolourvalue), ebv, ebvunreadable
//            colour  ubvcolour
// Returned:  colour - ratio * E(B-V) (ubvexcessratios) when ebv holds a value, the colour
//            itself when it holds the no-value marker; 9999 when the colour is 9999 or
//            ebvunreadable is set (an unreadable E(B-V) gives no intrinsic colour).
float intrinsiccolourubv(const starUBVinfo& star, int colour);

// Whether a colour lies inside the input limits of the calibration's single-star page.
//
// Given:     calibration  Bessel 1998 or Ramirez 2005
//            colour       ubvcolour
//            value        the intrinsic colour
// Returned:  Bessel 1998: -0.5 <= B-V <= 2.0, -0.999 <= V-I <= 1.001 and 1.5 < V-K < 10
//            (single-precision value against the decimal bounds); every other colour and
//            Ramirez 2005: always true.
bool insidelimitsubv(int calibration, int colour, float value);

// Published scatter of a colour-temperature relation [K], or nothing when the
// calibration has no relation for the colour.
//
// Given:     calibration, giant, colour
// Returned:  Ramirez 2005: sigma(Teff) of their table 2 (dwarfs: B-V 88, V-R 84, V-I 68,
//            V-J 62, V-H 57, V-K 50) or table 3 (giants: 51, 41, 40, 38, 32, 28).
//            Bessel 1998 (B-V, V-I, V-K; dwarfs and giants alike): 174, 110, 130, the rms
//            difference from the Pecaut & Mamajek 2013 mean dwarf sequence inside the
//            ranges of insiderangeubv (no scatter is printed with the polynomials).
// Reference: Ramirez & Melendez 2005, ApJ 626, 465, tables 2 and 3; Pecaut & Mamajek
//            2013, ApJS 208, 9, table 5.
long double scatterubv(int calibration, int giant, int colour);

// Whether an intrinsic colour and [Fe/H] lie inside the validity range of a relation.
//
// Given:     calibration, giant, colour
//            value  the intrinsic colour
//            feh    [Fe/H] (9999 when not known)
// Returned:  Ramirez 2005: the colour inside the range of the [Fe/H] bin of their tables
//            4 (dwarfs) and 5 (giants): bins -0.5 < [Fe/H] <= 0.5, -1.5 < [Fe/H] <= -0.5,
//            -2.5 < [Fe/H] <= -1.5, -4.0 <= [Fe/H] <= -2.5 (the dwarf V-I relation has no
//            bin below -2.5); [Fe/H] outside every bin, or unknown, is outside.
//            Bessel 1998 (dwarfs and giants alike): 0.00 <= B-V <= 1.40,
//            0.00 <= V-I <= 1.30, 0.20 <= V-K <= 4.10: where the polynomials stay within
//            5 per cent of the Pecaut & Mamajek 2013 dwarf sequence (no range is printed
//            with them); and, as they have no [Fe/H] term, -0.5 <= [Fe/H] <= 0.5 (the
//            solar bin of Ramirez & Melendez) when [Fe/H] is known.
// Reference: Ramirez & Melendez 2005, ApJ 626, 465, tables 4 and 5.
bool insiderangeubv(int calibration, int giant, int colour, float value, float feh);

// The colours a calibration gives a temperature for, as a mask (bit ubvcolour):
// Bessel 1998 B-V, V-I, V-K; Ramirez 2005 all six; none otherwise.
unsigned calibrationcoloursubv(int calibration);

// The combined temperature of a star from the temperatures of its colours.
//
// Given:     star     calibration, giant, feh, colour0 and the temperatures of calcubv
//            offered  the colours that may take part (bit ubvcolour; default all)
// Returned:  star  outofrange: the offered colours of the calibration whose intrinsic
//                  colour (when it has a value and is not in outoflimits) or [Fe/H] lies
//                  outside the relation's range (insiderangeubv); their temperatures are
//                  kept, and warnings 7 to 12 (gwrangebv ... gwrangevk) name them (the
//                  six are cleared first).
//                  combined: the other colours with a temperature.
//                  teffcombined = sum(w_i T_i) / sum(w_i), w_i = 1 / sigma_i^2 with
//                  sigma_i the relation's scatter (scatterubv);
//                  eteffcombined = sqrt(n / sum(w_i) + sum(w_i (T_i - Teff)^2) / sum(w_i)):
//                  the scatter of a typical relation of the set (the relations are
//                  calibrated on the same stars, so their errors are not taken as
//                  independent) and the weighted spread of the n values, in quadrature.
//                  Both 9999 when no colour is combined. With Ramirez 2005 and no [Fe/H]
//                  (9999) nothing is combined or flagged.
void combineubv(starUBVinfo& star, unsigned offered = 0x3Fu);

// The full reduction of a star from its colours.
//
// Given:     star         the six colours, ebv, ebvunreadable, feh, calibration, giant
//            applylimits  true for file stars: colours outside the page's input limits
//                         (insidelimitsubv) get no temperature
//            offered      the colours given (bit ubvcolour; default all): only these
//                         raise warnings and take part in the combined Teff
// Returned:  star  warnings 6 to 14 cleared, then:
//                  colour0 (intrinsiccolourubv), the temperatures of calcubv evaluated
//                  at the intrinsic colours (the six colour fields are left as given);
//                  with applylimits outoflimits and 9999 for the temperature of those
//                  colours (for B-V also log g and radius), warning 6 (gwlimits);
//                  a temperature outside the physical bounds (insideteffbounds) and a
//                  log g outside them (insideloggbounds) become 9999, their values kept
//                  in beyondbounds and flagged in outofbounds, with warning 13
//                  (gwteffbounds) or 14 (gwloggbounds); radius is kept;
//                  then combineubv (warnings 7 to 12).
void reduceubv(starUBVinfo& star, bool applylimits, unsigned offered = 0x3Fu);

// The names of the colours in a mask, in the order of ubvcolour, separated by ", ".
std::string ubvcolourlist(unsigned mask, const char* separator = ", ");

// What the warnings of a reduction do not say: for each colour given whose relation was
// applied outside its range, the relation, the quantity (the intrinsic colour or
// [Fe/H]), its value, the range and how far outside it the value lies; for each result
// made no value by the physical bounds, the value the relation gave and the bounds.
//
// Given:     star     after reduceubv
//            offered  the colours given (bit ubvcolour; default all)
// Returned:  one line per colour out of range (outofrange), then one per result out of
//            the bounds (outofbounds), in the order of ubvcolour; empty when there is
//            none. For example "Teff(V-K) out of calibration range: V-K = 3.512 lies
//            0.152 above the range 0.896 to 3.360 of the Ramirez 2005 dwarf relation for
//            -0.5 < [Fe/H] <= +0.5".
std::vector<std::string> ubvdomainmessages(const starUBVinfo& star, unsigned offered = 0x3Fu);

}  // namespace quorvel
