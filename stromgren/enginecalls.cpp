#include "stromgren/enginecalls.h"

#include <array>
#include <optional>

#include "stromgren/deredcommon.h"
#include "stromgren/starmemo.h"

namespace quorvel {

namespace {

// The two results of an engine call as returned.
struct engineoutput {
    double teff = enginenovalue;
    double logg = enginenovalue;
};

void storeresults(starinfo& star, const engineoutput& out) {
    storevalue(star.teff, out.teff);
    if (out.logg < 0.0) {
        star.logg = novalue;
    } else {
        storevalue(star.logg, out.logg);
    }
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
    return e->flag ? engineoutput{} : engineoutput{e->out[0], e->out[1]};
}

void remember(engineid id, int region, const enginearguments& in, const engineoutput& out,
              bool failed) {
    starmemo* memo = currentstarmemo();
    if (memo == nullptr || id == notbuiltin) return;
    memo->engines.add({callkind(id, region), in, {out.teff, out.logg}, failed});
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
    const auto entry = id == builtinuvbybeta ? &uvbybetaresult : &kuruczresult;
    engineoutput out;
    const bool failed =
        !entry(star.c1, star.m1, star.eby, star.by, ub, star.by0, star.m0, star.c0, star.rindex,
               star.a0, star.hbeta, star.feh, star.region, &out.teff, &out.logg);
    if (failed) out = engineoutput{};
    remember(id, star.region, in, out, failed);
    return out;
}

}  // namespace

void callquorvel(starinfo& star, const moonengine& engine) {
    const engineid id = builtin(engine, &quorvel, builtinquorvel);
    const enginearguments in{star.by0, star.m0, star.c0, star.hbeta, star.dm0};
    if (const auto known = remembered(id, star.region, in)) {
        storeresults(star, *known);
        return;
    }
    engineoutput out;
    bool failed = false;
    if (id == builtinquorvel) {
        failed = !quorvelresult(star.by0, star.m0, star.c0, star.hbeta, star.dm0, star.region,
                                &out.teff, &out.logg);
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
}

void calluvbybeta(starinfo& star, const uvbyengine& engine) {
    storeresults(star, calluvbytype(star, engine, builtin(engine, &uvbybeta, builtinuvbybeta), 2));
}

void callkurucz(starinfo& star, const uvbyengine& engine) {
    storeresults(star, calluvbytype(star, engine, builtin(engine, &kurucz, builtinkurucz), 1));
}

}  // namespace quorvel
