/*
 * Cuts comma-separated text into cells or a header, checks UTF-8, and writes columns out as rows.
 * A block keeps its unquoted fields end to end in text_, with one end offset per cell in ends_,
 * row after row. Cell c of row r therefore ends at ends_[r * columns_ + c] and begins where the
 * cell before it ends, so each row must fill exactly columns_ offsets.
 */
#include "tables/csvtable.h"

namespace quorvel {

void csvblock::read(std::string_view data, std::size_t columns, bool header,
                    const std::string& where) {
    columns_ = columns;
    rows_ = 0;
    text_.clear();
    ends_.clear();
    numbers_.clear();
    parsed_.clear();
    if (columns_ == 0) throw std::invalid_argument(where + ": no columns");
    recordreader reader(data);
    text_.reserve(data.size());
    ends_.reserve(data.size() / 4);
    std::size_t line = 0;
    try {
        if (header && reader.record(text_, ends_, line)) {
            text_.clear();
            ends_.clear();
        }
        while (reader.record(text_, ends_, line)) {
            // The reader appends to ends_, so the surplus over the finished rows is this record:
            // with 3 columns and 2 rows done, 8 offsets mean 2 fields, and the resize below adds
            // the ninth.
            const std::size_t fields = ends_.size() - rows_ * columns_;
            if (fields > columns_) {
                throw std::invalid_argument("line " + std::to_string(line) + " has " +
                                            std::to_string(fields) + " fields, the header " +
                                            std::to_string(columns_));
            }
            ends_.resize((rows_ + 1) * columns_, text_.size());  // missing fields: empty
            ++rows_;
        }
    } catch (const std::invalid_argument& e) {
        // Cells cut before the failure stay in text_ and ends_; zero rows keeps a partial table
        // from being counted.
        rows_ = 0;
        throw std::invalid_argument(where + ", " + e.what());
    }
}

// False means that no header could be settled from these bytes; fields is then untouched, though
// end may have moved. With complete set, an unclosed quote throws instead.
bool csvheader(std::string_view d, bool complete, std::vector<std::string>& fields,
               std::size_t& end) {
    recordreader reader(d);
    std::string text;
    std::vector<std::uint64_t> ends;
    std::size_t line = 0;
    bool found = false;
    try {
        found = reader.record(text, ends, line);
    } catch (const std::invalid_argument&) {
        if (complete) throw;
        return false;  // a quoted field goes on beyond the bytes
    }
    if (!found) return false;
    // Without a line end after it the header may go on beyond these bytes.
    end = reader.position();
    if (!complete && (end == 0 || (d[end - 1] != '\n' && d[end - 1] != '\r'))) return false;
    fields.clear();
    std::size_t b = 0;
    for (const auto e : ends) {
        fields.emplace_back(text.data() + b, e - b);
        b = e;
    }
    return true;
}

bool validutf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned lo = 0x80, hi = 0xBF;  // range of the first continuation byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            // These bounds shut out overlong forms (E0, F0), surrogates (ED) and code points above
            // U+10FFFF (F4).
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // The lead byte counts in end - p, so a three-byte sequence (more = 2) needs at least 3
        // left before p[1] is read.
        if (end - p <= more) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int k = 2; k <= more; ++k) {
            if (p[k] < 0x80 || p[k] > 0xBF) return false;
        }
        p += more + 1;
    }
    return true;
}

void writecolumns(const std::string& path, const std::vector<std::string>& names,
                  const std::vector<csvcolumn>& cols, std::size_t n, bool append,
                  const fileid& input, const std::string& inputname,
                  const std::function<void()>& check) {
    csvoutput file;
    const bool appended = file.open(path, input, inputname, append, check);
    csvtext& out = file.text();
    if (!appended) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k) out.put(',');
            out.text(names[k]);
        }
        out.put('\n');
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < cols.size(); ++k) {
            if (k) out.put(',');
            out.field(cols[k], i);
        }
        out.put('\n');
        file.flushfull();
        // First called after row 4096 (i = 4095), always between whole rows.
        if (i % 4096 == 4095 && check) check();
    }
    file.finish();
}

}  // namespace quorvel
