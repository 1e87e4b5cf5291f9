// The column dialog of the File Processing pages: how an input table's columns are mapped
// onto the quantities of the system, one combo box per quantity, for the user to choose the
// columns a table's names do not tell.
#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "tables/columns.h"

class QComboBox;
class QDialogButtonBox;

class ColumnDialog : public QDialog {
    Q_OBJECT

  public:
    // A dialog showing `choice`: its reason above, then each quantity with a combo box of
    // the table's columns, set to the column mapped to it. Optional quantities offer
    // "(none)"; required ones are marked and the OK button waits until each has a column.
    explicit ColumnDialog(const quorvel::columnchoice& choice, QWidget* parent = nullptr);

    // The combo box of a quantity (canonical name), or nullptr. Its objectName is the
    // quantity's name.
    QComboBox* quantitybox(const QString& quantity) const;

    // The choice as the dialog shows it: each quantity's column, -1 for none.
    quorvel::columnchoice chosen() const;

    QDialogButtonBox* buttons() const { return buttons_; }

    // The combo box item that leaves an optional quantity without a column.
    static QString noneitem();

  private:
    void refreshok();

    quorvel::columnchoice choice_;
    std::vector<QComboBox*> boxes_;  // one for each quantity of choice_
    QDialogButtonBox* buttons_;
};
