/*
 * Edits the show's settings of one year in a form and stores them through showsettings. The
 * constructor builds the widgets, reads the file and hands the values to fill(); typed() is the
 * way back, from widgets to a ShowSettings, and both accept() and changed() rely on it. Two
 * memories of the last read or write guard against loss: m_read, the values, tells whether the
 * person changed something, and m_stored, the file's bytes, whether the file changed meanwhile.
 * accept() renews both after a successful write.
 */
#include "gui/start/showsettingsdialog.h"

#include "core/category/question.h"
#include "core/show/showquestions.h"
#include "core/data/categorynames.h"
#include "gui/dialogs/dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {


const QString kSettingsTitle = QStringLiteral("Exposition");

QLineEdit *settingsField(QWidget *parent, const char *objectName, const QString &accessible)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setAccessibleName(accessible);
    return edit;
}

// Categories 0, 5 and 12 give "0 5 12", the text shown in the table's second column; a judge
// without category gives an empty cell.
QString categoriesText(const QList<int> &categories)
{
    QStringList parts;
    for (int c : categories)
        parts << QString::number(c);
    return parts.join(QLatin1Char(' '));
}

} // namespace

ShowSettingsDialog::ShowSettingsDialog(const QString &year, const QString &yearFolder, QWidget *parent)
    : QDialog(parent), m_year(year), m_yearFolder(yearFolder)
{
    setObjectName(QStringLiteral("exposition"));
    setWindowTitle(QStringLiteral("Exposition %1").arg(year));
    setAccessibleName(QStringLiteral("Exposition %1").arg(year));

    name = settingsField(this, "nom", QStringLiteral("Nom de l'exposition"));
    place = settingsField(this, "lieu", QStringLiteral("Lieu"));
    dates = settingsField(this, "dates", QStringLiteral("Dates"));
    club = settingsField(this, "club", QStringLiteral("Club organisateur"));
    // Wide enough for a show's name, place and dates as written on its
    // entry form, not only their ends.
    for (QLineEdit *text : {name, place, dates, club})
        text->setMinimumWidth(text->fontMetrics().horizontalAdvance(QString(44, QLatin1Char('x'))));
    season = settingsField(this, "saison", QStringLiteral("Saison des bagues"));
    // Placeholders only show what an empty field stands for. They are not part of text(), so
    // typed() hands the parsers an empty string, not the grey value.
    season->setPlaceholderText(year);
    entryFee = settingsField(this, "engagement", QStringLiteral("Engagement par pigeon, en euros"));
    entryFee->setPlaceholderText(QStringLiteral("1,50"));
    catalogueFee = settingsField(this, "catalogue", QStringLiteral("Catalogue, en euros"));
    catalogueFee->setPlaceholderText(QStringLiteral("5,00"));
    prizes = settingsField(this, "primes", QStringLiteral("Part primée de chaque catégorie, en pour cent"));
    prizes->setPlaceholderText(QStringLiteral("25"));
    best = settingsField(this, "meilleurs", QStringLiteral("Meilleurs pigeons comptés par exposant"));
    best->setPlaceholderText(QStringLiteral("tous"));

    judges = new QTableWidget(0, 2, this);
    judges->setObjectName(QStringLiteral("juges"));
    judges->setAccessibleName(QStringLiteral("Juges et catégories jugées"));
    judges->setHorizontalHeaderLabels({QStringLiteral("Juge"), QStringLiteral("Catégories (numéros 0 à 23)")});
    judges->horizontalHeader()->setStretchLastSection(true);
    // The tooltip gives the number to type for each category name, counted from 0 as in the
    // judges' second column.
    QStringList list;
    for (int i = 0; i < categories::kCount; ++i)
        list << QStringLiteral("%1 : %2").arg(i).arg(categories::name(i));
    judges->setToolTip(list.join(QLatin1Char('\n')));
    addJudge = new QPushButton(QStringLiteral("&Ajouter un juge"), this);
    addJudge->setObjectName(QStringLiteral("ajouterJuge"));
    addJudge->setAccessibleName(QStringLiteral("Ajouter un juge"));
    // Push buttons in a dialog are auto-default unless told otherwise, which would let Enter add a
    // judge instead of saving; the same goes for the button that removes one.
    addJudge->setAutoDefault(false);
    removeJudge = new QPushButton(QStringLiteral("&Retirer le juge"), this);
    removeJudge->setObjectName(QStringLiteral("retirerJuge"));
    removeJudge->setAccessibleName(QStringLiteral("Retirer le juge choisi"));
    removeJudge->setAutoDefault(false);
    connect(addJudge, &QPushButton::clicked, this, [this] {
        // The count before the insertion is the index of the new last row: with judges in rows 0
        // and 1, the new one gets row 2. Both cells receive an item at once, since insertRow()
        // creates none.
        const int row = judges->rowCount();
        judges->insertRow(row);
        judges->setItem(row, 0, new QTableWidgetItem);
        judges->setItem(row, 1, new QTableWidgetItem);
        judges->setCurrentCell(row, 0);
        judges->setFocus();
    });
    connect(removeJudge, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when no cell is current, as in an empty table.
        if (judges->currentRow() >= 0)
            judges->removeRow(judges->currentRow());
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    save = buttons->button(QDialogButtonBox::Ok);
    save->setText(QStringLiteral("Enregistrer"));
    save->setAccessibleName(QStringLiteral("Enregistrer les réglages de l'exposition"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Annuler"));
    // accept() and reject() are virtual, so these connections reach the overrides below, with
    // their checks and questions.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    // The buddy lets the label's underlined letter move the focus to its field. The letters must
    // stay distinct across the dialog, buttons included: "Ca&talogue" takes the t because "&Club"
    // has the c.
    const auto row = [&](const QString &label, QWidget *w) {
        auto *l = new QLabel(label, this);
        l->setBuddy(w);
        form->addRow(l, w);
    };
    row(QStringLiteral("&Nom :"), name);
    row(QStringLiteral("&Lieu :"), place);
    row(QStringLiteral("&Dates :"), dates);
    row(QStringLiteral("&Club :"), club);
    row(QStringLiteral("&Saison des bagues :"), season);
    row(QStringLiteral("&Engagement par pigeon (€) :"), entryFee);
    row(QStringLiteral("Ca&talogue (€) :"), catalogueFee);
    row(QStringLiteral("&Primés par catégorie (%) :"), prizes);
    row(QStringLiteral("&Meilleurs pigeons comptés :"), best);
    auto *judgeButtons = new QHBoxLayout;
    judgeButtons->addWidget(addJudge);
    judgeButtons->addWidget(removeJudge);
    judgeButtons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto *judgesLabel = new QLabel(QStringLiteral("J&uges :"), this);
    judgesLabel->setBuddy(judges);
    layout->addWidget(judgesLabel);
    layout->addWidget(judges);
    layout->addLayout(judgeButtons);
    layout->addWidget(buttons);

    QStringList problems;
    // Reads values and bytes together: m_read becomes the reference for changed(), m_stored the
    // one for accept(). This comes after the widgets are built, as fill() writes into them.
    m_read = showsettings::read(yearFolder, &problems, &m_stored);
    fill(m_read);
    if (!problems.isEmpty()) {
        // Shown over the parent, because this dialog isn't visible until the caller runs exec().
        Dialogs::instance().message(parent, problems.join(QLatin1Char('\n'))
                                        + QStringLiteral("\n\nCes valeurs sont remplacées par les valeurs "
                                                         "par défaut jusqu'à leur correction."),
                                    kSettingsTitle, QMessageBox::Warning);
    }
}

// A number of 0 means "not set" and leaves its field empty, so that the placeholder shows: a
// prizePercent of 0 gives an empty field, 30 gives "30". The judges' table is emptied first, so
// rows already there are replaced, not added to.
void ShowSettingsDialog::fill(const ShowSettings &s)
{
    name->setText(s.name);
    place->setText(s.place);
    dates->setText(s.dates);
    club->setText(s.club);
    season->setText(s.season > 0 ? QString::number(s.season) : QString());
    entryFee->setText(s.entryFeeCents > 0 ? showsettings::formatAmount(s.entryFeeCents) : QString());
    catalogueFee->setText(s.catalogueCents > 0 ? showsettings::formatAmount(s.catalogueCents) : QString());
    prizes->setText(s.prizePercent > 0 ? QString::number(s.prizePercent) : QString());
    best->setText(s.bestCount > 0 ? QString::number(s.bestCount) : QString());
    judges->setRowCount(0);
    for (const ShowJudge &j : s.judges) {
        const int row = judges->rowCount();
        judges->insertRow(row);
        judges->setItem(row, 0, new QTableWidgetItem(j.name));
        judges->setItem(row, 1, new QTableWidgetItem(categoriesText(j.categories)));
    }
}

// Stops at the first value refused, in the order of the form, and then leaves *s partly filled:
// callers must not use it after false. *focus is set only on a refusal, so callers start it at
// null. The four texts are trimmed and taken as they are; the parsers check the rest and give the
// message.
bool ShowSettingsDialog::typed(ShowSettings *s, QString *error, QWidget **focus) const
{
    *s = ShowSettings{};
    s->name = name->text().trimmed();
    s->place = place->text().trimmed();
    s->dates = dates->text().trimmed();
    s->club = club->text().trimmed();
    // Returns false so that each check can name its field and leave in one statement.
    const auto refuse = [&](QWidget *w) {
        *focus = w;
        return false;
    };
    if (!showsettings::parseSeason(season->text(), &s->season, error))
        return refuse(season);
    if (!showsettings::parseAmountField(QStringLiteral("l'engagement"), entryFee->text(), &s->entryFeeCents, error))
        return refuse(entryFee);
    if (!showsettings::parseAmountField(QStringLiteral("catalogue"), catalogueFee->text(), &s->catalogueCents,
                                        error))
        return refuse(catalogueFee);
    if (!showsettings::parsePercent(prizes->text(), &s->prizePercent, error))
        return refuse(prizes);
    if (!showsettings::parseBestCount(best->text(), &s->bestCount, error))
        return refuse(best);
    QList<showsettings::JudgeLine> lines;
    for (int row = 0; row < judges->rowCount(); ++row) {
        // item() is null for a cell that never received an item; such a cell counts as empty text.
        lines.append({judges->item(row, 0) ? judges->item(row, 0)->text() : QString(),
                      judges->item(row, 1) ? judges->item(row, 1)->text() : QString()});
    }
    // The judges are checked together, so a refusal points to the table as a whole, not to a row.
    if (!showsettings::parseJudges(lines, &s->judges, error))
        return refuse(judges);
    return true;
}

// A value that typed() refuses counts as a change, since it can't be compared and closing would
// lose it. Otherwise both sides are compared as the text of the ini file, after parsing: a space
// added at the end of the name is trimmed and makes no difference.
bool ShowSettingsDialog::changed() const
{
    ShowSettings now;
    QString error;
    QWidget *focus = nullptr;
    if (!typed(&now, &error, &focus))
        return true;
    return showsettings::toIni(now) != showsettings::toIni(m_read);
}

// The order matters: values are checked first, so nobody is asked about replacing a file with
// settings that would be refused, and the file's bytes are compared last before writing. Every
// early return leaves the dialog open with what was typed.
void ShowSettingsDialog::accept()
{
    ShowSettings settings;
    QString error;
    QWidget *focus = nullptr;
    if (!typed(&settings, &error, &focus)) {
        Dialogs::instance().message(this, error, kSettingsTitle, QMessageBox::Warning);
        if (focus)
            focus->setFocus();
        return;
    }
    // The question is put only when the bytes differ from those last read. Any answer but Replace
    // returns with m_stored untouched, so the next "Enregistrer" asks again as long as the file
    // differs.
    if (showsettings::storedBytes(m_yearFolder) != m_stored
        && Dialogs::instance().ask(this, showquestions::replaceSettings(m_year)) != Question::Answer::Replace)
        return;
    if (!showsettings::write(m_yearFolder, settings, &error)) {
        Dialogs::instance().message(this, error, kSettingsTitle, QMessageBox::Critical);
        return;
    }
    // Only after a successful write do both references move to the new state; after a failed one,
    // changed() still sees the typed values as unsaved.
    m_read = settings;
    m_stored = showsettings::storedBytes(m_yearFolder);
    // The base class closes the dialog and ends exec().
    QDialog::accept();
}

// QDialog sends both Escape and the window's close button here, so one question covers every way
// of leaving without saving. Without changes nothing is asked; any answer but Discard keeps the
// dialog open.
void ShowSettingsDialog::reject()
{
    if (changed() && Dialogs::instance().ask(this, showquestions::discardSettings(m_year)) != Question::Answer::Discard)
        return;
    QDialog::reject();
}
