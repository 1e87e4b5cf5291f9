// Fuzz target: the comma-separated line reader (linereader, readdateiline) on a file of
// arbitrary bytes.
//
// Properties:
// - reading line after line ends: at most one record per physical line, then the
//   end-of-table line (a run can never loop on one file);
// - no field holds a line end (LF or CR);
// - the streaming reader gives for every line exactly what a fresh readdateiline gives
//   for the same line number (fields, line number after comments, comment count,
//   end-of-file flag);
// - for a file without quotes or SUB characters the records are the file's lines (LF,
//   CR LF and a lone CR each ending one) split at the commas (the first 15 fields),
//   lines beginning with "#" skipped and counted.
#include <cstdint>
#include <string>
#include <vector>

#include "common/tables.h"
#include "fuzzcommon.h"
#include "toolsmodel.h"

namespace {

using quorvel::dateiinfo;

struct record {
    std::int32_t linenr = 0;  // line number asked for
    dateiinfo after;          // the record after the read
    std::int32_t comments = 0;
};

const char* const target = "linereader";

bool samerecord(const dateiinfo& a, const dateiinfo& b) {
    return a.fields.field == b.fields.field && a.linenr == b.linenr && a.endoffile == b.endoffile;
}

std::string show(const quorvel::row& fields) {
    std::string text;
    for (const auto& f : fields.field) text += "[" + f + "]";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qkfuzz::setinput(data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto file = qkfuzz::workdir() / "lines.csv";
    qkfuzz::writefile(file, bytes);

    // Line ends: LF, CR LF and lone CR.
    std::size_t physical = 0;
    for (const auto& line : qkfuzz::textlines(bytes)) physical += !line.end.empty();
    const std::size_t maxreads = physical + 2;

    // Line after line, as a file run reads.
    std::vector<record> records;
    dateiinfo info;
    info.filename = file.string();
    info.linenr = 1;
    quorvel::linereader reader;
    bool ended = false;
    for (std::size_t n = 0; n < maxreads; ++n) {
        record rec;
        rec.linenr = info.linenr;
        const std::int32_t before = info.pendingsteps;
        if (!reader.read(info)) qkfuzz::violated(target, "open", "the file did not open");
        rec.comments = info.pendingsteps - before;
        rec.after = info;
        for (const auto& f : info.fields.field) {
            if (f.find('\n') != std::string::npos || f.find('\r') != std::string::npos) {
                qkfuzz::violated(target, "lineend-in-field", show(info.fields));
            }
        }
        const bool endoftable = quorvel::isendoftable(info.fields);
        records.push_back(rec);
        if (endoftable || info.endoffile) {
            ended = true;
            break;
        }
        ++info.linenr;
    }
    if (!ended) {
        qkfuzz::violated(target, "noend",
                         std::to_string(records.size()) + " records from " +
                             std::to_string(physical) + " line ends and no end of file");
    }

    // The same lines read afresh (at most 32 of them, spread over the file, as each
    // fresh read passes over the lines before it).
    const std::size_t stride = records.size() / 32 + 1;
    std::vector<std::size_t> picked;
    for (std::size_t i = 0; i < records.size(); i += stride) picked.push_back(i);
    if (!records.empty() && picked.back() != records.size() - 1)
        picked.push_back(records.size() - 1);
    for (const std::size_t i : picked) {
        const record& rec = records[i];
        dateiinfo fresh;
        fresh.filename = file.string();
        fresh.linenr = rec.linenr;
        quorvel::readdateiline(fresh);
        if (!samerecord(fresh, rec.after) || fresh.pendingsteps != rec.comments) {
            qkfuzz::violated(target, "stream-vs-fresh",
                             "line " + std::to_string(rec.linenr) + ": streaming " +
                                 show(rec.after.fields) + " fresh " + show(fresh.fields));
        }
    }

    // The plain model.
    if (bytes.find_first_of(std::string("\"\x1A", 2)) != std::string::npos) return 0;
    const std::vector<std::string> lines = qkfuzz::linetexts(bytes);
    std::vector<std::pair<quorvel::row, std::int32_t>> expected;  // fields, comments before
    std::int32_t comments = 0;
    for (const auto& line : lines) {
        if (!line.empty() && line[0] == '#') {
            ++comments;
            continue;
        }
        quorvel::row fields;
        const auto pieces = qkfuzz::split(line, ',');
        for (std::size_t i = 0; i < pieces.size() && i < 15; ++i) fields.field[i] = pieces[i];
        expected.emplace_back(fields, comments);
        comments = 0;
    }
    std::vector<const record*> got;
    for (const record& rec : records) {
        if (!quorvel::isendoftable(rec.after.fields)) got.push_back(&rec);
    }
    if (got.size() != expected.size()) {
        qkfuzz::violated(target, "model-count",
                         std::to_string(got.size()) + " records, " +
                             std::to_string(expected.size()) + " non-comment lines");
        return 0;
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i]->after.fields.field != expected[i].first.field ||
            got[i]->comments != expected[i].second) {
            qkfuzz::violated(target, "model-fields",
                             "record " + std::to_string(i + 1) + ": read " +
                                 show(got[i]->after.fields) + " expected " +
                                 show(expected[i].first));
        }
    }
    return 0;
}
