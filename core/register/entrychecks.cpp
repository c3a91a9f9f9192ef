/*
 * Builds the notes shown for one row of the open category by looking its values up in two places:
 * the overlay of open rows and the snapshot of stored files. The ring is looked up first, then the
 * card number, then the owner, and a hit in one does not stop the others. Since the open rows
 * stand for their category's file, the snapshot's data for that category is passed over or
 * subtracted wherever the two sources meet.
 */
#include "core/register/entrychecks.h"

#include "core/data/categorynames.h"
#include "core/register/nearspelling.h"
#include "core/register/ownerkey.h"
#include "core/register/registeroverlay.h"
#include "core/register/registersnapshot.h"

namespace {

QString entriesText(int count)
{
    return count == 1 ? QStringLiteral("1 fiche") : QStringLiteral("%1 fiches").arg(count);
}

struct Candidate {
    QString name;
    QString locality;
    int thisYear = 0;
    int all = 0;
    QString lastYear; // for an owner not seen this year
};

// Ranks by this year's entries, then by all entries. The name and locality settle what is left, so
// that the owner shown does not depend on the order in which candidates are met.
bool better(const Candidate &a, const Candidate &b)
{
    if (a.thisYear != b.thisYear)
        return a.thisYear > b.thisYear;
    if (a.all != b.all)
        return a.all > b.all;
    if (a.name != b.name)
        return a.name < b.name;
    return a.locality < b.locality;
}

// Fills the owner note with the best near owner, taken first from the register and then from
// owners known to the open rows alone. Leaves the notes as they are when the name is empty, has no
// words, or nothing near has entries left.
void nearOwner(const RegisterSnapshot &snapshot, const RegisterOverlay &open,
               const RegisterOverlay::Row &row, RowNotes *notes)
{
    if (row.name.isEmpty())
        return;
    const QString key = ownerkey::key(row.name, row.locality);
    const nearspelling::NearKey mine = nearspelling::nearKey(ownerkey::fold(row.name),
                                                             ownerkey::fold(row.locality));
    if (mine.words.isEmpty())
        return;
    const int category = open.category();
    bool found = false;
    Candidate best;
    const auto consider = [&](const Candidate &c) {
        // An owner whose last entries were just removed from the grid comes out at zero and must
        // not be suggested.
        if (c.thisYear <= 0 && c.all <= 0)
            return;
        if (!found || better(c, best)) {
            best = c;
            found = true;
        }
    };
    for (int id : snapshot.nearOwners(mine)) {
        const RegisterOwner &o = snapshot.owners[size_t(id)];
        if (o.key == key)
            continue;
        Candidate c{o.name(), o.locality(), o.entriesThisYear, o.entries, QString()};
        // Swaps the file's count for the grid's: an owner with 5 entries this year, 2 of them in
        // this category's file but 3 in the grid, counts 5 + 3 - 2 = 6. The range test protects
        // the index into perCategory.
        if (category >= 0 && category < categories::kCount) {
            const int inFile = o.perCategory[size_t(category)];
            const int inGrid = open.ownerRows(o.key);
            c.thisYear += inGrid - inFile;
            c.all += inGrid - inFile;
        }
        if (c.thisYear <= 0 && o.lastYear >= 0 && o.lastYear < snapshot.thisYear())
            c.lastYear = snapshot.years.at(o.lastYear);
        consider(c);
    }
    for (int i : open.nearCandidates(mine)) {
        const RegisterOverlay::Owner &o = open.owners()[size_t(i)];
        if (o.count <= 0 || o.key == key || snapshot.ownerByKey(o.key) >= 0)
            continue; // gone, itself, or counted above
        // Unlike the register's list, the overlay's candidates still have to pass the full
        // comparison.
        if (nearspelling::near(mine, open.nearKey(i)))
            consider(Candidate{o.name, o.locality, o.count, o.count, QString()});
    }
    if (!found)
        return;
    notes->nearName = best.name;
    notes->nearLocality = best.locality;
    const QString who = best.locality.isEmpty() ? best.name
                                                : best.name + QStringLiteral(" \u2014 ") + best.locality;
    // The total with its last year is used only when this year has nothing and an earlier year is
    // known.
    const QString count = best.thisYear > 0 || best.lastYear.isEmpty()
        ? entriesText(std::max(best.thisYear, 0))
        : entriesText(best.all) + QStringLiteral(" en ") + best.lastYear;
    notes->owner = QStringLiteral("Exposant proche : %1 (%2)").arg(who, count);
}

} // namespace

QStringList RowNotes::lines() const
{
    QStringList out;
    for (const QString *s : {&ring, &card, &owner}) {
        if (!s->isEmpty())
            out << *s;
    }
    return out;
}

RowNotes checkRow(const RegisterSnapshot &snapshot, const RegisterOverlay &open, int row)
{
    RowNotes notes;
    if (row < 0 || row >= open.rowCount())
        return notes;
    const RegisterOverlay::Row mine = open.row(row);
    const int category = open.category();

    if (!mine.ring.isEmpty()) {
        for (int other : open.rowsWithRing(mine.ring)) {
            if (other == row)
                continue;
            notes.ringCategory = category;
            notes.ringFiche = other + 1;
            notes.ringCard = open.row(other).card;
            break;
        }
        // Fiches count from 1, so 0 means that no other open row has this ring; only then is the
        // register asked.
        const int ring = notes.ringFiche == 0 ? snapshot.ring(mine.ring) : -1;
        if (ring >= 0) {
            for (const RegisterPlace *p = snapshot.placesBegin(ring); p != snapshot.placesEnd(ring); ++p) {
                // Places in the open category are skipped because its rows were searched above,
                // and the file may still hold the row being checked.
                if (p->year == snapshot.thisYear() && p->category != category) {
                    notes.ringCategory = p->category;
                    notes.ringFiche = p->record;
                    notes.ringCard = snapshot.card(*p);
                    break;
                }
            }
        }
        if (notes.ringFiche > 0) {
            // Named by its card number, the number the entry is known by.
            const QString which = notes.ringCard.isEmpty() ? QStringLiteral("une fiche sans numéro")
                                                           : QStringLiteral("N° %1").arg(notes.ringCard);
            notes.ring = QStringLiteral("Pigeon déjà engagé : %1, %2")
                             .arg(categories::name(notes.ringCategory), which);
        }
    }

    if (!mine.card.isEmpty()) {
        for (int other : open.rowsWithCard(mine.card)) {
            if (other == row)
                continue;
            notes.cardFiche = other + 1;
            notes.card = QStringLiteral("Numéro de carte déjà utilisé : fiche %1").arg(notes.cardFiche);
            break;
        }
    }

    nearOwner(snapshot, open, mine, &notes);
    return notes;
}
