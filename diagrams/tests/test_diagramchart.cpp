// The drawing of the diagrams without a window: the charts of a star diagram and of the
// catalogue diagrams of a result file hold what the core computed, and the exported PNG
// and SVG pictures are whole and carry their caption.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <memory>
#include <numeric>

#include "diagrams/diagramchart.h"

namespace {

template <class S>
std::vector<S*> seriesnamed(QChart* chart, const char* name) {
    std::vector<S*> found;
    for (QAbstractSeries* s : chart->series()) {
        if (s->objectName() == QString::fromUtf8(name)) found.push_back(qobject_cast<S*>(s));
    }
    return found;
}

QValueAxis* axisof(QChart* chart, Qt::Orientation o) {
    const auto axes = chart->axes(o);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.front());
}

// A star diagram in the (b-y), c1 plane, made by hand: a relation of three points, two
// lines of each grid, the observed and the dereddened point.
quorvel::stardiagram handmadestar(bool extrapolated) {
    quorvel::stardiagram d;
    d.plane = quorvel::starplane::byc1;
    d.title = "MS A3-F0: (b-y)0 against c0";
    d.x = {"(b-y), (b-y)0 [mag]", 0.0, 0.4, false};
    d.y = {"c1, c0 [mag]", 0.5, 0.5, true};  // an empty range is widened
    d.relationlabel = "Standard relation";
    d.relation = {{0.05, 1.0}, {0.15, 0.8}, {0.25, 0.6}};
    d.observed = {0.33, 0.46};
    d.dereddened = {0.29, 0.45};
    d.extrapolated = extrapolated;
    d.gridlabel = "Kurucz";
    d.teffgrid = {{"7000 K", {{0.2, 0.7}, {0.2, 0.9}}}, {"7500 K", {{0.15, 0.8}, {0.15, 1.0}}}};
    d.logggrid = {{"log g 4.0", {{0.1, 0.8}, {0.3, 0.7}}}, {"log g 4.5", {{0.1, 0.6}, {0.3, 0.5}}}};
    return d;
}

// The texts of an SVG file: its <title>, <desc> and <text> elements; parsed false when it
// is not well-formed SVG.
QStringList svgtexts(const QString& file, bool& parsed) {
    QFile f(file);
    parsed = false;
    if (!f.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&f);
    QStringList texts;
    bool svgroot = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("svg")) svgroot = true;
        if (xml.name() == QLatin1String("text") || xml.name() == QLatin1String("title") ||
            xml.name() == QLatin1String("desc")) {
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        }
    }
    parsed = svgroot && !xml.hasError();
    return texts;
}

}  // namespace

// Both markings of the dereddened point: filled red, or hollow with a red border and named
// so when the dereddening extrapolated the relation. The vector runs from the observed to
// the dereddened point; each grid has one legend entry.
TEST(DiagramChart, StarChartHoldsTheDiagramsPoints) {
    struct {
        bool extrapolated;
        const char* name;
        QColor fill;
    } cases[] = {
        {false, "dereddened", QColor(0xd62728)},
        {true, "dereddened (relation extrapolated)", QColor(Qt::white)},
    };
    for (const auto& c : cases) {
        const quorvel::stardiagram d = handmadestar(c.extrapolated);
        QChart* chart = diagramchart::starchart(d);
        // The legend shows its entries once the chart lies in a scene.
        const std::unique_ptr<QGraphicsScene> scene(
            diagramchart::putinscene(chart, QSize(800, 600)));
        EXPECT_EQ(chart->title(), QString::fromUtf8(d.title.c_str()));

        const auto relation = seriesnamed<QLineSeries>(chart, diagramchart::relationseries);
        ASSERT_EQ(relation.size(), 1u);
        ASSERT_EQ(relation[0]->count(), 3);
        EXPECT_EQ(relation[0]->at(1), QPointF(0.15, 0.8));
        EXPECT_EQ(relation[0]->name(), QStringLiteral("Standard relation"));

        const auto observed = seriesnamed<QScatterSeries>(chart, diagramchart::observedseries);
        const auto dereddened = seriesnamed<QScatterSeries>(chart, diagramchart::dereddenedseries);
        const auto vector = seriesnamed<QLineSeries>(chart, diagramchart::vectorseries);
        ASSERT_TRUE(observed.size() == 1 && dereddened.size() == 1 && vector.size() == 1);
        EXPECT_EQ(observed[0]->at(0), QPointF(0.33, 0.46));
        EXPECT_EQ(dereddened[0]->at(0), QPointF(0.29, 0.45));
        ASSERT_EQ(vector[0]->count(), 2);
        EXPECT_EQ(vector[0]->at(0), observed[0]->at(0));
        EXPECT_EQ(vector[0]->at(1), dereddened[0]->at(0));
        EXPECT_EQ(dereddened[0]->name(), QString::fromLatin1(c.name));
        EXPECT_EQ(dereddened[0]->color(), c.fill) << c.name;
        if (c.extrapolated) {
            EXPECT_EQ(dereddened[0]->borderColor(), QColor(0xd62728));
        }

        for (const char* grid : {diagramchart::teffgridseries, diagramchart::logggridseries}) {
            const auto lines = seriesnamed<QLineSeries>(chart, grid);
            ASSERT_EQ(lines.size(), 2u) << grid;
            int shown = 0;
            for (QLineSeries* line : lines) {
                for (QLegendMarker* m : chart->legend()->markers(line)) shown += m->isVisible();
            }
            EXPECT_EQ(shown, 1) << grid << ": one legend entry for all its lines";
            EXPECT_EQ(lines[1]->property("gridlabel").toString(),
                      QString::fromUtf8(grid == diagramchart::teffgridseries
                                            ? d.teffgrid[1].label.c_str()
                                            : d.logggrid[1].label.c_str()));
        }

        QValueAxis* x = axisof(chart, Qt::Horizontal);
        QValueAxis* y = axisof(chart, Qt::Vertical);
        ASSERT_TRUE(x && y);
        EXPECT_EQ(x->titleText(), QStringLiteral("(b-y), (b-y)0 [mag]"));
        EXPECT_FALSE(x->isReverse());
        EXPECT_TRUE(y->isReverse());
        EXPECT_LE(y->min(), 0.45);
        EXPECT_GE(y->max(), 0.5) << "the empty range of c1 is widened around its value";
        EXPECT_LT(y->min(), y->max());
    }
}

TEST(DiagramChart, StarChartWithoutAPlaneShowsWhy) {
    quorvel::stardiagram d;
    d.reason = "No diagram: the star was not calculated.";
    const std::unique_ptr<QChart> chart(diagramchart::starchart(d));
    EXPECT_EQ(chart->title(), QString::fromUtf8(d.reason.c_str()));
    EXPECT_TRUE(chart->series().isEmpty());
    EXPECT_TRUE(chart->axes().isEmpty());
}

// A Strömgren result by region: one series per region with every point of the core's
// diagram, named with its star count, on axes that span the data; the caption names the
// file.
TEST(DiagramChart, CatalogueScatterHoldsEverySeries) {
    quorvel::catalogueoptions options;
    options.colours = quorvel::colourby::region;
    const quorvel::cataloguediagrams data =
        quorvel::loadcatalogue(QK_CLI_FIXTURES "/stars_all_errors.expected.csv", options);
    ASSERT_TRUE(data.ok) << data.error;
    for (const auto plot : {quorvel::catalogueplot::kiel, quorvel::catalogueplot::cmd}) {
        const quorvel::scatterdiagram& d =
            plot == quorvel::catalogueplot::kiel ? *data.kiel : *data.cmd;
        const std::unique_ptr<QChart> chart(diagramchart::cataloguechart(data, plot));
        ASSERT_EQ(chart->series().size(), static_cast<qsizetype>(d.series.size()));
        for (std::size_t i = 0; i < d.series.size(); ++i) {
            const auto found =
                seriesnamed<QXYSeries>(chart.get(), ("series:" + d.series[i].label).c_str());
            ASSERT_EQ(found.size(), 1u) << d.series[i].label;
            QXYSeries* s = found[0];
            EXPECT_EQ(s->property("seriesindex").toInt(), static_cast<int>(i));
            EXPECT_EQ(s->name().toStdString(),
                      d.series[i].label + " (" + std::to_string(d.series[i].stars) + ")");
            ASSERT_EQ(s->count(), static_cast<int>(d.series[i].points.size()));
            for (int k = 0; k < s->count(); ++k) {
                const auto& p = d.series[i].points[static_cast<std::size_t>(k)];
                EXPECT_EQ(s->at(k), QPointF(p.x, p.y));
            }
        }
        QValueAxis* x = axisof(chart.get(), Qt::Horizontal);
        QValueAxis* y = axisof(chart.get(), Qt::Vertical);
        ASSERT_TRUE(x && y);
        EXPECT_TRUE(x->min() <= d.xmin && x->max() >= d.xmax);
        EXPECT_TRUE(y->min() <= d.ymin && y->max() >= d.ymax);
        EXPECT_EQ(x->isReverse(), d.xreversed);
        EXPECT_EQ(y->isReverse(), d.yreversed);
        EXPECT_EQ(diagramchart::cataloguecaption(data, plot).toStdString(),
                  "stars_all_errors.expected.csv: " + d.caption);
    }
}

// The histograms: each bin a step of its count between its edges, above a base line at
// zero, under a count axis that reaches the fullest bin.
TEST(DiagramChart, CatalogueHistogramStepsAreTheCounts) {
    const quorvel::cataloguediagrams data =
        quorvel::loadcatalogue(QK_CLI_FIXTURES "/stars_all_errors.expected.csv");
    ASSERT_TRUE(data.ok) << data.error;
    for (const auto plot : {quorvel::catalogueplot::ebv, quorvel::catalogueplot::feh}) {
        const quorvel::histogram& h = plot == quorvel::catalogueplot::ebv ? *data.ebv : *data.feh;
        ASSERT_FALSE(h.counts.empty());
        EXPECT_EQ(std::accumulate(h.counts.begin(), h.counts.end(), std::uint64_t{0}), h.used);
        const std::unique_ptr<QChart> chart(diagramchart::cataloguechart(data, plot));
        const auto area = seriesnamed<QAreaSeries>(chart.get(), "histogram");
        ASSERT_EQ(area.size(), 1u);
        QLineSeries* upper = area[0]->upperSeries();
        QLineSeries* lower = area[0]->lowerSeries();
        ASSERT_TRUE(upper && lower);
        ASSERT_EQ(upper->count(), static_cast<int>(2 * h.counts.size()));
        ASSERT_EQ(lower->count(), upper->count());
        std::uint64_t top = 0;
        for (std::size_t i = 0; i < h.counts.size(); ++i) {
            const double left = h.first + static_cast<double>(i) * h.binwidth;
            const auto n = static_cast<double>(h.counts[i]);
            const auto k = static_cast<int>(2 * i);
            EXPECT_EQ(upper->at(k), QPointF(left, n)) << "bin " << i;
            EXPECT_EQ(upper->at(k + 1), QPointF(left + h.binwidth, n)) << "bin " << i;
            EXPECT_EQ(lower->at(k).y(), 0.0);
            top = std::max(top, h.counts[i]);
        }
        QValueAxis* y = axisof(chart.get(), Qt::Vertical);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(y->min(), 0.0);
        EXPECT_GE(y->max(), static_cast<double>(top));
        EXPECT_FALSE(chart->legend()->isVisible());
    }
}

// Export: a PNG of the asked size, white around a drawn diagram; an SVG that parses
// although its caption holds "&" and "<", with title and caption; a file that cannot be
// written and a picture type other than PNG and SVG are named in the message returned.
TEST(DiagramChart, SavedPicturesAreWholeAndCaptioned) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const quorvel::cataloguediagrams data =
        quorvel::loadcatalogue(QK_CLI_FIXTURES "/stars_uvbybeta.expected.csv");
    ASSERT_TRUE(data.ok) << data.error;
    QChart* chart = diagramchart::cataloguechart(data, quorvel::catalogueplot::kiel);
    const QSize size(640, 480);
    const std::unique_ptr<QGraphicsScene> scene(diagramchart::putinscene(chart, size));
    EXPECT_EQ(chart->scene(), scene.get());
    const QString caption = diagramchart::cataloguecaption(data, quorvel::catalogueplot::kiel);

    const QString png = dir.filePath(QStringLiteral("kiel.png"));
    ASSERT_EQ(diagramchart::savechart(chart, caption, png, size), QString());
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), size);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(639, 479), QColor(Qt::white));
    int dark = 0;
    for (int yy = 0; yy < image.height(); ++yy) {
        for (int xx = 0; xx < image.width(); ++xx) dark += qGray(image.pixel(xx, yy)) < 128;
    }
    EXPECT_GT(dark, 1000) << "axes, labels and the caption are drawn";

    const QString odd = QStringLiteral("kiel & co <draft>: ") + caption;
    const QString svg = dir.filePath(QStringLiteral("kiel.svg"));
    ASSERT_EQ(diagramchart::savechart(chart, odd, svg, size), QString());
    bool parsed = false;
    const QStringList texts = svgtexts(svg, parsed);
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(texts.contains(QStringLiteral("Kiel diagram"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(odd.simplified())) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Teff [K]")));

    const QString nofolder = dir.filePath(QStringLiteral("no-such-folder/kiel.png"));
    const QString error = diagramchart::savechart(chart, caption, nofolder, size);
    EXPECT_TRUE(error.contains(nofolder)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(nofolder));
    const QString gif = dir.filePath(QStringLiteral("kiel.gif"));
    EXPECT_TRUE(diagramchart::savechart(chart, caption, gif, size).contains(gif));
    EXPECT_FALSE(QFile::exists(gif));
}

// A QChart is a QGraphicsWidget: the tests need a QApplication, on the offscreen platform.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
