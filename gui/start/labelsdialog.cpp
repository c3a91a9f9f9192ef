/*
 * Fills the form and hands its two answers back through sheet() and firstLabel(). The combo box
 * rows keep the order of LabelSheet::all(), so the row index alone links the shown text to the
 * sheet returned. The chosen sheet sets the upper limit of the spin box.
 */
#include "gui/start/labelsdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>

LabelsDialog::LabelsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("etiquettes"));
    setWindowTitle(QStringLiteral("Étiquettes des cages"));
    setAccessibleName(QStringLiteral("Étiquettes des cages"));

    sheets = new QComboBox(this);
    sheets->setObjectName(QStringLiteral("planche"));
    sheets->setAccessibleName(QStringLiteral("Planche d'étiquettes"));
    for (const LabelSheet &s : LabelSheet::all()) {
        sheets->addItem(QStringLiteral("%1 : %2 étiquettes de %3 x %4 mm")
                            .arg(s.name)
                            .arg(s.perSheet())
                            .arg(QLocale(QLocale::French).toString(s.widthMm))
                            .arg(QLocale(QLocale::French).toString(s.heightMm)));
    }
    first = new QSpinBox(this);
    first->setObjectName(QStringLiteral("debut"));
    first->setAccessibleName(QStringLiteral("Première étiquette à utiliser"));
    // The first item added became the current one, so its count is the starting limit. first()
    // needs a list that is not empty.
    first->setRange(1, LabelSheet::all().first().perSheet());
    first->setValue(1);
    // Connected after the items are added, so filling the box does not trigger it. Lowering the
    // maximum pulls a larger value down with it: 20 becomes 12 on a sheet of 12, and stays 12 if a
    // larger sheet is chosen again.
    connect(sheets, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            first->setMaximum(LabelSheet::all().at(index).perSheet());
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Écrire les étiquettes"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("Écrire les étiquettes"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Annuler"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Planche :"), sheets);
    form->addRow(QStringLiteral("Commencer à l'étiquette n° :"), first);
    form->addRow(buttons);
}

LabelSheet LabelsDialog::sheet() const
{
    // With no current row the index is -1, and value() then gives a default-constructed
    // LabelSheet.
    return LabelSheet::all().value(sheets->currentIndex());
}

int LabelsDialog::firstLabel() const
{
    return first->value();
}
