/*
 * Turns a file of star results into up to four diagrams: two scatter diagrams (log g against Teff,
 * Mv against (b-y)0) and two histograms (E(b-y), [Fe/H]). The column names decide the kind of the
 * file and which diagrams exist; classifyfield then sorts a field into a usable value or one of
 * three reasons to leave it out. loadcatalogue reads the rows twice: the first pass finds the
 * ranges, the number of points and the region names, and the second fills cells and bins laid out
 * from them. Both passes must therefore judge a row alike, which is why they share viewpair,
 * viewclass and the same bounds. Captions come last, since they are written from the counts that
 * the second pass leaves.
 */
#include "tables/resultfile.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <map>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_map>

#include "common/linesplit.h"
#include "common/numbers.h"
#include "common/physicalbounds.h"
#include "tables/resultrows.h"

namespace quorvel {

namespace {

// Regions beyond this many distinct names share the series "other".
constexpr std::size_t maxregionseries = 16;
// Histograms keep at most this many bins; a wider range widens the bins.
constexpr std::size_t maxhistogrambins = 2000;

// The fields of a line of a result file (splitline, starfile mode), without copying; a
// trailing CR is dropped.
void splitviews(std::string_view line, std::vector<std::string_view>& out) {
    // Left in place, the CR would stick to the last field of the line and spoil a comparison with
    // a column name.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    splitline(line, out);
}

// Whether a text spells an infinity or a NaN ("inf", "-Infinity", "nan"), which the
// number reader does not read.
bool spellsnotfinite(std::string_view f) {
    // One sign at most is taken off, so "+-inf" is not recognised.
    if (!f.empty() && (f.front() == '+' || f.front() == '-')) f.remove_prefix(1);
    std::string lower(f);
    // Only A to Z are folded, by hand, so the result does not depend on the locale.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "inf" || lower == "infinity" || lower == "nan";
}

// The class of a field of a line, as classifyfield gives it; a column the line lacks is
// no value.
fieldclass viewclass(const std::vector<std::string_view>& fields, int column,
                     diagramquantity quantity, double& value) {
    // A column the header lacks is -1, and a short line may end before a column that exists; both
    // give NA and leave value untouched.
    if (column < 0 || static_cast<std::size_t>(column) >= fields.size()) return fieldclass::na;
    return classifyfield(fields[static_cast<std::size_t>(column)], quantity, value);
}

// The more telling of two reasons to leave a value pair out: not finite, then outside the
// bounds, then NA.
fieldclass worse(fieldclass a, fieldclass b) {
    // The ranks put value lowest, so a pair comes out as value only when both of its fields are
    // values: worse(value, na) is na, worse(na, outside) is outside.
    const auto rank = [](fieldclass c) {
        switch (c) {
            case fieldclass::value:
                return 0;
            case fieldclass::na:
                return 1;
            case fieldclass::outside:
                return 2;
            case fieldclass::notfinite:
                return 3;
        }
        return 0;
    };
    return rank(a) >= rank(b) ? a : b;
}

// A point of a scatter diagram from two fields: its class (value when both are values).
fieldclass viewpair(const std::vector<std::string_view>& fields, int xcolumn, diagramquantity xq,
                    int ycolumn, diagramquantity yq, double& x, double& y) {
    // Each field writes its own output, so one of x and y may be set although the pair is refused.
    // Use them only when the class returned is value.
    return worse(viewclass(fields, xcolumn, xq, x), viewclass(fields, ycolumn, yq, y));
}

// "Teff 2500 to 60000 K", "E(b-y) from -0.05": the bounds of a quantity for a caption.
std::string boundstext(diagramquantity q, const char* name, const char* unit) {
    // The bounds come from diagramboundsof, the same source classifyfield tests against, so a
    // caption cannot state other limits than those applied.
    const diagrambounds b = diagramboundsof(q);
    const auto num = [](double v) {
        std::string t = fixedformat(v, 0, 2);
        // Trailing zeros go only while a point is present, so "1.40" becomes "1.4" and "60000.00"
        // becomes "60000" without losing the zeros of the whole number.
        while (t.find('.') != std::string::npos && (t.back() == '0' || t.back() == '.')) {
            const bool dot = t.back() == '.';
            t.pop_back();
            if (dot) break;
        }
        return t;
    };
    std::string t = std::string(name) + ' ';
    if (std::isinf(b.low) && std::isinf(b.high)) {
        t += "without bounds";
    } else if (std::isinf(b.high)) {
        t += "from " + num(b.low);
    } else {
        // The upper bound gets a plus sign only where the range spans zero: -0.2 and 1.4 read
        // "-0.2 to +1.4", while a range of positive bounds stays unsigned.
        t += num(b.low) + " to " + (b.high > 0.0 && b.low < 0.0 ? "+" : "") + num(b.high);
    }
    if (*unit) t += std::string(" ") + unit;
    return t;
}

// The stars left out for values outside the bounds or not finite, for a caption.
std::string leftoutbeyond(std::uint64_t outside, std::uint64_t notfinite,
                          const std::string& bounds) {
    // Each part brings its own leading "; ", so the result can be appended to a caption as it is,
    // and is empty when both counts are zero.
    std::string c;
    if (outside > 0) {
        c += "; " + std::to_string(outside) + (outside == 1 ? " star" : " stars") +
             " left out for a value outside the physical bounds (" + bounds + ")";
    }
    if (notfinite > 0) {
        c += "; " + std::to_string(notfinite) + (notfinite == 1 ? " star" : " stars") +
             " left out for a value that is not finite";
    }
    return c;
}

// The text of a field without the spaces around it, empty for a column that is absent or beyond
// the end of the line. It is a copy, so it stays valid when the next row is read into the views.
std::string viewtext(const std::vector<std::string_view>& fields, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= fields.size()) return {};
    std::string_view f = fields[static_cast<std::size_t>(column)];
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
    return std::string(f);
}

// A count with its noun: "1 star", but "0 stars" and "2 stars".
std::string count(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// A number with the decimals that suit a cell size.
std::string cellsize(double v) {
    int decimals = 0;
    // Counts the steps of ten that bring the size to 1 or more, then one decimal is added: 0.05
    // takes two steps and is written with three decimals, 250 takes none and gets one. The limit
    // of 6 also ends the loop for a size of zero, which occurs when all points share a coordinate.
    for (double s = v; s < 1.0 && decimals < 6; s *= 10.0) ++decimals;
    return fixedformat(v, 0, decimals + 1);
}

// Range and counts of one scatter diagram collected in the first pass.
struct scatterplan {
    // The extremes start inverted at infinity so that the first point sets all four. They mean
    // nothing while points is zero, a case scatterfill replaces by a range of 0 to 0.
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
    std::uint64_t points = 0;
    void add(double x, double y) {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
        ++points;
    }
};

// The binned or the one-by-one points of a scatter diagram, filled in the second pass.
class scatterfill {
  public:
    // Fixes the range and the cell size before any point is added. Binning starts when the plan
    // holds more points than maxpoints; points are value pairs, so a star with three usable pairs
    // counts three times. The diagram is held by reference and must outlive this object, and its
    // list of series must be complete by the first add and stay unchanged until the last, because
    // the cell keys are built from the number of series.
    scatterfill(scatterdiagram& d, const scatterplan& plan, const catalogueoptions& o)
        : d_(d),
          binned_(plan.points > o.maxpoints),
          nx_(std::max(1, o.binsx)),
          ny_(std::max(1, o.binsy)) {
        d_.xmin = plan.points ? plan.xmin : 0.0;
        d_.xmax = plan.points ? plan.xmax : 0.0;
        d_.ymin = plan.points ? plan.ymin : 0.0;
        d_.ymax = plan.points ? plan.ymax : 0.0;
        d_.binned = binned_;
        if (binned_) {
            d_.cellx = (d_.xmax - d_.xmin) / nx_;
            d_.celly = (d_.ymax - d_.ymin) / ny_;
        }
    }
    // Adds one point to a series. Unbinned, each point is stored; binned, the first star to reach
    // a cell is stored with its own position, line and name, and later ones only raise its star
    // count. The series total s.stars grows in both cases, so it still gives the number of points
    // after binning.
    void add(std::size_t series, double x, double y, std::int64_t line, const std::string& name) {
        scatterseries& s = d_.series[series];
        ++s.stars;
        if (binned_) {
            // Cell and series are packed into one number, so two series in the same cell keep
            // separate points. With ny_ = 10 and 3 series, cell (2, 5) of series 1 has the key (2
            // * 10 + 5) * 3 + 1 = 76. The numbering is unique only while y cells stay below ny_
            // and series below the series count.
            const std::uint64_t key =
                (cell(x, d_.xmin, d_.cellx, nx_) * static_cast<std::uint64_t>(ny_) +
                 cell(y, d_.ymin, d_.celly, ny_)) *
                    d_.series.size() +
                series;
            // The map keeps the index that the new point is about to take in s.points, not a
            // pointer, since the vector moves its elements as it grows.
            auto [it, fresh] = cells_.try_emplace(key, s.points.size());
            if (!fresh) {
                ++s.points[it->second].stars;
                return;
            }
        }
        // The narrowing to float stays in range because classifyfield refuses magnitudes above
        // FLT_MAX.
        s.points.push_back(
            scatterpoint{static_cast<float>(x), static_cast<float>(y), 1, line, name});
    }

  private:
    static std::uint64_t cell(double v, double lo, double size, int n) {
        // When all points share a coordinate the cell size is zero; everything then goes to cell 0
        // instead of dividing by zero.
        if (!(size > 0.0)) return 0;
        const auto c = static_cast<std::int64_t>(std::floor((v - lo) / size));
        // The largest value falls just past the last cell and is pulled back in: for 0 to 10 in 5
        // cells of size 2, the value 10 gives 5 and is counted in cell 4.
        return static_cast<std::uint64_t>(std::clamp<std::int64_t>(c, 0, n - 1));
    }
    scatterdiagram& d_;
    bool binned_;
    int nx_, ny_;
    std::unordered_map<std::uint64_t, std::size_t> cells_;  // cell -> point of its series
};

// Range and number of the usable values of one histogram from the first pass. As in scatterplan,
// the extremes hold nothing until the first value is added.
struct histogramplan {
    double min = HUGE_VAL, max = -HUGE_VAL;
    std::uint64_t used = 0;
    void add(double v) {
        min = std::min(min, v);
        max = std::max(max, v);
        ++used;
    }
};

// Sets the bin width, the lower edge of the first bin and the zeroed counts from the plan. Bin
// edges are multiples of the width rather than starting at the smallest value. Without values the
// counts stay empty, which addtohistogram takes as nothing to fill. A width of zero or less is
// replaced by 0.01.
void preparehistogram(histogram& h, const histogramplan& plan, double width) {
    h.binwidth = width > 0.0 ? width : 0.01;
    if (plan.used == 0) return;
    // Number of aligned bins needed to cover the range, counting both end bins. For -0.013 to
    // 0.024 at width 0.01 the floors are -2 and 2, so 2 + 2 + 1 = 5 bins, from -0.02 to 0.03.
    auto bins = [&](double w) { return std::floor(plan.max / w) - std::floor(plan.min / w) + 1.0; };
    if (bins(h.binwidth) > static_cast<double>(maxhistogrambins)) {
        // The range is divided by one less than the limit because aligned bins need one more than
        // the range spans: a range of 1999 widths takes 2000 bins.
        h.binwidth = (plan.max - plan.min) / static_cast<double>(maxhistogrambins - 1);
    }
    // Must follow the widening, since the first edge and the number of bins both depend on the
    // final width.
    h.first = std::floor(plan.min / h.binwidth) * h.binwidth;
    h.counts.assign(static_cast<std::size_t>(bins(h.binwidth)), 0);
}

// Counts a value in its bin; preparehistogram must have run with a range that covers it.
void addtohistogram(histogram& h, double v) {
    if (h.counts.empty()) return;
    auto b = static_cast<std::int64_t>(std::floor((v - h.first) / h.binwidth));
    // Rounding in the division can push a value at the edge of the range one bin too far, so the
    // index is held within the counts.
    b = std::clamp<std::int64_t>(b, 0, static_cast<std::int64_t>(h.counts.size()) - 1);
    ++h.counts[static_cast<std::size_t>(b)];
    ++h.used;
}

// Builds the caption from the counts of the second pass, so it has to be called after the last
// point. Points and stars are given separately only when they differ: 10 stars with two usable
// pairs each read "10 stars (20 points)".
std::string scattercaption(const char* what, const scatterdiagram& d, const char* needs,
                           const std::string& bounds) {
    std::uint64_t points = 0;
    for (const auto& s : d.series) points += s.stars;
    std::string c = std::string(what) + ": ";
    c += d.plotted == 0 ? std::string("no star to draw") : count(d.plotted, "star", "stars");
    if (points != d.plotted) c += " (" + count(points, "point", "points") + ")";
    c += "; " + count(d.missing, "star", "stars") + " left out for NA in " + needs;
    c += leftoutbeyond(d.outside, d.notfinite, bounds);
    // NA pairs are mentioned only when points and stars differ; otherwise the star counts stand
    // alone.
    if (d.pointsna > 0 && points != d.plotted) {
        c += ", " + count(d.pointsna, "calibration value pair", "calibration value pairs") + " NA";
    }
    if (d.pointsoutside > 0 && points != d.plotted) {
        c += ", " + count(d.pointsoutside, "calibration value pair", "calibration value pairs") +
             " outside the bounds or not finite";
    }
    if (d.binned) {
        // The stored points are the occupied cells, counted per series, so a cell shared by two
        // series counts twice.
        std::size_t drawn = 0;
        for (const auto& s : d.series) drawn += s.points.size();
        c += ". Binned into cells of " + cellsize(d.cellx) + " x " + cellsize(d.celly) + ": " +
             count(drawn, "cell", "cells") + " drawn, each as its first star";
    }
    return c + '.';
}

// Caption of a histogram, with the width actually used, which may be wider than the one asked for.
std::string histogramcaption(const char* what, const histogram& h, const std::string& bounds) {
    std::string c = std::string(what) + ": ";
    c += h.used == 0 ? std::string("no star to draw")
                     : count(h.used, "star", "stars") + " in bins of " + cellsize(h.binwidth);
    return c + "; " + count(h.missing, "star", "stars") + " left out for NA" +
           leftoutbeyond(h.outside, h.notfinite, bounds) + '.';
}

}  // namespace

// The short name of a diagram, empty for a value outside the enumeration. plotfromname searches
// these names, so a new diagram needs an entry here and in its list.
std::string plotname(catalogueplot plot) {
    switch (plot) {
        case catalogueplot::kiel:
            return "kiel";
        case catalogueplot::cmd:
            return "cmd";
        case catalogueplot::ebv:
            return "ebv";
        case catalogueplot::feh:
            return "feh";
    }
    return {};
}

// The inverse of plotname, found by comparing against each name. The match is exact and
// case-sensitive: "Kiel" gives no value.
std::optional<catalogueplot> plotfromname(const std::string& name) {
    for (catalogueplot p :
         {catalogueplot::kiel, catalogueplot::cmd, catalogueplot::ebv, catalogueplot::feh}) {
        if (plotname(p) == name) return p;
    }
    return std::nullopt;
}

// Copies the fields out of the views, which point into the line, so the result may outlive it.
std::vector<std::string> splitresultline(const std::string& line) {
    std::vector<std::string_view> views;
    splitviews(line, views);
    return {views.begin(), views.end()};
}

// Limits beyond which a value is left out of the diagrams; an infinite limit means none on that
// side.
diagrambounds diagramboundsof(diagramquantity quantity) {
    // The bounds of the results (common/physicalbounds.h), for files of any release; (b-y)0
    // the range the Strömgren reduction accepts (stromgren/domains.h). E(b-y) has none.
    switch (quantity) {
        case diagramquantity::teff:
            return {teffboundmin, teffboundmax};
        case diagramquantity::logg:
            return {loggboundmin, loggboundmax};
        case diagramquantity::by0:
            return {-0.2, 1.4};
        case diagramquantity::mv:
            return {mvboundmin, mvboundmax};
        case diagramquantity::eby:
            return {-HUGE_VAL, HUGE_VAL};  // no bound: a negative excess is a finding
        case diagramquantity::feh:
            return {fehboundmin, fehboundmax};
    }
    return {-HUGE_VAL, HUGE_VAL};
}

// Sorts a field into value, NA, outside or not finite, and writes value only in the first case.
// The order of the tests decides the reason reported: NA goes first, then what cannot be read as a
// number, then the range of single precision, and last the physical bounds.
fieldclass classifyfield(std::string_view field, diagramquantity quantity, double& value) {
    const std::string_view f = trimmed(field);
    // "NA" anywhere in the field counts, in capitals only. "NaN" therefore passes this test and is
    // recognised below as not finite, while "NAN" is taken as NA.
    if (f.empty() || f.find("NA") != std::string_view::npos) return fieldclass::na;
    const std::optional<long double> v = parsenumber(f);
    // Text that is neither a number nor a spelled infinity or NaN is counted as NA, not as an
    // error of the file.
    if (!v) return spellsnotfinite(f) ? fieldclass::notfinite : fieldclass::na;
    // The number that stands for a missing value must be caught before the bounds, or it could be
    // reported as outside them or even drawn.
    if (*v == static_cast<long double>(novalue)) return fieldclass::na;
    // The points are held in single precision: beyond it a value is not finite there.
    if (!std::isfinite(*v) || fabsl(*v) > static_cast<long double>(FLT_MAX)) {
        return fieldclass::notfinite;
    }
    const diagrambounds b = diagramboundsof(quantity);
    if (*v < b.low || *v > b.high) return fieldclass::outside;
    value = static_cast<double>(*v);
    return fieldclass::value;
}

// True only for a diagram that exists but received no star. An absent diagram gives false;
// whyabsent explains that case.
bool cataloguediagrams::nothingtodraw(catalogueplot plot) const {
    switch (plot) {
        case catalogueplot::kiel:
            return kiel && kiel->plotted == 0;
        case catalogueplot::cmd:
            return cmd && cmd->plotted == 0;
        case catalogueplot::ebv:
            return ebv && ebv->used == 0;
        case catalogueplot::feh:
            return feh && feh->used == 0;
    }
    return false;
}

// The kind is taken from the full list of names before it is moved on, because csvresultkind
// counts a trailing empty name, which resultcolumnsofnames drops.
resultfilecolumns resultcolumnsof(const std::string& header) {
    std::vector<std::string> names = splitresultline(header);
    const resultkind kind = csvresultkind(names);
    return resultcolumnsofnames(std::move(names), kind);
}

// Kind of a CSV result from the names that open its header, in their exact order. The three
// openings differ in the second name already, so at most one can match.
resultkind csvresultkind(const std::vector<std::string>& names) {
    // The first columns, followed by at least one more field (every name of a result
    // header is followed by a comma).
    const auto starts = [&](std::initializer_list<const char*> first) {
        // A header of just the listed names is refused; a trailing empty name is enough to satisfy
        // this.
        if (names.size() <= first.size()) return false;
        std::size_t i = 0;
        for (const char* f : first) {
            if (names[i++] != f) return false;
        }
        return true;
    };
    if (starts({"Name", "V", "e(V)", "(b-y)"})) return resultkind::stromgren;
    if (starts({"Name", "B", "V", "R"})) return resultkind::johnson;
    if (starts({"Name", "U", "V", "B1"})) return resultkind::geneva;
    return resultkind::other;
}

// Finds the columns the diagrams need by exact name; a missing one is -1, and of two equal names
// the first is used. It also collects the Teff and logg pairs in column order, which later becomes
// the order of the Kiel series when colouring is by group.
resultfilecolumns resultcolumnsofnames(std::vector<std::string> names, resultkind kind) {
    resultfilecolumns c;
    c.kind = kind;
    c.names = std::move(names);
    while (!c.names.empty() && c.names.back().empty()) c.names.pop_back();
    auto find = [&](const std::string& name) {
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            if (c.names[i] == name) return static_cast<int>(i);
        }
        return -1;
    };
    c.name = find("Name");
    c.region = find("Region");
    c.by0 = find("(b-y)0");
    c.mv = find("Mv");
    c.eby = find("E(b-y)");
    c.feh = find("Fe/H");
    const int logg = find("logg");
    for (std::size_t i = 0; i < c.names.size(); ++i) {
        const std::string& n = c.names[i];
        const int col = static_cast<int>(i);
        // A pair takes one of three forms: "Teff" with "logg"; "X Teff" with its own "X logg"; or
        // "X Teff(Y)" with the common "logg". A Teff column without its logg is passed over.
        if (n == "Teff" && logg >= 0) {
            c.pairs.push_back({"Teff", col, logg});
        } else if (n.ends_with(" Teff")) {
            const std::string group = n.substr(0, n.size() - 5);
            if (const int g = find(group + " logg"); g >= 0) c.pairs.push_back({group, col, g});
        } else if (logg >= 0 && n.find(" Teff(") != std::string::npos && n.ends_with(")")) {
            const std::size_t at = n.find(" Teff(");
            // The 6 skips " Teff(" and keeps the closing bracket: "A Teff(B)" gets the label "A
            // (B)".
            c.pairs.push_back({n.substr(0, at) + " (" + n.substr(at + 6), col, logg});
        }
    }
    return c;
}

// Kind of a table, where the names may stand in any order, unlike csvresultkind. The first
// complete set wins, so a table with Name, U, B1, B, V and R comes out as geneva.
resultkind tableresultkind(const std::vector<std::string>& names) {
    const auto has = [&](std::initializer_list<const char*> wanted) {
        for (const char* w : wanted) {
            if (std::find(names.begin(), names.end(), w) == names.end()) return false;
        }
        return true;
    };
    if (has({"Name", "V", "e(V)", "(b-y)"})) return resultkind::stromgren;
    if (has({"Name", "U", "V", "B1"})) return resultkind::geneva;
    if (has({"Name", "B", "V", "R"})) return resultkind::johnson;
    return resultkind::other;
}

// The reason a diagram is absent, as text for the user; empty when the diagram exists, even if
// nothing is drawn in it.
std::string cataloguediagrams::whyabsent(catalogueplot plot) const {
    switch (plot) {
        case catalogueplot::kiel:
            return kiel ? "" : "the result file has no Teff and logg columns";
        case catalogueplot::cmd:
            return cmd ? "" : "the result file has no columns Mv and (b-y)0";
        case catalogueplot::ebv:
            return ebv ? "" : "the result file has no column E(b-y)";
        case catalogueplot::feh:
            return feh ? "" : "the result file has no column Fe/H";
    }
    return {};
}

// Loads the file and builds its diagrams. ok is set at the very end only; before that the function
// returns with either error filled or cancelled set, and the diagrams may then be partly built.
// For each scatter diagram the second pass puts a star in exactly one of plotted, missing, outside
// and notfinite, however many value pairs it has.
cataloguediagrams loadcatalogue(const std::filesystem::path& file,
                                const catalogueoptions& options) {
    cataloguediagrams out;
    out.file = file;
    std::string error;
    const std::unique_ptr<resultrows> rows = openresultrows(file, error);
    if (!rows) {
        out.error = error;
        return out;
    }
    const std::uint64_t size = rows->size();
    const resultfilecolumns cols =
        resultcolumnsofnames(rows->names(), rows->table() ? tableresultkind(rows->names())
                                                          : csvresultkind(rows->names()));
    // A text file must have Name as its first column, while a table may hold it anywhere but needs
    // the columns of at least one diagram as well.
    if (!rows->table() && cols.name != 0) {
        out.error = "The result file \"" + file.string() +
                    "\" has no header line starting with the column Name";
        return out;
    }
    if (rows->table() && (cols.name < 0 || (cols.pairs.empty() && (cols.mv < 0 || cols.by0 < 0) &&
                                            cols.eby < 0 && cols.feh < 0))) {
        std::string seen;
        for (const auto& n : rows->tablenames()) {
            // The list of columns in the message is cut once it has passed 200 characters, so a
            // wide table does not flood it.
            if (seen.size() > 200) {
                seen += ", ...";
                break;
            }
            seen += (seen.empty() ? "" : ", ") + n;
        }
        out.error = std::string("The ") + resultformatname(rows->format()) + " \"" + file.string() +
                    "\" is not a result of this program: it has no column Name with Teff and "
                    "logg, Mv and b_y_0, Eby or Fe_H columns as the program names them "
                    "(columns: " +
                    seen + ")";
        return out;
    }
    out.kind = rows->table() ? cols.kind : csvresultkind(rows->names());
    {
        // Marks the columns that the two passes look up. A further column read in either pass has
        // to be marked here too.
        std::vector<bool> wanted(cols.names.size(), false);
        for (int c : {cols.name, cols.region, cols.by0, cols.mv, cols.eby, cols.feh}) {
            if (c >= 0) wanted[static_cast<std::size_t>(c)] = true;
        }
        for (const auto& p : cols.pairs) {
            wanted[static_cast<std::size_t>(p.teff)] = true;
            wanted[static_cast<std::size_t>(p.logg)] = true;
        }
        rows->want(std::move(wanted));
    }

    // Which diagrams the columns allow.
    const bool hasregion = cols.region >= 0;
    // Without a Region column the Kiel diagram falls back to colouring by group. The
    // colour-magnitude diagram ignores this choice: it is split by region whenever the column
    // exists.
    const colourby colours = hasregion ? options.colours : colourby::group;
    if (!cols.pairs.empty()) {
        out.kiel.emplace();
        out.kiel->xtitle = "Teff [K]";
        out.kiel->ytitle = "log g [dex]";
        out.kiel->xreversed = out.kiel->yreversed = true;
        if (colours == colourby::group) {
            // Series i belongs to pair i, an index the second pass relies on. Series by region
            // cannot be made yet, as their names are known only after the first pass.
            for (const auto& p : cols.pairs) out.kiel->series.push_back({p.label, {}, 0});
        }
    }
    if (cols.mv >= 0 && cols.by0 >= 0) {
        out.cmd.emplace();
        out.cmd->xtitle = "(b-y)0 [mag]";
        out.cmd->ytitle = "Mv [mag]";
        out.cmd->yreversed = true;
        if (!hasregion) out.cmd->series.push_back({"stars", {}, 0});
    }
    if (cols.eby >= 0) {
        out.ebv.emplace();
        out.ebv->xtitle = "E(b-y) [mag]";
    }
    if (cols.feh >= 0) {
        out.feh.emplace();
        out.feh->xtitle = "[Fe/H] [dex]";
    }

    // Region names in order of appearance; those beyond the limit share "other".
    std::vector<std::string> regions;
    // "other" is added when first needed, on top of the 16 names, so there can be 17 series. A
    // region that is itself called "other" shares that series.
    auto otherregion = [&]() -> std::size_t {
        const auto it = std::find(regions.begin(), regions.end(), "other");
        if (it != regions.end()) return static_cast<std::size_t>(it - regions.begin());
        regions.push_back("other");
        return regions.size() - 1;
    };
    // Registers a region name and gives its index. The first pass calls it only to build the list;
    // a name already present, or beyond the limit, adds nothing new apart from the first "other".
    auto regionindex = [&](const std::string& text) -> std::size_t {
        const std::string name = text.empty() ? std::string("no region") : text;
        for (std::size_t i = 0; i < regions.size(); ++i) {
            if (regions[i] == name) return i;
        }
        if (regions.size() < maxregionseries) {
            regions.push_back(name);
            return regions.size() - 1;
        }
        return otherregion();
    };

    scatterplan kielplan, cmdplan;
    histogramplan ebvplan, fehplan;
    std::vector<std::string_view> fields;
    std::uint64_t pass = 0;  // bytes of the passes before this one
    const std::uint64_t total = 2 * size;
    // Calls the progress function every progressevery lines, with the bytes of both passes as the
    // total. A false answer from it sets cancelled, and report then returns false so that the pass
    // ends at once.
    auto report = [&](std::uint64_t lines) {
        if (options.progress && options.progressevery > 0 && lines % options.progressevery == 0 &&
            !options.progress(pass + rows->done(), total)) {
            out.cancelled = true;
        }
        return !out.cancelled;
    };

    // Pass 1: ranges and counts.
    std::uint64_t datalines = 0;
    std::int64_t linenr = 1;
    while (rows->next(fields, linenr)) {
        ++datalines;
        if (!report(datalines)) return out;
        double x = 0.0, y = 0.0;
        if (out.kiel) {
            for (const auto& p : cols.pairs) {
                if (viewpair(fields, p.teff, diagramquantity::teff, p.logg, diagramquantity::logg,
                             x, y) == fieldclass::value) {
                    // Each usable pair counts as a point, so the choice between binning and single
                    // points follows what would be drawn, not the number of stars.
                    kielplan.add(x, y);
                }
            }
            // The region is registered even if the star has no usable value, so the list may hold
            // regions that end up without points.
            if (colours == colourby::region) regionindex(viewtext(fields, cols.region));
        }
        if (out.cmd) {
            if (viewpair(fields, cols.by0, diagramquantity::by0, cols.mv, diagramquantity::mv, x,
                         y) == fieldclass::value) {
                cmdplan.add(x, y);
            }
            if (hasregion) regionindex(viewtext(fields, cols.region));
        }
        if (out.ebv && viewclass(fields, cols.eby, diagramquantity::eby, x) == fieldclass::value) {
            ebvplan.add(x);
        }
        if (out.feh && viewclass(fields, cols.feh, diagramquantity::feh, x) == fieldclass::value) {
            fehplan.add(x);
        }
    }
    // The loop also ends when reading fails, so the error has to be checked before the ranges are
    // used.
    if (!rows->error().empty()) {
        out.error = rows->error();
        return out;
    }
    out.lines = datalines;

    // Series by region share one order in both diagrams; regions seen by neither are
    // dropped later.
    if (out.kiel && colours == colourby::region) {
        for (const auto& r : regions) out.kiel->series.push_back({r, {}, 0});
    }
    if (out.cmd && hasregion) {
        for (const auto& r : regions) out.cmd->series.push_back({r, {}, 0});
    }
    // Created only now because the cell keys need the final number of series and the cells need
    // the full range.
    std::optional<scatterfill> kielfill, cmdfill;
    if (out.kiel) kielfill.emplace(*out.kiel, kielplan, options);
    if (out.cmd) cmdfill.emplace(*out.cmd, cmdplan, options);
    if (out.ebv) preparehistogram(*out.ebv, ebvplan, options.ebybin);
    if (out.feh) preparehistogram(*out.feh, fehplan, options.fehbin);

    // Pass 2: the points.
    if (!rows->rewind()) {
        out.error = rows->error();
        return out;
    }
    // Shifts the progress by the first pass, so the second runs from half of the total to its end.
    pass = size;
    std::uint64_t seen = 0;
    while (rows->next(fields, linenr)) {
        ++seen;
        if (!report(seen)) return out;
        std::string name = viewtext(fields, cols.name);
        // A pair of enclosing quotes is taken off. The length test keeps a lone quote from
        // matching as both ends.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            name = name.substr(1, name.size() - 2);
        }
        std::size_t region = 0;
        if (hasregion && (colours == colourby::region || out.cmd)) {
            const std::string text = viewtext(fields, cols.region);
            const std::string key = text.empty() ? std::string("no region") : text;
            const auto it = std::find(regions.begin(), regions.end(), key);
            // When a scatter diagram is split by region, a name not found here was beyond the
            // limit in the first pass, so "other" is already in the list and is only looked up. An
            // index added at this stage would lie past the series made from that list.
            region = it == regions.end() ? otherregion()
                                         : static_cast<std::size_t>(it - regions.begin());
        }
        // A star left out is counted once, for its most telling reason.
        const auto leftout = [](fieldclass why, std::uint64_t& na, std::uint64_t& outside,
                                std::uint64_t& notfinite) {
            ++(why == fieldclass::notfinite ? notfinite
               : why == fieldclass::outside ? outside
                                            : na);
        };
        double x = 0.0, y = 0.0;
        if (out.kiel) {
            bool any = false;
            // Starts at NA, the weakest reason, and is raised by worse with each refused pair. One
            // pair NA and one outside make the star count as outside, provided no pair is usable.
            fieldclass why = fieldclass::na;
            for (std::size_t i = 0; i < cols.pairs.size(); ++i) {
                const fieldclass c = viewpair(fields, cols.pairs[i].teff, diagramquantity::teff,
                                              cols.pairs[i].logg, diagramquantity::logg, x, y);
                if (c != fieldclass::value) {
                    // These count pairs, also for a star that is drawn thanks to another pair;
                    // values outside the bounds and not finite share one counter.
                    ++(c == fieldclass::na ? out.kiel->pointsna : out.kiel->pointsoutside);
                    why = worse(why, c);
                    continue;
                }
                any = true;
                kielfill->add(colours == colourby::group ? i : region, x, y, linenr, name);
            }
            if (any) {
                ++out.kiel->plotted;
            } else {
                leftout(why, out.kiel->missing, out.kiel->outside, out.kiel->notfinite);
            }
        }
        if (out.cmd) {
            const fieldclass c = viewpair(fields, cols.by0, diagramquantity::by0, cols.mv,
                                          diagramquantity::mv, x, y);
            if (c == fieldclass::value) {
                cmdfill->add(hasregion ? region : 0, x, y, linenr, name);
                ++out.cmd->plotted;
            } else {
                leftout(c, out.cmd->missing, out.cmd->outside, out.cmd->notfinite);
            }
        }
        // Both histograms go through the same steps; a null pointer marks one whose column is
        // missing.
        for (auto [h, column, quantity] :
             {std::tuple{out.ebv ? &*out.ebv : nullptr, cols.eby, diagramquantity::eby},
              std::tuple{out.feh ? &*out.feh : nullptr, cols.feh, diagramquantity::feh}}) {
            if (!h) continue;
            const fieldclass c = viewclass(fields, column, quantity, x);
            if (c == fieldclass::value) {
                addtohistogram(*h, x);
            } else {
                leftout(c, h->missing, h->outside, h->notfinite);
            }
        }
    }
    if (!rows->error().empty()) {
        out.error = rows->error();
        return out;
    }
    // Reports the end in full, since the last line rarely falls on a multiple of progressevery.
    // The answer is ignored, as nothing is left to cancel.
    if (options.progress) options.progress(total, total);

    for (auto* d : {out.kiel ? &*out.kiel : nullptr, out.cmd ? &*out.cmd : nullptr}) {
        if (!d) continue;
        // Empty series can go only after the last point: removing one earlier would shift the
        // indices of pairs and regions and change the cell keys.
        d->series.erase(std::remove_if(d->series.begin(), d->series.end(),
                                       [](const scatterseries& s) { return s.stars == 0; }),
                        d->series.end());
    }
    if (out.kiel) {
        // The bounds are added for both axes, since a star may have been left out for either of
        // them.
        out.kiel->caption = scattercaption("Kiel diagram", *out.kiel, "Teff or log g",
                                           boundstext(diagramquantity::teff, "Teff", "K") + ", " +
                                               boundstext(diagramquantity::logg, "log g", ""));
    }
    if (out.cmd) {
        out.cmd->caption = scattercaption("Colour-magnitude diagram", *out.cmd, "Mv or (b-y)0",
                                          boundstext(diagramquantity::by0, "(b-y)0", "") + ", " +
                                              boundstext(diagramquantity::mv, "Mv", ""));
    }
    if (out.ebv) {
        out.ebv->caption =
            histogramcaption("E(b-y)", *out.ebv, boundstext(diagramquantity::eby, "E(b-y)", ""));
    }
    if (out.feh) {
        out.feh->caption =
            histogramcaption("[Fe/H]", *out.feh, boundstext(diagramquantity::feh, "[Fe/H]", ""));
    }
    out.ok = true;
    return out;
}

}  // namespace quorvel
