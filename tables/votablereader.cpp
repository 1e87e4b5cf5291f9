// VOTables read through expat: the first TABLE of the document, in its TABLEDATA, BINARY
// or BINARY2 serialisation, parsed as the file is read, so that memory stays flat.
#include <expat.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

#include "common/numbers.h"
#include "common/outputfile.h"
#include "tables/votable.h"

namespace quorvel {

namespace {

// One FIELD of the table. Its place in fields_ is also its place in cells_, in the column mapping,
// among the TDs of a TR and among the null flags of a BINARY2 record.
struct vofield {
    std::string name;
    std::string unit;  // the FIELD's unit (empty: none)
    std::string ucd;   // the FIELD's UCD (empty: none)
    std::string datatype;
    std::string null;          // VALUES null="..." (empty: none)
    std::size_t elemsize = 1;  // bytes of one element (bits: 0)
    std::uint64_t count = 1;   // elements (fixed arrays)
    bool variable = false;     // count prefix in the stream
    std::string arraysize;     // as the FIELD gives it
    bool badsize = false;      // arraysize is not a size (or overflows 64 bits)
};

// The bytes of count elements of a field in a binary stream; false when they overflow.
bool streambytes(const vofield& f, std::uint64_t count, std::uint64_t& bytes) {
    // Bits are packed eight to a byte, the last byte perhaps partly used: 9 bits give 1 + 1 = 2
    // bytes. Adding 7 before dividing could overflow for a count near the 64-bit limit.
    if (f.elemsize == 0) {
        bytes = count / 8 + (count % 8 != 0);
        return true;
    }
    return !__builtin_mul_overflow(count, static_cast<std::uint64_t>(f.elemsize), &bytes);
}

// Reads a field's arraysize into its count (votablearraysize); badsize when it is not a size.
void readarraysize(vofield& f) {
    // After a failure count may hold a partial product, which is why keepcolumns() and the check
    // at BINARY test badsize before they use it.
    f.badsize = !votablearraysize(f.arraysize, f.count, f.variable);
}

// The bytes of one element in a binary stream. The 0 of "bit" makes streambytes() count packed
// bits, and 1000, larger than any real size here, marks an unknown datatype, which is refused once
// a BINARY or BINARY2 element begins; TABLEDATA needs no sizes.
std::size_t elementsize(const std::string& datatype) {
    static constexpr std::pair<const char*, std::size_t> sizes[] = {
        {"boolean", 1}, {"bit", 0},    {"unsignedByte", 1}, {"short", 2},
        {"int", 4},     {"long", 8},   {"char", 1},         {"unicodeChar", 2},
        {"float", 4},   {"double", 8}, {"floatComplex", 8}, {"doubleComplex", 16}};
    for (const auto& [name, size] : sizes) {
        if (datatype == name) return size;
    }
    return 1000;  // not a VOTable type
}

// The first byte is the highest: 01 02 gives 1 * 256 + 2 = 258. n is at most 8, or the first bytes
// would be shifted out. The result is unsigned; value() casts it to the width of a signed type to
// get the sign back.
std::uint64_t bigendian(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < n; ++k) v = (v << 8) | p[k];
    return v;
}

// Takes codes up to 0xFFFF, what two bytes can hold, so three bytes of UTF-8 are the most it
// appends. For 0xE9 the upper bits give 0xC0 | 3 = 0xC3 and the lower six 0x80 | 0x29 = 0xA9.
void appendutf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Turns expat's callbacks into rows. pump() feeds a piece of the file to the parser, which calls
// start(), text() and end() before it returns; these gather fields_, map the columns at DATA, and
// put finished rows on rows_ready_, from which next() takes them. Failures inside a callback reach
// the caller through error_, set by stop(). The calls go in the order open(), keepcolumns() if
// columns are to be kept, then next() until it returns false.
class votablereader : public tablereader, public recordsizes {
  public:
    ~votablereader() override {
        // open() can fail before the parser is made, so both members are tested.
        if (parser_) XML_ParserFree(parser_);
        if (fd_ >= 0) ::close(fd_);
    }

    // Reads the document open at fd (named path) up to the data of its first TABLE, the
    // mapping of its columns recorded in *choice (nullptr: not wanted).
    bool open(int fd, const std::string& path, tablesystem system, const std::string& columnsoption,
              std::string& error, columnchoice* choice) {
        path_ = path;
        system_ = system;
        columnsoption_ = columnsoption;
        // Taken over before anything can fail, so that the destructor closes the file in any case.
        fd_ = fd;
        struct stat st {};
        if (!takefile(fd_, path, st, error)) return false;
        // For a pipe no size is set here; the checks of record and value sizes against the file
        // apply when total_ is above 0.
        if (S_ISREG(st.st_mode)) total_ = static_cast<std::uint64_t>(st.st_size);
        parser_ = XML_ParserCreate(nullptr);
        // The callbacks are static functions; this pointer is what they get as self.
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &votablereader::onstart, &votablereader::onend);
        XML_SetCharacterDataHandler(parser_, &votablereader::ontext);
        // A VOTable needs no entities of its own: a declared one could make a text any
        // number of times longer than the file.
        XML_SetEntityDeclHandler(parser_, &votablereader::onentity);
        // Everything up to the data: the fields and the column mapping (recorded in the
        // caller's choice, which is not kept past the opening).
        choice_ = choice;
        while (!mapped_ && error_.empty() && !finished_) pump();
        // The pointer is the caller's and may not outlive the call, while mapnow() is reached
        // through callbacks that can run later.
        choice_ = nullptr;
        // pump() reached the end of a well-formed document without meeting a TABLE, which is no
        // error to the parser.
        if (error_.empty() && !mapped_) {
            error_ = "VOTable \"" + path + "\" holds no TABLE";
        }
        if (!error_.empty()) {
            error = error_;
            return false;
        }
        return true;
    }

    bool next(row& fields) override {
        // From the first row on the choice is settled: if keepcolumns() was not called, no columns
        // are kept, and rows parsed from now on need not hold all their values.
        keepdecided_ = true;
        while (rows_ready_.empty() && error_.empty() && !finished_) pump();
        // An error goes before rows that were parsed ahead of it in the same piece: they are not
        // given out.
        if (!error_.empty() || rows_ready_.empty()) return false;
        fields = std::move(rows_ready_.front().fields);
        keptrow_.clear();
        if (!keptindex_.empty()) {
            // A row read before the columns were chosen holds all its values.
            std::vector<std::string>& values = rows_ready_.front().values;
            if (rows_ready_.front().whole) {
                for (const std::size_t c : keptindex_) keptrow_.push_back(std::move(values[c]));
            } else {
                keptrow_.swap(values);
            }
            // Gives keptrow_ one entry for each kept column, whatever the row held.
            keptrow_.resize(keptindex_.size());
        }
        lastrecord_ = rows_ready_.front().bytes;
        rows_ready_.pop_front();
        ++rows_;
        return true;
    }

    std::uint64_t recordbytes() const override { return lastrecord_; }

    // The FIELDs that hold one value per row can be kept: texts (char, unicodeChar, of any
    // arraysize), boolean as T or F, integers, float and double; their units and UCDs are
    // the FIELD's. Their values are gathered with those of the quantities.
    bool keepcolumns(const keepchoice& choice, std::string& error) override {
        // Emptied first, so that a failed choice leaves no kept columns behind.
        kept_.clear();
        keptindex_.clear();
        std::vector<std::string> names;
        std::vector<bool> keepable(fields_.size(), false);
        std::vector<keptcolumn> all(fields_.size());
        for (std::size_t c = 0; c < fields_.size(); ++c) {
            const vofield& f = fields_[c];
            names.push_back(f.name);
            keptcolumn& k = all[c];
            k.name = f.name;
            k.unit = f.unit;
            k.ucd = f.ucd;
            // A number or boolean is kept when the FIELD holds a single one: arraysize "1" or none
            // passes, "2" and "*" do not.
            const bool one = !f.badsize && !f.variable && f.count == 1;
            if (f.datatype == "char" || f.datatype == "unicodeChar") {
                // An "x" means several dimensions, thus a list of texts instead of one.
                if (f.badsize || f.arraysize.find('x') != std::string::npos) continue;
                k.type = keptcolumn::kind::text;
                // The width is in bytes of UTF-8, where appendutf8() makes up to 3 of one
                // unicodeChar: arraysize "10" gives 30. Below 2^20 elements the product fits in 32
                // bits; for longer or variable texts the width keeps its default.
                if (!f.variable && f.count < (1u << 20))
                    k.width = static_cast<std::uint32_t>(f.count * (f.datatype == "char" ? 1 : 3));
            } else if (one && f.datatype == "boolean") {
                k.type = keptcolumn::kind::text;
                k.width = 1;
            } else if (one && (f.datatype == "unsignedByte" || f.datatype == "short" ||
                               f.datatype == "int" || f.datatype == "long")) {
                k.type = keptcolumn::kind::integer;
            } else if (one && f.datatype == "float") {
                k.type = keptcolumn::kind::single;
            } else if (one && f.datatype == "double") {
                k.type = keptcolumn::kind::real;
            } else {
                // Bits, complex numbers, arrays and unknown datatypes stay marked as not keepable,
                // yet their names remain in the list, so that its indices match fields_.
                continue;
            }
            keepable[c] = true;
        }
        std::vector<std::size_t> chosen;
        if (!choosekept(names, map_.used, keepable, choice, "VOTable \"" + path_ + "\"", chosen,
                        error))
            return false;
        // The same choice as keptindex_, by column, so that gathered() needs no search for each
        // cell.
        keepcell_.assign(fields_.size(), false);
        for (const std::size_t c : chosen) {
            kept_.push_back(all[c]);
            keptindex_.push_back(c);
            keepcell_[c] = true;
        }
        // Rows already waiting in rows_ready_ hold all their values and are marked whole; those
        // parsed after this hold the kept ones alone.
        keepdecided_ = true;
        return true;
    }

    void keptvalues(const tablechunk* chunk, std::size_t k,
                    std::vector<std::string>& out) const override {
        (void)chunk, (void)k;
        out.insert(out.end(), keptrow_.begin(), keptrow_.end());
    }

  private:
    // Whether the values of column c are gathered for a row: a quantity's column, a kept
    // column, and before the kept columns are chosen any column.
    bool gathered(std::size_t c) const {
        // keepcell_ is empty when keepcolumns() was not called, hence the test of its size.
        return map_.used[c] || !keepdecided_ || (c < keepcell_.size() && keepcell_[c]);
    }

    // The values a row keeps: before the columns are chosen all of them (whole), then those
    // of the kept columns.
    void keepvalues(std::vector<std::string>& values, bool& whole) const {
        whole = !keepdecided_;
        if (whole) {
            // A copy: cells_ must keep its size and is filled again for the next row.
            values = cells_;
            return;
        }
        for (const std::size_t c : keptindex_) values.push_back(cells_[c]);
    }

    // Feeds the next piece of the file to the parser.
    void pump() {
        // The end of TABLE has stopped the parser for good, so it must not be fed again; what
        // follows the first TABLE is not read.
        if (tabledone_) {
            finished_ = true;
            return;
        }
        buffer_.resize(1 << 16);
        std::size_t got = 0;
        // A pipe may give less than was asked for. Reading on until the buffer is full or read()
        // returns 0 makes a short buffer a sure sign of the end of the file.
        while (got < buffer_.size()) {
            const ssize_t r = ::read(fd_, buffer_.data() + got, buffer_.size() - got);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                error_ = "Cannot read \"" + path_ + "\": " + std::strerror(errno);
                return;
            }
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
        }
        done_ += got;
        // A file of exactly 65536 bytes fills the first buffer, so its end is seen at the next
        // call, which passes 0 bytes with the final flag set.
        const bool last = got < buffer_.size();
        const XML_Status s =
            XML_Parse(parser_, buffer_.data(), static_cast<int>(got), last ? 1 : 0);
        // The parser also reports an error when a callback has stopped it. Then error_ or
        // tabledone_ is already set, and this message would hide the real reason or turn a normal
        // end into a failure.
        if (s == XML_STATUS_ERROR && error_.empty() && !tabledone_) {
            error_ = "VOTable \"" + path_ + "\" is not well-formed XML at line " +
                     std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " +
                     XML_ErrorString(XML_GetErrorCode(parser_));
            if (XML_GetErrorCode(parser_) == XML_ERROR_NO_ELEMENTS ||
                XML_GetErrorCode(parser_) == XML_ERROR_UNCLOSED_TOKEN)
                error_ += " (the file ends too early: truncated?)";
            return;
        }
        if (!error_.empty()) return;
        if (last && !tabledone_) {
            if (intable_) error_ = "VOTable \"" + path_ + "\" ends inside its TABLE (truncated?)";
            finished_ = true;
        }
    }

    static std::string attribute(const XML_Char** atts, const char* name) {
        // expat gives names and values in turn, ended by a null pointer. A missing attribute and
        // an empty one both come out as an empty text.
        for (int k = 0; atts[k]; k += 2) {
            if (std::strcmp(atts[k], name) == 0) return atts[k + 1];
        }
        return {};
    }

    // The element name without a namespace prefix.
    static std::string_view local(const XML_Char* name) {
        std::string_view n(name);
        // "vot:TABLE" loses its first 4 characters and becomes "TABLE". The view points into
        // expat's own name, so it must not be kept after the callback.
        if (const auto colon = n.rfind(':'); colon != std::string_view::npos)
            n.remove_prefix(colon + 1);
        return n;
    }

    // The first message stays, since expat may still make a few callbacks after it is stopped and
    // these could fail in turn. XML_FALSE means that parsing cannot be resumed.
    void stop(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        XML_StopParser(parser_, XML_FALSE);
    }

    static void onstart(void* self, const XML_Char* name, const XML_Char** atts) {
        static_cast<votablereader*>(self)->start(local(name), atts);
    }
    static void onend(void* self, const XML_Char* name) {
        static_cast<votablereader*>(self)->end(local(name));
    }
    static void ontext(void* self, const XML_Char* text, int length) {
        // The text has no terminating zero, so its length must be passed on.
        static_cast<votablereader*>(self)->text(
            std::string_view(text, static_cast<std::size_t>(length)));
    }
    static void onentity(void* self, const XML_Char* name, int, const XML_Char*, int,
                         const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        auto* r = static_cast<votablereader*>(self);
        r->stop("VOTable \"" + r->path_ + "\" declares the XML entity \"" + name +
                "\", which is not read (a VOTable needs none)");
    }

    void start(std::string_view name, const XML_Char** atts) {
        if (tabledone_) return;
        // Up to the first TABLE nothing matters but its start.
        if (!intable_) {
            if (name == "TABLE") intable_ = true;
            return;
        }
        if (name == "TABLE") {
            // Counted so that the end of an inner TABLE is not taken for the end of the outer one.
            ++nestedtables_;
        } else if (name == "FIELD" && !indata_) {
            // A FIELD inside DATA is ignored: the mapping and cells_ are sized by then.
            vofield f;
            f.name = attribute(atts, "name");
            if (f.name.empty()) f.name = attribute(atts, "ID");
            f.datatype = attribute(atts, "datatype");
            f.unit = attribute(atts, "unit");
            f.ucd = attribute(atts, "ucd");
            f.elemsize = elementsize(f.datatype);
            f.arraysize = attribute(atts, "arraysize");
            // Without an arraysize the defaults stand: one element, not variable.
            if (!f.arraysize.empty()) readarraysize(f);
            fields_.push_back(std::move(f));
            infield_ = true;
        } else if (name == "VALUES" && infield_) {
            // infield_ keeps this to the FIELD being read, as a PARAM can have VALUES of its own.
            fields_.back().null = attribute(atts, "null");
        } else if (name == "DATA") {
            indata_ = true;
            // The FIELDs are complete once DATA begins, and the columns must be mapped before the
            // first row.
            mapnow();
        } else if (name == "TR" && indata_) {
            // A TR with fewer TDs than FIELDs then leaves the missing cells empty instead of
            // holding the row before.
            for (auto& c : cells_) c.clear();
            column_ = 0;
            recordstart_ = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_));
        } else if (name == "TD" && indata_) {
            collecting_ = true;
            textbuffer_.clear();
        } else if ((name == "BINARY" || name == "BINARY2") && indata_) {
            binary2_ = name == "BINARY2";
            // The fixed part of a record, checked against the file before any is read.
            std::uint64_t fixed = 0;
            for (const auto& f : fields_) {
                if (f.elemsize == 1000) {
                    stop("VOTable \"" + path_ + "\": FIELD \"" + f.name +
                         "\" has the unknown datatype \"" + f.datatype + "\"");
                    return;
                }
                std::uint64_t bytes = 0;
                // Only fixed sizes enter the sum; a variable value is checked in decoderows(),
                // when its count is read from the stream.
                if (f.badsize || (!f.variable && (!streambytes(f, f.count, bytes) ||
                                                  __builtin_add_overflow(fixed, bytes, &fixed)))) {
                    stop("VOTable \"" + path_ + "\": FIELD \"" + f.name + "\" has arraysize=\"" +
                         f.arraysize + "\", which is not a size its " + std::string(name) +
                         " serialisation can hold");
                    return;
                }
            }
            // Base64 takes more bytes than it decodes to, so a record larger than the file cannot
            // come out of it. Two FIELDs of 1000000 chars in a file of 5000 bytes stop here,
            // before any memory is set aside for them.
            if (total_ > 0 && fixed > total_) {
                stop("VOTable \"" + path_ + "\": its FIELDs give records of " +
                     std::to_string(fixed) + " bytes, more than the whole file holds (" +
                     std::to_string(total_) + " bytes)");
                return;
            }
            // Set after the checks have passed: decoderows() relies on known datatypes and on
            // fixed sizes that do not overflow.
            binaryready_ = true;
        } else if (name == "STREAM" && indata_) {
            if (!binaryready_) {
                stop("VOTable \"" + path_ + "\": a STREAM outside BINARY and BINARY2 is not read");
            } else if (!attribute(atts, "href").empty()) {
                stop("VOTable \"" + path_ +
                     "\": its data lie in another file (STREAM href), which is not read");
            } else if (attribute(atts, "encoding") != "base64") {
                // A STREAM without an encoding is refused too, since attribute() gives an empty
                // text for it.
                stop("VOTable \"" + path_ + "\": a STREAM encoded as \"" +
                     attribute(atts, "encoding") + "\" is not read (base64 is)");
            } else {
                streaming_ = true;
            }
        } else if (name == "FITS" && indata_) {
            stop("VOTable \"" + path_ +
                 "\": the FITS serialisation of its data is not read (TABLEDATA, BINARY and "
                 "BINARY2 are)");
        }
    }

    void end(std::string_view name) {
        if (tabledone_ || !intable_) return;
        if (name == "TABLE") {
            if (nestedtables_ > 0) {
                --nestedtables_;
                return;
            }
            // A TABLE without DATA is mapped here, so that open() accepts it as a table without
            // rows.
            mapnow();
            if (streaming_ || binaryleft_) checkbinaryend();
            // Set before the parser is stopped, so that pump() takes the error status that follows
            // for the end of the table.
            tabledone_ = true;
            XML_StopParser(parser_, XML_FALSE);
        } else if (name == "FIELD") {
            infield_ = false;
        } else if (name == "TD" && collecting_) {
            collecting_ = false;
            // TDs beyond the last FIELD are dropped.
            if (column_ < cells_.size() && gathered(column_)) {
                const vofield& f = fields_[column_];
                std::string_view t = trimmed(textbuffer_);
                // Compared as text: null="-99" matches "-99" but not "-99.0".
                if (!f.null.empty() && t == f.null) {
                    cells_[column_].clear();
                } else if (f.datatype == "float" && !t.empty()) {
                    // The stored value is single precision: its shortest text.
                    const auto v = parsenumber(t);
                    // A text that is not a number is passed on as it stands.
                    cells_[column_] = v ? exactdecimal(static_cast<float>(*v)) : std::string(t);
                } else {
                    cells_[column_] = std::string(t);
                }
            }
            // Counts the TDs that were not gathered as well, so that the next one meets its own
            // FIELD.
            ++column_;
        } else if (name == "TR" && indata_) {
            // The start of the end tag plus its length: a TR that begins at byte 1000 and whose
            // 5-byte end tag begins at 1180 has 1185 - 1000 = 185 bytes.
            const auto end = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_) +
                                                        XML_GetCurrentByteCount(parser_));
            readyrow& r = rows_ready_.emplace_back();
            map_.fill(cells_, r.fields);
            keepvalues(r.values, r.whole);
            // The difference is unsigned, so positions that do not advance give 0 instead of a
            // huge number.
            r.bytes = end > recordstart_ ? end - recordstart_ : 0;
        } else if (name == "STREAM") {
            streaming_ = false;
            checkbinaryend();
        }
    }

    void checkbinaryend() {
        // Decoded bytes not cut into a row belong to an unfinished record, and a started quartet
        // means that the base64 text stopped without its padding.
        if (bytes_.size() > consumed_ || quartetsize_ > 0) {
            stop("VOTable \"" + path_ + "\": its binary data end inside a row (truncated?)");
        }
        binaryleft_ = false;
    }

    // expat may give one text in several calls, cut anywhere. textbuffer_ therefore grows by
    // appending, and the decoder keeps its state in quartet_ and bytes_ between calls.
    void text(std::string_view t) {
        if (collecting_) {
            textbuffer_.append(t);
        } else if (streaming_) {
            decodebase64(t);
            decoderows();
        }
    }

    void mapnow() {
        // Called at DATA and again at the end of TABLE; the second call must not map the columns
        // anew.
        if (mapped_) return;
        mapped_ = true;
        std::vector<std::string> names, units;
        for (const auto& f : fields_) {
            names.push_back(f.name);
            units.push_back(f.unit);
        }
        std::string error;
        if (!mapcolumns(names, units, system_, columnsoption_, "VOTable \"" + path_ + "\"", map_,
                        messages_, error, choice_)) {
            stop(error);
            return;
        }
        cells_.assign(fields_.size(), std::string());
        for (std::size_t c = 0; c < fields_.size(); ++c) {
            const vofield& f = fields_[c];
            const bool text = f.datatype == "char" || f.datatype == "unicodeChar";
            // A char or unicodeChar array is one text and may pass. Arrays in columns that give no
            // quantity do no harm to the mapping, so those are not refused.
            if (map_.used[c] && !text && (f.variable || f.count != 1)) {
                stop("VOTable \"" + path_ + "\": FIELD \"" + f.name +
                     "\" holds arrays, not one value per star");
                return;
            }
        }
    }

    void decodebase64(std::string_view t) {
        for (char ch : t) {
            int v;
            if (ch >= 'A' && ch <= 'Z')
                v = ch - 'A';
            else if (ch >= 'a' && ch <= 'z')
                v = ch - 'a' + 26;
            else if (ch >= '0' && ch <= '9')
                v = ch - '0' + 52;
            else if (ch == '+')
                v = 62;
            else if (ch == '/')
                v = 63;
            else if (ch == '=') {
                // Padding: flush what the quartet holds.
                if (quartetsize_ == 2) bytes_.push_back(static_cast<unsigned char>(quartet_ >> 4));
                // Three characters carry 18 bits, two bytes and 2 spare bits: "TWE=" gives 79236,
                // whose shifts by 10 and 2 leave 0x4D and 0x61 in the low byte. Two characters
                // carry 12 bits, one byte and 4 spare bits.
                if (quartetsize_ == 3) {
                    bytes_.push_back(static_cast<unsigned char>(quartet_ >> 10));
                    bytes_.push_back(static_cast<unsigned char>(quartet_ >> 2));
                }
                // With the quartet emptied, the second "=" of a pair adds nothing.
                quartetsize_ = 0;
                quartet_ = 0;
                continue;
            } else
                continue;
            // Line breaks and other characters outside the alphabet have been passed over, so a
            // quartet may run across lines. "TWFu" gives the values 19, 22, 5 and 46, together
            // 0x4D616E, thus the bytes 4D 61 6E.
            quartet_ = (quartet_ << 6) | static_cast<unsigned>(v);
            if (++quartetsize_ == 4) {
                bytes_.push_back(static_cast<unsigned char>(quartet_ >> 16));
                bytes_.push_back(static_cast<unsigned char>(quartet_ >> 8));
                bytes_.push_back(static_cast<unsigned char>(quartet_));
                quartetsize_ = 0;
                quartet_ = 0;
            }
        }
        binaryleft_ = true;
    }

    // Cuts complete rows from the decoded bytes.
    void decoderows() {
        // Starts again at the first byte of a record whenever more data come in: consumed_ moves
        // on after a complete row, so an unfinished one leaves nothing to undo but cells that are
        // written anew.
        while (error_.empty()) {
            const std::size_t avail = bytes_.size() - consumed_;
            const unsigned char* p = bytes_.data() + consumed_;
            std::size_t at = 0;
            // A BINARY2 record begins with one null flag for each FIELD, rounded up to bytes: 9
            // FIELDs take (9 + 7) / 8 = 2.
            const std::size_t nullbytes = binary2_ ? (fields_.size() + 7) / 8 : 0;
            if (avail < nullbytes || avail == 0 || fields_.empty()) break;
            at = nullbytes;
            bool complete = true;
            for (std::size_t c = 0; c < fields_.size(); ++c) {
                const vofield& f = fields_[c];
                std::uint64_t count = f.count;
                if (f.variable) {
                    if (avail - at < 4) {
                        complete = false;
                        break;
                    }
                    // At most 2^32 - 1 elements of at most 16 bytes, so the product below fits in
                    // 64 bits for a variable value too.
                    count = bigendian(p + at, 4);
                    at += 4;
                }
                std::uint64_t bytes = 0;
                streambytes(f, count, bytes);  // fits: the counts were checked at BINARY
                // pump() counts a piece in done_ before its text is decoded, so the size of
                // buffer_ is added back to what is left. With 100000 bytes in the file and the
                // first 65536 read, the bound is 34464 + 65536 = 100000: a value lacking 4000000
                // bytes stops the reading at once, instead of after the rest of the file has been
                // gathered.
                if (avail - at < bytes) {
                    // What the file has left (each byte decodes to less than one) cannot
                    // hold the rest of a value that is too large.
                    if (total_ > 0 && bytes - (avail - at) >
                                          (total_ - std::min(done_, total_)) + buffer_.size()) {
                        stop("VOTable \"" + path_ + "\": record " + std::to_string(records_ + 1) +
                             " of its binary data gives FIELD \"" + f.name + "\" " +
                             std::to_string(count) + " elements (" + std::to_string(bytes) +
                             " bytes), more than the rest of the file holds");
                        return;
                    }
                    complete = false;
                    break;
                }
                if (gathered(c)) {
                    // The first column has the highest bit: column 9 is tested in byte 1 with 0x80
                    // >> 1 = 0x40.
                    const bool isnull = binary2_ && (p[c / 8] & (0x80 >> (c % 8)));
                    cells_[c] = isnull ? std::string() : value(f, p + at, count);
                }
                // A null value or one not gathered still takes up its bytes, and the next FIELD
                // begins after them.
                at += bytes;
            }
            // A record of no bytes, as from a single FIELD with arraysize "0", would otherwise be
            // cut without end.
            if (!complete || at == 0) break;
            consumed_ += at;
            ++records_;
            readyrow& r = rows_ready_.emplace_back();
            map_.fill(cells_, r.fields);
            keepvalues(r.values, r.whole);
            // Decoded bytes, with the null flags and counts, not the longer base64 text in the
            // file.
            r.bytes = at;
        }
        // Keep the buffer small: drop what has been read.
        if (consumed_ > (1u << 16)) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(consumed_));
            consumed_ = 0;
        }
    }

    // The text of one value of the binary stream.
    std::string value(const vofield& f, const unsigned char* p, std::uint64_t count) const {
        // Texts end at the first zero character or at count, whichever comes first, and return
        // before the comparison with the null value below.
        if (f.datatype == "char") {
            std::size_t n = 0;
            while (n < count && p[n] != 0) ++n;
            return std::string(trimmed(std::string_view(reinterpret_cast<const char*>(p), n)));
        }
        if (f.datatype == "unicodeChar") {
            std::string out;
            for (std::uint64_t k = 0; k < count; ++k) {
                const auto code = static_cast<unsigned>(bigendian(p + 2 * k, 2));
                if (code == 0) break;
                appendutf8(out, code);
            }
            return std::string(trimmed(out));
        }
        std::string text;
        if (f.datatype == "float") {
            // The bytes are put in order as an integer, then copied into the float, since a cast
            // would convert the number instead of keeping its bits.
            const auto bits = static_cast<std::uint32_t>(bigendian(p, 4));
            float v;
            std::memcpy(&v, &bits, 4);
            text = exactdecimal(v);
        } else if (f.datatype == "double") {
            const std::uint64_t bits = bigendian(p, 8);
            double v;
            std::memcpy(&v, &bits, 8);
            text = exactdecimal(v);
        } else if (f.datatype == "boolean") {
            const char c = static_cast<char>(p[0]);
            // Any other character, such as "?", means no value.
            text = (c == 'T' || c == 't' || c == '1')   ? "T"
                   : (c == 'F' || c == 'f' || c == '0') ? "F"
                                                        : "";
        } else if (f.datatype == "unsignedByte") {
            text = std::to_string(p[0]);
        } else if (f.datatype == "short") {
            // The cast to 16 bits restores the sign: FF FE is 65534 unsigned and becomes -2. The
            // wider integers below work alike.
            text = std::to_string(static_cast<std::int16_t>(bigendian(p, 2)));
        } else if (f.datatype == "int") {
            text = std::to_string(static_cast<std::int32_t>(bigendian(p, 4)));
        } else if (f.datatype == "long") {
            text = std::to_string(static_cast<std::int64_t>(bigendian(p, 8)));
        }
        // Bits and complex numbers match no branch above and come out empty. The null value is
        // compared with the decimal text, so null="-32768" matches a short of 80 00.
        if (!f.null.empty() && text == f.null) text.clear();
        return text;
    }

    // A row made, with the bytes of its record.
    struct readyrow {
        row fields;
        std::uint64_t bytes = 0;
        std::vector<std::string> values;  // kept values (keepvalues)
        bool whole = false;               // values holds every column's
    };
    bool keepdecided_ = false;            // the kept columns are chosen (or none will be)
    std::vector<bool> keepcell_;          // by column: kept
    std::vector<std::size_t> keptindex_;  // the columns kept, in order
    std::vector<std::string> keptrow_;    // the kept values of the row next() gave last

    std::string path_;
    tablesystem system_ = tablesystem::stromgren;
    std::string columnsoption_;
    columnchoice* choice_ = nullptr;  // where mapnow records the mapping, during open only
    int fd_ = -1;
    XML_Parser parser_ = nullptr;
    std::vector<char> buffer_;
    std::vector<vofield> fields_;
    columnmapping map_;
    // The texts of the row being read, one for each FIELD once mapnow() has run.
    std::vector<std::string> cells_;
    // Rows parsed but not yet taken by next(): one piece of the file can complete many, some of
    // them already during open().
    std::deque<readyrow> rows_ready_;
    std::uint64_t lastrecord_ = 0;   // bytes of the record of the row next() gave last
    std::uint64_t recordstart_ = 0;  // where the TR element being read begins
    std::uint64_t records_ = 0;      // records cut from the binary data
    std::string textbuffer_;
    std::size_t column_ = 0;
    int nestedtables_ = 0;
    bool intable_ = false, infield_ = false, indata_ = false, mapped_ = false;
    // tabledone_ says that the TABLE has ended, finished_ that pump() will bring no more rows;
    // rows may still wait in rows_ready_ after either.
    bool tabledone_ = false, finished_ = false, collecting_ = false, streaming_ = false;
    bool binary2_ = false, binaryleft_ = false;
    bool binaryready_ = false;  // a BINARY or BINARY2 element began, its FIELD sizes checked
    // The decoded stream; the bytes before consumed_ have been cut into rows and await removal.
    std::vector<unsigned char> bytes_;
    std::size_t consumed_ = 0;
    // The bits of a base64 group not yet complete, and how many characters it holds (0 to 3
    // between calls).
    unsigned quartet_ = 0;
    int quartetsize_ = 0;
};

}  // namespace

bool votablearraysize(std::string_view arraysize, std::uint64_t& count, bool& variable) {
    count = 1;
    variable = false;
    if (arraysize.empty()) return true;
    bool ok = true;
    std::string_view size = arraysize;
    for (;;) {
        // Takes the sizes between the "x" one by one: "3x2" gives 1 * 3 * 2 = 6, "3x*" gives 3 and
        // variable. In "10*" the 10 is a largest size, not a count, so count stays 1.
        const auto x = size.find('x');
        std::string_view part = size.substr(0, x);
        if (!part.empty() && part.back() == '*') {
            variable = true;
            part.remove_suffix(1);
        }
        std::uint64_t n = 0;
        const auto r = std::from_chars(part.data(), part.data() + part.size(), n);
        // The whole part must be digits: "8a" leaves r.ptr before its end. An empty part is judged
        // below, since it is valid after a "*" was removed.
        if (!part.empty() && (r.ec != std::errc() || r.ptr != part.data() + part.size())) {
            ok = false;
        } else if (part.empty() && !variable) {
            // Refuses a missing size, as in "3x" or "x3".
            ok = false;
        } else if (!variable && __builtin_mul_overflow(count, n, &count)) {
            ok = false;
        }
        if (x == std::string_view::npos) break;
        size.remove_prefix(x + 1);
    }
    return ok;
}

std::unique_ptr<tablereader> openvotablereader(int fd, const std::string& path, tablesystem system,
                                               const std::string& columnsoption, std::string& error,
                                               columnchoice* choice) {
    auto r = std::make_unique<votablereader>();
    // A failed open() destroys r here, which frees the parser and closes the file.
    if (!r->open(fd, path, system, columnsoption, error, choice)) return nullptr;
    return r;
}

}  // namespace quorvel
