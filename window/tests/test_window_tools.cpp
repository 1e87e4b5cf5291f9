// The catalogue tool buttons below the Strömgren pages, each on a small list in a
// temporary folder, and the BRITE folder they work in.
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <map>

#include "windowfixture.h"

namespace {

class WindowCatalogTools : public WindowFixture {
  protected:
    // The window of the fixture, whose questions are recorded and answered `answer`.
    void SetUp() override {
        formsetup setup;
        setup.showmessage = [this](QMessageBox::Icon icon, const QString& title,
                                   const QString& text) {
            messages.push_back({icon, title, text});
        };
        setup.askquestion = [this](const QString&, const QString& text) {
            questions.push_back(text);
            return answer;
        };
        form = std::make_unique<TForm1>(setup);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(dir.isValid());
        showpage(form->PageControl1, form->TabSheet1);
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Runs a tool with the temporary folder as the current folder.
    void clickinfolder(QPushButton* tool) {
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        tool->click();
        QDir::setCurrent(previous);
    }

    QTemporaryDir dir;
    QStringList questions;
    bool answer = false;
};

}  // namespace

TEST_F(WindowCatalogTools, KilldoubleCleansTheFileProcessingPagesInputIntoItsOutput) {
    ASSERT_TRUE(writefile(path("in.csv"), "A,1\nA,2\nB,1\n"));
    form->Edit11->setText(path("in.csv"));
    form->Edit12->setText(path("out.csv"));
    form->Memo3->setPlainText(QStringLiteral("from before"));
    form->Button5->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(filebytes(path("out.csv")), QByteArray("A,2\nB,1\n"));
    // The summary is shown on the File Processing page, brought to the front.
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet2);
    EXPECT_EQ(form->Memo3->toPlainText(),
              path("out.csv") + QStringLiteral(": 2 lines written, 1 repeated line dropped"));
}

TEST_F(WindowCatalogTools, ZusammenMergesTheListsOfTheCurrentFolder) {
    ASSERT_TRUE(writefile(path("koordinaten.csv"), "1,a\n2,b\n4,d\n"));
    ASSERT_TRUE(writefile(path("farben.csv"), "2,B\n3,C\n4,D\n"));
    clickinfolder(form->Button10);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(filebytes(path("zusammen.csv")), QByteArray("2,b,2,B\n4,d,4,D\n"));
    EXPECT_TRUE(form->Memo3->toPlainText().contains(QStringLiteral("2 lines written")))
        << form->Memo3->toPlainText().toStdString();
}

TEST_F(WindowCatalogTools, BriteHdSearchesTheCataloguesOfTheBriteFolder) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("visat")));
    ASSERT_TRUE(writefile(path("visat/cat.csv"), "a.csv\nb.csv\n"));
    ASSERT_TRUE(writefile(path("visat/a.csv"), "HD 1,x\nHD 11,y\n"));
    ASSERT_TRUE(writefile(path("visat/b.csv"), "1,HD 1,z\n"));
    ASSERT_TRUE(writefile(path("visat/BRITE_HD.csv"), "HD 1\nHD 2\n\n"));
    form->BriteFolder->setText(dir.path());
    clickinfolder(form->Button11);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(filebytes(path("visat/BRITE_HDout.csv")),
              QByteArray("HD 1,,a.csv,b.csv\nHD 2,\n,\n"));
    EXPECT_FALSE(QFileInfo::exists(path("BRITE_HDout.csv"))) << "nothing in the current folder";
}

TEST_F(WindowCatalogTools, BriteSimbadSplitsTheListingOfTheBriteFolder) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("simbad")));
    // A target, three neighbours (one a galaxy), the closing line and the separator. The
    // first neighbour lies one arc minute north of the target.
    ASSERT_TRUE(writefile(path("simbad/temp.csv"),
                          "1,T1,0,0\n"
                          "2,N1,0,0.000290888208665721596\n"
                          "3,N2,0,0.000581776417331443192,Galaxy\n"
                          "4,N3,0,0\n"
                          "closing\n"
                          "--------------------\n"));
    form->BriteFolder->setText(dir.path());
    form->Button12->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(filebytes(path("simbad/polutedNRandNAMES.csv")), QByteArray("T1,3\n"));
    EXPECT_EQ(filebytes(path("simbad/BRITE_ID0001.csv")),
              QByteArray("1,T1,0,0,0\n2,N1,0,0.000290888208665721596,1\n4,N3,0,0,0\nclosing\n"));
    EXPECT_EQ(filebytes(path("simbad/NRofPollution0003.csv")),
              filebytes(path("simbad/BRITE_ID0001.csv")) + "--------------------\n");
}

TEST_F(WindowCatalogTools, AFailureIsShownInAMessageBoxNamingTheFile) {
    struct failurecase {
        const char* what;
        QPushButton* tool;
        QString names;  // the text the message must contain
    };
    form->Edit11->setText(path("missing.csv"));
    form->Edit12->setText(path("out.csv"));
    form->BriteFolder->setText(path("noBRITE"));
    const failurecase cases[] = {
        {"killdouble, input missing", form->Button5, QStringLiteral("missing.csv")},
        {"zusammen, lists missing", form->Button10, QStringLiteral("koordinaten.csv")},
        {"Brite HD, no BRITE folder", form->Button11, QStringLiteral("noBRITE")},
        {"BriteSimbad, no BRITE folder", form->Button12, QStringLiteral("noBRITE")},
    };
    for (const failurecase& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        clickinfolder(c.tool);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(messages[0].text.contains(c.names)) << messages[0].text.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path("out.csv")));
}

TEST_F(WindowCatalogTools, TheFolderButtonChoosesTheBriteFolder) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("mine")));
    form->FolderDialog1->setOption(QFileDialog::DontUseNativeDialog);
    const QString before = form->BriteFolder->text();
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        QTimer::singleShot(0, form.get(), [&] {
            if (accept) {
                form->FolderDialog1->setDirectory(path("mine"));
                static_cast<QDialog*>(form->FolderDialog1)->accept();
            } else {
                form->FolderDialog1->reject();
            }
        });
        form->BriteFolderButton->click();
        EXPECT_EQ(form->BriteFolder->text(),
                  accept ? QDir::toNativeSeparators(path("mine")) : before);
    }
}

// The boxes killdouble takes its files from are those of the File Processing run: after
// a run on a FITS table its output box holds the run's result, and a click on killdouble
// would replace that result by the lines of the FITS input. The click asks first, naming
// the file; No writes nothing.
TEST_F(WindowCatalogTools, KilldoubleAfterAFitsRunAsksBeforeItReplacesTheRunsResult) {
    auto process = form->findChild<QPushButton*>(QStringLiteral("process"));
    ASSERT_TRUE(process);
    form->CheckBox2->setChecked(true);  // the uvbybeta calibration
    form->Edit11->setText(QStringLiteral(QK_CLI_FIXTURES "/stars.csv"));
    form->Edit12->setText(path("five.fits"));
    process->click();
    form->Edit11->setText(path("five.fits"));
    form->Edit12->setText(path("five_result.fits"));
    process->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    const QByteArray result = filebytes(path("five_result.fits"));
    ASSERT_TRUE(result.startsWith("SIMPLE  ="));

    answer = false;
    form->Button5->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QDir::toNativeSeparators(path("five_result.fits"))))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].endsWith(QStringLiteral("Replace it?"))) << questions[0].toStdString();
    EXPECT_EQ(filebytes(path("five_result.fits")), result);
    EXPECT_FALSE(QFileInfo::exists(path("five_result.fits.unfinished")));
    EXPECT_TRUE(messages.empty()) << "declining is no failure";
    EXPECT_EQ(form->Memo3->toPlainText(), QStringLiteral("Nothing was written: \"") +
                                              path("five_result.fits") +
                                              QStringLiteral("\" is as it was"));

    answer = true;
    form->Button5->click();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(messages.empty());
    EXPECT_NE(filebytes(path("five_result.fits")), result);
    EXPECT_EQ(filebytes(path("five_result.fits")), filebytes(path("five.fits")))
        << "no line of the FITS input repeats its neighbour's key";
    EXPECT_TRUE(
        form->Memo3->toPlainText().startsWith(path("five_result.fits") + QStringLiteral(": ")));

    // A new output needs no question.
    form->Edit12->setText(path("cleaned.csv"));
    form->Button5->click();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(filebytes(path("cleaned.csv")), filebytes(path("five.fits")));
}

// zusammen, Brite HD and BriteSimbad write files of fixed names, which the click does not
// choose: each asks before it changes one that exists, and No leaves every file as it was.
TEST_F(WindowCatalogTools, TheToolsOfFixedNamesAskBeforeTheyChangeAFile) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("visat")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("simbad")));
    const std::pair<const char*, const char*> files[] = {
        {"koordinaten.csv", "1,a\n"},
        {"farben.csv", "1,f\n"},
        {"zusammen.csv", "earlier merge\n"},
        {"visat/cat.csv", "a.csv\n"},
        {"visat/a.csv", "HD 1,x\n"},
        {"visat/BRITE_HD.csv", "HD 1\n"},
        {"visat/BRITE_HDout.csv", "earlier search\n"},
        {"simbad/temp.csv", "1,T1,0,0\nclosing\n--------------------\n"},
        {"simbad/polutedNRandNAMES.csv", "earlier names\n"},
        {"simbad/NRofPollution0000.csv", "earlier blocks\n"},
    };
    for (const auto& [name, bytes] : files) ASSERT_TRUE(writefile(path(name), bytes));
    form->BriteFolder->setText(dir.path());
    const auto everyfile = [this] {
        std::map<QString, QByteArray> all;
        for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next();
            all[file] = filebytes(file);
        }
        return all;
    };
    const struct {
        const char* what;
        QPushButton* tool;
        QStringList named;  // the files the question names
    } cases[] = {
        {"zusammen", form->Button10, {QStringLiteral("zusammen.csv")}},
        {"Brite HD", form->Button11, {QStringLiteral("visat/BRITE_HDout.csv")}},
        {"BriteSimbad",
         form->Button12,
         {QStringLiteral("simbad/polutedNRandNAMES.csv"),
          QStringLiteral("simbad/NRofPollution0000.csv")}},
    };
    const auto before = everyfile();
    answer = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        questions.clear();
        clickinfolder(c.tool);
        ASSERT_EQ(questions.size(), 1);
        for (const QString& name : c.named) {
            EXPECT_TRUE(questions[0].contains(QDir::toNativeSeparators(dir.filePath(name))))
                << questions[0].toStdString();
        }
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(form->Memo3->toPlainText().startsWith(QStringLiteral("Nothing was written")));
        EXPECT_EQ(everyfile(), before);
    }
    answer = true;
    clickinfolder(form->Button12);
    EXPECT_EQ(filebytes(path("simbad/NRofPollution0000.csv")),
              QByteArray("earlier blocks\n1,T1,0,0,0\nclosing\n--------------------\n"));
    EXPECT_EQ(filebytes(path("simbad/polutedNRandNAMES.csv")), QByteArray("T1,0\n"));
}
