// The main window: construction, start-up, and the handlers that belong to no single
// reduction (clearing, the error boxes' key handling, the settings check boxes, the
// menu, the manual, the home page, the About box and the input-file dialog).
#include "QuorvelkestGUI.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "appinfo.h"
#include "columndialog.h"
#include "common/datalookup.h"
#include "common/numbers.h"
#include "common/starfields.h"
#include "radiogroup.h"
#include "runprogress.h"
#include "stromgren/datafiles.h"
#include "stromgren/filerun.h"
#include "stromgren/reduction.h"
#include "stromgren/resulttable.h"
#include "tools/catalogtools.h"

namespace {

// The number in an error box as the core reads it (readnumericfield): 9999, an unknown
// error, when the box holds no number.
float boxnumber(const QLineEdit* box) {
    return quorvel::readnumericfield(box->text().toStdString()).value;
}

QString fromstd(const std::string& text) {
    return QString::fromStdString(text);
}

const QString messagetitle = QStringLiteral("Quorvel Kest");

// The data files that one calculation or file run takes from the current folder instead
// of the bundled copy (the notices of locatedatafile), collected while the object lives.
class currentfoldertables {
  public:
    currentfoldertables() {
        quorvel::setdatafilenotices([this](const std::string& line) { lines_.push_back(line); });
    }
    ~currentfoldertables() { quorvel::setdatafilenotices({}); }
    currentfoldertables(const currentfoldertables&) = delete;
    currentfoldertables& operator=(const currentfoldertables&) = delete;
    // Appends the notices to a Messages box.
    void show(QPlainTextEdit* memo) const {
        for (const auto& line : lines_) memo->appendPlainText(QString::fromStdString(line));
    }

  private:
    std::vector<std::string> lines_;
};

}  // namespace

TForm1::TForm1(formsetup setup, QWidget* parent) : QMainWindow(parent), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(appinfo::windowtitle));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);

    // The banner spans the window; its picture is stretched to the label.
    Image2 = new QLabel(central);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedHeight(72);
    Image2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Image2->setStyleSheet(QStringLiteral("background-color: #101c3c;"));
    column->addWidget(Image2);

    PageControl2 = new QTabWidget(central);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    TabSheet4 = buildstromgrentab();
    TabSheet5 = buildjohnsontab();
    TabSheet6 = buildgenevatab();
    PageControl2->addTab(TabSheet4, QStringLiteral("   Strömgren   "));
    PageControl2->addTab(TabSheet5, QStringLiteral("   Johnson   "));
    PageControl2->addTab(TabSheet6, QStringLiteral("   Geneva   "));
    column->addWidget(PageControl2);
    setCentralWidget(central);

    buildmenu();
    builddiagrammenu();
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setWindowTitle(QStringLiteral("Input File"));
    FolderDialog1 = new QFileDialog(this);
    FolderDialog1->setObjectName(QStringLiteral("FolderDialog1"));
    FolderDialog1->setWindowTitle(QStringLiteral("BRITE folder"));
    FolderDialog1->setFileMode(QFileDialog::Directory);
    FolderDialog1->setOption(QFileDialog::ShowDirsOnly);

    for (int n = 1; n < static_cast<int>(editboxes.size()); ++n) {
        Q_ASSERT_X(editboxes[static_cast<std::size_t>(n)], "TForm1", "edit box not created");
    }
    connecthandlers();
    FormCreate();

    // The window keeps the size its contents need and cannot be resized.
    ensurePolished();
    setFixedSize(sizeHint());
}

QLineEdit* TForm1::makeedit(int number, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("Edit%1").arg(number));
    editboxes[static_cast<std::size_t>(number)] = box;
    return box;
}

QPlainTextEdit* TForm1::makememo(int number, QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QStringLiteral("Memo%1").arg(number));
    memo->setReadOnly(true);
    // The message boxes take the height their page has left, at least a few lines.
    memo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    memo->setMinimumSize(240, 110);
    memos[static_cast<std::size_t>(number)] = memo;
    return memo;
}

void TForm1::buildmenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Datei1 = MainMenu1->addMenu(QStringLiteral("&File"));
    Datei1->setObjectName(QStringLiteral("Datei1"));
    Beenden1 = Datei1->addAction(QStringLiteral("&Quit"));
    Beenden1->setObjectName(QStringLiteral("Beenden1"));
    Hilfe1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Hilfe1->setObjectName(QStringLiteral("Hilfe1"));
    Inhalt1 = Hilfe1->addAction(QStringLiteral("&Manual"));
    Inhalt1->setObjectName(QStringLiteral("Inhalt1"));
    Info1 = Hilfe1->addAction(QStringLiteral("A&bout..."));
    Info1->setObjectName(QStringLiteral("Info1"));
    Homepage1 = Hilfe1->addAction(QStringLiteral("Homepage"));
    Homepage1->setObjectName(QStringLiteral("Homepage1"));
}

void TForm1::connecthandlers() {
    for (int n : {22, 23, 24, 25, 26, 33, 61, 62}) {
        editboxes[static_cast<std::size_t>(n)]->installEventFilter(this);
    }
    for (QPushButton* clear : {Button3, Button4, Button6}) {
        connect(clear, &QPushButton::clicked, this, &TForm1::Button3Click);
    }
    connect(calculate, &QPushButton::clicked, this, &TForm1::calculateClick);
    connect(process, &QPushButton::clicked, this, &TForm1::processClick);
    connect(CheckBox8, &QCheckBox::toggled, this, &TForm1::dereddening);
    connect(CheckBox10, &QCheckBox::toggled, this, &TForm1::CheckBox10Click);
    connect(RadioGroup1, &RadioGroup::clicked, this, &TForm1::refreshstarfield);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox7}) {
        connect(box, &QCheckBox::toggled, this, &TForm1::refreshstarfield);
    }
    connect(Beenden1, &QAction::triggered, this, &TForm1::Beenden1Click);
    connect(Inhalt1, &QAction::triggered, this, &TForm1::Inhalt1Click);
    connect(Info1, &QAction::triggered, this, &TForm1::Info1Click);
    connect(Homepage1, &QAction::triggered, this, &TForm1::Homepage1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);

    // Johnson tab. A click in the file page's "Calibration" group changes nothing but the
    // choice the run reads.
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(RadioGroup5, &RadioGroup::clicked, this, &TForm1::RadioGroup5Click);
    connect(RadioGroup6, &RadioGroup::clicked, this, &TForm1::RadioGroup6Click);
    connect(Button15, &QPushButton::clicked, this, &TForm1::Button15Click);

    // Geneva tab; its "Fe/H" group is read by Calculate.
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);

    // Catalogue tools.
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
    connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
    connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
    connect(BriteFolderButton, &QPushButton::clicked, this, &TForm1::BriteFolderButtonClick);
    connectdiagrams();
}

void TForm1::FormCreate() {
    loadbanner();

    for (QLineEdit* box : editboxes) {
        if (box) box->clear();
    }
    for (std::size_t i = 0; i < inputerrors.size(); ++i) {
        inputerrors[i] = boxnumber(editboxes[22 + i]);
    }
    currentstar.deredden = true;
    currentstar.endoffile = false;

    const QStringList johnsoncalibrations = {QStringLiteral("Bessel 1998"),
                                             QStringLiteral("Ramirez 2005)")};
    RadioGroup1->setitems({QStringLiteral("Quorvel OLD(Moon 1985)"),
                           QStringLiteral("uvbybeta (Napiwotzki 1995)"),
                           QStringLiteral("Balona 1994"), QStringLiteral("Ribas 1997"),
                           QStringLiteral("Castelli 1997")});
    RadioGroup1->setitemindex(1);
    RadioGroup5->setitems(johnsoncalibrations);
    RadioGroup5->setitemindex(1);
    RadioGroup6->setitems({QStringLiteral("Dwarf"), QStringLiteral("Giant")});
    RadioGroup6->setitemindex(0);
    RadioGroup7->setitems(johnsoncalibrations);
    RadioGroup7->setitemindex(1);
    RadioGroup2->setitems({QStringLiteral("Quorvel OLD"), QStringLiteral("Domingo 1999")});
    RadioGroup2->setitemindex(1);
    RadioGroup3->setitems({QStringLiteral("Quorvel OLD"), QStringLiteral("Nissen 1989")});
    RadioGroup3->setitemindex(1);
    RadioGroup4->setitems({QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("1")}, 3);
    RadioGroup4->setitemindex(1);

    for (QPlainTextEdit* memo : memos) {
        if (memo) memo->clear();
    }
    for (QPlainTextEdit* memo : {Memo1, Memo2, Memo3, Memo4}) {
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    BriteFolder->setText(QDir::toNativeSeparators(
        QString::fromStdU16String(quorvel::defaultbritefolder().u16string())));
}

void TForm1::loadbanner() {
    const quorvel::datafilelookup lookup = quorvel::locatedatafile(setup_.bannerfile.toStdString());
    if (!lookup.found) {
        message(QMessageBox::Warning, messagetitle,
                fromstd(quorvel::missingfilemessage("Banner picture", lookup)));
        return;
    }
    const QString path = fromstd(lookup.path.string());
    QPixmap picture;
    if (!picture.load(path)) {
        message(QMessageBox::Warning, messagetitle,
                QStringLiteral("Banner picture \"%1\" could not be read (%2)")
                    .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(path)));
        return;
    }
    Image2->setScaledContents(true);
    Image2->setPixmap(picture);
}

void TForm1::vor() {
    update();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    vor();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        if (auto* box = qobject_cast<QLineEdit*>(watched)) onkeyup(box);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::onkeyup(QLineEdit* box) {
    for (std::size_t i = 0; i < inputerrors.size(); ++i) {
        if (box == editboxes[22 + i]) {
            inputerrors[i] = boxnumber(box);
            return;
        }
    }
    // "Bessel 1998" takes one colour: a filled B-V, V-I or V-K box hides the other two.
    for (int colour : {quorvel::colourbv, quorvel::colourvi, quorvel::colourvk}) {
        if (box == ubvcolourbox(colour)) {
            showubvboxes(quorvel::ubvkeyup(ubvpageinput().visible, colour,
                                           box->text().toStdString(), RadioGroup5->itemindex()));
            return;
        }
    }
}

void TForm1::Button3Click() {
    for (QLineEdit* box : editboxes) {
        if (box) box->clear();
    }
    for (QPlainTextEdit* memo : memos) {
        if (memo) memo->clear();
    }
    for (QLineEdit* colour : {Edit33, Edit61, Edit62}) colour->setVisible(true);
}

quorvel::reductionsettings TForm1::readsettings() const {
    quorvel::reductionsettings set;
    set.calibchoice = RadioGroup1->itemindex();
    set.a3f0choice = RadioGroup2->itemindex();
    set.f0g2choice = RadioGroup3->itemindex();
    set.errorcalc = CheckBox5->isChecked();
    set.useinputsptyp = CheckBox6->isChecked();
    set.teffrecheck = CheckBox10->isChecked();
    return set;
}

void TForm1::calculateClick() {
    Memo1->clear();
    Memo1->appendPlainText(QStringLiteral("Working..."));
    repaint();

    quorvel::interactiveinput in;
    auto text = [](const QLineEdit* box) { return box->text().toStdString(); };
    in.v = text(Edit3);
    in.by = text(Edit2);
    in.m1 = text(Edit4);
    in.c1 = text(Edit5);
    in.hbeta = text(Edit6);
    in.sptype = text(Edit1);
    in.parallax = text(Edit31);
    in.eparallax = text(Edit75);
    in.vsini = text(Edit32);
    in.estimatedtype = text(Edit27);
    in.inputerrors = inputerrors;
    // The results of the calculation; a calculation that stops at a message has empty
    // results, and its boxes are emptied so that no result of an earlier star stands
    // beside the new inputs.
    auto showresults = [this](const quorvel::interactiveresult& res) {
        const std::pair<QLineEdit*, const std::string*> shown[] = {
            {Edit7, &res.teff},    {Edit8, &res.logg},     {Edit9, &res.eby},
            {Edit14, &res.mv},     {Edit15, &res.r0},      {Edit16, &res.feh},
            {Edit28, &res.bolcor}, {Edit10, &res.by0},     {Edit17, &res.m0},
            {Edit18, &res.c0},     {Edit19, &res.errteff}, {Edit20, &res.errlogg},
            {Edit21, &res.errfeh}, {Edit29, &res.erreby},  {Edit30, &res.errmv}};
        for (const auto& [box, showntext] : shown) box->setText(QString::fromStdString(*showntext));
        Edit27->setText(QString::fromStdString(res.estimatedtype));
    };
    const currentfoldertables notices;
    if (const auto missing = quorvel::missingdatafiles(); !missing.empty()) {
        message(QMessageBox::Critical, QStringLiteral("Error"),
                QString::fromStdString(missing.front()));
        showresults(quorvel::interactiveresult{});
        return;
    }
    const quorvel::interactiveresult res = quorvel::calculatestar(currentstar, in, readsettings());

    Memo1->clear();
    for (const auto& line : res.memo) Memo1->appendPlainText(QString::fromStdString(line));
    notices.show(Memo1);
    showresults(res);
    Edit6->setText(QString::fromStdString(res.hbeta));
    Edit1->setText(QString::fromStdString(res.sptype));
}

void TForm1::processClick() {
    quorvel::filerunsettings run;
    run.inputfile = Edit11->text().toStdString();
    run.outputfile = Edit12->text().toStdString();
    run.groups[quorvel::groupuvbybeta] = CheckBox2->isChecked();
    run.groups[quorvel::groupribas] = CheckBox4->isChecked();
    run.groups[quorvel::groupbalona] = CheckBox3->isChecked();
    run.groups[quorvel::groupmoon] = CheckBox1->isChecked();
    run.groups[quorvel::groupcastelli] = CheckBox7->isChecked();
    run.settings = readsettings();
    run.deredden = currentstar.deredden;
    run.threads = runthreads();
    currentstar.endoffile = false;

    runprogress display(Edit13, ProgressBar1, Memo3);
    std::unique_ptr<quorvel::tablereader> table;
    quorvel::starfileinput star;
    if (!opentableinput(run.inputfile, quorvel::tablesystem::stromgren, display, table, star))
        return;
    run.tables.reader = table.get();
    run.tables.inputfd = star.fd;
    run.tables.inputid = star.id;
    const auto output = tableoutput(run.outputfile, quorvel::tablesystem::stromgren,
                                    quorvel::stromgrentablesettings(run));
    keepinputcolumns(table.get(), output.get(), display);
    run.tables.writer = output.get();
    const currentfoldertables notices;
    const quorvel::filerunresult result = quorvel::processstromgrenfile(run, display.callbacks());
    notices.show(Memo3);
    display.refresh();
    if (needsmessagebox(result.status)) {
        message(QMessageBox::Critical, QStringLiteral("Error"),
                QString::fromStdString(result.error));
    }
}

void TForm1::dereddening() {
    currentstar.deredden = !CheckBox8->isChecked();
}

void TForm1::CheckBox10Click() {
    if (CheckBox10->isChecked()) {
        CheckBox6->setChecked(true);
        CheckBox6->setEnabled(false);
    } else {
        CheckBox6->setEnabled(true);
    }
}

// The calibration choices are read when a reduction runs; a click changes nothing else.
void TForm1::refreshstarfield() {}

void TForm1::Beenden1Click() {
    close();
}

void TForm1::Inhalt1Click() {
    namespace fs = std::filesystem;
    quorvel::datafilelookup lookup;
    lookup.path = fs::path(appinfo::manualfolder) / appinfo::manualfile;
    for (const fs::path& folder : quorvel::datafolders()) {
        const fs::path manualfolder = folder / appinfo::manualfolder;
        lookup.searched.push_back(manualfolder);
        std::error_code ec;
        const fs::path page = manualfolder / appinfo::manualfile;
        if (fs::is_regular_file(page, ec)) {
            openinbrowser(QUrl::fromLocalFile(fromstd(fs::absolute(page, ec).string())));
            return;
        }
    }
    message(QMessageBox::Warning, messagetitle,
            fromstd(quorvel::missingfilemessage("Manual page", lookup)));
}

void TForm1::Homepage1Click() {
    openinbrowser(QUrl(QString::fromUtf8(appinfo::homepage)));
}

void TForm1::Info1Click() {
    message(QMessageBox::Information, QStringLiteral("Info"),
            QString::fromUtf8(appinfo::version) + QStringLiteral("\n\n") +
                QString::fromUtf8(appinfo::contact));
}

void TForm1::openinbrowser(const QUrl& url) {
    if (!QDesktopServices::openUrl(url)) {
        message(QMessageBox::Critical, messagetitle,
                QStringLiteral("The web browser could not be started for %1")
                    .arg(url.toDisplayString()));
    }
}

void TForm1::Button1Click() {
    chooseinputfile(Edit11, Edit12);
}

void TForm1::Button8Click() {
    chooseinputfile(Edit55, Edit56);
}

void TForm1::Button13Click() {
    chooseinputfile(Edit69, Edit70);
}

bool TForm1::opentableinput(const std::string& input, quorvel::tablesystem system,
                            runprogress& display, std::unique_ptr<quorvel::tablereader>& reader,
                            quorvel::starfileinput& star) {
    const auto say = display.callbacks().message;
    auto stop = [&](const std::string& error) {
        say(error);
        display.refresh();
        message(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(error));
        return false;
    };
    // The table is opened with the columns its names tell; when they do not tell every
    // quantity needed, the user chooses the columns in the column dialog and the table is
    // opened again with that choice, as many times as the user chooses.
    std::string columns;
    for (;;) {
        std::string error;
        quorvel::columnchoice choice;
        reader = quorvel::opentablereader(input, system, columns, error, choice, &star);
        if (error.empty()) break;
        if (!choice.missing) return stop(error);
        say(choice.reason + "; choose the columns in the column dialog");
        display.refresh();
        ColumnDialog dialog(choice, this);
        if (dialog.exec() != QDialog::Accepted) {
            return stop(choice.reason + "; no columns were chosen, so the run did not start");
        }
        // The choice goes to the table reader by the columns' names.
        columns = quorvel::columnsoptiontext(dialog.chosen(), error);
        if (!error.empty()) return stop(error);
    }
    if (reader) {
        for (const auto& line : reader->mappingmessages()) say(line);
    } else if (!star.notice.empty()) {
        say(star.notice);
    }
    return true;
}

void TForm1::keepinputcolumns(quorvel::tablereader* reader, const quorvel::tablewriter* writer,
                              runprogress& display) {
    if (!reader || !writer) return;
    const std::size_t said = reader->mappingmessages().size();
    quorvel::keepchoice all;
    all.how = quorvel::keepchoice::mode::all;
    std::string error;
    if (!reader->keepcolumns(all, error)) {
        display.callbacks().message(error);
        return;
    }
    const auto& lines = reader->mappingmessages();
    for (std::size_t k = said; k < lines.size(); ++k) display.callbacks().message(lines[k]);
}

std::unique_ptr<quorvel::tablewriter> TForm1::tableoutput(const std::string& output,
                                                          quorvel::tablesystem system,
                                                          const quorvel::tablesettings& settings) {
    const quorvel::tableformat format = quorvel::tableformatofname(output);
    if (format == quorvel::tableformat::csv || output.empty() || output.back() == '/')
        return nullptr;
    return quorvel::maketablewriter(format, system, settings);
}

// The kinds of file the Input File dialogs offer: star files and the tables read by name,
// also gzip-compressed.
QStringList TForm1::inputfilefilters() {
    return {
        QStringLiteral("star files and tables (*.csv *.fits *.fit *.fts *.vot *.xml *.tsv *.tab "
                       "*.ecsv *.gz)"),
        QStringLiteral("comma separated (*.csv *.csv.gz)"),
        QStringLiteral("FITS tables (*.fits *.fit *.fts *.fits.gz)"),
        QStringLiteral("VOTables (*.vot *.xml *.vot.gz)"),
        QStringLiteral("ECSV tables (*.ecsv *.ecsv.gz)"),
        QStringLiteral("tab separated (*.tsv *.tab *.tsv.gz)"),
        QStringLiteral("all files (*)")};
}

// Asks for an input file. The chosen file's full path goes into the input box; when it
// lies in another folder than the current one, that folder with a trailing separator
// goes into the output box, ready for the user to add the output file's name. The
// current folder of the process is the same afterwards.
void TForm1::chooseinputfile(QLineEdit* inputbox, QLineEdit* outputbox) {
    const QString remembered = QDir::currentPath();
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilters(inputfilefilters());
    OpenDialog1->setDirectory(remembered);
    if (OpenDialog1->exec() == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty()) {
        const QFileInfo picked(OpenDialog1->selectedFiles().constFirst());
        inputbox->setText(QDir::toNativeSeparators(picked.absoluteFilePath()));
        const QString folder = picked.absolutePath();
        if (QFileInfo(folder).canonicalFilePath() != QFileInfo(remembered).canonicalFilePath()) {
            QString text = QDir::toNativeSeparators(folder);
            if (!text.endsWith(QDir::separator())) text += QDir::separator();
            outputbox->setText(text);
        }
    }
    QDir::setCurrent(remembered);
}

void TForm1::message(QMessageBox::Icon icon, const QString& title, const QString& text) {
    if (setup_.showmessage) {
        setup_.showmessage(icon, title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    box.exec();
}
