// The compiled part of the Python module quorvelkest: bindings of the core's reductions
// of whole arrays of stars (stromgren.cpp, johnson.cpp, geneva.cpp) and of the Dask
// entry's block runs (dask.cpp). Argument checking, names and units live in
// quorvelkest/__init__.py; this file makes the module and turns the core's errors into
// Python's exceptions.
#include <pybind11/pybind11.h>

#include <cerrno>

#include "bindings.h"

namespace qkpy {

unsigned long mainthread = 0;

}  // namespace qkpy

using namespace qkpy;

PYBIND11_MODULE(_core, m) {
    m.doc() = "Compiled reductions of quorvelkest (use the functions of quorvelkest itself).";
    py::register_exception<datafileerror>(m, "DataFileError", PyExc_FileNotFoundError);
    py::register_exception<textcolumn::nottexts>(m, "NotTexts", PyExc_TypeError);
    py::register_exception<outputbusyerror>(m, "OutputBusyError", PyExc_BlockingIOError);
    py::register_exception<sameinputerror>(m, "SameFileError",
                                           py::module_::import("shutil").attr("SameFileError"));
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const fileerror& e) {
            errno = e.err;
            PyErr_SetFromErrnoWithFilename(PyExc_OSError, e.path.c_str());
        } catch (const writeerror& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        }
    });
    mainthread =
        py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    bindstromgren(m);
    bindjohnson(m);
    bindgeneva(m);
    binddask(m);
    bindvocabulary(m);
}
