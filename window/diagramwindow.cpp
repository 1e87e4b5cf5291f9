#include "diagramwindow.h"

#include <QChart>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <utility>

#include "diagrams/diagramchart.h"

DiagramView::DiagramView(QWidget* parent) : QChartView(parent) {
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(640, 440);
    setMouseTracking(true);
}

void DiagramView::wheelEvent(QWheelEvent* event) {
    if (!chart()) return;
    chart()->zoom(event->angleDelta().y() > 0 ? 1.25 : 0.8);
    event->accept();
}

void DiagramView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        panning_ = true;
        last_ = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void DiagramView::mouseMoveEvent(QMouseEvent* event) {
    if (panning_ && chart()) {
        const QPoint now = event->position().toPoint();
        const QPoint d = now - last_;
        chart()->scroll(-d.x(), d.y());
        last_ = now;
        event->accept();
        return;
    }
    if (event->buttons() == Qt::NoButton && onhover) onhover(event->position().toPoint());
    QChartView::mouseMoveEvent(event);
}

void DiagramView::mouseReleaseEvent(QMouseEvent* event) {
    if (panning_) {
        panning_ = false;
        unsetCursor();
        event->accept();
        return;
    }
    // The right button would zoom out in QChartView; it pans here instead.
    QChartView::mouseReleaseEvent(event);
}

void DiagramView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (chart()) chart()->zoomReset();
    event->accept();
}

void DiagramView::keyPressEvent(QKeyEvent* event) {
    if (!chart()) return QChartView::keyPressEvent(event);
    switch (event->key()) {
        case Qt::Key_Plus:
            chart()->zoomIn();
            break;
        case Qt::Key_Minus:
            chart()->zoomOut();
            break;
        case Qt::Key_Left:
            chart()->scroll(-20, 0);
            break;
        case Qt::Key_Right:
            chart()->scroll(20, 0);
            break;
        case Qt::Key_Up:
            chart()->scroll(0, 20);
            break;
        case Qt::Key_Down:
            chart()->scroll(0, -20);
            break;
        case Qt::Key_Home:
            chart()->zoomReset();
            break;
        default:
            QChartView::keyPressEvent(event);
            return;
    }
    event->accept();
}

DiagramWindowBase::DiagramWindowBase(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    toolbar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(0, 0, 0, 0);
    column->addWidget(toolbar_);
    view_ = new DiagramView(this);
    view_->setObjectName(QStringLiteral("diagramview"));
    column->addWidget(view_, 1);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("diagramcaption"));
    caption_->setWordWrap(true);
    caption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(caption_);

    bar->addStretch(1);
    auto* hint = new QLabel(
        QStringLiteral("Drag: zoom · right drag or arrows: pan · double click: whole view"),
        toolbar_);
    hint->setStyleSheet(QStringLiteral("color: gray;"));
    bar->addWidget(hint);
    pngbutton_ = new QPushButton(QStringLiteral("Export PNG..."), toolbar_);
    pngbutton_->setObjectName(QStringLiteral("exportpng"));
    svgbutton_ = new QPushButton(QStringLiteral("Export SVG..."), toolbar_);
    svgbutton_->setObjectName(QStringLiteral("exportsvg"));
    bar->addWidget(pngbutton_);
    bar->addWidget(svgbutton_);
    connect(pngbutton_, &QPushButton::clicked, this, &DiagramWindowBase::exportpng);
    connect(svgbutton_, &QPushButton::clicked, this, &DiagramWindowBase::exportsvg);
    resize(900, 680);
}

QChart* DiagramWindowBase::chart() const {
    return view_->chart();
}

QString DiagramWindowBase::caption() const {
    return caption_->text();
}

void DiagramWindowBase::setchart(QChart* chart, const QString& caption) {
    QChart* old = view_->chart();
    view_->setChart(chart);
    if (old && old != chart) delete old;
    caption_->setText(caption);
}

QString DiagramWindowBase::exportto(const QString& file) const {
    const QSize size = view_->size().expandedTo(QSize(800, 560));
    return diagramchart::savechart(view_->chart(), caption_->text(), file, size);
}

void DiagramWindowBase::exportas(const QString& filter, const QString& suffix) {
    QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export diagram"), QString(), filter);
    if (file.isEmpty()) return;
    if (QFileInfo(file).suffix().isEmpty()) file += suffix;
    const QString error = exportto(file);
    if (!error.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Export"), error);
    }
}

void DiagramWindowBase::exportpng() {
    exportas(QStringLiteral("PNG picture (*.png)"), QStringLiteral(".png"));
}

void DiagramWindowBase::exportsvg() {
    exportas(QStringLiteral("SVG picture (*.svg)"), QStringLiteral(".svg"));
}

StarDiagramWindow::StarDiagramWindow(QWidget* parent)
    : DiagramWindowBase(QStringLiteral("Star diagram - Quorvel Kest"), parent) {
    setObjectName(QStringLiteral("StarDiagramWindow"));
}

void StarDiagramWindow::setdiagram(const quorvel::stardiagram& diagram) {
    diagram_ = diagram;
    const QString caption = QString::fromStdString(
        diagram.plane == quorvel::starplane::none ? diagram.reason : diagram.caption);
    setchart(diagramchart::starchart(diagram), caption);
    // The hover shows the values of the two points and of the relation.
    for (QAbstractSeries* s : chart()->series()) {
        auto* xy = qobject_cast<QXYSeries*>(s);
        if (!xy) continue;
        connect(xy, &QXYSeries::hovered, this, [this, xy](const QPointF& p, bool state) {
            if (!state) return;
            QString text = xy->name() + QStringLiteral("\n%1: %2\n%3: %4")
                                            .arg(QString::fromStdString(diagram_.x.title))
                                            .arg(p.x(), 0, 'f', 4)
                                            .arg(QString::fromStdString(diagram_.y.title))
                                            .arg(p.y(), 0, 'f', 4);
            const QString grid = xy->property("gridlabel").toString();
            if (!grid.isEmpty()) text += QLatin1Char('\n') + grid;
            QToolTip::showText(QCursor::pos(), text, view_);
        });
    }
}

CatalogueDiagramWindow::CatalogueDiagramWindow(QWidget* parent)
    : DiagramWindowBase(QStringLiteral("Catalogue diagrams - Quorvel Kest"), parent) {
    setObjectName(QStringLiteral("CatalogueDiagramWindow"));
    auto* bar = qobject_cast<QHBoxLayout*>(toolbar_->layout());
    plotchoice = new QComboBox(toolbar_);
    plotchoice->setObjectName(QStringLiteral("plotchoice"));
    plotchoice->addItem(QStringLiteral("Kiel diagram (Teff, log g)"),
                        static_cast<int>(quorvel::catalogueplot::kiel));
    plotchoice->addItem(QStringLiteral("Colour-magnitude (b-y)0, Mv"),
                        static_cast<int>(quorvel::catalogueplot::cmd));
    plotchoice->addItem(QStringLiteral("Histogram of E(b-y)"),
                        static_cast<int>(quorvel::catalogueplot::ebv));
    plotchoice->addItem(QStringLiteral("Histogram of [Fe/H]"),
                        static_cast<int>(quorvel::catalogueplot::feh));
    colourchoice = new QComboBox(toolbar_);
    colourchoice->setObjectName(QStringLiteral("colourchoice"));
    colourchoice->addItem(QStringLiteral("colour by calibration group"));
    colourchoice->addItem(QStringLiteral("colour by region"));
    progress_ = new QProgressBar(toolbar_);
    progress_->setObjectName(QStringLiteral("readprogress"));
    progress_->setRange(0, 1000);
    progress_->setMaximumWidth(160);
    progress_->setVisible(false);
    bar->insertWidget(0, plotchoice);
    bar->insertWidget(1, colourchoice);
    bar->insertWidget(2, progress_);
    connect(plotchoice, &QComboBox::currentIndexChanged, this, &CatalogueDiagramWindow::redraw);
    // The colouring is decided while reading: a new choice reads the file again.
    connect(colourchoice, &QComboBox::currentIndexChanged, this, [this] {
        if (!file_.isEmpty()) open(file_);
    });
}

CatalogueDiagramWindow::~CatalogueDiagramWindow() {
    stopreading();
}

void CatalogueDiagramWindow::stopreading() {
    if (cancel_) cancel_->store(true);
    if (reader_.joinable()) reader_.join();
    loading_ = false;
}

void CatalogueDiagramWindow::open(const QString& file) {
    stopreading();
    file_ = file;
    loading_ = true;
    const quint64 generation = ++generation_;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    progress_->setValue(0);
    progress_->setVisible(true);
    caption_->setText(QStringLiteral("Reading %1 ...").arg(QFileInfo(file).fileName()));
    setWindowTitle(QStringLiteral("%1 - Catalogue diagrams").arg(QFileInfo(file).fileName()));

    quorvel::catalogueoptions options;
    options.colours =
        colourchoice->currentIndex() == 1 ? quorvel::colourby::region : quorvel::colourby::group;
    // The reader runs on its own thread; the window outlives it (the destructor stops and
    // joins it), and what it reports reaches the window as queued calls.
    const std::shared_ptr<std::atomic<bool>> cancel = cancel_;
    options.progress = [this, cancel](std::uint64_t done, std::uint64_t total) {
        const int value =
            total
                ? static_cast<int>(1000.0 * static_cast<double>(done) / static_cast<double>(total))
                : 0;
        QMetaObject::invokeMethod(
            this, [this, value] { progress_->setValue(value); }, Qt::QueuedConnection);
        return !cancel->load();
    };
    const std::filesystem::path path(file.toStdU16String());
    reader_ = std::thread([this, path, options, generation] {
        auto result =
            std::make_shared<quorvel::cataloguediagrams>(quorvel::loadcatalogue(path, options));
        QMetaObject::invokeMethod(
            this, [this, result, generation] { finished(result, generation); },
            Qt::QueuedConnection);
    });
}

void CatalogueDiagramWindow::finished(std::shared_ptr<quorvel::cataloguediagrams> result,
                                      quint64 generation) {
    if (generation != generation_) return;  // a reading that was replaced
    if (reader_.joinable()) reader_.join();
    loading_ = false;
    progress_->setVisible(false);
    if (result->cancelled) return;
    if (!result->ok) {
        data_.reset();
        setchart(new QChart, QString::fromStdString(result->error));
        emit loaded();
        return;
    }
    data_ = std::move(result);
    redraw();
    emit loaded();
}

QStringList resultfilefilters() {
    return {QStringLiteral("result files and tables (*.csv *.fits *.fit *.fts *.fits.gz *.vot "
                           "*.xml *.votable *.ecsv *.tsv *.tab)"),
            QStringLiteral("comma separated (*.csv)"),
            QStringLiteral("FITS tables (*.fits *.fit *.fts *.fits.gz)"),
            QStringLiteral("VOTables (*.vot *.xml *.votable)"),
            QStringLiteral("ECSV tables (*.ecsv)"),
            QStringLiteral("tab separated (*.tsv *.tab)"),
            QStringLiteral("all files (*)")};
}

quorvel::catalogueplot CatalogueDiagramWindow::plot() const {
    return static_cast<quorvel::catalogueplot>(plotchoice->currentData().toInt());
}

void CatalogueDiagramWindow::setplot(quorvel::catalogueplot plot) {
    plotchoice->setCurrentIndex(plotchoice->findData(static_cast<int>(plot)));
}

QString CatalogueDiagramWindow::hovertext(int series, int index) const {
    if (!data_) return {};
    const quorvel::scatterdiagram* d = nullptr;
    if (plot() == quorvel::catalogueplot::kiel && data_->kiel) d = &*data_->kiel;
    if (plot() == quorvel::catalogueplot::cmd && data_->cmd) d = &*data_->cmd;
    if (!d || series < 0 || static_cast<std::size_t>(series) >= d->series.size()) return {};
    const auto& s = d->series[static_cast<std::size_t>(series)];
    if (index < 0 || static_cast<std::size_t>(index) >= s.points.size()) return {};
    const quorvel::scatterpoint& p = s.points[static_cast<std::size_t>(index)];
    QString text =
        QStringLiteral("%1 (line %2, %3)\n%4 = %5\n%6 = %7")
            .arg(QString::fromStdString(p.name))
            .arg(p.line)
            .arg(QString::fromStdString(s.label))
            .arg(QString::fromStdString(d->xtitle))
            .arg(static_cast<double>(p.x), 0, 'f', d->xtitle.rfind("Teff", 0) == 0 ? 0 : 4)
            .arg(QString::fromStdString(d->ytitle))
            .arg(static_cast<double>(p.y), 0, 'f', 4);
    if (p.stars > 1) text += QStringLiteral("\nfirst of %1 stars in this cell").arg(p.stars);
    return text;
}

void CatalogueDiagramWindow::redraw() {
    if (!data_) return;
    const quorvel::catalogueplot which = plot();
    const std::string absent = data_->whyabsent(which);
    if (!absent.empty()) {
        view_->onhover = nullptr;
        auto* empty = new QChart;
        empty->setTitle(QString::fromStdString(absent));
        setchart(empty, diagramchart::cataloguecaption(*data_, which));
        return;
    }
    view_->onhover = nullptr;
    setchart(diagramchart::cataloguechart(*data_, which),
             diagramchart::cataloguecaption(*data_, which));
    // The hover: the nearest star within a few pixels of the mouse.
    view_->onhover = [this](const QPoint& at) {
        if (!chart()) return;
        const QPointF scene = view_->mapToScene(at);
        const QPointF pos = chart()->mapFromScene(scene);
        if (!chart()->plotArea().contains(pos)) return;
        int bestseries = -1, bestpoint = -1;
        double bestd = 36.0;  // (6 pixels)^2
        for (QAbstractSeries* s : chart()->series()) {
            auto* xy = qobject_cast<QXYSeries*>(s);
            if (!xy || !xy->property("seriesindex").isValid()) continue;
            const QList<QPointF> points = xy->points();
            for (int i = 0; i < points.size(); ++i) {
                const QPointF q = chart()->mapToPosition(points[i], xy) - pos;
                const double d = q.x() * q.x() + q.y() * q.y();
                if (d < bestd) {
                    bestd = d;
                    bestseries = xy->property("seriesindex").toInt();
                    bestpoint = i;
                }
            }
        }
        if (bestseries < 0) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(view_->mapToGlobal(at), hovertext(bestseries, bestpoint), view_);
    };
}
