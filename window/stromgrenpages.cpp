// The Strömgren tab: Interactive Input, File Processing and Calibration Settings pages,
// and the catalogue tool buttons below them.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "QuorvelkestGUI.h"
#include "formlayout.h"
#include "radiogroup.h"

using formlayout::field;
using formlayout::makebutton;
using formlayout::makecheckbox;

QWidget* TForm1::buildstromgrentab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet4"));
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(4, 4, 4, 4);

    PageControl1 = new QTabWidget(tab);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = buildstromgreninteractive();
    TabSheet2 = buildstromgrenfile();
    TabSheet3 = buildstromgrensettings();
    PageControl1->addTab(TabSheet1, QStringLiteral("   Interactive Input   "));
    PageControl1->addTab(TabSheet2, QStringLiteral("   File Processing   "));
    PageControl1->addTab(TabSheet3, QStringLiteral("   Calibration Settings   "));
    column->addWidget(PageControl1);

    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(QStringLiteral("Catalogue tools:"), tab));
    Button5 = makebutton(QStringLiteral("Button5"), QStringLiteral("killdouble"), tab);
    Button10 = makebutton(QStringLiteral("Button10"), QStringLiteral("zusammen"), tab);
    Button11 = makebutton(QStringLiteral("Button11"), QStringLiteral("Brite HD"), tab);
    Button12 = makebutton(QStringLiteral("Button12"), QStringLiteral("BriteSimbad"), tab);
    for (QPushButton* button : {Button5, Button10, Button11, Button12}) tools->addWidget(button);
    tools->addStretch(1);
    column->addLayout(tools);
    return tab;
}

QWidget* TForm1::buildstromgreninteractive() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* columns = new QHBoxLayout(page);

    // Left: the star's inputs with their errors, then the results.
    auto* left = new QVBoxLayout;
    Edit3 = makeedit(3, page);
    Edit2 = makeedit(2, page);
    Edit4 = makeedit(4, page);
    Edit5 = makeedit(5, page);
    Edit6 = makeedit(6, page);
    Edit1 = makeedit(1, page);
    Edit31 = makeedit(31, page);
    Edit75 = makeedit(75, page);
    Edit32 = makeedit(32, page);
    Edit22 = makeedit(22, page);
    Edit23 = makeedit(23, page);
    Edit24 = makeedit(24, page);
    Edit25 = makeedit(25, page);
    Edit26 = makeedit(26, page);
    left->addWidget(formlayout::fieldgroup(
        QStringLiteral("Input"),
        {field{QStringLiteral("V"), Edit3, Edit22}, field{QStringLiteral("(b-y)"), Edit2, Edit23},
         field{QStringLiteral("m1"), Edit4, Edit24}, field{QStringLiteral("c1"), Edit5, Edit25},
         field{QStringLiteral("HBeta"), Edit6, Edit26}, field{QStringLiteral("SPType"), Edit1},
         field{QStringLiteral("Parallax"),
               formlayout::withunit(Edit31, QStringLiteral("mas"), page), Edit75},
         field{QStringLiteral("vsini"), Edit32}},
        page));

    Edit9 = makeedit(9, page);
    Edit14 = makeedit(14, page);
    Edit7 = makeedit(7, page);
    Edit8 = makeedit(8, page);
    Edit16 = makeedit(16, page);
    Edit29 = makeedit(29, page);
    Edit30 = makeedit(30, page);
    Edit19 = makeedit(19, page);
    Edit20 = makeedit(20, page);
    Edit21 = makeedit(21, page);
    left->addWidget(formlayout::fieldgroup(
        QStringLiteral("Results"),
        {field{QStringLiteral("E(b-y)"), Edit9, Edit29},
         field{QStringLiteral("Mv"), Edit14, Edit30}, field{QStringLiteral("Teff"), Edit7, Edit19},
         field{QStringLiteral("logg"), Edit8, Edit20},
         field{QStringLiteral("Fe/H"), Edit16, Edit21}},
        page));

    auto* lower = new QHBoxLayout;
    Edit10 = makeedit(10, page);
    Edit17 = makeedit(17, page);
    Edit18 = makeedit(18, page);
    lower->addWidget(formlayout::fieldgroup(
        QStringLiteral("Dereddened indices"),
        {field{QStringLiteral("(b-y)0"), Edit10}, field{QStringLiteral("m0"), Edit17},
         field{QStringLiteral("c0"), Edit18}},
        page));
    Edit28 = makeedit(28, page);
    Edit15 = makeedit(15, page);
    Edit27 = makeedit(27, page);
    lower->addWidget(formlayout::fieldgroup(
        QStringLiteral("Further results"),
        {field{QStringLiteral("bol.cor."), Edit28}, field{QStringLiteral("r0"), Edit15},
         field{QStringLiteral("SPType"), Edit27}},
        page));
    left->addLayout(lower);
    left->addStretch(1);
    columns->addLayout(left);

    // Right: calibration choice, the two buttons and the messages.
    auto* right = new QVBoxLayout;
    RadioGroup1 = new RadioGroup(QStringLiteral("Calibration"), page);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    right->addWidget(RadioGroup1);
    auto* buttons = new QHBoxLayout;
    Button3 = makebutton(QStringLiteral("Button3"), QStringLiteral("Clear"), page);
    calculate = makebutton(QStringLiteral("calculate"), QStringLiteral("Calculate"), page);
    calculate->setDefault(true);
    buttons->addWidget(Button3);
    buttons->addWidget(calculate);
    diagrambutton = makebutton(QStringLiteral("diagrambutton"), QStringLiteral("Diagram"), page);
    diagrambutton->setToolTip(
        QStringLiteral("The star in the plane of its region (after Calculate)"));
    buttons->addWidget(diagrambutton);
    right->addLayout(buttons);
    Memo1 = makememo(1, page);
    right->addWidget(formlayout::messagesblock(Memo1, page), 1);
    columns->addLayout(right, 1);
    return page;
}

QWidget* TForm1::buildstromgrenfile() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto* column = new QVBoxLayout(page);

    Button1 = makebutton(QStringLiteral("Button1"), QStringLiteral("Input File"), page);
    Edit11 = makeedit(11, page);
    column->addLayout(formlayout::filerow(Button1, Edit11));
    Edit12 = makeedit(12, page);
    column->addLayout(
        formlayout::filerow(new QLabel(QStringLiteral("Output File:"), page), Edit12));

    auto* calibrations = new QHBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("Temperature - Logg"), page);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grouplist = new QVBoxLayout(GroupBox1);
    CheckBox3 = makecheckbox(QStringLiteral("CheckBox3"), QStringLiteral("Balona 1994"), GroupBox1);
    CheckBox4 = makecheckbox(QStringLiteral("CheckBox4"), QStringLiteral("Ribas 1997"), GroupBox1);
    CheckBox7 =
        makecheckbox(QStringLiteral("CheckBox7"), QStringLiteral("Castelli 1997"), GroupBox1);
    CheckBox9 = makecheckbox(QStringLiteral("CheckBox9"), QStringLiteral("Best-Choice"), GroupBox1);
    for (QCheckBox* box : {CheckBox3, CheckBox4, CheckBox7, CheckBox9}) grouplist->addWidget(box);
    calibrations->addWidget(GroupBox1);

    auto* engines = new QVBoxLayout;
    CheckBox1 =
        makecheckbox(QStringLiteral("CheckBox1"), QStringLiteral("Quorvel (Moon 1985)"), page);
    CheckBox2 = makecheckbox(QStringLiteral("CheckBox2"),
                             QStringLiteral("uvbybeta (Napiwotzki 1997)"), page);
    CheckBox5 =
        makecheckbox(QStringLiteral("CheckBox5"), QStringLiteral("Error Calculation"), page);
    engines->addWidget(CheckBox1);
    engines->addWidget(CheckBox2);
    engines->addSpacing(12);
    engines->addWidget(CheckBox5);
    engines->addStretch(1);
    calibrations->addLayout(engines);
    calibrations->addStretch(1);
    column->addLayout(calibrations);

    auto* run = new QHBoxLayout;
    process = makebutton(QStringLiteral("process"), QStringLiteral("Process"), page);
    run->addWidget(process);
    run->addSpacing(12);
    Edit13 = makeedit(13, page);
    formlayout::numberwidth(Edit13);
    run->addWidget(new QLabel(QStringLiteral("Star Nr."), page));
    run->addWidget(Edit13);
    ProgressBar1 = new QProgressBar(page);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    run->addWidget(ProgressBar1, 1);
    column->addLayout(run);

    Memo3 = makememo(3, page);
    column->addWidget(formlayout::messagesblock(Memo3, page), 1);

    // The base folder of the BRITE tools below the pages.
    BriteFolder = new QLineEdit(page);
    BriteFolder->setObjectName(QStringLiteral("BriteFolder"));
    BriteFolder->setToolTip(
        QStringLiteral("Holds the folders visat and simbad of Brite HD and BriteSimbad"));
    BriteFolderButton =
        makebutton(QStringLiteral("BriteFolderButton"), QStringLiteral("..."), page);
    BriteFolderButton->setToolTip(QStringLiteral("Choose the BRITE folder"));
    BriteFolderButton->setFixedWidth(
        BriteFolderButton->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    auto* briterow =
        formlayout::filerow(new QLabel(QStringLiteral("BRITE folder:"), page), BriteFolder);
    briterow->addWidget(BriteFolderButton);
    column->addLayout(briterow);
    return page;
}

QWidget* TForm1::buildstromgrensettings() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto* column = new QVBoxLayout(page);

    auto* groups = new QHBoxLayout;
    RadioGroup2 = new RadioGroup(QStringLiteral("Dereddening MS A3-F0"), page);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup3 = new RadioGroup(QStringLiteral("Dereddening MSF0-G2"), page);
    RadioGroup3->setObjectName(QStringLiteral("RadioGroup3"));
    groups->addWidget(RadioGroup2);
    groups->addWidget(RadioGroup3);
    groups->addStretch(1);
    column->addLayout(groups);

    CheckBox8 =
        makecheckbox(QStringLiteral("CheckBox8"), QStringLiteral("do not deredden colors"), page);
    CheckBox6 = makecheckbox(QStringLiteral("CheckBox6"), QStringLiteral("use input SPTyp"), page);
    CheckBox10 = makecheckbox(QStringLiteral("CheckBox10"),
                              QStringLiteral("use Teff for region recheck"), page);
    for (QCheckBox* box : {CheckBox8, CheckBox6, CheckBox10})
        column->addWidget(box, 0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}
