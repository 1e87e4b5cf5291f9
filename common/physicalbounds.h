// The physical bounds of the results of every photometric system: a value outside them is
// not a property of a star, whatever relation gave it, and is no value (9999). The
// Strömgren reduction bounds its further results in stromgren/domains.h; the catalogue
// diagrams leave out what lies outside these.
#pragma once

namespace quorvel {

// Teff [K] and log g [dex, cgs] that a result may take, in every photometric system. They lie
// outside every star these relations are meant for: 2 500 K is below the M8 dwarfs
// (2 570 K, Pecaut & Mamajek 2013, ApJS 208, 9, table 5), 60 000 K above the hottest O
// stars, and log g -1 and 6 beyond the most luminous supergiants and the densest
// main-sequence stars.
inline constexpr long double teffboundmin = 2500.0L;
inline constexpr long double teffboundmax = 60000.0L;
inline constexpr long double loggboundmin = -1.0L;
inline constexpr long double loggboundmax = 6.0L;
// Mv [mag] and [Fe/H] [dex]: the brightest hypergiants reach about -10 (eta Car in its
// great eruption about -14), the faintest dwarfs with photometry lie above +20; the most
// iron-poor stars known lie near -7, the most metal-rich near +0.6.
inline constexpr long double mvboundmin = -15.0L;
inline constexpr long double mvboundmax = 20.0L;
inline constexpr long double fehboundmin = -7.0L;
inline constexpr long double fehboundmax = 1.0L;

// Whether a Teff or log g lies inside its bounds (the bounds included).
inline bool insideteffbounds(long double teff) {
    return teff >= teffboundmin && teff <= teffboundmax;
}
inline bool insideloggbounds(long double logg) {
    return logg >= loggboundmin && logg <= loggboundmax;
}

}  // namespace quorvel
