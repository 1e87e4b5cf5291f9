// The Johnson reduction of arrays: the magnitudes handed to the core's record routine
// (johnson-geneva/recordnumbers.h) on the run engine's workers, the results written
// straight into numpy arrays.
#include <pybind11/stl.h>

#include "bindings.h"
#include "johnson-geneva/errmessagegeneva.h"
#include "johnson-geneva/recordnumbers.h"

namespace qkpy {

using namespace quorvel;

namespace {

// Takes the star count from V, the second argument, not from B. The order of work is that of
// pygeneva, but there is no grid check beforehand, and two flag arrays join the results.
py::dict pyjohnson(const inarray& b, const inarray& v, const inarray& r, const inarray& i_,
                   const inarray& j, const inarray& h, const inarray& k, const inarray& feh,
                   const inarray& ebv, int calibration, bool giant, int threads) {
    const std::size_t n = static_cast<std::size_t>(v.size());
    inputs in(n);
    // The position in this list is the slot in x.magnitudes: mags[2][i], star i's R, becomes
    // x.magnitudes[2]. A changed order here would hand the core the wrong bands without any error.
    const double* mags[7] = {in.add(b, "B"), in.add(v, "V"), in.add(r, "R"), in.add(i_, "I"),
                             in.add(j, "J"), in.add(h, "H"), in.add(k, "K")};
    const double* pfeh = in.add(feh, "feh");
    const double* pebv = in.add(ebv, "ebv");
    // Refused before the result arrays are made and the workers start. pybind11 turns
    // std::invalid_argument into Python's ValueError.
    if (calibration != calbessel1998 && calibration != calramirez2005) {
        throw std::invalid_argument("calibration must be 0 (Bessel 1998) or 1 (Ramirez 2005)");
    }
    const ubvrecordsettings settings{calibration, giant};

    outputs out(n);
    double* data[ubvresultcount];
    for (std::size_t c = 0; c < ubvresultcount; ++c) data[c] = out.add(ubvresultcolumns[c].name);
    py::array_t<std::uint32_t> warnings(static_cast<py::ssize_t>(n));
    std::uint32_t* pwarn = warnings.mutable_data();
    // One byte for each star, so threads can write neighbouring flags at the same time without a
    // data race, which packed bits would not allow. Python receives them as uint8 arrays, not as
    // bool.
    py::array_t<std::uint8_t> outofrange(static_cast<py::ssize_t>(n));
    py::array_t<std::uint8_t> outoflimits(static_cast<py::ssize_t>(n));
    std::uint8_t* prange = outofrange.mutable_data();
    std::uint8_t* plimits = outoflimits.mutable_data();
    std::vector<std::string> types(n), warningtext(n);

    {
        signalwatch watch;
        py::gil_scoped_release release;
        // Each call handles the stars from begin up to but not including end and writes only their
        // elements, so the pieces need no lock. The record variables are local to the call;
        // settings is shared but const. The worker number stays unnamed because nothing is kept
        // per worker.
        runonworkers(n, threads, 0, watch, [&](unsigned, std::size_t begin, std::size_t end) {
            starUBVinfo s;
            ubvnumbers x;
            double values[ubvresultcount];
            for (std::size_t i = begin; i < end; ++i) {
                for (std::size_t m = 0; m < 7; ++m) x.magnitudes[m] = mags[m][i];
                x.feh = pfeh[i];
                x.ebv = pebv[i];
                reducejohnsonnumbers(x, settings, s);
                ubvresultvalues(s, values);
                for (std::size_t c = 0; c < ubvresultcount; ++c) data[c][i] = values[c];
                pwarn[i] = genevawarningmask(s.warnings);
                prange[i] = s.outofrange;
                plimits[i] = s.outoflimits;
                types[i] = s.sptyp.sptype;
                warningtext[i] = genevawarningline(s.warnings);
            }
        });
    }
    py::dict result;
    out.store(result);
    // The texts were gathered as std::string because Python objects may be made only with the GIL
    // held, which is the case again here.
    result["sptype"] = stringarray(types);
    result["warnings"] = warnings;
    result["out_of_range"] = outofrange;
    result["out_of_limits"] = outoflimits;
    result["warning_text"] = stringarray(warningtext);
    return result;
}

// The numeric result columns: (name, unit) each.
std::vector<std::pair<std::string, std::string>> pyjohnsonresultcolumns() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& c : ubvresultcolumns) out.emplace_back(c.name, c.unit);
    return out;
}

}  // namespace

void bindjohnson(py::module_& m) {
    m.def("johnson_result_columns", &pyjohnsonresultcolumns,
          "The numeric result columns of johnson(): (name, unit) each.");
    m.def("johnson", &pyjohnson, "Johnson reduction of arrays (see quorvelkest.johnson).");
}

}  // namespace qkpy
