// The warnings shared by the Johnson and the Geneva star records.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace quorvel {

struct warninggeneva {
    bool raised = false;
    std::string text;
};

// The warnings by number (the numbers of the manual). 1 to 5 are those of the Geneva
// engine and the star-file readers; 6 to 12 the input limits and the calibration
// ranges of the Johnson relations; 13 and 14 the physical bounds of both systems; 15 to
// 17 the extent of the Geneva model grid.
enum genevawarning : std::size_t {
    gwnotconverging = 1,     // the engine's iteration did not settle (status value 1)
    gwoutofcalibration = 2,  // (B2-V1)0 > 0.5: the Geneva star is not reduced
    gwfileread = 3,          // a field of a star file that is not a number
    gwmetallicity = 4,       // [M/H] not determined (status value 2)
    gwabsurd = 5,            // the star lies outside the model grid (status value 3)
    gwlimits = 6,            // a Johnson colour outside the input limits: no Teff
    gwrangebv = 7,           // Teff(B-V) from a colour or [Fe/H] outside the relation's range
    gwrangevr = 8,           // Teff(V-R), likewise
    gwrangevi = 9,           // Teff(V-I)
    gwrangevj = 10,          // Teff(V-J)
    gwrangevh = 11,          // Teff(V-H)
    gwrangevk = 12,          // Teff(V-K)
    gwteffbounds = 13,       // a Teff outside the physical bounds: no value
    gwloggbounds = 14,       // a log g outside the physical bounds: no value
    gwgridmetallicity = 15,  // Geneva: the assumed [M/H] is not that of the solar grid
    gwgridteff = 16,         // Geneva: Teff outside the extent of the model grid
    gwgridlogg = 17,         // Geneva: log g outside the extent of the model grid
};

// The number of warnings, plus the unused element 0.
inline constexpr std::size_t genevawarningcount = 18;

// Warnings 1 to 17 (index 0 is unused, so that warning n is element n).
using errmessagegeneva = std::array<warninggeneva, genevawarningcount>;

// Texts of warnings 1 to 17; text 2 ends in ";" without a blank, the others in "; ".
extern const std::array<const char*, genevawarningcount> genevawarningtexts;

// Clears every warning and stores its text.
void resetgenevawarnings(errmessagegeneva& warnings);

// The raised texts in the order 1 to 17, concatenated.
std::string genevawarningline(const errmessagegeneva& warnings);

}  // namespace quorvel
