// What the bindings of the module quorvelkest share: the errors that become Python's
// exceptions, the watch on Python's signals during a call without the GIL, views of the
// input arrays and the result arrays, and the texts handed over as Python strings.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/runengine.h"
#include "tables/csvtable.h"

namespace qkpy {

namespace py = pybind11;

// A data file (calibration table, model grid) that cannot be found: FileNotFoundError.
class datafileerror : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened, read or written: OSError (of the subclass for its errno)
// naming the file. An output that cannot be made (the message names it and the reason):
// OSError. An output that another run is writing: OutputBusyError (a BlockingIOError). An
// output that is the input of the same call: SameFileError (shutil.SameFileError, an
// OSError). The core's errors of its CSV tables (tables/csvtable.h).
using fileerror = quorvel::csvfileerror;
using writeerror = quorvel::csvwriteerror;
using outputbusyerror = quorvel::csvbusyerror;
using sameinputerror = quorvel::csvsameinputerror;

// Python's main thread, the only one that runs signal handlers (set when the module is
// loaded).
extern unsigned long mainthread;

// The signals that arrive during a long call made without the GIL. Python's handlers
// (Ctrl-C: KeyboardInterrupt) are run between blocks of stars on the thread that made
// the call when it is Python's main thread; elsewhere signals wait for the main thread,
// as in Python itself.
class signalwatch {
  public:
    // Made with the GIL held, on the calling thread.
    signalwatch() : main_(PyThread_get_thread_ident() == mainthread) {}

    // Runs the handlers of the signals that arrived, at most every 50 ms, taking the GIL
    // for it (called without the GIL, on the calling thread only). Returned: true once a
    // handler has raised; the call then stops and throwpending() throws the exception.
    bool interrupted() {
        if (!main_ || error_) return static_cast<bool>(error_);
        const auto now = std::chrono::steady_clock::now();
        if (now < next_) return false;
        next_ = now + std::chrono::milliseconds(50);
        py::gil_scoped_acquire acquire;
        if (PyErr_CheckSignals() == 0) return false;
        error_ = std::make_exception_ptr(py::error_already_set());
        return true;
    }

    // Throws the exception of a handler that raised (nothing otherwise).
    void throwpending() const {
        if (error_) std::rethrow_exception(error_);
    }

    // interrupted(), then throwpending().
    void check() {
        if (interrupted()) throwpending();
    }

  private:
    bool main_;
    std::chrono::steady_clock::time_point next_{};
    std::exception_ptr error_;
};

using inarray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using outarray = py::array_t<double>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A column of input numbers: one value per star, or one value for every star (the
// index mask is then 0).
struct numbercolumn {
    const double* data = nullptr;
    std::size_t mask = 0;
    double operator[](std::size_t i) const { return data[i & mask]; }
};

// Read-only views of the input arrays, all of one length.
class inputs {
  public:
    explicit inputs(std::size_t n) : n_(n) {}
    // Adds an array; an empty one (size 0) stands for "not given" when n > 0.
    const double* add(const inarray& a, const char* name) {
        if (a.ndim() != 1)
            throw std::invalid_argument(std::string(name) + " must be 1-dimensional");
        if (static_cast<std::size_t>(a.size()) != n_) {
            throw std::invalid_argument(std::string(name) + " has " + std::to_string(a.size()) +
                                        " values, expected " + std::to_string(n_));
        }
        keep_.push_back(a);
        return a.data();
    }
    // Adds a column of n values, or of one value that holds for every star.
    numbercolumn column(const inarray& a, const char* name) {
        if (a.ndim() == 1 && a.size() == 1 && n_ != 1) {
            keep_.push_back(a);
            return {a.data(), 0};
        }
        return {add(a, name), ~std::size_t{0}};
    }
    std::size_t size() const { return n_; }

  private:
    std::size_t n_;
    std::vector<inarray> keep_;
};

// Output arrays allocated with the GIL held and filled by worker threads.
class outputs {
  public:
    explicit outputs(std::size_t n) : n_(n) {}
    double* add(const std::string& name) {
        outarray a(static_cast<py::ssize_t>(n_));
        names_.push_back(name);
        arrays_.push_back(a);
        return a.mutable_data();
    }
    // Allocates the arrays of names as the rows of one array of len(names) x n values,
    // stored also as "__values__" (a table takes it as one block of columns without a
    // copy). Returned: the first value of each row.
    std::vector<double*> addrows(const std::vector<std::string>& names) {
        const auto count = static_cast<py::ssize_t>(names.size());
        const auto n = static_cast<py::ssize_t>(n_);
        outarray block({count, n});
        std::vector<double*> data;
        for (py::ssize_t k = 0; k < count; ++k) {
            names_.push_back(names[static_cast<std::size_t>(k)]);
            arrays_.push_back(block[py::int_(k)].cast<outarray>());
            data.push_back(block.mutable_data() + k * n);
        }
        block_ = block;
        return data;
    }
    void store(py::dict& d) const {
        for (std::size_t i = 0; i < names_.size(); ++i) d[py::str(names_[i])] = arrays_[i];
        if (block_) d["__values__"] = block_;
    }

  private:
    std::size_t n_;
    std::vector<std::string> names_;
    std::vector<outarray> arrays_;
    py::object block_;
};

// A new one-dimensional numpy array of n Python objects, its elements still empty (null).
inline py::array objectarray(std::size_t n) {
    return py::array(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)},
                     std::vector<py::ssize_t>{});
}

// Stores a new reference to o as element i of an array made by objectarray.
inline void setobject(PyObject** data, std::size_t i, PyObject* o) {
    Py_INCREF(o);
    PyObject* old = data[i];
    data[i] = o;
    Py_XDECREF(old);
}

// Stores a new reference to o as element i of an array made by objectarray whose
// element i is still null (numpy fills the object arrays it allocates with zero bytes).
inline void setnewobject(PyObject** data, std::size_t i, PyObject* o) {
    Py_INCREF(o);
    data[i] = o;
}

// An array of Python strings from C++ strings; equal texts share one object.
inline py::array stringarray(const std::vector<std::string>& texts) {
    py::array out = objectarray(texts.size());
    auto* data = static_cast<PyObject**>(out.mutable_data());
    std::unordered_map<std::string, py::str> seen;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto it = seen.find(texts[i]);
        if (it == seen.end()) it = seen.emplace(texts[i], py::str(texts[i])).first;
        setobject(data, i, it->second.ptr());
    }
    return out;
}

// The texts given for the stars (spectral types), read in place: a tuple of the given
// objects, which keeps them alive and cannot change while worker threads read it without
// the GIL. A str of ASCII characters alone in CPython's compact form (the usual case) is
// read straight from the object (its characters are its UTF-8 bytes; a str never
// changes); the UTF-8 bytes of any other str, and "" for None and NaN, are looked up by
// object in a table made beforehand with the GIL held.
class textcolumn {
  public:
    // Signals an element that is neither a str, None nor NaN: the caller converts the
    // sequence and calls again.
    class nottexts : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    // Given: texts, None or a list or tuple of str (None and NaN read as ""); n, the
    // number of stars (a sequence of one text holds for every star). Throws nottexts, or
    // the error of a text that has no UTF-8 form (a lone surrogate).
    textcolumn(const py::object& texts, std::size_t n) {
        if (texts.is_none()) return;
        keep_ = py::reinterpret_steal<py::tuple>(PySequence_Tuple(texts.ptr()));
        if (!keep_) throw py::error_already_set();
        const std::size_t size = keep_.size();
        if (size == 0 && n > 0) return;  // no spectral types
        if (size != n && !(size == 1 && n != 1)) {
            throw std::invalid_argument("sptype has " + std::to_string(size) +
                                        " values, expected " + std::to_string(n));
        }
        mask_ = size == 1 && n != 1 ? 0 : ~std::size_t{0};
        items_ = &PyTuple_GET_ITEM(keep_.ptr(), 0);
        PyObject* last = nullptr;
        for (std::size_t i = 0; i < size; ++i) {
            PyObject* o = items_[i];
            if (o == last || compactascii(o)) continue;
            last = o;
            if (others_.count(o)) continue;
            if (PyUnicode_Check(o)) {
                Py_ssize_t length = 0;
                const char* utf8 = PyUnicode_AsUTF8AndSize(o, &length);
                if (!utf8) throw py::error_already_set();
                others_.emplace(o, std::string_view(utf8, static_cast<std::size_t>(length)));
            } else if (o == Py_None || (PyFloat_Check(o) && std::isnan(PyFloat_AS_DOUBLE(o)))) {
                others_.emplace(o, std::string_view());
            } else {
                throw nottexts("sptype: not a text");
            }
        }
        given_ = true;
    }
    bool given() const { return given_; }
    // The text of star i (no GIL needed).
    std::string_view operator[](std::size_t i) const {
        PyObject* o = items_[i & mask_];
        if (compactascii(o)) {
            return {static_cast<const char*>(PyUnicode_DATA(o)),
                    static_cast<std::size_t>(PyUnicode_GET_LENGTH(o))};
        }
        return others_.find(o)->second;
    }

  private:
    static bool compactascii(PyObject* o) {
        return PyUnicode_CheckExact(o) && PyUnicode_IS_COMPACT_ASCII(o);
    }
    py::tuple keep_;
    PyObject* const* items_ = nullptr;
    std::unordered_map<PyObject*, std::string_view> others_;
    std::size_t mask_ = ~std::size_t{0};
    bool given_ = false;
};

// Texts met by one worker thread, each numbered once in the order met (the Python
// objects are made for each distinct text only, with the GIL held afterwards).
template <class Key>
class textcodes {
  public:
    // The number of key; text() gives the text of a key met for the first time.
    template <class Text>
    std::uint32_t code(const Key& key, const Text& text) {
        const auto it = codes_.find(key);
        if (it != codes_.end()) return it->second;
        const auto c = static_cast<std::uint32_t>(texts_.size());
        texts_.push_back(text());
        codes_.emplace(key, c);
        return c;
    }
    // The Python strings of the texts, in the order of their numbers (GIL held).
    std::vector<py::str> objects() const {
        std::vector<py::str> out;
        out.reserve(texts_.size());
        for (const auto& t : texts_) out.emplace_back(t);
        return out;
    }

  private:
    std::unordered_map<Key, std::uint32_t> codes_;
    std::vector<std::string> texts_;
};

// Runs work(worker, begin, end) over the records 0 .. n - 1 on the run engine's in-memory
// drive (common/runengine.h, runindexed) with `threads` threads (0: one per core), the
// calling thread, which must not hold the GIL, running Python's signal handlers between
// its pieces (watch). Once a handler raises, no piece is begun any more and its exception
// is thrown here (after the threads are waited for); so is the first exception of work.
// piece 0: the engine's choice.
inline quorvel::indexedoutcome runonworkers(
    std::size_t n, int threads, std::size_t piece, signalwatch& watch,
    const std::function<void(unsigned, std::size_t, std::size_t)>& work) {
    quorvel::indexedrun run;
    run.records = n;
    run.threads = threads > 0 ? static_cast<unsigned>(threads) : 0u;
    run.piece = piece;
    run.poll = [&watch] { return watch.interrupted(); };
    quorvel::indexedoutcome outcome = quorvel::runindexed(run, work);
    watch.throwpending();
    return outcome;
}

// The bindings of each part of the module.
void bindstromgren(py::module_& m);
void bindjohnson(py::module_& m);
void bindgeneva(py::module_& m);
void binddask(py::module_& m);
void bindvocabulary(py::module_& m);

}  // namespace qkpy
