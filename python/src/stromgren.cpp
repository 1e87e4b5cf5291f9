// The Strömgren reduction of arrays: the inputs as columns of numbers handed to the core's
// record routine (stromgren/reducerecord.h) on the run engine's workers, the results
// written straight into numpy arrays.
#include "stromgren.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "stromgren/datafiles.h"
#include "stromgren/regions.h"
#include "stromgren/starfiles.h"

namespace qkpy {

using namespace quorvel;

filerunsettings stromgrenrunsettings(const stromgrensettings& s) {
    filerunsettings run;
    for (const auto& g : s.calibrations) {
        const auto it = std::find_if(groupkeys.begin(), groupkeys.end(),
                                     [&g](const char* k) { return g == k; });
        if (it == groupkeys.end()) throw std::invalid_argument("unknown calibration " + g);
        run.groups[static_cast<std::size_t>(it - groupkeys.begin())] = true;
    }
    if (s.calibrations.empty()) {
        throw std::invalid_argument("calibrations: at least one is needed");
    }
    run.settings.errorcalc = s.errorcalculation;
    run.settings.a3f0choice = s.a3f0;
    run.settings.f0g2choice = s.f0g2;
    run.settings.useinputsptyp = s.useinputsptype;
    run.settings.teffrecheck = s.teffrecheck;
    run.deredden = s.deredden;
    return run;
}

void checkstromgrendata() {
    if (const auto missing = missingdatafiles(); !missing.empty()) {
        std::string text = missing.front();
        for (std::size_t i = 1; i < missing.size(); ++i) text += "; " + missing[i];
        throw datafileerror(text);
    }
}

namespace {

// The input columns in the order the module takes them.
constexpr const char* columnnames[13] = {
    "V",         "by",         "m1",         "c1",         "hbeta",
    "errors[V]", "errors[by]", "errors[m1]", "errors[c1]", "errors[hbeta]",
    "parallax",  "eparallax",  "vsini"};

// The Strömgren reduction of the module's arrays (see stromgren() in quorvelkest).
//
// Given:     n         the number of stars
//            columns   13 arrays of n values (or of one value for every star): V, by, m1,
//                      c1, hbeta, the errors of V, by, m1, c1 and hbeta, parallax,
//                      eparallax, vsini
//            sptype    None, or a list or tuple of n texts (or one for every star)
//            settings  the settings of the run
// Returned:  the result arrays by name
// The stars are reduced in pieces on the run engine's workers with the GIL released; each
// thread writes its stars' values straight into the result arrays and numbers the texts
// it meets (spectral types, warning texts), so that one Python string is made for each
// distinct text. Throws textcolumn::nottexts for spectral types that are not texts.
py::dict pystromgren(std::size_t n, const std::vector<inarray>& columns, const py::object& sptype,
                     const stromgrensettings& settings) {
    if (columns.size() != 13) throw std::invalid_argument("13 input columns expected");
    inputs in(n);
    numbercolumn col[13];
    for (std::size_t k = 0; k < 13; ++k) col[k] = in.column(columns[k], columnnames[k]);
    // A negative error is refused, as the command line refuses it.
    const std::pair<const char*, std::size_t> errorcolumns[] = {
        {"errors['V']", 5},  {"errors['by']", 6},    {"errors['m1']", 7},
        {"errors['c1']", 8}, {"errors['hbeta']", 9}, {"eparallax", 11}};
    for (const auto& [name, k] : errorcolumns) {
        for (std::size_t i = 0; i < n; ++i) {
            const double e = col[k][i];
            if (e < 0.0) {
                char digits[32];
                const auto end = std::to_chars(digits, digits + sizeof digits, e).ptr;
                throw std::invalid_argument(std::string(name) + ": " + std::string(digits, end) +
                                            " is negative" + negativeerrornote);
            }
        }
    }
    const textcolumn types(sptype, n);
    const filerunsettings run = stromgrenrunsettings(settings);
    const stromgrenrecordsettings record = arrayrecordsettings(run, settings.errorsgiven);
    const std::vector<int> ticked = tickedgroups(run);
    if (n > 0) checkstromgrendata();

    const std::vector<std::string> names = stromgrenresultnames(ticked);
    outputs out(n);
    std::vector<double*> data;
    if (settings.rows) {
        data = out.addrows(names);
    } else {
        for (const auto& name : names) data.push_back(out.add(name));
    }
    py::array_t<std::int32_t> region(static_cast<py::ssize_t>(n));
    py::array_t<std::uint32_t> warnings(static_cast<py::ssize_t>(n));
    std::int32_t* pregion = region.mutable_data();
    std::uint32_t* pwarn = warnings.mutable_data();
    // The text results: one Python string for each region name and each distinct text a
    // thread met. The threads write the null elements of their stars first, so that the
    // pages are taken from the system on every thread.
    py::array regionarray = objectarray(n), typearray = objectarray(n), textarray = objectarray(n);
    PyObject** const objectcolumns[3] = {static_cast<PyObject**>(regionarray.mutable_data()),
                                         static_cast<PyObject**>(typearray.mutable_data()),
                                         static_cast<PyObject**>(textarray.mutable_data())};
    // The number of each star's spectral type and warning text among those its thread met.
    // (Arrays of numpy, which asks the kernel for huge pages on large arrays: fewer page
    // faults than malloc's memory.)
    py::array_t<std::uint32_t> typecodearray(static_cast<py::ssize_t>(n)),
        warningcodearray(static_cast<py::ssize_t>(n));
    std::uint32_t* const typecodes = typecodearray.mutable_data();
    std::uint32_t* const warningcodes = warningcodearray.mutable_data();

    const unsigned t =
        workerthreads(settings.threads > 0 ? static_cast<unsigned>(settings.threads) : 0u);
    struct threadtexts {
        textcodes<std::string> types;
        textcodes<std::uint32_t> warnings;
    };
    std::vector<threadtexts> met(t);
    indexedoutcome done;
    {
        const pinnedtables pinned(
            std::vector<std::string>(calibrationtables.begin(), calibrationtables.end()));
        signalwatch watch;
        py::gil_scoped_release release;
        const auto reduce = [&](unsigned k, std::size_t begin, std::size_t end) {
            const tablepin pin(pinned);
            std::string type, key;
            stromgrenrecordresult result;
            starinfo s;
            threadtexts& texts = met[k];
            double values[stromgrenrecordcount + 4 * groupcount];
            const std::size_t valuecount = data.size();
            for (PyObject** column : objectcolumns) {
                std::fill(column + begin, column + end, nullptr);
            }
            for (std::size_t i = begin; i < end; ++i) {
                stromgrennumbers x;
                x.v = col[0][i];
                x.by = col[1][i];
                x.m1 = col[2][i];
                x.c1 = col[3][i];
                x.hbeta = col[4][i];
                for (std::size_t e = 0; e < 5; ++e) x.errors[e] = col[5 + e][i];
                x.parallax = col[10][i];
                x.eparallax = col[11][i];
                x.vsini = col[12][i];
                if (types.given()) {
                    type.assign(types[i]);
                    x.sptype = &type;
                }
                reducestromgrenrecord(x, record, s, result);
                stromgrenresultvalues(s, result, ticked, values);
                for (std::size_t q = 0; q < valuecount; ++q) data[q][i] = values[q];
                pregion[i] = stromgrenregioncode(s);
                const std::uint32_t mask = stromgrenwarningmask(s);
                pwarn[i] = mask;
                key.assign(s.sptyp.sptype);
                key.append(s.sptyp.lumclass);
                typecodes[i] = texts.types.code(key, [&] { return key; });
                warningcodes[i] = texts.warnings.code(mask, [&] { return filewarnings(s); });
            }
        };
        done = runonworkers(n, static_cast<int>(t), 0, watch, reduce);
    }

    {
        std::vector<py::str> regions;
        for (int r = 0; r <= 8; ++r) regions.emplace_back(regionname(r));
        std::vector<std::vector<py::str>> typeobjects, textobjects;
        for (const auto& m : met) {
            typeobjects.push_back(m.types.objects());
            textobjects.push_back(m.warnings.objects());
        }
        PyObject** const pnames = objectcolumns[0];
        PyObject** const ptypes = objectcolumns[1];
        PyObject** const ptexts = objectcolumns[2];
        const std::size_t piece = done.piece;
        for (std::size_t p = 0; p < done.worker.size(); ++p) {
            const auto& typeobj = typeobjects[done.worker[p]];
            const auto& textobj = textobjects[done.worker[p]];
            for (std::size_t i = p * piece, end = std::min(n, (p + 1) * piece); i < end; ++i) {
                setnewobject(pnames, i, regions[static_cast<std::size_t>(pregion[i])].ptr());
                setnewobject(ptypes, i, typeobj[typecodes[i]].ptr());
                setnewobject(ptexts, i, textobj[warningcodes[i]].ptr());
            }
        }
    }

    py::dict result;
    out.store(result);
    result["region"] = region;
    result["region_name"] = regionarray;
    result["sptype"] = typearray;
    result["warnings"] = warnings;
    result["warning_text"] = textarray;
    return result;
}

// pystromgren with the columns and the settings one by one, in the order of the module's
// first form of the call (kept for callers of that form).
py::dict pystromgrenpositional(std::size_t n, const inarray& v, const inarray& by,
                               const inarray& m1, const inarray& c1, const inarray& hbeta,
                               const inarray& ev, const inarray& eby, const inarray& em1,
                               const inarray& ec1, const inarray& ehbeta, const inarray& parallax,
                               const inarray& eparallax, const inarray& vsini,
                               const py::object& sptype, const std::vector<std::string>& groups,
                               bool errorcalc, int a3f0, int f0g2, bool deredden,
                               bool useinputsptype, bool teffrecheck, bool errorsgiven, int threads,
                               bool rows) {
    stromgrensettings settings;
    settings.calibrations = groups;
    settings.errorcalculation = errorcalc;
    settings.a3f0 = a3f0;
    settings.f0g2 = f0g2;
    settings.deredden = deredden;
    settings.useinputsptype = useinputsptype;
    settings.teffrecheck = teffrecheck;
    settings.errorsgiven = errorsgiven;
    settings.threads = threads;
    settings.rows = rows;
    return pystromgren(
        n, {v, by, m1, c1, hbeta, ev, eby, em1, ec1, ehbeta, parallax, eparallax, vsini}, sptype,
        settings);
}

// The numeric result columns of a run with the given calibrations: (name, unit) each.
std::vector<std::pair<std::string, std::string>> pystromgrenresultcolumns(
    const std::vector<std::string>& calibrations) {
    std::vector<int> ticked;
    for (int g = 0; g < groupcount; ++g) {
        const char* key = groupkeys[static_cast<std::size_t>(g)];
        if (std::find(calibrations.begin(), calibrations.end(), key) != calibrations.end()) {
            ticked.push_back(g);
        }
    }
    const std::vector<std::string> names = stromgrenresultnames(ticked);
    const std::vector<std::string> units = stromgrenresultunits(ticked);
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t k = 0; k < names.size(); ++k) out.emplace_back(names[k], units[k]);
    return out;
}

std::vector<std::string> stromgrenwarningtexts() {
    return {warningtexts.begin(), warningtexts.end()};
}

}  // namespace

void bindstromgren(py::module_& m) {
    py::class_<stromgrensettings>(m, "StromgrenSettings",
                                  "Settings of a Strömgren reduction (see quorvelkest.stromgren).")
        .def(py::init<>())
        .def_readwrite("calibrations", &stromgrensettings::calibrations)
        .def_readwrite("error_calculation", &stromgrensettings::errorcalculation)
        .def_readwrite("a3f0", &stromgrensettings::a3f0)
        .def_readwrite("f0g2", &stromgrensettings::f0g2)
        .def_readwrite("deredden", &stromgrensettings::deredden)
        .def_readwrite("use_input_sptype", &stromgrensettings::useinputsptype)
        .def_readwrite("teff_recheck", &stromgrensettings::teffrecheck)
        .def_readwrite("errors_given", &stromgrensettings::errorsgiven)
        .def_readwrite("threads", &stromgrensettings::threads)
        .def_readwrite("rows", &stromgrensettings::rows);
    m.def("stromgren", &pystromgren, "Strömgren reduction of arrays (see quorvelkest.stromgren).",
          py::arg("n"), py::arg("columns"), py::arg("sptype"), py::arg("settings"));
    m.def("stromgren", &pystromgrenpositional, py::arg("n"), py::arg("V"), py::arg("by"),
          py::arg("m1"), py::arg("c1"), py::arg("hbeta"), py::arg("eV"), py::arg("eby"),
          py::arg("em1"), py::arg("ec1"), py::arg("ehbeta"), py::arg("parallax"),
          py::arg("eparallax"), py::arg("vsini"), py::arg("sptype"), py::arg("calibrations"),
          py::arg("error_calculation"), py::arg("a3f0"), py::arg("f0g2"), py::arg("deredden"),
          py::arg("use_input_sptype"), py::arg("teff_recheck"), py::arg("errors_given"),
          py::arg("threads"), py::arg("rows") = false);
    m.def("stromgren_result_columns", &pystromgrenresultcolumns, py::arg("calibrations"),
          "The numeric result columns of stromgren() for the calibrations (their keys): "
          "(name, unit) each, in the order of the result file.");
    m.def("stromgren_warning_texts", &stromgrenwarningtexts,
          "Texts of the Strömgren warnings (element n: warning n).");
    m.def("missing_data_files", &missingdatafiles,
          "Messages for the Strömgren data files that cannot be found.");
}

}  // namespace qkpy
