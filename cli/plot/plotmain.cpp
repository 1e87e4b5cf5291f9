// quorvel-kest-plot: draws one catalogue diagram of a result file into a PNG or SVG picture
// with the diagram library (Qt Charts). It is the drawing half of "quorvel-kest plot",
// which checks the user's arguments and runs this program in its own place, so that the
// reducing commands link no Qt; its messages are those of quorvel-kest.
//
// Given:     argv[1]     diagram: kiel, cmd, ebv or feh
//            argv[2]     result file
//            argv[3]     picture file (.png or .svg)
//            argv[4]     colours of the series: group or region
//            argv[5..6]  width and height of the picture in pixels
// Returned:  the picture; its caption on standard error;
//            exit code 0, 1 (an unreadable result file, a diagram it cannot draw, a
//            picture that cannot be written), 2 (arguments not of the form above)
#include <QApplication>
#include <QChart>
#include <QGraphicsScene>
#include <QSize>
#include <QString>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "common/numbers.h"
#include "diagrams/diagramchart.h"
#include "tables/resultfile.h"

using namespace quorvel;

namespace {

constexpr int exitok = 0;
constexpr int exiterror = 1;
constexpr int exitusage = 2;

const char* const usage =
    "quorvel-kest-plot: draws a diagram for \"quorvel-kest plot\" (see quorvel-kest --help)\n";

// A picture size in pixels as quorvel-kest plot passes it; 0 when it is not one.
int pixels(const std::string& text) {
    const auto n = parsenumber(text);
    return n && *n >= 1 && *n <= 10000 ? static_cast<int>(*n) : 0;
}

int draw(char* program, const std::string& diagram, const std::string& result,
         const std::string& output, const std::string& colours, int width, int height) {
    const auto which = plotfromname(diagram);
    if (!which || (colours != "group" && colours != "region") || width == 0 || height == 0) {
        std::cerr << usage;
        return exitusage;
    }
    catalogueoptions options;
    if (colours == "region") options.colours = colourby::region;
    const cataloguediagrams data = loadcatalogue(result, options);
    if (!data.ok) {
        std::cerr << "quorvel-kest: " << data.error << '\n';
        return exiterror;
    }
    const std::string absent = data.whyabsent(*which);
    if (!absent.empty()) {
        std::cerr << "quorvel-kest: " << result << ": " << absent << '\n';
        return exiterror;
    }
    if (data.nothingtodraw(*which)) {
        // An empty picture would look like a diagram of nothing: none is written.
        std::string caption;
        if (*which == catalogueplot::kiel) caption = data.kiel->caption;
        if (*which == catalogueplot::cmd) caption = data.cmd->caption;
        if (*which == catalogueplot::ebv) caption = data.ebv->caption;
        if (*which == catalogueplot::feh) caption = data.feh->caption;
        std::cerr << "quorvel-kest: " << result << ": " << caption << " No picture written.\n";
        return exiterror;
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
    // A QChart is a QGraphicsWidget: it needs a QApplication, though no window is shown.
    int qtargc = 1;
    char* qtargv[] = {program, nullptr};
    QApplication app(qtargc, qtargv);
    QChart* chart = diagramchart::cataloguechart(data, *which);
    const std::unique_ptr<QGraphicsScene> scene(
        diagramchart::putinscene(chart, QSize(width, height)));
    const QString caption = diagramchart::cataloguecaption(data, *which);
    const QString error = diagramchart::savechart(chart, caption, QString::fromStdString(output),
                                                  QSize(width, height));
    if (!error.isEmpty()) {
        std::cerr << "quorvel-kest: " << error.toStdString() << '\n';
        return exiterror;
    }
    std::cerr << caption.toStdString() << '\n';
    return exitok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << usage;
        return exitusage;
    }
    try {
        return draw(argv[0], argv[1], argv[2], argv[3], argv[4], pixels(argv[5]), pixels(argv[6]));
    } catch (const std::bad_alloc&) {
        std::cerr << "quorvel-kest: not enough memory\n";
        return exiterror;
    } catch (const std::exception& e) {
        std::cerr << "quorvel-kest: " << e.what() << '\n';
        return exiterror;
    }
}
