// Fuzz target: Geneva star-file lines through the whole file run (processgenevafile):
// reading each line into a star, the Geneva engine (Teff, log g, [M/H] with their
// errors, d, m2, Z, d(V1-G)), the spectral type, and the result line.
//
// Input: the star file after its header line.
//
// Properties: the run succeeds (or names a fault of the input); the result file is the header and
// whole CR LF lines, no more than the input's lines; in every line each number is finite (no "inf"
// or "nan" text), e(logg) and e(Fe/H) are below 1000 (e(Teff) is in kelvin and exempt), and the
// Teff written lies above 0 K and below 10^6 K.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "filerunoutput.h"
#include "fixedpriority.h"
#include "johnson-geneva/genevafiles.h"
#include "johnson-geneva/genevarun.h"

namespace {

const char* const target = "geneva";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qkfuzz::setinput(data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto input = qkfuzz::workdir() / "geneva.csv";
    const auto output = qkfuzz::workdir() / "geneva_out.csv";
    qkfuzz::writefile(input, "Name,U,V,B1,B2,V1,G,E(B2-V1),[M/H]\n" + std::string(bytes));

    std::string error;
    quorvel::filerunprogress progress;
    progress.message = [&error](const std::string& m) { error = m; };
    const quorvel::filerunresult result =
        quorvel::processgenevafile(input.string(), output.string(), progress);
    if (result.status == quorvel::filerunstatus::missingtable) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    if (!qkfuzz::acceptedstatus(result.status, error)) {
        qkfuzz::violated(target, "status", "the run did not end with Done: " + error);
        return 0;
    }
    if (result.status != quorvel::filerunstatus::done && !std::filesystem::exists(output)) return 0;
    static const qkfuzz::columnrules rules{{"Name", "Spec. Type", "Warnings"}, {}, {"e(Teff)"}};
    // Every field, the warnings too, is followed by a comma: one empty field at the end.
    qkfuzz::checkresultfile(target, qkfuzz::readfile(output), quorvel::genevafileheader,
                            qkfuzz::physicallines(bytes), rules, 1);
    return 0;
}
