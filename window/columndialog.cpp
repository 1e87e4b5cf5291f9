#include "columndialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ColumnDialog::ColumnDialog(const quorvel::columnchoice& choice, QWidget* parent)
    : QDialog(parent), choice_(choice) {
    setObjectName(QStringLiteral("columndialog"));
    setWindowTitle(QStringLiteral("Columns of the input table"));
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    auto* layout = new QVBoxLayout(this);
    auto* reason = new QLabel(QString::fromStdString(choice.reason), this);
    reason->setObjectName(QStringLiteral("reason"));
    reason->setWordWrap(true);
    layout->addWidget(reason);
    auto* hint = new QLabel(QStringLiteral("Choose the column of each quantity (* required). "
                                           "The run starts with these columns on OK."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    QStringList columns;
    for (const auto& c : choice.columns) columns << QString::fromStdString(c);
    for (const auto& q : choice.quantities) {
        const QString name = QString::fromStdString(q.name);
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        // Item 0 is "(none)" for an optional quantity; the columns follow in table order.
        const int first = q.required ? 0 : 1;
        if (!q.required) box->addItem(noneitem());
        box->addItems(columns);
        if (q.column >= 0 && q.column < columns.size()) {
            box->setCurrentIndex(first + q.column);
        } else if (q.required) {
            box->setPlaceholderText(QStringLiteral("(choose a column)"));
            box->setCurrentIndex(-1);
        } else {
            box->setCurrentIndex(0);
        }
        connect(box, &QComboBox::currentIndexChanged, this, &ColumnDialog::refreshok);
        form->addRow(q.required ? name + QStringLiteral(" *") : name, box);
        boxes_.push_back(box);
    }

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons_);
    refreshok();
}

QString ColumnDialog::noneitem() {
    return QStringLiteral("(none)");
}

QComboBox* ColumnDialog::quantitybox(const QString& quantity) const {
    for (QComboBox* box : boxes_) {
        if (box->objectName() == quantity) return box;
    }
    return nullptr;
}

quorvel::columnchoice ColumnDialog::chosen() const {
    quorvel::columnchoice out = choice_;
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        const int index = boxes_[k]->currentIndex();
        const int first = out.quantities[k].required ? 0 : 1;
        out.quantities[k].column = index >= first ? index - first : -1;
    }
    return out;
}

void ColumnDialog::refreshok() {
    bool complete = true;
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        if (choice_.quantities[k].required && boxes_[k]->currentIndex() < 0) complete = false;
    }
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(complete);
}
