// The physical bounds of the Johnson and Geneva results: a Teff or log g outside them is
// not a property of a star, whatever relation gave it, and is no value (9999).
#pragma once

namespace quorvel {

// Teff [K] and log g [dex, cgs] that a result may take: the bounds the program states
// for every photometric system (the Strömgren results are held to the same). They lie
// outside every star these relations are meant for: 2 500 K is below the M8 dwarfs
// (2 570 K, Pecaut & Mamajek 2013, ApJS 208, 9, table 5), 60 000 K above the hottest O
// stars, and log g -1 and 6 beyond the most luminous supergiants and the densest
// main-sequence stars.
inline constexpr long double teffboundmin = 2500.0L;
inline constexpr long double teffboundmax = 60000.0L;
inline constexpr long double loggboundmin = -1.0L;
inline constexpr long double loggboundmax = 6.0L;

// Whether a Teff or log g lies inside its bounds (the bounds included).
inline bool insideteffbounds(long double teff) {
    return teff >= teffboundmin && teff <= teffboundmax;
}
inline bool insideloggbounds(long double logg) {
    return logg >= loggboundmin && logg <= loggboundmax;
}

}  // namespace quorvel
