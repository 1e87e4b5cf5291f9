// The part the text result tables (VOTable, ECSV, tab-separated) share: a header made from
// the result columns and the settings, one row of cells for each result line, the text
// gathered and written in blocks, and a closing text. The input's columns a run keeps
// (tablewriter::keepcolumns) follow the flag column, in each row and in the header.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "tables/columns.h"

namespace quorvel {

class textwriter : public tablewriter {
  public:
    textwriter(tablesystem system, tablesettings settings);

    bool begin(std::string_view csvheader) override;
    // The row of a result line: its text fields as resulttext gives them, its number fields
    // as the line holds them (blanks at the ends removed; empty for "NA" and for a text
    // that is not a number), then the warning bits of its warnings text, then the values
    // of the kept columns as the input gives them (a text's bytes that are not UTF-8
    // replaced by "?").
    bool write(std::string_view csvline) override;

  protected:
    // The header, given the columns (columns(), the flag column last), the kept columns
    // (keptcolumns(), under their names in the table) and the settings.
    virtual void header(std::ostream& o) const = 0;
    // What opens and closes a row in line_.
    virtual void openrow() {}
    virtual void closerow() {}
    // Appends one cell to line_: its value (empty: no value), whether its column holds
    // texts, and whether it is the first of the row.
    virtual void cell(const std::string& value, bool text, bool first) = 0;
    // The text of no value in a kept integer column (empty: an empty cell).
    virtual std::string_view nullinteger() const { return {}; }
    // What follows the last row, once begin() was called.
    virtual std::string_view closing() const { return {}; }

    const std::vector<resultcolumn>& columns() const { return columns_; }
    const tablesettings& settings() const { return settings_; }

    std::string line_;  // the row being made

  private:
    bool complete() override;
    // Writes the text gathered once it fills a block.
    bool flushfull();

    tablesystem system_;
    tablesettings settings_;
    std::vector<resultcolumn> columns_;
    std::vector<std::string_view> fields_;
    std::string text_;  // written, not yet given to the output
    std::string keptcell_;
};

}  // namespace quorvel
