// The Johnson tab driven through the window: which colour boxes the two radio groups
// show, Calculate with its stops and results, and a file run through Process whose
// result file is the one the command line writes.
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "radiogroup.h"
#include "windowfixture.h"

namespace {

class WindowJohnsonTab : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        showpage(form->PageControl2, form->TabSheet5);
        showpage(form->PageControl4, form->TabSheet9);
    }

    // The six colour boxes in the order B-V, V-R, V-I, V-J, V-H, V-K.
    std::vector<QLineEdit*> colourboxes() const {
        return {form->Edit33, form->Edit37, form->Edit61, form->Edit66, form->Edit67, form->Edit62};
    }

    // The colour boxes shown, as their captions.
    QStringList shown() const {
        const QStringList names = {"B-V", "V-R", "V-I", "V-J", "V-H", "V-K"};
        QStringList result;
        const std::vector<QLineEdit*> boxes = colourboxes();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (!boxes[i]->isHidden()) result << names[static_cast<qsizetype>(i)];
        }
        return result;
    }
};

enum : int { bessel = 0, ramirez = 1 };
enum : int { dwarf = 0, giant = 1 };

}  // namespace

TEST_F(WindowJohnsonTab, RadioClicksShowTheColoursOfTheCalibrationAndStar) {
    struct click {
        bool calibrationgroup;  // RadioGroup5, else RadioGroup6
        int item;
    };
    struct visibilitycase {
        const char* what;
        const char* bv;  // box texts put in without a key release
        const char* vi;
        std::vector<click> clicks;
        QStringList shown;
    };
    const visibilitycase cases[] = {
        {"Bessel, both empty", "", "", {{true, bessel}}, {"B-V", "V-I"}},
        {"Bessel, B-V given", "0.65", "", {{true, bessel}}, {"B-V"}},
        {"Bessel giant", "", "", {{true, bessel}, {false, giant}}, {"V-K"}},
        {"Bessel giant back to dwarf",
         "",
         "",
         {{false, giant}, {true, bessel}, {false, dwarf}},
         {"B-V", "V-I"}},
        // A zero counts as no value after a click in "Calibration" only.
        {"Bessel clicked with B-V 0", "0", "0.7", {{true, bessel}}, {"B-V"}},
        {"Ramirez shows all",
         "0.65",
         "",
         {{false, giant}, {true, bessel}, {true, ramirez}},
         {"B-V", "V-R", "V-I", "V-J", "V-H", "V-K"}},
    };
    for (const visibilitycase& c : cases) {
        SCOPED_TRACE(c.what);
        // From the start-up choices, every box shown.
        clickitem(form->RadioGroup6, dwarf);
        clickitem(form->RadioGroup5, ramirez);
        ASSERT_EQ(shown().size(), 6);
        form->Edit33->setText(QString::fromLatin1(c.bv));
        form->Edit61->setText(QString::fromLatin1(c.vi));
        for (const click& k : c.clicks) {
            clickitem(k.calibrationgroup ? form->RadioGroup5 : form->RadioGroup6, k.item);
        }
        EXPECT_EQ(shown(), c.shown);
    }

    // With both B-V and V-I readable, a click in "Star" leaves them as they are while a
    // click in "Calibration" shows B-V alone when one of them reads 0.
    form->Edit33->clear();
    form->Edit61->clear();
    clickitem(form->RadioGroup6, dwarf);
    clickitem(form->RadioGroup5, bessel);
    ASSERT_EQ(shown(), (QStringList{"B-V", "V-I"}));
    form->Edit33->setText(QStringLiteral("0"));
    form->Edit61->setText(QStringLiteral("0.7"));
    clickitem(form->RadioGroup6, dwarf);
    EXPECT_EQ(shown(), (QStringList{"B-V", "V-I"}));
    clickitem(form->RadioGroup5, bessel);
    EXPECT_EQ(shown(), QStringList{"B-V"});

    // The file page's "Calibration" group changes nothing on this page.
    clickitem(form->RadioGroup5, ramirez);
    showpage(form->PageControl4, form->TabSheet10);
    clickitem(form->RadioGroup7, bessel);
    EXPECT_EQ(shown().size(), 6);
    EXPECT_EQ(form->RadioGroup5->itemindex(), ramirez);
}

TEST_F(WindowJohnsonTab, KeyReleaseWithBesselAndClearShowTheColourBoxes) {
    clickitem(form->RadioGroup5, bessel);
    ASSERT_EQ(shown(), (QStringList{"B-V", "V-I"}));
    QTest::keyClicks(form->Edit61, QStringLiteral("0.7"));
    EXPECT_EQ(shown(), QStringList{"V-I"});
    erasebytyping(form->Edit61);
    EXPECT_EQ(shown(), (QStringList{"B-V", "V-I", "V-K"}));

    // Clear shows B-V, V-I and V-K, whatever the groups say.
    clickitem(form->RadioGroup6, giant);
    ASSERT_EQ(shown(), QStringList{"V-K"});
    form->Button4->click();
    EXPECT_EQ(shown(), (QStringList{"B-V", "V-I", "V-K"}));
}

TEST_F(WindowJohnsonTab, CalculateShowsTheResultsOrStopsAtTheFirstProblem) {
    const QString emptied;  // a calculation that stops empties the result boxes
    const QStringList done = {"Working...", "Done"};
    // The page's message, then the colour's value and the limits.
    const auto outoflimits = [](const char* detail) {
        return QStringList{"input value out of reasonable limits; ", QString::fromUtf8(detail)};
    };
    struct typed {
        QLineEdit* box;
        const char* text;
    };
    struct calculatecase {
        const char* what;
        int calibration;
        int star;
        std::vector<typed> colours;
        QStringList memo;
        QString teff, logg, radius, sptype, teffcombined, eteffcombined;
    };
    // clang-format off
    const calculatecase cases[] = {
        {"Bessel dwarf B-V", bessel, dwarf, {{form->Edit33, "0.65"}},
         done, "5743", "4.4335", "0.9432", "G5", "5743", " 174"},
        {"Bessel dwarf V-I", bessel, dwarf, {{form->Edit61, "1.0"}},
         done, "4846", "NA", "NA", "K2", "4846", " 110"},
        {"Bessel giant V-K: the type of the combined Teff", bessel, giant, {{form->Edit62, "2.5"}},
         done, "4614", "NA", "NA", "K4", "4614", " 130"},
        {"Bessel giant V-K at its lower bound", bessel, giant, {{form->Edit62, "1.5"}},
         outoflimits("V-K = 1.5 is outside 1.5\u202610 (both excluded)"), emptied, emptied, emptied, emptied, emptied, emptied},
        {"Bessel V-I at its lower bound", bessel, dwarf, {{form->Edit61, "-0.999"}},
         outoflimits("V-I = -0.999000013 is outside -0.999\u20261.001"), emptied, emptied, emptied, emptied, emptied, emptied},
        {"Bessel V-I at its upper bound", bessel, dwarf, {{form->Edit61, "1.001"}},
         outoflimits("V-I = 1.00100005 is outside -0.999\u20261.001"), emptied, emptied, emptied, emptied, emptied, emptied},
        {"Bessel B-V not a number", bessel, dwarf, {{form->Edit33, "x"}},
         {"no B-V given", "B-V 'x' is not a number"}, emptied, emptied, emptied, emptied, emptied, emptied},
        // 37 399 K lies beyond the type scale: the type of the case before stays.
        {"Bessel B-V outside its range", bessel, dwarf, {{form->Edit33, "-0.3"}},
         {"Working...", "left out of Teff (combined), outside the published range: B-V",
          "Teff(B-V) out of calibration range: B-V = -0.300 lies 0.300 below the range 0.00 to "
          "1.40 of the Bessel 1998 relation", "Done"},
         "37399", "4.0268", "5.8166", "K4", "NA", "NA"},
        {"Ramirez dwarf B-V and V-K", ramirez, dwarf,
         {{form->Edit33, "0.65"}, {form->Edit62, "1.5"}},
         {"Working...", "calculated from B-V", "calculated from V-K", "Done"},
         "5760", "NA", "NA", "G5", "5737", "  74"},
        {"Ramirez, reddened by E(B-V) = 0.2", ramirez, dwarf,
         {{form->Edit33, "0.85"}, {form->Edit62, "2.116"}, {form->Edit72, "0.2"}},
         {"Working...", "calculated from B-V", "calculated from V-K", "Done"},
         "5666", "NA", "NA", "G6", "5666", "  61"},
        {"only [Fe/H]", ramirez, dwarf, {{form->Edit68, "-0.5"}},
         {"no values given"}, emptied, emptied, emptied, emptied, emptied, emptied},
    };
    // clang-format on
    for (const calculatecase& c : cases) {
        SCOPED_TRACE(c.what);
        form->Button4->click();
        clickitem(form->RadioGroup5, c.calibration);
        clickitem(form->RadioGroup6, c.star);
        for (const typed& t : c.colours) typeinto(t.box, QString::fromLatin1(t.text));
        for (QLineEdit* result :
             {form->Edit34, form->Edit35, form->Edit36, form->Edit65, form->Edit73, form->Edit74}) {
            result->setText(QStringLiteral("kept"));
        }
        form->Memo2->setPlainText(QStringLiteral("from before"));
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        EXPECT_EQ(memolines(form->Memo2), c.memo);
        EXPECT_EQ(form->Edit34->text(), c.teff);
        EXPECT_EQ(form->Edit35->text(), c.logg);
        EXPECT_EQ(form->Edit36->text(), c.radius);
        EXPECT_EQ(form->Edit65->text(), c.sptype);
        EXPECT_EQ(form->Edit73->text(), c.teffcombined);
        EXPECT_EQ(form->Edit74->text(), c.eteffcombined);
    }
    // Clear empties the E(B-V) box and the combined Teff with the others.
    form->Button4->click();
    for (QLineEdit* box : {form->Edit72, form->Edit73, form->Edit74}) {
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    }
}

namespace {

class WindowJohnsonFile : public WindowJohnsonTab {
  protected:
    QString fixture(const char* name) const {
        return QStringLiteral(QK_CLI_FIXTURES "/") + QString::fromLatin1(name);
    }
};

}  // namespace

TEST_F(WindowJohnsonFile, ProcessWritesTheCommandLinesResultFileAndShowsTheLastStar) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct runcase {
        int calibration;
        const char* expected;
        int sptypecolumn;  // Teff(B-V) is column 14 (from 0); logg and radius precede the type
    };
    const runcase runs[] = {{ramirez, "johnson_stars_ramirez.expected.csv", 22},
                            {bessel, "johnson_stars_bessel.expected.csv", 19}};
    for (const runcase& r : runs) {
        SCOPED_TRACE(r.expected);
        const int niceness = threadniceness();
        // The interactive page shows the last star as its boxes ask: B-V given.
        showpage(form->PageControl4, form->TabSheet9);
        form->Button4->click();
        clickitem(form->RadioGroup5, r.calibration);
        typeinto(form->Edit33, QStringLiteral("1"));
        form->Memo2->setPlainText(QStringLiteral("from before"));

        showpage(form->PageControl4, form->TabSheet10);
        clickitem(form->RadioGroup7, r.calibration);
        const QString output = dir.filePath(QString::fromLatin1(r.expected));
        form->Edit69->setText(fixture("johnson_stars.csv"));
        form->Edit70->setText(output);
        QStringList counted;
        QObject::connect(form->Edit71, &QLineEdit::textChanged,
                         [&counted](const QString& text) { counted << text; });
        QTest::mouseClick(form->Button15, Qt::LeftButton);
        QObject::disconnect(form->Edit71, &QLineEdit::textChanged, nullptr, nullptr);

        EXPECT_TRUE(messages.empty());
        // Stars with warnings: Ramirez 2005 the line without a ninth column and the J of
        // 1.2E-3 (V-J outside its range); Bessel 1998 that line again (with the F5 dwarf's
        // V-K below the input limit), the other F5 dwarf, and the metal-poor star outside
        // the [Fe/H] range of the polynomials.
        const int warned = r.calibration == ramirez ? 2 : 3;
        EXPECT_EQ(form->Memo6->toPlainText(),
                  QStringLiteral("Working...\nDone\n8 stars reduced, %1 with warnings, 0 without "
                                 "any Teff")
                      .arg(warned));
        // Before each record its line number after the header, 1 for the first: the
        // comment line takes number 2, the blank line is counted like a star.
        EXPECT_EQ(counted, (QStringList{"1", "3", "4", "5", "6", "7", "8", "9", "10"}));
        EXPECT_EQ(form->ProgressBar3->maximum(), 10) << "lines after the header";
        EXPECT_EQ(form->ProgressBar3->value(), 10);
        const QByteArray expected = filebytes(fixture(r.expected));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(filebytes(output), expected);
        EXPECT_EQ(threadniceness(), niceness) << "the run leaves the window's priority";

        // The last star of the file ("no extra", an F5 dwarf) on the interactive page.
        const QList<QByteArray> lines = expected.trimmed().split('\n');
        const QList<QByteArray> last = lines.back().split(',');
        ASSERT_TRUE(last.front() == "no extra");
        const auto column = [&last](int n) { return QString::fromLatin1(last[n]).trimmed(); };
        EXPECT_EQ(form->Edit34->text(), column(14));
        EXPECT_EQ(form->Edit35->text(), column(r.sptypecolumn - 2));
        EXPECT_EQ(form->Edit36->text(), column(r.sptypecolumn - 1));
        EXPECT_EQ(form->Edit65->text(), column(r.sptypecolumn));
        const QStringList memo = memolines(form->Memo2);
        EXPECT_EQ(memo.front(), QStringLiteral("from before")) << "lines are added";
        EXPECT_EQ(memo.back(), QStringLiteral("Done"));
        EXPECT_EQ(memo.contains(QStringLiteral("B-V")), r.calibration == bessel);
    }
}

TEST_F(WindowJohnsonFile, TheGiantRelationsFollowTheLastCalculate) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dwarfs = dir.filePath(QStringLiteral("dwarfs.csv"));
    const QString giants = dir.filePath(QStringLiteral("giants.csv"));
    form->Edit69->setText(fixture("johnson_stars.csv"));

    // Choosing "Giant" alone changes nothing: the run takes the star of the last Calculate.
    clickitem(form->RadioGroup6, giant);
    form->Edit70->setText(dwarfs);
    form->Button15->click();
    EXPECT_EQ(filebytes(dwarfs), filebytes(fixture("johnson_stars_ramirez.expected.csv")));

    typeinto(form->Edit33, QStringLiteral("1.0"));
    form->Button2->click();
    form->Edit70->setText(giants);
    form->Button15->click();
    const QList<QByteArray> giantlines = filebytes(giants).split('\n');
    const QList<QByteArray> dwarflines = filebytes(dwarfs).split('\n');
    ASSERT_EQ(giantlines.size(), dwarflines.size());
    EXPECT_EQ(giantlines[0], dwarflines[0]) << "the same header";
    EXPECT_NE(giantlines[1], dwarflines[1]) << "other temperatures";
}
