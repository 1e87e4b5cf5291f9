// The Geneva reduction of arrays: the indices handed to the core's record routine
// (johnson-geneva/recordnumbers.h) on the run engine's workers, the results written
// straight into numpy arrays.
#include <pybind11/stl.h>

#include "bindings.h"
#include "engines/engineerrors.h"
#include "engines/genevagrids.h"
#include "johnson-geneva/errmessagegeneva.h"
#include "johnson-geneva/recordnumbers.h"

namespace qkpy {

using namespace quorvel;

namespace {

// Takes the star count from U. Input pointers and result arrays are prepared while the GIL is
// held, the workers then fill plain memory without it, and the dict is built after it is taken
// back. Element i of each result belongs to star i.
py::dict pygeneva(const inarray& u, const inarray& v, const inarray& b1, const inarray& b2,
                  const inarray& v1, const inarray& g, const inarray& eb2v1, const inarray& mh,
                  int threads) {
    const std::size_t n = static_cast<std::size_t>(u.size());
    inputs in(n);
    const double* indices[6] = {in.add(u, "U"),   in.add(v, "V"),   in.add(b1, "B1"),
                                in.add(b2, "B2"), in.add(v1, "V1"), in.add(g, "G")};
    const double* pe = in.add(eb2v1, "eb2v1");
    const double* pmh = in.add(mh, "mh");
    // Nothing is taken from the call. It stands here so that an enginedataerror surfaces before
    // the workers start, and as datafileerror, which the module registers as DataFileError, a kind
    // of FileNotFoundError. For n = 0 it is skipped.
    if (n > 0) {
        try {
            genevasyntheticgrids();
        } catch (const enginedataerror& e) {
            throw datafileerror(e.what());
        }
    }

    outputs out(n);
    double* data[genevaresultcount];
    for (std::size_t c = 0; c < genevaresultcount; ++c) {
        data[c] = out.add(genevaresultcolumns[c].name);
    }
    py::array_t<std::uint32_t> warnings(static_cast<py::ssize_t>(n));
    std::uint32_t* pwarn = warnings.mutable_data();
    std::vector<std::string> types(n), warningtext(n);

    {
        signalwatch watch;
        // Declared after watch and so destroyed before it: the GIL is held again when watch ends,
        // also when an exception leaves the block. Until then the loop may touch only raw pointers
        // and C++ strings, no Python objects.
        py::gil_scoped_release release;
        runonworkers(n, threads, 0, watch, [&](unsigned, std::size_t begin, std::size_t end) {
            stargenevainfo s;
            genevanumbers x;
            double values[genevaresultcount];
            for (std::size_t i = begin; i < end; ++i) {
                for (std::size_t k = 0; k < 6; ++k) x.indices[k] = indices[k][i];
                x.eb2v1 = pe[i];
                x.mh = pmh[i];
                reducegenevanumbers(x, s);
                genevaresultvalues(s, values);
                // Array c was named from genevaresultcolumns[c], so genevaresultvalues must fill
                // values in that same order; otherwise numbers would land under another column's
                // name.
                for (std::size_t c = 0; c < genevaresultcount; ++c) data[c][i] = values[c];
                pwarn[i] = genevawarningmask(s.warnings);
                types[i] = s.sptyp.sptype;
                warningtext[i] = genevawarningline(s.warnings);
            }
        });
    }
    py::dict result;
    out.store(result);
    result["sptype"] = stringarray(types);
    result["warnings"] = warnings;
    result["warning_text"] = stringarray(warningtext);
    return result;
}

std::vector<std::string> genevawarningtextlist() {
    return {genevawarningtexts.begin(), genevawarningtexts.end()};
}

// The numeric result columns: (name, unit) each.
std::vector<std::pair<std::string, std::string>> pygenevaresultcolumns() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& c : genevaresultcolumns) out.emplace_back(c.name, c.unit);
    return out;
}

}  // namespace

void bindgeneva(py::module_& m) {
    m.def("geneva_result_columns", &pygenevaresultcolumns,
          "The numeric result columns of geneva(): (name, unit) each.");
    // No argument names are bound, so Python has to pass the nine arguments by position, in the
    // order of pygeneva's parameters.
    m.def("geneva", &pygeneva, "Geneva reduction of arrays (see quorvelkest.geneva).");
    m.def("geneva_warning_texts", &genevawarningtextlist,
          "Texts of the Johnson/Geneva warnings (element n: warning n; element 0 unused).");
}

}  // namespace qkpy
