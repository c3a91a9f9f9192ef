/*
 * Lets the user check what the columns of a spreadsheet are taken as. The constructor takes the
 * first record as the heads, puts a row of choices at the top of the table and shows the first
 * lines of data under it. The presets come from the heads; a changed choice runs showProblem,
 * which builds the mapping again from the combo boxes and enables the import button when that
 * mapping has no problem. The mapping is kept nowhere but in the choices, so the caller reads
 * mapping() once the dialog was accepted.
 */
#include "gui/start/importpreview.h"

#include "core/import/importcolumns.h"
#include "core/text/textutil.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

ImportPreviewDialog::ImportPreviewDialog(const SpreadsheetText &sheet, const QString &fileName,
                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("apercu"));
    setWindowTitle(QStringLiteral("Importer des engagements"));
    setAccessibleName(QStringLiteral("Aperçu de l'import"));

    if (!sheet.records.isEmpty())
        m_heads = sheet.records.first().fields;
    // The heads are a record too, hence the minus one: 50 records give 20 shown lines, 8 give 7,
    // and none gives 0, as qsizetype is signed and the max catches the -1.
    const qsizetype shown = std::min<qsizetype>(kShownLines, std::max<qsizetype>(0, sheet.records.size() - 1));
    int columns = int(m_heads.size());
    // Looks at the whole file, not just the shown lines: with 5 heads and one record of 7 fields
    // there are 7 columns, the last two titled "Colonne 6" and "Colonne 7".
    for (const SpreadsheetRecord &r : sheet.records)
        columns = std::max(columns, int(r.fields.size()));
    const ImportMapping preset = ImportMapping::fromHeads(m_heads, columns);

    auto *intro = new QLabel(QStringLiteral("Fichier « %1 » (%2, %3 ligne(s) d'engagements). "
                                            "Choisissez ce que chaque colonne contient.")
                                 .arg(QDir::toNativeSeparators(fileName), sheet.encoding)
                                 .arg(std::max<qsizetype>(0, sheet.records.size() - 1)),
                             this);
    intro->setWordWrap(true);

    table = new QTableWidget(int(shown) + 1, columns, this);
    table->setObjectName(QStringLiteral("lignes"));
    table->setAccessibleName(QStringLiteral("Premières lignes du fichier"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headLabels;
    for (int c = 0; c < columns; ++c) {
        // Shortened as in messages: a cell of millions of characters would
        // take the table minutes to measure.
        const QString head = shortened(m_heads.value(c).trimmed());
        headLabels << (head.isEmpty() ? QStringLiteral("Colonne %1").arg(c + 1) : head);
    }
    table->setHorizontalHeaderLabels(headLabels);
    QStringList rowLabels{QStringLiteral("Prise comme")};
    for (qsizetype i = 1; i <= shown; ++i)
        rowLabels << QStringLiteral("Ligne %1").arg(sheet.records.at(i).line);
    table->setVerticalHeaderLabels(rowLabels);

    for (int c = 0; c < columns; ++c) {
        auto *choice = new QComboBox(table);
        choice->setObjectName(QStringLiteral("colonne%1").arg(c + 1));
        choice->setAccessibleName(QStringLiteral("Colonne « %1 » prise comme").arg(headLabels.at(c)));
        // The field number travels as item data, which mapping() reads back, so the result does
        // not depend on the order of the list.
        for (int f = 0; f < importcolumns::FieldCount; ++f)
            choice->addItem(ImportMapping::choiceName(f), f);
        choice->addItem(ImportMapping::choiceName(ImportMapping::kIgnored), ImportMapping::kIgnored);
        // Done before the connect: showProblem uses the problem label and the import button, which
        // do not exist yet.
        choice->setCurrentIndex(choice->findData(preset.field(c)));
        connect(choice, &QComboBox::currentIndexChanged, this, &ImportPreviewDialog::showProblem);
        table->setCellWidget(0, c, choice);
        choices << choice;
    }
    for (qsizetype i = 1; i <= shown; ++i) {
        const SpreadsheetRecord &record = sheet.records.at(i);
        if (!record.problem.isEmpty())
            table->setItem(int(i), 0, new QTableWidgetItem(record.problem));
        for (int c = 0; c < record.fields.size(); ++c)
            table->setItem(int(i), c, new QTableWidgetItem(shortened(record.fields.at(c))));
    }
    table->resizeColumnsToContents();

    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("probleme"));
    problem->setAccessibleName(QStringLiteral("Problème des colonnes choisies"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #a00000;"));

    auto *buttons = new QDialogButtonBox(this);
    importButton = buttons->addButton(QStringLiteral("Importer"), QDialogButtonBox::AcceptRole);
    importButton->setObjectName(QStringLiteral("importer"));
    importButton->setAccessibleName(QStringLiteral("Importer"));
    // Without this the button would become the default one on getting the focus, and Enter would
    // import.
    importButton->setAutoDefault(false);
    cancelButton = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("annuler"));
    cancelButton->setAccessibleName(QStringLiteral("Annuler"));
    cancelButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(table, 1);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    resize(760, 480);
    // The presets were set before the signals were connected, so the first check is asked for
    // here.
    showProblem();
}

ImportMapping ImportPreviewDialog::mapping() const
{
    ImportMapping m(int(choices.size()));
    for (int c = 0; c < choices.size(); ++c)
        m.setField(c, choices.at(c)->currentData().toInt());
    return m;
}

void ImportPreviewDialog::showProblem()
{
    const QString text = mapping().problem(m_heads);
    problem->setText(text);
    problem->setVisible(!text.isEmpty());
    // Label and button depend on the same text, so a disabled button comes with its reason.
    importButton->setEnabled(text.isEmpty());
}
