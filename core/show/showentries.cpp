/*
 * Reads a year through the palmarès reader and reshapes it for the show's documents: categories
 * without entries are dropped, the others get their entries in card-number order, and the messages
 * about settings, unread files and open categories are passed on. The layouts rely on this order
 * and do not sort again.
 */
#include "core/show/showentries.h"

#include "core/palmares/palmaresreader.h"

#include <algorithm>

namespace {

// A card number read as a whole number; false for any other text.
bool wholeNumber(const QString &text, qulonglong *value)
{
    // At most 18 digits, which always fit in 64 bits, so the conversion below cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *value = text.toULongLong();
    return true;
}

} // namespace

namespace show {

// Whole numbers come first, by value, then other texts: 7, 12, 7a. 007 and 7 count as equal,
// leaving their order to the caller's sort.
bool cardBefore(const QString &a, const QString &b)
{
    qulonglong va = 0;
    qulonglong vb = 0;
    const bool na = wholeNumber(a, &va);
    const bool nb = wholeNumber(b, &vb);
    if (na != nb)
        return na;
    if (na)
        return va < vb;
    return a < b;
}

ShowEntries readEntries(const QString &year, const QString &yearFolder,
                        const std::function<void(int index)> &afterCategory)
{
    const PalmaresData data = palmares::readYear(year, yearFolder, afterCategory);
    ShowEntries out;
    out.year = year;
    out.show = data.show;
    out.settingsProblems = data.showProblems;
    out.unreadable = data.unreadable;
    for (const PalmaresCategory &cat : data.categories) {
        // Tested before the empty categories are skipped, so an open category without saved
        // entries is still reported.
        if (!cat.holder.isEmpty()) {
            out.holders << QStringLiteral("%1 : la catégorie est ouverte par %2 ; seules les "
                                          "fiches enregistrées sont reprises.")
                               .arg(cat.name, cat.holder);
        }
        if (cat.entries.isEmpty())
            continue;
        // The file order first, then card numbers, equal ones keeping it.
        QList<PalmaresEntry> byRecord = cat.entries;
        std::sort(byRecord.begin(), byRecord.end(),
                  [](const PalmaresEntry &a, const PalmaresEntry &b) { return a.record < b.record; });
        // Must be stable and come second: two entries with card 7 then keep their record order.
        std::stable_sort(byRecord.begin(), byRecord.end(),
                         [](const PalmaresEntry &a, const PalmaresEntry &b) {
                             return cardBefore(a.cells[Column::Numero], b.cells[Column::Numero]);
                         });
        ShowCategory shown;
        shown.index = cat.index;
        shown.name = cat.name;
        shown.entries.reserve(byRecord.size());
        for (const PalmaresEntry &e : byRecord)
            shown.entries.append(ShowEntry{e.cells});
        out.total += int(shown.entries.size());
        out.categories.append(std::move(shown));
    }
    return out;
}

} // namespace show
