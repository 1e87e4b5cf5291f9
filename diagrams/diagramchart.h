// Drawing of the diagrams with Qt Charts, shared by the diagram windows and the plot
// command: a chart from what the core computed (a star diagram or a catalogue diagram),
// and its export to PNG or SVG with the caption below it.
#pragma once

#include <QSize>
#include <QString>

#include "stromgren/diagram.h"
#include "tables/resultfile.h"

class QChart;
class QGraphicsScene;
class QPainter;
class QRectF;
class QXYSeries;

namespace diagramchart {

// Object names of the series of a star chart, for the hover text and the tests.
inline const char* const relationseries = "relation";
inline const char* const observedseries = "observed";
inline const char* const dereddenedseries = "dereddened";
inline const char* const vectorseries = "reddening vector";
inline const char* const teffgridseries = "Teff grid";
inline const char* const logggridseries = "log g grid";

// The chart of a star diagram: the standard relation (a line), the observed and the
// dereddened point (an extrapolated dereddening drawn as a hollow red marker), the
// reddening vector (a line from the first to the second), the grid lines (thin grey),
// axes titled and ranged as the diagram says. Nothing but the title for a diagram
// without a plane.
QChart* starchart(const quorvel::stardiagram& d);

// The chart of a catalogue diagram: one series of points per series of the diagram (a
// QLineSeries showing its points only, object name "series:<label>", property
// "seriesindex"), or a histogram (object name "histogram"). The diagram
// must be present in `c`.
QChart* cataloguechart(const quorvel::cataloguediagrams& c, quorvel::catalogueplot plot);

// Caption of a catalogue diagram (file name and the core's caption).
QString cataloguecaption(const quorvel::cataloguediagrams& c, quorvel::catalogueplot plot);

// Draws the chart in `target`, with the caption word-wrapped below it when not empty.
// The chart must lie in a scene (a QChartView's, or one made for it).
void renderchart(QChart* chart, const QString& caption, QPainter& painter, const QRectF& target);

// Writes the chart to `file` (PNG or SVG by its suffix; SVG carries the title and the
// caption as its title and description). Returns "" or the reason of a failure.
QString savechart(QChart* chart, const QString& caption, const QString& file, QSize size);

// A chart alone in a new scene of the given size, for drawing without a window; the
// scene owns the chart (deleting the scene deletes the chart).
QGraphicsScene* putinscene(QChart* chart, QSize size);

}  // namespace diagramchart
