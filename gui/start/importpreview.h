#pragma once

#include "core/import/importmapping.h"
#include "core/import/spreadsheettext.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The preview of a spreadsheet before its lines are imported: its first
// lines in a table, under each column a choice of what the column is taken
// as (a field of an entry or "(ignorée)"), preset from the heads. What is
// wrong with the chosen mapping (ImportMapping::problem) is shown and
// "Importer" stays disabled until it is put right. "Annuler" is the default
// button, and the answer of Escape.
class ImportPreviewDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kShownLines = 20;

    ImportPreviewDialog(const SpreadsheetText &sheet, const QString &fileName, QWidget *parent = nullptr);

    // The mapping as chosen.
    ImportMapping mapping() const;

    QTableWidget *table = nullptr;
    QList<QComboBox *> choices; // one per column
    QLabel *problem = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *cancelButton = nullptr;

private:
    void showProblem();

    QStringList m_heads;
};
