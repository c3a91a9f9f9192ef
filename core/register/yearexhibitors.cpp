/*
 * Counts the entries of a year folder by exhibitor and category. readYearExhibitors() takes a
 * category from the open overlay or from its file, and both sources feed one ExhibitorCount. That
 * counter files each entry twice: under its owner key for the totals, and in a SpellingTally for
 * the exact spellings. Once everything is added, result() joins the two, choosing the spelling to
 * show and grouping the near owners.
 */
#include "core/register/yearexhibitors.h"

#include "core/data/recordview.h"
#include "core/data/yearfiles.h"
#include "core/register/ownerkey.h"
#include "core/register/registeroverlay.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr RecordField kExhibitorName = kFields[Column::Nom];
constexpr RecordField kExhibitorLocality = kFields[Column::Localite];
// countExhibitorRecords() reads both fields as one span from the start of the name, which holds
// only while nothing lies between them.
static_assert(kExhibitorLocality.offset == kExhibitorName.offset + kExhibitorName.width,
              "the name and the locality lie side by side in the record");

// The exhibitors being counted.
class ExhibitorCount {
public:
    void add(int category, const QString &name, const QString &locality, int count)
    {
        // A row with neither name nor locality is no entry. category indexes perCategory directly,
        // so it must be from 0 to kCount - 1.
        if (count <= 0 || (name.isEmpty() && locality.isEmpty()))
            return;
        m_tally.add(name, locality, count);
        const QString key = ownerkey::key(name, locality);
        auto it = m_byKey.constFind(key);
        if (it == m_byKey.cend()) {
            // The map holds a position, not a pointer, since m_list may move its elements as it
            // grows.
            it = m_byKey.insert(key, int(m_list.size()));
            m_list.push_back(YearExhibitor{key, {}, {}, {}, 0});
        }
        YearExhibitor &e = m_list[size_t(*it)];
        e.perCategory[size_t(category)] += count;
        e.total += count;
    }

    // To be called once, after the last add(): it sorts m_list and moves it out, after which the
    // positions in m_byKey no longer hold.
    YearExhibitors result()
    {
        YearExhibitors out;
        const std::vector<SpellingGroupMember> members = m_tally.members();
        for (const SpellingGroupMember &m : members) {
            const SpellingGroupMember::Spelling *best = nullptr;
            for (const SpellingGroupMember::Spelling &s : m.spellings) {
                // Equal counts fall back to name, then locality, so the choice does not depend on
                // the order of reading: of "DUPONT" and "Dupont" with 3 entries each, "DUPONT" is
                // shown.
                if (!best || s.count > best->count
                    || (s.count == best->count && (s.name < best->name
                                                   || (s.name == best->name && s.locality < best->locality))))
                    best = &s;
            }
            // Done before the sort below, while m_byKey still gives the right positions.
            YearExhibitor &e = m_list[size_t(m_byKey.value(m.key))];
            e.name = best->name;
            e.locality = best->locality;
        }
        out.groups = nearSpellingGroups(members);
        std::sort(m_list.begin(), m_list.end(), [](const YearExhibitor &a, const YearExhibitor &b) {
            if (a.key != b.key)
                return a.key < b.key;
            return a.name < b.name;
        });
        for (const YearExhibitor &e : m_list)
            out.entries += e.total;
        out.exhibitors = std::move(m_list);
        return out;
    }

private:
    SpellingTally m_tally;
    QHash<QString, int> m_byKey;
    std::vector<YearExhibitor> m_list;
};

// Counts a file's records: each distinct owner field once, then its
// entries.
void countExhibitorRecords(const QByteArray &bytes, int category, ExhibitorCount *count)
{
    constexpr int width = kExhibitorName.width + kExhibitorLocality.width;
    // The keys are views into bytes, not copies, so bytes must stay unchanged while the map is
    // used. Forty records with identical fields are decoded once and added with a count of 40;
    // fields differing only in case stay apart here and meet under one owner key in add().
    QHash<QByteArrayView, int> owners;
    for (qsizetype r = 0, records = RecordView::count(bytes); r < records; ++r)
        ++owners[QByteArrayView(RecordView::at(bytes, r).field(Column::Nom).data(), width)];
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        const char *field = it.key().data();
        count->add(category, trimBlanks(cp1252::decode(field, kExhibitorName.width)),
                   trimBlanks(cp1252::decode(field + kExhibitorName.width, kExhibitorLocality.width)),
                   it.value());
    }
}

} // namespace

QString YearExhibitor::categoriesText() const
{
    QStringList parts;
    for (int c = 0; c < categories::kCount; ++c) {
        if (perCategory[size_t(c)] > 0)
            parts << QStringLiteral("%1 (%2)").arg(categories::name(c)).arg(perCategory[size_t(c)]);
    }
    return parts.join(QStringLiteral(", "));
}

YearExhibitors readYearExhibitors(const QString &yearFolder, const RegisterOverlay *open)
{
    ExhibitorCount count;
    QStringList unreadable;
    const YearFiles files(yearFolder);
    // -1 equals no category index, so without an overlay every category goes to its file.
    const int openCategory = open ? open->category() : -1;
    for (const YearFiles::State &state : files.list()) {
        const int c = state.category;
        if (c == openCategory) {
            for (const RegisterOverlay::Spelling &s : open->spellings())
                count.add(c, s.name, s.locality, s.count);
            continue;
        }
        // A category without a file adds nothing and is not reported as unreadable.
        if (!state.isFile())
            continue;
        QByteArray bytes;
        QString error;
        if (files.read(c, &bytes, &error) == YearFiles::Outcome::Read)
            countExhibitorRecords(bytes, c, &count);
        else
            unreadable << files.unreadableText(c, error);
    }
    YearExhibitors out = count.result();
    out.unreadable = unreadable;
    return out;
}
