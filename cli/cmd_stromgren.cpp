// quorvel-kest star and quorvel-kest stromgren: the Strömgren reductions from the
// command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/tableoptions.h"
#include "stromgren/filerun.h"
#include "stromgren/quorvelkestUnit1.h"
#include "stromgren/reduction.h"

using namespace quorvel;
using cli::args;
using cli::jsonstring;
using cli::usageerror;

namespace {

const char* const usage =
    "  quorvel-kest star --V X --by X --m1 X --c1 X [--hbeta X] [--sptype TEXT]\n"
    "                    [--parallax MAS] [--eparallax MAS] [--vsini X]\n"
    "                    [--errors eV,eby,em1,ec1,ehb]\n"
    "                    [--calibration moon|uvbybeta|balona|ribas|castelli]\n"
    "                    [SETTINGS] [--json] [--data-dir DIR]\n"
    "  quorvel-kest stromgren INPUT OUTPUT [--calibrations LIST] [--errors]\n"
    "                    [SETTINGS] [--threads N] [--data-dir DIR]\n";

const char* const manual = R"(STAR
  Reduces one star as the window's Interactive Input page does: V, (b-y), m1, c1 and
  H-beta (or a spectral type from which H-beta is estimated), optionally the parallax
  and its error --eparallax in milliarcseconds and v sin i. The parallax replaces Mv
  and r0 when its error is below 10 per cent of it; without --eparallax its error is
  unknown and the parallax is not used (with a warning). --errors gives the errors of
  the five indices; each result's error is estimated by repeating the reduction with
  one index raised by its error. Without --errors the errors are unknown, and so is
  every result error that depends on them (NA). A negative error is refused. Prints
  the messages and every result; with --json one JSON object (values that could not be
  computed are null). Default calibration: uvbybeta.

STROMGREN
  Reduces every star of a comma-separated star file INPUT into the result file OUTPUT,
  as the window's File Processing page does. "-" reads standard input or writes
  standard output. LIST is a comma list of uvbybeta, ribas, balona, moon, castelli
  (default: uvbybeta); the groups are always written in that fixed order. --errors
  estimates the error of every result from five perturbed passes. --threads N reduces
  N stars at once (default: all cores); the output is byte for byte that of one thread.
  A progress bar is shown on standard error when it is a terminal.

  Input: a header line, then one star per line: name, V, e(V), (b-y), e(b-y), m1, e(m1),
  c1, e(c1), Hb, e(Hb), spectral type (e.g. A0V), parallax [mas], its error, v sin i.
  Lines beginning with "#" are comments.

SETTINGS (star and stromgren)
  --use-input-sptype   take the region from the given spectral type (no region recheck)
  --teff-recheck       reduce again when the type estimated from Teff implies another
                       region (implies --use-input-sptype)
  --a3f0 old|domingo   dereddening of MS A3-F0 stars (default domingo: Domingo 1999)
  --f0g2 old|nissen    dereddening of MS F0-G2 stars (default nissen: Nissen 1989)
  --no-deredden        do not deredden the colours
  --data-dir DIR       look the tables up in DIR first (see DATA FILES)
)";

const std::vector<std::string> settingflags = {"--use-input-sptype", "--teff-recheck",
                                               "--no-deredden"};

reductionsettings settingsfrom(const args& a, bool& deredden) {
    reductionsettings set;
    set.useinputsptyp = a.flags.count("--use-input-sptype") > 0;
    set.teffrecheck = a.flags.count("--teff-recheck") > 0;
    if (set.teffrecheck) set.useinputsptyp = true;  // as the window couples the two boxes
    if (auto it = a.values.find("--a3f0"); it != a.values.end()) {
        if (it->second == "old")
            set.a3f0choice = 0;
        else if (it->second == "domingo")
            set.a3f0choice = 1;
        else
            throw usageerror{"--a3f0 takes old or domingo"};
    }
    if (auto it = a.values.find("--f0g2"); it != a.values.end()) {
        if (it->second == "old")
            set.f0g2choice = 0;
        else if (it->second == "nissen")
            set.f0g2choice = 1;
        else
            throw usageerror{"--f0g2 takes old or nissen"};
    }
    deredden = a.flags.count("--no-deredden") == 0;
    return set;
}

const std::map<std::string, int> calibrationnames = {{"moon", calmoon},
                                                     {"uvbybeta", caluvbybeta},
                                                     {"balona", calbalona},
                                                     {"ribas", calribas},
                                                     {"castelli", calcastelli}};
const std::map<std::string, int> groupnames = {{"uvbybeta", groupuvbybeta},
                                               {"ribas", groupribas},
                                               {"balona", groupbalona},
                                               {"moon", groupmoon},
                                               {"castelli", groupcastelli}};

int runstar(const args& a) {
    for (const char* need : {"--V", "--by", "--m1", "--c1"}) {
        if (!a.values.count(need)) throw usageerror{std::string("star needs ") + need};
    }
    if (!a.positional.empty()) throw usageerror{"star takes no file names"};
    bool deredden = true;
    reductionsettings set = settingsfrom(a, deredden);
    if (auto it = a.values.find("--calibration"); it != a.values.end()) {
        auto c = calibrationnames.find(it->second);
        if (c == calibrationnames.end()) throw usageerror{"unknown calibration " + it->second};
        set.calibchoice = c->second;
    }
    interactiveinput in;
    auto get = [&a](const char* k) {
        auto it = a.values.find(k);
        return it == a.values.end() ? std::string() : it->second;
    };
    in.v = get("--V");
    in.by = get("--by");
    in.m1 = get("--m1");
    in.c1 = get("--c1");
    in.hbeta = get("--hbeta");
    in.sptype = get("--sptype");
    in.parallax = get("--parallax");
    // An error is a number of at least 0; without --eparallax it is unknown.
    auto errorvalue = [](const char* option, const std::string& text) {
        const auto v = parsenumber(text);
        if (!v) throw usageerror{std::string(option) + ": \"" + text + "\" is not a number"};
        if (*v < 0)
            throw usageerror{std::string(option) + ": \"" + text + "\" is negative" +
                             negativeerrornote};
        return *v;
    };
    if (a.values.count("--eparallax")) {
        errorvalue("--eparallax", a.values.at("--eparallax"));
        in.eparallax = a.values.at("--eparallax");
    }
    in.vsini = get("--vsini");
    if (a.values.count("--errors")) {
        std::stringstream ss(a.values.at("--errors"));
        std::string item;
        std::size_t k = 0;
        while (std::getline(ss, item, ',')) {
            if (k >= 5) throw usageerror{"--errors takes five values: eV,eby,em1,ec1,ehb"};
            in.inputerrors[k++] = static_cast<float>(errorvalue("--errors", item));
        }
        if (k != 5) throw usageerror{"--errors takes five values: eV,eby,em1,ec1,ehb"};
    }
    cli::applydatadir(a);
    if (const auto missing = missingdatafiles(); !missing.empty()) {
        for (const auto& m : missing) std::cerr << m << '\n';
        return 1;
    }
    starinfo star;
    star.deredden = deredden;
    const interactiveresult res = calculatestar(star, in, set);

    if (a.flags.count("--json")) {
        std::ostringstream o;
        o << "{";
        o << "\"reduced\":" << (res.reduced ? "true" : "false");
        if (res.reduced) {
            const std::pair<const char*, float> fields[] = {
                {"teff", star.teff},       {"errteff", star.errteff}, {"logg", star.logg},
                {"errlogg", star.errlogg}, {"eby", star.eby},         {"erreby", star.erreby},
                {"mv", star.mv},           {"errmv", star.errmv},     {"feh", star.feh},
                {"errfeh", star.errfeh},   {"r0", star.r0},           {"dmb", star.dmb},
                {"by0", star.by0},         {"m0", star.m0},           {"c0", star.c0},
                {"dm0", star.dm0},         {"dc0", star.dc0},         {"hbeta", star.hbeta},
                {"mass", star.mass},       {"radius", star.radius},   {"av", star.av}};
            for (const auto& [k, v] : fields) o << ",\"" << k << "\":" << cli::jsonnumber(v, 6);
            o << ",\"region\":"
              << (star.region >= 1 && star.region <= 8 ? std::to_string(star.region) : "null");
            o << ",\"regionname\":" << jsonstring(regionname(star.region));
            o << ",\"sptype\":" << jsonstring(res.estimatedtype);
        }
        o << ",\"warnings\":[";
        bool firstw = true;
        for (const auto& w : memowarnings(star, set.calibchoice == calribas)) {
            o << (firstw ? "" : ",") << jsonstring(w);
            firstw = false;
        }
        o << "],\"messages\":" << cli::jsonarray(res.memo) << "}";
        std::cout << o.str() << '\n';
        return res.reduced ? 0 : 1;
    }

    std::cout << "Messages:\n";
    for (const auto& line : res.memo) std::cout << "  " << line << '\n';
    if (!res.reduced) return 1;
    std::cout << "Results:\n";
    const struct {
        const char* label;
        const std::string* value;
        const std::string* error;  // nullptr: none
    } rows[] = {{"E(b-y)", &res.eby, &res.erreby},  {"Mv", &res.mv, &res.errmv},
                {"Teff", &res.teff, &res.errteff},  {"logg", &res.logg, &res.errlogg},
                {"Fe/H", &res.feh, &res.errfeh},    {"(b-y)0", &res.by0, nullptr},
                {"m0", &res.m0, nullptr},           {"c0", &res.c0, nullptr},
                {"bol.cor.", &res.bolcor, nullptr}, {"r0", &res.r0, nullptr}};
    for (const auto& r : rows) {
        std::cout << "  " << r.label << std::string(10 - std::string(r.label).size(), ' ')
                  << *r.value;
        if (r.error) std::cout << "  +- " << *r.error;
        std::cout << '\n';
    }
    std::cout << "  SPType    " << res.estimatedtype << '\n';
    if (in.hbeta.empty()) std::cout << "  HBeta     " << res.hbeta << '\n';
    return 0;
}

int runstromgren(const args& a) {
    if (a.positional.size() != 2) throw usageerror{"stromgren needs INPUT and OUTPUT"};
    cli::applydatadir(a);
    filerunsettings run;
    run.inputfile = a.positional[0];
    run.outputfile = a.positional[1];
    run.settings = settingsfrom(a, run.deredden);
    run.settings.errorcalc = a.has("--errors");
    std::stringstream ss(a.value("--calibrations", "uvbybeta"));
    std::string item;
    while (std::getline(ss, item, ',')) {
        auto g = groupnames.find(item);
        if (g == groupnames.end()) throw usageerror{"unknown calibration " + item};
        run.groups[static_cast<std::size_t>(g->second)] = true;
    }
    run.threads = cli::threadsoption(a);
    const cli::stoponsignal signals;
    run.stoprequest = signals.request();

    cli::progressbar bar;
    return cli::runwithtables(
        a, tablesystem::stromgren, cli::stromgrentablesettings(run), [&](const tableio& tables) {
            run.tables = tables;
            const filerunresult r = processstromgrenfile(run, bar.callbacks());
            bar.clear();
            return cli::exitcodeof(r.status, r.noresult);
        });
}

const cli::registration starcommand({"star", usage, manual, 10, [](int argc, char** argv) {
                                         std::vector<std::string> flags = settingflags;
                                         flags.push_back("--json");
                                         const args a = cli::parseargs(
                                             argc, argv, 2,
                                             {"--V", "--by", "--m1", "--c1", "--hbeta", "--sptype",
                                              "--parallax", "--eparallax", "--vsini", "--errors",
                                              "--calibration", "--a3f0", "--f0g2",
                                              cli::datadiroption},
                                             flags);
                                         if (a.has("--help"))
                                             return std::cout << cli::helptext(), cli::exitok;
                                         return runstar(a);
                                     }});

const cli::registration stromgrencommand({"stromgren", "", "", 11, [](int argc, char** argv) {
                                              std::vector<std::string> flags = settingflags;
                                              flags.push_back("--errors");
                                              flags.push_back("--by-position");
                                              const args a = cli::parseargs(
                                                  argc, argv, 2,
                                                  {"--calibrations", "--threads", "--a3f0",
                                                   "--f0g2", "--format", "--columns",
                                                   "--keep-columns", cli::datadiroption},
                                                  flags);
                                              if (a.has("--help"))
                                                  return std::cout << cli::helptext(), cli::exitok;
                                              return runstromgren(a);
                                          }});

}  // namespace
