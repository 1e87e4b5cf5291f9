#include "engines/enginegrids.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engines/engineerrors.h"

namespace quorvel {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// E(c1) / E(b-y) = 0.19 of the reddening-free r* (Crawford & Mandwewala 1976, PASP 88,
// 917): the ec1perby of stromgren/reddening.h, which the engines may not include.
constexpr long double ec1perby = 0.19L;

// Teff up to which the cool grids take the lo table.
constexpr double coolmerge = 5500.0;

bool hascolours(const uvbymodel& m) {
    return std::isfinite(m.by) && std::isfinite(m.m1) && std::isfinite(m.c1);
}

using nodekey = std::pair<double, double>;  // (teff, logg)

// Nodes over the Teff and log g values common to the uvby slice and the Hbeta table,
// with x and y from `indices` where both tables have a model.
template <typename Indices>
std::vector<gridnode> combinednodes(const std::vector<uvbymodel>& uvby,
                                    const std::vector<hbetamodel>& hbeta, double feh,
                                    Indices indices) {
    std::set<double> uteffs, ulogg, hteffs, hlogg;
    std::map<nodekey, const uvbymodel*> colours;
    std::map<nodekey, double> betas;
    for (const uvbymodel& m : uvby) {
        if (m.feh != feh) continue;
        uteffs.insert(m.teff);
        ulogg.insert(m.logg);
        if (hascolours(m)) colours[{m.teff, m.logg}] = &m;
    }
    for (const hbetamodel& h : hbeta) {
        hteffs.insert(h.teff);
        hlogg.insert(h.logg);
        if (std::isfinite(h.beta)) betas[{h.teff, h.logg}] = h.beta;
    }
    std::vector<gridnode> nodes;
    for (double teff : uteffs) {
        if (!hteffs.count(teff)) continue;
        for (double logg : ulogg) {
            if (!hlogg.count(logg)) continue;
            gridnode node{teff, logg, nan, nan};
            const auto c = colours.find({teff, logg});
            const auto b = betas.find({teff, logg});
            if (c != colours.end() && b != betas.end()) {
                const auto [x, y] = indices(*c->second, b->second);
                node.x = static_cast<double>(x);
                node.y = static_cast<double>(y);
            }
            nodes.push_back(node);
        }
    }
    return nodes;
}

// The slice i and weight w with feh = (1 - w) slice(i) + w slice(i + 1).
std::pair<std::size_t, double> slicesof(double feh) {
    double f = enginegiven(feh) ? feh : 0.0;
    f = std::clamp(f, fehslices.front(), fehslices.back());
    std::size_t i = 0;
    while (i + 2 < fehslices.size() && f > fehslices[i + 1]) ++i;
    return {i, (f - fehslices[i]) / (fehslices[i + 1] - fehslices[i])};
}

bool perslice(gridplane plane) {
    return plane == gridplane::byc0mid || plane == gridplane::byc0cool;
}

template <typename Solve>
gridsolution overslices(gridplane plane, double feh, Solve solve) {
    if (!perslice(plane)) return solve(solarslice);
    const auto [i, w] = slicesof(feh);
    if (w == 0.0) return solve(i);
    if (w == 1.0) return solve(i + 1);
    return blendsolutions(solve(i), solve(i + 1), w);
}

}  // namespace

bool enginegiven(double value) {
    return std::isfinite(value) && value != enginenovalue;
}

long double aindexfrom(long double by0, long double m0, long double c0) {
    return by0 + 0.18L * ((c0 + 2.0L * (m0 + by0)) - 1.36L);
}

long double rstarfrom(long double by, long double c1, long double hbeta) {
    return 0.35L * (c1 - ec1perby * by) - (hbeta - 2.565L);
}

std::vector<uvbymodel> uvbymodels(const csvtable& table) {
    const std::size_t cteff = table.column("teff"), clogg = table.column("logg"),
                      cfeh = table.column("feh"), cby = table.column("by"),
                      cm1 = table.column("m1"), cc1 = table.column("c1");
    std::vector<uvbymodel> models;
    models.reserve(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        models.push_back({table.number(r, cteff), table.number(r, clogg), table.number(r, cfeh),
                          table.number(r, cby), table.number(r, cm1), table.number(r, cc1)});
    }
    return models;
}

std::vector<hbetamodel> hbetamodels(const csvtable& table) {
    const std::size_t cteff = table.column("teff"), clogg = table.column("logg"),
                      cbeta = table.column("beta");
    std::vector<hbetamodel> models;
    models.reserve(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        models.push_back({table.number(r, cteff), table.number(r, clogg), table.number(r, cbeta)});
    }
    return models;
}

std::vector<gridnode> gridnodes(const csvtable& table) {
    const std::size_t cteff = table.column("teff"), clogg = table.column("logg"),
                      cx = table.column("x"), cy = table.column("y");
    std::vector<gridnode> nodes;
    nodes.reserve(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        nodes.push_back({table.number(r, cteff), table.number(r, clogg), table.number(r, cx),
                         table.number(r, cy)});
    }
    return nodes;
}

std::vector<gridnode> betanodes(const std::vector<hbetamodel>& hbeta) {
    std::vector<gridnode> nodes;
    nodes.reserve(hbeta.size());
    for (const hbetamodel& h : hbeta) nodes.push_back({h.teff, h.logg, h.beta, h.beta});
    return nodes;
}

std::vector<gridnode> c0betanodes(const std::vector<uvbymodel>& uvby,
                                  const std::vector<hbetamodel>& hbeta, double feh) {
    return combinednodes(uvby, hbeta, feh, [](const uvbymodel& m, double beta) {
        return std::pair<long double, long double>(m.c1, beta);
    });
}

std::vector<gridnode> a0rstarnodes(const std::vector<uvbymodel>& uvby,
                                   const std::vector<hbetamodel>& hbeta, double feh) {
    return combinednodes(uvby, hbeta, feh, [](const uvbymodel& m, double beta) {
        return std::pair<long double, long double>(aindexfrom(m.by, m.m1, m.c1),
                                                   rstarfrom(m.by, m.c1, beta));
    });
}

std::vector<gridnode> byc0nodes(const std::vector<uvbymodel>& uvby, double feh) {
    std::vector<gridnode> nodes;
    for (const uvbymodel& m : uvby) {
        if (m.feh != feh) continue;
        if (hascolours(m)) {
            nodes.push_back({m.teff, m.logg, m.by, m.c1});
        } else {
            nodes.push_back({m.teff, m.logg, nan, nan});
        }
    }
    return nodes;
}

enginegrids buildenginegrids(const csvtable& hi, const csvtable& lo, const csvtable& hbeta) {
    const std::vector<uvbymodel> himodels = uvbymodels(hi);
    const std::vector<hbetamodel> betamodels = hbetamodels(hbeta);
    std::vector<uvbymodel> coolmodels;
    for (const uvbymodel& m : uvbymodels(lo)) {
        if (m.teff <= coolmerge) coolmodels.push_back(m);
    }
    for (const uvbymodel& m : himodels) {
        if (m.teff > coolmerge) coolmodels.push_back(m);
    }

    auto build = [](const std::vector<gridnode>& nodes, double tmin, double tmax,
                    const csvtable& source) {
        try {
            return makegrid(nodes, tmin, tmax);
        } catch (const std::invalid_argument& e) {
            throw enginedataerror("Data file \"" + source.path.string() + "\": " + e.what());
        }
    };
    const double solar = fehslices[solarslice];
    enginegrids grids;
    grids.beta = build(betanodes(betamodels), -infinity, infinity, hbeta);
    grids.c0betahot = build(c0betanodes(himodels, betamodels, solar), 9500.0, infinity, hi);
    grids.c0betasg = build(c0betanodes(himodels, betamodels, solar), 8000.0, infinity, hi);
    grids.a0rstar = build(a0rstarnodes(himodels, betamodels, solar), 7000.0, 12000.0, hi);
    for (std::size_t s = 0; s < fehslices.size(); ++s) {
        grids.byc0mid[s] = build(byc0nodes(himodels, fehslices[s]), 5000.0, 9000.0, hi);
        grids.byc0cool[s] = build(byc0nodes(coolmodels, fehslices[s]), 3500.0, 6000.0, lo);
    }
    return grids;
}

const enginegrids& syntheticgrids() {
    static const enginegrids grids = buildenginegrids(
        readdatatable("uvby_clem2004_hi.csv"), readdatatable("uvby_clem2004_lo.csv"),
        readdatatable("hbeta_smalley_dworetsky1995.csv"));
    return grids;
}

const invertiblegrid& planegrid(const enginegrids& grids, gridplane plane, std::size_t slice) {
    switch (plane) {
        case gridplane::c0betahot:
            return grids.c0betahot;
        case gridplane::c0betasg:
            return grids.c0betasg;
        case gridplane::a0rstar:
            return grids.a0rstar;
        case gridplane::byc0mid:
            return grids.byc0mid.at(slice);
        case gridplane::byc0cool:
            return grids.byc0cool.at(slice);
    }
    return grids.c0betahot;
}

gridsolution invertplane(const enginegrids& grids, gridplane plane, double x, double y, double feh,
                         double maxextrapolation) {
    return overslices(plane, feh, [&](std::size_t slice) {
        return invertgrid(planegrid(grids, plane, slice), x, y, maxextrapolation);
    });
}

gridsolution gravityinplane(const enginegrids& grids, gridplane plane, double teff, double y,
                            double feh, double maxextrapolation) {
    return overslices(plane, feh, [&](std::size_t slice) {
        const bool betaplane = plane == gridplane::c0betahot || plane == gridplane::c0betasg;
        const invertiblegrid& grid = betaplane ? grids.beta : planegrid(grids, plane, slice);
        return gravityatteff(grid, teff, y, maxextrapolation);
    });
}

std::optional<regionplanes> planesforregion(int region) {
    constexpr double standard = defaultextrapolation;
    constexpr double wide = 0.5;
    switch (region) {
        case 1:
            return regionplanes{{gridplane::c0betahot, standard}, {gridplane::a0rstar, standard}};
        case 2:
            return regionplanes{{gridplane::a0rstar, standard}, {gridplane::c0betahot, standard}};
        case 3:
        case 4:
            return regionplanes{{gridplane::byc0mid, standard}, {gridplane::byc0mid, wide}};
        case 5:
            return regionplanes{{gridplane::byc0cool, standard}, {gridplane::byc0cool, wide}};
        case 6:
            return regionplanes{{gridplane::c0betasg, standard}, {gridplane::c0betasg, wide}};
        default:
            return std::nullopt;
    }
}

}  // namespace quorvel
