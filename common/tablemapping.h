// The pieces the table readers and writers share: the column mapping of an input table
// onto the fields of a star file, and the makers of each format's reader and writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

// The readers of each format, given the table file opened by its name as the user gave it
// (fd, open for reading; the reader closes it, also when it fails) and that name for the
// messages. nullptr with error set (naming the file) when the table cannot be read.
std::unique_ptr<tablereader> openfitsreader(int fd, const std::string& path, tablesystem system,
                                            const std::string& columnsoption, std::string& error);
std::unique_ptr<tablereader> openvotablereader(int fd, const std::string& path, tablesystem system,
                                               const std::string& columnsoption,
                                               std::string& error);
std::unique_ptr<tablereader> opentsvreader(int fd, const std::string& path, tablesystem system,
                                           const std::string& columnsoption, std::string& error);

// Whether the gzip-compressed bytes at the start of a file (head) uncompress to the start
// of a FITS file ("SIMPLE  =").
bool gzipholdsfits(std::string_view head);

// A reader that tells how large the records its rows come from are.
class recordsizes {
  public:
    virtual ~recordsizes() = default;
    // The bytes of the file that the row last given by next() was read from: a FITS row
    // (NAXIS1), a VOTable TR element or binary record, a line of text. For the rows of a
    // chunk, the bytes of each of its records (a FITS table's rows are all as wide).
    virtual std::uint64_t recordbytes() const = 0;
};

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

}  // namespace quorvel
