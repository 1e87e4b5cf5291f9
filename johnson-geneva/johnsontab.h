// The Johnson tab's Interactive Input page without its widgets: which colour boxes are
// shown, the "Calculate" button, and the last star of a file run shown on the page.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "johnson-geneva/johnsonrecord.h"

namespace quorvel {

// Visibility of the six colour boxes, indexed by ubvcolour (B-V Edit33, V-R Edit37,
// V-I Edit61, V-J Edit66, V-H Edit67, V-K Edit62). Everything is shown at start-up
// and after "Clear".
using ubvboxes = std::array<bool, ubvcolourcount>;
inline constexpr ubvboxes allubvboxes = {true, true, true, true, true, true};

// The page's settings, as its two radio groups hold them.
struct ubvsettings {
    int calibration = calramirez2005;  // RadioGroup5: 0 Bessel 1998, 1 Ramirez 2005, -1 none
    bool giant = false;                // RadioGroup6: false only while "Dwarf" is selected
};

// The texts of the page's boxes that a calculation reads.
struct ubvinput {
    std::array<std::string, ubvcolourcount> colours;  // by ubvcolour
    std::string feh;                                  // Edit68
    std::string ebv;                                  // Edit72, E(B-V); empty: none
    ubvboxes visible = allubvboxes;                   // colour boxes now shown
};

// What a calculation shows. A box holding nothing keeps its text; a calculation that
// stops at a message empties every result box.
struct ubvresult {
    std::vector<std::string> memo;             // lines for the Messages box (Memo2)
    bool calculated = false;                   // false: stopped at a message
    std::optional<std::string> teff;           // Edit34
    std::optional<std::string> logg;           // Edit35
    std::optional<std::string> radius;         // Edit36
    std::optional<std::string> sptype;         // Edit65
    std::optional<std::string> teffcombined;   // Edit73, Teff (combined)
    std::optional<std::string> eteffcombined;  // Edit74, its error
};

// Colour boxes shown after a click in the "Calibration" (calibrationclick true) or the
// "Star" group.
//
// Given:     visible   the boxes shown before the click
//            input     the texts of the B-V and V-I boxes
//            settings  the two groups after the click
// Returned:  the boxes shown: Ramirez 2005 all six; Bessel 1998 with a giant V-K alone;
//            Bessel 1998 with a dwarf V-K, V-R, V-J and V-H hidden, and B-V shown with
//            V-I hidden when either of the two boxes is not a number (after a click in
//            "Calibration" also when it reads 0), but both shown when both are empty
//            (or hold no character a number can begin with). With no calibration
//            selected nothing changes.
ubvboxes ubvgroupclick(const ubvboxes& visible, const ubvinput& input, const ubvsettings& settings,
                       bool calibrationclick);

// Colour boxes shown after a key is released in a colour box.
//
// Given:     visible      the boxes shown
//            colour       the box (only B-V, V-I and V-K act)
//            text         its text now
//            calibration  the "Calibration" group
// Returned:  with Bessel 1998: the other two of B-V, V-I, V-K hidden when the text is
//            not empty, shown when it is; otherwise unchanged.
ubvboxes ubvkeyup(const ubvboxes& visible, int colour, const std::string& text, int calibration);

// The "Calculate" button.
//
// Given:     star      the page's star record (its spectral type is kept from earlier
//                      calculations)
//            input     the box texts and visibility
//            settings  the two groups
// Returned:  star      colours, feh, ebv, the calibration's results (reduceubv, at the
//                      intrinsic colours), the combined Teff and spectral type
//            the Messages box lines (the box is emptied first) and the result boxes.
// Boxes are read with readnumericfield; an empty colour box is no value, a colour box
// that is not a number gives no temperature, an empty [Fe/H] box is 0, an unreadable
// one gives no Ramirez 2005 temperature; an E(B-V) box that holds digits but not one
// number stops with "E(B-V) is not a number". With Bessel 1998 the visible B-V, V-I and
// V-K boxes must hold numbers whose intrinsic colours lie inside -0.5 <= B-V <= 2.0,
// -0.999 <= V-I <= 1.001 (single-precision value against the decimal bounds: the typed
// bounds themselves fail) and 1.5 < V-K < 10. Results are shown in fixed notation, at
// least four characters: Teff without decimals, log g and radius with four; "NA" for a
// value that could not be computed. With Ramirez 2005 the Teff box shows the last colour
// given. The combined Teff and its error (combineubv) are shown in their own boxes, with
// a message naming the colours left out as outside their relation's range, then the
// lines of ubvdomainmessages for the colours given (a relation applied outside its range;
// a Teff or log g outside the physical bounds, shown "NA"); the spectral type follows the
// combined Teff, or without one the first colour given (B-V, V-R, V-I, V-J, V-H, V-K).
ubvresult calculatestarubv(starUBVinfo& star, const ubvinput& input, const ubvsettings& settings);

// The last star of a file run shown on the Interactive Input page.
//
// Given:     star         the last star of the run
//            input        the Interactive Input page's boxes
//            calibration  the page's "Calibration" group (RadioGroup5)
// Returned:  star         its spectral type (and with Bessel 1998 and V-I shown, teff
//                         taken from teffvi)
//            the lines to add to the Messages box (not emptied) and the result boxes:
//            as "Calculate" shows them, with a line "B-V" or "V-I" for Bessel 1998,
//            then "Done".
ubvresult showlaststarubv(starUBVinfo& star, const ubvinput& input, int calibration);

}  // namespace quorvel
