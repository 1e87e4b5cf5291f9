// The Geneva tab driven through the window: Calculate with its stops, results and the
// "Fe/H" choice, and a file run through Process whose result file is the one the
// command line writes.
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "radiogroup.h"
#include "windowfixture.h"

namespace {

class WindowGenevaTab : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        showpage(form->PageControl2, form->TabSheet6);
        showpage(form->PageControl3, form->TabSheet7);
    }

    // Types U, V, B1, B2, V1, G and E(B2-V1) into their boxes.
    void enterstar(const std::array<const char*, 7>& values) {
        QLineEdit* const boxes[] = {form->Edit38, form->Edit39, form->Edit41, form->Edit42,
                                    form->Edit43, form->Edit44, form->Edit45};
        for (std::size_t i = 0; i < values.size(); ++i) {
            typeinto(boxes[i], QString::fromLatin1(values[i]));
        }
    }

    // The result boxes: Teff, logg, Fe/H, their errors, d, m2, X, Y, Z, pT, pG,
    // d(V1-G), SPType.
    std::vector<QLineEdit*> resultboxes() const {
        return {form->Edit46, form->Edit40, form->Edit47, form->Edit52, form->Edit53,
                form->Edit54, form->Edit48, form->Edit49, form->Edit50, form->Edit51,
                form->Edit63, form->Edit58, form->Edit59, form->Edit64, form->Edit60};
    }

    QStringList results() const {
        QStringList texts;
        for (const QLineEdit* box : resultboxes()) texts << box->text();
        return texts;
    }
};

const std::array<const char*, 7> sirius = {"1.409", "0.949", "0.888", "1.498",
                                           "1.656", "2.157", ""};
const std::array<const char*, 7> b5dwarf = {"0.7124", "1.1586", "0.8162", "1.6044",
                                            "1.8567", "2.3871", ""};

}  // namespace

TEST_F(WindowGenevaTab, CalculateShowsTheEngineResultsAndItsWarnings) {
    enterstar(sirius);
    form->Memo4->setPlainText(QStringLiteral("from before"));
    QTest::mouseClick(form->Button7, Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(memolines(form->Memo4),
              (QStringList{"Working...", "uncertainty of [M/H] is too large; ", "Done "}));
    // Sirius at 9787 K and log g 4.16; e(Fe/H), X, Y, pT and pG, which the engine does
    // not compute, show "NA".
    EXPECT_EQ(results(),
              (QStringList{"9787", "4.1612", "0.0000", " 184", "0.0472", "NA", "1.3933", "-0.5378",
                           "NA", "NA", "-0.0036", "NA", "NA", "-0.0085", "A0"}));
}

TEST_F(WindowGenevaTab, TheFeHChoiceIsTheMetallicityGivenToTheEngine) {
    struct choicecase {
        int item;
        const char* feh;
    };
    const choicecase choices[] = {{0, "-1.0000"}, {2, "1.0000"}, {1, "0.0000"}};
    enterstar(b5dwarf);
    for (const choicecase& c : choices) {
        SCOPED_TRACE(c.feh);
        clickitem(form->RadioGroup4, c.item);
        ASSERT_EQ(form->RadioGroup4->itemindex(), c.item);
        form->Button7->click();
        EXPECT_EQ(form->Edit47->text(), QString::fromLatin1(c.feh));
        EXPECT_EQ(form->Edit46->text(), QStringLiteral("15000")) << "the B5 model";
        EXPECT_EQ(form->Edit60->text(), QStringLiteral("B5"));
    }
}

TEST_F(WindowGenevaTab, CalculateStopsAtAMissingIndexOrOutsideTheCalibration) {
    struct stopcase {
        const char* what;
        std::array<const char*, 7> values;
        QStringList memo;
    };
    const stopcase cases[] = {
        {"U empty", {"", "1", "0.8", "1.4", "1.0", "1.1", ""}, {"no U given"}},
        {"V not a number",
         {"1.5", "x", "0.8", "1.4", "1.0", "1.1", ""},
         {"no V given", "V 'x' is not a number"}},
        {"B1 empty", {"1.5", "1", "", "1.4", "1.0", "1.1", ""}, {"no B1 given"}},
        {"B2 empty", {"1.5", "1", "0.8", "", "1.0", "1.1", ""}, {"no B2 given"}},
        {"V1 empty", {"1.5", "1", "0.8", "1.4", "", "1.1", ""}, {"no V1 given"}},
        {"G empty", {"1.5", "1", "0.8", "1.4", "1.0", "", ""}, {"no G given"}},
        {"B2-V1 = 0.8",
         {"1.5", "1", "0.8", "1.4", "0.6", "1.1", ""},
         {"Working...", "out of calibration : (B2-V1)>0.5", "Done"}},
        {"B2-V1 = 0.8, E(B2-V1) without a digit",
         {"1.5", "1", "0.8", "1.4", "0.6", "1.1", "x"},
         {"Working...", "out of calibration : (B2-V1)>0.5", "Done"}},
        {"E(B2-V1) not one number",
         {"1.5", "1", "0.8", "1.4", "0.6", "1.1", "0,4"},
         {"E(B2-V1) is not a number"}},
    };
    for (const stopcase& c : cases) {
        SCOPED_TRACE(c.what);
        enterstar(c.values);
        for (QLineEdit* box : resultboxes()) box->setText(QStringLiteral("kept"));
        form->Button7->click();
        EXPECT_EQ(memolines(form->Memo4), c.memo);
        EXPECT_EQ(results(), QStringList(15, QString())) << "a stop empties the result boxes";
    }
    EXPECT_TRUE(messages.empty());

    // Dereddened by E(B2-V1) = 0.4 the same star is inside and reaches the engine.
    enterstar({"1.5", "1", "0.8", "1.4", "0.6", "1.1", "0.4"});
    form->Button7->click();
    const QStringList memo = memolines(form->Memo4);
    EXPECT_EQ(memo.front(), QStringLiteral("Working..."));
    EXPECT_EQ(memo.back(), QStringLiteral("Done "));
    EXPECT_EQ(form->Edit48->text(), QStringLiteral("1.5580")) << "d from the indices";
}

TEST_F(WindowGenevaTab, ProcessWritesTheCommandLinesResultFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fixtures = QStringLiteral(QK_CLI_FIXTURES "/");
    const QString output = dir.filePath(QStringLiteral("geneva.csv"));
    ASSERT_TRUE(writefile(output, "an older result file\n"));
    showpage(form->PageControl3, form->TabSheet8);
    const int niceness = threadniceness();
    form->Edit55->setText(fixtures + QStringLiteral("geneva_stars.csv"));
    form->Edit56->setText(output);
    QTest::mouseClick(form->Button9, Qt::LeftButton);

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form->Memo5->toPlainText(),
              QStringLiteral("Working...\nDone\n7 stars reduced, 7 with warnings, 3 without any "
                             "Teff"));
    EXPECT_EQ(form->ProgressBar2->value(), form->ProgressBar2->maximum());
    EXPECT_EQ(form->ProgressBar2->maximum(), 9) << "lines after the header";
    const QByteArray expected = filebytes(fixtures + QStringLiteral("geneva_stars.expected.csv"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(filebytes(output), expected);
    EXPECT_EQ(threadniceness(), niceness) << "the run leaves the window's priority";
}
