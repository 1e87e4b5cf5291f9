// The column dialog of the File Processing pages: a FITS table whose column names do not
// give a required quantity opens the dialog, which shows the mapping found; the column the
// user picks there gives the result of the table whose names give it; a cancelled dialog
// starts no run and says so. No message of the window names a command-line option.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "fitsfixture.h"
#include "windowfixture.h"

namespace {

class WindowColumnDialog : public WindowFixture {};

using testutil::fitscolumn;

// The same table with one column renamed.
std::vector<fitscolumn> renamed(std::vector<fitscolumn> columns, const std::string& from,
                                const std::string& to) {
    for (auto& c : columns) {
        if (c.name == from) c.name = to;
    }
    return columns;
}

}  // namespace

TEST_F(WindowColumnDialog, ChosenColumnGivesTheResultOfTheNamedOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&dir](const char* name, const std::vector<fitscolumn>& columns) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(writefile(path, QByteArray::fromStdString(testutil::makefits(columns, 2))));
        return path;
    };
    auto process = form->findChild<QPushButton*>(QStringLiteral("process"));
    ASSERT_TRUE(process);
    form->CheckBox2->setChecked(true);  // the uvbybeta calibration
    struct pagecase {
        const char* what;
        QPushButton* process;
        QLineEdit* input;
        QLineEdit* output;
        QPlainTextEdit* memo;
        std::vector<fitscolumn> table;  // column names the mapping finds
        const char* quantity;           // the required quantity whose column is renamed
        const char* column;             // its name in the table
        const char* found;              // a quantity whose column is found, and that column
        const char* foundcolumn;
        const char* absent;  // an optional quantity without a column
    };
    const pagecase pages[] = {
        {"Strömgren",
         process,
         form->Edit11,
         form->Edit12,
         form->Memo3,
         {{"Star", 'A', 8, {}, {"Vega", "HD 1"}, ""},
          {"Vmag", 'D', 1, {0.03, 7.5}, {}, ""},
          {"b-y", 'D', 1, {0.004, 0.3}, {}, ""},
          {"m1", 'D', 1, {0.157, 0.17}, {}, ""},
          {"c1", 'D', 1, {1.089, 0.35}, {}, ""},
          {"beta", 'D', 1, {2.903, 2.62}, {}, ""}},
         "c1",
         "c1",
         "Hb",
         "beta",
         "Plx"},
        {"Johnson",
         form->Button15,
         form->Edit69,
         form->Edit70,
         form->Memo6,
         {{"HIP", 'J', 1, {1, 2}, {}, ""},
          {"Vmag", 'D', 1, {5.0, 6.2}, {}, ""},
          {"Bmag", 'D', 1, {5.65, 6.9}, {}, ""},
          {"Kmag", 'D', 1, {3.436, 4.1}, {}, ""}},
         "V",
         "Vmag",
         "K",
         "Kmag",
         "R"},
        {"Geneva",
         form->Button9,
         form->Edit55,
         form->Edit56,
         form->Memo5,
         {{"Name", 'A', 8, {}, {"Sirius", "HD 2"}, ""},
          {"U-B", 'D', 1, {1.409, 1.2}, {}, ""},
          {"V-B", 'D', 1, {0.949, 0.9}, {}, ""},
          {"B1-B", 'D', 1, {0.888, 0.85}, {}, ""},
          {"B2-B", 'D', 1, {1.498, 1.45}, {}, ""},
          {"V1-B", 'D', 1, {1.656, 1.6}, {}, ""},
          {"G-B", 'D', 1, {2.157, 2.1}, {}, ""}},
         "G",
         "G-B",
         "U",
         "U-B",
         "E(B2-V1)"},
    };
    for (const pagecase& p : pages) {
        SCOPED_TRACE(p.what);
        messages.clear();
        columndialogs = 0;
        const QString named = dir.filePath(QStringLiteral("named.csv"));
        p.input->setText(write("named.fits", p.table));
        p.output->setText(named);
        p.process->click();
        ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
        EXPECT_EQ(columndialogs, 0) << "a table whose names give every quantity needs no dialog";
        const QByteArray expected = filebytes(named);
        ASSERT_FALSE(expected.isEmpty());

        // The column renamed: the dialog shows the mapping found, and OK waits for the
        // required quantity's column.
        const QString chosen = dir.filePath(QStringLiteral("chosen.csv"));
        p.input->setText(write("other.fits", renamed(p.table, p.column, "x_one")));
        p.output->setText(chosen);
        bool acted = false;
        columnactions.push_back([&](ColumnDialog& dialog) {
            acted = true;
            const QLabel* reason = dialog.findChild<QLabel*>(QStringLiteral("reason"));
            ASSERT_TRUE(reason);
            EXPECT_TRUE(reason->text().contains(QStringLiteral("no column for %1").arg(p.quantity)))
                << reason->text().toStdString();
            EXPECT_FALSE(reason->text().contains(QStringLiteral("--"))) << "no option named";
            QComboBox* box = dialog.quantitybox(QString::fromUtf8(p.quantity));
            ASSERT_TRUE(box);
            EXPECT_EQ(box->currentIndex(), -1);
            EXPECT_EQ(box->findText(ColumnDialog::noneitem()), -1) << "a required quantity";
            ASSERT_TRUE(dialog.quantitybox(QString::fromUtf8(p.found)));
            EXPECT_EQ(dialog.quantitybox(QString::fromUtf8(p.found))->currentText(),
                      QString::fromUtf8(p.foundcolumn));
            ASSERT_TRUE(dialog.quantitybox(QString::fromUtf8(p.absent)));
            EXPECT_EQ(dialog.quantitybox(QString::fromUtf8(p.absent))->currentText(),
                      ColumnDialog::noneitem());
            QPushButton* ok = dialog.buttons()->button(QDialogButtonBox::Ok);
            EXPECT_FALSE(ok->isEnabled());
            box->setCurrentIndex(box->findText(QStringLiteral("x_one")));
            EXPECT_TRUE(ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        p.process->click();
        EXPECT_TRUE(acted);
        EXPECT_EQ(columndialogs, 1);
        EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
        EXPECT_EQ(filebytes(chosen), expected);
        const QStringList lines = memolines(p.memo);
        EXPECT_TRUE(lines.contains(QStringLiteral("  %1 <- column \"x_one\"").arg(p.quantity)))
            << lines.join('\n').toStdString();
        EXPECT_TRUE(
            lines.front().endsWith(QStringLiteral("choose the columns in the column dialog")))
            << lines.front().toStdString();
        EXPECT_FALSE(p.memo->toPlainText().contains(QStringLiteral("--columns")));

        // Cancelled: no run, and the reason in the Messages box and a message box.
        const QString cancelled = dir.filePath(QStringLiteral("cancelled.csv"));
        p.output->setText(cancelled);
        columndialogs = 0;
        p.process->click();
        EXPECT_EQ(columndialogs, 1);
        EXPECT_FALSE(QFile::exists(cancelled));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("no column for %1").arg(p.quantity)))
            << messages[0].text.toStdString();
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("the run did not start")));
        EXPECT_FALSE(messages[0].text.contains(QStringLiteral("--columns")));
        EXPECT_EQ(memolines(p.memo).back(), messages[0].text);
    }
}

// A quantity set to "(none)" is read without a column although the table has one of its
// names; a choice that still leaves the run without columns it needs (a Johnson V without
// any other magnitude) brings the dialog back, saying why; a column the choice cannot name
// stops the run.
TEST_F(WindowColumnDialog, NoneLeavesAColumnOutAndAnIncompleteChoiceAsksAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto process = form->findChild<QPushButton*>(QStringLiteral("process"));
    ASSERT_TRUE(process);
    form->CheckBox2->setChecked(true);  // the uvbybeta calibration
    auto pick = [](ColumnDialog& dialog, const char* quantity, const QString& item) {
        QComboBox* box = dialog.quantitybox(QString::fromUtf8(quantity));
        ASSERT_TRUE(box);
        ASSERT_GE(box->findText(item), 0) << item.toStdString();
        box->setCurrentIndex(box->findText(item));
    };
    auto ok = [](ColumnDialog& dialog) {
        QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    };

    // Strömgren: H-beta left out, as in the star file without it.
    const std::vector<fitscolumn> table = {
        {"Star", 'A', 8, {}, {"Vega"}, ""}, {"Vmag", 'D', 1, {0.03}, {}, ""},
        {"b-y", 'D', 1, {0.004}, {}, ""},   {"m1", 'D', 1, {0.157}, {}, ""},
        {"c_one", 'D', 1, {1.089}, {}, ""}, {"beta", 'D', 1, {2.903}, {}, ""}};
    const QString input = dir.filePath(QStringLiteral("t.fits"));
    ASSERT_TRUE(writefile(input, QByteArray::fromStdString(testutil::makefits(table, 1))));
    const QString starfile = dir.filePath(QStringLiteral("stars.csv"));
    ASSERT_TRUE(writefile(starfile, "h\nVega,0.03,,0.004,,0.157,,1.089,,,,,,,\n"));
    form->Edit11->setText(starfile);
    form->Edit12->setText(dir.filePath(QStringLiteral("fromcsv.csv")));
    process->click();
    ASSERT_TRUE(messages.empty());
    columnactions.push_back([&](ColumnDialog& dialog) {
        pick(dialog, "c1", QStringLiteral("c_one"));
        EXPECT_EQ(dialog.quantitybox(QStringLiteral("Hb"))->currentText(), QStringLiteral("beta"));
        pick(dialog, "Hb", ColumnDialog::noneitem());
        ok(dialog);
    });
    form->Edit11->setText(input);
    form->Edit12->setText(dir.filePath(QStringLiteral("fromtable.csv")));
    process->click();
    EXPECT_EQ(columndialogs, 1);
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
    const QByteArray fromcsv = filebytes(dir.filePath(QStringLiteral("fromcsv.csv")));
    ASSERT_FALSE(fromcsv.isEmpty());
    EXPECT_EQ(filebytes(dir.filePath(QStringLiteral("fromtable.csv"))), fromcsv);
    EXPECT_FALSE(memolines(form->Memo3).contains(QStringLiteral("  Hb <- column \"beta\"")));

    // Johnson: V chosen but B left out leaves no magnitude beside V, so the dialog comes
    // again; B chosen there gives the result of the table whose names give both.
    const std::vector<fitscolumn> johnson = {{"HIP", 'J', 1, {1}, {}, ""},
                                             {"Vjohn", 'D', 1, {5.0}, {}, ""},
                                             {"Bmag", 'D', 1, {5.65}, {}, ""}};
    const std::vector<fitscolumn> named = {{"HIP", 'J', 1, {1}, {}, ""},
                                           {"Vmag", 'D', 1, {5.0}, {}, ""},
                                           {"Bmag", 'D', 1, {5.65}, {}, ""}};
    ASSERT_TRUE(writefile(dir.filePath(QStringLiteral("named.fits")),
                          QByteArray::fromStdString(testutil::makefits(named, 1))));
    ASSERT_TRUE(writefile(dir.filePath(QStringLiteral("vj.fits")),
                          QByteArray::fromStdString(testutil::makefits(johnson, 1))));
    form->Edit69->setText(dir.filePath(QStringLiteral("named.fits")));
    form->Edit70->setText(dir.filePath(QStringLiteral("named.csv")));
    form->Button15->click();
    ASSERT_TRUE(messages.empty());
    columndialogs = 0;
    QString secondreason;
    columnactions.push_back([&](ColumnDialog& dialog) {
        pick(dialog, "V", QStringLiteral("Vjohn"));
        pick(dialog, "B", ColumnDialog::noneitem());
        ok(dialog);
    });
    columnactions.push_back([&](ColumnDialog& dialog) {
        secondreason = dialog.findChild<QLabel*>(QStringLiteral("reason"))->text();
        EXPECT_EQ(dialog.quantitybox(QStringLiteral("V"))->currentText(), QStringLiteral("Vjohn"))
            << "the choice made stays";
        pick(dialog, "B", QStringLiteral("Bmag"));
        ok(dialog);
    });
    form->Edit69->setText(dir.filePath(QStringLiteral("vj.fits")));
    form->Edit70->setText(dir.filePath(QStringLiteral("vj.csv")));
    form->Button15->click();
    EXPECT_EQ(columndialogs, 2) << form->Memo6->toPlainText().toStdString();
    EXPECT_TRUE(secondreason.contains(QStringLiteral("no column for any of B")))
        << secondreason.toStdString();
    EXPECT_TRUE(messages.empty()) << messages[0].text.toStdString();
    const QByteArray expected = filebytes(dir.filePath(QStringLiteral("named.csv")));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(filebytes(dir.filePath(QStringLiteral("vj.csv"))), expected);

    // A column the choice cannot name to the reader (a comma in its name) stops the run
    // with a message naming it.
    auto withcomma = table;
    withcomma[4].name = "c,one";
    ASSERT_TRUE(writefile(input, QByteArray::fromStdString(testutil::makefits(withcomma, 1))));
    columndialogs = 0;
    columnactions.push_back([&](ColumnDialog& dialog) {
        pick(dialog, "c1", QStringLiteral("c,one"));
        ok(dialog);
    });
    form->Edit11->setText(input);
    form->Edit12->setText(dir.filePath(QStringLiteral("comma.csv")));
    process->click();
    EXPECT_EQ(columndialogs, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("the column \"c,one\" chosen for c1")))
        << messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("comma.csv"))));
}
