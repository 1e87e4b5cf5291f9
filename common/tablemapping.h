// The pieces the table readers and writers share: the column mapping of an input table
// onto the fields of a star file, and the makers of each format's reader and writer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/tableformats.h"

namespace quorvel {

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

    // Fills a star-file line from the texts of the table columns of one row (only the
    // used columns need to be set).
    void fill(const std::vector<std::string>& cells, row& fields) const;
};

// Finds the quantities of `system` among a table's column names.
//
// Given:     names          the table's column names, in order
//            system         photometric system
//            columnsoption  "QUANTITY=NAME,..." (may be empty)
//            what           description of the table for the messages ("FITS table \"x\"")
// Returned:  mapping and the mapping messages; false with error set (naming the missing
//            quantity and the columns seen) when a required quantity has no column or the
//            option is wrong.
bool mapcolumns(const std::vector<std::string>& names, tablesystem system,
                const std::string& columnsoption, const std::string& what, columnmapping& mapping,
                std::vector<std::string>& messages, std::string& error);

// The readers and writers of each format (nullptr with error set when they cannot open).
std::unique_ptr<tablereader> openfitsreader(const std::string& path, tablesystem system,
                                            const std::string& columnsoption, std::string& error);
std::unique_ptr<tablereader> openvotablereader(const std::string& path, tablesystem system,
                                               const std::string& columnsoption,
                                               std::string& error);
std::unique_ptr<tablereader> opentsvreader(const std::string& path, tablesystem system,
                                           const std::string& columnsoption, std::string& error);
std::unique_ptr<tablewriter> makefitswriter(tablesystem system, const tablesettings& settings);

// The CFITSIO message of a status, with the first detail of its message stack (which is
// cleared).
std::string fitsmessage(int status);

// A result field as a number: NaN for "NA", for an empty field and for any text that is
// not a number.
double resultnumber(std::string_view field);

// The value of a text column of a result line: the field's text (fieldtext), blanks at the
// ends removed, a region "NA" empty (no value), and bytes that are not UTF-8 (asciionly:
// not ASCII) replaced by "?".
std::string resulttext(std::string_view field, const resultcolumn& column, bool asciionly);
// resulttext into `out` (replaced), for writers that reuse one buffer; quoted false for a
// text already taken out of its field (no fieldtext).
void resulttext(std::string_view field, const resultcolumn& column, bool asciionly,
                std::string& out, bool quoted = true);

// The field with blanks removed at both ends.
std::string_view trimmed(std::string_view text);

}  // namespace quorvel
