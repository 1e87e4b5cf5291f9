// The main window of Quorvel Kest: banner, the Strömgren, Johnson and Geneva tabs with
// their Interactive Input and File Processing pages, the main menu and the file dialog.
//
// The window binds its controls to the core and owns the working state of the program:
// the current Strömgren star, the five stored input errors, the Johnson and the Geneva
// star of their tabs, and the BRITE folder of the catalogue tools. Controls carry the same
// name as member and as objectName (Edit1 ... Edit75, Memo1 ... Memo6, RadioGroup1 ...
// RadioGroup7, CheckBox1 ... CheckBox10, ...), so that handlers, tests and the manual
// can refer to them by one name.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "johnson-geneva/genevastar.h"
#include "johnson-geneva/johnsonrecord.h"
#include "johnson-geneva/johnsontab.h"
#include "stromgren/reduction.h"
#include "stromgren/starrecord.h"
#include "tables/tableformat.h"
#include "tools/toolfiles.h"

class QAction;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class runprogress;
class QCheckBox;
class QTabWidget;
class QUrl;
class RadioGroup;
class StarDiagramWindow;
class CatalogueDiagramWindow;

// Shows one message box: icon, title, text. The window's own shows a modal QMessageBox;
// a test passes one that records the message instead.
using messagesink =
    std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;

// Asks a question with the answers Yes and No: title, text; true for Yes. The window's
// own shows a modal QMessageBox; a test passes one that answers.
using questionsink = std::function<bool(const QString& title, const QString& text)>;

// What the window needs from outside when it is created.
struct formsetup {
    QString bannerfile = QStringLiteral("logo.bmp");  // banner picture, looked up as data file
    messagesink showmessage;                          // empty: modal message boxes
    // Empty: modal question boxes; where showmessage is given, the question goes there
    // and is answered No.
    questionsink askquestion;
};

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    explicit TForm1(formsetup setup = {}, QWidget* parent = nullptr);

    // Working state owned by the window.
    quorvel::starinfo currentstar;              // the Strömgren star being reduced
    std::array<float, 5> inputerrors{};         // stored errors of V, (b-y), m1, c1, Hbeta
    quorvel::starUBVinfo currentstarubv;        // the Johnson tab's star (both pages)
    quorvel::stargenevainfo currentstargeneva;  // the Geneva tab's star (both pages)

    // Banner, menu and dialog.
    QLabel* Image2{};
    QMenuBar* MainMenu1{};
    QMenu* Datei1{};
    QAction* Beenden1{};
    QMenu* Hilfe1{};
    QAction* Inhalt1{};
    QAction* Info1{};
    QAction* Homepage1{};
    QFileDialog* OpenDialog1{};

    // Tabs: PageControl2 holds Strömgren (TabSheet4), Johnson (TabSheet5), Geneva (TabSheet6).
    QTabWidget* PageControl2{};
    QWidget* TabSheet4{};
    QWidget* TabSheet5{};
    QWidget* TabSheet6{};

    // Strömgren tab: PageControl1 with Interactive Input (TabSheet1), File Processing
    // (TabSheet2), Calibration Settings (TabSheet3); catalogue tool buttons below it.
    QTabWidget* PageControl1{};
    QWidget* TabSheet1{};
    QWidget* TabSheet2{};
    QWidget* TabSheet3{};
    QPushButton* Button5{};        // killdouble
    QPushButton* Button10{};       // zusammen
    QPushButton* Button11{};       // Brite HD
    QPushButton* Button12{};       // BriteSimbad
    QFileDialog* FolderDialog1{};  // the BRITE folder chooser

    // Strömgren Interactive Input.
    QLineEdit* Edit3{};   // V
    QLineEdit* Edit2{};   // (b-y)
    QLineEdit* Edit4{};   // m1
    QLineEdit* Edit5{};   // c1
    QLineEdit* Edit6{};   // HBeta
    QLineEdit* Edit1{};   // SPType
    QLineEdit* Edit31{};  // Parallax [mas]
    QLineEdit* Edit75{};  // error of the parallax [mas]
    QLineEdit* Edit32{};  // vsini
    QLineEdit* Edit22{};  // errors of V, (b-y), m1, c1, HBeta
    QLineEdit* Edit23{};
    QLineEdit* Edit24{};
    QLineEdit* Edit25{};
    QLineEdit* Edit26{};
    QPushButton* Button3{};     // Clear
    QPushButton* calculate{};   // Calculate
    RadioGroup* RadioGroup1{};  // Calibration
    QPlainTextEdit* Memo1{};
    QLineEdit* Edit9{};   // E(b-y)
    QLineEdit* Edit14{};  // Mv
    QLineEdit* Edit7{};   // Teff
    QLineEdit* Edit8{};   // logg
    QLineEdit* Edit16{};  // Fe/H
    QLineEdit* Edit29{};  // errors of E(b-y), Mv, Teff, logg, Fe/H
    QLineEdit* Edit30{};
    QLineEdit* Edit19{};
    QLineEdit* Edit20{};
    QLineEdit* Edit21{};
    QLineEdit* Edit10{};  // (b-y)0
    QLineEdit* Edit17{};  // m0
    QLineEdit* Edit18{};  // c0
    QLineEdit* Edit28{};  // bol.cor.
    QLineEdit* Edit15{};  // r0
    QLineEdit* Edit27{};  // estimated SPType

    // Strömgren File Processing.
    QPushButton* Button1{};  // Input File
    QLineEdit* Edit11{};     // input file
    QLineEdit* Edit12{};     // output file
    QGroupBox* GroupBox1{};  // Temperature - Logg
    QCheckBox* CheckBox3{};  // Balona 1994
    QCheckBox* CheckBox4{};  // Ribas 1997
    QCheckBox* CheckBox7{};  // Castelli 1997
    QCheckBox* CheckBox9{};  // Best-Choice
    QCheckBox* CheckBox1{};  // Quorvel (Moon 1985)
    QCheckBox* CheckBox2{};  // uvbybeta (Napiwotzki 1997)
    QCheckBox* CheckBox5{};  // Error Calculation
    QPushButton* process{};  // Process
    QLineEdit* Edit13{};     // Star Nr.
    QProgressBar* ProgressBar1{};
    QPlainTextEdit* Memo3{};           // also the summary lines of the catalogue tools
    QLineEdit* BriteFolder{};          // BRITE folder of Brite HD and BriteSimbad; not cleared
    QPushButton* BriteFolderButton{};  // "..." chooses the BRITE folder

    // Strömgren Calibration Settings.
    RadioGroup* RadioGroup2{};  // Dereddening MS A3-F0
    RadioGroup* RadioGroup3{};  // Dereddening MSF0-G2
    QCheckBox* CheckBox8{};     // do not deredden colors
    QCheckBox* CheckBox6{};     // use input SPTyp
    QCheckBox* CheckBox10{};    // use Teff for region recheck

    // Johnson tab: PageControl4 with Interactive Input (TabSheet9), File Processing (TabSheet10).
    QTabWidget* PageControl4{};
    QWidget* TabSheet9{};
    QWidget* TabSheet10{};
    QLineEdit* Edit33{};        // B-V
    QLineEdit* Edit37{};        // V-R
    QLineEdit* Edit61{};        // V-I
    QLineEdit* Edit66{};        // V-J
    QLineEdit* Edit67{};        // V-H
    QLineEdit* Edit62{};        // V-K
    QLineEdit* Edit68{};        // Fe/H
    QLineEdit* Edit72{};        // E(B-V)
    RadioGroup* RadioGroup5{};  // Calibration
    RadioGroup* RadioGroup6{};  // Star
    QPushButton* Button2{};     // Calculate
    QPushButton* Button4{};     // Clear
    QLineEdit* Edit34{};        // Teff
    QLineEdit* Edit35{};        // logg
    QLineEdit* Edit36{};        // Radius
    QLineEdit* Edit65{};        // SPType
    QLineEdit* Edit73{};        // Teff (combined)
    QLineEdit* Edit74{};        // e(Teff combined)
    QPlainTextEdit* Memo2{};
    QPushButton* Button13{};    // Input File
    QLineEdit* Edit69{};        // input file
    QLineEdit* Edit70{};        // output file
    RadioGroup* RadioGroup7{};  // Calibration
    QPushButton* Button15{};    // Process
    QLineEdit* Edit71{};        // Star Nr.
    QProgressBar* ProgressBar3{};
    QPlainTextEdit* Memo6{};

    // Geneva tab: PageControl3 with Interactive Input (TabSheet7), File Processing (TabSheet8).
    QTabWidget* PageControl3{};
    QWidget* TabSheet7{};
    QWidget* TabSheet8{};
    QLineEdit* Edit38{};        // U
    QLineEdit* Edit39{};        // V
    QLineEdit* Edit41{};        // B1
    QLineEdit* Edit42{};        // B2
    QLineEdit* Edit43{};        // V1
    QLineEdit* Edit44{};        // G
    QLineEdit* Edit45{};        // E(B2-V1)
    RadioGroup* RadioGroup4{};  // Fe/H
    QPushButton* Button7{};     // Calculate
    QPushButton* Button6{};     // Clear
    QLineEdit* Edit46{};        // Teff
    QLineEdit* Edit40{};        // logg
    QLineEdit* Edit47{};        // Fe/H
    QLineEdit* Edit52{};        // errors of Teff, logg, Fe/H
    QLineEdit* Edit53{};
    QLineEdit* Edit54{};
    QLineEdit* Edit48{};  // d
    QLineEdit* Edit49{};  // m2
    QLineEdit* Edit50{};  // X
    QLineEdit* Edit51{};  // Y
    QLineEdit* Edit63{};  // Z
    QLineEdit* Edit58{};  // pT
    QLineEdit* Edit59{};  // pG
    QLineEdit* Edit64{};  // d(V1-G)
    QLineEdit* Edit60{};  // SPType
    QPlainTextEdit* Memo4{};
    QPushButton* Button8{};  // Input File
    QLineEdit* Edit55{};     // input file
    QLineEdit* Edit56{};     // output file
    QPushButton* Button9{};  // Process
    QLineEdit* Edit57{};     // Star Nr.
    QProgressBar* ProgressBar2{};
    QPlainTextEdit* Memo5{};

    // Diagrams (diagramhandlers.cpp): the star diagram of the Interactive Input page and
    // the catalogue diagrams of the last file run's result file or of one opened.
    QPushButton* diagrambutton{};  // Diagram (Strömgren Interactive Input)
    QMenu* Diagramme1{};
    QAction* stardiagramaction{};
    QAction* lastrundiagrams{};  // Diagrams of the last file run
    QAction* openresultfile{};   // Open result file...
    StarDiagramWindow* stardiagramwindow{};
    CatalogueDiagramWindow* cataloguewindow{};
    QString lastresultfile;  // result file of the last file run that wrote one

    // Edit boxes by number (index 0 unused) and message boxes by number (index 0 unused).
    std::array<QLineEdit*, 76> editboxes{};
    std::array<QPlainTextEdit*, 7> memos{};

  public slots:
    void FormCreate();
    void vor();
    void onkeyup(QLineEdit* box);
    void Button3Click();
    void calculateClick();
    void processClick();
    void dereddening();
    void CheckBox10Click();
    void refreshstarfield();
    void Beenden1Click();
    void Inhalt1Click();
    void Info1Click();
    void Homepage1Click();
    void Button1Click();
    void Button8Click();
    void Button13Click();

    // Johnson tab.
    void Button2Click();
    void RadioGroup5Click();
    void RadioGroup6Click();
    void Button15Click();

    // Geneva tab.
    void Button7Click();
    void Button9Click();

    // Catalogue tools and the BRITE folder.
    void Button5Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void BriteFolderButtonClick();

    // The name filters of the Input File dialogs (star files and tables first).
    static QStringList inputfilefilters();

    // Diagrams.
    void showstardiagram();
    void showlastrundiagrams();
    void openresultfileClick();
    void showcataloguediagrams(const QString& file);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* makeedit(int number, QWidget* parent);
    QPlainTextEdit* makememo(int number, QWidget* parent);
    QWidget* buildstromgrentab();
    QWidget* buildstromgreninteractive();
    QWidget* buildstromgrenfile();
    QWidget* buildstromgrensettings();
    QWidget* buildjohnsontab();
    QWidget* buildgenevatab();
    void buildmenu();
    void connecthandlers();
    void builddiagrammenu();
    void connectdiagrams();
    void noteresultfile(const QLineEdit* outputbox);
    void loadbanner();
    void chooseinputfile(QLineEdit* inputbox, QLineEdit* outputbox);
    // Opens a file run's input when it is a table and says its column mapping in the
    // page's Messages box; when the table's column names do not give every quantity
    // needed, the column dialog lets the user choose them. False (the reason said and
    // shown) when it cannot be read or the dialog is cancelled. A gzip-compressed star file
    // goes to star, uncompressed, for the run to read.
    bool opentableinput(const std::string& input, quorvel::tablesystem system, runprogress& display,
                        std::unique_ptr<quorvel::tablereader>& reader,
                        quorvel::starfileinput& star);
    // The writer of a file run's result table when the output's extension names one
    // (.fits, .vot, .xml, .tsv, .ecsv); nullptr for a comma-separated result. The run opens
    // the output, whole or not at all, and refuses the input or a busy output.
    static std::unique_ptr<quorvel::tablewriter> tableoutput(
        const std::string& output, quorvel::tablesystem system,
        const quorvel::tablesettings& settings);
    // A result table made from an input table carries the input's other columns (RA, Dec,
    // catalogue IDs, ...), as the command line's default --keep-columns all does; the
    // columns kept are said in the Messages box. Nothing for a star file or a CSV result.
    static void keepinputcolumns(quorvel::tablereader* reader, const quorvel::tablewriter* writer,
                                 runprogress& display);
    void openinbrowser(const QUrl& url);
    void message(QMessageBox::Icon icon, const QString& title, const QString& text);
    // The reduction settings as the Strömgren pages hold them.
    quorvel::reductionsettings readsettings() const;

    // The Johnson Interactive Input page: its boxes, its two groups, which colour boxes
    // are shown, and a calculation's results shown on it.
    QLineEdit* ubvcolourbox(int colour) const;
    quorvel::ubvinput ubvpageinput() const;
    quorvel::ubvsettings ubvpagesettings() const;
    void showubvboxes(const quorvel::ubvboxes& shown);
    void showubvresult(const quorvel::ubvresult& result);

    // Runs one catalogue tool: its summary lines go to Memo3 (emptied first, its page
    // brought to the front), a failure to a message box; a run declined at the question
    // says so in Memo3.
    struct tooloutcome {
        bool ok = false;
        bool declined = false;
        std::string error;
    };
    void runcatalogtool(const std::function<tooloutcome(const quorvel::toolmessages&)>& tool);
    // The question a catalogue tool asks before it changes files that exist, naming them.
    quorvel::toolconfirm toolquestion(const QString& tool);
    bool question(const QString& title, const QString& text);

    formsetup setup_;
};
