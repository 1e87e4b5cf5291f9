// The bindings of the Dask entry (quorvelkest.dask): a star file's parts read and split by
// the rules of pandas.read_csv and result tables written whole or not at all
// (tables/csvtable.h), and the Strömgren block run (stromgren/blockrun.h).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "bindings.h"
#include "common/outputfile.h"
#include "stromgren.h"
#include "stromgren/blockrun.h"
#include "tables/csvtable.h"

namespace qkpy {

using namespace quorvel;

namespace {

// The header of a star file from its first bytes: (its fields, the offset of the first
// byte after it), or None when there is no complete record in the bytes (the header may
// go on beyond them).
py::object pycsvheader(const py::bytes& data, bool complete) {
    std::vector<std::string> fields;
    std::size_t end = 0;
    if (!csvheader(std::string_view(data), complete, fields, end)) return py::none();
    py::list names;
    for (const auto& f : fields) names.append(py::str(f));
    return py::make_tuple(names, end);
}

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
    writecolumns(path, names, cols, n, append, fileid{}, "", [&watch] { watch.check(); });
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
    writecolumns(path, names, cols, block.rows(), false, inputid, inputname,
                 [&watch] { watch.check(); });
}

// Reduces the Strömgren stars of bytes start to end of a star file and writes the result
// file of the Dask command entry (stromgren/blockrun.h): the lines are those of CsvBlock,
// stromgren() and write_block_csv. The bytes are read, split, reduced and written without
// the GIL and without a Python object per star.
//
// Given:     path, start, end, columns, where, quantities, names, outpath  as
//            stromgrenblockrun holds them
//            settings  the settings of stromgren() (its threads the run's)
// Returned:  the number of stars
// Throws ValueError for records that CsvBlock refuses, DataFileError for a missing
// table, OSError naming a file that cannot be read or written, OutputBusyError when
// another run writes outpath, SameFileError when outpath is the input, and the exception
// of a signal handler (KeyboardInterrupt) that ran during the call; the result file is
// then left as it was.
std::size_t pyreducestromgrenblock(const std::string& path, std::uint64_t start, std::uint64_t end,
                                   std::size_t columns, const std::string& where,
                                   const std::unordered_map<std::string, std::size_t>& quantities,
                                   const std::vector<std::string>& names,
                                   const stromgrensettings& settings, const std::string& outpath) {
    const filerunsettings run = stromgrenrunsettings(settings);
    stromgrenblockrun job;
    job.path = path;
    job.start = start;
    job.end = end;
    job.columns = columns;
    job.where = where;
    job.quantities = quantities;
    job.names = names;
    job.outpath = outpath;
    job.threads = settings.threads > 0 ? static_cast<unsigned>(settings.threads) : 0u;
    signalwatch watch;
    job.check = [&watch] { watch.check(); };
    job.checkdata = [] { checkstromgrendata(); };
    job.decodetext = [](std::string_view f) {
        py::gil_scoped_acquire acquire;
        const py::str t = py::reinterpret_steal<py::str>(
            PyUnicode_DecodeUTF8(f.data(), static_cast<py::ssize_t>(f.size()), "replace"));
        if (!t) throw py::error_already_set();
        return static_cast<std::string>(t);
    };
    py::gil_scoped_release release;
    return reducestromgrenblock(job, run);
}

}  // namespace

void binddask(py::module_& m) {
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
    m.def("csv_header", &pycsvheader, py::arg("data"), py::arg("complete"),
          "The header record of a star file's first bytes: (fields, offset after it) or None.");
    m.def("write_block_csv", &writeblockcsv, py::arg("path"), py::arg("block"), py::arg("names"),
          py::arg("numeric"), py::arg("columns"), py::arg("single"), py::arg("fromdigits") = true,
          py::arg("input") = py::none(),
          "Writes a block's records and result columns as a CSV file, whole or not at all "
          "(fromdigits: plain decimal numbers written from their digits; false: every number "
          "formatted; input: (name, st_dev, st_ino) of the file read, refused as the output).");
    m.def("reduce_stromgren_block", &pyreducestromgrenblock, py::arg("path"), py::arg("start"),
          py::arg("end"), py::arg("columns"), py::arg("where"), py::arg("quantities"),
          py::arg("names"), py::arg("settings"), py::arg("outpath"),
          "Reduces the Strömgren stars of a byte range of a star file and writes the result "
          "file of quorvelkest.dask (returns the number of stars).");
}

}  // namespace qkpy
