// The column vocabulary of the core (tables/columns.h) for the module: the quantities each
// system reads from a table's columns, the mapping of a table's column names (and units)
// onto them, the conversion of numbers from their unit, and the result columns' names,
// units, UCDs and descriptions.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "common/numbers.h"
#include "johnson-geneva/genevafiles.h"
#include "johnson-geneva/johnsonfiles.h"
#include "johnson-geneva/johnsonrecord.h"
#include "stromgren/filerun.h"
#include "stromgren/reducerecord.h"
#include "stromgren/starfiles.h"
#include "tables/columns.h"

namespace qkpy {

namespace {

using quorvel::tablesystem;

tablesystem systemof(const std::string& name) {
    if (name == "stromgren") return tablesystem::stromgren;
    if (name == "johnson") return tablesystem::johnson;
    if (name == "geneva") return tablesystem::geneva;
    throw std::invalid_argument("system must be one of stromgren, johnson, geneva, not '" + name +
                                "'");
}

py::list quantities(const std::string& system) {
    py::list out;
    for (const auto& q : quorvel::tablequantities(systemof(system))) {
        py::dict d;
        d["name"] = q.name;
        d["required"] = q.required;
        d["aliases"] = q.aliases;
        d["text"] = q.text;
        d["unit"] = q.unit;
        d["field"] = q.field;
        out.append(d);
    }
    return out;
}

// mapcolumns of a table: {"fields": {quantity: (column, magnitude, colour, sign)} for each
// quantity with a column (-1 where not used; a derived magnitude has column -1),
// "scales": [(multiplier, shift)] per column, "messages": [...]}; ValueError with the
// core's message when the mapping fails.
py::dict mapcolumns(const std::vector<std::string>& names, const std::vector<std::string>& units,
                    const std::string& system, const std::string& option, const std::string& what) {
    const tablesystem s = systemof(system);
    quorvel::columnmapping mapping;
    std::vector<std::string> messages;
    std::string error;
    if (!quorvel::mapcolumns(names, units, s, option, what, mapping, messages, error, nullptr))
        throw std::invalid_argument(error);
    py::dict fields;
    for (const auto& q : quorvel::tablequantities(s)) {
        if (q.field <= 0 || static_cast<std::size_t>(q.field) > mapping.fields.size()) continue;
        const auto& src = mapping.fields[static_cast<std::size_t>(q.field - 1)];
        if (src.column < 0 && src.magnitude < 0) continue;
        fields[py::str(q.name)] = py::make_tuple(src.column, src.magnitude, src.colour, src.sign);
    }
    py::list scales;
    for (const auto& sc : mapping.scales) scales.append(py::make_tuple(sc.multiplier, sc.shift));
    py::dict out;
    out["fields"] = fields;
    out["scales"] = scales;
    out["messages"] = messages;
    return out;
}

quorvel::unitscale scaleof(const py::tuple& t) {
    quorvel::unitscale s;
    s.multiplier = t[0].cast<unsigned>();
    s.shift = t[1].cast<int>();
    return s;
}

// The numbers of a column (double or single precision) as the texts a table reader gives
// the star-file fields: the shortest text that reads back as the value, empty when it is
// not finite.
std::vector<std::string> cellsof(const py::array& a) {
    std::vector<std::string> out(static_cast<std::size_t>(a.size()));
    if (a.ndim() != 1) throw std::invalid_argument("a column must be 1-dimensional");
    if (py::isinstance<py::array_t<float>>(a) && a.dtype().itemsize() == 4) {
        const auto v = py::array_t<float, py::array::forcecast>(a).unchecked<1>();
        for (py::ssize_t i = 0; i < v.shape(0); ++i)
            out[static_cast<std::size_t>(i)] = quorvel::exactdecimal(v(i));
    } else {
        const auto v = py::array_t<double, py::array::forcecast>(a).unchecked<1>();
        for (py::ssize_t i = 0; i < v.shape(0); ++i)
            out[static_cast<std::size_t>(i)] = quorvel::exactdecimal(v(i));
    }
    return out;
}

// One star-file field filled from table columns as a table run fills it: a column's
// numbers converted from its unit (scale), or a magnitude derived from a magnitude and a
// colour (magnitude + sign * colour, each converted, rounded to their decimals). The
// columns are the table's numbers (arrays of one length, in the order of the indices);
// returned: the field's numbers, NaN where it has no value.
outarray columnvalues(const std::vector<py::array>& columns, int column, int magnitude, int colour,
                      int sign, const std::vector<py::tuple>& scales) {
    quorvel::columnmapping mapping;
    mapping.fields.resize(1);
    auto& src = mapping.fields[0];
    src.column = column;
    src.magnitude = magnitude;
    src.colour = colour;
    src.sign = sign;
    mapping.used.assign(columns.size(), false);
    for (int c : {column, magnitude, colour}) {
        if (c >= static_cast<int>(columns.size()))
            throw std::invalid_argument("column index beyond the columns given");
        if (c >= 0) mapping.used[static_cast<std::size_t>(c)] = true;
    }
    for (const auto& t : scales) mapping.scales.push_back(scaleof(t));
    mapping.scales.resize(columns.size());
    std::vector<std::vector<std::string>> texts(columns.size());
    std::size_t n = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!mapping.used[c]) continue;
        texts[c] = cellsof(columns[c]);
        n = texts[c].size();
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (mapping.used[c] && texts[c].size() != n)
            throw std::invalid_argument("the columns differ in length");
    }
    outarray out(static_cast<py::ssize_t>(n));
    double* data = out.mutable_data();
    std::vector<std::string> cells(columns.size());
    quorvel::row fields;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (mapping.used[c]) cells[c] = texts[c][i];
        }
        mapping.fill(cells, fields);
        const auto v =
            fields.field[0].empty() ? std::nullopt : quorvel::parsenumber(fields.field[0]);
        data[i] = v ? static_cast<double>(*v) : nan;
    }
    return out;
}

// The conversion of a quantity's numbers from a unit: (multiplier, shift); ValueError
// naming `what` and the unit when the unit is not one of the quantity.
std::pair<unsigned, int> unitscale(const std::string& system, const std::string& quantity,
                                   const std::string& unit, const std::string& what) {
    quorvel::unitscale scale;
    std::string error;
    if (!quorvel::quantityunit(systemof(system), quantity, unit, what, scale, error))
        throw std::invalid_argument(error);
    return {scale.multiplier, scale.shift};
}

// The classic CSV header line of a result file of the system with the given settings
// (Strömgren: the keys of the ticked calibrations; Johnson: "bessell" or "ramirez").
std::string resultheader(const std::string& system, const std::vector<std::string>& settings) {
    const tablesystem s = systemof(system);
    if (s == tablesystem::stromgren) {
        std::array<bool, quorvel::groupcount> groups{};
        for (const auto& key : settings) {
            for (int g = 0; g < quorvel::groupcount; ++g) {
                if (key == quorvel::groupkeys[static_cast<std::size_t>(g)])
                    groups[static_cast<std::size_t>(g)] = true;
            }
        }
        return quorvel::starfileheaderline(quorvel::groupheader(groups));
    }
    if (s == tablesystem::johnson) {
        const bool bessell = !settings.empty() && settings.front() == "bessell";
        return quorvel::ubvfileheader(bessell ? quorvel::calbessel1998 : quorvel::calramirez2005);
    }
    return quorvel::genevafileheader;
}

// The result columns of a result file with the CSV header line (resultcolumns): a dict
// each with the CSV name, the table name, the unit in each syntax, the UCD, the
// description and whether it holds texts.
py::list resultcolumns(const std::string& csvheader, const std::string& system) {
    py::list out;
    for (const auto& c : quorvel::resultcolumns(csvheader, systemof(system))) {
        py::dict d;
        d["csvname"] = c.csvname;
        d["name"] = c.name;
        d["unit"] = quorvel::resultunit(c, quorvel::unitsyntax::astropy);
        d["fits_unit"] = quorvel::resultunit(c, quorvel::unitsyntax::fits);
        d["cds_unit"] = quorvel::resultunit(c, quorvel::unitsyntax::cds);
        d["ucd"] = c.ucd;
        d["description"] = c.description;
        d["text"] = c.text;
        out.append(d);
    }
    return out;
}

}  // namespace

void bindvocabulary(py::module_& m) {
    m.def("quantities", &quantities, py::arg("system"),
          "The quantities a system reads from a table's columns, in the order of its star "
          "file: dicts of name, required, aliases, text, unit and field.");
    m.def("map_columns", &mapcolumns, py::arg("names"), py::arg("units"), py::arg("system"),
          py::arg("columns"), py::arg("what"),
          "The columns that feed each quantity, as a table run finds them.");
    m.def("column_values", &columnvalues, py::arg("columns"), py::arg("column"),
          py::arg("magnitude"), py::arg("colour"), py::arg("sign"), py::arg("scales"),
          "One quantity's numbers from table columns, as a table run reads them.");
    m.def("unit_scale", &unitscale, py::arg("system"), py::arg("quantity"), py::arg("unit"),
          py::arg("what"),
          "The conversion (multiplier, shift) of a quantity's numbers from a unit.");
    m.def("result_header", &resultheader, py::arg("system"), py::arg("settings"),
          "The CSV header line of a result file.");
    m.def("result_column_facts", &resultcolumns, py::arg("csvheader"), py::arg("system"),
          "Name, units, UCD and description of each column of a result file.");
}

}  // namespace qkpy
