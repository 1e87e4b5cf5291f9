// The catalogue tool buttons below the Strömgren pages and the BRITE folder: each button
// hands its files to the core tool; summary lines go to the File Processing page's
// Messages box, a failure to a message box. A tool replaces or adds to no existing file
// unless the user says Yes to the question that names it: the boxes a tool takes its
// names from are shared with the File Processing run, so a click alone does not choose
// the file a tool writes.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <filesystem>
#include <vector>

#include "QuorvelkestGUI.h"
#include "tools/catalogtools.h"

namespace {

// A file or folder name typed in a box as the core takes it.
std::filesystem::path boxpath(const QLineEdit* box) {
    return std::filesystem::path(box->text().toStdU16String());
}

// A file's name as a question shows it: its full path.
QString shownname(const std::filesystem::path& file) {
    return QDir::toNativeSeparators(
        QFileInfo(QString::fromStdU16String(file.u16string())).absoluteFilePath());
}

// The first files of a list, each on a line of its own, and how many more there are.
QString filelist(const std::vector<std::filesystem::path>& files) {
    constexpr std::size_t shown = 10;
    QString text;
    for (std::size_t i = 0; i < files.size() && i < shown; ++i) {
        text += QStringLiteral("\n    ") + shownname(files[i]);
    }
    if (files.size() > shown) {
        text += QStringLiteral("\n    and %1 more").arg(files.size() - shown);
    }
    return text;
}

}  // namespace

bool TForm1::question(const QString& title, const QString& text) {
    if (setup_.askquestion) return setup_.askquestion(title, text);
    if (setup_.showmessage) {
        setup_.showmessage(QMessageBox::Question, title, text);
        return false;
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

quorvel::toolconfirm TForm1::toolquestion(const QString& tool) {
    return [this, tool](const quorvel::toolchanges& changes) {
        QString text;
        if (changes.replaced.size() == 1) {
            text = tool + QStringLiteral(" writes its result to this file, which exists:") +
                   filelist(changes.replaced);
        } else if (!changes.replaced.empty()) {
            text = tool + QStringLiteral(" writes these files anew, which exist:") +
                   filelist(changes.replaced);
        }
        if (!changes.appended.empty()) {
            if (!text.isEmpty()) text += QStringLiteral("\n\n");
            text +=
                tool + QStringLiteral(" adds lines at the end of:") + filelist(changes.appended);
        }
        if (!changes.appended.empty()) {
            text += QStringLiteral("\n\nGo on?");
        } else {
            text += changes.replaced.size() == 1 ? QStringLiteral("\n\nReplace it?")
                                                 : QStringLiteral("\n\nReplace them?");
        }
        return question(tool, text);
    };
}

void TForm1::runcatalogtool(const std::function<tooloutcome(const quorvel::toolmessages&)>& tool) {
    PageControl1->setCurrentWidget(TabSheet2);
    Memo3->clear();
    Memo3->repaint();
    const tooloutcome outcome = tool(
        [this](const std::string& line) { Memo3->appendPlainText(QString::fromStdString(line)); });
    if (outcome.declined) {
        Memo3->appendPlainText(QString::fromStdString(outcome.error));
    } else if (!outcome.ok) {
        message(QMessageBox::Critical, QStringLiteral("Error"),
                QString::fromStdString(outcome.error));
    }
}

// killdouble: the input and output file of the File Processing page. After a file run
// the output box holds that run's result, which killdouble replaces only when the user
// says so.
void TForm1::Button5Click() {
    quorvel::killdoublesettings settings;
    settings.inputfile = boxpath(Edit11);
    settings.outputfile = boxpath(Edit12);
    settings.confirm = toolquestion(QStringLiteral("killdouble"));
    runcatalogtool([&](const quorvel::toolmessages& sink) {
        const quorvel::killdoubleresult r = quorvel::killdouble(settings, sink);
        return tooloutcome{r.ok, r.declined, r.error};
    });
}

// zusammen: koordinaten.csv and farben.csv into zusammen.csv, in the current folder.
void TForm1::Button10Click() {
    quorvel::zusammensettings settings;
    settings.confirm = toolquestion(QStringLiteral("zusammen"));
    runcatalogtool([&](const quorvel::toolmessages& sink) {
        const quorvel::zusammenresult r = quorvel::zusammen(settings, sink);
        return tooloutcome{r.ok, r.declined, r.error};
    });
}

// Brite HD: visat/BRITE_HD.csv into visat/BRITE_HDout.csv of the BRITE folder.
void TForm1::Button11Click() {
    quorvel::britehdsettings settings;
    settings.britefolder = boxpath(BriteFolder);
    settings.confirm = toolquestion(QStringLiteral("Brite HD"));
    runcatalogtool([&](const quorvel::toolmessages& sink) {
        const quorvel::britehdresult r = quorvel::britehd(settings, sink);
        return tooloutcome{r.ok, r.declined, r.error};
    });
}

// BriteSimbad: simbad/temp.csv of the BRITE folder into the files of the simbad folder.
void TForm1::Button12Click() {
    quorvel::britesimbadsettings settings;
    settings.britefolder = boxpath(BriteFolder);
    settings.confirm = toolquestion(QStringLiteral("BriteSimbad"));
    runcatalogtool([&](const quorvel::toolmessages& sink) {
        const quorvel::britesimbadresult r = quorvel::britesimbad(settings, sink);
        return tooloutcome{r.ok, r.declined, r.error};
    });
}

// Asks for the BRITE folder, starting from the one in the box when it exists.
void TForm1::BriteFolderButtonClick() {
    const QFileInfo current(BriteFolder->text());
    FolderDialog1->setDirectory(current.isDir() ? current.absoluteFilePath() : QDir::homePath());
    if (FolderDialog1->exec() == QDialog::Accepted && !FolderDialog1->selectedFiles().isEmpty()) {
        BriteFolder->setText(QDir::toNativeSeparators(FolderDialog1->selectedFiles().constFirst()));
    }
}
