// Fuzz target: star tables as catalogues hold them (FITS binary tables, gzip-compressed
// too, VOTables, tab-separated text, and ECSV, which the run reads as a star file) read
// into the fields of star-file lines, row by row and in chunks, under plain and hostile
// file names.
//
// Input: byte 0 chooses the system (bits 0-1: Strömgren, Johnson, Geneva) and the file's
// name (bits 2-5: one of `names` below, some of which CFITSIO's file-name syntax would
// read as more than a name); the rest is the file. The names are relative to a folder of
// their own, which also holds decoys of the files those readings would mean.
//
// Properties: a table that cannot be read is an error naming the file, never a crash; the
// file read is the file of that name (by device and inode) and no file of the folder is
// created, changed or removed; a table that opens gives the same lines whether read row by
// row (next) or in chunks (appendlines), stops at the same point with the same error, and
// a chunk's row read with its numbers (readrow) holds the fields splitfields cuts from its
// line, each number as readnumericfield reads the field's text; no field is longer than
// the record its row came from allows (a FITS row of NAXIS1 bytes, a VOTable TR element
// or binary record, a line of text): a text at most twice its record and the quotes and
// blank the line adds (a double quote is doubled inside quotes; a two-byte unicodeChar
// gives at most three bytes of UTF-8), a number at most its record and the 700
// characters the longest decimal of a double, and a sum of two, can take.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/outputfile.h"
#include "common/records.h"
#include "common/runengine.h"
#include "common/starfields.h"
#include "fuzzcommon.h"
#include "tables/tableformat.h"

namespace {

const char* const target = "tables";

// At most this many rows are read of a table (its header may promise any number).
constexpr std::size_t maxrows = 20000;

// The file names byte 0 chooses from; the first four are those of the first seeds.
const char* const names[] = {
    "table.fits",    "table.vot",   "table.tsv",  "table.xml",      "table.ecsv",   "table.fits.gz",
    "t.fits+1",      "t(!x).fits",  "stdin.fits", " t.fits",        "run[1]/t.vot", "~/t.tsv",
    "t.fits[1][@x]", "file:t.fits", "STDIN_t",    "http:/h/t.fits",
};

// The decoys: files a name above would mean if read with CFITSIO's syntax.
const char* const decoys[] = {"t.fits", "t", "x", "t.vot", "t.tsv", "h"};

bool samevalue(const quorvel::fieldvalue& a, const quorvel::fieldvalue& b) {
    return a.kind == b.kind && std::memcmp(&a.value, &b.value, sizeof a.value) == 0 &&
           (a.kind != quorvel::fieldkind::number || std::memcmp(&a.number, &b.number, 10) == 0);
}

std::string text(const std::vector<char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> snapshot(const qkfuzz::fs::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = qkfuzz::fs::recursive_directory_iterator(dir, ec);
         !ec && it != qkfuzz::fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(dir).string();
        files[rel] = it->is_regular_file() ? qkfuzz::readfile(it->path()) : "<folder>";
    }
    return files;
}

// The fields of a row against the bytes of its record.
void checkrecord(const quorvel::row& fields, std::uint64_t record, const std::string& where) {
    for (std::size_t f = 0; f < fields.field.size(); ++f) {
        const std::string& field = fields.field[f];
        if (field.empty()) continue;
        const bool number = quorvel::parsenumber(field).has_value();
        const std::uint64_t bound = number ? record + 700 : 2 * record + 3;
        if (field.size() > bound) {
            qkfuzz::violated(target, "field-longer-than-its-record",
                             where + ": field " + std::to_string(f + 1) + " has " +
                                 std::to_string(field.size()) + " bytes, its record " +
                                 std::to_string(record) + ": " + field.substr(0, 200));
        }
    }
}

// The folder of the table files as the current one for the life of the object; then the
// one before again (libFuzzer reads its corpus by names relative to it).
class inside {
  public:
    explicit inside(const qkfuzz::fs::path& dir) {
        static const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        home_ = home;
        entered_ = ::chdir(dir.c_str()) == 0;
    }
    ~inside() {
        if (home_ >= 0 && ::fchdir(home_) != 0) std::perror("fchdir");
    }
    bool entered() const { return entered_; }

  private:
    int home_ = -1;
    bool entered_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qkfuzz::setinput(data, size);
    if (size < 1) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const quorvel::tablesystem systems[] = {
        quorvel::tablesystem::stromgren, quorvel::tablesystem::johnson,
        quorvel::tablesystem::geneva, quorvel::tablesystem::stromgren};
    const quorvel::tablesystem system = systems[data[0] & 3];
    const std::string path = names[(data[0] >> 2) & 15];

    // A fresh folder as the current one: the names are relative, as a user gives them.
    const qkfuzz::fs::path dir = qkfuzz::freshfolder("tables");
    const inside here(dir);
    if (!here.entered()) return 0;
    for (const char* d : decoys) qkfuzz::writefile(dir / d, "decoy " + std::string(d) + "\n");
    qkfuzz::fs::create_directories(dir / qkfuzz::fs::path(path).parent_path());
    qkfuzz::writefile(dir / path, file);
    const quorvel::fileid written = quorvel::fileidofpath(path);
    const auto before = snapshot(dir);

    std::string error;
    auto byrow = quorvel::opentablereader(path, system, "", error);
    if (snapshot(dir) != before) qkfuzz::violated(target, "folder-changed", path);
    if (!byrow) {
        if (!error.empty() && error.find(path) == std::string::npos)
            qkfuzz::violated(target, "error-without-file", error);
        return 0;
    }
    if (!byrow->identity().same(written)) qkfuzz::violated(target, "read-another-file", path);
    std::string error2;
    auto bychunk = quorvel::opentablereader(path, system, "", error2);
    if (!bychunk) qkfuzz::violated(target, "second-open-failed", error2);
    const auto* sizes = dynamic_cast<const quorvel::recordsizes*>(byrow.get());
    const auto* chunksizes = dynamic_cast<const quorvel::recordsizes*>(bychunk.get());

    // Row by row.
    std::vector<char> expected;
    quorvel::row r;
    std::size_t rows = 0;
    while (rows < maxrows && byrow->next(r)) {
        if (sizes) checkrecord(r, sizes->recordbytes(), "row " + std::to_string(rows + 1));
        quorvel::appendtableline(r, expected);
        ++rows;
    }
    if (!bychunk->chunked()) {
        if (snapshot(dir) != before) qkfuzz::violated(target, "folder-changed", path);
        return 0;
    }

    // In chunks, with the numbers of every field where the reader hands them over.
    std::vector<char> got;
    std::size_t chunked = 0;
    while (chunked < maxrows) {
        const auto chunk = bychunk->nextchunk();
        if (!chunk) break;
        std::vector<char> lines;
        bychunk->appendlines(*chunk, lines);
        got.insert(got.end(), lines.begin(), lines.end());
        for (std::size_t k = 0; k < chunk->rows; ++k) {
            std::vector<char> line;
            bychunk->appendline(*chunk, k, line);
            quorvel::row fromline, fields;
            quorvel::splitfields(line.data(), line.data() + line.size() - 1, fromline);
            if (chunksizes) {
                checkrecord(fromline, chunksizes->recordbytes(),
                            "chunk row " + std::to_string(chunked + k + 1));
            }
            if (!bychunk->readsnumbers()) continue;
            quorvel::fieldnumbers numbers;
            if (!bychunk->readrow(*chunk, k, 0x7FFEu, 0, fields, numbers)) continue;
            for (int f = 1; f <= 15; ++f) {
                if (numbers.has(f)) {
                    if (!samevalue(numbers.value[static_cast<std::size_t>(f - 1)],
                                   quorvel::readnumericfield(fromline[f])))
                        qkfuzz::violated(target, "number-not-its-text",
                                         text(line) + " field " + std::to_string(f));
                } else if (fields[f] != fromline[f]) {
                    qkfuzz::violated(target, "field-not-its-line",
                                     text(line) + " field " + std::to_string(f));
                }
            }
        }
        chunked += chunk->rows;
    }
    // Compared when both read the whole table (or stopped at the same damaged chunk).
    if (rows < maxrows && chunked < maxrows) {
        if (text(got) != text(expected))
            qkfuzz::violated(target, "chunks-not-rows", text(expected) + " | " + text(got));
        if (byrow->error() != bychunk->error())
            qkfuzz::violated(target, "errors-differ", byrow->error() + " | " + bychunk->error());
    }
    for (const std::string* e : {&byrow->error(), &bychunk->error()}) {
        if (!e->empty() && e->find(path) == std::string::npos)
            qkfuzz::violated(target, "error-without-file", *e);
    }
    if (snapshot(dir) != before) qkfuzz::violated(target, "folder-changed", path);
    return 0;
}
