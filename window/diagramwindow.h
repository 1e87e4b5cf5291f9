// The diagram windows: the star diagram of the Strömgren Interactive Input page and the
// catalogue diagrams of a result file. Both are non-modal windows that draw what the
// core computed (stromgrenstardiagram, loadcatalogue), zoom (drag a rectangle, wheel),
// pan (drag with the right button, arrow keys), and export to PNG and SVG.
#pragma once

#include <QChartView>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "stromgren/diagram.h"
#include "tables/resultfile.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// A chart view with zoom and pan; the Home key or a double click restores the full view.
class DiagramView : public QChartView {
  public:
    explicit DiagramView(QWidget* parent = nullptr);
    // Called when the mouse moves over the view without a button: position in the view.
    std::function<void(const QPoint& at)> onhover;

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool panning_ = false;
    QPoint last_;
};

// What both windows share: the view, the caption below it and the export buttons.
class DiagramWindowBase : public QWidget {
    Q_OBJECT

  public:
    explicit DiagramWindowBase(const QString& title, QWidget* parent = nullptr);
    QChart* chart() const;
    QString caption() const;
    // Writes the diagram with its caption (PNG or SVG by suffix); "" or the failure.
    QString exportto(const QString& file) const;

  public slots:
    void exportpng();
    void exportsvg();

  protected:
    // Shows a new chart (the view takes it) and its caption.
    void setchart(QChart* chart, const QString& caption);
    void exportas(const QString& filter, const QString& suffix);
    DiagramView* view_{};
    QLabel* caption_{};
    QPushButton* pngbutton_{};
    QPushButton* svgbutton_{};
    QWidget* toolbar_{};
};

// The diagram of the current Strömgren star.
class StarDiagramWindow : public DiagramWindowBase {
    Q_OBJECT

  public:
    explicit StarDiagramWindow(QWidget* parent = nullptr);
    void setdiagram(const quorvel::stardiagram& diagram);
    const quorvel::stardiagram& diagram() const { return diagram_; }

  private:
    quorvel::stardiagram diagram_;
};

// The kinds of file the Open result file dialog offers: the result files and tables the
// file runs write (comma-separated, FITS, VOTable, ECSV, tab-separated), the catalogue
// diagrams telling each by its first bytes.
QStringList resultfilefilters();

// The catalogue diagrams of a result file, read in the background so that the window
// stays responsive whatever the size of the file.
class CatalogueDiagramWindow : public DiagramWindowBase {
    Q_OBJECT

  public:
    explicit CatalogueDiagramWindow(QWidget* parent = nullptr);
    ~CatalogueDiagramWindow() override;

    // Starts reading `file` (an earlier reading is stopped).
    void open(const QString& file);
    bool loading() const { return loading_; }
    // The diagrams of the file last read (nullptr before).
    const quorvel::cataloguediagrams* data() const { return data_.get(); }
    quorvel::catalogueplot plot() const;
    void setplot(quorvel::catalogueplot plot);
    // Hover text of point `index` of the chart's scatter series `series`.
    QString hovertext(int series, int index) const;
    QString file() const { return file_; }
    QComboBox* plotchoice{};
    QComboBox* colourchoice{};

  signals:
    void loaded();

  private slots:
    void redraw();

  private:
    void finished(std::shared_ptr<quorvel::cataloguediagrams> result, quint64 generation);
    void stopreading();
    QProgressBar* progress_{};
    QString file_;
    std::shared_ptr<const quorvel::cataloguediagrams> data_;
    std::thread reader_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    quint64 generation_ = 0;
    bool loading_ = false;
};
