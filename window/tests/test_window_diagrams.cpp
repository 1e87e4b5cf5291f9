// The diagram windows: the star diagram after Calculate, the catalogue diagrams after a
// file run, and the export of a diagram to SVG and PNG.
#include <QAction>
#include <QChart>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineSeries>
#include <QPixmap>
#include <QPushButton>
#include <QScatterSeries>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QValueAxis>
#include <QXmlStreamReader>

#include "diagrams/diagramchart.h"
#include "diagramwindow.h"
#include "stromgren/diagram.h"
#include "windowfixture.h"

namespace {

class WindowDiagrams : public WindowFixture {
  protected:
    // Types a star on the Interactive Input page, calculates it and opens its diagram.
    StarDiagramWindow* diagramof(const char* v, const char* by, const char* m1, const char* c1,
                                 const char* hbeta) {
        showpage(form->PageControl1, form->TabSheet1);
        form->Edit3->setText(QString::fromLatin1(v));
        form->Edit2->setText(QString::fromLatin1(by));
        form->Edit4->setText(QString::fromLatin1(m1));
        form->Edit5->setText(QString::fromLatin1(c1));
        form->Edit6->setText(QString::fromLatin1(hbeta));
        form->calculate->click();
        form->diagrambutton->click();
        return form->stardiagramwindow;
    }
};

template <class S>
S* seriesnamed(QChart* chart, const QString& name) {
    for (QAbstractSeries* s : chart->series()) {
        if (s->objectName() == name) return qobject_cast<S*>(s);
    }
    return nullptr;
}

QString axistitle(QChart* chart, Qt::Orientation o) {
    const auto axes = chart->axes(o);
    return axes.isEmpty() ? QString() : axes.front()->titleText();
}

// The texts of the <text> elements of an SVG file; parsed false (and the parser's
// message in error) when it does not parse as SVG.
QStringList svgtexts(const QString& file, bool& parsed, QString* error = nullptr) {
    QFile f(file);
    parsed = false;
    if (!f.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&f);
    QStringList texts;
    bool svgroot = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("svg")) svgroot = true;
        if (xml.name() == QLatin1String("text")) {
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        }
    }
    parsed = svgroot && !xml.hasError();
    if (error) *error = xml.errorString();
    return texts;
}

}  // namespace

// A reddened B star: the diagram holds the relation of crawford1978.cal, the observed
// and the dereddened point and the vector between them, with the record's values, in
// the (c, Hbeta) plane; an open diagram follows the next Calculate.
TEST_F(WindowDiagrams, StarDiagramHoldsTheCoreValues) {
    StarDiagramWindow* w = diagramof("6", "0.05", "0.0", "0.15", "2.58");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    const quorvel::starinfo& star = form->currentstar;
    ASSERT_EQ(star.region, 1);
    const quorvel::stardiagram core = quorvel::stromgrenstardiagram(star, {1, 1});
    QChart* chart = w->chart();

    auto* relation = seriesnamed<QLineSeries>(chart, QStringLiteral("relation"));
    ASSERT_NE(relation, nullptr);
    ASSERT_EQ(relation->count(), static_cast<int>(core.relation.size()));
    EXPECT_EQ(relation->at(0), QPointF(-0.200, 2.5905)) << "crawford1978.cal row 1: c0, Hbeta";
    for (int i = 0; i < relation->count(); ++i) {
        EXPECT_EQ(relation->at(i), QPointF(core.relation[static_cast<std::size_t>(i)].x,
                                           core.relation[static_cast<std::size_t>(i)].y));
    }
    auto* observed = seriesnamed<QScatterSeries>(chart, QStringLiteral("observed"));
    auto* dereddened = seriesnamed<QScatterSeries>(chart, QStringLiteral("dereddened"));
    auto* vector = seriesnamed<QLineSeries>(chart, QStringLiteral("reddening vector"));
    ASSERT_TRUE(observed && dereddened && vector);
    ASSERT_EQ(observed->count(), 1);
    ASSERT_EQ(dereddened->count(), 1);
    EXPECT_EQ(observed->at(0), QPointF(star.c1, star.hbeta));
    EXPECT_EQ(dereddened->at(0), QPointF(star.c0, star.hbeta));
    EXPECT_EQ(form->Edit18->text().toDouble(), QString::number(star.c0, 'f', 3).toDouble())
        << "the c0 box shows the same dereddened value";
    ASSERT_EQ(vector->count(), 2);
    EXPECT_EQ(vector->at(0), observed->at(0));
    EXPECT_EQ(vector->at(1), dereddened->at(0));
    EXPECT_NEAR(vector->at(1).x() - vector->at(0).x(), -0.19 * star.eby, 2e-6);
    EXPECT_FALSE(seriesnamed<QLineSeries>(chart, QStringLiteral("Teff grid")) == nullptr)
        << "uvbybeta, the default calibration, has a grid in this plane";
    EXPECT_EQ(axistitle(chart, Qt::Horizontal), QStringLiteral("c1, c0 [mag]"));
    EXPECT_EQ(axistitle(chart, Qt::Vertical), QStringLiteral("Hβ [mag]"));
    EXPECT_TRUE(w->caption().contains(QStringLiteral("Crawford 1978 (crawford1978.cal)")));

    // The next star, beyond the end of the table: the open window follows, marked.
    form->Edit5->setText(QStringLiteral("1.3"));
    form->Edit2->setText(QStringLiteral("0.2"));
    form->Edit4->setText(QStringLiteral("0.08"));
    form->Edit6->setText(QStringLiteral("2.68"));
    form->calculate->click();
    auto* moved = seriesnamed<QScatterSeries>(w->chart(), QStringLiteral("dereddened"));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->at(0), QPointF(form->currentstar.c0, form->currentstar.hbeta));
    EXPECT_TRUE(moved->name().contains(QStringLiteral("extrapolated")));
    EXPECT_TRUE(w->caption().contains(QStringLiteral("warning 3")));
}

TEST_F(WindowDiagrams, StarDiagramBeforeCalculateSaysWhy) {
    form->diagrambutton->click();
    ASSERT_NE(form->stardiagramwindow, nullptr);
    EXPECT_TRUE(form->stardiagramwindow->caption().contains(QStringLiteral("Calculate")));
    EXPECT_TRUE(form->stardiagramwindow->chart()->series().isEmpty());
}

// A Strömgren file run of the command line's fixture: the Kiel series hold the stars of
// the result file that have a Teff and a log g; the two without are counted.
TEST_F(WindowDiagrams, KielDiagramOfTheLastFileRun) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(form->lastrundiagrams->isEnabled());
    showpage(form->PageControl1, form->TabSheet2);
    form->Edit11->setText(QStringLiteral(QK_CLI_FIXTURES "/stars.csv"));
    form->Edit12->setText(dir.filePath(QStringLiteral("out.csv")));
    form->CheckBox2->setChecked(true);
    form->process->click();
    ASSERT_TRUE(form->lastrundiagrams->isEnabled());
    EXPECT_EQ(form->lastresultfile, dir.filePath(QStringLiteral("out.csv")));

    form->lastrundiagrams->trigger();
    CatalogueDiagramWindow* w = form->cataloguewindow;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->loading(); }, 20000));
    ASSERT_NE(w->data(), nullptr);
    EXPECT_EQ(w->plot(), quorvel::catalogueplot::kiel);

    // The result file as stars_uvbybeta.expected.csv holds it: 9 stars, of which
    // "F5 supergiant" (log g NA) and "too bright" (no Teff) have no pair.
    auto* kiel = seriesnamed<QXYSeries>(w->chart(), QStringLiteral("series:Napiwotzki1997"));
    ASSERT_NE(kiel, nullptr);
    ASSERT_EQ(kiel->count(), 7);
    struct {
        int index;
        QPointF point;
        const char* name;
    } stars[] = {
        {0, {9550.0, 3.9851}, "Vega"},
        {5, {5007.0, 3.6896}, "K dwarf, cool"},
        {6, {6401.0, 4.1135}, "exponent"},
    };
    for (const auto& s : stars) {
        EXPECT_NEAR(kiel->at(s.index).x(), s.point.x(), 1e-3) << s.name;
        EXPECT_NEAR(kiel->at(s.index).y(), s.point.y(), 1e-5) << s.name;
        EXPECT_TRUE(w->hovertext(0, s.index).startsWith(QString::fromUtf8(s.name))) << s.name;
    }
    for (const QPointF& p : kiel->points())
        EXPECT_NE(p.x(), 6970.0) << "the supergiant has no log g";
    EXPECT_TRUE(w->caption().contains(QStringLiteral("7 stars; 2 stars left out for NA")))
        << w->caption().toStdString();
    auto* xaxis = qobject_cast<QValueAxis*>(w->chart()->axes(Qt::Horizontal).front());
    auto* yaxis = qobject_cast<QValueAxis*>(w->chart()->axes(Qt::Vertical).front());
    EXPECT_TRUE(xaxis->isReverse() && yaxis->isReverse()) << "hot stars left, dwarfs below";

    // The other diagrams of the same file.
    w->setplot(quorvel::catalogueplot::cmd);
    EXPECT_EQ(axistitle(w->chart(), Qt::Vertical), QStringLiteral("Mv [mag]"));
    w->setplot(quorvel::catalogueplot::feh);
    EXPECT_NE(seriesnamed<QAbstractSeries>(w->chart(), QStringLiteral("histogram")), nullptr);
}

// A run written to a FITS table: "Diagrams of the last file run" reads the table by its
// column names and draws the points of the comma-separated result of the same run.
TEST_F(WindowDiagrams, DiagramsOfALastFileRunWrittenToFits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    showpage(form->PageControl1, form->TabSheet2);
    form->Edit11->setText(QStringLiteral(QK_CLI_FIXTURES "/stars.csv"));
    form->CheckBox2->setChecked(true);
    const quorvel::cataloguediagrams* got[2] = {};
    std::shared_ptr<const quorvel::cataloguediagrams> kept[2];
    const QString names[2] = {QStringLiteral("out.csv"), QStringLiteral("out.fits")};
    for (int k = 0; k < 2; ++k) {
        form->Edit12->setText(dir.filePath(names[k]));
        form->process->click();
        ASSERT_EQ(form->lastresultfile, dir.filePath(names[k]));
        form->lastrundiagrams->trigger();
        CatalogueDiagramWindow* w = form->cataloguewindow;
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([w] { return !w->loading(); }, 20000));
        ASSERT_NE(w->data(), nullptr) << w->caption().toStdString();
        kept[k] = std::make_shared<quorvel::cataloguediagrams>(*w->data());
        got[k] = kept[k].get();
    }
    ASSERT_TRUE(got[0]->kiel && got[1]->kiel);
    EXPECT_EQ(got[1]->kind, quorvel::resultkind::stromgren);
    ASSERT_EQ(got[1]->kiel->series.size(), got[0]->kiel->series.size());
    const auto& fits = got[1]->kiel->series[0].points;
    const auto& csv = got[0]->kiel->series[0].points;
    ASSERT_EQ(fits.size(), 7u);
    ASSERT_EQ(fits.size(), csv.size());
    for (std::size_t i = 0; i < csv.size(); ++i) {
        EXPECT_EQ(fits[i].x, csv[i].x) << csv[i].name;
        EXPECT_EQ(fits[i].y, csv[i].y) << csv[i].name;
        EXPECT_EQ(fits[i].name, csv[i].name);
        EXPECT_EQ(fits[i].line, csv[i].line);
    }
    auto* kiel = seriesnamed<QXYSeries>(form->cataloguewindow->chart(),
                                        QStringLiteral("series:Napiwotzki1997"));
    ASSERT_NE(kiel, nullptr);
    EXPECT_EQ(kiel->count(), 7);
    EXPECT_EQ(got[1]->kiel->caption, got[0]->kiel->caption);
    EXPECT_EQ(got[1]->cmd->caption, got[0]->cmd->caption);
}

// The Open result file dialog offers the result tables as well as the comma-separated
// result, and the table picked is drawn.
TEST_F(WindowDiagrams, OpenResultFileOffersTheTables) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    showpage(form->PageControl1, form->TabSheet2);
    form->Edit11->setText(QStringLiteral(QK_CLI_FIXTURES "/stars.csv"));
    form->Edit12->setText(dir.filePath(QStringLiteral("out.vot")));
    form->CheckBox2->setChecked(true);
    form->process->click();
    const QString table = dir.filePath(QStringLiteral("out.vot"));
    ASSERT_TRUE(QFileInfo(table).isFile());

    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    QStringList filters;
    QTimer::singleShot(0, form.get(), [&] {
        auto* dialog = form->findChild<QFileDialog*>(QStringLiteral("resultfiledialog"));
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->selectFile(table);
        static_cast<QDialog*>(dialog)->accept();
    });
    form->openresultfile->trigger();
    EXPECT_EQ(filters, resultfilefilters());
    for (const char* pattern : {"*.csv", "*.fits", "*.vot", "*.ecsv", "*.tsv"}) {
        EXPECT_TRUE(filters.front().contains(QString::fromLatin1(pattern))) << pattern;
    }
    CatalogueDiagramWindow* w = form->cataloguewindow;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->loading(); }, 20000));
    EXPECT_EQ(w->file(), table);
    ASSERT_NE(w->data(), nullptr) << w->caption().toStdString();
    EXPECT_TRUE(w->caption().contains(QStringLiteral("7 stars; 2 stars left out for NA")))
        << w->caption().toStdString();
}

// A Geneva result file holding values beyond the physical bounds and values that are not
// finite (1e308, inf): the Kiel diagram draws the stars alone, on axes that span them, and
// its caption counts the stars left out and says why; a diagram without any star to draw
// says so in its caption.
TEST_F(WindowDiagrams, CatalogueValuesBeyondTheBoundsAreLeftOutAndCounted) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* header =
        "Name,U,V,B1,B2,V1,G,E(B2-V1),Spec. Type,d,m2,X,Y,Z,d(V1-G),pT,pG,Teff,e(Teff),logg,"
        "e(logg),Fe/H,e(Fe/H),Warnings,\r\n";
    const auto line = [](const char* name, const char* teff, const char* logg) {
        return std::string(name) +
               ", 1.4090, 0.9490, 0.8880, 1.4980, 1.6560, 2.1570, 0.0000,A0, 1.3933,-0.5378,NA,"
               "NA,-0.0036,-0.0085,NA,NA," +
               teff + ",    184," + logg + ", 0.0472, 0.0000,NA,\r\n";
    };
    const auto writefile = [&dir](const char* name, const std::string& text) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    };
    const std::string text = header + line("Sirius", "   9787", " 4.1612") +
                             line("huge", "1e308", " 4.0000") + line("infinite", "inf", " 4.0") +
                             line("too hot", "2200000", " 4.0") +
                             line("F star", "   6500", " 3.9997");
    form->showcataloguediagrams(writefile("beyond.csv", text));
    CatalogueDiagramWindow* w = form->cataloguewindow;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->loading(); }, 20000));
    auto* kiel = seriesnamed<QXYSeries>(w->chart(), QStringLiteral("series:Teff"));
    ASSERT_NE(kiel, nullptr);
    ASSERT_EQ(kiel->count(), 2);
    auto* xaxis = qobject_cast<QValueAxis*>(w->chart()->axes(Qt::Horizontal).front());
    EXPECT_GE(xaxis->min(), 5000.0);
    EXPECT_LE(xaxis->max(), 11000.0) << "the axis spans the two stars";
    EXPECT_TRUE(w->caption().contains(QStringLiteral(
        "1 star left out for a value outside the physical bounds (Teff 2500 to "
        "60000 K, log g -1 to +6); 2 stars left out for a value that is not finite")))
        << w->caption().toStdString();

    form->showcataloguediagrams(writefile(
        "nothing.csv", header + line("infinite", "inf", " 4.0") + line("NA", "NA", "NA")));
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->loading(); }, 20000));
    EXPECT_TRUE(w->caption().contains(QStringLiteral("Kiel diagram: no star to draw")))
        << w->caption().toStdString();
}

// Exports of both windows: the SVG parses and names its axes, the PNG has the size.
TEST_F(WindowDiagrams, ExportedPicturesNameTheirAxes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StarDiagramWindow* star = diagramof("6", "0.33", "0.15", "0.46", "2.66");
    ASSERT_EQ(form->currentstar.region, 4);
    const QString svg = dir.filePath(QStringLiteral("star.svg"));
    ASSERT_EQ(star->exportto(svg), QString());
    bool parsed = false;
    QString error;
    const QStringList texts = svgtexts(svg, parsed, &error);
    EXPECT_TRUE(parsed) << error.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("(b-y), (b-y)0 [mag]")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("c1, c0 [mag]")));

    const QString png = dir.filePath(QStringLiteral("star.png"));
    ASSERT_EQ(star->exportto(png), QString());
    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 800);

    form->showcataloguediagrams(QStringLiteral(QK_CLI_FIXTURES "/stars_uvbybeta.expected.csv"));
    CatalogueDiagramWindow* cat = form->cataloguewindow;
    ASSERT_TRUE(QTest::qWaitFor([cat] { return !cat->loading(); }, 20000));
    const QString kielsvg = dir.filePath(QStringLiteral("kiel.svg"));
    ASSERT_EQ(cat->exportto(kielsvg), QString());
    const QStringList kieltexts = svgtexts(kielsvg, parsed);
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(kieltexts.contains(QStringLiteral("Teff [K]")));
    EXPECT_TRUE(kieltexts.contains(QStringLiteral("log g [dex]")));

    EXPECT_NE(cat->exportto(dir.filePath(QStringLiteral("kiel.gif"))), QString())
        << "only PNG and SVG";
}

// The pictures of the README and the manual: with QK_DIAGRAM_PICTURES naming a folder
// (run on a real display, e.g. under xvfb-run with QT_QPA_PLATFORM=xcb), the screen
// with the main window and the star diagram of a reddened F star is saved as
// screenshot_diagram.png, and the diagram's export as diagram_star.png.
TEST_F(WindowDiagrams, PicturesWhenAsked) {
    const QString folder = qEnvironmentVariable("QK_DIAGRAM_PICTURES");
    if (folder.isEmpty()) GTEST_SKIP() << "QK_DIAGRAM_PICTURES not set";
    form->move(0, 0);
    StarDiagramWindow* w = diagramof("7.2", "0.33", "0.15", "0.46", "2.66");
    w->resize(900, 640);
    w->move(form->width() / 2, 60);
    w->show();
    w->raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::qWait(500);
    QScreen* screen = w->screen();
    const QRect area = form->frameGeometry().united(w->frameGeometry());
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/screenshot_diagram.png")));
    EXPECT_EQ(w->exportto(folder + QStringLiteral("/diagram_star.png")), QString());
}
