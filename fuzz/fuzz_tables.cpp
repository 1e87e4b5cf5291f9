// Fuzz target: star tables as catalogues hold them (FITS binary tables, VOTables,
// tab-separated text) read into the fields of star-file lines, row by row and in chunks.
//
// Input: byte 0 chooses the system (bits 0-1: Strömgren, Johnson, Geneva) and the file's
// extension (bits 2-3: .fits, .vot, .tsv, .xml); the rest is the file. Compressed files
// (gzip, compress, zip) are left out: CFITSIO uncompresses them with its own code.
//
// Properties: a table that cannot be read is an error naming the file, never a crash; a
// table that opens gives the same lines whether read row by row (next) or in chunks
// (appendlines), stops at the same point with the same error, and a chunk's row read with
// its numbers (readrow) holds the fields splitfields cuts from its line, each number as
// readnumericfield reads the field's text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/runengine.h"
#include "common/starfields.h"
#include "common/tableformats.h"
#include "fuzzcommon.h"

namespace {

const char* const target = "tables";

// At most this many rows are read of a table (its header may promise any number).
constexpr std::size_t maxrows = 20000;

bool samevalue(const quorvel::fieldvalue& a, const quorvel::fieldvalue& b) {
    return a.kind == b.kind && std::memcmp(&a.value, &b.value, sizeof a.value) == 0 &&
           (a.kind != quorvel::fieldkind::number || std::memcmp(&a.number, &b.number, 10) == 0);
}

std::string text(const std::vector<char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qkfuzz::setinput(data, size);
    if (size < 1) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (file.size() >= 2 && (file.substr(0, 2) == "\x1f\x8b" || file.substr(0, 2) == "\x1f\x9d" ||
                             file.substr(0, 2) == "PK"))
        return 0;
    static const quorvel::tablesystem systems[] = {
        quorvel::tablesystem::stromgren, quorvel::tablesystem::johnson,
        quorvel::tablesystem::geneva, quorvel::tablesystem::stromgren};
    static const char* const extensions[] = {".fits", ".vot", ".tsv", ".xml"};
    const quorvel::tablesystem system = systems[data[0] & 3];
    const std::string path =
        (qkfuzz::workdir() / (std::string("table") + extensions[(data[0] >> 2) & 3])).string();
    qkfuzz::writefile(path, file);

    std::string error;
    auto byrow = quorvel::opentablereader(path, system, "", error);
    if (!byrow) {
        if (!error.empty() && error.find(path) == std::string::npos)
            qkfuzz::violated(target, "error-without-file", error);
        return 0;
    }
    std::string error2;
    auto bychunk = quorvel::opentablereader(path, system, "", error2);
    if (!bychunk) qkfuzz::violated(target, "second-open-failed", error2);

    // Row by row.
    std::vector<char> expected;
    quorvel::row r;
    std::size_t rows = 0;
    while (rows < maxrows && byrow->next(r)) {
        quorvel::appendtableline(r, expected);
        ++rows;
    }
    if (!bychunk->chunked()) return 0;

    // In chunks, with the numbers of every field where the reader hands them over.
    std::vector<char> got;
    std::size_t chunked = 0;
    while (chunked < maxrows) {
        const auto chunk = bychunk->nextchunk();
        if (!chunk) break;
        std::vector<char> lines;
        bychunk->appendlines(*chunk, lines);
        got.insert(got.end(), lines.begin(), lines.end());
        if (bychunk->readsnumbers()) {
            for (std::size_t k = 0; k < chunk->rows; ++k) {
                std::vector<char> line;
                bychunk->appendline(*chunk, k, line);
                quorvel::row fromline, fields;
                quorvel::splitfields(line.data(), line.data() + line.size() - 1, fromline);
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
    return 0;
}
