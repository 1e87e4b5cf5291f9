// Reading a result file (Strömgren, Johnson or Geneva) by its header names into what the
// catalogue diagrams draw: the Kiel diagram, the colour-magnitude diagram and the
// histograms of E(b-y) and [Fe/H]. The file is streamed, so that memory stays bounded at
// any catalogue size: beyond a set number of points a scatter diagram is binned.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The photometric system of a result file, known from its header.
enum class resultkind { stromgren, johnson, geneva, other };

// The catalogue diagrams.
enum class catalogueplot { kiel, cmd, ebv, feh };

// Name of a diagram on the command line and in the window ("kiel", "cmd", "ebv", "feh"),
// and the diagram of such a name.
std::string plotname(catalogueplot plot);
std::optional<catalogueplot> plotfromname(const std::string& name);

// The columns of a result file found by name in its header.
//
// Given:     header  the first line of the file
// Returned:  kind    from the first columns ("Name,V,e(V),(b-y)" Strömgren, "Name,B,V,R"
//                    Johnson, "Name,U,V,B1" Geneva)
//            pairs   one Teff and log g pair per calibration group: Strömgren
//                    "<group> Teff" with "<group> logg"; Johnson every "<calibration>
//                    Teff(<colour>)" with the one "logg"; Geneva (and any other file)
//                    "Teff" with "logg"
//            the column of Region, (b-y)0, Mv, E(b-y), Fe/H (-1 when absent)
// A name that occurs twice (as "e(Teff)") is found at its first place.
struct teffloggpair {
    std::string label;  // the group's name in a legend ("Napiwotzki1997", "Bessel 1998 (B-V)")
    int teff = -1;
    int logg = -1;
};
struct resultfilecolumns {
    resultkind kind = resultkind::other;
    std::vector<std::string> names;
    std::vector<teffloggpair> pairs;
    int name = -1;
    int region = -1;
    int by0 = -1;
    int mv = -1;
    int eby = -1;
    int feh = -1;
};
resultfilecolumns resultcolumnsof(const std::string& header);
// The same from the column names under their CSV header names (a table's through
// csvnamesoftable, tables/resultrows.h) and the system they were told to be of.
resultfilecolumns resultcolumnsofnames(std::vector<std::string> names, resultkind kind);
// The system of a result file from the fields of its header line (the first columns, as
// resultcolumnsof tells it), and of a result table from its columns under their CSV header
// names, in any order (Name, V, e(V), (b-y) Strömgren; Name, U, V, B1 Geneva; Name, B, V, R
// Johnson).
resultkind csvresultkind(const std::vector<std::string>& names);
resultkind tableresultkind(const std::vector<std::string>& names);

// Splits one line of a result file into fields as the star-file reader cuts a line
// (splitline, common/linesplit.h): at the commas, a field opening with a double quote
// keeping its commas up to a quote directly followed by a comma (the character after any
// later quote in it taken at once) or the end of the line. A trailing CR is dropped.
std::vector<std::string> splitresultline(const std::string& line);

// The quantities the catalogue diagrams draw.
enum class diagramquantity { teff, logg, by0, mv, eby, feh };

// The physical bounds of a quantity drawn in the diagrams, [low, high] (an open end is
// infinite): those the reductions hold their results to. Teff 2500 to 60000 K, log g -1 to
// 6, (b-y)0 -0.2 to 1.4, Mv -15 to +20, [Fe/H] -7 to +1; E(b-y) has none.
struct diagrambounds {
    double low;
    double high;
};
diagrambounds diagramboundsof(diagramquantity quantity);

// What a result field holds for a diagram: a value to draw, no value ("NA", empty, 9999,
// text that is not a number), a number outside the physical bounds of its quantity, or a
// number that is not finite once held in single precision (inf, nan, 1e308).
enum class fieldclass { value, na, outside, notfinite };
fieldclass classifyfield(std::string_view field, diagramquantity quantity, double& value);

// How a catalogue is colour-coded in the Kiel diagram.
enum class colourby { group, region };

struct catalogueoptions {
    // Largest number of points a scatter diagram keeps one by one; above it the diagram
    // is binned into cells (binsx by binsy over the range of the data) and each occupied
    // cell is drawn as its first star, with the number of stars it holds.
    std::size_t maxpoints = 20000;
    int binsx = 160;
    int binsy = 120;
    colourby colours = colourby::group;
    double ebybin = 0.01;  // histogram bin widths [mag] and [dex]
    double fehbin = 0.05;
    // Called now and then with the bytes read and the file size (both passes counted:
    // the total is twice the size); returning false stops the reading (cancelled).
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
    std::uint64_t progressevery = 65536;  // lines between two calls of progress
};

// One drawn point of a scatter diagram: a star, or the first star of a binned cell.
struct scatterpoint {
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t stars = 1;  // stars the point stands for (1 unless binned)
    std::int64_t line = 0;    // line of the file (from 1, the header is line 1)
    std::string name;         // the Name field, without the quotes around a quoted one
};

// One series of a scatter diagram: a calibration group or a region.
struct scatterseries {
    std::string label;
    std::vector<scatterpoint> points;
    std::uint64_t stars = 0;  // stars of the series (binned ones included)
};

struct scatterdiagram {
    std::string xtitle;  // axis names with units
    std::string ytitle;
    bool xreversed = false;
    bool yreversed = false;
    std::vector<scatterseries> series;
    std::uint64_t plotted = 0;   // stars with values in at least one series
    std::uint64_t missing = 0;   // data lines left out for NA (no value pair at all)
    std::uint64_t pointsna = 0;  // value pairs left out for NA (Kiel: per calibration group)
    // Data lines without a pair to draw for a value outside the physical bounds (and none
    // that is not finite), and for a value that is not finite; value pairs left out for
    // either (Kiel: per calibration group).
    std::uint64_t outside = 0;
    std::uint64_t notfinite = 0;
    std::uint64_t pointsoutside = 0;
    bool binned = false;
    double cellx = 0.0;  // cell size when binned
    double celly = 0.0;
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;  // range of the data
    std::string caption;
};

struct histogram {
    std::string xtitle;
    double binwidth = 0.0;
    double first = 0.0;  // lower edge of the first bin
    std::vector<std::uint64_t> counts;
    std::uint64_t used = 0;
    std::uint64_t missing = 0;    // data lines with NA
    std::uint64_t outside = 0;    // data lines with a value outside the physical bounds
    std::uint64_t notfinite = 0;  // data lines with a value that is not finite
    std::string caption;
};

// Everything the catalogue diagrams of one result file draw.
struct cataloguediagrams {
    bool ok = false;
    bool cancelled = false;
    std::string error;  // why nothing could be read (names the file)
    std::filesystem::path file;
    resultkind kind = resultkind::other;
    std::uint64_t lines = 0;  // data lines read (header, empty and "#" lines not counted)
    std::optional<scatterdiagram> kiel;
    std::optional<scatterdiagram> cmd;
    std::optional<histogram> ebv;
    std::optional<histogram> feh;
    // Why a diagram is absent ("the result file has no column Mv"), by plot.
    std::string whyabsent(catalogueplot plot) const;
    // Whether a diagram that is present has no star to draw.
    bool nothingtodraw(catalogueplot plot) const;
};

// Reads a result file for its catalogue diagrams in two passes (ranges and counts, then
// points), keeping at most a bounded number of points whatever the size of the file.
//
// Given:     file     the result file: a comma-separated result, or a FITS, VOTable, ECSV or
//                     tab-separated result table (the format told by the first bytes,
//                     openresultrows in tables/resultrows.h), its columns found by name
//            options  see catalogueoptions
// Returned:  the diagrams the columns of the file allow (Kiel: any Teff and log g pair;
//            colour-magnitude: Mv and (b-y)0; histograms: E(b-y), Fe/H); a value outside
//            the physical bounds of its quantity (diagramboundsof) or not finite in single
//            precision is left out, so that the axes span the stars alone. For each diagram
//            the stars left out for NA, for values outside the bounds and for values that
//            are not finite are counted and named in the caption (with the bounds), a
//            diagram without a star says so first ("no star to draw"), and binning is said
//            there. ok false and error set when the file cannot be opened, has no
//            header, cannot be read to its end, or is a table without the result columns
//            of this program (a Name column and the columns of one diagram at least);
//            cancelled set when progress returned false. A point's line is a table row's
//            number + 1 (as if the header were line 1). The series of a calibration group
//            in a table carry its name as the table's column names give it (no blanks).
// Kiel diagram: Teff [K] against log g, both axes reversed (hot stars left, dwarfs
// below); colour-magnitude diagram: (b-y)0 against Mv, the Mv axis reversed.
cataloguediagrams loadcatalogue(const std::filesystem::path& file,
                                const catalogueoptions& options = {});

}  // namespace quorvel
