// Inversion of a tabulated map (Teff, log g) -> (temperature index, gravity index): the
// common kernel of the temperature and gravity engines.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

namespace quorvel {

// One node of a tabulated map: at (teff, logg) the temperature index x and the gravity
// index y of a model. A NaN in x or y means that there is no model there (a hole).
struct gridnode {
    double teff;
    double logg;
    double x;
    double y;
};

// Nodes first..last (column indices) of one row along which x is strictly monotonic.
struct gridrun {
    std::size_t first;
    std::size_t last;
};

// A tabulated map prepared for inversion: rows of constant log g, Teff ascending along a
// row. Built once by makegrid and only read afterwards, so one grid may be shared by any
// number of threads.
struct invertiblegrid {
    std::vector<double> teffs;  // Teff axis [K], ascending
    std::vector<double> loggs;  // log g axis, ascending
    std::vector<double> xs;     // x of node (row i, column j) at i * teffs.size() + j; NaN = hole
    std::vector<double> ys;     // y, laid out as xs
    std::vector<std::vector<gridrun>> runs;  // per row: the stretches used to invert x
    double branchmin = 0.0;                  // Teff branch [K] of the runs
    double branchmax = 0.0;

    std::size_t index(std::size_t row, std::size_t col) const { return row * teffs.size() + col; }
    bool hasmodel(std::size_t row, std::size_t col) const;
};

// Prepares a tabulated map for inversion.
//
// Given:     nodes      the nodes, in any order; their Teff and log g values form the
//                       axes, and an axis position that no node fills is a hole
//            branchmin  Teff range [K] (inclusive) in which x is inverted: the part of
//            branchmax  each row where x is a single-valued function of Teff
// Returned:  the grid. In every row, each stretch of consecutive models inside the
//            branch is cut where x turns back, and the longest strictly monotonic piece
//            is kept (the first of equally long ones); a lone model is kept as it is.
//            Throws std::invalid_argument for a non-finite Teff or log g or a node given
//            twice.
invertiblegrid makegrid(const std::vector<gridnode>& nodes, double branchmin, double branchmax);

// Outcome of an inversion.
enum class gridstatus { inside, extrapolated, outofgrid };

struct gridsolution {
    gridstatus status = gridstatus::outofgrid;
    double teff = 0.0;  // [K]
    double logg = 0.0;
    // Extrapolated: the log g of the end of the curve the result was extrapolated from
    // (the last gravity of the grid at the star's temperature index); otherwise NaN.
    double edge = std::numeric_limits<double>::quiet_NaN();
};

// Largest distance in log g, beyond the last model, that an inversion extrapolates.
inline constexpr double defaultextrapolation = 0.25;

// Teff and log g of an observed pair (x, y).
//
// Given:     grid  the prepared map
//            x, y  observed temperature and gravity indices
//            maxextrapolation  largest extrapolation in log g (dex)
// Returned:  In each row, the first segment of the kept stretches that brackets x gives,
//            by linear interpolation, a point (log g, Teff, y) of a curve. Along that
//            curve (consecutive rows only: a row without a point splits it) the first
//            segment, in ascending log g, that brackets y gives Teff and log g by linear
//            interpolation: status inside. Otherwise, when y lies beyond the lowest or
//            highest point of the curve by less than maxextrapolation in log g (linear
//            extrapolation of the end segment): status extrapolated. Otherwise, and when
//            no row brackets x: status outofgrid. Holes are never bridged; results are
//            never clamped to a grid edge. A node's own (x, y) returns the node exactly.
gridsolution invertgrid(const invertiblegrid& grid, double x, double y,
                        double maxextrapolation = defaultextrapolation);

// Log g at a given Teff from the gravity index alone.
//
// Given:     grid  the prepared map (its runs are not used: the whole row counts)
//            teff  effective temperature [K]
//            y     observed gravity index
//            maxextrapolation  as for invertgrid
// Returned:  In each row, y at teff by linear interpolation between the two neighbouring
//            models (a hole on either side: no point); then log g along the curve of
//            these points as in invertgrid. The Teff of the result is teff.
gridsolution gravityatteff(const invertiblegrid& grid, double teff, double y,
                           double maxextrapolation = defaultextrapolation);

// Linear blend of two solutions, (1 - w) a + w b, e.g. between two [Fe/H] slices.
//
// Returned:  outofgrid when either is out of grid (unless its weight is 0); extrapolated
//            when either used is extrapolated (edge blended as log g is, from the edge of
//            an extrapolated one and the log g of the other); a itself when w = 0, b itself
//            when w = 1.
gridsolution blendsolutions(const gridsolution& a, const gridsolution& b, double w);

}  // namespace quorvel
