/*
 * Builds and fills a dialog with two linked lists above a table: the row chosen in the left list
 * decides which spellings the right list offers, and the button sends both row numbers out as a
 * signal. setData keeps its own copy of the year's data, and the rows of both lists serve as
 * indexes into that copy, so the lists and the copy have to change together. Nothing here rewrites
 * an entry; the receiver of the signal does that and then calls setData again. The constructor
 * leaves titles and lists empty, so setData has to run before there is anything to see.
 */
#include "gui/start/exhibitorsdialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Zero takes the plural form: 0 gives "0 fiches", 1 gives "1 fiche" and 2 gives "2 fiches".
QString exhibitorEntries(int count)
{
    return count == 1 ? QStringLiteral("1 fiche") : QStringLiteral("%1 fiches").arg(count);
}

// A name N at locality L with a count of 3 becomes "N — L (3 fiches)"; with an empty locality it
// becomes "N — sans localité (3 fiches)".
QString exhibitorSpellingLine(const SpellingGroupMember::Spelling &s)
{
    // Passing both strings to one arg() call replaces the two markers in a single pass, so a
    // percent sign typed in a name is not taken for a marker. The return line below relies on the
    // same.
    const QString who = s.locality.isEmpty() ? QStringLiteral("%1 — sans localité").arg(s.name)
                                             : QStringLiteral("%1 — %2").arg(s.name, s.locality);
    return QStringLiteral("%1 (%2)").arg(who, exhibitorEntries(s.count));
}

// Leaving out Qt::ItemIsEditable makes the cell read-only by itself, whatever the table's edit
// triggers are. The item has no owner until setItem hands it to the table.
QTableWidgetItem *exhibitorCell(const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(align);
    return item;
}

} // namespace

ExhibitorsDialog::ExhibitorsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("exposants"));
    setAccessibleName(QStringLiteral("Exposants"));

    groupsTitle = new QLabel(this);
    groupsTitle->setObjectName(QStringLiteral("titreGroupes"));
    groupsTitle->setWordWrap(true);
    groups = new QListWidget(this);
    groups->setObjectName(QStringLiteral("groupes"));
    groups->setAccessibleName(QStringLiteral("Groupes d'orthographes proches"));
    // Row heights must be free to differ, because setData writes one text line per spelling and
    // groups can hold different numbers of them.
    groups->setUniformItemSizes(false);
    groups->setSpacing(2);
    groupsTitle->setBuddy(groups);
    auto *keepTitle = new QLabel(QStringLiteral("Orthographe à &garder :"), this);
    spellings = new QListWidget(this);
    spellings->setObjectName(QStringLiteral("orthographes"));
    spellings->setAccessibleName(QStringLiteral("Orthographe à garder"));
    keepTitle->setBuddy(spellings);
    harmoniser = new QPushButton(QStringLiteral("&Harmoniser…"), this);
    harmoniser->setObjectName(QStringLiteral("harmoniser"));
    harmoniser->setAccessibleName(QStringLiteral("Harmoniser"));
    harmoniser->setAccessibleDescription(
        QStringLiteral("Écrit l'orthographe choisie à la place des autres dans toutes les catégories de l'année"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in a list
    // would then click one. This is switched off here and on "Fermer", so Enter in the lists
    // neither harmonises nor closes.
    harmoniser->setAutoDefault(false);

    exhibitorsTitle = new QLabel(this);
    exhibitorsTitle->setObjectName(QStringLiteral("titreExposants"));
    exhibitors = new QTableWidget(this);
    exhibitors->setObjectName(QStringLiteral("listeExposants"));
    exhibitors->setAccessibleName(QStringLiteral("Exposants de l'année"));
    exhibitorsTitle->setBuddy(exhibitors);
    exhibitors->setColumnCount(4);
    exhibitors->setHorizontalHeaderLabels({QStringLiteral("NOM et Prénom"), QStringLiteral("Localité"),
                                           QStringLiteral("Fiches par catégorie"), QStringLiteral("Total")});
    exhibitors->verticalHeader()->hide();
    exhibitors->setSelectionBehavior(QAbstractItemView::SelectRows);
    exhibitors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The categories column takes the width left over; setData fits the other three to their
    // contents.
    exhibitors->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    exhibitors->setWordWrap(false);

    problems = new QLabel(this);
    problems->setObjectName(QStringLiteral("problemes"));
    problems->setAccessibleName(QStringLiteral("Fichiers non lus"));
    problems->setWordWrap(true);
    // Plain text keeps Qt from reading characters such as "<" in a message as markup.
    problems->setTextFormat(Qt::PlainText);
    problems->setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
    problems->hide();

    fermer = new QPushButton(QStringLiteral("&Fermer"), this);
    fermer->setObjectName(QStringLiteral("fermer"));
    fermer->setAccessibleName(QStringLiteral("Fermer"));
    fermer->setAutoDefault(false);

    // The row sent with the signal is ignored: showSpellings asks currentGroup() instead, which
    // also checks it against m_data.
    connect(groups, &QListWidget::currentRowChanged, this, [this] { showSpellings(); });
    connect(harmoniser, &QPushButton::clicked, this, [this] {
        // The signal goes out only with two indexes valid in m_data, so a receiver holding the
        // same data can use them directly. With no spelling selected, the click does nothing.
        if (currentGroup() >= 0 && currentSpelling() >= 0)
            emit harmoniseRequested(currentGroup(), currentSpelling());
    });
    connect(fermer, &QPushButton::clicked, this, &QDialog::accept);

    auto *choice = new QHBoxLayout;
    choice->addWidget(groups, 3);
    auto *keep = new QVBoxLayout;
    keep->addWidget(keepTitle);
    keep->addWidget(spellings);
    keep->addWidget(harmoniser, 0, Qt::AlignRight);
    choice->addLayout(keep, 2);
    auto *foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(fermer);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(groupsTitle);
    layout->addLayout(choice, 1);
    layout->addWidget(exhibitorsTitle);
    layout->addWidget(exhibitors, 2);
    layout->addWidget(problems);
    layout->addLayout(foot);
    setTabOrder(groups, spellings);
    setTabOrder(spellings, harmoniser);
    setTabOrder(harmoniser, exhibitors);
    setTabOrder(exhibitors, fermer);
    resize(900, 640);
}

// Replaces all that is shown and puts the choice back on the first group, also when called again
// after a harmonisation.
void ExhibitorsDialog::setData(const QString &year, const YearExhibitors &data)
{
    // The copy comes first: setting the current row below can call showSpellings through
    // currentRowChanged, and that reads m_data. With the former data still in place, the spellings
    // listed would belong to other groups.
    m_data = data;
    setWindowTitle(QStringLiteral("Exposants de %1").arg(year));

    const int groupCount = int(m_data.groups.size());
    groupsTitle->setText(groupCount == 0
                             ? QStringLiteral("Aucune orthographe proche d'un autre exposant en %1.").arg(year)
                             : QStringLiteral("Orthographes proches d'un même exposant (%1 groupe%2) : "
                                              "choisissez le groupe, puis l'orthographe à garder.")
                                   .arg(groupCount)
                                   .arg(groupCount > 1 ? QStringLiteral("s") : QString()));
    groups->clear();
    for (const SpellingGroup &g : m_data.groups) {
        QStringList parts;
        for (const SpellingGroupMember::Spelling &s : g.spellings())
            parts << exhibitorSpellingLine(s);
        // One line per spelling: the whole group in sight.
        auto *item = new QListWidgetItem(parts.join(QLatin1Char('\n')), groups);
        // Assistive tools get the spellings on one line, separated by " ; " instead of line
        // breaks.
        item->setData(Qt::AccessibleTextRole, parts.join(QStringLiteral(" ; ")));
    }
    groups->setEnabled(groupCount > 0);
    groups->setCurrentRow(groupCount > 0 ? 0 : -1);
    // Called directly because setCurrentRow signals only when the row changes. Going from some
    // groups to none could otherwise leave old spellings in the right list. A second run does no
    // harm, as the list is cleared first.
    showSpellings();

    const int count = int(m_data.exhibitors.size());
    // One exhibitor with 3 entries reads "1 exposant, 3 fiches". The "&" gives the label a
    // shortcut that moves the focus to its buddy, the table.
    exhibitorsTitle->setText(QStringLiteral("&Exposants de %1 : %2 exposant%3, %4.")
                                 .arg(year)
                                 .arg(count)
                                 .arg(count > 1 ? QStringLiteral("s") : QString())
                                 .arg(exhibitorEntries(m_data.entries)));
    // Surplus rows of an earlier call disappear here, and setItem deletes the cell it replaces, so
    // the table needs no clearing.
    exhibitors->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        const YearExhibitor &e = m_data.exhibitors[size_t(i)];
        exhibitors->setItem(i, 0, exhibitorCell(e.name));
        exhibitors->setItem(i, 1, exhibitorCell(e.locality));
        exhibitors->setItem(i, 2, exhibitorCell(e.categoriesText()));
        exhibitors->setItem(i, 3, exhibitorCell(QString::number(e.total), Qt::AlignRight | Qt::AlignVCenter));
    }
    exhibitors->resizeColumnToContents(0);
    exhibitors->resizeColumnToContents(1);
    exhibitors->resizeColumnToContents(3);

    problems->setText(m_data.unreadable.isEmpty()
                          ? QString()
                          : QStringLiteral("Non comptés :\n") + m_data.unreadable.join(QLatin1Char('\n')));
    problems->setAccessibleDescription(problems->text());
    problems->setVisible(!m_data.unreadable.isEmpty());
}

// Refills the right list from the group chosen on the left. Without a group, the list stays empty
// and it and the button are disabled.
void ExhibitorsDialog::showSpellings()
{
    spellings->clear();
    const int g = currentGroup();
    if (g >= 0) {
        // Rows are added in the order of spellings(), so a row number is also the index that
        // currentSpelling() returns; sorting the widget would break that.
        for (const SpellingGroupMember::Spelling &s : m_data.groups[size_t(g)].spellings())
            spellings->addItem(exhibitorSpellingLine(s));
        // The spelling typed most often is kept unless another is chosen.
        spellings->setCurrentRow(0);
    }
    spellings->setEnabled(g >= 0);
    harmoniser->setEnabled(g >= 0);
}

// With 3 groups, rows 0 to 2 are returned as they are and anything else gives -1. The upper check
// matters while setData has replaced m_data but not yet refilled the list.
int ExhibitorsDialog::currentGroup() const
{
    const int g = groups->currentRow();
    return g >= 0 && g < int(m_data.groups.size()) ? g : -1;
}

// A spelling has a meaning only inside a valid group, so -1 from currentGroup() gives -1 here too,
// before m_data is indexed.
int ExhibitorsDialog::currentSpelling() const
{
    const int g = currentGroup();
    const int s = spellings->currentRow();
    return g >= 0 && s >= 0 && s < int(m_data.groups[size_t(g)].spellings().size()) ? s : -1;
}
