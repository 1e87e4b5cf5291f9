// The stops of the Johnson and Geneva file runs as the window shows them: the page's
// Messages box for a missing or unusable name, a message box for an output that cannot
// be written; the progress bar starts afresh with every run.
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstring>

#include "fitsfixture.h"
#include "windowfixture.h"

namespace {

class WindowFileRunStops : public WindowFixture {};

}  // namespace

TEST_F(WindowFileRunStops, EachPageStopsWithItsMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fixtures = QStringLiteral(QK_CLI_FIXTURES "/");
    struct pagecase {
        const char* what;
        QPushButton* process;
        QLineEdit* input;
        QLineEdit* output;
        QProgressBar* bar;
        QPlainTextEdit* memo;
        QString starfile;
    };
    const pagecase pages[] = {
        {"Johnson", form->Button15, form->Edit69, form->Edit70, form->ProgressBar3, form->Memo6,
         fixtures + QStringLiteral("johnson_stars.csv")},
        {"Geneva", form->Button9, form->Edit55, form->Edit56, form->ProgressBar2, form->Memo5,
         fixtures + QStringLiteral("geneva_stars.csv")},
    };
    struct stopcase {
        const char* what;
        QString input;  // "*": the page's star file
        QString output;
        QString memo;
        const char* messagebox;  // text the message box names; nullptr: none
    };
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    const stopcase stops[] = {
        {"no input name", QString(), out, QStringLiteral("No input filename!"), nullptr},
        {"no output name", QStringLiteral("*"), QString(), QStringLiteral("No output filename!"),
         nullptr},
        {"output name is a folder", QStringLiteral("*"), dir.path() + QStringLiteral("/"),
         QStringLiteral("No output filename!"), nullptr},
        {"output name is the message", QStringLiteral("*"), QStringLiteral("No output filename!"),
         QStringLiteral("No output filename!"), nullptr},
        {"input missing", dir.filePath(QStringLiteral("missing.csv")), out,
         QStringLiteral("Can not open file!"), "missing.csv: No such file or directory"},
        {"output folder missing", QStringLiteral("*"),
         dir.filePath(QStringLiteral("no-such-folder/out.csv")), QString(), "no-such-folder"},
    };
    for (const pagecase& p : pages) {
        for (const stopcase& s : stops) {
            SCOPED_TRACE(std::string(p.what) + ": " + s.what);
            messages.clear();
            p.input->setText(s.input == QStringLiteral("*") ? p.starfile : s.input);
            p.output->setText(s.output);
            p.bar->setValue(p.bar->maximum());
            p.process->click();
            if (s.messagebox) {
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
                EXPECT_TRUE(messages[0].text.contains(QLatin1String(s.messagebox)))
                    << messages[0].text.toStdString();
                // The Messages box says the run's message; the box names file and reason.
                if (!s.memo.isEmpty()) {
                    EXPECT_EQ(memolines(p.memo).front(), s.memo);
                }
            } else {
                EXPECT_TRUE(messages.empty());
                EXPECT_EQ(p.memo->toPlainText(), s.memo);
                EXPECT_EQ(p.bar->value(), 0) << "a new run starts the bar afresh";
            }
        }
    }
}

// A table as the input of each File Processing page: the Messages box says which column
// feeds which quantity before "Working...", and the result is that of the same stars in a
// star file; a table without a required quantity stops with a message box naming it.
TEST_F(WindowFileRunStops, TablesAsInputShowTheirColumnMapping) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&dir](const char* name, const char* text, qint64 size = -1) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text, size < 0 ? qint64(std::strlen(text)) : size);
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
        const char* table;    // tab-separated, own order and names, an extra column
        const char* csv;      // the same stars as a star file
        const char* mapping;  // a line of the mapping
        const char* extra;    // the table's column that no quantity is read from, or null
    };
    const pagecase pages[] = {
        {"Strömgren", process, form->Edit11, form->Edit12, form->Memo3,
         "RA\tbeta\tm1\tc1\tb-y\tVmag\tStar\n1\t2.903\t0.157\t1.089\t0.004\t0.03\tVega\n",
         "h\nVega,0.03,,0.004,,0.157,,1.089,,2.903,,,,,\n", "  Hb <- column \"beta\"", "RA"},
        {"Johnson", form->Button15, form->Edit69, form->Edit70, form->Memo6,
         "HIP\tVmag\tBmag\tKmag\n1\t5.00\t5.65\t3.436\n", "h\n1,5.65,5.00,,,,,3.436,0,\n",
         "  K <- column \"Kmag\"", nullptr},  // HIP is read as the name
        {"Geneva", form->Button9, form->Edit55, form->Edit56, form->Memo5,
         "Name\tG-B\tV1-B\tB2-B\tB1-B\tV-B\tU-B\nSirius\t2.157\t1.656\t1.498\t0.888\t0.949\t1."
         "409\n",
         "h\nSirius,1.409,0.949,0.888,1.498,1.656,2.157,,0,,,,,,\n", "  U <- column \"U-B\"",
         nullptr},
    };
    for (const pagecase& p : pages) {
        SCOPED_TRACE(p.what);
        messages.clear();
        p.input->setText(write("stars.csv", p.csv));
        p.output->setText(dir.filePath(QStringLiteral("fromcsv.csv")));
        p.process->click();
        p.input->setText(write("stars.tsv", p.table));
        p.output->setText(dir.filePath(QStringLiteral("fromtable.csv")));
        p.process->click();
        EXPECT_TRUE(messages.empty());
        const QStringList lines = memolines(p.memo);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Reading tab-separated table")));
        EXPECT_TRUE(lines.contains(QString::fromUtf8(p.mapping))) << lines.join('\n').toStdString();
        EXPECT_LT(lines.indexOf(QString::fromUtf8(p.mapping)),
                  lines.indexOf(QStringLiteral("Working...")));
        QFile a(dir.filePath(QStringLiteral("fromcsv.csv")));
        QFile b(dir.filePath(QStringLiteral("fromtable.csv")));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray fromcsv = a.readAll();
        EXPECT_EQ(b.readAll(), fromcsv);
        // The star file gzip-compressed gives the same result.
        const std::string packed = testutil::gzipstored(p.csv);
        p.input->setText(write("stars.csv.gz", packed.c_str(), packed.size()));
        p.output->setText(dir.filePath(QStringLiteral("fromgzip.csv")));
        p.process->click();
        EXPECT_TRUE(messages.empty());
        QFile c(dir.filePath(QStringLiteral("fromgzip.csv")));
        ASSERT_TRUE(c.open(QIODevice::ReadOnly));
        EXPECT_EQ(c.readAll(), fromcsv);

        // A result table chosen by the output's extension: a FITS binary table, and a
        // tab-separated table with the result's column names.
        p.input->setText(write("stars.csv", p.csv));
        p.output->setText(dir.filePath(QStringLiteral("result.fits")));
        p.process->click();
        EXPECT_TRUE(messages.empty());
        QFile fits(dir.filePath(QStringLiteral("result.fits")));
        ASSERT_TRUE(fits.open(QIODevice::ReadOnly));
        const QByteArray fitsbytes = fits.readAll();
        EXPECT_TRUE(fitsbytes.startsWith("SIMPLE  =                    T"));
        EXPECT_TRUE(fitsbytes.contains("XTENSION= 'BINTABLE'"));
        EXPECT_TRUE(fitsbytes.contains("WarningFlags"));
        EXPECT_EQ(fitsbytes.size() % 2880, 0);
        p.output->setText(dir.filePath(QStringLiteral("result.tsv")));
        p.process->click();
        QFile tsv(dir.filePath(QStringLiteral("result.tsv")));
        ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
        const QByteArray tsvbytes = tsv.readAll();
        EXPECT_TRUE(tsvbytes.contains("\tWarningFlags")) << tsvbytes.left(400).toStdString();
        EXPECT_FALSE(tsvbytes.contains(",,")) << "not a comma-separated result";

        // A result table made from the table carries the table's other columns after its
        // own, as the command line's default --keep-columns all does.
        p.input->setText(write("stars.tsv", p.table));
        p.output->setText(dir.filePath(QStringLiteral("kept.tsv")));
        p.process->click();
        EXPECT_TRUE(messages.empty());
        QFile kept(dir.filePath(QStringLiteral("kept.tsv")));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        const QByteArray keptbytes = kept.readAll();
        const QStringList keptlines = memolines(p.memo);
        if (p.extra) {
            EXPECT_TRUE(keptbytes.contains(QByteArray("\tWarningFlags\t") + p.extra))
                << keptbytes.left(600).toStdString();
            EXPECT_TRUE(keptlines.contains(QStringLiteral("  kept in the result table: ") +
                                           QString::fromLatin1(p.extra)))
                << keptlines.join('\n').toStdString();
        }

        // A result table must not be the input table: nothing is written.
        const QString table = write("same.tsv", p.table);
        p.input->setText(table);
        p.output->setText(table);
        p.process->click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("is the input file")))
            << messages[0].text.toStdString();
        QFile same(table);
        ASSERT_TRUE(same.open(QIODevice::ReadOnly));
        EXPECT_EQ(same.readAll(), QByteArray(p.table));
        messages.clear();

        p.input->setText(write("nov.tsv", "Name\tBmag\tKmag\n1\t5\t3\n"));
        p.output->setText(dir.filePath(QStringLiteral("none.csv")));
        p.process->click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("no column for")))
            << messages[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.csv"))));
    }
}
