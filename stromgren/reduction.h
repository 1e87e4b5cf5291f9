// The reduction of one Strömgren star typed on the interactive page: classification,
// dereddening, region revision, calibration, error estimate, spectral type.
#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "stromgren/starrecord.h"

namespace quorvel {

// Calibration items of the interactive page.
enum calibitem : int { calmoon = 0, caluvbybeta = 1, calbalona = 2, calribas = 3, calcastelli = 4 };

// Settings of the reduction, as the window's controls hold them.
struct reductionsettings {
    int calibchoice =
        caluvbybeta;     // 0 Moon 1985, 1 uvbybeta, 2 Balona 1994, 3 Ribas 1997, 4 Castelli 1997
    int a3f0choice = 1;  // 0 first region-3 method, 1 Domingo 1999
    int f0g2choice = 1;  // 0 first region-4 method, 1 Nissen 1989
    bool errorcalc = false;      // "Error Calculation"
    bool useinputsptyp = false;  // "use input SPTyp"
    bool teffrecheck = false;    // "use Teff for region recheck"
};

// What a reduction reports besides the star record.
struct reduceoutcome {
    int deredregion = 0;         // region of the main-sequence dereddening kept
    int recheckedregion = 0;     // region the recheck finds for the dereddening kept
    bool sptypechanged = false;  // the Teff recheck wrote the estimated type to the SPType box
};

// Messages for every data file the Strömgren reductions need and cannot use: the
// calibration tables and the model grids of the engines (each message names the file
// and where it was looked for). Empty when all are there.
std::vector<std::string> missingdatafiles();

// Main-sequence dereddening of a star by its region (1..5); other regions: nothing.
void deredmainsequence(starinfo& star, const reductionsettings& settings);
// Supergiant dereddening of a star by its region (6..8); other regions: nothing.
void deredsupergiant(starinfo& star);

// Raises the observed index of error pass p by its error (sum in extended precision,
// stored in single precision): 1 V, 2 (b-y), 3 m1, 4 c1, 5 Hbeta; other p: nothing.
void perturbindex(starinfo& star, int p);

// The step by which an error pass raises an index whose error is unknown: the results
// that move with it depend on that index, and their errors are unknown.
inline constexpr long double probestep = 0.01L;

// Raises the observed index of error pass p (1..5, as perturbindex) for an error
// estimate: by its error when the error is known (a number other than 9999), by
// probestep when it is not.
// Returned:  true when the error of the index is known.
bool perturbpass(starinfo& star, int p);

// The part of one error pass in the error of a result.
//
// Given:     nominal    the result of the unperturbed star
//            perturbed  the result of the error pass
//            known      the error of the index the pass raised is known
// Returned:  |perturbed - nominal| in extended precision; nothing (the error is unknown)
//            when either result is no value (9999), or when the index error is unknown
//            and the result moved with the probe step; 0 when the index error is unknown
//            and the result did not move.
inline std::optional<long double> passdifference(float nominal, float perturbed, bool known) {
    if (nominal == novalue || perturbed == novalue) return std::nullopt;
    const long double d = static_cast<long double>(perturbed) - nominal;
    if (!std::isfinite(d)) return std::nullopt;
    if (!known) {
        if (d != 0.0L) return std::nullopt;
        return 0.0L;
    }
    return std::fabs(d);
}

// Decides the region of an unperturbed star and dereddens it there, once, before any
// error pass, so that the region and the numbers agree and do not depend on whether
// errors are asked for.
//
// Given:     star      observed indices, the photometric or spectral-type region
//            settings  useinputsptyp (no recheck and no luminosity test when set), the
//                      dereddening choices
// Returned:  star      dereddened in its region: main-sequence dereddening; the recheck
//                      (recheckregion); a star it moves to another main-sequence region
//                      is dereddened again, from its observed indices, in that region;
//                      the luminosity test (not for a K or M star; a star it moves out
//                      of region 4 loses warning 24 of the F0-G2 dereddening, one it moves
//                      to a supergiant region the domain warning 4 of its main-sequence
//                      Mv); supergiant dereddening; the checks of checkdereddened; the
//                      physical bounds of the dereddening's results (bounddereddening)
//            outcome   deredregion, the region of the main-sequence dereddening kept;
//                      recheckedregion, what the recheck finds for it
void dereddenstar(starinfo& star, const reductionsettings& settings, reduceoutcome& outcome);

// Reduces one star: region and dereddening of the unperturbed star (dereddenstar), the
// calibration, five error passes about it (each raises one index by its error, in the
// same region), error combination, spectral type from Teff, the Teff region recheck.
// An error is no value when its result is, or when a pass has no value for the result
// or raised an index of unknown error that the result depends on (passdifference).
// A Teff that is not above 0 or not finite is no value, and so is every result outside the
// physical bounds (domains.h). A calibration item that does not serve the star's region
// leaves the dereddening's own Teff and log g (regions 5, 7, 8), with warning 29. With the
// uvbybeta item, what the first sweep's Moon 1985 calibration reported goes with its
// results when the second sweep replaces them.
//
// Given:     star      observed indices, errors, spectral type, deredden
//            settings  the calibration item and the dereddening choices
// Returned:  star      the nominal results with errteff, errlogg, errfeh, errmv, erreby
//            memo      the progress lines of the reduction, appended
//            outcome   the regions of dereddening and recheck
// The Teff region recheck restarts the reduction at most once per region: when the
// estimated type points to a region already reduced, the last reduction is kept and the
// memo says so. A restart begins from the star as given, with the estimated type, so that
// its results (and warnings) are those of the star reduced with that type typed in and
// useinputsptyp: no value of the earlier reduction is kept.
void reducestar(starinfo& star, const reductionsettings& settings, std::vector<std::string>& memo,
                reduceoutcome& outcome);

// The texts of the interactive page's boxes that a calculation reads.
struct interactiveinput {
    std::string v, by, m1, c1, hbeta;  // Edit3, Edit2, Edit4, Edit5, Edit6
    std::string sptype;                // Edit1
    std::string parallax;              // Edit31 [mas]
    std::string vsini;                 // Edit32
    std::string estimatedtype;         // Edit27 as it stands (kept for unclassified stars)
    // Stored errors of V, (b-y), m1, c1, Hbeta; 9999: unknown (an empty or unreadable box).
    std::array<float, 5> inputerrors{novalue, novalue, novalue, novalue, novalue};
    std::string eparallax{};  // Edit75, error of the parallax [mas]; empty: unknown
};

// What a calculation shows: the results as texts, formatted once here so that every
// front end shows the same digits. "w.d" is the fixed format of fixedformat, width w and
// d decimals; "NA rule": a text holding "9999" shows "NA".
struct interactiveresult {
    std::vector<std::string> memo;  // the Messages box, whole
    bool reduced = false;           // false: the results below are empty
    std::string teff, errteff;      // Teff, its error [K]              4.0
    std::string logg, errlogg;      // log g, its error                 4.4
    std::string eby, erreby;        // E(b-y), its error                4.4
    std::string mv;                 // Mv                               4.2, NA rule
    std::string errmv;              // error of Mv                      4.2
    std::string feh;                // [Fe/H]                           4.3, NA rule
    std::string errfeh;             // error of [Fe/H]                  4.3
    std::string by0, m0, c0;        // dereddened (b-y)0, m0, c0        4.3
    std::string dm0, dc0;           // delta m0, delta c0               4.4, NA rule
    std::string bolcor;             // offset from the standard Mv      4.4, NA rule
    std::string r0;                 // distance [pc]                    4.0
    std::string mass, radius;       // mass, radius (solar units)       4.4, NA rule
    std::string estimatedtype;      // "MS "/"SG " and the type from Teff; as typed when
                                    // unclassified; empty when the calculation stops
    std::string hbeta;              // the estimate when no Hbeta was typed, else as typed
    std::string sptype;             // the estimated type after a Teff recheck, else as typed
};

// The end of the message that refuses a negative error, the same in every front end
// ("error of V -0.01 is negative (an error is 0 or more)").
inline constexpr const char* negativeerrornote = " (an error is 0 or more)";

// The "Calculate" button: reads the boxes into the current star, reduces it and
// formats every result for display.
//
// Given:     star      the current star (its deredden setting is used; the record is
//                      reset first)
//            input     the box texts and the stored errors
//            settings  the page's settings
// Returned:  star      the reduced star
//            the memo lines and result texts; a result that is no value shows "NA".
//            After the warnings the memo holds one line per domain note (domainmessages):
//            which relation, which quantity, how far outside its domain or bounds, and
//            what made a Teff and log g that the chosen calibration did not.
//            A calculation that stops at a message (an index without a number, a value
//            out of limits, a negative error) leaves every result text empty. An empty
//            or unreadable error of the parallax is unknown: the parallax is not used
//            (warning 30).
interactiveresult calculatestar(starinfo& star, const interactiveinput& input,
                                const reductionsettings& settings);

}  // namespace quorvel
