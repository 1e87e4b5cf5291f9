// quorvel-kest johnson-star and quorvel-kest johnson: Teff, log g and radius from
// Johnson colours on the command line.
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
    "  quorvel-kest johnson-star --calibration bessell|ramirez [--giant] [--json]\n"
    "                    [--BV X] [--VR X] [--VI X] [--VJ X] [--VH X] [--VK X] [--feh X]\n"
    "                    [--ebv X]\n"
    "  quorvel-kest johnson INPUT OUTPUT --calibration bessell|ramirez [--giant]\n"
    "                    [--ebv X] [--threads N]\n";

const char* const manual = R"(JOHNSON-STAR
  Teff of one star from its Johnson colours, as the window's Johnson Interactive Input
  page gives it. bessell (Bessell, Castelli & Plez 1998): exactly one of --BV (dwarfs:
  Teff, log g and radius; -0.5 to 2.0), --VI (dwarfs; -0.999 to 1.001) or --VK (giants;
  above 1.5, below 10). ramirez (Ramirez & Melendez 2005): any of the six colours and
  --feh ([Fe/H], default 0), with the dwarf relations or, with --giant, the giant ones;
  the Teff shown is that of the last colour given, each colour's Teff is listed, and the
  spectral type comes from the first colour given (in the order B-V, V-R, V-I, V-J,
  V-H, V-K). --ebv dereddens every colour with E(B-V) (Schlafly & Finkbeiner 2011,
  R_V = 3.1: E(V-R), E(V-I), E(V-J), E(V-H), E(V-K) = 0.6482, 1.3993, 2.2998, 2.5939,
  2.7602 E(B-V)) before the relations are applied. Teff (combined) is the mean of the
  temperatures of the colours given that lie inside their relation's published range,
  weighted by the relation's scatter, with an error from that scatter and the spread
  of the values; colours outside their range are named and left out, and the spectral
  type follows the combined Teff. A relation applied outside its range (the colour or
  [Fe/H]) keeps its Teff; the messages say which relation, which quantity and how far
  outside. A Teff outside 2500 to 60000 K or a log g outside -1 to 6 is no value ("NA"),
  with a message giving the value the relation gave. Prints the messages and the
  results; with --json one JSON object (values that could not be computed are null;
  "warnings" lists the texts of the raised warnings, "messages" the lines above).

JOHNSON
  Reduces every star of a comma-separated Johnson star file INPUT into the result file
  OUTPUT, as the window's Johnson File Processing page does. "-" reads standard input or
  writes standard output. A progress bar is shown on standard error when it is a
  terminal.

  Input: a header line, then one star per line: name, B, V, R, I, J, H, K, a further
  number (not used), optionally [Fe/H] (used by ramirez; 0 when absent) and optionally
  E(B-V) (--ebv when absent; without either, no dereddening). A magnitude that is
  empty, unreadable or 9999 is not measured: colours with it give no temperature.
  Colours outside the input limits of johnson-star get the limits warning and no
  temperature. Lines beginning with "#" are comments.
  Output: name, the seven magnitudes, the six colours (as observed), Teff from each
  colour of the calibration (bessell: B-V, V-I, V-K; ramirez: all six), log g and
  radius (bessell B-V), spectral type, warnings ("Teff(X) out of calibration range; "
  for each colour whose relation was applied outside its range; "Teff out of physical
  bounds -> no value; " and "logg out of physical bounds -> no value; " for results
  outside 2500 to 60000 K and -1 to 6, written "NA"), Teff (combined) and its error;
  "NA" where there is no value.
)";

// The colour options in the order of ubvcolour.
const std::array<const char*, ubvcolourcount> colouroptions = {"--BV", "--VR", "--VI",
                                                               "--VJ", "--VH", "--VK"};

int calibrationfrom(const args& a) {
    const auto it = a.values.find("--calibration");
    if (it == a.values.end()) throw usageerror{"--calibration bessell|ramirez is required"};
    if (it->second == "bessell" || it->second == "bessel") return calbessel1998;
    if (it->second == "ramirez") return calramirez2005;
    throw usageerror{"--calibration takes bessell or ramirez"};
}

// A box text that shows "NA" or a number, as JSON.
std::string jsonbox(const std::optional<std::string>& box) {
    if (!box || *box == "NA") return "null";
    std::string t = *box;
    t.erase(0, t.find_first_not_of(' '));
    return t;
}

int runstar(const args& a) {
    if (!a.positional.empty()) throw usageerror{"johnson-star takes no file names"};
    ubvsettings settings;
    settings.calibration = calibrationfrom(a);
    settings.giant = a.has("--giant");

    ubvinput in;
    int given = 0;
    for (int c = 0; c < ubvcolourcount; ++c) {
        const auto it = a.values.find(colouroptions[static_cast<std::size_t>(c)]);
        if (it == a.values.end()) continue;
        if (!parsenumber(it->second)) {
            throw usageerror{std::string(it->first) + ": \"" + it->second + "\" is not a number"};
        }
        in.colours[static_cast<std::size_t>(c)] = it->second;
        ++given;
    }
    for (const auto& [option, text] : {std::pair{"--feh", &in.feh}, std::pair{"--ebv", &in.ebv}}) {
        if (!a.values.count(option)) continue;
        if (!parsenumber(a.value(option))) {
            throw usageerror{std::string(option) + ": \"" + a.value(option) + "\" is not a number"};
        }
        *text = a.value(option);
    }
    if (settings.calibration == calbessel1998) {
        // One colour at a time, as the page offers them.
        for (int c : {colourvr, colourvj, colourvh}) {
            if (!in.colours[static_cast<std::size_t>(c)].empty()) {
                throw usageerror{std::string("bessell takes --BV, --VI or --VK, not ") +
                                 colouroptions[static_cast<std::size_t>(c)]};
            }
        }
        if (given != 1) throw usageerror{"bessell takes exactly one of --BV, --VI and --VK"};
        for (int c = 0; c < ubvcolourcount; ++c) {
            in.visible[static_cast<std::size_t>(c)] =
                !in.colours[static_cast<std::size_t>(c)].empty();
        }
    } else if (given == 0) {
        throw usageerror{"johnson-star needs at least one colour"};
    }

    starUBVinfo star;
    const ubvresult res = calculatestarubv(star, in, settings);
    std::vector<int> shown;  // colours given, with their Teff
    for (int c = 0; c < ubvcolourcount; ++c) {
        if (!in.colours[static_cast<std::size_t>(c)].empty()) shown.push_back(c);
    }

    if (a.has("--json")) {
        std::ostringstream o;
        o << "{\"calculated\":" << (res.calculated ? "true" : "false");
        if (res.calculated) {
            o << ",\"teff\":" << jsonbox(res.teff) << ",\"logg\":" << jsonbox(res.logg)
              << ",\"radius\":" << jsonbox(res.radius) << ",\"sptype\":"
              << (res.sptype && !res.sptype->empty() ? jsonstring(*res.sptype) : "null")
              << ",\"teffs\":{";
            for (std::size_t i = 0; i < shown.size(); ++i) {
                o << (i ? "," : "")
                  << jsonstring(ubvcolournames[static_cast<std::size_t>(shown[i])]) << ':'
                  << cli::jsonnumber(ubvtemperature(star, shown[i]), 4);
            }
            o << "},\"ebv\":" << cli::jsonnumber(star.ebv, 4)
              << ",\"teffcombined\":" << cli::jsonnumber(star.teffcombined, 4)
              << ",\"eteffcombined\":" << cli::jsonnumber(star.eteffcombined, 4)
              << ",\"outofrange\":[";
            bool first = true;
            for (int c = 0; c < ubvcolourcount; ++c) {
                if (!(star.outofrange & (1u << static_cast<unsigned>(c)))) continue;
                o << (first ? "" : ",") << jsonstring(ubvcolournames[static_cast<std::size_t>(c)]);
                first = false;
            }
            o << "],\"warnings\":[";
            first = true;
            for (std::size_t n = 1; n < star.warnings.size(); ++n) {
                if (!star.warnings[n].raised) continue;
                o << (first ? "" : ",") << jsonstring(star.warnings[n].text);
                first = false;
            }
            o << "]";
        }
        o << ",\"messages\":[";
        for (std::size_t i = 0; i < res.memo.size(); ++i)
            o << (i ? "," : "") << jsonstring(res.memo[i]);
        o << "]}";
        std::cout << o.str() << '\n';
        return res.calculated ? cli::exitok : cli::exiterror;
    }

    std::cout << "Messages:\n";
    for (const auto& line : res.memo) std::cout << "  " << line << '\n';
    if (!res.calculated) return cli::exiterror;
    std::cout << "Results:\n";
    const auto row = [](const std::string& label, const std::string& value) {
        std::cout << "  " << label << std::string(label.size() < 10 ? 10 - label.size() : 1, ' ')
                  << value << '\n';
    };
    row("Teff", res.teff.value_or(""));
    row("logg", res.logg.value_or(""));
    row("Radius", res.radius.value_or(""));
    row("SPType", res.sptype.value_or(""));
    for (int c : shown) {
        row(std::string("Teff(") + ubvcolournames[static_cast<std::size_t>(c)] + ")",
            fixedna(ubvtemperature(star, c), 4, 0));
    }
    row("Teff (combined)", res.teffcombined.value_or(""));
    row("e(Teff combined)", res.eteffcombined.value_or(""));
    return cli::exitok;
}

int runfile(const args& a) {
    if (a.positional.size() != 2) throw usageerror{"johnson needs INPUT and OUTPUT"};
    ubvfilesettings run;
    run.inputfile = a.positional[0];
    run.outputfile = a.positional[1];
    run.calibration = calibrationfrom(a);
    run.giant = a.has("--giant");
    run.threads = cli::threadsoption(a);
    if (a.values.count("--ebv")) {
        const auto ebv = parsenumber(a.value("--ebv"));
        if (!ebv) throw usageerror{"--ebv: \"" + a.value("--ebv") + "\" is not a number"};
        run.ebv = static_cast<float>(*ebv);
    }
    const cli::stoponsignal signals;
    run.stoprequest = signals.request();

    cli::progressbar bar;
    return cli::runwithtables(a, tablesystem::johnson, cli::johnsontablesettings(run),
                              [&](const tableio& tables) {
                                  run.tables = tables;
                                  const ubvfileresult r = processjohnsonfile(run, bar.callbacks());
                                  bar.clear();
                                  return cli::exitcodeof(r.status, r.noresult);
                              });
}

const cli::registration johnsonstarcommand(
    {"johnson-star", usage, manual, 20, [](int argc, char** argv) {
         const args a = cli::parseargs(
             argc, argv, 2,
             {"--BV", "--VR", "--VI", "--VJ", "--VH", "--VK", "--feh", "--ebv", "--calibration"},
             {"--giant", "--json"});
         if (a.has("--help")) return std::cout << cli::helptext(), cli::exitok;
         return runstar(a);
     }});

const cli::registration johnsoncommand({"johnson", "", "", 21, [](int argc, char** argv) {
                                            const args a = cli::parseargs(
                                                argc, argv, 2,
                                                {"--calibration", "--ebv", "--threads", "--format",
                                                 "--columns", "--keep-columns"},
                                                {"--giant", "--by-position"});
                                            if (a.has("--help"))
                                                return std::cout << cli::helptext(), cli::exitok;
                                            return runfile(a);
                                        }});

}  // namespace
