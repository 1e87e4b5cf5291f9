// The handlers of the Johnson and the Geneva tab: they copy the boxes into the core's
// input records, run the core, and write its results and messages back.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <cstddef>

#include "QuorvelkestGUI.h"
#include "johnson-geneva/genevarun.h"
#include "johnson-geneva/johnsonfilerun.h"
#include "johnson-geneva/johnsontab.h"
#include "johnson-geneva/resulttable.h"
#include "radiogroup.h"
#include "runprogress.h"

namespace {

std::string boxtext(const QLineEdit* box) {
    return box->text().toStdString();
}

void settext(QLineEdit* box, const std::string& text) {
    box->setText(QString::fromStdString(text));
}

void appendlines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) memo->appendPlainText(QString::fromStdString(line));
}

// A failed run that the page's messages alone would not make plain.
}  // namespace

// ---------------------------------------------------------------------------------
// Johnson tab
// ---------------------------------------------------------------------------------

QLineEdit* TForm1::ubvcolourbox(int colour) const {
    switch (colour) {
        case quorvel::colourbv:
            return Edit33;
        case quorvel::colourvr:
            return Edit37;
        case quorvel::colourvi:
            return Edit61;
        case quorvel::colourvj:
            return Edit66;
        case quorvel::colourvh:
            return Edit67;
        case quorvel::colourvk:
            return Edit62;
        default:
            return nullptr;
    }
}

quorvel::ubvinput TForm1::ubvpageinput() const {
    quorvel::ubvinput in;
    for (int c = 0; c < quorvel::ubvcolourcount; ++c) {
        const QLineEdit* box = ubvcolourbox(c);
        in.colours[static_cast<std::size_t>(c)] = boxtext(box);
        in.visible[static_cast<std::size_t>(c)] = !box->isHidden();
    }
    in.feh = boxtext(Edit68);
    in.ebv = boxtext(Edit72);
    return in;
}

quorvel::ubvsettings TForm1::ubvpagesettings() const {
    quorvel::ubvsettings settings;
    settings.calibration = RadioGroup5->itemindex();
    settings.giant = RadioGroup6->itemindex() != 0;
    return settings;
}

void TForm1::showubvboxes(const quorvel::ubvboxes& shown) {
    for (int c = 0; c < quorvel::ubvcolourcount; ++c) {
        ubvcolourbox(c)->setVisible(shown[static_cast<std::size_t>(c)]);
    }
}

void TForm1::showubvresult(const quorvel::ubvresult& result) {
    appendlines(Memo2, result.memo);
    if (result.teff) settext(Edit34, *result.teff);
    if (result.logg) settext(Edit35, *result.logg);
    if (result.radius) settext(Edit36, *result.radius);
    if (result.sptype) settext(Edit65, *result.sptype);
    if (result.teffcombined) settext(Edit73, *result.teffcombined);
    if (result.eteffcombined) settext(Edit74, *result.eteffcombined);
}

void TForm1::RadioGroup5Click() {
    const quorvel::ubvinput in = ubvpageinput();
    showubvboxes(quorvel::ubvgroupclick(in.visible, in, ubvpagesettings(), true));
}

void TForm1::RadioGroup6Click() {
    const quorvel::ubvinput in = ubvpageinput();
    showubvboxes(quorvel::ubvgroupclick(in.visible, in, ubvpagesettings(), false));
}

void TForm1::Button2Click() {
    Memo2->clear();
    showubvresult(quorvel::calculatestarubv(currentstarubv, ubvpageinput(), ubvpagesettings()));
}

void TForm1::Button15Click() {
    quorvel::ubvfilesettings run;
    run.inputfile = boxtext(Edit69);
    run.outputfile = boxtext(Edit70);
    run.calibration = RadioGroup7->itemindex();
    // Dwarf or giant as the "Star" group stood at the last Calculate.
    run.giant = currentstarubv.giant != 0;
    run.threads = runthreads();

    runprogress display(Edit71, ProgressBar3, Memo6);
    std::unique_ptr<quorvel::tablereader> table;
    quorvel::starfileinput star;
    if (!opentableinput(run.inputfile, quorvel::tablesystem::johnson, display, table, star)) return;
    run.tables.reader = table.get();
    run.tables.inputfd = star.fd;
    run.tables.inputid = star.id;
    const auto output = tableoutput(run.outputfile, quorvel::tablesystem::johnson,
                                    quorvel::johnsontablesettings(run));
    keepinputcolumns(table.get(), output.get(), display);
    run.tables.writer = output.get();
    const quorvel::ubvfileresult result = quorvel::processjohnsonfile(run, display.callbacks());
    display.refresh();
    if (needsmessagebox(result.status)) {
        message(QMessageBox::Critical, QStringLiteral("Error"),
                QString::fromStdString(result.error));
    }
    // The last star written is shown on the Interactive Input page.
    if (result.starswritten > 0) {
        currentstarubv = result.laststar;
        showubvresult(
            quorvel::showlaststarubv(currentstarubv, ubvpageinput(), RadioGroup5->itemindex()));
    }
}

// ---------------------------------------------------------------------------------
// Geneva tab
// ---------------------------------------------------------------------------------

void TForm1::Button7Click() {
    quorvel::genevapageinput in;
    in.u = boxtext(Edit38);
    in.v = boxtext(Edit39);
    in.b1 = boxtext(Edit41);
    in.b2 = boxtext(Edit42);
    in.v1 = boxtext(Edit43);
    in.g = boxtext(Edit44);
    in.eb2v1 = boxtext(Edit45);
    // The items "-1", "0" and "1" in this order.
    const int choice = RadioGroup4->itemindex();
    in.feh = choice < 0 ? 0 : choice - 1;

    const quorvel::genevapageresult result = quorvel::calculategenevastar(currentstargeneva, in);
    Memo4->clear();
    appendlines(Memo4, result.memo);
    const std::pair<QLineEdit*, const std::string*> boxes[] = {
        {Edit46, &result.teff},  {Edit40, &result.logg},  {Edit47, &result.feh},
        {Edit52, &result.eteff}, {Edit53, &result.elogg}, {Edit54, &result.efeh},
        {Edit48, &result.d},     {Edit49, &result.m2},    {Edit50, &result.x},
        {Edit51, &result.y},     {Edit63, &result.z},     {Edit58, &result.pt},
        {Edit59, &result.pg},    {Edit64, &result.dv1g},  {Edit60, &result.sptype},
    };
    // A calculation that stops at a message empties the result boxes.
    for (const auto& [box, text] : boxes) settext(box, result.reduced ? *text : std::string());
    if (!result.reduced && !result.error.empty()) {
        message(QMessageBox::Critical, QStringLiteral("Error"),
                QString::fromStdString(result.error));
    }
}

void TForm1::Button9Click() {
    runprogress display(Edit57, ProgressBar2, Memo5);
    std::unique_ptr<quorvel::tablereader> table;
    quorvel::starfileinput star;
    if (!opentableinput(boxtext(Edit55), quorvel::tablesystem::geneva, display, table, star))
        return;
    const auto output =
        tableoutput(boxtext(Edit56), quorvel::tablesystem::geneva, quorvel::genevatablesettings());
    keepinputcolumns(table.get(), output.get(), display);
    const quorvel::filerunresult result = quorvel::processgenevafile(
        boxtext(Edit55), boxtext(Edit56), display.callbacks(), runthreads(), nullptr,
        {table.get(), output.get(), star.fd, star.id});
    display.refresh();
    if (needsmessagebox(result.status)) {
        message(QMessageBox::Critical, QStringLiteral("Error"),
                QString::fromStdString(result.error));
    }
}
