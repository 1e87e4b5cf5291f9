#include "engines/gridkernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

namespace quorvel {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> sortedunique(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

std::size_t position(const std::vector<double>& axis, double value) {
    return static_cast<std::size_t>(std::lower_bound(axis.begin(), axis.end(), value) -
                                    axis.begin());
}

bool brackets(long double v, long double a, long double b) {
    return (a <= v && v <= b) || (b <= v && v <= a);
}

int direction(double from, double to) {
    return (to > from) - (to < from);
}

// The longest strictly monotonic piece of the stretch first..last of one row.
gridrun longestmonotonic(const invertiblegrid& grid, std::size_t row, std::size_t first,
                         std::size_t last) {
    gridrun best{first, first};
    std::size_t start = first;
    int sense = 0;
    auto offer = [&](std::size_t end) {
        if (sense != 0 && end - start > best.last - best.first) best = {start, end};
    };
    for (std::size_t k = first; k < last; ++k) {
        const int d = direction(grid.xs[grid.index(row, k)], grid.xs[grid.index(row, k + 1)]);
        if (d == 0) {
            offer(k);
            start = k + 1;
            sense = 0;
        } else if (sense == 0) {
            sense = d;
        } else if (d != sense) {
            offer(k);
            start = k;
            sense = d;
        }
    }
    offer(last);
    return best;
}

// One point of the curve that the rows give: Teff and y at the row's log g.
// (No member initialisers: curvepoints marks each point not found, and teff and y are
// only read from found points.)
struct curvepoint {
    bool found;
    long double teff;
    long double y;
};

// The points of a grid's rows, one per row, none found at first: on the stack for the
// grids in use (at most 16 rows), on the heap beyond.
class curvepoints {
  public:
    explicit curvepoints(std::size_t n) : n_(n) {
        if (n > local_.size()) heap_.resize(n);
        curvepoint* const p = data();
        for (std::size_t i = 0; i < n; ++i) p[i].found = false;
    }
    curvepoint& operator[](std::size_t i) { return data()[i]; }
    operator std::span<const curvepoint>() const {
        return {n_ > local_.size() ? heap_.data() : local_.data(), n_};
    }

  private:
    curvepoint* data() { return n_ > local_.size() ? heap_.data() : local_.data(); }
    std::size_t n_;
    std::array<curvepoint, 16> local_;
    std::vector<curvepoint> heap_;
};

gridsolution makesolution(gridstatus status, long double teff, long double logg) {
    return {status, static_cast<double>(teff), static_cast<double>(logg)};
}

// Log g and Teff where the curve of points (one per row, in the order of loggs) takes
// the value y.
gridsolution solvecurve(const std::vector<double>& loggs, std::span<const curvepoint> pts,
                        long double y, double maxextrapolation) {
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const curvepoint& a = pts[i];
        const curvepoint& b = pts[i + 1];
        if (!a.found || !b.found || !brackets(y, a.y, b.y)) continue;
        const long double t = (a.y == b.y) ? 0.0L : (y - a.y) / (b.y - a.y);
        return makesolution(gridstatus::inside, (1.0L - t) * a.teff + t * b.teff,
                            (1.0L - t) * loggs[i] + t * loggs[i + 1]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (pts[i].found && pts[i].y == y) {
            return makesolution(gridstatus::inside, pts[i].teff, loggs[i]);
        }
    }

    // Extrapolation beyond the two ends of the curve, along its end segments.
    std::optional<std::size_t> low, high;
    for (std::size_t i = 0; i < n; ++i) {
        if (!pts[i].found) continue;
        if (!low) low = i;
        high = i;
    }
    gridsolution best;
    long double bestdistance = std::numeric_limits<long double>::infinity();
    auto tryend = [&](std::size_t end, std::size_t inner) {
        const curvepoint& e = pts[end];
        const curvepoint& o = pts[inner];
        if (!o.found || o.y == e.y) return;
        const long double ge = loggs[end];
        const long double go = loggs[inner];
        const long double g = ge + (y - e.y) * (go - ge) / (o.y - e.y);
        const long double distance = std::fabs(g - ge);
        const bool outward = (go > ge) ? (g < ge) : (g > ge);
        if (!outward || !(distance < maxextrapolation) || !(distance < bestdistance)) return;
        bestdistance = distance;
        best = makesolution(gridstatus::extrapolated,
                            e.teff + (g - ge) * (o.teff - e.teff) / (go - ge), g);
        best.edge = static_cast<double>(ge);
    };
    if (low && *low + 1 < n) tryend(*low, *low + 1);
    if (high && *high >= 1) tryend(*high, *high - 1);
    return best;
}

}  // namespace

bool invertiblegrid::hasmodel(std::size_t row, std::size_t col) const {
    const std::size_t k = index(row, col);
    return std::isfinite(xs[k]) && std::isfinite(ys[k]);
}

invertiblegrid makegrid(const std::vector<gridnode>& nodes, double branchmin, double branchmax) {
    invertiblegrid grid;
    grid.branchmin = branchmin;
    grid.branchmax = branchmax;
    std::vector<double> teffs, loggs;
    for (const gridnode& node : nodes) {
        if (!std::isfinite(node.teff) || !std::isfinite(node.logg)) {
            throw std::invalid_argument("grid node without a finite Teff and log g");
        }
        teffs.push_back(node.teff);
        loggs.push_back(node.logg);
    }
    grid.teffs = sortedunique(std::move(teffs));
    grid.loggs = sortedunique(std::move(loggs));
    const std::size_t cells = grid.teffs.size() * grid.loggs.size();
    grid.xs.assign(cells, nan);
    grid.ys.assign(cells, nan);
    std::vector<bool> filled(cells, false);
    for (const gridnode& node : nodes) {
        const std::size_t k =
            grid.index(position(grid.loggs, node.logg), position(grid.teffs, node.teff));
        if (filled[k]) {
            throw std::invalid_argument("grid node given twice: Teff " + std::to_string(node.teff) +
                                        ", log g " + std::to_string(node.logg));
        }
        filled[k] = true;
        grid.xs[k] = node.x;
        grid.ys[k] = node.y;
    }

    const std::size_t ncol = grid.teffs.size();
    grid.runs.resize(grid.loggs.size());
    for (std::size_t row = 0; row < grid.loggs.size(); ++row) {
        auto usable = [&](std::size_t col) {
            return grid.hasmodel(row, col) && grid.teffs[col] >= branchmin &&
                   grid.teffs[col] <= branchmax;
        };
        std::size_t col = 0;
        while (col < ncol) {
            if (!usable(col)) {
                ++col;
                continue;
            }
            std::size_t last = col;
            while (last + 1 < ncol && usable(last + 1)) ++last;
            grid.runs[row].push_back(longestmonotonic(grid, row, col, last));
            col = last + 1;
        }
    }
    return grid;
}

gridsolution invertgrid(const invertiblegrid& grid, double x, double y, double maxextrapolation) {
    if (!std::isfinite(x) || !std::isfinite(y)) return {};
    curvepoints pts(grid.loggs.size());
    for (std::size_t row = 0; row < grid.loggs.size(); ++row) {
        for (const gridrun& run : grid.runs[row]) {
            if (pts[row].found) break;
            if (run.first == run.last) {
                const std::size_t k = grid.index(row, run.first);
                if (grid.xs[k] == x) pts[row] = {true, grid.teffs[run.first], grid.ys[k]};
                continue;
            }
            // The run is strictly monotonic in x: the first segment whose ends bracket x
            // is found by bisection (a scan in column order stops at the same one).
            const double* const xs = grid.xs.data() + grid.index(row, 0);
            const double xfirst = xs[run.first], xlast = xs[run.last];
            const bool up = xlast > xfirst;
            if (up ? (x < xfirst || x > xlast) : (x > xfirst || x < xlast)) continue;
            std::size_t lo = run.first + 1, hi = run.last;  // first end at or beyond x
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (up ? xs[mid] >= x : xs[mid] <= x) {
                    hi = mid;
                } else {
                    lo = mid + 1;
                }
            }
            const std::size_t col = lo - 1;
            const std::size_t ka = grid.index(row, col);
            const std::size_t kb = ka + 1;
            const long double xa = grid.xs[ka];
            const long double xb = grid.xs[kb];
            const long double t = (x - xa) / (xb - xa);
            pts[row] = {true, (1.0L - t) * grid.teffs[col] + t * grid.teffs[col + 1],
                        (1.0L - t) * grid.ys[ka] + t * grid.ys[kb]};
        }
    }
    return solvecurve(grid.loggs, pts, y, maxextrapolation);
}

gridsolution gravityatteff(const invertiblegrid& grid, double teff, double y,
                           double maxextrapolation) {
    if (!std::isfinite(teff) || !std::isfinite(y)) return {};
    const std::size_t ncol = grid.teffs.size();
    const std::size_t col = position(grid.teffs, teff);
    curvepoints pts(grid.loggs.size());
    for (std::size_t row = 0; row < grid.loggs.size(); ++row) {
        if (col < ncol && grid.teffs[col] == teff) {
            if (grid.hasmodel(row, col)) pts[row] = {true, teff, grid.ys[grid.index(row, col)]};
        } else if (col > 0 && col < ncol && grid.hasmodel(row, col - 1) &&
                   grid.hasmodel(row, col)) {
            const long double ta = grid.teffs[col - 1];
            const long double tb = grid.teffs[col];
            const long double t = (teff - ta) / (tb - ta);
            pts[row] = {
                true, teff,
                (1.0L - t) * grid.ys[grid.index(row, col - 1)] + t * grid.ys[grid.index(row, col)]};
        }
    }
    gridsolution solution = solvecurve(grid.loggs, pts, y, maxextrapolation);
    if (solution.status != gridstatus::outofgrid) solution.teff = teff;
    return solution;
}

gridsolution blendsolutions(const gridsolution& a, const gridsolution& b, double w) {
    if (w == 0.0) return a;
    if (w == 1.0) return b;
    if (a.status == gridstatus::outofgrid || b.status == gridstatus::outofgrid) return {};
    const bool extrapolated =
        a.status == gridstatus::extrapolated || b.status == gridstatus::extrapolated;
    const long double v = w;
    gridsolution s =
        makesolution(extrapolated ? gridstatus::extrapolated : gridstatus::inside,
                     (1.0L - v) * a.teff + v * b.teff, (1.0L - v) * a.logg + v * b.logg);
    if (extrapolated) {
        // Where the blended grid ends: each slice's own end where it extrapolates, its log g
        // where it does not.
        const long double ea = a.status == gridstatus::extrapolated ? a.edge : a.logg;
        const long double eb = b.status == gridstatus::extrapolated ? b.edge : b.logg;
        s.edge = static_cast<double>((1.0L - v) * ea + v * eb);
    }
    return s;
}

}  // namespace quorvel
