// Records and sinks: the abstract source of star records (a table read row by row or in
// chunks, each row as the fields of a star-file line) and the abstract sink of result lines
// (a typed result table) that the run engine drives, and the binary result rows its workers
// make for a sink that takes rows. The table formats (tables/) derive their readers and
// writers from these.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/numbers.h"
#include "common/outputfile.h"
#include "common/starfields.h"
#include "common/tables.h"

namespace quorvel {

class tablewriter;

// A run of rows as a reader holds them before they are turned into star-file fields.
struct tablechunk {
    virtual ~tablechunk() = default;
    std::size_t rows = 0;
};

// The numbers of some fields of a star, read before the reduction from a typed table column.
struct fieldnumbers {
    std::array<fieldvalue, 15> value{};  // value[f - 1]: field f as readnumericfield reads it
    std::uint32_t mask = 0;              // bit f - 1 set: value[f - 1] holds field f
    bool has(int field) const { return ((mask >> (field - 1)) & 1u) != 0; }
    // Field f of a star-file line as readnumericfield reads its text: the number handed
    // over when f is in the mask, otherwise its text in `fields` read.
    fieldvalue of(const row& fields, int field) const {
        return has(field) ? value[static_cast<std::size_t>(field - 1)]
                          : readnumericfield(fields[field]);
    }
};

// A column of an input table that a result table carries after its own columns, with the
// values the input gives (common/records.h: tablereader::keepcolumns).
struct keptcolumn {
    enum class kind : unsigned char {
        text,     // a text (its bytes as the input holds them, blanks at the ends removed)
        integer,  // a 64-bit integer, as a decimal text
        single,   // a single-precision number, as its shortest decimal text
        real      // a double-precision number, as its shortest decimal text
    };
    std::string name;  // as the input names it (a result table may prefix it: keptnames)
    std::string unit;  // as the input gives it (empty: none)
    std::string ucd;   // as the input gives it (empty: none)
    kind type = kind::real;
    std::uint32_t width = 0;  // a text: the bytes the input's column holds (0: not fixed)
};

// The value of a kept number column as the result tables write it: the text without the
// blanks at its ends and a leading "+"; empty (no value) when that is not one number of the
// column's type (an integer of 64 bits; a decimal number, "nan" or "inf").
std::string_view keptnumbertext(std::string_view value, keptcolumn::kind type);

// Which of an input table's other columns a result table carries (--keep-columns).
struct keepchoice {
    enum class mode : unsigned char {
        none,  // no column
        all,   // every column that no quantity is read from
        list   // the columns named, in the order of the table
    };
    mode how = mode::none;
    std::vector<std::string> names;  // list: the columns' names (any case)
};

// The --keep-columns text "none", "all" or "NAME,NAME,..." as a choice; false with error
// set when it is empty or a list holds an empty name.
bool keepchoiceof(std::string_view text, keepchoice& choice, std::string& error);

// The columns of a table that a choice keeps.
//
// Given:     names     the table's column names, in order
//            used      whether a quantity is read from each column (columnmapping::used)
//            keepable  whether the reader can give each column's values (one value per row of
//                      a type keptcolumn holds)
//            choice    the choice
//            what      the table, for the messages ("FITS table \"x.fits\"")
// Returned:  the columns kept, in the table's order: for all, every keepable column not
//            used; for a list, the columns named (used ones too). False with error set
//            (naming the column and the columns the table has) when a name of the list is
//            not a column of the table, or names a column that cannot be kept.
bool keptcolumnsof(const std::vector<std::string>& names, const std::vector<bool>& used,
                   const std::vector<bool>& keepable, const keepchoice& choice,
                   const std::string& what, std::vector<std::size_t>& kept, std::string& error);

// The names under which a result table writes kept columns: a name that equals a result
// column's (or an earlier kept column's) in any case gets "in_" before it, as many times as
// it takes to be unique.
void keptnames(const std::vector<std::string>& resultnames, std::vector<keptcolumn>& kept);

// Reads the stars of a table one by one as the fields of a star-file line.
class tablereader {
  public:
    virtual ~tablereader() = default;

    // The next star as the system's star-file fields (1 is the name, then the columns in
    // the order of the system's star files). Numbers are the shortest decimal texts of the
    // stored values; a null (FITS TNULL or NaN, a VOTable null, an empty text field) and a
    // quantity without a column are empty fields. False at the end of the table and on an
    // error (error() then says what went wrong, naming the file).
    virtual bool next(row& fields) = 0;

    // A reader that can hand out its rows in chunks says so; the run then takes chunks
    // with nextchunk() and turns their rows into fields with decode() on its reducing
    // threads, instead of calling next().
    virtual bool chunked() const { return false; }
    // The next rows; nullptr at the end of the table and on an error (error() set).
    virtual std::unique_ptr<tablechunk> nextchunk() { return nullptr; }
    // Row k of a chunk as next() would give it. Thread-safe.
    virtual void decode(const tablechunk& chunk, std::size_t k, row& fields) const {
        (void)chunk, (void)k, (void)fields;
    }
    // The rows of a chunk appended to `data` as star-file lines, each the fields decode()
    // gives joined by appendtableline. Thread-safe.
    virtual void appendlines(const tablechunk& chunk, std::vector<char>& data) const;
    // Row k of a chunk appended as the line appendlines() gives for it. Thread-safe.
    virtual void appendline(const tablechunk& chunk, std::size_t k, std::vector<char>& data) const;

    // A reader that can hand over the numbers of its typed columns already read says so.
    virtual bool readsnumbers() const { return false; }
    // Row k of a chunk as the fields that splitfields cuts from the line appendline() gives,
    // except the fields in `wanted` (bit f - 1 for field f) that hold a number column's
    // value: those are left empty and their value is in `numbers` (mask set), exactly as
    // readnumericfield reads the field's text (for the fields also in `single`, the kind
    // and single-precision value exactly, number as readsinglevalue leaves it). A field without a
    // value (a null, or a value that is not finite) is an empty text and not in the mask. False,
    // with the fields undefined, when the line's fields cannot be told apart without cutting it (a
    // text holding a double quote, or a name holding a comma, which the line quotes): the
    // row must then be read from its line. Thread-safe.
    virtual bool readrow(const tablechunk& chunk, std::size_t k, std::uint32_t wanted,
                         std::uint32_t single, row& fields, fieldnumbers& numbers) const {
        (void)chunk, (void)k, (void)wanted, (void)single, (void)fields, (void)numbers;
        return false;
    }

    // The input's other columns for the result table. A reader whose rows have other
    // columns than those its quantities are read from chooses the ones to keep before its
    // first row is read (none are kept unless it is called); false with error set, naming
    // the column, when the choice names a column that is not in the table or cannot be kept.
    // A reader of no such columns (a comma-separated star file) keeps none and takes any
    // choice but a list.
    virtual bool keepcolumns(const keepchoice& choice, std::string& error) {
        if (choice.how != keepchoice::mode::list) return true;
        error = "--keep-columns: the input has no columns by name to keep";
        return false;
    }
    // The columns kept (keepcolumns), in the table's order.
    const std::vector<keptcolumn>& keptcolumns() const { return kept_; }
    // Appends the values of the kept columns of a row to `values`, one text each (empty: no
    // value): of row k of a chunk, or for chunk null of the row next() gave last.
    // Thread-safe for chunks.
    virtual void keptvalues(const tablechunk* chunk, std::size_t k,
                            std::vector<std::string>& values) const {
        (void)chunk, (void)k;
        values.resize(values.size() + kept_.size());
    }

    // Empty, or the reason the table could not be read further.
    const std::string& error() const { return error_; }

    // Lines saying which column feeds which quantity, for the Messages box.
    const std::vector<std::string>& mappingmessages() const { return messages_; }

    // Progress: how much of total has been read (bytes or rows; total 0 when unknown).
    std::uint64_t done() const { return done_; }
    std::uint64_t total() const { return total_; }
    // Stars delivered so far.
    std::uint64_t rowsread() const { return rows_; }
    // Rows of the table when they are known before reading (0 otherwise).
    virtual std::uint64_t rowstotal() const { return 0; }

    // The file the reader has opened (device and inode; known false when it cannot be
    // told): the output of a run must not be this file.
    const fileid& identity() const { return id_; }

  protected:
    // Takes the file open at fd (named path in messages) as the one this reader reads:
    // its status into st and its device and inode into id_. False, with error naming the
    // file and the reason, when its status cannot be read.
    bool takefile(int fd, const std::string& path, struct stat& st, std::string& error);
    // Chooses the kept columns for keepcolumns(): keptcolumnsof, and a line for the
    // messages naming the columns kept and, for all, those that cannot be kept. False with
    // error set as keptcolumnsof.
    bool choosekept(const std::vector<std::string>& names, const std::vector<bool>& used,
                    const std::vector<bool>& keepable, const keepchoice& choice,
                    const std::string& what, std::vector<std::size_t>& kept, std::string& error);

    fileid id_;
    std::string error_;
    std::vector<std::string> messages_;
    std::vector<keptcolumn> kept_;  // keepcolumns()
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t rows_ = 0;
};

// A reader that tells how large the records its rows come from are.
class recordsizes {
  public:
    virtual ~recordsizes() = default;
    // The bytes of the file that the row last given by next() was read from: a FITS row
    // (NAXIS1), a VOTable TR element or binary record, a line of text. For the rows of a
    // chunk, the bytes of each of its records (a FITS table's rows are all as wide).
    virtual std::uint64_t recordbytes() const = 0;
};

// Appends the fields of a table row to `data` as a star-file line ended by LF: the fields
// joined by commas, and a blank before a name that opens with "#", so that the star is not
// read as a comment line.
void appendtableline(const row& fields, std::vector<char>& data);

// The optional table input and output of a file run (both owned by the caller).
struct tableio {
    tablereader* reader = nullptr;  // stars from a table instead of the star file's lines
    tablewriter* writer = nullptr;  // result lines into a table instead of the result file
    // A star file open at its start that the run reads instead of opening the input file
    // (the bytes of a gzip-compressed star file, uncompressed; the caller closes it after
    // the run); -1: none. inputid is the identity of the file it was read from, which the
    // output is never.
    int inputfd = -1;
    fileid inputid{};
};

// A result field as a number: NaN for "NA", for an empty field and for any text that is
// not a number.
double resultnumber(std::string_view field);

// A text with the bytes that are not UTF-8 (asciionly: not ASCII) replaced by "?", into
// `out` (replaced).
void validtext(std::string_view text, bool asciionly, std::string& out);

// The bit mask of the warnings named in a warnings text (bit n for warning text n).
std::uint32_t warningbits(std::string_view text, const std::vector<std::string>& warningtexts);

// An unsigned integer of 2, 4 or 8 bytes with its bytes turned between the machine's order
// and the most-significant-first order of FITS (the same turn either way).
template <class U>
U bigendianbits(U v) {
    static_assert(std::is_unsigned_v<U> && (sizeof(U) == 2 || sizeof(U) == 4 || sizeof(U) == 8));
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof(U) == 2) return __builtin_bswap16(v);
        if constexpr (sizeof(U) == 4) return __builtin_bswap32(v);
        if constexpr (sizeof(U) == 8) return __builtin_bswap64(v);
    }
    return v;
}

// The layout of a binary table's result rows: one column per field of the result line,
// then the warning bits. A row holds numbers as big-endian IEEE doubles (NaN for no
// value), texts in UTF-8 padded with NULs to their column's width, and the warning bits
// as a big-endian 32-bit integer.
struct binarylayout {
    enum class kind : unsigned char { number, text, region, warnings };
    std::vector<kind> kinds;            // of each field column
    std::vector<std::uint32_t> widths;  // bytes of each field column (8 for a number)
    const std::vector<std::string>* warningtexts = nullptr;  // bit n: warning text n
    std::size_t rowbytes() const;
};

// The number a fixed-point field of a result line stands for: the field
// putfixedna(value, w, decimals) writes read back as resultnumber reads it (the nearest
// double to its decimal text; NaN for "NA").
double fixednavalue(float value, int decimals);
// The same for the field appendfixedna(value, w, decimals) writes for a double.
double fixednavalue(double value, int decimals);
// fixednavalue by way of the field's text (any value; float or double).
template <class T>
double fixednavaluetext(T value, int decimals);

// Makes the rows of a binary result table, one field after the other in the order of the
// result line's fields, with the values the fields' texts would give: a number as
// resultnumber reads its text, a text as its field's text (fieldtext) without the
// blanks at its ends and with the bytes that are not UTF-8 replaced (validtext; a region "NA"
// empty), the warning bits as warningbits reads the warnings text. A text longer than its
// column widens the column (its width doubled until the text fits) and pads the rows made
// before. The field calls match those of linefields (common/numbers.h), so
// one template writes a system's result line and its table row.
class binaryrow {
  public:
    // Starts a run of rows written from the start of `rows`, with the given layout. The
    // bytes `rows` holds are reused as room and it is never shortened: the rows made are
    // its first count() * layout().rowbytes() bytes.
    void start(const binarylayout& layout, std::string& rows);
    // Starts a row.
    void begin() {
        row_ = end_;
        end_ += rowbytes_;
        if (end_ > rows_->size()) rows_->resize(std::max(end_, 2 * rows_->size()));
        at_ = 0;
        column_ = 0;
        bits_ = 0;
        needsline_ = false;
    }
    // The field appendfixedna(value, width, decimals) writes, for a float or a double.
    template <class T>
    void number(T value, int width, int decimals) {
        static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
        if (column_ < layout_.kinds.size() &&
            layout_.kinds[column_] == binarylayout::kind::number) {
            putnumber(fixednavalue(value, decimals));
        } else {
            numbertext(value, width, decimals);
        }
    }
    void numbers(std::initializer_list<fixedfield> fields) {
        for (const fixedfield& f : fields) number(f.value, f.width, f.decimals);
    }
    // A field as the line holds it (a number column reads it as resultnumber does).
    void text(std::string_view field);
    // A field made of two texts one after the other.
    void text(std::string_view first, std::string_view second);
    // An empty field, and the field "NA".
    void empty();
    void na();
    // Completes the row: the columns without a field are empty (NaN, NULs). False, with
    // the row taken away, when a text field holds a comma or a CR, or opens with a double
    // quote, where the line's fields are cut otherwise: the row must be made from the line.
    bool end();
    // A whole row from a result line (without its line end), the fields cut as splitline
    // cuts them (common/linesplit.h).
    void line(std::string_view csvline);
    // Rows made since start(), and their layout (wider than the one given when a text
    // widened a column).
    std::size_t count() const { return count_; }
    const binarylayout& layout() const { return layout_; }

  private:
    void putnumber(double value) {
        const std::uint64_t bits = bigendianbits(std::bit_cast<std::uint64_t>(value));
        std::memcpy(rows_->data() + row_ + at_, &bits, 8);
        at_ += 8;
        ++column_;
    }
    template <class T>
    void numbertext(T value, int width, int decimals);
    void puttext(std::string_view text);
    void widen(std::size_t column, std::size_t length);

    binarylayout layout_;
    std::string* rows_ = nullptr;
    std::size_t row_ = 0;     // offset of the row being made
    std::size_t end_ = 0;     // offset after it
    std::size_t at_ = 0;      // offset of the next column within the row
    std::size_t column_ = 0;  // next column
    std::size_t count_ = 0;
    std::size_t rowbytes_ = 0;
    std::uint32_t bits_ = 0;  // warning bits of the row being made
    std::string scratch_, joined_;
    std::string spare_;  // the rows' buffer before the last widening, reused as room
    bool needsline_ = false;
};

inline double fixednavalue(float value, int decimals) {
    if (decimals >= 0 && decimals <= 4) {
        // The usual field, at most four digits either side of the point, as putfixedna
        // rounds it: the scaled value is exact in a double (24 + 14 bits) and rounded to an
        // integer n, ties to even. (NaN and infinities fail the test.)
        const double scaled = static_cast<double>(value) * fixedfields::powers[decimals];
        const double magnitude = scaled < 0.0 ? -scaled : scaled;
        double x = 0.0;
        constexpr double two52 = 4503599627370496.0;
        if (magnitude < 1e8 &&
            fixedfields::decimalvalue(static_cast<std::uint32_t>((magnitude + two52) - two52),
                                      decimals, scaled < 0.0, x))
            return x;
    }
    return fixednavaluetext(value, decimals);
}

inline double fixednavalue(double value, int decimals) {
    if (decimals >= 0 && decimals <= 4) {
        // The exact product value 10^d is p + e (e exact, by a fused multiply-add); the
        // text rounds it to an integer n, ties to even. p rounded to the nearest integer n0
        // leaves r = |p| - n0 exactly, a multiple of the unit of p: below 2^52, either
        // |r| < 1/2, and then |r + e| < 1/2 too (|e| is at most half a unit), or p lies
        // halfway, and e decides the side (none: the tie, which n0 takes to even).
        const double p = value * fixedfields::powers[decimals];
        const double magnitude = p < 0.0 ? -p : p;
        if (magnitude < 1e8) {
            const double e = std::fma(value, fixedfields::powers[decimals], -p);
            const double towards = p < 0.0 ? -e : e;  // e on the side of the magnitude
            constexpr double two52 = 4503599627370496.0;
            double rounded = (magnitude + two52) - two52;
            const double r = magnitude - rounded;
            if ((r == 0.5 || r == -0.5) && towards != 0.0) {
                rounded = towards > 0.0 ? magnitude + 0.5 : magnitude - 0.5;
            }
            double x = 0.0;
            if (fixedfields::decimalvalue(static_cast<std::uint32_t>(rounded), decimals, p < 0.0,
                                          x))
                return x;
        }
    }
    return fixednavaluetext(value, decimals);
}
// Copies rows of one layout into another whose text columns are at least as wide,
// padding the texts with NULs; `out` has room for the rows.
void padrows(std::string_view rows, std::size_t count, const binarylayout& from,
             const binarylayout& to, char* out);

// Writes a run's result lines as a typed table, streaming: memory stays flat. A writer
// writes into an output (common/outputfile.h) that it is attached to: one its caller
// opened (a file run opens, commits or abandons its output itself), or its own
// (opentablewriter), which finish() commits and which is abandoned when the writer is
// destroyed unfinished.
class tablewriter {
  public:
    virtual ~tablewriter();
    // Attaches the writer to an output opened by the caller, who commits it after
    // finish(). False with error() set when the output cannot hold the format (a FITS
    // table needs a file it can read back).
    bool attach(outputfile& output);
    // Attaches the writer to an output of its own (opentablewriter), which finish()
    // commits and which is abandoned when the writer is destroyed unfinished. False with
    // error() set when the output cannot hold the format.
    bool adopt(std::unique_ptr<outputfile> output);
    bool attached() const { return out_ != nullptr; }
    // The CSV header line of the run (without its line end). False with error() set when
    // the file cannot be written.
    virtual bool begin(std::string_view csvheader) = 0;
    // One result line exactly as the CSV file would hold it, without CR LF.
    virtual bool write(std::string_view csvline) = 0;
    // Completes the table (and commits the writer's own output); false when that fails.
    bool finish();

    // A writer whose rows can be made on the reducing threads says so (a binary table);
    // the run then has each finished block made into rows on a worker, either straight
    // from the reduced stars' values (runsystem::reducerow) or from the block's result
    // lines (encode()), and hands the rows to writeencoded() in input order, instead of
    // giving each line to write().
    virtual bool encodes() const { return false; }
    // Sets up the row layout for the CSV header line of the run without writing anything;
    // begin() may follow at any time. Called before any worker starts.
    virtual void prepare(std::string_view csvheader) { (void)csvheader; }
    // The layout of the rows written so far (columns only widen); false before prepare()
    // or begin(). Thread-safe.
    virtual bool rowlayout(binarylayout& layout) const {
        (void)layout;
        return false;
    }
    // Writes rows made with binaryrow for `layout` (whose text columns may be wider or
    // narrower than the file's: the file's columns widen, the rows are padded). False with
    // error() set when the file cannot be written.
    virtual bool writeencoded(std::string_view rows, std::size_t count,
                              const binarylayout& layout) {
        (void)rows, (void)count, (void)layout;
        return false;
    }
    // The input's columns that the table carries after the result columns (under the names
    // keptnames gives); called before begin(). A writer that cannot carry them says false.
    virtual bool keepcolumns(const std::vector<keptcolumn>& columns) {
        kept_ = columns;
        return true;
    }
    // The values of the kept columns of the rows that the write() and writeencoded() calls
    // that follow give, row after row, keptcolumns().size() texts each (as
    // tablereader::keptvalues gives them); the run sets it before the rows of each block.
    void keptrows(const std::string* values) { keptnext_ = values; }
    const std::vector<keptcolumn>& keptcolumns() const { return kept_; }
    const std::string& error() const { return error_; }
    // True once begin() has been called.
    bool started() const { return started_; }

  protected:
    // What attach() checks of the output: true when the writer can write into it.
    virtual bool accepts(const outputfile& output) {
        (void)output;
        return true;
    }
    // Completes the table in the output; false with error_ set when that fails.
    virtual bool complete() = 0;
    // The output's name, for messages.
    const std::string& outputname() const;
    // Writes all bytes to the output at its position; false with error_ set.
    bool put(std::string_view bytes);

    // The kept values of the next `rows` rows (nullptr when no column is kept).
    const std::string* takekept(std::size_t rows) {
        if (kept_.empty() || !keptnext_) return nullptr;
        const std::string* values = keptnext_;
        keptnext_ += rows * kept_.size();
        return values;
    }

    std::string error_;
    bool started_ = false;
    outputfile* out_ = nullptr;
    std::vector<keptcolumn> kept_;  // keepcolumns()
    const std::string* keptnext_ = nullptr;

  private:
    std::unique_ptr<outputfile> own_;
    bool finished_ = false;
};

}  // namespace quorvel
