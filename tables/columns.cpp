/*
 * Turns tables with freely named columns into star-file rows, and turns the header of a result
 * file into named, described table columns. On the input side, mapcolumns matches the quantities
 * from definitions to a table's columns by the --columns option or by alias, checks their units
 * and leaves a columnmapping; columnmapping::fill then applies that mapping to one row of cells
 * after another. Units are converted on the decimal text itself, so a scaled value gains no binary
 * rounding. columnsoptiontext writes a choice back as an option text that mapcolumns reads to the
 * same columns. On the output side, resultcolumns must run first, since resulttext and resultunit
 * work from the columns it describes. The lists of quantities are built once, at first use, and
 * stay for the life of the program.
 */
#include "tables/columns.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>

#include "common/linesplit.h"
#include "common/numbers.h"
#include "common/records.h"

namespace quorvel {

// ---------------------------------------------------------------------------------------
// The quantities of each system and the column mapping.

namespace {

// The quantities of a star file, in its column order: name and value of each column of the
// system (a star file column that is not read by the system, such as column 9 of a Johnson
// file, has a name too).
struct tablequantity {
    const char* name;                  // canonical name, used by --columns and the messages
    bool required;                     // a table without such a column cannot be reduced
    std::vector<const char*> aliases;  // column names looked for, in order (any case)
};

// Field 0 marks a colour that only serves to derive a magnitude.
struct quantitydef {
    // Counted from 1: mapcolumns stores the source of field f at mapping.fields[f - 1]. The number
    // must not exceed fieldcount of the system, or that index runs past the vector.
    int field;
    tablequantity q;
    // A text field bypasses normalisednumber and the unit conversion; fill hands its cell to
    // appendfieldtext instead.
    bool text = false;
    const char* constant = "";  // text when no column is found
};

// The names go base by base and, within a base, in the order of the patterns. For the bases "V",
// "Vmag" the list starts e_V, e(V), err_V, V_err, V_error, sig_V, sigma_V and goes on with e_Vmag.
// That order is also the order of preference when mapcolumns looks for a column.
std::vector<const char*> errornames(const std::vector<const char*>& bases) {
    // A deque leaves its elements in place when it grows at the end. A vector would move the
    // strings, and a short string may hold its characters inside the object, so pointers handed
    // out by earlier calls would dangle.
    static std::deque<std::string> store;  // texts kept alive for the const char* lists
    std::vector<const char*> out;
    for (const char* b : bases) {
        for (const char* pattern :
             {"e_%", "e(%)", "err_%", "%_err", "%_error", "sig_%", "sigma_%"}) {
            std::string name(pattern);
            name.replace(name.find('%'), 1, b);
            store.push_back(name);
        }
    }
    // The strings are never removed, so the pointers stay valid.
    std::size_t k = store.size() - bases.size() * 7;
    // The store holds the names of earlier calls too, so the copy starts at the first name this
    // call added. The factor 7 above is the number of patterns and must change with them, or the
    // list gets names of another quantity or loses some of its own.
    for (; k < store.size(); ++k) out.push_back(store[k].c_str());
    return out;
}

// The order is the preference: a table with both "HD" and "HIP" but none of the names before them
// takes its star names from "HD", wherever the two columns stand.
const std::vector<const char*> namealiases = {
    "Name",        "Star", "Starname", "ID", "Identifier", "MAIN_ID", "Object",
    "Designation", "HD",   "HIP",      "HR", "TYC",        "Seq",     "recno"};

// Returns a list that lives to the end of the program, so callers may keep references and pointers
// into it. Within a list the names other than "unused" must be unique, because --columns,
// quantityindex and quantityunit find a quantity by its name. Any system other than Johnson and
// Geneva gets the Strömgren list.
const std::vector<quantitydef>& definitions(tablesystem system) {
    static const std::vector<quantitydef> stromgren = [] {
        const std::vector<const char*> v = {"V", "Vmag", "V_mag", "mag_V"};
        const std::vector<const char*> by = {"b-y", "(b-y)", "by", "b_y", "bmy"};
        const std::vector<const char*> m1 = {"m1", "m_1"};
        const std::vector<const char*> c1 = {"c1", "c_1"};
        const std::vector<const char*> hb = {"Hb", "beta", "Hbeta", "H_beta", "Hbet", "bet"};
        const std::vector<const char*> plx = {"Plx", "parallax", "pi", "plx_value"};
        std::vector<quantitydef> d;
        d.push_back({1, {"Name", false, namealiases}, true});
        d.push_back({2, {"V", true, v}});
        d.push_back({3, {"e_V", false, errornames(v)}});
        d.push_back({4, {"b-y", true, by}});
        d.push_back({5, {"e_b-y", false, errornames(by)}});
        d.push_back({6, {"m1", true, m1}});
        d.push_back({7, {"e_m1", false, errornames(m1)}});
        d.push_back({8, {"c1", true, c1}});
        d.push_back({9, {"e_c1", false, errornames(c1)}});
        d.push_back({10, {"Hb", false, hb}});
        d.push_back({11, {"e_Hb", false, errornames(hb)}});
        d.push_back({12,
                     {"SpType",
                      false,
                      {"SpType", "Sp", "MK", "SpT", "Sp_Type", "SpectralType", "Spectral_Type",
                       "Spec. Type", "SpClass"}},
                     true});
        d.push_back({13, {"Plx", false, plx}});
        d.push_back({14, {"e_Plx", false, errornames(plx)}});
        d.push_back({15, {"vsini", false, {"vsini", "v_sini", "vsin_i", "vsin(i)", "vrot"}}});
        return d;
    }();
    static const std::vector<quantitydef> johnson = [] {
        std::vector<quantitydef> d;
        d.push_back({1, {"Name", false, namealiases}, true});
        d.push_back({2, {"B", false, {"B", "Bmag", "B_mag"}}});
        d.push_back({3, {"V", true, {"V", "Vmag", "V_mag"}}});
        d.push_back({4, {"R", false, {"R", "Rmag", "R_mag"}}});
        d.push_back({5, {"I", false, {"I", "Imag", "I_mag"}}});
        d.push_back({6, {"J", false, {"J", "Jmag", "J_mag"}}});
        d.push_back({7, {"H", false, {"H", "Hmag", "H_mag"}}});
        d.push_back({8, {"K", false, {"K", "Kmag", "K_mag"}}});
        // Without aliases no column can match, and --columns refuses the name "unused", so this
        // field holds "0" in each row that fill writes.
        d.push_back({9, {"unused", false, {}}, false, "0"});
        d.push_back({10, {"Fe/H", false, {"[Fe/H]", "Fe/H", "FeH", "Fe_H", "[M/H]", "M/H", "MH"}}});
        // Column 11 of the star file: the star's own E(B-V) (the run's value when empty).
        d.push_back({11,
                     {"E(B-V)",
                      false,
                      {"E(B-V)", "E(B\xE2\x88\x92V)", "EBV", "E_B-V_", "E_B-V", "E_BV", "E(BV)",
                       "EB-V", "E_B_V", "E(B-V)_"}}});
        // The colours from here on have no field of their own. They are listed so that the alias
        // search and --columns can find them; mapcolumns then combines them with V where the
        // magnitude itself has no column.
        d.push_back({0, {"B-V", false, {"B-V", "(B-V)", "BV", "B_V"}}});
        d.push_back({0, {"V-R", false, {"V-R", "(V-R)", "VR", "V_R"}}});
        d.push_back({0, {"V-I", false, {"V-I", "(V-I)", "VI", "V_I"}}});
        d.push_back({0, {"V-J", false, {"V-J", "(V-J)", "VJ", "V_J"}}});
        d.push_back({0, {"V-H", false, {"V-H", "(V-H)", "VH", "V_H"}}});
        d.push_back({0, {"V-K", false, {"V-K", "(V-K)", "VK", "V_K"}}});
        return d;
    }();
    static const std::vector<quantitydef> geneva = [] {
        std::vector<quantitydef> d;
        d.push_back({1, {"Name", false, namealiases}, true});
        // The index names come before the bare letter. In a table with both "U-B" and "U" the
        // colour index is read, and a lone "U" is taken to hold the index as well.
        d.push_back({2, {"U", true, {"U-B", "[U-B]", "U_B", "U"}}});
        d.push_back({3, {"V", true, {"V-B", "[V-B]", "V_B", "V"}}});
        d.push_back({4, {"B1", true, {"B1-B", "[B1-B]", "B1_B", "B1"}}});
        d.push_back({5, {"B2", true, {"B2-B", "[B2-B]", "B2_B", "B2"}}});
        d.push_back({6, {"V1", true, {"V1-B", "[V1-B]", "V1_B", "V1"}}});
        d.push_back({7, {"G", true, {"G-B", "[G-B]", "G_B", "G"}}});
        d.push_back({8, {"E(B2-V1)", false, {"E(B2-V1)", "E_B2-V1", "E_B2_V1", "EB2V1"}}});
        d.push_back(
            {9,
             {"[M/H]", false, {"[M/H]", "M/H", "MH", "M_H", "[Fe/H]", "Fe/H", "FeH", "Fe_H"}},
             false,
             "0"});
        // Fields 10 to 15 have neither aliases nor a constant, so they come out empty. They keep
        // the row at the 15 fields that fieldcount gives for Geneva.
        for (int f = 10; f <= 15; ++f) d.push_back({f, {"unused", false, {}}});
        return d;
    }();
    switch (system) {
        case tablesystem::johnson:
            return johnson;
        case tablesystem::geneva:
            return geneva;
        default:
            return stromgren;
    }
}

// Sizes mapping.fields. It has to cover the highest field number in the definitions of the system:
// 11 for Johnson, 15 for the two others.
int fieldcount(tablesystem system) {
    return system == tablesystem::johnson ? 11 : 15;
}

// Text of a number field as the star files take it: exponents written out, NaN empty.
std::string normalisednumber(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return {};
    // These spellings of a missing value become an empty field, the same as a blank cell.
    if (iequal(text, "nan") || iequal(text, "null") || text == "--") return {};
    if (text.find_first_of("eE") != std::string_view::npos) {
        // A text that holds an "e" but does not parse is not dropped here: it falls through and is
        // returned trimmed but otherwise as it stands.
        if (const auto v = parsenumber(text)) return exactdecimal(static_cast<double>(*v));
    }
    return std::string(text);
}

// Decimals of a number's text (after its exponent is written out).
int decimals(std::string_view text) {
    // Trailing zeros count, since they show the precision given: "5.670" has 3 decimals, "5.67"
    // has 2 and "12" has 0. Writing the exponent out first matters, because the digits after the
    // point of "1.25e-2" do not tell its decimals.
    const std::string t = normalisednumber(text);
    const auto point = t.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(t.size() - point - 1);
}

// What a quantity's numbers are, for the units of its column.
enum class unitkind { none, magnitude, parallax, velocity, abundance };

// Whatever is not singled out here counts as a magnitude, which suits the indices, colours,
// excesses and their errors. A new quantity measured in something else needs its own line, or a
// column in its proper unit would be refused and one in mag accepted.
unitkind unitkindof(std::string_view quantity, bool text) {
    if (text || quantity == "unused") return unitkind::none;
    if (quantity == "Plx" || quantity == "e_Plx") return unitkind::parallax;
    if (quantity == "vsini") return unitkind::velocity;
    if (quantity == "Fe/H" || quantity == "[M/H]") return unitkind::abundance;
    return unitkind::magnitude;
}

const char* kindname(unitkind kind) {
    switch (kind) {
        case unitkind::magnitude:
            return "a magnitude";
        case unitkind::parallax:
            return "a parallax";
        case unitkind::velocity:
            return "a velocity";
        case unitkind::abundance:
            return "an abundance";
        default:
            return "a text";
    }
}

// The units read, each with the unit kind it measures and its conversion to the unit the
// reduction reads (the first of its kind). Names are compared without blanks and in any
// case, with "**", "^" and brackets of powers dropped (km s-1, km.s**-1, km s^-1).
struct knownunit {
    const char* name;
    unitkind kind;
    // A number in this unit times multiplier times ten to the power shift gives the number in the
    // unit of the reduction. Both are whole numbers, so that scaleddecimal can work on digits.
    unitscale scale;
    const char* shown;  // the unit as the messages give it
};
// The first entry of a kind must be the unit the reduction reads, with the scale {1, 0}: the
// messages and tablequantities take the first name unitsof lists as the target unit. Names must be
// written as unitkey leaves them, in lower case without blanks, "^" or round brackets, or they
// never match. The literals with a micro sign are split because a hexadecimal escape would take in
// the "a" that follows it.
constexpr knownunit knownunits[] = {
    {"mag", unitkind::magnitude, {1, 0}, "mag"},
    {"mags", unitkind::magnitude, {1, 0}, "mag"},
    {"mmag", unitkind::magnitude, {1, -3}, "mmag"},
    {"millimag", unitkind::magnitude, {1, -3}, "mmag"},
    {"mas", unitkind::parallax, {1, 0}, "mas"},
    {"marcsec", unitkind::parallax, {1, 0}, "mas"},
    {"milliarcsec", unitkind::parallax, {1, 0}, "mas"},
    {"arcsec", unitkind::parallax, {1, 3}, "arcsec"},
    {"arcsecond", unitkind::parallax, {1, 3}, "arcsec"},
    {"uas", unitkind::parallax, {1, -3}, "uas"},
    {"\xC2\xB5"
     "as",
     unitkind::parallax,
     {1, -3},
     "uas"},  // MICRO SIGN
    {"\xCE\xBC"
     "as",
     unitkind::parallax,
     {1, -3},
     "uas"},  // GREEK SMALL LETTER MU
    {"microarcsec", unitkind::parallax, {1, -3}, "uas"},
    // 1 deg = 3600 arcsec = 3.6e6 mas = 36 * 10^5 mas.
    {"deg", unitkind::parallax, {36, 5}, "deg"},
    {"degree", unitkind::parallax, {36, 5}, "deg"},
    {"degrees", unitkind::parallax, {36, 5}, "deg"},
    {"km/s", unitkind::velocity, {1, 0}, "km/s"},
    {"kms-1", unitkind::velocity, {1, 0}, "km/s"},
    {"km.s-1", unitkind::velocity, {1, 0}, "km/s"},
    {"km*s-1", unitkind::velocity, {1, 0}, "km/s"},
    {"km/sec", unitkind::velocity, {1, 0}, "km/s"},
    {"m/s", unitkind::velocity, {1, -3}, "m/s"},
    {"ms-1", unitkind::velocity, {1, -3}, "m/s"},
    {"m.s-1", unitkind::velocity, {1, -3}, "m/s"},
    {"m*s-1", unitkind::velocity, {1, -3}, "m/s"},
    {"m/sec", unitkind::velocity, {1, -3}, "m/s"},
    {"dex", unitkind::abundance, {1, 0}, "dex"},
    {"[dex]", unitkind::abundance, {1, 0}, "dex"},
    {"[sun]", unitkind::abundance, {1, 0}, "[Sun]"},
    {"[-]", unitkind::abundance, {1, 0}, "[-]"},
};

// A unit text as knownunits names it (see there); empty for no unit.
std::string unitkey(std::string_view unit) {
    std::string key;
    for (std::size_t i = 0; i < unit.size(); ++i) {
        const char c = unit[i];
        if (c == ' ' || c == '\t' || c == '^' || c == '(' || c == ')') continue;
        if (c == '*' && i + 1 < unit.size() && unit[i + 1] == '*') {
            ++i;
            continue;
        }
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (key.find_first_not_of('-') == std::string::npos) key.clear();  // "-", "---": none
    return key;
}

// The known unit of a unit text, and the power of ten before it (astropy writes uas in
// FITS as "10**-6 arcsec"; CDS writes "10-3mag", "10+3m/s"): a factor 10**N, 10^N,
// 10^(N) or 10 with a signed N, then the unit. Nothing when the unit is not known.
const knownunit* findunit(std::string_view unit, int& power) {
    power = 0;
    std::string_view rest = trimmed(unit);
    if (rest.size() > 2 && rest.substr(0, 2) == "10") {
        std::string_view after = rest.substr(2);
        bool marked = false;
        for (std::string_view mark : {"**", "^"}) {
            if (after.substr(0, mark.size()) == mark) {
                after.remove_prefix(mark.size());
                marked = true;
            }
        }
        const bool bracket = !after.empty() && after.front() == '(';
        if (bracket) after.remove_prefix(1);
        const bool sign = !after.empty() && (after.front() == '+' || after.front() == '-');
        int n = 0;
        const char* end = after.data() + after.size();
        // std::from_chars accepts a leading "-" but not a "+", so a plus sign is stepped over
        // first. The bool in the pointer sum counts as 1 or 0.
        const auto r = std::from_chars(after.data() + (sign && after.front() == '+'), end, n);
        // A bare number after "10" is not taken as an exponent: without a mark or a sign, "103mag"
        // is left whole and then matches no unit. The bound of 30 keeps the shift, and with it the
        // zeros scaleddecimal may have to add, small.
        if ((marked || sign) && r.ec == std::errc() && std::abs(n) <= 30) {
            after = after.substr(static_cast<std::size_t>(r.ptr - after.data()));
            if (bracket && !after.empty() && after.front() == ')') after.remove_prefix(1);
            power = n;
            rest = after;
        }
    }
    const std::string key = unitkey(rest);
    for (const auto& u : knownunits) {
        if (key == u.name) return &u;
    }
    // A factor may have been read although the unit after it is unknown, so the power is reset to
    // keep it from reaching the caller with a null result.
    power = 0;
    return nullptr;
}

// The units of a kind, for the messages ("mas, arcsec, uas, deg").
std::string unitsof(unitkind kind) {
    std::string list;
    std::vector<std::string_view> listed;
    for (const auto& u : knownunits) {
        // Several spellings share one shown text, so a name already listed is passed over: "mas",
        // "marcsec" and "milliarcsec" appear as a single "mas". The order of the table is kept,
        // and callers rely on the first name being the target unit.
        if (u.kind != kind || std::find(listed.begin(), listed.end(), u.shown) != listed.end())
            continue;
        listed.push_back(u.shown);
        list += (list.empty() ? "" : ", ") + std::string(u.shown);
    }
    return list;
}

// The conversion of numbers of a kind from `unit` (trimmed, not empty) to the unit the
// reduction reads. Given: named, what holds the numbers and its unit for the message
// ("FITS table \"x\": column \"Plx\" has the unit \"mag\""). Returned: scale; false with
// error set when the unit is not known or not one of the kind.
bool unitscaleof(std::string_view unit, unitkind kind, const std::string& named, unitscale& scale,
                 std::string& error) {
    int power = 0;
    const knownunit* u = findunit(unit, power);
    // The two failures get different messages: one for a text that is no known unit, one for a
    // known unit of the wrong kind, such as mag for a parallax. In both cases scale is left as the
    // caller had it.
    if (!u) {
        error = named + ", which is not a unit this program reads for " + kindname(kind) +
                " (units read: " + unitsof(kind) + ")";
        return false;
    }
    if (u->kind != kind) {
        error = named + ", a unit of " + kindname(u->kind) + ", not of " + kindname(kind) +
                " (units read: " + unitsof(kind) + ")";
        return false;
    }
    scale = u->scale;
    // The prefix changes the shift and not the multiplier. For "10-3 deg" the scale {36, 5}
    // becomes {36, 2}: 1 in the column stands for 3600 mas.
    scale.shift += power;
    return true;
}

}  // namespace

// Works on the digits as text, so no binary rounding enters. "12.5" with {1, -3} has the digits
// 125 and the point after 2 of them; the point moves to -1, one zero is put in front, and the
// result is "0.0125". "0.0021" with {36, 5} turns the digits 00021 into 00756, the point moves
// from 1 to 6, and the result is "7560".
std::string scaleddecimal(std::string_view text, const unitscale& scale) {
    // An unconverted text comes back untouched, with its blanks, flag characters and trailing
    // zeros.
    if (scale.identity()) return std::string(text);
    // The number as the star-file reader finds it (readnumericfield): the Unicode minus as
    // "-", blanks and quotes around it and flag characters after it dropped.
    std::string t(text);
    // The Unicode minus takes three bytes in UTF-8, and the digit loop below knows the ASCII sign
    // alone. Each replacement removes one occurrence, so the loop ends.
    for (std::size_t at; (at = t.find("\xE2\x88\x92")) != std::string::npos;) t.replace(at, 3, "-");
    auto around = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'';
    };
    std::size_t b = 0, e = t.size();
    while (b < e && around(t[b])) ++b;
    while (e > b && (around(t[e - 1]) || std::strchr(":*!?#", t[e - 1]) != nullptr)) --e;
    std::string core = t.substr(b, e - b);
    const auto parsed = parsenumber(core);
    // A text without a finite number is returned unconverted instead of being emptied, so the
    // cell's own text stays visible to whatever reads the field next.
    if (!parsed || !std::isfinite(static_cast<double>(*parsed))) return std::string(text);
    // The digit loop has no notion of an exponent and would give up at the "e", returning the
    // number unscaled, so the exponent is written out beforehand.
    if (core.find_first_of("eE") != std::string::npos)
        core = exactdecimal(static_cast<double>(*parsed));
    // The digits (most significant first) and the count of them before the point.
    bool negative = false;
    std::size_t k = 0;
    if (k < core.size() && (core[k] == '+' || core[k] == '-')) negative = core[k++] == '-';
    std::string digits;
    long point = -1;
    for (; k < core.size(); ++k) {
        if (core[k] == '.') {
            // The place of the point is kept as the number of digits before it, so a shift by a
            // power of ten is a plain addition. A text without a point gets it after its last
            // digit, further down.
            point = static_cast<long>(digits.size());
        } else if (core[k] >= '0' && core[k] <= '9') {
            digits += core[k];
        } else {
            return std::string(text);  // not a plain decimal (parsenumber took it otherwise)
        }
    }
    if (digits.empty()) return std::string(text);
    if (point < 0) point = static_cast<long>(digits.size());
    // Times the multiplier, digit by digit from the last.
    if (scale.multiplier != 1) {
        // Long multiplication from the last digit. For "9" times 36 the product is 324: the digit
        // becomes 4 and 32 is carried; the carry is then written out as "32" in front, and the
        // point moves right by those two digits to keep its place.
        unsigned long carry = 0;
        for (std::size_t i = digits.size(); i-- > 0;) {
            const unsigned long v =
                static_cast<unsigned long>(digits[i] - '0') * scale.multiplier + carry;
            digits[i] = static_cast<char>('0' + v % 10);
            carry = v / 10;
        }
        std::string front;
        for (; carry != 0; carry /= 10)
            front.insert(front.begin(), static_cast<char>('0' + carry % 10));
        digits.insert(0, front);
        point += static_cast<long>(front.size());
    }
    point += scale.shift;
    // Zeros to reach the point on either side, then the text without leading zeros before
    // the point or trailing zeros after it.
    if (point < 0) {
        // A negative position means that zeros are missing between the point and the first digit:
        // "5" with shift -3 has its point at -2, becomes 005 with the point at 0, and is written
        // "0.005".
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    if (point > static_cast<long>(digits.size()))
        digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
    std::string whole = digits.substr(0, static_cast<std::size_t>(point));
    std::string fraction = digits.substr(static_cast<std::size_t>(point));
    // When the part before the point is all zeros or empty, find_first_not_of returns npos; the
    // minimum turns that into erasing the whole text, and the next line puts back a single zero.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string out = negative ? "-" : "";
    out += whole;
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

// A unit on a column that no field reads does not count. The index is checked against used as
// well, because the two vectors are public to the mapping and a default-built one has both empty.
bool columnmapping::converts() const {
    for (std::size_t c = 0; c < scales.size(); ++c) {
        if (c < used.size() && used[c] && !scales[c].identity()) return true;
    }
    return false;
}

// Writes each field of the row, including those beyond the mapping, so a row object can be reused
// without leftovers from the star before. The cells must be at least as many as the names given to
// mapcolumns, since they are indexed without a check. An empty cell in a mapped column gives an
// empty field; the constant stands in solely for a quantity without a column.
void columnmapping::fill(const std::vector<std::string>& cells, row& out) const {
    for (std::size_t f = 0; f < out.field.size(); ++f) {
        std::string& target = out.field[f];
        if (f >= fields.size()) {
            target.clear();
            continue;
        }
        const fieldsource& src = fields[f];
        if (src.column >= 0) {
            const auto c = static_cast<std::size_t>(src.column);
            const std::string& cell = cells[c];
            if (src.numeric) {
                // Normalising comes before scaling, so that a cell such as "nan" is already empty
                // when scaleddecimal sees it and is passed on as no value.
                target = normalisednumber(cell);
                if (c < scales.size() && !scales[c].identity())
                    target = scaleddecimal(target, scales[c]);
            } else {
                // Text stays on one line and keeps the line's columns apart, as it is
                // otherwise (appendfieldtext).
                target.clear();
                appendfieldtext(trimmed(cell), f == 0, false, target);
            }
        } else if (src.magnitude >= 0) {
            // The two texts in the reduction's unit.
            const auto inunit = [&](int at) {
                const auto c = static_cast<std::size_t>(at);
                std::string t = normalisednumber(cells[c]);
                if (c < scales.size() && !scales[c].identity()) t = scaleddecimal(t, scales[c]);
                return t;
            };
            // Both texts are converted before the sum and before their decimals are counted. A V
            // of "5.03" mag with a B-V of "641" mmag becomes 5.03 and 0.641, so B is written with
            // 3 decimals as 5.671; counted on the raw texts, the decimals would be 2.
            const std::string mtext = inunit(src.magnitude), ctext = inunit(src.colour);
            const auto m = parsenumber(mtext);
            const auto c = parsenumber(ctext);
            if (m && c) {
                // Rounded to the decimals of the two texts, the sum is the exact decimal sum.
                target =
                    fixedformat(*m + src.sign * *c, 0, std::max(decimals(mtext), decimals(ctext)));
            } else {
                // A sum needs both parts: with V or the colour missing or unreadable, the
                // magnitude is left without a value instead of being given as V alone.
                target.clear();
            }
        } else {
            target = src.constant;
        }
    }
}

// Names each quantity of the choice, also those without a column. Such an item is written as
// "Plx=", which mapcolumns reads as an explicit no; if it were left out, the alias search could
// pick a column the choice had turned down. Returns an empty text with error set when a column
// cannot be named.
std::string columnsoptiontext(const columnchoice& choice, std::string& error) {
    error.clear();
    std::string text;
    for (const auto& q : choice.quantities) {
        if (!text.empty()) text += ',';
        text += q.name + '=';
        if (q.column < 0 || static_cast<std::size_t>(q.column) >= choice.columns.size()) continue;
        const std::string& name = choice.columns[static_cast<std::size_t>(q.column)];
        // A comma would split the item when the option is read back, and a blank name would read
        // as no column. An "=" does no harm, because an item is split at its first one.
        bool named = name.find(',') == std::string::npos && !trimmed(name).empty();
        for (int c = 0; c < q.column && named; ++c) {
            // findcolumn returns the first column of a name, so an earlier column with the same
            // name, blanks and case aside, would be taken in place of the chosen one. A later
            // duplicate does not matter.
            named = !iequal(trimmed(choice.columns[static_cast<std::size_t>(c)]), trimmed(name));
        }
        if (!named) {
            error = choice.table + ": the column \"" + name + "\" chosen for " + q.name +
                    " cannot be told from the table's other columns by its name";
            return {};
        }
        text += name;
    }
    return text;
}

// Returns 0 for a colour that has no field of its own, so a caller has to tell 0 from -1, the
// answer for a name that is no alias at all. The aliases are compared and not the canonical name;
// where two quantities share an alias, the first in the list wins.
int quantityfield(std::string_view name, tablesystem system) {
    for (const quantitydef& d : definitions(system)) {
        for (const char* alias : d.q.aliases) {
            if (iequal(trimmed(name), alias)) return d.field;
        }
    }
    return -1;
}

bool mapcolumns(const std::vector<std::string>& names, tablesystem system,
                const std::string& columnsoption, const std::string& what, columnmapping& mapping,
                std::vector<std::string>& messages, std::string& error, columnchoice* choice) {
    // With an empty list of units takeunit finds none for any column, so all numbers are read as
    // being in the units of the reduction.
    return mapcolumns(names, {}, system, columnsoption, what, mapping, messages, error, choice);
}

// Works in a fixed order: the empty choice, the option, the aliases, then fields, units and
// messages. The choice has its columns before units and required quantities are checked, so a
// caller can still show it when false is returned; after a bad option its columns are all -1. The
// mapping is replaced only once the option has been read, and after a later failure it is
// incomplete and must not be used.
bool mapcolumns(const std::vector<std::string>& names, const std::vector<std::string>& units,
                tablesystem system, const std::string& columnsoption, const std::string& what,
                columnmapping& mapping, std::vector<std::string>& messages, std::string& error,
                columnchoice* choice) {
    const auto& defs = definitions(system);
    // The choice, as far as it is made, when the caller wants it; the quantities' columns
    // are set once they are found. It is made apart first: names and what may be those of
    // the choice it replaces.
    if (choice) {
        columnchoice made;
        made.table = what;
        made.columns = names;
        for (const auto& d : defs) {
            if (std::string_view(d.q.name) != "unused")
                made.quantities.push_back({d.q.name, d.q.required, -1});
        }
        *choice = std::move(made);
    }
    auto seen = [&names] {
        std::string list;
        for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
        return list.empty() ? std::string("none") : list;
    };
    // Among columns of the same name the first one is taken; the others cannot be reached by name.
    auto findcolumn = [&names](std::string_view name) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (iequal(trimmed(names[i]), trimmed(name))) return static_cast<int>(i);
        }
        return -1;
    };

    // The columns named by the option.
    std::vector<int> chosen(defs.size(), -2);  // -2: not named
    std::stringstream items(columnsoption);
    std::string item;
    while (std::getline(items, item, ',')) {
        // Empty items are passed over, so a trailing comma or a doubled one is no error.
        if (trimmed(item).empty()) continue;
        const auto eq = item.find('=');
        if (eq == std::string::npos) {
            error = "--columns: \"" + item + "\" is not QUANTITY=NAME";
            return false;
        }
        const std::string_view quantity = trimmed(std::string_view(item).substr(0, eq));
        const std::string_view column = trimmed(std::string_view(item).substr(eq + 1));
        std::size_t k = 0;
        // The option takes canonical names and not aliases: "Hb=beta" works, "Hbeta=beta" does
        // not. The colours of Johnson can be named here too, as in "B-V=BV".
        while (k < defs.size() &&
               !(iequal(defs[k].q.name, quantity) && defs[k].q.name != std::string("unused")))
            ++k;
        if (k == defs.size()) {
            std::string known;
            for (const auto& d : defs) {
                if (std::string(d.q.name) != "unused")
                    known += (known.empty() ? "" : ", ") + std::string(d.q.name);
            }
            error = "--columns: no quantity \"" + std::string(quantity) +
                    "\" (quantities: " + known + ")";
            return false;
        }
        const int c = column.empty() ? -1 : findcolumn(column);
        if (c < 0 && !column.empty()) {
            error = what + ": --columns names \"" + std::string(column) +
                    "\", which is not a column (columns: " + seen() + ")";
            return false;
        }
        // When a quantity is named twice, the later item replaces the earlier.
        chosen[k] = c;
    }

    // Each quantity's column: the one named, else the first alias found.
    std::vector<int> column(defs.size(), -1);
    for (std::size_t k = 0; k < defs.size(); ++k) {
        if (chosen[k] != -2) {
            column[k] = chosen[k];
            continue;
        }
        // The aliases form the outer search, so their order decides and not that of the table:
        // with the columns "Vmag" and "V" the quantity V is read from "V", even if "Vmag" comes
        // first.
        for (const char* alias : defs[k].q.aliases) {
            if (const int c = findcolumn(alias); c >= 0) {
                column[k] = c;
                break;
            }
        }
    }

    for (std::size_t k = 0, j = 0; choice && k < defs.size(); ++k) {
        // j counts the quantities other than "unused", the same ones in the same order as when the
        // choice was filled, so the two loops must skip alike.
        if (std::string_view(defs[k].q.name) != "unused")
            choice->quantities[j++].column = column[k];
    }

    mapping = columnmapping{};
    mapping.fields.resize(static_cast<std::size_t>(fieldcount(system)));
    mapping.used.assign(names.size(), false);
    // One scale per column and not per field. A V column that serves several derived magnitudes is
    // checked again for each of them and gets the same scale, as a unit text names one unit of one
    // kind.
    mapping.scales.assign(names.size(), unitscale{});
    messages.clear();
    // The conversion of a column read as a quantity of the given kind from its unit (the
    // note for the mapping message, empty when none); false with error set when the unit
    // is unknown or not one of that kind.
    auto takeunit = [&](int at, unitkind kind, std::string& note) {
        note.clear();
        const auto c = static_cast<std::size_t>(at);
        // A units list may be shorter than the names; the columns beyond its end count as having
        // no unit.
        if (kind == unitkind::none || c >= units.size()) return true;
        const std::string_view unit = trimmed(units[c]);
        // A blank unit or one of dashes alone is no error: the numbers are taken to be in the unit
        // of the reduction already.
        if (unitkey(unit).empty()) return true;
        const std::string named =
            what + ": column \"" + names[c] + "\" has the unit \"" + std::string(unit) + "\"";
        if (!unitscaleof(unit, kind, named, mapping.scales[c], error)) return false;
        if (!mapping.scales[c].identity())
            note = std::string(" (") + std::string(unit) + ", converted to " +
                   unitsof(kind).substr(0, unitsof(kind).find(',')) + ")";
        return true;
    };
    messages.push_back("Reading " + what + ":");
    std::vector<std::string> absent;
    auto quantityindex = [&defs](const char* name) {
        for (std::size_t k = 0; k < defs.size(); ++k) {
            if (std::string(defs[k].q.name) == name) return k;
        }
        return defs.size();
    };
    for (std::size_t k = 0; k < defs.size(); ++k) {
        const quantitydef& d = defs[k];
        // Colours have no field to fill. They are used further down, through quantityindex, when a
        // magnitude without a column is looked at.
        if (d.field == 0) continue;
        auto& src = mapping.fields[static_cast<std::size_t>(d.field - 1)];
        src.numeric = !d.text;
        // The constant has to be set before the unused fields are left, because it is all they
        // have: field 9 of a Johnson row gets its "0" from here.
        src.constant = d.constant;
        if (std::string(d.q.name) == "unused") continue;
        const unitkind kind = unitkindof(d.q.name, d.text);
        std::string note;
        // A column of its own is preferred to a sum, so a table with B, V and B-V has B read
        // directly and the colour is not used for it.
        if (column[k] >= 0) {
            src.column = column[k];
            mapping.used[static_cast<std::size_t>(column[k])] = true;
            if (!takeunit(column[k], kind, note)) return false;
            messages.push_back("  " + std::string(d.q.name) + " <- column \"" +
                               names[static_cast<std::size_t>(column[k])] + "\"" + note);
            continue;
        }
        // A Johnson magnitude from V and a colour.
        if (system == tablesystem::johnson && d.field != 3) {
            // The name, Fe/H and E(B-V) pass through here as well and give texts such as "V-Fe/H".
            // No quantity is called that, so quantityindex returns defs.size() and they go on to
            // the handling of absent columns.
            const std::string colourname = d.field == 2 ? "B-V" : "V-" + std::string(d.q.name);
            const std::size_t ci = quantityindex(colourname.c_str());
            const std::size_t vi = quantityindex("V");
            if (ci < defs.size() && vi < defs.size() && column[ci] >= 0 && column[vi] >= 0) {
                src.magnitude = column[vi];
                src.colour = column[ci];
                // B is V plus (B-V), while the others are V minus the colour: R = V - (V-R). Fill
                // multiplies the colour by this sign.
                src.sign = d.field == 2 ? 1 : -1;
                mapping.used[static_cast<std::size_t>(column[vi])] = true;
                mapping.used[static_cast<std::size_t>(column[ci])] = true;
                std::string vnote;
                // Both columns are checked as magnitudes, whatever the field, and each keeps its
                // own scale, so V in mag and a colour in mmag can be combined.
                if (!takeunit(column[vi], unitkind::magnitude, vnote) ||
                    !takeunit(column[ci], unitkind::magnitude, note))
                    return false;
                std::string line = "  " + std::string(d.q.name) + " <- \"";
                line += names[static_cast<std::size_t>(column[vi])];
                line += "\"" + vnote + (d.field == 2 ? " + \"" : " - \"");
                line += names[static_cast<std::size_t>(column[ci])];
                line += "\"" + note;
                messages.push_back(std::move(line));
                continue;
            }
        }
        if (d.q.required) {
            std::string looked;
            for (const char* a : d.q.aliases)
                looked += (looked.empty() ? "" : ", ") + std::string(a);
            const std::string reason = what + ": no column for " + d.q.name + " (looked for " +
                                       looked + "; columns: " + seen() + ")";
            // The choice gets the bare reason, and the hint about --columns goes into error alone.
            // missing marks a failure that another choice of columns can mend, so the unit errors
            // above do not set it.
            if (choice) {
                choice->missing = true;
                choice->reason = reason;
            }
            error = reason + "; name it with --columns " + d.q.name + "=COLUMN";
            return false;
        }
        if (d.field == 11 && system == tablesystem::johnson) {
            messages.push_back("  E(B-V): no column, the run's E(B-V) (--ebv) for every star");
        } else if (*d.constant != '\0') {
            messages.push_back("  " + std::string(d.q.name) + ": no column, " + d.constant +
                               " assumed");
        } else {
            absent.push_back(d.q.name);
        }
    }
    if (system == tablesystem::johnson) {
        // V is the sole required Johnson quantity, and a temperature needs a colour with it, so at
        // least one other magnitude must be read or derived. Field 3 is V itself and is left out
        // of the test.
        bool any = false;
        for (int f = 2; f <= 8; ++f) {
            const auto& src = mapping.fields[static_cast<std::size_t>(f - 1)];
            any = any || (f != 3 && (src.column >= 0 || src.magnitude >= 0));
        }
        if (!any) {
            error = what +
                    ": no column for any of B, R, I, J, H, K or their colours with V (columns: " +
                    seen() + ")";
            if (choice) {
                choice->missing = true;
                choice->reason = error;
            }
            return false;
        }
    }
    if (!absent.empty()) {
        std::string list;
        for (const auto& a : absent) list += (list.empty() ? "" : ", ") + a;
        messages.push_back("  no column (no value) for: " + list);
    }
    return true;
}

namespace {

// Takes the colours along with field 0, so that a caller can offer them as columns too. The unit
// is the first one unitsof lists, that is, the one that needs no conversion; texts are left
// without a unit.
std::vector<quantityinfo> makequantities(tablesystem system) {
    std::vector<quantityinfo> out;
    for (const quantitydef& d : definitions(system)) {
        if (std::string_view(d.q.name) == "unused") continue;
        quantityinfo q;
        q.name = d.q.name;
        q.required = d.q.required;
        q.aliases.assign(d.q.aliases.begin(), d.q.aliases.end());
        q.text = d.text;
        const unitkind kind = unitkindof(d.q.name, d.text);
        if (kind != unitkind::none) {
            const std::string units = unitsof(kind);
            q.unit = units.substr(0, units.find(','));
        }
        q.field = d.field;
        out.push_back(std::move(q));
    }
    return out;
}

}  // namespace

// The first call builds the lists of all three systems, and the references returned stay valid to
// the end of the program.
const std::vector<quantityinfo>& tablequantities(tablesystem system) {
    static const std::vector<quantityinfo> stromgren = makequantities(tablesystem::stromgren);
    static const std::vector<quantityinfo> johnson = makequantities(tablesystem::johnson);
    static const std::vector<quantityinfo> geneva = makequantities(tablesystem::geneva);
    switch (system) {
        case tablesystem::johnson:
            return johnson;
        case tablesystem::geneva:
            return geneva;
        default:
            return stromgren;
    }
}

bool quantityunit(tablesystem system, std::string_view quantity, std::string_view unit,
                  const std::string& what, unitscale& scale, std::string& error) {
    // Set first, so that a quantity without a unit returns true with no conversion, and a failure
    // leaves no scale from an earlier call behind.
    scale = unitscale{};
    const quantitydef* def = nullptr;
    for (const quantitydef& d : definitions(system)) {
        if (iequal(d.q.name, quantity) && std::string_view(d.q.name) != "unused") def = &d;
    }
    // An unknown name and a text such as "Name" or "SpType" are handled alike: neither has a unit
    // kind, so both are refused, even when the unit given is blank.
    const unitkind kind = def ? unitkindof(def->q.name, def->text) : unitkind::none;
    if (kind == unitkind::none) {
        error = what + ": \"" + std::string(quantity) + "\" is no quantity read as numbers";
        return false;
    }
    unit = trimmed(unit);
    if (unitkey(unit).empty()) return true;
    return unitscaleof(unit, kind, what + " has the unit \"" + std::string(unit) + "\"", scale,
                       error);
}

// ---------------------------------------------------------------------------------------
// Result columns.

namespace {

struct columnfacts {
    // The key: the exact name in the result file's header, compared with its case. The name field
    // is the cleaned form, free of brackets, signs and blanks.
    const char* csvname;
    const char* name;
    const char* unit;
    const char* ucd;
    const char* description;
    // Where this is set, unit stays empty, and resultunit builds the unit from it in the syntax
    // asked for.
    const char* logof = "";  // a logarithm: the unit of the quantity whose log10 it is
};

// Every fixed column of the three result files.
constexpr columnfacts knowncolumns[] = {
    {"Name", "Name", "", "meta.id;meta.main", "Star name as read"},
    {"Spec. Type", "SpType", "", "src.spType", "Spectral type"},
    {"Warnings", "Warnings", "", "meta.note", "Warnings raised for the star"},
    {"Region", "Region", "", "src.class", "Photometric region"},
    {"V", "V", "mag", "phot.mag;em.opt.V", "V magnitude"},
    {"e(V)", "e_V", "mag", "stat.error;phot.mag;em.opt.V", "Error of V"},
    {"(b-y)", "b_y", "mag", "phot.color;em.opt.B;em.opt.V", "Stromgren b-y"},
    {"e(b-y)", "e_b_y", "mag", "stat.error;phot.color", "Error of b-y"},
    {"m1", "m1", "mag", "phot.color", "Stromgren m1 index"},
    {"e(m1)", "e_m1", "mag", "stat.error;phot.color", "Error of m1"},
    {"c1", "c1", "mag", "phot.color", "Stromgren c1 index"},
    {"e(c1)", "e_c1", "mag", "stat.error;phot.color", "Error of c1"},
    {"Hb", "Hbeta", "mag", "phot.color;em.line.Hbeta", "H-beta index"},
    {"e(Hb)", "e_Hbeta", "mag", "stat.error;phot.color", "Error of H-beta"},
    {"vsini", "vsini", "km/s", "phys.veloc.rotat", "Projected rotational velocity"},
    {"(b-y)0", "b_y_0", "mag", "phot.color", "Intrinsic b-y"},
    {"m0", "m0", "mag", "phot.color", "Intrinsic m1"},
    {"c0", "c0", "mag", "phot.color", "Intrinsic c1"},
    {"E(b-y)", "Eby", "mag", "phot.color.excess", "Colour excess E(b-y)"},
    {"e(E(b-y))", "e_Eby", "mag", "stat.error;phot.color.excess", "Error of E(b-y)"},
    {"dc0", "dc0", "mag", "phot.color;arith.diff", "c0 minus the standard relation"},
    {"dm0", "dm0", "mag", "phot.color;arith.diff", "m0 minus the standard relation"},
    {"Mv", "Mv", "mag", "phys.magAbs;em.opt.V", "Absolute V magnitude"},
    {"e(Mv)", "e_Mv", "mag", "stat.error;phys.magAbs", "Error of Mv"},
    {"r0", "r0", "pc", "pos.distance", "Distance"},
    {"dmb", "dmb", "mag", "phys.magAbs;arith.diff", "Offset from the standard-relation Mv"},
    {"Fe/H", "Fe_H", "", "phys.abund.Fe", "Metallicity [Fe/H] (dex)", "Sun"},
    {"e(Fe/H)", "e_Fe_H", "", "stat.error;phys.abund.Fe", "Error of [Fe/H] (dex)", "Sun"},
    {"Mass", "Mass", "solMass", "phys.mass", "Mass"},
    {"Radius", "Radius", "solRad", "phys.size.radius", "Radius"},
    {"B", "B", "mag", "phot.mag;em.opt.B", "B magnitude"},
    {"R", "R", "mag", "phot.mag;em.opt.R", "R magnitude"},
    {"I", "I", "mag", "phot.mag;em.opt.I", "I magnitude"},
    {"J", "J", "mag", "phot.mag;em.IR.J", "J magnitude"},
    {"H", "H", "mag", "phot.mag;em.IR.H", "H magnitude"},
    {"K", "K", "mag", "phot.mag;em.IR.K", "K magnitude"},
    {"B-V", "B_V", "mag", "phot.color;em.opt.B;em.opt.V", "Colour B-V"},
    {"V-R", "V_R", "mag", "phot.color;em.opt.V;em.opt.R", "Colour V-R"},
    {"V-I", "V_I", "mag", "phot.color;em.opt.V;em.opt.I", "Colour V-I"},
    {"V-J", "V_J", "mag", "phot.color;em.opt.V;em.IR.J", "Colour V-J"},
    {"V-H", "V_H", "mag", "phot.color;em.opt.V;em.IR.H", "Colour V-H"},
    {"V-K", "V_K", "mag", "phot.color;em.opt.V;em.IR.K", "Colour V-K"},
    {"logg", "logg", "", "phys.gravity", "Surface gravity log g (g in cm/s2)", "cm/s2"},
    {"e(logg)", "e_logg", "", "stat.error;phys.gravity", "Error of log g (dex)", "cm/s2"},
    {"Teff", "Teff", "K", "phys.temperature.effective", "Effective temperature"},
    {"e(Teff)", "e_Teff", "K", "stat.error;phys.temperature.effective", "Error of Teff"},
    {"Teff (combined)", "Teff_combined", "K", "phys.temperature.effective",
     "Effective temperature combined from the colour calibrations"},
    {"e(Teff combined)", "e_Teff_combined", "K", "stat.error;phys.temperature.effective",
     "Error of the combined Teff"},
    {"U", "U", "mag", "phot.color", "Geneva [U-B]"},
    {"B1", "B1", "mag", "phot.color", "Geneva [B1-B]"},
    {"B2", "B2", "mag", "phot.color", "Geneva [B2-B]"},
    {"V1", "V1", "mag", "phot.color", "Geneva [V1-B]"},
    {"G", "G", "mag", "phot.color", "Geneva [G-B]"},
    {"E(B2-V1)", "EB2V1", "mag", "phot.color.excess", "Colour excess E(B2-V1)"},
    {"d", "d", "mag", "phot.color", "Geneva parameter d"},
    {"m2", "m2", "mag", "phot.color", "Geneva parameter m2"},
    {"X", "X", "", "phot.color", "Geneva parameter X"},
    {"Y", "Y", "", "phot.color", "Geneva parameter Y"},
    {"Z", "Z", "", "phot.color", "Geneva parameter Z"},
    {"d(V1-G)", "d_V1_G", "mag", "phot.color", "Geneva parameter d(V1-G)"},
    {"pT", "pT", "", "phot.color", "Geneva parameter pT"},
    {"pG", "pG", "", "phot.color", "Geneva parameter pG"},
};

// The Geneva result columns whose CSV names mean something else there: the Geneva "V" is
// the index [V-B], and its [M/H] is the one assumed (given or 0), not one derived.
constexpr columnfacts genevacolumns[] = {
    {"V", "V", "mag", "phot.color;em.opt.V;em.opt.B", "Geneva [V-B]"},
    {"Fe/H", "MH_assumed", "", "phys.abund.Z",
     "Assumed metallicity [M/H] (dex; given or 0, not derived)", "Sun"},
    {"e(Fe/H)", "e_MH_assumed", "", "stat.error;phys.abund.Z",
     "Error of the assumed [M/H] (dex; not determined: no value)", "Sun"},
};

// The Geneva entries must be searched first, because their names are also in the general table
// with another meaning: "V" would otherwise be described as the V magnitude. Null means that the
// name is no fixed column, which resultcolumns also uses to recognise the names that begin with a
// calibration.
const columnfacts* factsof(std::string_view csvname, tablesystem system) {
    if (system == tablesystem::geneva) {
        for (const auto& f : genevacolumns) {
            if (csvname == f.csvname) return &f;
        }
    }
    for (const auto& f : knowncolumns) {
        if (csvname == f.csvname) return &f;
    }
    return nullptr;
}

// Letters, digits and "_" of a name, other runs of characters as one "_".
std::string cleanname(std::string_view text) {
    // Nothing is written for leading or trailing signs: "(b-y)0" becomes "b_y_0" and "e(Teff)"
    // becomes "e_Teff". A text without any letter or digit gives "col", so the name is never
    // empty.
    std::string out;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out += c;
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "col" : out;
}

}  // namespace

std::string resulttext(std::string_view field, const resultcolumn& column, bool asciionly) {
    std::string out;
    resulttext(field, column, asciionly, out);
    return out;
}

void resulttext(std::string_view field, const resultcolumn& column, bool asciionly,
                std::string& out, bool quoted) {
    // The trimmed view may point into this buffer, so it has to outlive the unquoting. Being
    // thread_local, it keeps its storage from one cell to the next, and threads writing at the
    // same time do not share it.
    thread_local std::string unquoted;
    const std::string_view t = trimmed(quoted ? fieldtext(field, unquoted) : field);
    // A star without a region has the text "NA" in the result file; in a table that is a missing
    // value, so the cell is emptied. The same text in another column, for example as a star's
    // name, is kept.
    if (column.csvname == "Region" && t == "NA") {
        out.clear();
        return;
    }
    validtext(t, asciionly, out);
}

std::string resultunit(const resultcolumn& column, unitsyntax syntax) {
    // For log g, whose logof is "cm/s2", the results are "[cm/s2]" in the CDS syntax and
    // "dex(cm/s2)" for astropy. In the remaining syntax a logarithm has no unit and the text is
    // empty.
    if (column.logof.empty()) return column.unit;
    switch (syntax) {
        case unitsyntax::cds:
            return "[" + column.logof + "]";
        case unitsyntax::astropy:
            // astropy knows no "Sun": a logarithmic ratio is plain dex.
            return column.logof == "Sun" ? "dex" : "dex(" + column.logof + ")";
        default:
            return {};
    }
}

// Reads the header from left to right and must do so, because a plain "e(Teff)" or "e(logg)" takes
// its calibration from the column before it. The columns come out in the order of the header, with
// one extra at the end for the warning flags, so the result is one longer than the list of names.
std::vector<resultcolumn> resultcolumns(std::string_view csvheader, tablesystem system) {
    // Every name is followed by a comma, and the empty fields after the last one (one
    // for Johnson and Geneva, two for Strömgren) are no columns.
    std::vector<std::string_view> names;
    splitline(csvheader, names);
    while (!names.empty() && names.back().empty()) names.pop_back();
    std::vector<resultcolumn> out;
    // In a Strömgren header "Ribas 1997 Teff" becomes Teff_Ribas1997 and sets this to "Ribas1997";
    // an "e(Teff)" after it then becomes e_Teff_Ribas1997. Before any calibration has been met it
    // is empty and adds nothing.
    std::string calibration;  // the calibration of the last "<calibration> Teff" column
    for (std::string_view n : names) {
        resultcolumn c;
        c.csvname = std::string(n);
        std::string quantity = c.csvname;
        std::string suffix;
        // "<calibration> Teff", "<calibration> logg", "<calibration> Teff(B-V)"; a name
        // of the fixed columns holding a blank ("Spec. Type", "Teff (combined)") is one.
        if (const auto space = c.csvname.rfind(' ');
            space != std::string::npos && !factsof(c.csvname, system)) {
            // The split is at the last blank, so the calibration's own name may hold blanks.
            // Cleaning turns those into "_", which the next statement removes, so that the suffix
            // is one word after the quantity.
            calibration = cleanname(c.csvname.substr(0, space));
            calibration.erase(std::remove(calibration.begin(), calibration.end(), '_'),
                              calibration.end());
            quantity = c.csvname.substr(space + 1);
            suffix = calibration;
        } else if ((c.csvname == "e(Teff)" || c.csvname == "e(logg)") &&
                   system == tablesystem::stromgren) {
            suffix = calibration;
        }
        std::string colour;
        // Tests for a name that begins with "Teff(". Five characters go at the front and the
        // closing bracket at the end: "Teff(B-V)" has 9 characters, so 3 are kept, "B-V". "Teff
        // (combined)" has a blank before its bracket and is not caught.
        if (quantity.rfind("Teff(", 0) == 0) {
            colour = quantity.substr(5, quantity.size() - 6);
            quantity = "Teff";
        }
        if (const columnfacts* f = factsof(quantity, system)) {
            c.name = f->name;
            c.unit = f->unit;
            c.logof = f->logof;
            c.ucd = f->ucd;
            c.description = f->description;
        } else {
            // A name not in the tables still gets a valid column, without a unit and with its own
            // text as the description.
            c.name = cleanname(quantity);
            c.ucd = "";
            c.description = quantity;
        }
        if (!colour.empty()) {
            c.name += "_" + cleanname(colour);
            c.description += " from " + colour;
        }
        if (!suffix.empty()) {
            c.name += "_" + suffix;
            c.description += " (" + suffix + ")";
        }
        c.text = c.csvname == "Name" || c.csvname == "Spec. Type" || c.csvname == "Region" ||
                 c.csvname == "Warnings";
        // Names stay unique.
        for (int k = 2;; ++k) {
            // Names are compared without regard to case, so two that differ in case alone count as
            // a clash. The substitute is built from the quantity without colour and suffix, such
            // as Teff_2, and is itself checked again with the next number until it is free.
            bool clash = false;
            for (const auto& o : out) clash = clash || iequal(o.name, c.name);
            if (!clash) break;
            c.name = cleanname(quantity) + "_" + std::to_string(k);
        }
        out.push_back(std::move(c));
    }
    // This column has no counterpart in the result file, which its empty csvname shows; its value
    // has to come from the star's warnings. With warnings 2 and 9 raised it is 4 + 512 = 516.
    resultcolumn flags;
    flags.csvname = "";
    flags.name = "WarningFlags";
    flags.ucd = "meta.code.qual";
    flags.description = "Warnings raised, bit n for warning n";
    out.push_back(flags);
    return out;
}

}  // namespace quorvel
