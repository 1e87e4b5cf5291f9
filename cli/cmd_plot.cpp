// quorvel-kest plot: the catalogue diagrams of a result file as a PNG or SVG picture,
// drawn as the window's diagram window draws them. The drawing needs Qt (Qt Charts), which
// the reducing commands must not link: this command checks its arguments and then runs
// the drawing program quorvel-kest-plot (cli/plot/) in its place, with the same standard
// error and exit code.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "tables/resultfile.h"

// The drawing program's folder relative to the installed quorvel-kest (from the install
// layout's bin folder to its libexec/quorvel-kest folder); set by the build.
#ifndef QK_PLOTDIR_FROM_BINDIR
#define QK_PLOTDIR_FROM_BINDIR "../libexec/quorvel-kest"
#endif

using namespace quorvel;
using cli::args;
using cli::usageerror;

namespace {

const char* const usage =
    "  quorvel-kest plot kiel|cmd|ebv|feh RESULT OUTPUT.svg|OUTPUT.png\n"
    "                    [--colour-by group|region] [--size WIDTHxHEIGHT]\n";

const char* const manual = R"(PLOT
  Draws a diagram of a result file (of the stromgren, johnson or geneva command, or of
  the window's File Processing pages) into a PNG or SVG picture, chosen by the suffix of
  OUTPUT. RESULT is the CSV result or a result table (FITS, also gzip-compressed, VOTable,
  ECSV, tab-separated), also as astropy or STILTS write it again; its format is told by
  its first bytes, not its name:
    kiel   Teff against log g (both axes reversed), one colour per calibration group
           (--colour-by region: per photometric region, Strömgren files)
    cmd    Mv against (b-y)0, the Mv axis reversed, one colour per region
    ebv    histogram of E(b-y)
    feh    histogram of [Fe/H]
  Columns are found by their header names (in a table: the names the program gives the
  result columns, in any order; a table without them is refused). Stars without a value
  ("NA", a table's null or NaN) are left out,
  and so are values outside the physical bounds of their quantity (Teff 2500 to 60000 K,
  log g -1 to 6, (b-y)0 -0.2 to 1.4, Mv -15 to +20, [Fe/H] -7 to +1; E(b-y) has none)
  and values that are not finite (inf, nan, 1e308), so that the axes span the stars; the
  caption below the diagram counts the stars left out for each reason. A diagram of more
  than 20000 points is binned (each occupied cell drawn as its first star), which the
  caption says. The caption is also printed on standard error. A diagram with no star to
  draw is not written: the caption is printed as the message and the exit code is 1.
  --size gives the picture's size in pixels (default 1000x700).
)";

#ifdef QK_HAVE_PLOT
const char* const drawingprogram = "quorvel-kest-plot";

// The places of the drawing program: beside the running quorvel-kest (the build tree, or
// an installation that keeps both in one folder), then <prefix>/libexec/quorvel-kest of
// an installed <prefix>/bin/quorvel-kest. The running program is found through
// /proc/self/exe, so a symbolic link to it elsewhere finds the same places.
std::vector<std::filesystem::path> drawingprogramplaces() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::filesystem::path folder = self.parent_path();
    return {folder / drawingprogram,
            (folder / QK_PLOTDIR_FROM_BINDIR).lexically_normal() / drawingprogram};
}

// Runs the drawing program in place of this process with the checked arguments: diagram,
// result file, picture file, colours (group or region), width, height. Returns only when
// it cannot be run: the exit code of the error then printed.
int rundrawing(const std::vector<std::string>& drawargs) {
    const std::vector<std::filesystem::path> places = drawingprogramplaces();
    for (const auto& place : places) {
        if (::access(place.c_str(), X_OK) != 0) continue;
        std::vector<std::string> texts = {place.string()};
        texts.insert(texts.end(), drawargs.begin(), drawargs.end());
        std::vector<char*> argv;
        argv.reserve(texts.size() + 1);
        for (auto& t : texts) argv.push_back(t.data());
        argv.push_back(nullptr);
        std::cout.flush();
        ::execv(argv[0], argv.data());
        std::cerr << "quorvel-kest: cannot run the drawing program " << place.string() << ": "
                  << std::strerror(errno) << '\n';
        return cli::exiterror;
    }
    std::string searched;
    for (const auto& place : places) {
        searched += (searched.empty() ? "" : ", ") + place.parent_path().string();
    }
    std::cerr << "quorvel-kest: cannot draw diagrams: the drawing program " << drawingprogram
              << " was not found (searched: " << searched << ")\n";
    return cli::exiterror;
}
#endif

int plot(int argc, char** argv) {
    const args a = cli::parseargs(argc, argv, 2, {"--colour-by", "--size"}, {});
    if (a.has("--help")) return std::cout << cli::helptext(), cli::exitok;
    if (a.positional.size() != 3) {
        throw usageerror{
            "plot needs a diagram (kiel, cmd, ebv or feh), a result file and a picture file"};
    }
    const auto which = plotfromname(a.positional[0]);
    if (!which) {
        throw usageerror{"unknown diagram \"" + a.positional[0] + "\" (kiel, cmd, ebv or feh)"};
    }
    catalogueoptions options;
    const std::string colour = a.value("--colour-by", "group");
    if (colour == "region") {
        options.colours = colourby::region;
    } else if (colour != "group") {
        throw usageerror{"--colour-by takes group or region"};
    }
    int width = 1000, height = 700;
    if (a.values.count("--size")) {
        const std::string s = a.value("--size");
        const std::size_t x = s.find('x');
        const auto w = x == std::string::npos ? std::nullopt : parsenumber(s.substr(0, x));
        const auto h = x == std::string::npos ? std::nullopt : parsenumber(s.substr(x + 1));
        if (!w || !h || *w < 200 || *h < 150 || *w > 10000 || *h > 10000) {
            throw usageerror{"--size takes WIDTHxHEIGHT in pixels, from 200x150 to 10000x10000"};
        }
        width = static_cast<int>(*w);
        height = static_cast<int>(*h);
    }
    const std::string& output = a.positional[2];
    const std::string suffix = output.size() >= 4 ? output.substr(output.size() - 4) : "";
    if (suffix != ".svg" && suffix != ".png" && suffix != ".SVG" && suffix != ".PNG") {
        throw usageerror{"the picture file must end in .svg or .png"};
    }

#ifndef QK_HAVE_PLOT
    (void)width;
    (void)height;
    std::cerr << "quorvel-kest: this quorvel-kest was built without Qt (Qt Charts and Qt SVG were "
                 "not found), so it cannot draw diagrams\n";
    return cli::exiterror;
#else
    const std::vector<std::string> drawargs = {
        a.positional[0],
        a.positional[1],
        output,
        options.colours == colourby::region ? "region" : "group",
        std::to_string(width),
        std::to_string(height)};
    return rundrawing(drawargs);
#endif
}

const cli::registration plotcommand({"plot", usage, manual, 60, plot});

}  // namespace
