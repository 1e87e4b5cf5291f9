// The domains of the Strömgren relations (the index, Teff and log g ranges each was fitted
// on, or the extent of the table that stands in for it), the physical bounds of every
// result, and the notes and Messages lines that say which relation made a value and how
// far outside its domain it lies.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "common/physicalbounds.h"
#include "stromgren/starrecord.h"

namespace quorvel {

// A closed range low..high; an open end is infinite.
struct quantityrange {
    float low;
    float high;
};

inline constexpr float openend = std::numeric_limits<float>::infinity();

// The physical bounds of the Strömgren results, the one place where they are stated.
// A result outside them is not a property of any star, whatever relation gave it: it is
// no value (9999), with warning 28 and a note.
//   Teff    2500 ... 60000 K  the coolest stars given a temperature by these relations
//                             are late M dwarfs near 2500 K, the hottest O stars lie below
//                             60000 K (the Johnson and Geneva results keep the same bounds)
//   log g   -1 ... 6          supergiants near -1 to the densest main-sequence stars and
//                             subdwarfs below 6 (white dwarfs are not reduced here)
//   Mv      -15 ... +20       the brightest hypergiants reach about -10 (eta Car in its
//                             great eruption about -14); the faintest dwarfs with uvby
//                             photometry lie above +20
//   [Fe/H]  -7 ... +1         the most iron-poor stars known lie near -7, the most
//                             metal-rich near +0.6
//   mass    0.08 ... 300      the hydrogen-burning limit to the most massive stars known
//   radius  0.05 ... 2000     below the smallest M dwarfs to the largest supergiants
//   (b-y)0, m0, c0            the ranges accepted for the observed indices
//                             (checkinputlimits): -0.2 ... 1.4, -1.2 ... 1.6, -2 ... 1.7.
//                             A dereddened index outside them (a (b-y)0 bluer than any
//                             star) means that the region's dereddening does not describe
//                             the star: E(b-y), the dereddened indices and every result
//                             computed from them are then no value.
// A Teff or log g of no value has no error either; an Mv of no value takes its distance
// with it.
struct physicalbounds {
    quantityrange teff, logg, mv, feh, mass, radius, by0, m0, c0;
};
inline constexpr physicalbounds stromgrenbounds = {
    {static_cast<float>(teffboundmin), static_cast<float>(teffboundmax)},
    {static_cast<float>(loggboundmin), static_cast<float>(loggboundmax)},
    {static_cast<float>(mvboundmin), static_cast<float>(mvboundmax)},
    {static_cast<float>(fehboundmin), static_cast<float>(fehboundmax)},
    {0.08f, 300.0f},
    {0.05f, 2000.0f},
    {-0.2f, 1.4f},
    {-1.2f, 1.6f},
    {-2.0f, 1.7f}};

// The domain of a relation in one quantity: the range it was fitted on, or the extent of
// the table that stands in for it (source says which).
struct domainentry {
    relation made;
    int region;  // the photometric region it belongs to; 0: every region it serves
    domainquantity quantity;
    quantityrange range;
    const char* source;
};

// Every fixed domain the reductions check (the standard-relation tables of the
// dereddening are checked against their own extent as read, warning 3):
//   Moon 1985 (warning 25): per region the index its temperature relation reads and the
//     Hbeta range of its group: Moon's group ranges, which crawford1978.cal,
//     hilditch1983.cal, crawford1979.cal and crawford1975.cal reproduce.
//   uvbybeta (warning 26): regions 1 and 6, the [u-b] relation of Napiwotzki et al. 1993,
//     given for B stars hotter than the Balmer maximum: Teff 11000 ... 30000 K (30000 K
//     is where the relation reaches [u-b] = 0).
//   Ribas 1997 (warning 1): Teff 7000 ... 20000 K (the paper's abstract), log g 2.0 ...
//     5.0 (extent of the model grid; the paper's gravity range is not at hand).
//   Balona 1994 (warning 10): Teff 5500 ... 35000 K (the ranges of its formulae), log g
//     2.0 ... 5.0 (extent of the model grid).
//   Mv relations (warning 4): the index range of the region's standard relation.
std::span<const domainentry> relationdomains();

// The name of a relation in Messages lines ("Ribas 1997", "Mv of Crawford 1975").
const char* relationname(relation made);

// Adds a note to the star (replacing one of the same relation, quantity and kind; a
// note beyond the capacity is dropped, the warning stays).
void addnote(starinfo& star, relation made, domainquantity quantity, notekind kind, float value,
             float low, float high);

// Removes the notes of one relation.
void clearnotes(starinfo& star, relation made);

// Whether a value lies outside a range; no value (9999, not finite) is never outside.
bool outsiderange(float value, quantityrange range);

// The fixed domain of a relation for the star's region.
//
// Given:     star     by0, c0, hbeta (the indices of the entries)
//            made     the relation; region the star's region
//            teff, logg  the relation's results (9999: not computed)
//            warning  raised when a value lies outside its domain
// Returned:  star     the warning and one note per quantity outside its domain
//            true when a value lies outside
bool checkdomain(starinfo& star, relation made, int region, float teff, float logg, int warning);

// The physical bounds of a quantity (open for a quantity without bounds).
quantityrange physicalrange(domainquantity quantity);

// A result limited to its physical bound: kept inside, no value outside.
//
// Given/Returned: field  the result; made the relation that gave it
// Returned:  star   warning 28 and a note when the value lay outside (field = 9999)
//            true when it lay outside
bool keepphysical(starinfo& star, float& field, domainquantity quantity, relation made);

// The Teff and log g of a calibration (teff, logg; teffcal, loggcal too when cal) limited
// to the physical bounds; a teffcal of no value takes the bolometric correction bccal of
// Balona 1994 with it.
void boundtemperature(starinfo& star, relation made, bool cal = false);

// Mv after a region's dereddening: the domain of the relation that gave it (warning 4)
// unless the parallax gave it, then the physical bounds (an Mv of no value takes r0 with
// it, and dmb, the relation's offset from the standard Mv, when the relation gave it).
//
// Given:     star  mv, r0, the indices of the domain; made the Mv relation;
//                  fromparallax  whether the parallax gave Mv and r0
void finishmv(starinfo& star, relation made, bool fromparallax);

// Clears warning 4 and the notes of the main-sequence Mv relations (a star moved to a
// supergiant region, whose Mv is computed there).
void dropmvdomain(starinfo& star);

// The physical bounds of the dereddening's results, applied after the region and its
// dereddening are settled: the dereddened indices ((b-y)0, m0, c0; outside: the
// dereddening is no value, see stromgrenbounds), Mv with r0, [Fe/H], and the Teff and
// log g of the regions whose dereddening gives them (5: Olsen 1984, 7 and 8: Gray 1992).
void bounddereddening(starinfo& star);

// A calibration that does not serve the star's region leaves the dereddening's own Teff
// and log g: when there is one, warning 29 and a note naming the calibration.
void notefromdereddening(starinfo& star, relation calibration);

// The Messages lines of the star's notes, in the order they were made; those of the domain
// of Ribas 1997 only when ribas is true (the calibration chosen is Ribas 1997), as
// warning 1.
std::vector<std::string> domainmessages(const starinfo& star, bool ribas);

}  // namespace quorvel
