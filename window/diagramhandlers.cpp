// The main window's diagram handlers: the Diagram button of the Strömgren Interactive
// Input page, the Diagrams menu, and the note of each file run's result file.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "QuorvelkestGUI.h"
#include "diagramwindow.h"
#include "radiogroup.h"
#include "stromgren/diagram.h"

void TForm1::builddiagrammenu() {
    Diagramme1 = new QMenu(QStringLiteral("&Diagrams"), MainMenu1);
    Diagramme1->setObjectName(QStringLiteral("Diagramme1"));
    MainMenu1->insertMenu(Hilfe1->menuAction(), Diagramme1);
    stardiagramaction = Diagramme1->addAction(QStringLiteral("&Star diagram"));
    stardiagramaction->setObjectName(QStringLiteral("stardiagramaction"));
    lastrundiagrams = Diagramme1->addAction(QStringLiteral("Diagrams of the &last file run"));
    lastrundiagrams->setObjectName(QStringLiteral("lastrundiagrams"));
    lastrundiagrams->setEnabled(false);
    openresultfile = Diagramme1->addAction(QStringLiteral("&Open result file..."));
    openresultfile->setObjectName(QStringLiteral("openresultfile"));
}

void TForm1::connectdiagrams() {
    connect(diagrambutton, &QPushButton::clicked, this, &TForm1::showstardiagram);
    connect(stardiagramaction, &QAction::triggered, this, &TForm1::showstardiagram);
    connect(lastrundiagrams, &QAction::triggered, this, &TForm1::showlastrundiagrams);
    connect(openresultfile, &QAction::triggered, this, &TForm1::openresultfileClick);
    // An open star diagram follows each Calculate.
    connect(calculate, &QPushButton::clicked, this, [this] {
        if (stardiagramwindow && stardiagramwindow->isVisible()) showstardiagram();
    });
    // Connected after the run handlers, so these run once the result file is written.
    connect(process, &QPushButton::clicked, this, [this] { noteresultfile(Edit12); });
    connect(Button15, &QPushButton::clicked, this, [this] { noteresultfile(Edit70); });
    connect(Button9, &QPushButton::clicked, this, [this] { noteresultfile(Edit56); });
}

// After a file run: its result file becomes the last run's, and an open catalogue
// window shows it.
void TForm1::noteresultfile(const QLineEdit* outputbox) {
    const QFileInfo file(outputbox->text());
    if (outputbox->text().isEmpty() || !file.isFile() || file.size() == 0) return;
    lastresultfile = file.absoluteFilePath();
    lastrundiagrams->setEnabled(true);
    if (cataloguewindow && cataloguewindow->isVisible()) cataloguewindow->open(lastresultfile);
}

void TForm1::showstardiagram() {
    if (!stardiagramwindow) stardiagramwindow = new StarDiagramWindow(this);
    quorvel::stardiagramsettings settings;
    settings.calibchoice = RadioGroup1->itemindex();
    settings.a3f0choice = RadioGroup2->itemindex();
    stardiagramwindow->setdiagram(quorvel::stromgrenstardiagram(currentstar, settings));
    stardiagramwindow->show();
    stardiagramwindow->raise();
}

void TForm1::showcataloguediagrams(const QString& file) {
    if (!cataloguewindow) cataloguewindow = new CatalogueDiagramWindow(this);
    cataloguewindow->open(file);
    cataloguewindow->show();
    cataloguewindow->raise();
}

void TForm1::showlastrundiagrams() {
    if (!lastresultfile.isEmpty()) showcataloguediagrams(lastresultfile);
}

// Asks for a result file or table (resultfilefilters) and opens its catalogue diagrams.
void TForm1::openresultfileClick() {
    QFileDialog dialog(this, QStringLiteral("Open result file"));
    dialog.setObjectName(QStringLiteral("resultfiledialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(resultfilefilters());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    showcataloguediagrams(dialog.selectedFiles().constFirst());
}
