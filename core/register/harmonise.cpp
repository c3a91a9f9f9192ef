/*
 * Rewrites a group of near spellings to the one kept, through all the category files of a year,
 * and words the outcome in French. A Harmonisation decides entry by entry whether to rewrite;
 * harmonise() applies it to one file at a time and sorts each category into stored, openHere,
 * skipped or failed, a failure in one not stopping the rest. It leaves changedOpen empty, for the
 * caller to fill before summary() is asked for.
 */
#include "core/register/harmonise.h"

#include "core/data/categoryedit.h"
#include "core/data/categorynames.h"
#include "core/data/recordview.h"
#include "core/data/yearfiles.h"
#include "core/register/ownerkey.h"
#include "core/register/spellinggroups.h"
#include "core/text/textutil.h"

#include <QDir>

namespace {

QString harmonisedCount(int count)
{
    return count == 1 ? QStringLiteral("1 fiche") : QStringLiteral("%1 fiches").arg(count);
}

} // namespace

// The kept spelling is trimmed just as applies() trims an entry, so that the two compare equal
// whatever blanks surround them. The keys come from the group's members alone, not from the
// spelling kept.
Harmonisation::Harmonisation(const SpellingGroup &group, const QString &keepName,
                             const QString &keepLocality)
    : name(trimBlanks(keepName)), locality(trimBlanks(keepLocality))
{
    for (const SpellingGroupMember &m : group.members)
        keys.insert(m.key);
}

bool Harmonisation::applies(const QString &entryName, const QString &entryLocality) const
{
    const QString n = trimBlanks(entryName);
    const QString l = trimBlanks(entryLocality);
    // Tested before the key: an entry already spelled as wanted usually has a key of the group
    // too, and would otherwise be counted and its file written for nothing.
    if (n == name && l == locality)
        return false;
    return keys.contains(ownerkey::key(n, l));
}

// Counts only what reached the files; rows rewritten in the entry window are reported apart, from
// changedOpen.
int HarmoniseResult::entries() const
{
    int n = 0;
    for (const Done &d : stored)
        n += d.entries;
    return n;
}

QString HarmoniseResult::summary() const
{
    QStringList lines;
    if (stored.empty()) {
        lines << QStringLiteral("Aucune fiche n'a été réécrite dans les fichiers des catégories.");
    } else {
        QStringList parts;
        for (const Done &d : stored)
            parts << QStringLiteral("%1 (%2)").arg(categories::name(d.category), harmonisedCount(d.entries));
        // With 1 entry stored in one category and 3 in another, this reads "4 fiches réécrites",
        // followed by each category with its own count.
        lines << QStringLiteral("%1 réécrite%2 : %3.")
                     .arg(harmonisedCount(entries()), entries() > 1 ? QStringLiteral("s") : QString(),
                          parts.join(QStringLiteral(", ")));
    }
    for (const Done &d : changedOpen) {
        lines << QStringLiteral("Dans la fenêtre de saisie ouverte, %1 : %2 réécrite%3, à enregistrer par "
                                "« Menu » ; Ctrl+Z annule ce changement.")
                     .arg(categories::name(d.category), harmonisedCount(d.entries),
                          d.entries > 1 ? QStringLiteral("s") : QString());
    }
    if (!openHere.empty()) {
        QStringList names;
        for (int c : openHere)
            names << categories::name(c);
        lines << QStringLiteral("Dans la fenêtre de saisie ouverte : %1.").arg(names.join(QStringLiteral(", ")));
    }
    if (!skipped.isEmpty())
        lines << QStringLiteral("Non harmonisées :") << skipped;
    if (!failed.isEmpty())
        lines << QStringLiteral("Erreurs :") << failed;
    return lines.join(QLatin1Char('\n'));
}

HarmoniseResult harmonise(const QString &yearFolder, const Harmonisation &h,
                          const std::function<bool(int category)> &isOpenHere)
{
    HarmoniseResult result;
    const YearFiles files(yearFolder);
    // Fitted to the field widths once, as the same bytes go into every entry rewritten.
    const QByteArray nameBytes = RecordView::fitField(Column::Nom, h.name);
    const QByteArray localityBytes = RecordView::fitField(Column::Localite, h.locality);

    for (const YearFiles::State &state : files.list()) {
        const int c = state.category;
        const QString caption = categories::name(c);
        if (!state.isFile())
            continue;
        // Asked before the lock is tried, so that a category open in this program is handed to its
        // window rather than reported as held by someone.
        if (isOpenHere && isOpenHere(c)) {
            result.openHere.push_back(c);
            continue;
        }
        CategoryEdit edit(state.path);
        // The lock is taken before the read, so that the bytes stored below derive from what the
        // file held under it. A lock that could not be created is a failure; one held by somebody
        // else only skips the category.
        if (!edit.tryLock()) {
            const CategoryLock &lock = edit.lock();
            if (lock.notCreated()) {
                result.failed << QStringLiteral("%1 : %2").arg(caption, lock.errorText());
            } else if (!lock.holder().known) {
                result.skipped << QStringLiteral("%1 : ouverte par un utilisateur inconnu.").arg(caption);
            } else {
                result.skipped << QStringLiteral("%1 : ouverte par %2.")
                                      .arg(caption, CategoryLock::describeHolder(lock.holder()));
            }
            continue;
        }
        // The whole file, a trailing piece shorter than a record included:
        // only the fields rewritten change.
        QByteArray bytes;
        QString error;
        if (edit.read(&bytes, &error, YearFiles::Bytes::WholeFile) != YearFiles::Outcome::Read) {
            result.failed << files.unreadableText(c, error);
            continue;
        }
        int changed = 0;
        // Only whole records are visited; a shorter trailing piece stays in bytes and is stored
        // back with them.
        for (qsizetype r = 0, records = RecordView::count(bytes); r < records; ++r) {
            const RecordView record = RecordView::at(bytes, r);
            if (!h.applies(record.text(Column::Nom), record.text(Column::Localite)))
                continue;
            // Both fields are written even if only one differs. The record view was read before
            // this and is made anew for the next entry, so it is never used after bytes has
            // changed.
            RecordView::setField(bytes, r, Column::Nom, nameBytes);
            RecordView::setField(bytes, r, Column::Localite, localityBytes);
            ++changed;
        }
        if (changed == 0)
            continue;
        if (edit.store(bytes, &error) == SaveResult::Failed) {
            result.failed << QStringLiteral("%1 : le fichier « %2 » n'a pas pu être enregistré (%3) ; "
                                            "il est resté tel qu'il était.")
                                 .arg(caption, QDir::toNativeSeparators(state.path), error);
            continue;
        }
        // Reached only once the store has succeeded, so a category listed as failed adds nothing
        // to the entries counted.
        result.stored.push_back({c, changed});
    }
    return result;
}
