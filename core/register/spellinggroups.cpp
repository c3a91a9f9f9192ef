/*
 * Gathers owners whose names are spelled nearly alike into groups for display. SpellingTally
 * merges counted spellings into one member per owner key, nearSpellingGroups links near members
 * through a parent array, and SpellingGroup puts the result into words. The snapshot version feeds
 * the tally first, then hands its members to the version that compares. Links chain: if A is near
 * B and B near C, all three share a group, even when A and C alone would not match.
 */
#include "core/register/spellinggroups.h"

#include "core/data/categorynames.h"
#include "core/register/nearspelling.h"
#include "core/register/ownerkey.h"
#include "core/register/registeroverlay.h"
#include "core/register/registersnapshot.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace {

// Follows parents up to the entry that is its own parent, pointing each visited entry at its
// grandparent on the way, which shortens later searches.
int findRoot(std::vector<int> &parent, int i)
{
    while (parent[size_t(i)] != i) {
        parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        i = parent[size_t(i)];
    }
    return i;
}

// Highest count first; name, then locality, settle equal counts, so the order does not depend on
// how the spellings came in.
void sortSpellings(std::vector<SpellingGroupMember::Spelling> &spellings)
{
    std::stable_sort(spellings.begin(), spellings.end(),
                     [](const SpellingGroupMember::Spelling &a, const SpellingGroupMember::Spelling &b) {
                         if (a.count != b.count)
                             return a.count > b.count;
                         if (a.name != b.name)
                             return a.name < b.name;
                         return a.locality < b.locality;
                     });
}

} // namespace

// Sorted again over the whole group, since each member's list is ordered only within itself.
std::vector<SpellingGroupMember::Spelling> SpellingGroup::spellings() const
{
    std::vector<SpellingGroupMember::Spelling> out;
    for (const SpellingGroupMember &m : members)
        out.insert(out.end(), m.spellings.begin(), m.spellings.end());
    sortSpellings(out);
    return out;
}

QString SpellingGroup::line() const
{
    QStringList parts;
    for (const SpellingGroupMember::Spelling &s : spellings()) {
        const QString count = s.count == 1 ? QStringLiteral("1 fiche")
                                           : QStringLiteral("%1 fiches").arg(s.count);
        // Name, locality and count go in through one arg call: a "%2" inside a typed name is then
        // left as text, not filled in.
        parts << (s.locality.isEmpty()
                      ? QStringLiteral("« %1 » (sans localité, %2)").arg(s.name, count)
                      : QStringLiteral("« %1 » (%2, %3)").arg(s.name, s.locality, count));
    }
    return QStringLiteral("Orthographes proches d'un exposant : %1.").arg(parts.join(QStringLiteral(", ")));
}

std::vector<SpellingGroup> nearSpellingGroups(const std::vector<SpellingGroupMember> &owners)
{
    const int n = int(owners.size());
    std::vector<nearspelling::NearKey> keys;
    keys.reserve(size_t(n));
    QHash<QString, std::vector<int>> byWords;    // same words, any order
    QHash<QString, std::vector<int>> byLocality; // the other rules
    for (int i = 0; i < n; ++i) {
        // The key holds folded name and folded locality, parted by a newline.
        const int cut = int(owners[size_t(i)].key.indexOf(QLatin1Char('\n')));
        const QString &key = owners[size_t(i)].key;
        keys.push_back(nearspelling::nearKey(key.left(cut), key.mid(cut + 1)));
        // An owner without name words enters neither bucket, so it stays alone and is dropped
        // below.
        if (keys.back().words.isEmpty())
            continue;
        byWords[keys.back().wordSet].push_back(i);
        byLocality[keys.back().locality].push_back(i);
    }
    std::vector<int> parent(static_cast<size_t>(n), 0);
    std::iota(parent.begin(), parent.end(), 0);
    // The smaller index becomes the root. Joining 3 and 5, then 5 and 1, hangs root 3 under 1, and
    // all three lead to 1. The groups therefore come out the same whatever order the hashes are
    // walked in.
    const auto join = [&parent](int a, int b) {
        a = findRoot(parent, a);
        b = findRoot(parent, b);
        if (a != b)
            parent[size_t(std::max(a, b))] = std::min(a, b);
    };
    for (const std::vector<int> &bucket : std::as_const(byWords)) {
        for (size_t i = 1; i < bucket.size(); ++i)
            join(bucket[0], bucket[i]);
    }
    // Within a locality, each owner is compared only with those whose
    // letters are as long or up to two longer (the bucket ordered by that
    // length), and fully only when the quick test lets the pair through: a
    // town of thousands of exhibitors stays fast.
    for (std::vector<int> &bucket : byLocality) {
        const auto length = [&keys](int i) { return keys[size_t(i)].letters.size(); };
        std::sort(bucket.begin(), bucket.end(), [&length](int a, int b) {
            return length(a) != length(b) ? length(a) < length(b) : a < b;
        });
        for (size_t i = 0; i < bucket.size(); ++i) {
            const nearspelling::NearKey &a = keys[size_t(bucket[i])];
            // Stopping at the first name too long is right only because the bucket is sorted: with
            // 8 letters, partners of 8 to 10 are tried and 11 ends the loop.
            for (size_t j = i + 1; j < bucket.size() && length(bucket[j]) <= a.letters.size() + 2; ++j) {
                const nearspelling::NearKey &b = keys[size_t(bucket[j])];
                if (nearspelling::mayBeNear(a, b) && nearspelling::near(a, b))
                    join(bucket[i], bucket[j]);
            }
        }
    }
    QHash<int, int> groupOf;
    std::vector<SpellingGroup> groups;
    // Going up by index keeps members in input order, which later decides between equal entry
    // counts.
    for (int i = 0; i < n; ++i) {
        const int root = findRoot(parent, i);
        auto it = groupOf.constFind(root);
        if (it == groupOf.cend()) {
            it = groupOf.insert(root, int(groups.size()));
            groups.emplace_back();
        }
        groups[size_t(*it)].members.push_back(owners[size_t(i)]);
    }
    std::vector<SpellingGroup> out;
    for (SpellingGroup &g : groups) {
        if (g.members.size() < 2)
            continue;
        for (SpellingGroupMember &m : g.members)
            sortSpellings(m.spellings);
        std::stable_sort(g.members.begin(), g.members.end(),
                         [](const SpellingGroupMember &a, const SpellingGroupMember &b) {
                             return a.entries > b.entries;
                         });
        out.push_back(std::move(g));
    }
    // Reads the front member as the group's largest, so the members must be sorted before this.
    std::stable_sort(out.begin(), out.end(), [](const SpellingGroup &a, const SpellingGroup &b) {
        return a.members.front().entries > b.members.front().entries;
    });
    return out;
}

// Keeps a member's entries equal to the sum of its spellings' counts: the same spelling added with
// 3, then 2, leaves one spelling of 5 and 5 entries.
void SpellingTally::add(const QString &name, const QString &locality, int count)
{
    if (count <= 0 || (name.isEmpty() && locality.isEmpty()))
        return;
    const QString key = ownerkey::key(name, locality);
    auto it = m_byKey.constFind(key);
    if (it == m_byKey.cend()) {
        it = m_byKey.insert(key, int(m_members.size()));
        m_members.push_back(SpellingGroupMember{key, {}, 0});
    }
    // Taken only after the push_back above, which may move the members.
    SpellingGroupMember &m = m_members[size_t(*it)];
    m.entries += count;
    for (SpellingGroupMember::Spelling &s : m.spellings) {
        if (s.name == name && s.locality == locality) {
            s.count += count;
            return;
        }
    }
    m.spellings.push_back({name, locality, count});
}

std::vector<SpellingGroupMember> SpellingTally::members() const
{
    return m_members;
}

// Counts the working year only, with the open category's rows in place of its file. With category
// 5 open, a spelling with 4 entries in category 2 and 3 in category 5 counts 4, plus what the
// overlay holds. Without an overlay, open is -1 and no category is left out.
std::vector<SpellingGroup> nearSpellingGroups(const RegisterSnapshot &snapshot,
                                              const RegisterOverlay *overlay)
{
    const int open = overlay ? overlay->category() : -1;
    SpellingTally tally;
    for (const RegisterOwner &o : snapshot.owners) {
        if (o.entriesThisYear == 0)
            continue;
        for (const RegisterSpelling &s : o.spellings) {
            int count = 0;
            for (int c = 0; c < categories::kCount; ++c) {
                if (c != open)
                    count += s.perCategory[size_t(c)];
            }
            // A spelling seen only in earlier years, or only in the open category's file, arrives
            // with 0 and is ignored by add.
            tally.add(s.name, s.locality, count);
        }
    }
    if (overlay && open >= 0) {
        for (const RegisterOverlay::Spelling &s : overlay->spellings())
            tally.add(s.name, s.locality, s.count);
    }
    return nearSpellingGroups(tally.members());
}
