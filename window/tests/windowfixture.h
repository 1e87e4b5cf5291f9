// The fixture of the window tests: a real TForm1, shown on the offscreen platform, whose
// message boxes are recorded instead of shown; and small helpers that act as a user does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "QuorvelkestGUI.h"
#include "columndialog.h"
#include "radiogroup.h"

// Texts in the failure messages of GoogleTest.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        *out << (i ? ", " : "") << '"' << texts[i].toStdString() << '"';
    }
    *out << '}';
}

struct shownmessage {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class WindowFixture : public ::testing::Test {
  protected:
    std::unique_ptr<TForm1> makeform(const QString& bannerfile = QStringLiteral("logo.bmp")) {
        formsetup setup;
        setup.bannerfile = bannerfile;
        setup.showmessage = [this](QMessageBox::Icon icon, const QString& title,
                                   const QString& text) {
            messages.push_back({icon, title, text});
        };
        return std::make_unique<TForm1>(setup);
    }

    void SetUp() override {
        form = makeform();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // A column dialog runs modal: it is answered from the event loop it runs.
        dialogwatch.setInterval(5);
        QObject::connect(&dialogwatch, &QTimer::timeout, [this] { answercolumndialog(); });
        dialogwatch.start();
    }

    // Gives a column dialog on the screen the next of columnactions, which acts on it as
    // the user does; without one left (or when the action leaves it open) it is cancelled.
    void answercolumndialog() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<ColumnDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            ++columndialogs;
            if (!columnactions.empty()) {
                const auto action = columnactions.front();
                columnactions.erase(columnactions.begin());
                action(*dialog);
            }
            if (dialog->isVisible()) dialog->reject();
            return;
        }
    }

    // Brings a page to the front, laid out, so that it can be clicked.
    void showpage(QTabWidget* pages, QWidget* page) {
        pages->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }

    std::array<float, 5> noerrors() const { return {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; }

    std::vector<shownmessage> messages;
    std::unique_ptr<TForm1> form;
    // What the next column dialogs shown do, in turn, and how many were shown.
    std::vector<std::function<void(ColumnDialog&)>> columnactions;
    int columndialogs = 0;
    QTimer dialogwatch;
};

// Clicks a check box on its tick mark, as the user does.
inline void clickbox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
}

// Clicks item index of a radio group on its indicator, as the user does.
inline void clickitem(RadioGroup* group, int index) {
    QAbstractButton* item = group->item(index);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(item->height() / 2, item->height() / 2));
}

// Erases a box's text key by key, as a user does with Backspace.
inline void erasebytyping(QLineEdit* box) {
    box->end(false);
    while (!box->text().isEmpty()) QTest::keyClick(box, Qt::Key_Backspace);
}

// Replaces a box's text by typing, so that its key handling runs.
inline void typeinto(QLineEdit* box, const QString& text) {
    box->clear();
    QTest::keyClicks(box, text);
}

// The lines of a Messages box.
inline QStringList memolines(const QPlainTextEdit* memo) {
    return memo->toPlainText().split(QLatin1Char('\n'));
}

// A file's bytes; empty when it cannot be read.
inline QByteArray filebytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a file; false when it cannot be written.
inline bool writefile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The scheduling niceness of the calling thread (Linux); 0 elsewhere.
inline int threadniceness() {
#ifdef __linux__
    return getpriority(PRIO_PROCESS, 0);
#else
    return 0;
#endif
}
