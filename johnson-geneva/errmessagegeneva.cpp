#include "johnson-geneva/errmessagegeneva.h"

namespace quorvel {

// No text holds a comma: the concatenated texts are one field of a comma-separated line.
const std::array<const char*, genevawarningcount> genevawarningtexts = {
    "",
    "iterativ process not converging; ",
    "out of calibration : (B2-V1)>0.5;",
    "file read ERROR none numerical character; ",
    "uncertainty of [M/H] is too large; ",
    "obtaining absurd values -> exit; ",
    "input value out of reasonable limits; ",
    "Teff(B-V) out of calibration range; ",
    "Teff(V-R) out of calibration range; ",
    "Teff(V-I) out of calibration range; ",
    "Teff(V-J) out of calibration range; ",
    "Teff(V-H) out of calibration range; ",
    "Teff(V-K) out of calibration range; ",
    "Teff out of physical bounds -> no value; ",
    "logg out of physical bounds -> no value; ",
    "[M/H] outside the solar model grid; ",
    "Teff outside the model grid; ",
    "logg outside the model grid; ",
};

void resetgenevawarnings(errmessagegeneva& warnings) {
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        warnings[i].raised = false;
        warnings[i].text = genevawarningtexts[i];
    }
}

std::string genevawarningline(const errmessagegeneva& warnings) {
    std::string text;
    for (std::size_t i = 1; i < warnings.size(); ++i) {
        if (warnings[i].raised) text += warnings[i].text;
    }
    return text;
}

}  // namespace quorvel
