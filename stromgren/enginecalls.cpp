#include "stromgren/enginecalls.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "engines/enginegrids.h"
#include "stromgren/deredcommon.h"
#include "stromgren/domains.h"
#include "stromgren/starmemo.h"

namespace quorvel {

namespace {

// The two results of an engine call as returned, and for a built-in engine the last
// gravity of the grid when log g was extrapolated beyond it (NaN otherwise).
struct engineoutput {
    double teff = enginenovalue;
    double logg = enginenovalue;
    double edge = std::numeric_limits<double>::quiet_NaN();
};

void storeresults(starinfo& star, const engineoutput& out) {
    storevalue(star.teff, out.teff);
    if (out.logg < 0.0) {
        star.logg = novalue;
    } else {
        storevalue(star.logg, out.logg);
    }
}

// The domain of an engine's results and their physical bounds.
//
// Given:     star  the stored results and the indices of the domain; out the call's
//                  results; made, warning the engine's relation and warning
// Returned:  star  the warning and notes for a result outside the domain of the region's
//                  temperature relation (Moon 1985, uvbybeta in regions 1 and 6) or with
//                  log g extrapolated beyond the model grid; results outside the physical
//                  bounds are no value (warning 28)
void checkengine(starinfo& star, const engineoutput& out, relation made, int warning) {
    if (star.teff != novalue) checkdomain(star, made, star.region, star.teff, star.logg, warning);
    if (std::isfinite(out.edge) && star.logg != novalue) {
        raisewarning(star, warning);
        addnote(star, made, domainquantity::logg, notekind::extrapolated, star.logg,
                static_cast<float>(out.edge), static_cast<float>(out.edge));
    }
    boundtemperature(star, made);
}

// One call of a uvbybeta-type engine with the star's arguments.
engineoutput calluvby(const starinfo& star, const uvbyengine& engine) {
    const double ub =
        static_cast<double>(2.0L * (star.m1 + static_cast<long double>(star.by)) + star.c1);
    engineoutput out;
    double third = enginenovalue;
    engine(star.c1, star.m1, star.eby, star.by, ub, star.by0, star.m0, star.c0, star.rindex,
           star.a0, star.hbeta, star.feh, star.region, &out.teff, &out.logg, &third);
    return out;
}

// Calls an engine `retries` more times after a failed first call; the last call gives the
// results, and a failure of any retry gives none.
engineoutput withretries(const starinfo& star, const uvbyengine& engine, int retries) {
    try {
        return calluvby(star, engine);
    } catch (const enginefailure&) {
    }
    engineoutput out;
    bool failed = false;
    for (int i = 0; i < retries; ++i) {
        try {
            out = calluvby(star, engine);
        } catch (const enginefailure&) {
            failed = true;
        }
    }
    return failed ? engineoutput{} : out;
}

// ---------------------------------------------------------------------------------------
// The built-in engines are pure functions of their arguments: a call repeated with the same
// arguments gives the same results or fails again. Their calls are therefore looked up in
// the star's memo (starmemo.h), and a failed first call is not repeated.

enum engineid : int { notbuiltin, builtinuvbybeta, builtinkurucz, builtinquorvel };

template <typename F>
engineid builtin(const std::function<F>& engine, F* fn, engineid id) {
    const auto* target = engine.template target<F*>();
    return target != nullptr && *target == fn ? id : notbuiltin;
}

using enginearguments = std::array<float, 11>;

engineoutput outputof(const engineoutcome& o) {
    if (o.fault != enginefault::none) return {};
    return {o.result.teff, o.result.logg, o.result.edge};
}

// The engine and the region argument in one number (id takes 2 bits).
int callkind(engineid id, int region) {
    return region * 4 + id;
}

// The results of an earlier call of a built-in engine with these arguments, or nothing.
std::optional<engineoutput> remembered(engineid id, int region, const enginearguments& in) {
    const starmemo* memo = currentstarmemo();
    if (memo == nullptr || id == notbuiltin) return std::nullopt;
    const auto* e = memo->engines.find(callkind(id, region), in);
    if (e == nullptr) return std::nullopt;
    return e->flag ? engineoutput{} : engineoutput{e->out[0], e->out[1], e->out[2]};
}

void remember(engineid id, int region, const enginearguments& in, const engineoutput& out,
              bool failed) {
    starmemo* memo = currentstarmemo();
    if (memo == nullptr || id == notbuiltin) return;
    memo->engines.add({callkind(id, region), in, {out.teff, out.logg, out.edge}, failed});
}

// A uvbybeta-type call with retries; a built-in engine is called once per argument list.
engineoutput calluvbytype(const starinfo& star, const uvbyengine& engine, engineid id,
                          int retries) {
    if (id == notbuiltin) return withretries(star, engine, retries);
    const enginearguments in{star.c1, star.m1,     star.eby, star.by,    star.by0, star.m0,
                             star.c0, star.rindex, star.a0,  star.hbeta, star.feh};
    if (const auto known = remembered(id, star.region, in)) return *known;
    // The built-in engine reports a failure without an exception; every retry would fail
    // the same way.
    const double ub =
        static_cast<double>(2.0L * (star.m1 + static_cast<long double>(star.by)) + star.c1);
    const engineinput args{star.c1,    star.m1,  star.eby,   star.by,     ub,
                           star.by0,   star.m0,  star.c0,    star.rindex, star.a0,
                           star.hbeta, star.feh, star.region};
    const engineoutcome o = id == builtinuvbybeta ? trynapiwotzki(args, syntheticgrids())
                                                  : tryinvertregion(syntheticgrids(), args);
    const bool failed = o.fault != enginefault::none;
    const engineoutput out = outputof(o);
    remember(id, star.region, in, out, failed);
    return out;
}

}  // namespace

void callquorvel(starinfo& star, const moonengine& engine) {
    const engineid id = builtin(engine, &quorvel, builtinquorvel);
    const enginearguments in{star.by0, star.m0, star.c0, star.hbeta, star.dm0};
    if (const auto known = remembered(id, star.region, in)) {
        storeresults(star, *known);
        checkengine(star, *known, relation::moon1985, warnmoon1985);
        return;
    }
    engineoutput out;
    bool failed = false;
    if (id == builtinquorvel) {
        const engineoutcome o = trymoon1985(
            {star.by0, star.m0, star.c0, star.hbeta, star.dm0, star.region}, moon1985grids());
        failed = o.fault != enginefault::none;
        out = outputof(o);
    } else {
        try {
            engine(star.by0, star.m0, star.c0, star.hbeta, star.dm0, star.region, &out.teff,
                   &out.logg);
        } catch (const enginefailure&) {
            failed = true;
        }
    }
    if (failed) out = engineoutput{};
    remember(id, star.region, in, out, failed);
    storeresults(star, out);
    checkengine(star, out, relation::moon1985, warnmoon1985);
}

void calluvbybeta(starinfo& star, const uvbyengine& engine) {
    const engineoutput out =
        calluvbytype(star, engine, builtin(engine, &uvbybeta, builtinuvbybeta), 2);
    storeresults(star, out);
    checkengine(star, out, relation::napiwotzki1993, warnnapiwotzki1993);
}

void callkurucz(starinfo& star, const uvbyengine& engine) {
    const engineoutput out = calluvbytype(star, engine, builtin(engine, &kurucz, builtinkurucz), 1);
    storeresults(star, out);
    checkengine(star, out, relation::castelli1997, warncastelli1997);
}

}  // namespace quorvel
