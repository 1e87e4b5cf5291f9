// Spectral type of a Strömgren star estimated from its Teff.
#pragma once

#include "common/sptypescale.h"
#include "stromgren/starrecord.h"

namespace quorvel {

// The luminosity class codes of sptypinfo::lumclasscode, decoded from the class text of
// a star file by lumclasscodeof (starfiles.h); "I-II" and "Iab" share a code.
enum lumclasscodes : int {
    lumnone = 0,     // no class recognised
    lumi = 10,       // I
    lumib = 11,      // Ib
    lumiab = 12,     // Iab, I-II
    lumia = 13,      // Ia, the most luminous supergiants
    lumii = 20,      // II
    lumiiiii = 23,   // II-III
    lumiii = 30,     // III
    lumiiiiv = 34,   // III-IV
    lumiv = 40,      // IV
    lumivv = 45,     // IV-V
    lumv = 50,       // V
    lumunset = 9999  // not set
};

// Replaces a Strömgren star's spectral type by the one estimated from its Teff.
//
// Given:     star  teff, region (6 to 8: supergiant scale; any other region, an
//                  unclassified star included: main-sequence scale)
// Returned:  star.sptyp.sptype  the estimated type; unchanged when teff is 9999 (no
//                  value) or lies outside the scale. lumclass and lumclasscode are
//                  not touched.
void sptypfromteff(starinfo& star);

}  // namespace quorvel
