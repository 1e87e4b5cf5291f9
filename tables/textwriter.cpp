/*
 * Makes the rows of a text table from result lines. begin() fixes the columns and gathers the
 * header; write() builds a row in line_ through the derived class's openrow(), cell() and
 * closerow(), and adds it to text_; complete() adds the closing text and puts out the rest.
 * Between them, text is put out in blocks of at least 64 KiB, so a failing output can show up many
 * rows later, or not before complete(). begin() must come before write(), which counts on columns_
 * ending with the flag column.
 */
#include "tables/textwriter.h"

#include <cmath>
#include <sstream>
#include <utility>

#include "common/linesplit.h"
#include "common/numbers.h"

namespace quorvel {

textwriter::textwriter(tablesystem system, tablesettings settings)
    : system_(system), settings_(std::move(settings)) {}

bool textwriter::begin(std::string_view csvheader) {
    started_ = true;
    columns_ = resultcolumns(csvheader, system_);
    std::vector<std::string> names;
    for (const auto& c : columns_) names.push_back(c.name);
    keptnames(names, kept_);
    std::ostringstream o;
    header(o);
    text_ += o.str();
    return flushfull();
}

bool textwriter::write(std::string_view csvline) {
    splitline(csvline, fields_);
    line_.clear();
    const std::size_t n = columns_.size() - 1;  // the flag column follows
    std::string_view warnings;
    openrow();
    for (std::size_t c = 0; c < n; ++c) {
        // A line with too few fields gives empty cells, so that the row keeps its number of
        // columns.
        const std::string_view raw = c < fields_.size() ? fields_[c] : std::string_view();
        if (columns_[c].csvname == "Warnings") warnings = raw;
        if (columns_[c].text) {
            cell(resulttext(raw, columns_[c], false), true, c == 0);
        } else {
            const std::string_view v = trimmed(raw);
            cell(v == "NA" || std::isnan(resultnumber(v)) ? std::string() : std::string(v), false,
                 c == 0);
        }
    }
    cell(std::to_string(warningbits(warnings, settings_.warningtexts)), false, false);
    if (const std::string* kept = takekept(1)) {
        for (std::size_t c = 0; c < kept_.size(); ++c) {
            if (kept_[c].type == keptcolumn::kind::text) {
                validtext(kept[c], false, keptcell_);
                cell(keptcell_, true, false);
            } else {
                const std::string_view v = keptnumbertext(kept[c], kept_[c].type);
                // An integer without a value takes the null text; a real without one stays an
                // empty cell.
                keptcell_.assign(
                    v.empty() && kept_[c].type == keptcolumn::kind::integer ? nullinteger() : v);
                cell(keptcell_, false, false);
            }
        }
    }
    closerow();
    line_ += '\n';
    text_ += line_;
    return flushfull();
}

bool textwriter::complete() {
    if (started_) text_ += closing();
    const bool ok = put(text_);
    text_.clear();
    return ok;
}

bool textwriter::flushfull() {
    if (text_.size() < (64u << 10)) return true;
    const bool ok = put(text_);
    text_.clear();
    return ok;
}

}  // namespace quorvel
