// The column vocabulary of the tables: the quantities a star table's columns are read into
// and the mapping of a table's columns onto the fields of a star file, and the columns of a
// result table (names, units, UCDs, descriptions) with the values of their fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/tables.h"

namespace quorvel {

// The photometric system of a run; it fixes the column order of its star files.
enum class tablesystem { stromgren, johnson, geneva };

// How the numbers of a table column are converted to the unit the reduction reads: value
// times multiplier times 10^shift, done on the decimal text of the value (exact: the run
// reads the decimal text of the converted value). 1 and 0 for a column read as it is.
struct unitscale {
    unsigned multiplier = 1;
    int shift = 0;
    bool identity() const { return multiplier == 1 && shift == 0; }
};

// Where each field of a star-file line comes from.
struct columnmapping {
    struct fieldsource {
        int column = -1;     // table column (0-based), or -1
        int magnitude = -1;  // a magnitude derived as magnitude + sign * colour
        int colour = -1;
        int sign = 1;
        std::string constant;  // text when no column feeds the field
        bool numeric = true;   // numbers are normalised (exponents, NaN)
    };
    std::vector<fieldsource> fields;  // one for each star-file field (index 0 is field 1)
    std::vector<bool> used;           // table columns read
    // The unit conversion of each table column (identity for a column without a unit, in
    // the unit the reduction reads, or not read as a number).
    std::vector<unitscale> scales;

    // Whether a column read has its numbers converted (its values then go through their
    // decimal texts).
    bool converts() const;

    // Fills a star-file line from the texts of the table columns of one row (only the
    // used columns need to be set).
    void fill(const std::vector<std::string>& cells, row& fields) const;
};

// A quantity a system reads from a table column, as --columns and the Python module's
// columns= name it.
struct quantityinfo {
    std::string name;                  // canonical name ("V", "b-y", "Hb", "Plx", "E(B-V)")
    bool required = false;             // a table without such a column cannot be reduced
    std::vector<std::string> aliases;  // column names looked for, in order (any case)
    bool text = false;                 // read as a text (name, spectral type), else numbers
    std::string unit;  // the unit the reduction reads its numbers in (mag, mas, km/s, dex);
                       // empty for a text
    int field = 0;     // its field of the star file (1-based); 0 for a colour that only
                       // serves to derive a magnitude (Johnson B-V, V-R, ...)
};

// The quantities of `system` that a column can be mapped to, in the order of its star-file
// fields, then the colours that derive magnitudes with V (Johnson); a star-file field the
// system does not read is left out. The one list the front ends take the vocabulary from:
// the window's column dialog, the Python module.
const std::vector<quantityinfo>& tablequantities(tablesystem system);

// How a table's columns were mapped onto the quantities of a system, as named data for a
// front end that lets the user choose the columns (mapcolumns records it where its caller
// asks for it, a failed mapping too).
struct columnchoice {
    struct quantity {
        std::string name;  // canonical name, as in tablequantities
        bool required = false;
        int column = -1;  // table column (0-based) mapped to it, or -1
    };
    std::string table;                 // the table as the messages name it
    std::vector<std::string> columns;  // the table's column names, in order
    std::vector<quantity> quantities;  // every quantity of tablequantities(system), in order
    // The mapping failed for want of columns (a required quantity without one; for Johnson,
    // no magnitude or colour beside V), so choosing columns can mend it.
    bool missing = false;
    std::string reason;  // missing: why, naming no option (the error without its hint)
};

// The "QUANTITY=NAME,..." text of mapcolumns' columnsoption that maps every quantity of
// `choice` to its column: "QUANTITY=" (no column) for a quantity at -1. Empty, with error
// set (naming the quantity and the column), when a column cannot be named in it: its name
// holds a comma, or an earlier column has the same name (names are matched in any case,
// blanks at their ends ignored).
std::string columnsoptiontext(const columnchoice& choice, std::string& error);

// The conversion of the numbers of one quantity from a unit to the one the reduction reads
// (the units mapcolumns reads for a table column).
//
// Given:     system, quantity  the quantity (a name of quantitylist, any case)
//            unit              the unit text; empty (or "-", "---") is no unit
//            what              what holds the numbers, for the message ("parallax")
// Returned:  scale (identity for no unit or the reduction's own); false with error set,
//            naming `what` and the unit, when the quantity is not known or is a text, or
//            the unit is not known or not one of the quantity.
bool quantityunit(tablesystem system, std::string_view quantity, std::string_view unit,
                  const std::string& what, unitscale& scale, std::string& error);

// Finds the quantities of `system` among a table's column names.
//
// Given:     names          the table's column names, in order
//            system         photometric system
//            columnsoption  "QUANTITY=NAME,..." (may be empty); "QUANTITY=" leaves the
//                           quantity without a column
//            what           description of the table for the messages ("FITS table \"x\"")
//            choice         where the choice made is recorded, or nullptr when it is not
//                           wanted
// Returned:  mapping and the mapping messages; false with error set (naming the missing
//            quantity and the columns seen) when a required quantity has no column or the
//            option is wrong. *choice (when given) holds the choice made, either way; when
//            the option is wrong its quantities have no columns.
bool mapcolumns(const std::vector<std::string>& names, tablesystem system,
                const std::string& columnsoption, const std::string& what, columnmapping& mapping,
                std::vector<std::string>& messages, std::string& error, columnchoice* choice);

// The star-file field a column of the given name feeds in `system`, as mapcolumns finds
// it among the quantities' names (any case, blanks at the ends ignored): 1 for the name,
// then the fields in the order of the system's star files; 0 for a colour that only
// serves to derive a magnitude; -1 for a name that is no quantity's.
int quantityfield(std::string_view name, tablesystem system);

// mapcolumns of a table whose columns have units.
//
// Given:     units  the unit of each column as the table gives it (FITS TUNITn, VOTable
//                   unit, the VizieR units line, ECSV unit), in the order of names; an
//                   empty text (or a missing entry, "-", "---") is no unit
// Returned:  as mapcolumns; mapping.scales converts each column read as a number from its
//            unit to the one the reduction reads (magnitudes and their errors: mag, from
//            mmag; parallaxes and their errors: mas, from arcsec, uas or deg; v sin i:
//            km/s, from m/s; [Fe/H] and [M/H]: dex, [Sun] or [-], not converted). False
//            with error set, naming the column and its unit, when a unit is not known or
//            is not one of its quantity (a parallax in mag). A column without a unit is
//            read as it is, as a column in the reduction's own unit.
bool mapcolumns(const std::vector<std::string>& names, const std::vector<std::string>& units,
                tablesystem system, const std::string& columnsoption, const std::string& what,
                columnmapping& mapping, std::vector<std::string>& messages, std::string& error,
                columnchoice* choice);

// The decimal text of the number `text` (a star-file number field, exponents allowed)
// times scale.multiplier times 10^scale.shift, computed on its digits (exact); a text that
// is no number (no digit, or not one number) is given back as it is, and so is every text
// for an identity scale.
std::string scaleddecimal(std::string_view text, const unitscale& scale);

// Appends a text field of a star-file line: the text as it is, but for what the line
// needs to keep its fields apart. Line ends and tabs become blanks (a line holds one star);
// in any field but the name (first false) a comma becomes a blank; a name holding a comma
// and any text that opens with a double quote are put in double quotes, with each double
// quote of their own doubled (splitfields keeps a quoted field up to a quote followed by a
// comma, and the result tables read a doubled quote as one). A name opening with "#" gets
// a blank before it (appendtableline does that for the fields it joins, so `hash` says
// whether to).
template <class Out>
void appendfieldtext(std::string_view text, bool first, bool hash, Out& out) {
    const bool quoted = (!text.empty() && text.front() == '"') ||
                        (first && text.find(',') != std::string_view::npos);
    if (quoted) {
        out.push_back('"');
    } else if (hash && first && !text.empty() && text.front() == '#') {
        out.push_back(' ');
    }
    for (char ch : text) {
        if (ch == '\t' || ch == '\r' || ch == '\n' || (ch == ',' && !first)) ch = ' ';
        if (ch == '"' && quoted) out.push_back('"');
        out.push_back(ch);
    }
    if (quoted) out.push_back('"');
}

// The settings of a run as they are recorded in a result table's header (FITS keywords,
// VOTable PARAMs, ECSV meta, TSV comment lines).
struct tablesettings {
    std::vector<std::pair<std::string, std::string>> values;  // name (short, no blanks), value
    // The texts of the system's warnings, indexed by warning number: the warnings column's
    // text is decoded into the bit mask column (bit n for warning n).
    std::vector<std::string> warningtexts;
};

// One column of a result table: its name in the CSV header, its clean name, unit and UCD.
// A logarithmic quantity (log g, [Fe/H]) has no unit but the unit of the quantity whose
// decimal logarithm it is (logof: "cm/s2" for log g, "Sun" for a logarithmic ratio to the
// Sun's); each format writes it in its own syntax (resultunit).
struct resultcolumn {
    std::string csvname;
    std::string name;
    std::string unit;   // empty: no unit (or a logarithm)
    std::string logof;  // a logarithm: the unit under it; else empty
    std::string ucd;
    bool text = false;        // a text column (else a floating-point number)
    std::string description;  // short description
};

// The syntaxes of units in the result tables: FITS (TUNITn, as astropy reads it), the CDS
// syntax of VizieR (the VOTable 1.3 unit attribute, TSV), and astropy's own (ECSV).
enum class unitsyntax { fits, cds, astropy };

// A result column's unit in a syntax: its unit as it is, or for a logarithm none in FITS
// (the FITS unit grammar astropy reads has no logarithmic units), "[cm/s2]" ("[Sun]") in
// CDS, "dex(cm/s2)" ("dex") in astropy's.
std::string resultunit(const resultcolumn& column, unitsyntax syntax);

// The columns of a result file with the given CSV header line (every name followed by a
// comma), followed by the integer warning-flag column "WarningFlags".
std::vector<resultcolumn> resultcolumns(std::string_view csvheader, tablesystem system);

// The value of a text column of a result line: the field's text (fieldtext), blanks at the
// ends removed, a region "NA" empty (no value), and bytes that are not UTF-8 (asciionly:
// not ASCII) replaced by "?".
std::string resulttext(std::string_view field, const resultcolumn& column, bool asciionly);
// resulttext into `out` (replaced), for writers that reuse one buffer; quoted false for a
// text already taken out of its field (no fieldtext).
void resulttext(std::string_view field, const resultcolumn& column, bool asciionly,
                std::string& out, bool quoted = true);

}  // namespace quorvel
