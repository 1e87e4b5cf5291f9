// quorvel-kest geneva and quorvel-kest geneva-star: the Geneva reductions from the
// command line.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/tableoptions.h"
#include "common/numbers.h"
#include "johnson-geneva/quorvelkestUnit2.h"

using namespace quorvel;
using cli::args;
using cli::jsonstring;
using cli::usageerror;

namespace {

const char* const usage =
    "  quorvel-kest geneva INPUT OUTPUT [--threads N] [--data-dir DIR]\n"
    "  quorvel-kest geneva-star --U X --V X --B1 X --B2 X --V1 X --G X [--eb2v1 X]\n"
    "                    [--mh -1|0|1] [--json] [--data-dir DIR]\n";

const char* const manual = R"(GENEVA
  Reduces every star of a comma-separated Geneva star file INPUT into the result file
  OUTPUT, as the window's Geneva File Processing page does. "-" reads standard input or
  writes standard output. A progress bar is shown on standard error when it is a
  terminal.

  Input: a header line, then one star per line: name, U, V, B1, B2, V1, G (the Geneva
  indices relative to B: [U-B], [V-B], ...), E(B2-V1) (empty: 0) and the assumed [M/H].
  Lines beginning with "#" are comments. Output: one line per star with the indices,
  the spectral type, d, m2, X, Y, Z, d(V1-G), pT, pG, Teff, e(Teff), logg, e(logg),
  Fe/H, e(Fe/H) and the warnings; "NA" where there is no value. A star with
  (B2-V1)0 > 0.5 or with a field that is not a number is written without results.

GENEVA-STAR
  Reduces one star as the window's Geneva Interactive Input page does: the six Geneva
  indices, E(B2-V1) (default 0) and the assumed metallicity --mh (-1, 0 or 1; default
  0). Prints the messages and every result; with --json one JSON object (values that
  are not computed are null).

  What the Geneva engine gives: Teff and log g from the synthetic ATLAS9 Geneva grid in
  the plane (d, (B2-V1)0) for 4500-10500 K; Teff alone for hotter stars (from the
  reddening-free plane (d, Delta); log g is not given). Errors assume 0.005 mag on each
  index. [M/H] is not determined: the value shown is the one assumed, and every star
  carries the warning "uncertainty of [M/H] is too large". X, Y, pT and pG are not
  computed. d, m2, Z and d(V1-G) come from the indices. A star outside the model grid
  gets the warning "obtaining absurd values -> exit". The grid is solar: an assumed
  [M/H] of -1 or 1 gets the warning "[M/H] outside the solar model grid" (Teff and log
  g are those of the solar models). A Teff outside 2500 to 60000 K or a log g outside
  -1 to 6 is no value, with its error, and a warning; the messages give the values.

  --data-dir DIR   look the model grid up in DIR first (see DATA FILES)
)";

bool hasvalue(double v) {
    return std::isfinite(v) && v != genevanovalue;
}

int runstar(const args& a) {
    for (const char* need : {"--U", "--V", "--B1", "--B2", "--V1", "--G"}) {
        if (!a.values.count(need)) throw usageerror{std::string("geneva-star needs ") + need};
    }
    if (!a.positional.empty()) throw usageerror{"geneva-star takes no file names"};
    cli::applydatadir(a);
    genevapageinput in;
    in.u = a.value("--U");
    in.v = a.value("--V");
    in.b1 = a.value("--B1");
    in.b2 = a.value("--B2");
    in.v1 = a.value("--V1");
    in.g = a.value("--G");
    in.eb2v1 = a.value("--eb2v1");
    const std::string mh = a.value("--mh", "0");
    if (mh == "-1") {
        in.feh = -1;
    } else if (mh == "0") {
        in.feh = 0;
    } else if (mh == "1" || mh == "+1") {
        in.feh = 1;
    } else {
        throw usageerror{"--mh takes -1, 0 or 1"};
    }

    stargenevainfo star;
    const genevapageresult res = calculategenevastar(star, in);

    if (a.has("--json")) {
        std::ostringstream o;
        o << "{\"reduced\":" << (res.reduced ? "true" : "false");
        if (res.reduced) {
            const std::pair<const char*, double> fields[] = {
                {"teff", star.teff},   {"eteff", star.eteff}, {"logg", star.logg},
                {"elogg", star.elogg}, {"feh", star.feh},     {"efeh", star.efeh},
                {"d", star.d},         {"m2", star.m2},       {"x", star.x},
                {"y", star.y},         {"z", star.z},         {"dv1g", star.dv1g},
                {"pt", star.pt},       {"pg", star.pg}};
            for (const auto& [k, v] : fields) o << ",\"" << k << "\":" << cli::jsonnumber(v, 6);
            o << ",\"sptype\":" << jsonstring(res.sptype);
        }
        o << ",\"warnings\":[";
        bool first = true;
        for (std::size_t n = 1; n < star.warnings.size(); ++n) {
            if (!star.warnings[n].raised) continue;
            o << (first ? "" : ",") << jsonstring(star.warnings[n].text);
            first = false;
        }
        o << "],\"messages\":" << cli::jsonarray(res.memo) << "}";
        std::cout << o.str() << '\n';
        return res.reduced ? cli::exitok : cli::exiterror;
    }

    std::cout << "Messages:\n";
    for (const auto& line : res.memo) std::cout << "  " << line << '\n';
    if (!res.reduced) return cli::exiterror;
    std::cout << "Results:\n";
    // A value the engine does not give reads "NA", as in the window.
    auto shown = [](double value, const std::string& text) {
        return hasvalue(value) ? text : std::string("NA");
    };
    const struct {
        const char* label;
        double value;
        const std::string* text;
        double error;
        const std::string* errortext;
    } rows[] = {{"Teff", star.teff, &res.teff, star.eteff, &res.eteff},
                {"logg", star.logg, &res.logg, star.elogg, &res.elogg},
                {"Fe/H", star.feh, &res.feh, star.efeh, &res.efeh},
                {"d", star.d, &res.d, 0.0, nullptr},
                {"m2", star.m2, &res.m2, 0.0, nullptr},
                {"X", star.x, &res.x, 0.0, nullptr},
                {"Y", star.y, &res.y, 0.0, nullptr},
                {"Z", star.z, &res.z, 0.0, nullptr},
                {"pT", star.pt, &res.pt, 0.0, nullptr},
                {"pG", star.pg, &res.pg, 0.0, nullptr},
                {"d(V1-G)", star.dv1g, &res.dv1g, 0.0, nullptr}};
    for (const auto& r : rows) {
        std::cout << "  " << r.label << std::string(10 - std::string(r.label).size(), ' ')
                  << shown(r.value, *r.text);
        if (r.errortext) std::cout << "  +- " << shown(r.error, *r.errortext);
        std::cout << '\n';
    }
    std::cout << "  SPType    " << res.sptype << '\n';
    return cli::exitok;
}

int runfile(const args& a) {
    if (a.positional.size() != 2) throw usageerror{"geneva needs INPUT and OUTPUT"};
    cli::applydatadir(a);
    const unsigned threads = cli::threadsoption(a);
    const cli::stoponsignal signals;
    cli::progressbar bar;
    return cli::runwithtables(
        a, tablesystem::geneva, cli::genevatablesettings(), [&](const tableio& tables) {
            const filerunresult r =
                processgenevafile(a.positional[0], a.positional[1], bar.callbacks(), threads,
                                  signals.request(), tables);
            bar.clear();
            return cli::exitcodeof(r.status, r.noresult);
        });
}

const cli::registration filecommand({"geneva", usage, manual, 30, [](int argc, char** argv) {
                                         std::vector<std::string> options =
                                             cli::tablevalueoptions();
                                         options.push_back("--threads");
                                         options.push_back(cli::datadiroption);
                                         const args a = cli::parseargs(argc, argv, 2, options,
                                                                       {"--by-position"});
                                         if (a.has("--help"))
                                             return std::cout << cli::helptext(), cli::exitok;
                                         return runfile(a);
                                     }});

const cli::registration starcommand({"geneva-star", "", "", 31, [](int argc, char** argv) {
                                         const args a = cli::parseargs(
                                             argc, argv, 2,
                                             {"--U", "--V", "--B1", "--B2", "--V1", "--G",
                                              "--eb2v1", "--mh", cli::datadiroption},
                                             {"--json"});
                                         if (a.has("--help"))
                                             return std::cout << cli::helptext(), cli::exitok;
                                         return runstar(a);
                                     }});

}  // namespace
