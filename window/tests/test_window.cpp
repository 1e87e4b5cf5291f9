// Tests of the main window TForm1, driven through its real controls on the offscreen
// platform: start-up state, the stored input errors, Clear, the settings check boxes,
// the Johnson colour boxes, the banner, the menu and the input-file dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <vector>

#include "QuorvelkestGUI.h"
#include "appinfo.h"
#include "radiogroup.h"
#include "tools/catalogtools.h"
#include "windowfixture.h"

namespace {

class WindowStartup : public WindowFixture {};
class WindowBanner : public WindowFixture {};
class WindowErrorBoxes : public WindowFixture {};
class WindowClear : public WindowFixture {};
class WindowSettings : public WindowFixture {};
class WindowJohnsonColours : public WindowFixture {};
class WindowMenu : public WindowFixture {};
class WindowInputFile : public WindowFixture {};

QString caption(const QObject* control) {
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    if (auto* action = qobject_cast<const QAction*>(control)) return action->text();
    if (auto* menu = qobject_cast<const QMenu*>(control)) return menu->title();
    return QStringLiteral("<no caption>");
}

QStringList itemtexts(const RadioGroup* group) {
    QStringList texts;
    for (int i = 0; i < group->count(); ++i) texts << group->itemtext(i);
    return texts;
}

}  // namespace

TEST_F(WindowStartup, StartsWithEmptyBoxesAndTheDefaultChoices) {
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quorvel Kest - V1.6b"));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the window has a fixed size";
    EXPECT_FALSE(form->Image2->pixmap().isNull()) << "banner from the data folder";

    for (int n = 1; n <= 71; ++n) {
        auto* box = form->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n));
        ASSERT_NE(box, nullptr) << "Edit" << n;
        EXPECT_EQ(box, form->editboxes[static_cast<std::size_t>(n)]);
        EXPECT_TRUE(box->text().isEmpty()) << "Edit" << n;
        EXPECT_TRUE(box->isEnabled()) << "Edit" << n;
        EXPECT_FALSE(box->isReadOnly()) << "Edit" << n;
    }
    for (const QPushButton* button : form->centralWidget()->findChildren<QPushButton*>()) {
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    }
    EXPECT_EQ(form->BriteFolder->text(), QDir::toNativeSeparators(QString::fromStdU16String(
                                             quorvel::defaultbritefolder().u16string())));
    for (int n = 1; n <= 6; ++n) {
        auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("Memo%1").arg(n));
        ASSERT_NE(memo, nullptr) << "Memo" << n;
        EXPECT_TRUE(memo->toPlainText().isEmpty()) << "Memo" << n;
        if (n <= 4) {
            EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << "Memo" << n;
            EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << "Memo" << n;
        }
    }
    for (int n = 1; n <= 10; ++n) {
        auto* box = form->findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(n));
        ASSERT_NE(box, nullptr) << "CheckBox" << n;
        EXPECT_FALSE(box->isChecked()) << "CheckBox" << n;
        EXPECT_TRUE(box->isEnabled()) << "CheckBox" << n;
    }

    struct groupcase {
        const char* name;
        QStringList items;
        int selected;
    };
    const QStringList johnson = {"Bessel 1998", "Ramirez 2005)"};
    const groupcase groups[] = {
        {"RadioGroup1",
         {"Quorvel OLD(Moon 1985)", "uvbybeta (Napiwotzki 1995)", "Balona 1994", "Ribas 1997",
          "Castelli 1997"},
         1},
        {"RadioGroup2", {"Quorvel OLD", "Domingo 1999"}, 1},
        {"RadioGroup3", {"Quorvel OLD", "Nissen 1989"}, 1},
        {"RadioGroup4", {"-1", "0", "1"}, 1},
        {"RadioGroup5", johnson, 1},
        {"RadioGroup6", {"Dwarf", "Giant"}, 0},
        {"RadioGroup7", johnson, 1},
    };
    for (const groupcase& g : groups) {
        auto* group = form->findChild<RadioGroup*>(QString::fromLatin1(g.name));
        ASSERT_NE(group, nullptr) << g.name;
        EXPECT_EQ(itemtexts(group), g.items) << g.name;
        EXPECT_EQ(group->itemindex(), g.selected) << g.name;
    }

    EXPECT_TRUE(form->currentstar.deredden);
    EXPECT_FALSE(form->currentstar.endoffile);
    // Empty error boxes: every stored error is unknown (9999), not 0.
    const std::array<float, 5> unknown = {quorvel::novalue, quorvel::novalue, quorvel::novalue,
                                          quorvel::novalue, quorvel::novalue};
    EXPECT_EQ(form->inputerrors, unknown);
}

TEST_F(WindowStartup, ControlsCarryTheirNamesAndCaptions) {
    struct captioncase {
        const char* name;
        const char* caption;
    };
    const captioncase cases[] = {
        {"Button3", "Clear"},
        {"calculate", "Calculate"},
        {"Button5", "killdouble"},
        {"Button10", "zusammen"},
        {"Button11", "Brite HD"},
        {"Button12", "BriteSimbad"},
        {"Button1", "Input File"},
        {"process", "Process"},
        {"GroupBox1", "Temperature - Logg"},
        {"CheckBox3", "Balona 1994"},
        {"CheckBox4", "Ribas 1997"},
        {"CheckBox7", "Castelli 1997"},
        {"CheckBox9", "Best-Choice"},
        {"CheckBox1", "Quorvel (Moon 1985)"},
        {"CheckBox2", "uvbybeta (Napiwotzki 1997)"},
        {"CheckBox5", "Error Calculation"},
        {"CheckBox8", "do not deredden colors"},
        {"CheckBox6", "use input SPTyp"},
        {"CheckBox10", "use Teff for region recheck"},
        {"RadioGroup1", "Calibration"},
        {"RadioGroup2", "Dereddening MS A3-F0"},
        {"RadioGroup3", "Dereddening MSF0-G2"},
        {"RadioGroup4", "Fe/H"},
        {"RadioGroup5", "Calibration"},
        {"RadioGroup6", "Star"},
        {"RadioGroup7", "Calibration"},
        {"Button2", "Calculate"},
        {"Button4", "Clear"},
        {"Button13", "Input File"},
        {"Button15", "Process"},
        {"Button6", "Clear"},
        {"Button7", "Calculate"},
        {"Button8", "Input File"},
        {"Button9", "Process"},
        {"BriteFolderButton", "..."},
        {"Datei1", "&File"},
        {"Beenden1", "&Quit"},
        {"Hilfe1", "&Help"},
        {"Inhalt1", "&Manual"},
        {"Info1", "A&bout..."},
        {"Homepage1", "Homepage"},
    };
    for (const captioncase& c : cases) {
        const QObject* control = form->findChild<QObject*>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(caption(control), QString::fromUtf8(c.caption)) << c.name;
    }

    struct tabcase {
        QTabWidget* pages;
        QStringList captions;
    };
    const QStringList twopages = {"   Interactive Input   ", "   File Processing   "};
    const tabcase tabs[] = {
        {form->PageControl2, {"   Strömgren   ", "   Johnson   ", "   Geneva   "}},
        {form->PageControl1,
         {"   Interactive Input   ", "   File Processing   ", "   Calibration Settings   "}},
        {form->PageControl4, twopages},
        {form->PageControl3, twopages},
    };
    for (const tabcase& t : tabs) {
        QStringList captions;
        for (int i = 0; i < t.pages->count(); ++i) captions << t.pages->tabText(i);
        EXPECT_EQ(captions, t.captions) << t.pages->objectName().toStdString();
    }
}

TEST_F(WindowBanner, AMissingOrUnreadableBannerIsReportedAndStartUpCompletes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString unreadable = folder.filePath(QStringLiteral("logo.bmp"));
    QFile file(unreadable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a bitmap");
    file.close();

    struct bannercase {
        QString bannerfile;
        QStringList mentions;  // texts the message must contain
    };
    const bannercase cases[] = {
        {QStringLiteral("no-such-banner.bmp"),
         {QStringLiteral("\"no-such-banner.bmp\" not found"), QDir::currentPath(),
          QCoreApplication::applicationDirPath() + QStringLiteral("/data")}},
        {unreadable, {QStringLiteral("\"logo.bmp\" could not be read"), folder.path()}},
    };
    for (const bannercase& c : cases) {
        messages.clear();
        const std::unique_ptr<TForm1> started = makeform(c.bannerfile);
        ASSERT_EQ(messages.size(), 1u) << c.bannerfile.toStdString();
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        for (const QString& mention : c.mentions) {
            EXPECT_TRUE(messages[0].text.contains(mention))
                << messages[0].text.toStdString() << " lacks " << mention.toStdString();
        }
        EXPECT_TRUE(started->Image2->pixmap().isNull());
        // The rest of the start-up still ran.
        EXPECT_EQ(started->RadioGroup1->itemindex(), 1);
        EXPECT_EQ(started->RadioGroup4->itemindex(), 1);
        EXPECT_FALSE(started->BriteFolder->text().isEmpty());
    }
}

TEST_F(WindowErrorBoxes, ATypedErrorIsStoredOnKeyReleaseAndSetTextIsNot) {
    QLineEdit* boxes[] = {form->Edit22, form->Edit23, form->Edit24, form->Edit25, form->Edit26};
    const char* typed[] = {"0.01", "0.02", "0.003", "-4e-3", "0.005"};
    for (int i = 0; i < 5; ++i) QTest::keyClicks(boxes[i], QString::fromLatin1(typed[i]));
    const std::array<float, 5> stored = {0.01f, 0.02f, 0.003f, -0.004f, 0.005f};
    EXPECT_EQ(form->inputerrors, stored);

    // Text put into the boxes without a key being released (pasted with the mouse, set by
    // the program) is not taken.
    for (QLineEdit* box : boxes) box->setText(QStringLiteral("0.5"));
    EXPECT_EQ(form->inputerrors, stored);

    // Any key released afterwards takes the box as it now is.
    QTest::keyClick(form->Edit22, Qt::Key_Shift);
    EXPECT_EQ(form->inputerrors[0], 0.5f);

    // A text that is not a number stores an unknown error (9999), never 0.
    QTest::keyClicks(form->Edit23, QStringLiteral("x"));
    EXPECT_EQ(form->Edit23->text(), QStringLiteral("0.5x"));
    EXPECT_EQ(form->inputerrors[1], quorvel::novalue);
}

TEST_F(WindowErrorBoxes, ClearEmptiesTheErrorBoxesButKeepsTheStoredErrors) {
    QTest::keyClicks(form->Edit22, QStringLiteral("0.01"));
    QTest::keyClicks(form->Edit26, QStringLiteral("0.005"));
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    EXPECT_TRUE(form->Edit22->text().isEmpty());
    EXPECT_TRUE(form->Edit26->text().isEmpty());
    const std::array<float, 5> stored = {0.01f, quorvel::novalue, quorvel::novalue,
                                         quorvel::novalue, 0.005f};
    EXPECT_EQ(form->inputerrors, stored);
}

TEST_F(WindowClear, EachClearButtonEmptiesEveryBoxOnEveryTab) {
    for (QPushButton* clear : {form->Button3, form->Button4, form->Button6}) {
        SCOPED_TRACE(clear->objectName().toStdString());
        form->RadioGroup5->setitemindex(0);
        QTest::keyClicks(form->Edit33, QStringLiteral("0.65"));
        ASSERT_TRUE(form->Edit61->isHidden());
        for (QLineEdit* box : form->editboxes) {
            if (box) box->setText(QStringLiteral("1.25"));
        }
        form->BriteFolder->setText(QStringLiteral("1.25"));
        for (QPlainTextEdit* memo : form->memos) {
            if (memo) memo->appendPlainText(QStringLiteral("Done "));
        }
        QTest::keyClicks(form->Edit24, QStringLiteral("7"));  // stores m1 error 1.257

        clear->click();

        for (int n = 1; n <= 71; ++n) {
            EXPECT_TRUE(form->editboxes[static_cast<std::size_t>(n)]->text().isEmpty())
                << "Edit" << n;
        }
        for (int n = 1; n <= 6; ++n) {
            EXPECT_TRUE(form->memos[static_cast<std::size_t>(n)]->toPlainText().isEmpty())
                << "Memo" << n;
        }
        for (QLineEdit* colour : {form->Edit33, form->Edit61, form->Edit62}) {
            EXPECT_FALSE(colour->isHidden()) << colour->objectName().toStdString();
        }
        EXPECT_EQ(form->inputerrors[2], 1.257f);
        EXPECT_EQ(form->BriteFolder->text(), QStringLiteral("1.25")) << "a setting, not a box";
    }
}

TEST_F(WindowSettings, TeffRecheckTicksAndLocksUseInputSptype) {
    showpage(form->PageControl1, form->TabSheet3);
    clickbox(form->CheckBox10);
    EXPECT_TRUE(form->CheckBox6->isChecked());
    EXPECT_FALSE(form->CheckBox6->isEnabled());

    clickbox(form->CheckBox10);
    EXPECT_TRUE(form->CheckBox6->isChecked()) << "unticking leaves the tick";
    EXPECT_TRUE(form->CheckBox6->isEnabled());

    clickbox(form->CheckBox6);
    EXPECT_FALSE(form->CheckBox6->isChecked());
    clickbox(form->CheckBox10);
    EXPECT_TRUE(form->CheckBox6->isChecked());
    EXPECT_FALSE(form->CheckBox6->isEnabled());
}

TEST_F(WindowSettings, DoNotDereddenSetsTheStarFlag) {
    showpage(form->PageControl1, form->TabSheet3);
    clickbox(form->CheckBox8);
    EXPECT_FALSE(form->currentstar.deredden);
    clickbox(form->CheckBox8);
    EXPECT_TRUE(form->currentstar.deredden);
}

TEST_F(WindowJohnsonColours, WithBesselOneOfBvViVkIsShownWhileItHoldsText) {
    showpage(form->PageControl2, form->TabSheet5);
    form->RadioGroup5->setitemindex(0);
    QLineEdit* const colours[] = {form->Edit33, form->Edit61, form->Edit62};
    for (QLineEdit* typed : colours) {
        SCOPED_TRACE(typed->objectName().toStdString());
        QTest::keyClicks(typed, QStringLiteral("1.2"));
        for (QLineEdit* box : colours) EXPECT_EQ(box->isHidden(), box != typed);
        erasebytyping(typed);
        for (QLineEdit* box : colours) EXPECT_FALSE(box->isHidden());
    }
    // The other colour boxes are never hidden.
    QTest::keyClicks(form->Edit37, QStringLiteral("0.5"));
    for (QLineEdit* box : colours) EXPECT_FALSE(box->isHidden());
}

TEST_F(WindowJohnsonColours, WithRamirezTypingHidesNothing) {
    showpage(form->PageControl2, form->TabSheet5);
    ASSERT_EQ(form->RadioGroup5->itemtext(form->RadioGroup5->itemindex()),
              QStringLiteral("Ramirez 2005)"));
    QLineEdit* const colours[] = {form->Edit33, form->Edit61, form->Edit62};
    for (QLineEdit* typed : colours) QTest::keyClicks(typed, QStringLiteral("1.2"));
    for (QLineEdit* box : colours) EXPECT_FALSE(box->isHidden());
}

// Receives the addresses that the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    std::vector<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

TEST_F(WindowMenu, ManualAndHomepageOpenInTheBrowser) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");

    // The test runs in an empty folder: the manual comes from the data folder.
    form->Inhalt1->trigger();
    // A manual in the current folder comes first.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Manual")));
    QFile own(folder.filePath(QStringLiteral("Manual/quorvelkest.htm")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    form->Inhalt1->trigger();
    QDir::setCurrent(previous);

    form->Homepage1->trigger();

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(catcher.opened.size(), 3u);
    const QString shipped = catcher.opened[0].toLocalFile();
    EXPECT_EQ(QFileInfo(shipped).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/data/Manual/quorvelkest.htm"))
                  .canonicalFilePath());
    EXPECT_EQ(QFileInfo(catcher.opened[1].toLocalFile()).canonicalFilePath(),
              QFileInfo(own).canonicalFilePath());
    EXPECT_EQ(catcher.opened[2], QUrl(QString::fromUtf8(appinfo::homepage)));
    EXPECT_EQ(catcher.opened[2].scheme(), QStringLiteral("https"));
}

TEST_F(WindowMenu, AboutShowsTheInfoBox) {
    form->Info1->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(messages[0].title, QStringLiteral("Info"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Quorvel Kest Version 1.6b\n\n") +
                                    QString::fromUtf8(appinfo::contact));
}

TEST_F(WindowMenu, QuitClosesTheWindow) {
    ASSERT_TRUE(form->isVisible());
    form->Beenden1->trigger();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WindowInputFile, InputFileFillsTheFileBoxesAndKeepsTheCurrentFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString starfile = folder.filePath(QStringLiteral("stars.csv"));
    QFile file(starfile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString nativefile = QDir::toNativeSeparators(QFileInfo(starfile).absoluteFilePath());
    const QString nativefolder = QDir::toNativeSeparators(folder.path()) + QDir::separator();
    form->OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);

    struct buttoncase {
        QPushButton* button;
        QLineEdit* input;
        QLineEdit* output;
    };
    const buttoncase buttons[] = {{form->Button1, form->Edit11, form->Edit12},
                                  {form->Button8, form->Edit55, form->Edit56},
                                  {form->Button13, form->Edit69, form->Edit70}};
    struct pickcase {
        const char* what;
        bool fromitsfolder;  // the current folder is the file's folder
        bool accept;
        QString input;
        QString output;
    };
    const pickcase picks[] = {
        {"file in another folder", false, true, nativefile, nativefolder},
        {"file in the current folder", true, true, nativefile, QStringLiteral("kept")},
        {"dialog cancelled", false, false, QStringLiteral("old"), QStringLiteral("kept")},
    };
    const QString start = QDir::currentPath();
    for (const buttoncase& b : buttons) {
        for (const pickcase& p : picks) {
            SCOPED_TRACE(b.button->objectName().toStdString() + ": " + p.what);
            b.input->setText(QStringLiteral("old"));
            b.output->setText(QStringLiteral("kept"));
            const QString current = p.fromitsfolder ? folder.path() : start;
            QDir::setCurrent(current);
            QStringList filters;
            QTimer::singleShot(0, form.get(), [&] {
                filters = form->OpenDialog1->nameFilters();
                if (p.accept) {
                    form->OpenDialog1->selectFile(starfile);
                    static_cast<QDialog*>(form->OpenDialog1)
                        ->accept();  // QFileDialog checks the file
                } else {
                    form->OpenDialog1->reject();
                }
            });
            b.button->click();
            EXPECT_EQ(filters, TForm1::inputfilefilters());
            EXPECT_TRUE(filters.contains(QStringLiteral("comma separated (*.csv *.csv.gz)")));
            EXPECT_EQ(b.input->text(), p.input);
            EXPECT_EQ(b.output->text(), p.output);
            EXPECT_EQ(QDir::currentPath(), current);
            QDir::setCurrent(start);
        }
    }
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

#include "test_window.moc"

namespace {

class WindowCalculate : public WindowFixture {
  protected:
    void typeinto(QLineEdit* box, const char* text) {
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(text));
    }
    void enterstar(const char* v, const char* by, const char* m1, const char* c1, const char* hb,
                   const char* sptype = "") {
        typeinto(form->Edit3, v);
        typeinto(form->Edit2, by);
        typeinto(form->Edit4, m1);
        typeinto(form->Edit5, c1);
        typeinto(form->Edit6, hb);
        typeinto(form->Edit1, sptype);
    }
    QStringList memo(const QPlainTextEdit* m) { return m->toPlainText().split(QLatin1Char('\n')); }
};

class WindowProcess : public WindowFixture {};

}  // namespace

TEST_F(WindowCalculate, OneStarOfEachMainSequenceRegion) {
    showpage(form->PageControl1, form->TabSheet1);
    struct {
        const char *v, *by, *m1, *c1, *hb;
        const char* regionline;
        const char* type;  // first letter of the estimated type
    } stars[] = {
        {"6.12", "-0.05", "0.09", "0.50", "2.72", "Dereddening: MS B0-A0", "B"},
        {"5.00", "0.004", "0.157", "1.089", "2.903", "Dereddening: MS B0-A0", "A"},
        {"5.80", "0.08", "0.20", "0.95", "2.84", "Dereddening: MS A3-F0", "A"},
        {"7.40", "0.29", "0.16", "0.45", "2.66", "Dereddening: MS F0-G2", "F"},
        {"8.20", "0.41", "0.22", "0.35", "2.59", "Dereddening: MS G2-", "G"},
    };
    for (const auto& s : stars) {
        enterstar(s.v, s.by, s.m1, s.c1, s.hb);
        QTest::mouseClick(form->calculate, Qt::LeftButton);
        const QStringList lines = memo(form->Memo1);
        ASSERT_GE(lines.size(), 5) << form->Memo1->toPlainText().toStdString();
        EXPECT_EQ(lines.front(), QStringLiteral("Working..."));
        EXPECT_TRUE(lines.contains(QString::fromLatin1(s.regionline))) << s.regionline;
        EXPECT_EQ(lines.back(), QStringLiteral("Done "));
        EXPECT_FALSE(form->Edit7->text().isEmpty()) << "Teff";
        EXPECT_NE(form->Edit7->text().trimmed(), QStringLiteral("9999")) << s.regionline;
        EXPECT_EQ(form->Edit19->text(), QStringLiteral("NA")) << "no stored errors: unknown";
        EXPECT_TRUE(form->Edit27->text().startsWith(QStringLiteral("MS ") + QLatin1String(s.type)))
            << form->Edit27->text().toStdString();
    }
    // The F5 dwarf in detail: unreddened, (b-y)0 = (b-y).
    enterstar("7.40", "0.29", "0.16", "0.45", "2.66");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_EQ(form->Edit10->text(), QStringLiteral("0.290"));
    EXPECT_EQ(form->Edit9->text(), QStringLiteral("0.0000"));
    EXPECT_EQ(form->Edit7->text(), QStringLiteral("6500"));
}

TEST_F(WindowCalculate, EmptyHbetaWithASpectralTypeAndMissingIndices) {
    showpage(form->PageControl1, form->TabSheet1);
    enterstar("5.8", "0.08", "0.2", "0.95", "", "A5");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_TRUE(memo(form->Memo1).contains(QStringLiteral("Hbeta estimated from spectral type; ")));
    EXPECT_EQ(form->Edit6->text(), QStringLiteral("2.864"));

    // A missing index stops with its message; the result boxes are emptied, so that no
    // result of the star before stands beside the new inputs.
    ASSERT_FALSE(form->Edit7->text().isEmpty());
    enterstar("5.8", "", "0.2", "0.95", "2.8");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_EQ(memo(form->Memo1),
              (QStringList{QStringLiteral("Working..."), QStringLiteral("no b-y given")}));
    for (QLineEdit* box :
         {form->Edit7, form->Edit8, form->Edit9, form->Edit10, form->Edit14, form->Edit15,
          form->Edit16, form->Edit17, form->Edit18, form->Edit19, form->Edit20, form->Edit21,
          form->Edit27, form->Edit28, form->Edit29, form->Edit30}) {
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    }
    EXPECT_EQ(form->Edit2->text(), QString()) << "the inputs stay as typed";
    EXPECT_EQ(form->Edit3->text(), QStringLiteral("5.8"));
    // A box that holds a text that is not a number: the message says what it holds.
    enterstar("7,4", "0.08", "0.2", "0.95", "2.8");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_EQ(memo(form->Memo1),
              (QStringList{QStringLiteral("Working..."), QStringLiteral("no V given"),
                           QStringLiteral("V '7,4' is not a number")}));

    // Neither Hbeta nor a type: only the limits message, and empty results.
    enterstar("7.40", "0.29", "0.16", "0.45", "2.66");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    ASSERT_FALSE(form->Edit7->text().isEmpty());
    enterstar("5.8", "0.08", "0.2", "0.95", "");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_EQ(memo(form->Memo1),
              (QStringList{QStringLiteral("input value out of reasonable limits; "),
                           QStringLiteral("H\u03b2 missing and no spectral type to estimate it")}));
    enterstar("5.8", "0.08", "1.7", "0.95", "2.8");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_EQ(memo(form->Memo1),
              (QStringList{QStringLiteral("input value out of reasonable limits; "),
                           QStringLiteral("m1 = 1.7 is outside \u22121.2\u20261.6")}));
    EXPECT_TRUE(form->Edit7->text().isEmpty());
    EXPECT_TRUE(form->Edit9->text().isEmpty());
}

// A result with no value shows "NA", never the marker 9999: Ribas 1997 ends before an F5
// dwarf, and errors of empty error boxes are unknown.
TEST_F(WindowCalculate, NoValueShowsNA) {
    showpage(form->PageControl1, form->TabSheet1);
    form->RadioGroup1->setitemindex(quorvel::calribas);
    enterstar("7.40", "0.29", "0.16", "0.45", "2.66");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_EQ(memo(form->Memo1).back(), QStringLiteral("Done "));
    EXPECT_EQ(form->Edit7->text(), QStringLiteral("NA")) << "Teff";
    EXPECT_EQ(form->Edit8->text(), QStringLiteral("NA")) << "log g";
    // Errors: unknown (the error boxes are empty). The adopted E(b-y) of this unreddened
    // star is 0 whatever its indices, so its error (Edit29) is 0.
    for (QLineEdit* box : {form->Edit19, form->Edit20, form->Edit21, form->Edit30}) {
        EXPECT_EQ(box->text(), QStringLiteral("NA")) << box->objectName().toStdString();
    }
    EXPECT_EQ(form->Edit29->text(), QStringLiteral("0.0000"));
    for (QLineEdit* box : form->editboxes) {
        if (!box) continue;
        EXPECT_FALSE(box->text().contains(QStringLiteral("9999")))
            << box->objectName().toStdString();
    }
    // The dereddening does not depend on the calibration: its boxes hold numbers.
    EXPECT_EQ(form->Edit10->text(), QStringLiteral("0.290"));
}

// What made each value: a G2-and-later dwarf under Moon 1985, Balona 1994 and Ribas 1997,
// none of which serves region 5, shows the Teff of the G-dwarf dereddening, and the page
// says so; uvbybeta serves the region and shows its own. A Balona 1994 temperature far
// outside every star (1725 K) is no value, and so is the bolometric correction made from it.
TEST_F(WindowCalculate, ThePageSaysWhatMadeTheTeff) {
    showpage(form->PageControl1, form->TabSheet1);
    const struct {
        int item;
        const char* name;
    } items[] = {{quorvel::calmoon, "Moon 1985"},
                 {quorvel::calbalona, "Balona 1994"},
                 {quorvel::calribas, "Ribas 1997"}};
    QString teff;
    for (const auto& it : items) {
        form->RadioGroup1->setitemindex(it.item);
        enterstar("5.50", "0.400", "0.225", "0.335", "2.600");
        QTest::mouseClick(form->calculate, Qt::LeftButton);
        const QString line =
            QStringLiteral("Teff and log g are those of the MS G2- dereddening (Olsen 1984): ") +
            QLatin1String(it.name) + QStringLiteral(" does not serve this region");
        EXPECT_TRUE(memo(form->Memo1).contains(line)) << form->Memo1->toPlainText().toStdString();
        if (teff.isEmpty()) teff = form->Edit7->text();
        EXPECT_EQ(form->Edit7->text(), teff) << it.name;
    }
    form->RadioGroup1->setitemindex(quorvel::caluvbybeta);
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_FALSE(form->Memo1->toPlainText().contains(QStringLiteral("does not serve")));
    EXPECT_NE(form->Edit7->text(), teff);

    form->RadioGroup1->setitemindex(quorvel::calbalona);
    enterstar("4.476", "0.6717", "-0.8508", "1.0765", "2.5321");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_TRUE(memo(form->Memo1)
                    .contains(QStringLiteral(
                        "Balona 1994: Teff = 1725 K outside the physical bounds 2500 to 60000 K "
                        "-> no value")))
        << form->Memo1->toPlainText().toStdString();
    EXPECT_EQ(form->Edit7->text(), QStringLiteral("NA"));
    EXPECT_EQ(form->Edit28->text(), QStringLiteral("NA")) << "bol.cor.";
}

// A table in the current folder is used instead of the bundled one, and each calculation
// and file run names it in its Messages box.
TEST_F(WindowCalculate, TableFromTheCurrentFolderIsNamedInTheMessages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bundled =
        QCoreApplication::applicationDirPath() + QStringLiteral("/data/crawford1975.cal");
    ASSERT_TRUE(QFile::copy(bundled, dir.filePath(QStringLiteral("crawford1975.cal"))));
    const QString oldfolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString notice =
        QStringLiteral("Data file \"crawford1975.cal\" taken from the current folder (") +
        QDir(dir.path()).canonicalPath() + QStringLiteral("/crawford1975.cal), not the bundled ") +
        QFileInfo(bundled).absoluteFilePath();

    showpage(form->PageControl1, form->TabSheet1);
    for (int run = 0; run < 2; ++run) {
        enterstar("7.40", "0.29", "0.16", "0.45", "2.66");
        QTest::mouseClick(form->calculate, Qt::LeftButton);
        EXPECT_EQ(memo(form->Memo1).count(notice), 1) << form->Memo1->toPlainText().toStdString();
        EXPECT_EQ(form->Edit7->text(), QStringLiteral("6500")) << "the copy holds the same rows";
    }
    showpage(form->PageControl1, form->TabSheet2);
    form->Edit11->setText(QStringLiteral(QK_CLI_FIXTURES "/stars.csv"));
    form->Edit12->setText(dir.filePath(QStringLiteral("out.csv")));
    clickbox(form->CheckBox2);
    QTest::mouseClick(form->process, Qt::LeftButton);
    EXPECT_EQ(memo(form->Memo3).count(notice), 1) << form->Memo3->toPlainText().toStdString();
    QDir::setCurrent(oldfolder);
}

TEST_F(WindowCalculate, StoredErrorsReachTheResultErrors) {
    showpage(form->PageControl1, form->TabSheet1);
    QTest::keyClicks(form->Edit22, QStringLiteral("0.1"));  // e(V), stored on key release
    for (QLineEdit* box : {form->Edit23, form->Edit24, form->Edit25, form->Edit26})
        QTest::keyClicks(box, QStringLiteral("0"));
    enterstar("7.40", "0.29", "0.16", "0.45", "2.66");
    typeinto(form->Edit31, "15.6");  // a parallax: Mv follows V one to one
    typeinto(form->Edit75, "0.1");   // ... with an error below 10 % of it
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_EQ(form->Edit30->text(), QStringLiteral("0.10"));
    EXPECT_EQ(form->Edit19->text().trimmed(), QStringLiteral("0"));
}

// The box of the parallax error (Edit75, beside the parallax): the parallax replaces Mv
// and r0 only with an error below 10 % of it. An empty or unreadable error box leaves the
// Mv of the star's relation and a message that the parallax was not used; a negative
// error is refused.
TEST_F(WindowCalculate, TheParallaxIsUsedOnlyWithItsError) {
    showpage(form->PageControl1, form->TabSheet1);
    ASSERT_EQ(form->findChild<QLineEdit*>(QStringLiteral("Edit75")), form->Edit75);
    EXPECT_TRUE(form->Edit75->isVisibleTo(form->TabSheet1));
    const QString warning =
        QStringLiteral("parallax without a known error -> not used for Mv and r0; ");
    enterstar("7.40", "0.29", "0.16", "0.45", "2.66");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    const QString mv = form->Edit14->text(), r0 = form->Edit15->text();
    ASSERT_FALSE(mv.isEmpty());
    EXPECT_FALSE(memo(form->Memo1).contains(warning));

    typeinto(form->Edit31, "1");  // 1 mas would make this F5 dwarf Mv = -2.6
    for (const char* error : {"", "abc"}) {
        typeinto(form->Edit75, error);
        QTest::mouseClick(form->calculate, Qt::LeftButton);
        EXPECT_EQ(form->Edit14->text(), mv) << error;
        EXPECT_EQ(form->Edit15->text(), r0) << error;
        EXPECT_TRUE(memo(form->Memo1).contains(warning)) << error;
    }
    typeinto(form->Edit31, "15.6");
    typeinto(form->Edit75, "0.1");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_EQ(form->Edit15->text().trimmed(), QStringLiteral("64"));
    EXPECT_FALSE(memo(form->Memo1).contains(warning));

    typeinto(form->Edit75, "-0.1");
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_EQ(
        memo(form->Memo1),
        QStringList{QStringLiteral("error of parallax -0.1 is negative (an error is 0 or more)")});
    EXPECT_TRUE(form->Edit14->text().isEmpty());
    EXPECT_TRUE(form->Edit15->text().isEmpty());
    typeinto(form->Edit75, "0.1");
    form->Edit23->clear();
    QTest::keyClicks(form->Edit23, QStringLiteral("-0.01"));  // e(b-y), stored on key release
    QTest::mouseClick(form->calculate, Qt::LeftButton);
    EXPECT_EQ(
        memo(form->Memo1),
        QStringList{QStringLiteral("error of b-y -0.01 is negative (an error is 0 or more)")});
}

TEST_F(WindowProcess, ARunFillsTheFileCounterBarAndMessages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("in.csv"));
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "Name,V,e(V),b-y,e(b-y),m1,e(m1),c1,e(c1),Hb,e(Hb),SpT,plx,eplx,vsini\n"
            "F5,7.4,0.01,0.29,0.005,0.16,0.005,0.45,0.007,2.66,0.005,F5V,0,0,15\n"
            "# a comment\n"
            "G2,8.2,0.01,0.41,0.005,0.22,0.005,0.35,0.007,2.59,0.005,G2V,0,0,2\n");
    }
    showpage(form->PageControl1, form->TabSheet2);
    form->Edit11->setText(in);
    form->Edit12->setText(out);
    clickbox(form->CheckBox2);
    QTest::mouseClick(form->process, Qt::LeftButton);
    EXPECT_EQ(form->Memo3->toPlainText(),
              QStringLiteral("Working...\nDone\n2 stars reduced, 0 with warnings, 0 without any "
                             "Teff"));
    EXPECT_EQ(form->Edit13->text(), QStringLiteral("2"))
        << "the record number shown before the last star";
    EXPECT_EQ(form->ProgressBar1->maximum(), 3);
    EXPECT_EQ(form->ProgressBar1->value(), 3);
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = result.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);  // header, two stars, nothing after the last CR LF
    EXPECT_TRUE(lines[0].endsWith("Napiwotzki1997 Teff,e(Teff),Napiwotzki1997 logg,e(logg),,\r"));
    EXPECT_EQ(lines[1].count(','), lines[0].count(',')) << "as many fields as the header";
    EXPECT_TRUE(lines[1].startsWith("F5,"));
    EXPECT_TRUE(lines[2].startsWith("G2,"));

    // Without a ticked group the run stops at the first star.
    clickbox(form->CheckBox2);
    QTest::mouseClick(form->process, Qt::LeftButton);
    EXPECT_EQ(form->Memo3->toPlainText(), QStringLiteral("Working...\nno calibration!!!"));

    // An output that cannot be written: a message box naming the file.
    clickbox(form->CheckBox2);
    form->Edit12->setText(dir.filePath(QStringLiteral("missing-folder/out.csv")));
    QTest::mouseClick(form->process, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("missing-folder")));

    // File-name checks.
    form->Edit11->clear();
    QTest::mouseClick(form->process, Qt::LeftButton);
    EXPECT_EQ(form->Memo3->toPlainText(), QStringLiteral("No input filename!"));
}
