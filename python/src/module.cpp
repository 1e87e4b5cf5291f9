// The compiled part of the Python module quorvelkest: the Strömgren, Johnson and Geneva
// reductions of whole arrays of stars through the same core calls as the file runs of
// the command line. Argument checking, names and units live in quorvelkest/__init__.py;
// this file turns arrays into star records, reduces them on worker threads with the GIL
// released, and returns the results as arrays ("no value" as NaN).
#include <fcntl.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/batchio.h"
#include "common/numbers.h"
#include "common/outputfile.h"
#include "common/tables.h"
#include "engines/engineerrors.h"
#include "engines/genevagrids.h"
#include "johnson-geneva/genevafiles.h"
#include "johnson-geneva/genevastar.h"
#include "johnson-geneva/johnsoncalib.h"
#include "johnson-geneva/johnsoncombine.h"
#include "johnson-geneva/johnsonfiles.h"
#include "johnson-geneva/johnsonrecord.h"
#include "stromgren/datafiles.h"
#include "stromgren/filerun.h"
#include "stromgren/filestar.h"
#include "stromgren/reduction.h"
#include "stromgren/regions.h"
#include "stromgren/starfiles.h"
#include "stromgren/starrecord.h"

namespace py = pybind11;

namespace {

using namespace quorvel;

// A data file (calibration table, model grid) that cannot be found: FileNotFoundError.
class datafileerror : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened, read or written: OSError (of the subclass for its errno)
// naming the file.
class fileerror : public std::runtime_error {
  public:
    fileerror(int error, const std::string& name)
        : std::runtime_error(name), err(error), path(name) {}
    int err;
    std::string path;
};

// An output that cannot be made (the message names it and the reason): OSError.
class writeerror : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An output that another run is writing: OutputBusyError (a BlockingIOError).
class outputbusyerror : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An output that is the input of the same call: SameFileError (shutil.SameFileError, an
// OSError).
class sameinputerror : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Python's main thread, the only one that runs signal handlers (set when the module is
// loaded).
unsigned long mainthread = 0;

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

// A value of a star record as Python shows it: NaN for the no-value marker and for a
// value that is not finite.
double pyvalue(double value) {
    return (value == 9999.0 || !std::isfinite(value)) ? nan : value;
}

// A float input value for a record: false when it is NaN, infinite or beyond single
// precision (the field is then left to the caller).
bool tosingle(double x, float& field) {
    if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<float>::max()) return false;
    field = static_cast<float>(x);
    return true;
}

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
py::array objectarray(std::size_t n) {
    return py::array(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)},
                     std::vector<py::ssize_t>{});
}

// Stores a new reference to o as element i of an array made by objectarray.
void setobject(PyObject** data, std::size_t i, PyObject* o) {
    Py_INCREF(o);
    PyObject* old = data[i];
    data[i] = o;
    Py_XDECREF(old);
}

// Stores a new reference to o as element i of an array made by objectarray whose
// element i is still null (numpy fills the object arrays it allocates with zero bytes).
void setnewobject(PyObject** data, std::size_t i, PyObject* o) {
    Py_INCREF(o);
    data[i] = o;
}

// An array of Python strings from C++ strings; equal texts share one object.
py::array stringarray(const std::vector<std::string>& texts) {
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

// Runs run(k) for k = 1 .. t - 1 on threads of their own and run(0) on the calling
// thread and waits for them all (the runs share out the work among themselves: a thread
// the system cannot start leaves its share to the others). Then throws the exception of
// a signal handler that raised meanwhile (watch), else again the first exception a run
// stored in errors.
template <class Run>
void runonthreads(std::size_t t, const Run& run, const std::vector<std::exception_ptr>& errors,
                  const signalwatch& watch) {
    std::vector<std::thread> pool;
    pool.reserve(t - 1);
    try {
        for (std::size_t k = 1; k < t; ++k) pool.emplace_back(run, k);
    } catch (const std::system_error&) {
        // Fewer threads; those started are waited for below.
    }
    run(0);
    for (auto& th : pool) th.join();
    watch.throwpending();
    for (const auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
}

// Runs work(worker, begin, end) over [0, n) in pieces of `piece` items, handed out in
// turn to `threads` threads (the calling thread takes part as worker 0), so that the
// threads finish together whatever the pieces cost. Between its pieces the calling
// thread runs Python's signal handlers (watch); once one raises, or a worker fails, no
// piece is begun any more, the threads are waited for and the exception is thrown here.
// Returned: the worker that did each piece (piece k covers items k * piece to
// (k + 1) * piece). Each star is reduced alone, so the results do not depend on the
// number of threads or on who took which piece.
template <class Work>
std::vector<std::uint16_t> parallelpieces(std::size_t n, unsigned threads, std::size_t piece,
                                          signalwatch& watch, const Work& work) {
    const std::size_t pieces = (n + piece - 1) / piece;
    const std::size_t t = std::max<std::size_t>(
        1, std::min<std::size_t>({threads, pieces, std::numeric_limits<std::uint16_t>::max()}));
    std::vector<std::uint16_t> owner(pieces);
    std::vector<std::exception_ptr> errors(t);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    auto run = [&](std::size_t k) {
        try {
            for (std::size_t p; !stop.load(std::memory_order_relaxed) &&
                                (p = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
                owner[p] = static_cast<std::uint16_t>(k);
                work(k, p * piece, std::min(n, (p + 1) * piece));
                if (k == 0 && watch.interrupted()) stop = true;
            }
        } catch (...) {
            errors[k] = std::current_exception();
            stop = true;
        }
    };
    runonthreads(t, run, errors, watch);
    return owner;
}

// Runs work(begin, end) over [0, n) on `threads` threads, as parallelpieces, in pieces
// small enough to keep the threads busy to the end and to let a signal be seen soon.
template <class Work>
void parallelfor(std::size_t n, unsigned threads, signalwatch& watch, const Work& work) {
    const std::size_t piece =
        std::clamp<std::size_t>(n / (16 * std::size_t{std::max(1u, threads)}), 64, 4096);
    parallelpieces(n, threads, piece, watch,
                   [&work](std::size_t, std::size_t b, std::size_t e) { work(b, e); });
}

unsigned threadcount(int threads) {
    if (threads > 0) return static_cast<unsigned>(threads);
    return std::max(1u, std::thread::hardware_concurrency());
}

// ---------------------------------------------------------------------------------------
// Strömgren

const char* const groupkeys[groupcount] = {"uvbybeta", "ribas", "balona", "moon", "castelli"};

// The inputs of one Strömgren star as the module takes them: NaN (or infinity, or a
// value beyond single precision) for no value.
struct stromgreninput {
    double v, by, m1, c1, hbeta;
    double errors[5];  // V, (b-y), m1, c1, Hbeta
    double parallax, eparallax, vsini;
    const std::string* sptype = nullptr;  // nullptr: no spectral type column
};

// The settings of a Strömgren run of the module.
struct stromgrenrun {
    filerunsettings run;
    bool deredden = true;
    bool errorcalc = false;
    bool errorsgiven = false;  // error values were given (unknown ones raise warning 22)
    std::vector<int> ticked;   // the ticked calibration groups, in the order of their columns
};

stromgrenrun stromgrensettings(const std::vector<std::string>& groups, bool errorcalc, int a3f0,
                               int f0g2, bool deredden, bool useinputsptype, bool teffrecheck,
                               bool errorsgiven) {
    stromgrenrun r;
    for (const auto& g : groups) {
        const auto it = std::find_if(std::begin(groupkeys), std::end(groupkeys),
                                     [&g](const char* k) { return g == k; });
        if (it == std::end(groupkeys)) throw std::invalid_argument("unknown calibration " + g);
        r.run.groups[static_cast<std::size_t>(it - std::begin(groupkeys))] = true;
    }
    if (groups.empty()) throw std::invalid_argument("calibrations: at least one is needed");
    r.run.settings.errorcalc = errorcalc;
    r.run.settings.a3f0choice = a3f0;
    r.run.settings.f0g2choice = f0g2;
    r.run.settings.useinputsptyp = useinputsptype;
    r.run.settings.teffrecheck = teffrecheck;
    r.run.deredden = deredden;
    r.deredden = deredden;
    r.errorcalc = errorcalc;
    r.errorsgiven = errorsgiven;
    for (int g = 0; g < groupcount; ++g) {
        if (r.run.groups[static_cast<std::size_t>(g)]) r.ticked.push_back(g);
    }
    return r;
}

// Throws DataFileError naming the Strömgren data files that cannot be found.
void checkstromgrendata() {
    if (const auto missing = missingdatafiles(); !missing.empty()) {
        std::string text = missing.front();
        for (std::size_t i = 1; i < missing.size(); ++i) text += "; " + missing[i];
        throw datafileerror(text);
    }
}

// What the file run does for one line: a fresh record, the run's settings, the fields
// of the line, the limits, the reduction.
//
// Given:     x          the star's inputs
//            r          the run's settings
// Returned:  s          the reduced record
//            groups     the values of the calibration groups
//            extravalues  scratch text of reducefilestar
void reducestromgren(const stromgreninput& x, const stromgrenrun& r, starinfo& s,
                     filestargroups& groups, std::string& extravalues) {
    s = starinfo{};
    s.deredden = r.deredden;
    s.noerrorcalc = !r.errorcalc;
    if (x.sptype) readsptype(*x.sptype, s.sptyp);
    bool indexfailed = false;
    const struct {
        double from;
        float starinfo::*to;
    } indices[] = {
        {x.v, &starinfo::v}, {x.by, &starinfo::by}, {x.m1, &starinfo::m1}, {x.c1, &starinfo::c1}};
    for (const auto& f : indices) {
        if (!tosingle(f.from, s.*(f.to))) {
            s.*(f.to) = novalue;
            raisewarning(s, warnnotanumber);
            indexfailed = true;
        }
    }
    float starinfo::*const errorfields[5] = {&starinfo::errv, &starinfo::errby, &starinfo::errm1,
                                             &starinfo::errc1, &starinfo::errhbeta};
    // An unknown error is no value (warning 22 when errors were given), also one beyond
    // the bound of inputerrorknown, as in a star file.
    for (int k = 0; k < 5; ++k) {
        if (!tosingle(x.errors[k], s.*errorfields[k]) || !inputerrorknown(k, x.errors[k])) {
            s.*errorfields[k] = novalue;
            if (r.errorsgiven) raisewarning(s, warnnoerrorvalue);
        }
    }
    // Parallax: none (0) when not given; its error unknown (9999) when not given or
    // negative, as in a star file (the parallax is then not used, warning 30); v sin i:
    // no correction (9999).
    if (!tosingle(x.parallax, s.parallax)) s.parallax = 0.0f;
    if (!tosingle(x.eparallax, s.eparallax) || !(s.eparallax >= 0.0f)) s.eparallax = novalue;
    if (!tosingle(x.vsini, s.vsini)) s.vsini = novalue;
    const bool hbetaok = tosingle(x.hbeta, s.hbeta);
    if (!hbetaok) s.hbeta = novalue;
    if (!s.sptyp.sptype.empty() && (!hbetaok || s.hbeta < 2.0L || s.hbeta > 3.5L)) {
        hbetafromsptype(s);
        if (indexfailed) raisewarning(s, warnnotanumber);
    }

    groups = filestargroups{};
    if (!checkinputlimits(s)) {
        raisewarning(s, warnoutoflimits);
    } else {
        reducefilestar(s, r.run, extravalues, groups);
    }
}

// The record's members of the module's first sixteen Strömgren results, in their order.
constexpr float starinfo::*stromgrenfields[16] = {
    &starinfo::hbeta, &starinfo::by0,    &starinfo::m0,   &starinfo::c0,
    &starinfo::eby,   &starinfo::erreby, &starinfo::dc0,  &starinfo::dm0,
    &starinfo::mv,    &starinfo::errmv,  &starinfo::r0,   &starinfo::dmb,
    &starinfo::feh,   &starinfo::errfeh, &starinfo::mass, &starinfo::radius};
const char* const stromgrennames[16] = {"hbeta", "by0",   "m0",   "c0",    "eby", "e_eby",
                                        "dc0",   "dm0",   "mv",   "e_mv",  "r0",  "dmb",
                                        "feh",   "e_feh", "mass", "radius"};

// The numeric results of a reduced star in the order of the result columns: the sixteen
// record values, then Teff, e(Teff), log g and e(log g) of each ticked group (NaN for no
// value). Returned: out (16 + 4 per ticked group values).
void stromgrenvalues(const starinfo& s, const filestargroups& groups,
                     const std::vector<int>& ticked, double* out) {
    for (std::size_t f = 0; f < 16; ++f) out[f] = pyvalue(s.*stromgrenfields[f]);
    if (s.r0 == 0.0f) out[10] = nan;  // r0: 0 is no distance
    for (std::size_t k = 0; k < ticked.size(); ++k) {
        const groupvalues& g = groups[static_cast<std::size_t>(ticked[k])];
        const float values[4] = {g.teff, g.errteff, g.logg, g.errlogg};
        for (std::size_t q = 0; q < 4; ++q) {
            out[16 + 4 * k + q] = g.evaluated ? pyvalue(values[q]) : nan;
        }
    }
}

// The region code (1-8, 0 when not classified) and warning mask of a reduced star.
std::int32_t stromgrenregion(const starinfo& s) {
    return s.region >= 1 && s.region <= 8 ? s.region : 0;
}

std::uint32_t stromgrenwarnings(const starinfo& s) {
    std::uint32_t mask = 0;
    for (int w = 0; w < warningcount; ++w) {
        if (warningraised(s, w)) mask |= std::uint32_t{1} << w;
    }
    return mask;
}

// The Strömgren reduction of the module's arrays (see stromgren() in quorvelkest).
//
// Given:     n                 the number of stars
//            v ... vsini       n values each, or one value for every star
//            sptype            None, or a list or tuple of n texts (or one for every star)
//            groups ... teffrecheck, errorsgiven  the settings of the run
//            threads           threads of the run (0: one per core)
//            rows              the numbers as rows of one array (outputs::addrows)
// Returned:  the result arrays by name
// The stars are reduced in pieces handed out to the threads with the GIL released; each
// thread writes its stars' values straight into the result arrays and numbers the texts
// it meets (spectral types, warning texts), so that one Python string is made for each
// distinct text. Throws textcolumn::nottexts for spectral types that are not texts.
py::dict pystromgren(std::size_t n, const inarray& v, const inarray& by, const inarray& m1,
                     const inarray& c1, const inarray& hbeta, const inarray& ev, const inarray& eby,
                     const inarray& em1, const inarray& ec1, const inarray& ehbeta,
                     const inarray& parallax, const inarray& eparallax, const inarray& vsini,
                     const py::object& sptype, const std::vector<std::string>& groups,
                     bool errorcalc, int a3f0, int f0g2, bool deredden, bool useinputsptype,
                     bool teffrecheck, bool errorsgiven, int threads, bool rows) {
    inputs in(n);
    const numbercolumn pv = in.column(v, "V");
    const numbercolumn pby = in.column(by, "by");
    const numbercolumn pm1 = in.column(m1, "m1");
    const numbercolumn pc1 = in.column(c1, "c1");
    const numbercolumn phb = in.column(hbeta, "hbeta");
    const numbercolumn perr[5] = {in.column(ev, "errors[V]"), in.column(eby, "errors[by]"),
                                  in.column(em1, "errors[m1]"), in.column(ec1, "errors[c1]"),
                                  in.column(ehbeta, "errors[hbeta]")};
    const numbercolumn pplx = in.column(parallax, "parallax");
    const numbercolumn peplx = in.column(eparallax, "eparallax");
    const numbercolumn pvsini = in.column(vsini, "vsini");
    // A negative error is refused, as the command line refuses it.
    const std::pair<const char*, const numbercolumn*> errorcolumns[] = {
        {"errors['V']", &perr[0]},  {"errors['by']", &perr[1]},    {"errors['m1']", &perr[2]},
        {"errors['c1']", &perr[3]}, {"errors['hbeta']", &perr[4]}, {"eparallax", &peplx}};
    for (const auto& [name, column] : errorcolumns) {
        for (std::size_t i = 0; i < n; ++i) {
            const double e = (*column)[i];
            if (e < 0.0) {
                char digits[32];
                const auto end = std::to_chars(digits, digits + sizeof digits, e).ptr;
                throw std::invalid_argument(std::string(name) + ": " + std::string(digits, end) +
                                            " is negative" + negativeerrornote);
            }
        }
    }
    const textcolumn types(sptype, n);
    const stromgrenrun run = stromgrensettings(groups, errorcalc, a3f0, f0g2, deredden,
                                               useinputsptype, teffrecheck, errorsgiven);
    if (n > 0) checkstromgrendata();

    std::vector<std::string> names(std::begin(stromgrennames), std::end(stromgrennames));
    for (int g : run.ticked) {
        for (const char* q : {"teff_", "e_teff_", "logg_", "e_logg_"}) {
            names.push_back(q + std::string(groupkeys[g]));
        }
    }
    outputs out(n);
    std::vector<double*> data;
    if (rows) {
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

    const unsigned t = threadcount(threads);
    // Pieces small enough to keep the threads busy to the end, large enough to cost
    // nothing to hand out.
    const std::size_t piece = std::clamp<std::size_t>(n / (16 * std::size_t{t}), 64, 4096);
    struct threadtexts {
        textcodes<std::string> types;
        textcodes<std::uint32_t> warnings;
    };
    std::vector<threadtexts> met(std::max(1u, t));
    std::vector<std::uint16_t> owner;
    {
        const pinnedtables pinned(
            std::vector<std::string>(calibrationtables.begin(), calibrationtables.end()));
        signalwatch watch;
        py::gil_scoped_release release;
        const auto reduce = [&](std::size_t k, std::size_t begin, std::size_t end) {
            const tablepin pin(pinned);
            std::string extravalues, type, key;
            filestargroups stargroups;
            starinfo s;
            threadtexts& texts = met[k];
            double values[16 + 4 * groupcount];
            const std::size_t valuecount = data.size();
            for (PyObject** column : objectcolumns) {
                std::fill(column + begin, column + end, nullptr);
            }
            for (std::size_t i = begin; i < end; ++i) {
                stromgreninput x{
                    pv[i],   pby[i],   pm1[i],
                    pc1[i],  phb[i],   {perr[0][i], perr[1][i], perr[2][i], perr[3][i], perr[4][i]},
                    pplx[i], peplx[i], pvsini[i],
                    nullptr};
                if (types.given()) {
                    type.assign(types[i]);
                    x.sptype = &type;
                }
                reducestromgren(x, run, s, stargroups, extravalues);
                stromgrenvalues(s, stargroups, run.ticked, values);
                for (std::size_t q = 0; q < valuecount; ++q) data[q][i] = values[q];
                pregion[i] = stromgrenregion(s);
                const std::uint32_t mask = stromgrenwarnings(s);
                pwarn[i] = mask;
                key.assign(s.sptyp.sptype);
                key.append(s.sptyp.lumclass);
                typecodes[i] = texts.types.code(key, [&] { return key; });
                warningcodes[i] = texts.warnings.code(mask, [&] { return filewarnings(s); });
            }
        };
        owner = parallelpieces(n, t, piece, watch, reduce);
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
        for (std::size_t p = 0; p < owner.size(); ++p) {
            const auto& typeobj = typeobjects[owner[p]];
            const auto& textobj = textobjects[owner[p]];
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

// ---------------------------------------------------------------------------------------
// Johnson

py::dict pyjohnson(const inarray& b, const inarray& v, const inarray& r, const inarray& i_,
                   const inarray& j, const inarray& h, const inarray& k, const inarray& feh,
                   const inarray& ebv, int calibration, bool giant, int threads) {
    const std::size_t n = static_cast<std::size_t>(v.size());
    inputs in(n);
    const double* mags[7] = {in.add(b, "B"), in.add(v, "V"), in.add(r, "R"), in.add(i_, "I"),
                             in.add(j, "J"), in.add(h, "H"), in.add(k, "K")};
    const double* pfeh = in.add(feh, "feh");
    const double* pebv = in.add(ebv, "ebv");
    if (calibration != calbessel1998 && calibration != calramirez2005) {
        throw std::invalid_argument("calibration must be 0 (Bessel 1998) or 1 (Ramirez 2005)");
    }

    outputs out(n);
    struct field {
        const char* name;
        float starUBVinfo::*member;
        double* data = nullptr;
    };
    std::vector<field> fields = {{"bv", &starUBVinfo::bv},
                                 {"vr", &starUBVinfo::vr},
                                 {"vi", &starUBVinfo::vi},
                                 {"vj", &starUBVinfo::vj},
                                 {"vh", &starUBVinfo::vh},
                                 {"vk", &starUBVinfo::vk},
                                 {"teff_bv", &starUBVinfo::teff},
                                 {"teff_vr", &starUBVinfo::teffvr},
                                 {"teff_vi", &starUBVinfo::teffvi},
                                 {"teff_vj", &starUBVinfo::teffvj},
                                 {"teff_vh", &starUBVinfo::teffvh},
                                 {"teff_vk", &starUBVinfo::teffvk},
                                 {"logg", &starUBVinfo::logg},
                                 {"radius", &starUBVinfo::radius},
                                 {"teff_combined", &starUBVinfo::teffcombined},
                                 {"e_teff_combined", &starUBVinfo::eteffcombined}};
    for (auto& f : fields) f.data = out.add(f.name);
    py::array_t<std::uint32_t> warnings(static_cast<py::ssize_t>(n));
    std::uint32_t* pwarn = warnings.mutable_data();
    py::array_t<std::uint8_t> outofrange(static_cast<py::ssize_t>(n));
    py::array_t<std::uint8_t> outoflimits(static_cast<py::ssize_t>(n));
    std::uint8_t* prange = outofrange.mutable_data();
    std::uint8_t* plimits = outoflimits.mutable_data();
    std::vector<std::string> types(n), warningtext(n);

    {
        signalwatch watch;
        py::gil_scoped_release release;
        parallelfor(n, threadcount(threads), watch, [&](std::size_t begin, std::size_t end) {
            float starUBVinfo::*const magfields[7] = {
                &starUBVinfo::bmag, &starUBVinfo::vmag, &starUBVinfo::rmag, &starUBVinfo::imag,
                &starUBVinfo::jmag, &starUBVinfo::hmag, &starUBVinfo::kmag};
            for (std::size_t i = begin; i < end; ++i) {
                // What the Johnson file run does for one line.
                starUBVinfo s;
                s.calibration = calibration;
                s.giant = giant ? 1 : 0;
                initstarubv(s);
                resetgenevawarnings(s.warnings);
                for (int m = 0; m < 7; ++m) {
                    const double x = mags[m][i];
                    if (!tosingle(x, s.*magfields[m])) {
                        // A missing magnitude, as 9999 in a file; infinity is no number.
                        s.*magfields[m] = novalue;
                        if (!std::isnan(x)) s.warnings[3].raised = true;
                    }
                }
                float f = 0.0f;
                s.feh = tosingle(pfeh[i], f) && f != novalue ? f : 0.0f;
                float e = 0.0f;
                s.ebv = tosingle(pebv[i], e) ? e : novalue;  // NaN: no dereddening
                ubvcoloursfrommagnitudes(s);
                reduceubv(s, true);
                sptypfilestarubv(s);
                for (const auto& fl : fields) fl.data[i] = pyvalue(s.*(fl.member));
                std::uint32_t mask = 0;
                for (std::size_t w = 1; w < s.warnings.size(); ++w) {
                    if (s.warnings[w].raised) mask |= std::uint32_t{1} << w;
                }
                pwarn[i] = mask;
                prange[i] = s.outofrange;
                plimits[i] = s.outoflimits;
                types[i] = s.sptyp.sptype;
                warningtext[i] = genevawarningline(s.warnings);
            }
        });
    }
    py::dict result;
    out.store(result);
    result["sptype"] = stringarray(types);
    result["warnings"] = warnings;
    result["out_of_range"] = outofrange;
    result["out_of_limits"] = outoflimits;
    result["warning_text"] = stringarray(warningtext);
    return result;
}

// ---------------------------------------------------------------------------------------
// Geneva

py::dict pygeneva(const inarray& u, const inarray& v, const inarray& b1, const inarray& b2,
                  const inarray& v1, const inarray& g, const inarray& eb2v1, const inarray& mh,
                  int threads) {
    const std::size_t n = static_cast<std::size_t>(u.size());
    inputs in(n);
    const double* pu = in.add(u, "U");
    const double* pv = in.add(v, "V");
    const double* pb1 = in.add(b1, "B1");
    const double* pb2 = in.add(b2, "B2");
    const double* pv1 = in.add(v1, "V1");
    const double* pg = in.add(g, "G");
    const double* pe = in.add(eb2v1, "eb2v1");
    const double* pmh = in.add(mh, "mh");
    if (n > 0) {
        try {
            genevasyntheticgrids();
        } catch (const enginedataerror& e) {
            throw datafileerror(e.what());
        }
    }

    outputs out(n);
    struct field {
        const char* name;
        double stargenevainfo::*member;
        double* data = nullptr;
    };
    std::vector<field> fields = {
        {"d", &stargenevainfo::d},       {"m2", &stargenevainfo::m2},
        {"x", &stargenevainfo::x},       {"y", &stargenevainfo::y},
        {"z", &stargenevainfo::z},       {"dv1g", &stargenevainfo::dv1g},
        {"pt", &stargenevainfo::pt},     {"pg", &stargenevainfo::pg},
        {"teff", &stargenevainfo::teff}, {"e_teff", &stargenevainfo::eteff},
        {"logg", &stargenevainfo::logg}, {"e_logg", &stargenevainfo::elogg},
        {"feh", &stargenevainfo::feh},   {"e_feh", &stargenevainfo::efeh}};
    for (auto& f : fields) f.data = out.add(f.name);
    py::array_t<std::uint32_t> warnings(static_cast<py::ssize_t>(n));
    std::uint32_t* pwarn = warnings.mutable_data();
    std::vector<std::string> types(n), warningtext(n);

    {
        signalwatch watch;
        py::gil_scoped_release release;
        parallelfor(n, threadcount(threads), watch, [&](std::size_t begin, std::size_t end) {
            const struct {
                const double* from;
                double stargenevainfo::*to;
            } indices[] = {{pu, &stargenevainfo::uband},   {pv, &stargenevainfo::vband},
                           {pb1, &stargenevainfo::b1band}, {pb2, &stargenevainfo::b2band},
                           {pv1, &stargenevainfo::v1band}, {pg, &stargenevainfo::gband}};
            for (std::size_t i = begin; i < end; ++i) {
                // What the Geneva file run does for one line.
                stargenevainfo s;
                initstargeneva(s);
                for (const auto& x : indices) {
                    if (std::isfinite(x.from[i])) {
                        s.*(x.to) = x.from[i];
                    } else {
                        s.*(x.to) = genevanovalue;
                        s.warnings[3].raised = true;
                    }
                }
                s.eb2v1 = std::isfinite(pe[i]) ? pe[i] : 0.0;
                if (std::isfinite(pmh[i])) {
                    s.feh = pmh[i];
                } else {
                    s.warnings[3].raised = true;
                }
                reducegenevafilestar(s);
                for (const auto& f : fields) f.data[i] = pyvalue(s.*(f.member));
                if (s.warnings[3].raised) {
                    // Not reduced: the parameters computed from the indices alone are no
                    // results either.
                    for (const auto& f : fields) f.data[i] = nan;
                }
                std::uint32_t mask = 0;
                for (std::size_t w = 1; w < s.warnings.size(); ++w) {
                    if (s.warnings[w].raised) mask |= std::uint32_t{1} << w;
                }
                pwarn[i] = mask;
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

// ---------------------------------------------------------------------------------------
// Star files as bytes

// A number field as pandas.to_numeric(errors="coerce") reads it (the reader of the
// module's Dask entry): blanks around the number ignored, an optional sign, decimal or
// exponent notation, inf, infinity and nan in any case; a value too small for a double
// is 0 and one too large is no number. Anything else is NaN. Correctly rounded.
double fieldnumber(std::string_view f) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!f.empty() && blank(f.front())) f.remove_prefix(1);
    while (!f.empty() && blank(f.back())) f.remove_suffix(1);
    if (!f.empty() && f.front() == '+') {
        f.remove_prefix(1);
        if (!f.empty() && (f.front() == '+' || f.front() == '-')) return nan;
    }
    if (f.empty()) return nan;
    // The common case, [-]digits[.digits]: exact and quick.
    if (const auto plain = plaindecimal(f)) return *plain;
    double x = nan;
    const char* end = f.data() + f.size();
    const auto [ptr, ec] = std::from_chars(f.data(), end, x);
    if (ptr != end) return nan;
    if (ec == std::errc::result_out_of_range) {
        // Underflow (a negative exponent, or no digit other than 0 before the point) is a
        // signed zero; overflow is no number.
        const std::size_t e = f.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos
                ? (e + 1 < f.size() && f[e + 1] == '-')
                : f.substr(0, f.find('.')).find_first_not_of("+-0") == std::string_view::npos;
        return tiny ? (f.front() == '-' ? -0.0 : 0.0) : nan;
    }
    return ec == std::errc() ? x : nan;
}

// Comma-separated text (a star file, or a part of one cut at line ends) read record by
// record by the rules of pandas.read_csv(comment="#") with its default quoting: fields
// separated by commas; a field that opens with a double quote runs to the closing quote
// ("" inside stands for one quote; commas, "#" and line ends inside are kept) and the
// text after the closing quote up to the next comma belongs to it; a quote inside an
// unquoted field is a character; "#" outside quotes ends the record, and a line that
// begins with it is no record; empty lines and lines of blanks and tabs are no records;
// LF, CR LF and CR end lines. A UTF-8 byte order mark at the start is dropped.
class csvreader {
  public:
    explicit csvreader(std::string_view data) {
        if (data.substr(0, 3) == "\xEF\xBB\xBF") {
            data.remove_prefix(3);
            p_ = 3;
        }
        d_ = data.data() - p_;
        n_ = data.size() + p_;
    }

    // Reads the next record: its fields, unquoted, are appended to text and their end
    // offsets in text to ends. Returned: false at the end of the data (nothing appended);
    // line, the line on which the record begins (counted from 1). Throws
    // std::invalid_argument when the data end inside a quoted field.
    bool record(std::string& text, std::vector<std::uint64_t>& ends, std::size_t& line) {
        for (;;) {  // lines that hold no record
            if (p_ >= n_) return false;
            const char c = d_[p_];
            if (c == '\n' || c == '\r') {
                lineend();
                continue;
            }
            if (c == '#') {
                restofline();
                continue;
            }
            if (c == ' ' || c == '\t') {
                std::size_t q = p_;
                while (q < n_ && (d_[q] == ' ' || d_[q] == '\t')) ++q;
                if (q >= n_) {
                    p_ = n_;
                    return false;
                }
                if (d_[q] == '\n' || d_[q] == '\r') {
                    p_ = q;
                    lineend();
                    continue;
                }
            }
            break;
        }
        line = line_ + 1;
        for (;;) {  // one field per pass
            if (p_ < n_ && d_[p_] == '"') {
                ++p_;
                bool closed = false;
                while (p_ < n_) {
                    const char c = d_[p_];
                    if (c == '"') {
                        if (p_ + 1 < n_ && d_[p_ + 1] == '"') {
                            text += '"';
                            p_ += 2;
                            continue;
                        }
                        ++p_;
                        closed = true;
                        break;
                    }
                    if (c == '\n' || (c == '\r' && (p_ + 1 >= n_ || d_[p_ + 1] != '\n'))) ++line_;
                    text += c;
                    ++p_;
                }
                if (!closed) {
                    throw std::invalid_argument("line " + std::to_string(line) +
                                                ": the data end inside a quoted field");
                }
            }
            const std::size_t start = p_;
            while (p_ < n_ && !fieldend(d_[p_])) ++p_;
            text.append(d_ + start, p_ - start);
            ends.push_back(text.size());
            if (p_ >= n_) return true;
            if (d_[p_] == ',') {
                ++p_;
                continue;
            }
            if (d_[p_] == '#') {
                restofline();
            } else {
                lineend();
            }
            return true;
        }
    }

    // Offset of the next byte to read (after the last record's line end).
    std::size_t position() const { return p_; }

  private:
    // Whether c ends an unquoted field.
    static bool fieldend(char c) {
        static constexpr auto table = [] {
            std::array<bool, 256> t{};
            t[static_cast<unsigned char>(',')] = t['\n'] = t['\r'] = t['#'] = true;
            return t;
        }();
        return table[static_cast<unsigned char>(c)];
    }

    // Steps over the line end at p_ (LF, CR LF or CR).
    void lineend() {
        if (d_[p_] == '\r' && p_ + 1 < n_ && d_[p_ + 1] == '\n') ++p_;
        ++p_;
        ++line_;
    }

    // Steps over the rest of the line and its end.
    void restofline() {
        while (p_ < n_ && d_[p_] != '\n' && d_[p_] != '\r') ++p_;
        if (p_ < n_) lineend();
    }

    const char* d_ = nullptr;
    std::size_t n_ = 0;
    std::size_t p_ = 0;
    std::size_t line_ = 0;  // line ends passed
};

// The records of a block of a star file (csvreader), held as the texts of their fields.
// A record with fewer fields than the header is filled with empty fields; one with more
// is an error.
class csvblock {
  public:
    csvblock() = default;

    // Given:    data     the bytes
    //           columns  the number of fields of the header
    //           header   the first record of data is the header line (skipped)
    //           where    the file and place, for messages
    // Throws ValueError naming the line for a record with more fields than the header
    // and for data that end inside a quoted field.
    csvblock(std::string_view data, std::size_t columns, bool header, const std::string& where) {
        read(data, columns, header, where);
    }

    // Reads the records of data (as the constructor), replacing those held; the storage
    // of the fields is kept for the next block.
    void read(std::string_view data, std::size_t columns, bool header, const std::string& where) {
        columns_ = columns;
        rows_ = 0;
        text_.clear();
        ends_.clear();
        numbers_.clear();
        parsed_.clear();
        if (columns_ == 0) throw std::invalid_argument(where + ": no columns");
        csvreader reader(data);
        text_.reserve(data.size());
        ends_.reserve(data.size() / 4);
        std::size_t line = 0;
        try {
            if (header && reader.record(text_, ends_, line)) {
                text_.clear();
                ends_.clear();
            }
            while (reader.record(text_, ends_, line)) {
                const std::size_t fields = ends_.size() - rows_ * columns_;
                if (fields > columns_) {
                    throw std::invalid_argument("line " + std::to_string(line) + " has " +
                                                std::to_string(fields) + " fields, the header " +
                                                std::to_string(columns_));
                }
                ends_.resize((rows_ + 1) * columns_, text_.size());  // missing fields: empty
                ++rows_;
            }
        } catch (const std::invalid_argument& e) {
            rows_ = 0;
            throw std::invalid_argument(where + ", " + e.what());
        }
    }

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }

    // Field k of record r, without its quotes.
    std::string_view field(std::size_t r, std::size_t k) const {
        const std::size_t i = r * columns_ + k;
        const std::size_t b = i ? ends_[i - 1] : 0;
        return {text_.data() + b, ends_[i] - b};
    }

    // Column k as numbers (fieldnumber; NaN for an empty field), read once and kept.
    const std::vector<double>& numbers(std::size_t k) {
        if (numbers_.empty()) numbers_.resize(columns_);
        if (!parsed_.empty() && parsed_[k]) return numbers_[k];
        if (parsed_.empty()) parsed_.resize(columns_, false);
        numbers_[k].resize(rows_);
        for (std::size_t r = 0; r < rows_; ++r) numbers_[k][r] = fieldnumber(field(r, k));
        parsed_[k] = true;
        return numbers_[k];
    }

  private:
    std::size_t columns_ = 0;
    std::size_t rows_ = 0;
    std::string text_;                          // the fields, unquoted, one after the other
    std::vector<std::uint64_t> ends_;           // end of each field in text_, columns_ per record
    std::vector<std::vector<double>> numbers_;  // columns read as numbers
    std::vector<bool> parsed_;                  // which of numbers_ are read
};

// The header of a star file from its first bytes: (its fields, the offset of the first
// byte after it), or None when there is no complete record in the bytes (the header may
// go on beyond them).
py::object csvheader(const py::bytes& data, bool complete) {
    const std::string_view d = data;
    csvreader reader(d);
    std::string text;
    std::vector<std::uint64_t> ends;
    std::size_t line = 0;
    bool found = false;
    try {
        found = reader.record(text, ends, line);
    } catch (const std::invalid_argument&) {
        if (complete) throw;
        return py::none();  // a quoted field goes on beyond the bytes
    }
    if (!found) return py::none();
    // Without a line end after it the header may go on beyond these bytes.
    const std::size_t end = reader.position();
    if (!complete && (end == 0 || (d[end - 1] != '\n' && d[end - 1] != '\r'))) return py::none();
    py::list fields;
    std::size_t b = 0;
    for (const auto e : ends) {
        fields.append(py::str(text.data() + b, e - b));
        b = e;
    }
    return py::make_tuple(fields, end);
}

// ---------------------------------------------------------------------------------------
// CSV output of result tables

// One column of a table to write: numbers (written as the shortest text that reads back
// as the same single-precision value, or double with single false; NaN as an empty
// field), texts (quoted when they hold a comma, a quote or a line end), or the texts of
// a column of a block read from a star file (block set). The numbers and texts are
// views: their owner outlives the writing.
struct csvcolumn {
    const double* numbers = nullptr;
    std::vector<std::string_view> texts;
    bool istext = false;
    bool single = true;
    const csvblock* block = nullptr;  // with numbers: the fields the numbers were read from
    std::size_t blockcolumn = 0;
};

// The text std::to_chars gives for the double read from a plain decimal field (blanks
// around, a sign, digits with at most one point, at most 15 significant digits), made
// from the field's digits: a decimal of at most 15 significant digits is the shortest
// text of the double nearest to it (DBL_DIG), so only the notation is to choose: fixed,
// unless scientific is shorter (a whole number beyond 15 digits is left to the caller:
// its fixed text is the double's exact value). Returned: the length written to out (at least 64
// bytes), 0 for any other field (the caller formats the number).
std::size_t decimaltext(std::string_view f, char* out) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!f.empty() && blank(f.front())) f.remove_prefix(1);
    while (!f.empty() && blank(f.back())) f.remove_suffix(1);
    if (f.empty() || f.size() > 40) return 0;
    bool negative = false;
    if (f.front() == '+' || f.front() == '-') {
        negative = f.front() == '-';
        f.remove_prefix(1);
    }
    char digits[48];
    int count = 0;       // digits of the field, point left out
    int intdigits = -1;  // digits before the point
    for (const char c : f) {
        if (c >= '0' && c <= '9') {
            digits[count++] = c;
        } else if (c == '.' && intdigits < 0) {
            intdigits = count;
        } else {
            return 0;
        }
    }
    if (count == 0) return 0;
    if (intdigits < 0) intdigits = count;
    int first = 0;
    while (first < count && digits[first] == '0') ++first;
    int last = count;
    while (last > first && digits[last - 1] == '0') --last;
    char* p = out;
    if (negative) *p++ = '-';
    if (first == last) {  // zero, with its sign
        *p++ = '0';
        return static_cast<std::size_t>(p - out);
    }
    const int n = last - first;
    if (n > 15) return 0;
    const int x = intdigits - 1 - first;  // decimal exponent of the first digit
    const int e = x - n + 1;              // exponent of the last digit
    const int ax = x < 0 ? -x : x;
    const int scientific = n + (n > 1 ? 1 : 0) + 2 + (ax >= 100 ? 3 : 2);
    const int fixed = e >= 0 ? n + e : (-e >= n ? 2 - e : n + 1);
    // A whole number of more than 15 digits in fixed notation is the double's exact
    // value, not the decimal's digits with zeros.
    if (scientific >= fixed && e > 0 && n + e > 15) return 0;
    const char* d = digits + first;
    if (scientific < fixed) {
        *p++ = d[0];
        if (n > 1) {
            *p++ = '.';
            for (int i = 1; i < n; ++i) *p++ = d[i];
        }
        *p++ = 'e';
        *p++ = x < 0 ? '-' : '+';
        if (ax >= 100) *p++ = static_cast<char>('0' + ax / 100);
        *p++ = static_cast<char>('0' + ax / 10 % 10);
        *p++ = static_cast<char>('0' + ax % 10);
    } else if (e >= 0) {
        for (int i = 0; i < n; ++i) *p++ = d[i];
        for (int i = 0; i < e; ++i) *p++ = '0';
    } else if (-e >= n) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -e - n; ++i) *p++ = '0';
        for (int i = 0; i < n; ++i) *p++ = d[i];
    } else {
        for (int i = 0; i < n + e; ++i) *p++ = d[i];
        *p++ = '.';
        for (int i = n + e; i < n; ++i) *p++ = d[i];
    }
    return static_cast<std::size_t>(p - out);
}

// Comma-separated text formatted into a buffer that grows as needed.
class csvtext {
  public:
    void put(char c) {
        need(1);
        buf_[used_++] = c;
    }

    // A text, quoted when it holds a comma, a quote or a line end.
    void text(std::string_view t) {
        static constexpr auto quoted = [] {
            std::array<bool, 256> q{};
            q[static_cast<unsigned char>(',')] = q['"'] = q['\r'] = q['\n'] = true;
            return q;
        }();
        if (std::none_of(t.begin(), t.end(),
                         [](char c) { return quoted[static_cast<unsigned char>(c)]; })) {
            need(t.size());
            std::memcpy(buf_.data() + used_, t.data(), t.size());
            used_ += t.size();
            return;
        }
        need(2 * t.size() + 2);
        buf_[used_++] = '"';
        for (char ch : t) {
            if (ch == '"') buf_[used_++] = '"';
            buf_[used_++] = ch;
        }
        buf_[used_++] = '"';
    }

    // A number as the shortest text that reads back as the same value (of single
    // precision when single is set); NaN as nothing.
    void number(double x, bool single) {
        if (std::isnan(x)) return;
        need(64);
        char* at = buf_.data() + used_;
        const auto res = single ? std::to_chars(at, at + 64, static_cast<float>(x))
                                : std::to_chars(at, at + 64, x);
        used_ += static_cast<std::size_t>(res.ptr - at);
    }

    // A number read from a field: from the field's digits when it is a plain decimal
    // (decimaltext), else the value formatted.
    void readnumber(std::string_view field, double value) {
        if (!digits(field)) number(value, false);
    }

    void field(const csvcolumn& c, std::size_t i) {
        if (c.block && c.numbers) {  // a number read from a field: from its digits if plain
            readnumber(c.block->field(i, c.blockcolumn), c.numbers[i]);
        } else if (c.block) {
            text(c.block->field(i, c.blockcolumn));
        } else if (c.istext) {
            text(c.texts[i]);
        } else {
            number(c.numbers[i], c.single);
        }
    }

    // A number field written from its digits when it is a plain decimal (decimaltext).
    // Returned: false, with nothing written, for any other field.
    bool digits(std::string_view field) {
        need(64);
        const std::size_t n = decimaltext(field, buf_.data() + used_);
        used_ += n;
        return n != 0;
    }

    // The text of another csvtext.
    void append(const csvtext& other) {
        need(other.used_);
        std::memcpy(buf_.data() + used_, other.buf_.data(), other.used_);
        used_ += other.used_;
    }

    std::size_t size() const { return used_; }
    const char* data() const { return buf_.data(); }
    void clear() { used_ = 0; }

  private:
    void need(std::size_t n) {
        if (buf_.size() - used_ >= n) return;
        buf_.resize(std::max(2 * buf_.size(), used_ + n + (1u << 16)));
    }

    std::vector<char> buf_;
    std::size_t used_ = 0;
};

// A CSV file written whole or not at all (common/outputfile.h) from a csvtext, in
// pieces of about 4 MB. Usable without the GIL: failures are thrown as C++ exceptions
// that the module turns into Python's.
class csvoutput {
  public:
    // Opens path for writing: the rows go to a temporary file beside it that finish()
    // renames over it; one not finished is removed and the earlier file left as it was.
    //
    // Given:     path       the output
    //            input      the input of the call as it was opened (known false: none),
    //                       named inputname in messages
    //            append     the rows go after those of the file that path names: its bytes
    //                       are copied into the temporary file first, so that the output
    //                       is either the earlier file or the earlier file with every new
    //                       row (a line end is added after an unfinished last line)
    //            watch      the call's signals, looked at while a file is copied
    // Returned:  true when the rows are appended to earlier lines (no header is then to
    //            be written); false for a new or empty file.
    // Throws outputbusyerror when another run writes path, sameinputerror when path is
    // the input, writeerror and fileerror when it cannot be written or read.
    bool open(const std::string& path, const fileid& input, const std::string& inputname,
              bool append, signalwatch& watch) {
        path_ = path;
        std::string error;
        switch (out_.open(path, input, error)) {
            case outputopened::ok:
                break;
            case outputopened::busy:
                throw outputbusyerror(error);
            case outputopened::sameasinput:
                throw sameinputerror("The output file \"" + path + "\" is the input file \"" +
                                     inputname + "\": nothing was written");
            case outputopened::failed:
                throw writeerror(error);
        }
        if (!append) return false;
        if (out_.streamed()) return true;  // a pipe or a device: the rows follow what came before
        return copyearlier(watch);
    }

    csvtext& text() { return text_; }

    // Writes the text formatted so far once it holds 4 MB.
    void flushfull() {
        if (text_.size() >= (4u << 20)) flush();
    }

    // Writes the text formatted so far. Throws fileerror.
    void flush() {
        if (!writeall(out_.fd(), text_.data(), text_.size())) throw fileerror(errno, path_);
        text_.clear();
    }

    // Writes what is left and gives the file its name. Throws fileerror, writeerror.
    void finish() {
        flush();
        std::string error;
        if (!out_.commit(error)) throw writeerror(error);
    }

  private:
    // Copies the file that path_ names (the one the output replaces) to the temporary
    // file. Returned: false when there is none or it is empty.
    bool copyearlier(signalwatch& watch) {
        std::uint64_t copied = 0;
        char last = '\n';
        if (!out_.copyreplaced(copied, last, [&watch] { watch.check(); })) {
            throw fileerror(errno, path_);
        }
        if (last != '\n' && last != '\r') text_.put('\n');
        return copied > 0;
    }

    std::string path_;
    outputfile out_;
    csvtext text_;
};

// The columns handed over from Python: a list of str or a 1-dimensional array of numbers
// each, viewed in place (keep holds what the views point into). Returned: their
// number of rows (all must have one).
std::size_t takecolumns(const py::list& columns, const std::vector<bool>& single,
                        std::vector<csvcolumn>& cols, std::size_t first,
                        std::vector<py::object>& keep) {
    std::size_t n = 0;
    bool seen = false;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        csvcolumn& c = cols[first + k];
        py::handle h = columns[k];
        std::size_t rows = 0;
        if (py::isinstance<py::list>(h)) {
            // A tuple of the texts: it keeps them alive while they are written, whatever
            // a signal handler run meanwhile does to the list.
            const auto texts = py::reinterpret_steal<py::tuple>(PySequence_Tuple(h.ptr()));
            if (!texts) throw py::error_already_set();
            c.istext = true;
            c.texts.resize(texts.size());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                PyObject* o = PyTuple_GET_ITEM(texts.ptr(), static_cast<py::ssize_t>(i));
                if (!PyUnicode_Check(o)) throw py::type_error("a text column holds a non-text");
                py::ssize_t size = 0;
                const char* utf8 = PyUnicode_AsUTF8AndSize(o, &size);
                if (!utf8) throw py::error_already_set();
                c.texts[i] = std::string_view(utf8, static_cast<std::size_t>(size));
            }
            keep.push_back(texts);
            rows = c.texts.size();
        } else {
            const auto a =
                py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(h);
            if (!a || a.ndim() != 1) throw std::invalid_argument("a column is not 1-dimensional");
            c.numbers = a.data();
            c.single = single[k];
            keep.push_back(a);
            rows = static_cast<std::size_t>(a.size());
        }
        if (seen && rows != n) throw std::invalid_argument("columns of different lengths");
        n = rows;
        seen = true;
    }
    return n;
}

// Writes the columns as comma-separated text (LF line ends, the header of names first;
// append adds the rows to the lines of an existing file, a new or empty file getting
// the header), whole or not at all (csvoutput). Called without the GIL; Python's signal
// handlers run every few thousand rows (watch). input: the call's input as opened, named
// inputname (known false: none). Throws the exceptions of csvoutput.
void writecolumns(const std::string& path, const std::vector<std::string>& names,
                  const std::vector<csvcolumn>& cols, std::size_t n, bool append,
                  const fileid& input, const std::string& inputname, signalwatch& watch) {
    csvoutput file;
    const bool appended = file.open(path, input, inputname, append, watch);
    csvtext& out = file.text();
    if (!appended) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k) out.put(',');
            out.text(names[k]);
        }
        out.put('\n');
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < cols.size(); ++k) {
            if (k) out.put(',');
            out.field(cols[k], i);
        }
        out.put('\n');
        file.flushfull();
        if (i % 4096 == 4095) watch.check();
    }
    file.finish();
}

// Writes a table as comma-separated text (LF line ends, header first; append adds the
// rows to the lines of an existing file, a new or empty one getting the header), whole
// or not at all. Throws OSError naming the file, OutputBusyError.
void writecsv(const std::string& path, const std::vector<std::string>& names,
              const py::list& columns, const std::vector<bool>& single, bool append) {
    if (names.size() != columns.size() || single.size() != columns.size()) {
        throw std::invalid_argument("names, columns and single must have one length");
    }
    std::vector<csvcolumn> cols(columns.size());
    std::vector<py::object> keep;
    const std::size_t n = takecolumns(columns, single, cols, 0, keep);
    signalwatch watch;
    py::gil_scoped_release release;
    writecolumns(path, names, cols, n, append, fileid{}, "", watch);
}

// The file a call read, for the check that its output is another file: None, or the
// name, device and inode of the file as it was opened (os.fstat of its descriptor).
fileid inputidentity(const py::object& input, std::string& name) {
    fileid id;
    if (input.is_none()) return id;
    const auto t = input.cast<std::tuple<std::string, std::uint64_t, std::uint64_t>>();
    name = std::get<0>(t);
    id.dev = static_cast<dev_t>(std::get<1>(t));
    id.ino = static_cast<ino_t>(std::get<2>(t));
    id.known = true;
    id.regular = true;
    return id;
}

// Writes the records of a block and result columns as one table: the block's columns
// first (those listed in numeric as the numbers read, written as doubles; the others as
// the texts read), then the result columns (as write_csv). names: every column's name;
// fromdigits: a plain decimal written from its digits (decimaltext, the same text);
// input: the file the block was read from (inputidentity), refused as the output. Written
// whole or not at all (csvoutput).
void writeblockcsv(const std::string& path, csvblock& block, const std::vector<std::string>& names,
                   const std::vector<std::size_t>& numeric, const py::list& columns,
                   const std::vector<bool>& single, bool fromdigits, const py::object& input) {
    std::string inputname;
    const fileid inputid = inputidentity(input, inputname);
    if (names.size() != block.columns() + columns.size() || single.size() != columns.size()) {
        throw std::invalid_argument("names, columns and single do not fit the block");
    }
    std::vector<csvcolumn> cols(block.columns() + columns.size());
    for (std::size_t k = 0; k < block.columns(); ++k) {
        if (std::find(numeric.begin(), numeric.end(), k) != numeric.end()) {
            cols[k].numbers = block.numbers(k).data();
            cols[k].single = false;
            if (fromdigits) {
                cols[k].block = &block;
                cols[k].blockcolumn = k;
            }
        } else {
            cols[k].block = &block;
            cols[k].blockcolumn = k;
        }
    }
    std::vector<py::object> keep;
    const std::size_t n = takecolumns(columns, single, cols, block.columns(), keep);
    if (!columns.empty() && n != block.rows()) {
        throw std::invalid_argument("result columns of another length than the block");
    }
    signalwatch watch;
    py::gil_scoped_release release;
    writecolumns(path, names, cols, block.rows(), false, inputid, inputname, watch);
}

// Whether text is well-formed UTF-8 (as Python's strict decoder accepts it).
bool validutf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned lo = 0x80, hi = 0xBF;  // range of the first continuation byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (end - p <= more) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int k = 2; k <= more; ++k) {
            if (p[k] < 0x80 || p[k] > 0xBF) return false;
        }
        p += more + 1;
    }
    return true;
}

// What one thread of a block run keeps between calls: the bytes read, the records, the
// formatted lines. A worker that reduces partition after partition thus reuses the same
// memory instead of taking fresh pages from the system for every partition.
struct blockscratch {
    std::string data;
    csvblock block;
    csvtext piece;  // the lines of one piece of a run on several threads
};

// The scratch of the calling thread for one block run. A run begun while the thread's
// scratch is in use (by a signal handler that runs during a run) gets scratch of its own.
class threadscratch {
  public:
    threadscratch() {
        if (!kept().inuse) {
            kept().inuse = true;
            scratch_ = &kept().scratch;
        } else {
            own_ = std::make_unique<blockscratch>();
            scratch_ = own_.get();
        }
    }
    ~threadscratch() {
        if (!own_) kept().inuse = false;
    }
    threadscratch(const threadscratch&) = delete;
    threadscratch& operator=(const threadscratch&) = delete;

    blockscratch& get() { return *scratch_; }

  private:
    struct keptscratch {
        blockscratch scratch;
        bool inuse = false;
    };
    static keptscratch& kept() {
        thread_local keptscratch k;
        return k;
    }
    blockscratch* scratch_ = nullptr;
    std::unique_ptr<blockscratch> own_;
};

// A file a call reads, open while the object lives: its identity as opened (refused as
// the call's output) and the bytes of a range of it.
class inputfile {
  public:
    // Opens path for reading. Throws fileerror.
    explicit inputfile(const std::string& path) : path_(path) {
        do {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) throw fileerror(errno, path);
        id_ = fileidof(fd_);
    }
    ~inputfile() { ::close(fd_); }
    inputfile(const inputfile&) = delete;
    inputfile& operator=(const inputfile&) = delete;

    const fileid& id() const { return id_; }

    // Reads bytes start to end into data (fewer when the file ends before). Throws
    // fileerror.
    void read(std::uint64_t start, std::uint64_t end, std::string& data) const {
        data.resize(static_cast<std::size_t>(end > start ? end - start : 0));
        std::size_t got = 0;
        while (got < data.size()) {
            const ssize_t k =
                ::pread(fd_, data.data() + got, data.size() - got, static_cast<off_t>(start + got));
            if (k < 0) {
                if (errno == EINTR) continue;
                throw fileerror(errno, path_);
            }
            if (k == 0) break;
            got += static_cast<std::size_t>(k);
        }
        data.resize(got);
    }

  private:
    std::string path_;
    int fd_ = -1;
    fileid id_;
};

// Reduces the Strömgren stars of bytes start to end of a star file and writes the result
// file of the Dask command entry: the block's columns (those of quantities as the
// numbers read, written from their digits; the others as the texts read), then the
// module's result columns (as write_block_csv writes the arrays of stromgren()). The
// bytes are read, split, reduced and written without the GIL and without a Python object
// per star; the lines are those of CsvBlock, stromgren() and write_block_csv.
//
// Given:     path, start, end  the file and its byte range (the first range holds the
//                              header line)
//            columns           the number of fields of the header
//            where             the file and place, for messages
//            quantities        quantity name (V, by, ..., e_V, ..., sptype, parallax,
//                              eparallax, vsini) -> column of the block
//            names             every column's name in the result file
//            groups ... teffrecheck  the settings of stromgren()
//            threads           threads of the run (the result is the same for any number)
//            outpath           the result file, written whole or not at all (csvoutput)
// Returned:  the number of stars
// Throws ValueError for records that CsvBlock refuses, DataFileError for a missing
// table, OSError naming a file that cannot be read or written, OutputBusyError when
// another run writes outpath, SameFileError when outpath is the input, and the exception
// of a signal handler (KeyboardInterrupt) that ran during the call; the result file is
// then left as it was.
std::size_t reducestromgrenblock(const std::string& path, std::uint64_t start, std::uint64_t end,
                                 std::size_t columns, const std::string& where,
                                 const std::unordered_map<std::string, std::size_t>& quantities,
                                 const std::vector<std::string>& names,
                                 const std::vector<std::string>& groups, bool errorcalc, int a3f0,
                                 int f0g2, bool deredden, bool useinputsptype, bool teffrecheck,
                                 int threads, const std::string& outpath) {
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    const auto column = [&quantities, columns](const char* q) {
        const auto it = quantities.find(q);
        if (it == quantities.end()) return none;
        if (it->second >= columns) throw std::invalid_argument(std::string("no column for ") + q);
        return it->second;
    };
    // The columns of the inputs in the order of stromgreninput's numbers.
    const char* const numberkeys[13] = {"V",        "by",        "m1",   "c1",   "hbeta",
                                        "e_V",      "e_by",      "e_m1", "e_c1", "e_hbeta",
                                        "parallax", "eparallax", "vsini"};
    std::size_t numbercols[13];
    bool errorsgiven = false;
    for (int k = 0; k < 13; ++k) {
        numbercols[k] = column(numberkeys[k]);
        if (k >= 5 && k < 10 && numbercols[k] != none) errorsgiven = true;
    }
    const std::size_t typecol = column("sptype");
    std::vector<bool> numeric(columns, false);
    for (const std::size_t c : numbercols) {
        if (c != none) numeric[c] = true;
    }
    const stromgrenrun run = stromgrensettings(groups, errorcalc, a3f0, f0g2, deredden,
                                               useinputsptype, teffrecheck, errorsgiven);
    const std::size_t valuecount = 16 + 4 * run.ticked.size();
    if (names.size() != columns + valuecount + 5) {
        throw std::invalid_argument("names do not fit the block and the result columns");
    }

    threadscratch lease;
    blockscratch& scratch = lease.get();
    csvblock& block = scratch.block;
    std::unordered_map<std::size_t, std::string> replaced;  // texts that are not UTF-8
    signalwatch watch;
    csvoutput file;
    {
        py::gil_scoped_release release;
        // The output is opened first (another run writing it, or the input named as the
        // output, stop the call before anything is read).
        const inputfile input(path);
        file.open(outpath, input.id(), path, false, watch);
        input.read(start, end, scratch.data);
        block.read(scratch.data, columns, start == 0, where);
        if (typecol != none) {
            std::vector<std::size_t> bad;
            for (std::size_t r = 0; r < block.rows(); ++r) {
                if (!validutf8(block.field(r, typecol))) bad.push_back(r);
            }
            if (!bad.empty()) {
                // As the texts of the array run arrive: decoded with replacement characters.
                py::gil_scoped_acquire acquire;
                for (const std::size_t r : bad) {
                    const std::string_view f = block.field(r, typecol);
                    const py::str t = py::reinterpret_steal<py::str>(PyUnicode_DecodeUTF8(
                        f.data(), static_cast<py::ssize_t>(f.size()), "replace"));
                    if (!t) throw py::error_already_set();
                    replaced.emplace(r, static_cast<std::string>(t));
                }
            }
        }
    }
    const std::size_t n = block.rows();
    if (n > 0) checkstromgrendata();

    const pinnedtables pinned(
        std::vector<std::string>(calibrationtables.begin(), calibrationtables.end()));
    py::gil_scoped_release release;
    {
        csvtext& out = file.text();
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k) out.put(',');
            out.text(names[k]);
        }
        out.put('\n');
    }

    // Reduces and formats records begin to end into out (file: written once 4 MB are
    // formatted). Runs on the thread that pinned the tables.
    const auto format = [&](std::size_t begin, std::size_t stop, csvtext& out, csvoutput* whole) {
        starinfo s;
        filestargroups stargroups;
        std::string extravalues, type;
        std::unordered_map<std::uint32_t, std::string> warningtext;  // by warning mask
        double values[16 + 4 * groupcount];
        for (std::size_t i = begin; i < stop; ++i) {
            stromgreninput x{};
            double* const in[13] = {&x.v,         &x.by,        &x.m1,        &x.c1,
                                    &x.hbeta,     &x.errors[0], &x.errors[1], &x.errors[2],
                                    &x.errors[3], &x.errors[4], &x.parallax,  &x.eparallax,
                                    &x.vsini};
            for (int k = 0; k < 13; ++k) {
                *in[k] = numbercols[k] == none ? nan : fieldnumber(block.field(i, numbercols[k]));
            }
            if (!errorsgiven) {
                for (double& e : x.errors) e = 0.0;  // no error column: errors 0, known
            }
            if (typecol != none) {
                const auto it = replaced.empty() ? replaced.end() : replaced.find(i);
                if (it != replaced.end()) {
                    type = it->second;
                } else {
                    type.assign(block.field(i, typecol));
                }
                x.sptype = &type;
            }
            reducestromgren(x, run, s, stargroups, extravalues);

            for (std::size_t k = 0; k < columns; ++k) {
                if (k) out.put(',');
                const std::string_view f = block.field(i, k);
                if (numeric[k]) {
                    if (!out.digits(f)) out.number(fieldnumber(f), false);
                } else {
                    out.text(f);
                }
            }
            stromgrenvalues(s, stargroups, run.ticked, values);
            for (std::size_t k = 0; k < valuecount; ++k) {
                out.put(',');
                out.number(values[k], true);
            }
            out.put(',');
            out.number(stromgrenregion(s), false);
            out.put(',');
            out.text(regionname(s.region));
            out.put(',');
            out.text(s.sptyp.sptype + s.sptyp.lumclass);
            out.put(',');
            const std::uint32_t mask = stromgrenwarnings(s);
            out.number(mask, false);
            out.put(',');
            // The Warnings text follows from the warnings raised (the run's error setting
            // being the same for every star): made once for each set met.
            auto text = warningtext.find(mask);
            if (text == warningtext.end()) text = warningtext.emplace(mask, filewarnings(s)).first;
            out.text(text->second);
            out.put('\n');
            if (whole) whole->flushfull();
        }
    };

    const unsigned t = threadcount(threads);
    constexpr std::size_t piece = 4096;
    if (t <= 1 || n < 2 * piece) {
        // Pieces of 4096 records, Python's signal handlers run between them.
        const tablepin pin(pinned);
        for (std::size_t begin = 0; begin < n; begin += piece) {
            format(begin, std::min(n, begin + piece), file.text(), &file);
            watch.check();
        }
    } else {
        // Rounds of t pieces of 4096 records, formatted side by side and written in order.
        std::vector<csvtext> pieces(t);
        for (std::size_t round = 0; round < n; round += t * piece) {
            const std::size_t last = std::min(n, round + t * piece);
            const std::size_t count = (last - round + piece - 1) / piece;
            parallelpieces(count, t, 1, watch, [&](std::size_t, std::size_t b, std::size_t e) {
                const tablepin pin(pinned);
                for (std::size_t p = b; p < e; ++p) {
                    pieces[p].clear();
                    format(round + p * piece, std::min(last, round + (p + 1) * piece), pieces[p],
                           nullptr);
                }
            });
            for (std::size_t p = 0; p < count; ++p) {
                file.flush();
                file.text().append(pieces[p]);
            }
        }
    }
    file.finish();
    return n;
}

std::vector<std::string> stromgrenwarningtexts() {
    return {warningtexts.begin(), warningtexts.end()};
}

std::vector<std::string> genevawarningtextlist() {
    return {genevawarningtexts.begin(), genevawarningtexts.end()};
}

}  // namespace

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
    m.def("stromgren", &pystromgren, "Strömgren reduction of arrays (see quorvelkest.stromgren).",
          py::arg("n"), py::arg("V"), py::arg("by"), py::arg("m1"), py::arg("c1"), py::arg("hbeta"),
          py::arg("eV"), py::arg("eby"), py::arg("em1"), py::arg("ec1"), py::arg("ehbeta"),
          py::arg("parallax"), py::arg("eparallax"), py::arg("vsini"), py::arg("sptype"),
          py::arg("calibrations"), py::arg("error_calculation"), py::arg("a3f0"), py::arg("f0g2"),
          py::arg("deredden"), py::arg("use_input_sptype"), py::arg("teff_recheck"),
          py::arg("errors_given"), py::arg("threads"), py::arg("rows") = false);
    m.def("johnson", &pyjohnson, "Johnson reduction of arrays (see quorvelkest.johnson).");
    m.def("geneva", &pygeneva, "Geneva reduction of arrays (see quorvelkest.geneva).");
    m.def("stromgren_warning_texts", &stromgrenwarningtexts,
          "Texts of the Strömgren warnings (element n: warning n).");
    m.def("geneva_warning_texts", &genevawarningtextlist,
          "Texts of the Johnson/Geneva warnings (element n: warning n; element 0 unused).");
    m.def("write_csv", &writecsv, py::arg("path"), py::arg("names"), py::arg("columns"),
          py::arg("single"), py::arg("append") = false,
          "Writes columns (lists of texts or arrays of numbers) as a CSV file, whole or not "
          "at all (append: after the lines of the existing file, which is copied first).");
    py::class_<csvblock>(m, "CsvBlock",
                         "The records of a star file's bytes, split as pandas.read_csv splits "
                         "them (comment lines, quotes); see quorvelkest.dask.")
        .def(py::init([](const py::bytes& data, std::size_t columns, bool header,
                         const std::string& where) {
                 const std::string_view d = data;
                 return std::make_unique<csvblock>(d, columns, header, where);
             }),
             py::arg("data"), py::arg("columns"), py::arg("header"), py::arg("where") = "data")
        .def_property_readonly("rows", &csvblock::rows)
        .def(
            "numbers",
            [](const py::object& self, std::size_t k) {
                auto& b = self.cast<csvblock&>();
                if (k >= b.columns()) throw py::index_error("no such column");
                const std::vector<double>& v = b.numbers(k);
                // A read-only view of the block's numbers (the block stays alive with it).
                py::array_t<double> a(static_cast<py::ssize_t>(v.size()), v.data(), self);
                py::detail::array_proxy(a.ptr())->flags &=
                    ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
                return a;
            },
            "Column k as float64 (as pandas.to_numeric(errors=\"coerce\") reads it), read-only.")
        .def(
            "texts",
            [](const csvblock& b, std::size_t k) {
                if (k >= b.columns()) throw py::index_error("no such column");
                py::list out(b.rows());
                for (std::size_t r = 0; r < b.rows(); ++r) {
                    const std::string_view f = b.field(r, k);
                    PyObject* o = PyUnicode_DecodeUTF8(f.data(), static_cast<py::ssize_t>(f.size()),
                                                       "replace");
                    if (!o) throw py::error_already_set();
                    out[r] = py::reinterpret_steal<py::object>(o);
                }
                return out;
            },
            "Column k as texts.");
    m.def("csv_header", &csvheader, py::arg("data"), py::arg("complete"),
          "The header record of a star file's first bytes: (fields, offset after it) or None.");
    m.def("write_block_csv", &writeblockcsv, py::arg("path"), py::arg("block"), py::arg("names"),
          py::arg("numeric"), py::arg("columns"), py::arg("single"), py::arg("fromdigits") = true,
          py::arg("input") = py::none(),
          "Writes a block's records and result columns as a CSV file, whole or not at all "
          "(fromdigits: plain decimal numbers written from their digits; false: every number "
          "formatted; input: (name, st_dev, st_ino) of the file read, refused as the output).");
    m.def("reduce_stromgren_block", &reducestromgrenblock, py::arg("path"), py::arg("start"),
          py::arg("end"), py::arg("columns"), py::arg("where"), py::arg("quantities"),
          py::arg("names"), py::arg("calibrations"), py::arg("error_calculation"), py::arg("a3f0"),
          py::arg("f0g2"), py::arg("deredden"), py::arg("use_input_sptype"),
          py::arg("teff_recheck"), py::arg("threads"), py::arg("outpath"),
          "Reduces the Strömgren stars of a byte range of a star file and writes the result "
          "file of quorvelkest.dask (returns the number of stars).");
    m.def("missing_data_files", &missingdatafiles,
          "Messages for the Strömgren data files that cannot be found.");
}
