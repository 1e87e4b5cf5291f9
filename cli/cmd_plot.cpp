// quorvel-kest plot: the catalogue diagrams of a result file as a PNG or SVG picture,
// drawn as the window's diagram window draws them.
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "tables/resultfile.h"

#ifdef QK_HAVE_PLOT
#include <QApplication>
#include <QChart>
#include <QFileInfo>
#include <QGraphicsScene>
#include <memory>

#include "window/diagramchart.h"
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
  OUTPUT:
    kiel   Teff against log g (both axes reversed), one colour per calibration group
           (--colour-by region: per photometric region, Strömgren files)
    cmd    Mv against (b-y)0, the Mv axis reversed, one colour per region
    ebv    histogram of E(b-y)
    feh    histogram of [Fe/H]
  Columns are found by their header names. Stars without a value ("NA") are left out,
  and so are values outside the physical bounds of their quantity (Teff 2500 to 60000 K,
  log g -1 to 6, (b-y)0 -0.2 to 1.4, Mv -15 to +20, [Fe/H] -7 to +1; E(b-y) has none)
  and values that are not finite (inf, nan, 1e308), so that the axes span the stars; the
  caption below the diagram counts the stars left out for each reason. A diagram of more
  than 20000 points is binned (each occupied cell drawn as its first star), which the
  caption says. The caption is also printed on standard error. A diagram with no star to
  draw is not written: the caption is printed as the message and the exit code is 1.
  --size gives the picture's size in pixels (default 1000x700).
)";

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
    const cataloguediagrams data = loadcatalogue(a.positional[1], options);
    if (!data.ok) {
        std::cerr << "quorvel-kest: " << data.error << '\n';
        return cli::exiterror;
    }
    const std::string absent = data.whyabsent(*which);
    if (!absent.empty()) {
        std::cerr << "quorvel-kest: " << a.positional[1] << ": " << absent << '\n';
        return cli::exiterror;
    }
    if (data.nothingtodraw(*which)) {
        // An empty picture would look like a diagram of nothing: none is written.
        std::string caption;
        if (*which == catalogueplot::kiel) caption = data.kiel->caption;
        if (*which == catalogueplot::cmd) caption = data.cmd->caption;
        if (*which == catalogueplot::ebv) caption = data.ebv->caption;
        if (*which == catalogueplot::feh) caption = data.feh->caption;
        std::cerr << "quorvel-kest: " << a.positional[1] << ": " << caption
                  << " No picture written.\n";
        return cli::exiterror;
    }
    // Drawing needs no display: the offscreen platform unless another is asked for. Qt's
    // own notes (a missing runtime folder, ...) stay off standard error, which carries the
    // caption and the messages of this command alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::cerr << "quorvel-kest: " << text.toStdString() << '\n';
        }
    });
    int qtargc = 1;
    char* qtargv[] = {argv[0], nullptr};
    QApplication app(qtargc, qtargv);
    QChart* chart = diagramchart::cataloguechart(data, *which);
    const std::unique_ptr<QGraphicsScene> scene(
        diagramchart::putinscene(chart, QSize(width, height)));
    const QString caption = diagramchart::cataloguecaption(data, *which);
    const QString error = diagramchart::savechart(chart, caption, QString::fromStdString(output),
                                                  QSize(width, height));
    if (!error.isEmpty()) {
        std::cerr << "quorvel-kest: " << error.toStdString() << '\n';
        return cli::exiterror;
    }
    std::cerr << caption.toStdString() << '\n';
    return cli::exitok;
#endif
}

const cli::registration plotcommand({"plot", usage, manual, 60, plot});

}  // namespace
