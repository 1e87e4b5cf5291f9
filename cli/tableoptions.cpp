#include "cli/tableoptions.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

namespace cli {

using namespace quorvel;

const std::vector<std::string>& tablevalueoptions() {
    static const std::vector<std::string> names = {"--format", "--columns", "--keep-columns"};
    return names;
}

const char* const tableusage =
    "  quorvel-kest stromgren|johnson|geneva INPUT OUTPUT ... [--format FORMAT]\n"
    "                    [--columns QUANTITY=NAME,...] [--by-position]\n"
    "                    [--keep-columns none|all|NAME,...]\n";

const char* const tablemanual = R"(TABLES (stromgren, johnson, geneva)
  INPUT may also be a FITS binary table, a VOTable (TABLEDATA, BINARY or BINARY2), an ECSV
  table or a tab-separated table (VizieR's TSV included), told by its first bytes, also
  gzip-compressed and on standard input ("-"); its columns are found by name (V or Vmag,
  b-y, m1, c1, Hb or beta, e_ for errors, SpType, Plx, vsini; Johnson B, V, ... or V with
  B-V, V-I, ...; Geneva U-B, V-B, B1-B, B2-B, V1-B, G-B) in any order, and the mapping is
  printed before the run. Null values read as no value.
  A comma-separated INPUT whose header names the quantities so (a TOPCAT or pandas
  export) is read by those names too, in any order, quoted fields as RFC 4180 has them;
  one in the classic layout of the star files is read as always, and one whose header
  names no known column is read by position as a classic star file (a notice says so);
  gzip-compressed (stars.csv.gz) the same, with the same result.
  --columns QUANTITY=NAME,...  names the column of a quantity (e.g. --columns m1=M1_str)
  --by-position    read a comma-separated INPUT by position as a classic star file,
                   whatever its header names
  --format FORMAT  result as csv (default), fits, votable, tsv or ecsv; without it the
                   extension of OUTPUT chooses (.fits .fit .vot .xml .tsv .ecsv);
                   a compressed OUTPUT name (.gz) or one of another program's format
                   (.xlsx, .parquet, ...) is refused.
  --keep-columns none|all|NAME,...  which of an input table's other columns (RA, Dec,
                   catalogue IDs, ...) a result table carries after its own, with their
                   units and values: all (the default for a table read into a table) keeps
                   every column no quantity is read from, a list the columns named (any
                   case); a name that a result column has gets "in_" before it. A CSV
                   result is written as always, without them.
  Result tables have clean column names, units, nulls for "NA", the warnings as text
  and as the bit mask WarningFlags, and the run's settings in their header.
)";

namespace {

// The options' section of the help text ("quorvel-kest --help-tables" shows it alone).
const registration tablesection({"--help-tables", tableusage, tablemanual, 35, [](int, char**) {
                                     std::cout << tablemanual;
                                     return exitok;
                                 }});

}  // namespace

namespace {

// The extensions of result names the program does not write: compressed files (a result
// is written uncompressed) and the formats of other programs. A name ending in one would
// get bytes other than its name says.
const char* unwrittenformat(const std::string& output) {
    static constexpr std::pair<const char*, const char*> kinds[] = {{".gz", "gzip-compressed"},
                                                                    {".z", "compressed"},
                                                                    {".bz2", "bzip2-compressed"},
                                                                    {".xz", "xz-compressed"},
                                                                    {".zst", "zstd-compressed"},
                                                                    {".zip", "zip"},
                                                                    {".7z", "7-Zip"},
                                                                    {".fz", "tile-compressed FITS"},
                                                                    {".xlsx", "Excel"},
                                                                    {".xls", "Excel"},
                                                                    {".xlsm", "Excel"},
                                                                    {".ods", "OpenDocument"},
                                                                    {".parquet", "Parquet"},
                                                                    {".feather", "Feather"},
                                                                    {".arrow", "Arrow"},
                                                                    {".h5", "HDF5"},
                                                                    {".hdf5", "HDF5"},
                                                                    {".hdf", "HDF"},
                                                                    {".asdf", "ASDF"},
                                                                    {".json", "JSON"},
                                                                    {".html", "HTML"},
                                                                    {".htm", "HTML"},
                                                                    {".tex", "LaTeX"},
                                                                    {".npy", "NumPy"},
                                                                    {".pdf", "PDF"}};
    std::string lower = output;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto slash = lower.rfind('/');
    const std::string base = slash == std::string::npos ? lower : lower.substr(slash + 1);
    for (const auto& [ext, kind] : kinds) {
        const std::size_t n = std::strlen(ext);
        if (base.size() > n && base.compare(base.size() - n, n, ext) == 0) return kind;
    }
    return nullptr;
}

}  // namespace

int runwithtables(const args& a, tablesystem system, tablesettings settings,
                  const std::function<int(const tableio&)>& run) {
    const std::string input = a.positional.size() == 2 ? a.positional[0] : std::string();
    const std::string output = a.positional.size() == 2 ? a.positional[1] : std::string();
    if (const char* kind = unwrittenformat(output)) {
        throw usageerror{"\"" + output + "\" names a file of a format which is not written (" +
                         kind +
                         "): name the result .csv, .fits, .vot, .tsv or .ecsv, uncompressed"};
    }
    tableformat format = tableformatofname(output);
    if (a.values.count("--format") && !tableformatnamed(a.value("--format"), format)) {
        throw usageerror{"--format takes csv, fits, votable, tsv or ecsv"};
    }
    const std::string columns = a.value("--columns");
    const bool byposition = a.has("--by-position");
    if (byposition && !columns.empty()) {
        throw usageerror{"--by-position reads a star file by position: it takes no --columns"};
    }
    keepchoice keep;
    const bool tableoutput = format != tableformat::csv;
    if (a.values.count("--keep-columns")) {
        std::string wrong;
        if (!keepchoiceof(a.value("--keep-columns"), keep, wrong)) throw usageerror{wrong};
        if (!tableoutput && keep.how != keepchoice::mode::none) {
            throw usageerror{
                "--keep-columns applies to FITS, VOTable, ECSV and tab-separated "
                "results (a CSV result has the columns it always has)"};
        }
    } else if (tableoutput) {
        keep.how = keepchoice::mode::all;
    }

    std::string error;
    std::unique_ptr<tablereader> reader;
    starfileinput star;  // a gzip-compressed star file, uncompressed for the run
    if (!input.empty()) {
        reader = opentablereader(input, system, columns, error, byposition, &star);
        if (!error.empty()) {
            std::cerr << error << '\n';
            return error.rfind("--columns", 0) == 0 ? exitusage : exiterror;
        }
    }
    if (!reader && !columns.empty()) {
        throw usageerror{
            "--columns applies to input tables read from a file (not from standard input or a "
            "pipe)"};
    }
    if (!star.notice.empty()) std::cerr << star.notice << '\n';
    // The input's other columns that the result table carries. A comma-separated star file
    // has none (a reader of its columns by name keeps them as any table reader does).
    if (reader && !reader->keepcolumns(keep, error)) {
        std::cerr << error << '\n';
        return exitusage;
    }
    if (!reader && keep.how == keepchoice::mode::list) {
        throw usageerror{
            "--keep-columns NAME,... applies to FITS, VOTable, ECSV and "
            "tab-separated input tables"};
    }
    // The run opens the output (whole or nothing, locked, never the input) and attaches
    // the writer to it.
    std::unique_ptr<tablewriter> writer;
    if (format != tableformat::csv && !output.empty() && output.back() != '/') {
        if (format == tableformat::fits && output == "-") {
            std::cerr << "A FITS result needs a file name (standard output cannot hold it)\n";
            return exiterror;
        }
        writer = maketablewriter(format, system, settings);
    }
    if (reader) {
        for (const auto& m : reader->mappingmessages()) std::cerr << m << '\n';
    }
    const int code = run(tableio{reader.get(), writer.get(), star.fd, star.id});
    return code;
}

}  // namespace cli
