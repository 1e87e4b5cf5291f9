/*
 * Builds Qt Charts objects from diagrams already computed by the core, and paints such a chart
 * into a PNG or SVG picture. A chart starts with its title, then receives its two axes, then its
 * series, because a series can only be attached to axes the chart already holds. For a picture
 * without a window, the chart goes into a scene with putinscene and then to savechart, which
 * chooses the paint device and leaves the drawing of chart and caption to renderchart. The
 * functions share no mutable state; everything travels through the chart, whose series are found
 * again by object name and properties.
 */
#include "diagrams/diagramchart.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QTextOption>
#include <QValueAxis>
#include <algorithm>
#include <array>

namespace diagramchart {

namespace {

QString fromstd(const std::string& s) {
    return QString::fromStdString(s);
}

// Colours of the catalogue series, distinguishable in print.
constexpr std::array<QRgb, 10> palette = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd,
                                          0x8c564b, 0xe377c2, 0x17becf, 0xbcbd22, 0x7f7f7f};

QValueAxis* makeaxis(const QString& title, double lo, double hi, bool reversed) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    if (!(hi > lo)) {
        lo -= 0.5;
        hi += 0.5;
    }
    axis->setRange(lo, hi);
    axis->setReverse(reversed);
    axis->setTickCount(7);
    axis->applyNiceNumbers();
    // Temperatures are labelled as whole numbers; the choice hangs on the title's first four
    // characters, so a retitled axis would lose it.
    if (title.startsWith(QLatin1String("Teff"))) axis->setLabelFormat(QStringLiteral("%.0f"));
    return axis;
}

// Both axes must have been added to the chart before this call, and the series is added before it
// is attached: Qt refuses to attach an axis when the two are not in the same chart. The chart owns
// the series afterwards.
void attach(QChart* chart, QAbstractSeries* series, QValueAxis* x, QValueAxis* y) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Hides the legend entries of every series but the first of a name.
void onelegendentry(QChart* chart, const QString& name) {
    bool first = true;
    for (QAbstractSeries* s : chart->series()) {
        if (s->objectName() != name) continue;
        if (!first) {
            for (QLegendMarker* m : chart->legend()->markers(s)) m->setVisible(false);
        }
        first = false;
    }
}

QChart* newchart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    // Without animations a chart rendered right after it was built shows its final state.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setBackgroundBrush(Qt::white);
    return chart;
}

}  // namespace

QChart* starchart(const quorvel::stardiagram& d) {
    QChart* chart = newchart(fromstd(d.title));
    if (d.plane == quorvel::starplane::none) {
        chart->setTitle(fromstd(d.reason));
        return chart;
    }
    QValueAxis* x = makeaxis(fromstd(d.x.title), d.x.min, d.x.max, d.x.reversed);
    QValueAxis* y = makeaxis(fromstd(d.y.title), d.y.min, d.y.max, d.y.reversed);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    // Adds one family of grid lines, each line as its own series so that no stroke joins the end
    // of one to the start of the next. All lines of a family share the object name and the legend
    // name, such as "Kurucz (Teff grid)".
    auto gridseries = [&](const std::vector<quorvel::diagramline>& lines, const char* name,
                          Qt::PenStyle style) {
        for (const auto& line : lines) {
            auto* s = new QLineSeries;
            s->setObjectName(QString::fromLatin1(name));
            s->setName(
                QStringLiteral("%1 (%2)").arg(fromstd(d.gridlabel), QString::fromLatin1(name)));
            s->setPen(QPen(QColor(150, 150, 150), 1.0, style));
            for (const auto& p : line.points) s->append(p.x, p.y);
            // The legend name is the same for the whole family, so the label of this single line
            // is kept as a property.
            s->setProperty("gridlabel", fromstd(line.label));
            attach(chart, s, x, y);
        }
        // Runs after the loop because a series has legend markers only once it is in the chart.
        onelegendentry(chart, QString::fromLatin1(name));
    };
    gridseries(d.logggrid, logggridseries, Qt::SolidLine);
    gridseries(d.teffgrid, teffgridseries, Qt::DashLine);

    if (!d.relation.empty()) {
        auto* rel = new QLineSeries;
        rel->setObjectName(QString::fromLatin1(relationseries));
        rel->setName(fromstd(d.relationlabel));
        rel->setPen(QPen(QColor(0x1f77b4), 2.0));
        for (const auto& p : d.relation) rel->append(p.x, p.y);
        attach(chart, rel, x, y);
    }

    auto* vec = new QLineSeries;
    vec->setObjectName(QString::fromLatin1(vectorseries));
    vec->setName(QStringLiteral("reddening vector"));
    vec->setPen(QPen(QColor(0xff7f0e), 2.0));
    vec->append(d.observed.x, d.observed.y);
    vec->append(d.dereddened.x, d.dereddened.y);
    attach(chart, vec, x, y);

    auto* obs = new QScatterSeries;
    obs->setObjectName(QString::fromLatin1(observedseries));
    obs->setName(QStringLiteral("observed"));
    obs->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    obs->setMarkerSize(10.0);
    obs->setColor(QColor(0x7f7f7f));
    obs->append(d.observed.x, d.observed.y);
    attach(chart, obs, x, y);

    auto* der = new QScatterSeries;
    der->setObjectName(QString::fromLatin1(dereddenedseries));
    der->setMarkerSize(11.0);
    if (d.extrapolated) {
        der->setName(QStringLiteral("dereddened (relation extrapolated)"));
        // The hollow look is a white fill, which also covers the lines passing under the marker.
        der->setColor(Qt::white);
        der->setBorderColor(QColor(0xd62728));
        // The pen sets the border's width and colour together, so it has to repeat the red of the
        // border.
        der->setPen(QPen(QColor(0xd62728), 2.5));
    } else {
        der->setName(QStringLiteral("dereddened"));
        der->setColor(QColor(0xd62728));
    }
    der->append(d.dereddened.x, d.dereddened.y);
    attach(chart, der, x, y);
    return chart;
}

// Dereferences the requested diagram without a check, so callers must know it is present. Kiel and
// cmd take the scatter branch; in the histogram branch whatever is not ebv is treated as feh.
QChart* cataloguechart(const quorvel::cataloguediagrams& c, quorvel::catalogueplot plot) {
    using quorvel::catalogueplot;
    const bool scatter = plot == catalogueplot::kiel || plot == catalogueplot::cmd;
    if (scatter) {
        const quorvel::scatterdiagram& d = plot == catalogueplot::kiel ? *c.kiel : *c.cmd;
        QChart* chart =
            newchart(plot == catalogueplot::kiel ? QStringLiteral("Kiel diagram")
                                                 : QStringLiteral("Colour-magnitude diagram"));
        // Keeps the outermost points off the frame by 4 percent of the span: data from 5000 to
        // 10000 gets an axis from 4800 to 10200 before rounding. The floor of 0.001 keeps the
        // range non-empty when all values are equal.
        const double padx = std::max(1e-3, 0.04 * (d.xmax - d.xmin));
        const double pady = std::max(1e-3, 0.04 * (d.ymax - d.ymin));
        QValueAxis* x = makeaxis(fromstd(d.xtitle), d.xmin - padx, d.xmax + padx, d.xreversed);
        QValueAxis* y = makeaxis(fromstd(d.ytitle), d.ymin - pady, d.ymax + pady, d.yreversed);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        for (std::size_t i = 0; i < d.series.size(); ++i) {
            const quorvel::scatterseries& s = d.series[i];
            // A line series without its line, showing its points: Qt Charts paints these
            // in one pass, where a scatter series makes an item of every point (ten times
            // slower to build, show and delete at a few thousand points).
            auto* series = new QLineSeries;
            series->setObjectName(QStringLiteral("series:") + fromstd(s.label));
            series->setName(QStringLiteral("%1 (%2)").arg(fromstd(s.label)).arg(s.stars));
            // Colours repeat after ten series: the series at index 10 has the colour of index 0.
            const QColor colour(palette[i % palette.size()]);
            QPen pen(colour);
            pen.setStyle(Qt::NoPen);
            series->setPen(pen);
            series->setColor(colour);
            series->setPointsVisible(true);
            // The limit counts the points of this series alone; exactly 2000 points still get the
            // larger marker.
            series->setMarkerSize(s.points.size() > 2000 ? 2.0 : 3.5);
            series->setProperty("seriesindex", static_cast<int>(i));
            QList<QPointF> points;
            points.reserve(static_cast<qsizetype>(s.points.size()));
            for (const auto& p : s.points) points.append(QPointF(p.x, p.y));
            // Hands over all points in one call, before the chart knows the series, instead of
            // signalling a change for every point.
            series->replace(points);
            attach(chart, series, x, y);
        }
        return chart;
    }
    const quorvel::histogram& h = plot == catalogueplot::ebv ? *c.ebv : *c.feh;
    QChart* chart = newchart(plot == catalogueplot::ebv ? QStringLiteral("E(b-y) histogram")
                                                        : QStringLiteral("[Fe/H] histogram"));
    chart->legend()->setVisible(false);
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    // Starting at 1 gives the count axis a height even when there are no bins or all are empty.
    std::uint64_t top = 1;
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        // Two points per bin, at its left and right edge, make the steps. With first 0, width 0.1
        // and counts 2 and 5 the upper line runs (0, 2), (0.1, 2), (0.1, 5), (0.2, 5). Edges are
        // computed from the index, so rounding errors do not add up over the bins.
        const double left = h.first + static_cast<double>(i) * h.binwidth;
        const auto n = static_cast<double>(h.counts[i]);
        upper->append(left, n);
        upper->append(left + h.binwidth, n);
        lower->append(left, 0.0);
        lower->append(left + h.binwidth, 0.0);
        top = std::max(top, h.counts[i]);
    }
    const double lo = h.counts.empty() ? 0.0 : h.first;
    const double hi =
        h.counts.empty() ? 1.0 : h.first + static_cast<double>(h.counts.size()) * h.binwidth;
    QValueAxis* x = makeaxis(fromstd(h.xtitle), lo, hi, false);
    // The factor leaves 8 percent of room above the fullest bin: 50 stars give an axis to at least
    // 54.
    QValueAxis* y =
        makeaxis(QStringLiteral("stars per bin"), 0.0, static_cast<double>(top) * 1.08, false);
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    auto* area = new QAreaSeries(upper, lower);
    // The area series does not own its two line series.
    upper->setParent(area);
    lower->setParent(area);
    area->setObjectName(QStringLiteral("histogram"));
    area->setName(fromstd(h.xtitle));
    area->setColor(QColor(0x9ecae1));
    area->setBorderColor(QColor(0x1f77b4));
    // From here the chart owns the area and, through it, both lines.
    attach(chart, area, x, y);
    return chart;
}

// Unlike cataloguechart this accepts an absent diagram: the text after the file name is then the
// reason for its absence.
QString cataloguecaption(const quorvel::cataloguediagrams& c, quorvel::catalogueplot plot) {
    using quorvel::catalogueplot;
    std::string caption;
    switch (plot) {
        case catalogueplot::kiel:
            caption = c.kiel ? c.kiel->caption : c.whyabsent(plot);
            break;
        case catalogueplot::cmd:
            caption = c.cmd ? c.cmd->caption : c.whyabsent(plot);
            break;
        case catalogueplot::ebv:
            caption = c.ebv ? c.ebv->caption : c.whyabsent(plot);
            break;
        case catalogueplot::feh:
            caption = c.feh ? c.feh->caption : c.whyabsent(plot);
            break;
    }
    return QFileInfo(QString::fromStdString(c.file.string())).fileName() + QStringLiteral(": ") +
           fromstd(caption);
}

QGraphicsScene* putinscene(QChart* chart, QSize size) {
    auto* scene = new QGraphicsScene;
    scene->addItem(chart);
    // No view resizes the chart here, so its size is set by hand, and the scene's rectangle to
    // match.
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));
    return scene;
}

// The caption is measured first and the chart gets the height that is left. In a 640 by 480 target
// a caption 30 high starts at 442 and the chart ends at 438. The painter's font, and its pen after
// a caption, stay changed.
void renderchart(QChart* chart, const QString& caption, QPainter& painter, const QRectF& target) {
    painter.fillRect(target, Qt::white);
    QRectF chartrect = target;
    QRectF textrect;
    if (!caption.isEmpty()) {
        QFont font = painter.font();
        font.setPointSizeF(9.0);
        painter.setFont(font);
        const QRectF room(target.left() + 12, target.top(), target.width() - 24, target.height());
        // Measured with the font, width and flags used for drawing below, so the lines wrap alike
        // in both.
        const QRectF needed =
            painter.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, caption);
        textrect = QRectF(room.left(), target.bottom() - needed.height() - 8, room.width(),
                          needed.height());
        chartrect.setBottom(textrect.top() - 4);
    }
    // The chart is stretched to fill its rectangle; a caption therefore squeezes it in height
    // rather than leaving margins at the sides.
    chart->scene()->render(&painter, chartrect, chart->sceneBoundingRect(), Qt::IgnoreAspectRatio);
    if (!caption.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(textrect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, caption);
    }
}

// The chart must already lie in a scene, as renderchart needs one. The suffix is compared in lower
// case, so "kiel.PNG" is accepted. The output file is opened only after the picture has been
// drawn.
QString savechart(QChart* chart, const QString& caption, const QString& file, QSize size) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    const QRectF target(QPointF(0, 0), QSizeF(size));
    if (suffix == QLatin1String("svg")) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(target);
        // QSvgGenerator of Qt 6.4 writes title and description as they are: an "&" in a
        // caption would make the file unreadable.
        svg.setTitle(chart->title().toHtmlEscaped());
        svg.setDescription(caption.toHtmlEscaped());
        {
            // The painter must be destroyed before the buffer is read: the generator completes the
            // document when painting ends.
            QPainter painter(&svg);
            renderchart(chart, caption, painter, target);
        }
        QFile out(file);
        // A short write counts as a failure, and the flush brings out errors that buffering would
        // hide until the file is closed.
        if (!out.open(QIODevice::WriteOnly) || out.write(buffer.data()) != buffer.size() ||
            !out.flush()) {
            return QStringLiteral("\"%1\" could not be written (%2)").arg(file, out.errorString());
        }
        return {};
    }
    // Refused before anything is drawn or opened, so no file appears under an unsupported or
    // missing suffix.
    if (suffix != QLatin1String("png")) {
        return QStringLiteral("\"%1\": the picture must be a .png or .svg file").arg(file);
    }
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderchart(chart, caption, painter, target);
    }
    QFile out(file);
    // Saving through the opened QFile, not by file name, lets errorString tell why opening or
    // writing failed.
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.flush()) {
        return QStringLiteral("\"%1\" could not be written (%2)").arg(file, out.errorString());
    }
    return {};
}

}  // namespace diagramchart
