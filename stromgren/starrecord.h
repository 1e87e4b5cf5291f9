// The Strömgren star record, its warnings, the photometric regions and the checks made
// on the observed and the dereddened indices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/numbers.h"

namespace quorvel {

// Spectral type of a star.
struct sptypinfo {
    std::string sptype;                // e.g. "A0"; on the interactive page the whole typed text
    std::string lumclass;              // luminosity class text (star files only)
    std::int32_t lumclasscode = 9999;  // 9999 not set, 0 none recognised, 10 I ... 50 V
};

// One warning: whether it is raised, and its text. The texts are the fixed texts of
// warningtexts, shared by every copy of a record (copies are frequent and cheap).
struct warningentry {
    bool raised = false;
    const char* text = "";
};

// The warnings of a Strömgren star, by the numbers of the manual (0 to 30); each name
// says what its text says.
enum starwarning : int {
    warnsptyperegion = 0,      // spectral type and Hbeta in different regions: type used
    warnribas1997 = 1,         // out of the Ribas 1997 calibration
    warnhbetaestimated = 2,    // Hbeta estimated from the spectral type
    warnextrapolated = 3,      // out of a dereddening table: extrapolated
    warnmvuncertain = 4,       // absolute magnitude uncertain
    warnemissionline = 5,      // no Mv for an emission-line star (Balona 1984)
    warnf0g2iteration = 6,     // iteration of the MS F0-G2 dereddening failed
    warnolsen1988 = 7,         // out of the MS F0-G2 dereddening (Olsen 1988)
    warnolsen1984 = 8,         // out of the MS G2- dereddening (Olsen 1984), (b-y)0 < 0.37
    warnkmstar = 9,            // K or M star
    warnbalona1994 = 10,       // out of the Balona 1994 calibration
    warnhighluminosity = 11,   // high luminosity after Philip 1976
    warnpeculiar = 12,         // peculiar star after Philip 1976
    warnkilkenny1985 = 13,     // out of the SG B0-A5 dereddening (Kilkenny 1985)
    warnsgb0a5iteration = 14,  // iteration of the SG B0-A5 dereddening failed
    warngray1991 = 15,         // out of the SG A0-G5 dereddening (Gray 1991)
    warngray1992a0f5 = 16,     // out of the SG A0-F5 temperatures (Gray 1992)
    warngray1991f5g5 = 17,     // out of the SG F5-G5 dereddening (Gray 1991), [c1] < -0.2
    warnnomvsupergiant = 18,   // no Mv for an SG A0-G5 star
    warngray1992f5g5 = 19,     // out of the SG F5-G5 temperatures (Gray 1992)
    warnregionsdiffer = 20,    // spectral-type and photometric regions differ
    warnnotanumber = 21,       // an index field is not a number or has no value
    warnnoerrorvalue = 22,     // an error field has no number, or one beyond its bound
    warnoutoflimits = 23,      // an input value is out of the reasonable limits
    warnnissen1989 = 24,       // no excess from the MS F0-G2 dereddening (Schuster & Nissen
                               // 1989) for a star whose Hbeta colour says it is reddened
    warnmoon1985 = 25,         // a Moon 1985 result outside the domain of its relation or grid
    warnnapiwotzki1993 = 26,   // a uvbybeta (Napiwotzki 1993) result outside its domain or grid
    warncastelli1997 = 27,     // a Castelli 1997 result extrapolated beyond the model grid
    warnphysicalbounds = 28,   // a result outside the physical bounds: no value
    warnfromdereddening = 29,  // Teff and log g of a calibration that does not serve the
                               // region: those of the region's dereddening
    warnparallaxerror = 30,    // a parallax without a known error (none, not a number or
                               // negative): not used for Mv and r0
};

// The photometric regions of a Strömgren star, by the numbers of the manual.
enum starregion : std::int32_t {
    msb0a0 = 1,  // main sequence B0-A0
    msa0a3 = 2,  // main sequence A0-A3
    msa3f0 = 3,  // main sequence A3-F0
    msf0g2 = 4,  // main sequence F0-G2
    msg2 = 5,    // main sequence G2 and later
    sgb0a5 = 6,  // supergiant B0-A5
    sga0f5 = 7,  // supergiant A0-F5
    sgf5g5 = 8,  // supergiant F5-G5
    noregion = 9999,
};

// Whether a region is one of the main-sequence regions (msb0a0 to msg2), one of the
// supergiant regions (sgb0a5 to sgf5g5), or one of the early main-sequence regions where
// the Ribas 1997 and Balona 1994 calibrations apply (msb0a0 to msf0g2).
constexpr bool ismainsequence(int region) {
    return region >= msb0a0 && region <= msg2;
}
constexpr bool issupergiant(int region) {
    return region >= sgb0a5 && region <= sgf5g5;
}
constexpr bool isearlymainsequence(int region) {
    return region >= msb0a0 && region <= msf0g2;
}

// Warnings 0 to 30. The table outputs and the Python module carry them as the bits of a
// 32-bit mask, so there may be at most 32.
inline constexpr int warningcount = 31;
static_assert(warningcount <= 32);
using errmessage = std::array<warningentry, warningcount>;

// The texts of warnings 0 to 30.
extern const std::array<const char*, warningcount> warningtexts;

// The relations whose domains the reduction checks (stromgren/domains.h names them and
// holds their domains).
enum class relation : std::uint8_t {
    none,
    // Teff and log g
    moon1985,        // Moon 1985 temperature relations and their gravity grid
    napiwotzki1993,  // engine "uvbybeta": Napiwotzki, Schonberner & Wenske 1993 [u-b]
                     // relation and the model grid
    castelli1997,    // the model grid read backwards (engine "Castelli 1997")
    ribas1997,       // Ribas et al. 1997
    balona1994,      // Balona 1994
    // absolute magnitude
    balonashobbrook1984,  // Mv(Hbeta, c0) of B stars
    hilditch1983mv,       // Mv(a0, r) of A0-A3 stars
    crawford1979mv,       // Mv(ZAMS) - 9.1 dc0 of A3-F0 stars
    domingo1999mv,        // Mv(Hbeta, dc0, dm0) of A3-F0 stars
    crawford1975mv,       // Mv(ZAMS) - (9 + 20 dbeta) dc0 of F0-G2 stars
    olsen1984mv,          // Mv of G2 and later dwarfs
    // dereddening
    crawford1978,  // B0-A0 standard relation
    hilditch1983,  // A0-A3 standard relation
    crawford1979,  // A3-F0 standard relation
    mathew1992,    // A3-F0 standard relation of the second method
    crawford1975,  // F0-G2 standard relation
    olsen1988,     // F0-G2 intrinsic colour (first method)
    olsen1984,     // G2 and later standard relation, Teff and log g
    kilkenny1985,  // B0-A5 supergiant intrinsic colours
    gray1991,      // A0-G5 supergiant dereddening
    gray1992,      // A0-G5 supergiant temperatures
    mvparallax,    // Mv from the parallax
    // no relation named: the physical bounds
    physical,
};

// The quantities a domain or a physical bound is stated in.
enum class domainquantity : std::uint8_t {
    teff,
    logg,
    mv,
    feh,
    mass,
    radius,
    by0,
    m0,
    c0,
    hbeta,
    a0,
    ubfree,
    dc0,
    dm0,
    hbetaindex,
};

// What a note says of a quantity.
enum class notekind : std::uint8_t {
    outside,          // computed outside the relation's domain (kept)
    extrapolated,     // log g extrapolated beyond the model grid (kept)
    nophysical,       // outside the physical bounds: no value
    fromdereddening,  // Teff and log g of the dereddening stand for a calibration that
                      // does not serve the region (value: the region)
};

// One note on a result: which relation, which quantity, its value and the domain or
// bounds it lies outside (an open end is infinite). Fixed-size, so that the record is
// copied without allocation.
struct domainnote {
    relation made = relation::none;
    domainquantity quantity = domainquantity::teff;
    notekind kind = notekind::outside;
    float value = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
};

// The notes of a star: at most `capacity`, one per relation, quantity and kind (a later
// note of the same three replaces the earlier one).
struct domainnotes {
    static constexpr std::size_t capacity = 12;
    std::array<domainnote, capacity> notes{};
    std::uint8_t count = 0;
};

// One Strömgren star: observed indices and their errors, every intermediate and final
// quantity of the dereddening and the calibrations, the spectral type, the region and
// the 31 warnings with the notes on domains and bounds. Numbers are single precision;
// 9999 means "no value".
struct starinfo {
    float by = novalue;          // observed (b-y)
    float v = novalue;           // observed V
    float m1 = novalue;          // observed m1
    float c1 = novalue;          // observed c1
    float hbeta = novalue;       // observed or estimated Hbeta
    float vsini = 0.0f;          // v sin i; 0 or 9999: no rotation correction
    float parallax = 0.0f;       // parallax [mas]; 0 = not given
    float eparallax = novalue;   // error of the parallax [mas]; 9999 = unknown
    float c1free = novalue;      // [c1]
    float m1free = novalue;      // [m1]
    float ubfree = novalue;      // [u-b]
    float em1 = novalue;         // E(m1)
    float ec1 = novalue;         // E(c1)
    float rindex = novalue;      // r index
    float a0 = novalue;          // dereddened a index
    float c0 = novalue;          // dereddened c1
    float by0 = novalue;         // dereddened (b-y)0
    float m0 = novalue;          // dereddened m1
    float by0table = novalue;    // (b-y)0 of the standard relation
    float hbetatable = novalue;  // Hbeta of the standard relation
    float c0std = novalue;       // c0 of the standard relation
    float m0std = novalue;       // m0 of the standard relation
    float ebyraw = novalue;      // E(b-y) as computed, may be negative
    float eby = novalue;         // adopted E(b-y)
    float mv = novalue;          // absolute visual magnitude
    float scratch = novalue;     // working value of some dereddening routines; never reset
    float av = novalue;          // visual absorption A_V
    float r0 = novalue;          // distance [pc]
    float mvzams = novalue;      // Mv of the standard relation
    float dmb = novalue;         // offset from the standard-relation Mv ("bol.cor.", "dmb")
    float feh = novalue;         // [Fe/H]
    float dm0 = novalue;         // delta m0
    float dc0 = novalue;         // delta c0
    float errv = novalue;
    float errby = novalue;
    float errm1 = novalue;
    float errc1 = novalue;
    float errhbeta = novalue;
    float errteff = novalue;
    float errlogg = novalue;
    float errfeh = novalue;
    float errmv = novalue;
    float erreby = novalue;
    float errteffcal = novalue;
    float errloggcal = novalue;
    std::int32_t region = noregion;  // photometric region (starregion); 9999 = not classified
    float teff = novalue;
    float logg = novalue;
    float mass = novalue;
    float radius = novalue;
    float teffcal = novalue;  // Teff of the empirical calibrations (Ribas 1997, Balona 1994)
    float loggcal = novalue;  // log g of the empirical calibrations
    float bccal = novalue;    // bolometric correction of Balona 1994
    std::string name;
    sptypinfo sptyp;
    errmessage warnings{};
    domainnotes domains;       // what the warnings of domains and bounds are about
    bool endoffile = false;    // the line just read was the last of the input file
    bool deredden = true;      // colours are dereddened
    bool noerrorcalc = false;  // file run without error calculation

    starinfo();
};

// Resets a record for a new star.
//
// Given/Returned: star  every observed index and derived value set to 9999 (vsini,
//                       parallax to 0), region 9999, spectral type cleared
//                       (lumclasscode 9999), every warning cleared with its text stored,
//                       no domain notes.
//                       name, scratch, endoffile, deredden and noerrorcalc are kept.
void initstar(starinfo& star);

// Raises, tests and clears warning n (a starwarning) in the record.
inline void raisewarning(starinfo& star, int n) {
    star.warnings[static_cast<std::size_t>(n)].raised = true;
}
inline bool warningraised(const starinfo& star, int n) {
    return star.warnings[static_cast<std::size_t>(n)].raised;
}
inline void clearwarning(starinfo& star, int n) {
    star.warnings[static_cast<std::size_t>(n)].raised = false;
}

// Plausibility of the five observed indices.
//
// Given:     star  by, v, m1, c1, hbeta (stored single values, compared with the decimal
//                  bounds held in extended precision)
// Returned:  true when -2 <= V <= 20, -0.2 <= (b-y) < 1.4, -1.2 <= m1 <= 1.6,
//            -2 <= c1 <= 1.7 and 2 <= Hbeta <= 3.5.
bool checkinputlimits(const starinfo& star);

// The indices that fail checkinputlimits, one message line each, in the order V, (b-y),
// m1, c1, Hbeta: "m1 = 1.7 is outside −1.2…1.6" (the stored value in its shortest
// form, the accepted range; "(1.4 itself excluded)" for the open upper end of (b-y)), or
// "Hβ missing" for an index that holds no value (9999). Empty when the star passes.
std::vector<std::string> inputlimitmessages(const starinfo& star);

// Checks made after dereddening, after Philip 1976 (high-luminosity and peculiar stars).
//
// Given:     star  ebyraw, c0
// Returned:  warning 12 when ebyraw <= -0.04, warning 11 when c0 > 1.19.
void checkdereddened(starinfo& star);

// Name of a photometric region ("MS B0-A0" ... "SG F5-G5"); "" outside 1..8.
std::string regionname(int region);

// The Messages line that announces the dereddening of a region ("Dereddening: MS B0-A0");
// "" outside 1..8.
std::string regionmemoline(int region);

// Raised warnings as lines for the Messages box, in the order
// 21, 9, 3, 4, 30, 5, 6, 7, 24, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23, 2, 25,
// 26, 27, 28, 29, and 1 only when ribas is true (the calibration choice is Ribas 1997).
// Warnings 0 and 22 never appear.
std::vector<std::string> memowarnings(const starinfo& star, bool ribas);

// Raised warnings as the text of the "Warnings" column of an output file: the texts
// concatenated in the order 21, 22 (only when noerrorcalc is false), 23, 2, 3, 4, 30, 5,
// 6, 7, 24, 8, 11, 12, 13, 14, 15, 17, 19, 20, 1, 10, 25, 26, 27, 28, 29, 0.
std::string filewarnings(const starinfo& star);

}  // namespace quorvel
