/*
 * Answers lookups and completions over a register of owners, rings and localities, held as earlier
 * years' data plus what the working year adds. Names::add builds the word lists and hashes
 * incrementally, and finish() must run once the owners are in place, because the completions, the
 * near-owner search and the key lookups read m_names and localities. Ring ids run through the
 * earlier rings first and then the new ones, with touched earlier rings replaced under their old
 * id. Where a RegisterOverlay is given, its rows stand in for the open category's counts, and its
 * owners appear as negative ids.
 */
#include "core/register/registersnapshot.h"

#include "core/ring/ring.h"

#include "core/register/nearspelling.h"
#include "core/register/ownerkey.h"
#include "core/register/registeroverlay.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <algorithm>

namespace {

const QString kDash = QStringLiteral(" \u2014 ");

// The dash appears only between two parts: an owner without locality is shown by the bare name.
QString shownOwner(const QString &name, const QString &locality)
{
    return locality.isEmpty() ? name : name + kDash + locality;
}

// The (word, id) pairs of a sorted word list whose word starts with prefix.
std::pair<size_t, size_t> prefixRange(const std::vector<std::pair<QString, int>> &words,
                                      const QString &prefix)
{
    // In a sorted list the words sharing a prefix lie side by side, beginning at the first word
    // not less than the prefix. So a binary search finds the start and a short walk the end; where
    // nothing matches, both bounds are equal and the range is empty.
    const auto lo = std::lower_bound(words.begin(), words.end(), prefix,
                                     [](const std::pair<QString, int> &w, const QString &p) {
                                         return w.first < p;
                                     });
    auto hi = lo;
    while (hi != words.end() && hi->first.startsWith(prefix))
        ++hi;
    return {size_t(lo - words.begin()), size_t(hi - words.begin())};
}

// True when each typed word starts one of the words.
bool wordsMatch(const QStringList &typed, const QStringList &words)
{
    // Typed words are checked independently of order, and two of them may be met by the same word:
    // "an ann" matches an owner whose one word is "anna". An empty typed list matches everything,
    // so callers rule it out first.
    for (const QString &t : typed) {
        bool found = false;
        for (const QString &w : words) {
            if (w.startsWith(t)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// The ids of the words list matching every typed word: the candidates of
// the longest typed word's prefix range, checked against the others.
template <typename WordsOf>
std::vector<int> matching(const std::vector<std::pair<QString, int>> &index, const QStringList &typed,
                          WordsOf wordsOf)
{
    std::vector<int> out;
    if (typed.isEmpty())
        return out;
    // A longer prefix tends to select fewer words, which leaves fewer candidates to check against
    // the other typed words.
    const QString *longest = &typed.first();
    for (const QString &t : typed) {
        if (t.size() > longest->size())
            longest = &t;
    }
    const auto [lo, hi] = prefixRange(index, *longest);
    out.reserve(hi - lo);
    for (size_t i = lo; i < hi; ++i)
        out.push_back(index[i].second);
    // The index holds a pair per word, so an id turns up twice when two of its words share the
    // prefix ("an" with "anna" and "anton"). Sorting brings the repeats together for unique().
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // With a single typed word the prefix range has already proved the match, so the words need
    // not be made again.
    if (typed.size() > 1) {
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](int id) { return !wordsMatch(typed, wordsOf(id)); }),
                  out.end());
    }
    return out;
}

QStringList typedWords(const QString &typed)
{
    return ownerkey::words(ownerkey::fold(typed));
}

} // namespace

QString RegisterOwner::shown() const
{
    return shownOwner(name(), locality());
}

std::vector<int> RegisterOwner::ringIds() const
{
    std::vector<int> out(sharedRings.begin(), sharedRings.end());
    out.insert(out.end(), rings.begin(), rings.end());
    return out;
}

// Starts a working year's owner from its earlier one: the counts and spellings are copied, to be
// added to, while the earlier rings are taken over as sharedRings and the new owner's own rings
// start empty. The sharedRings of the earlier owner itself are not carried on, so it must hold all
// its rings in its own list.
RegisterOwner RegisterOwner::over(const RegisterOwner &earlier)
{
    RegisterOwner o;
    o.key = earlier.key;
    o.foldedName = earlier.foldedName;
    o.foldedLocality = earlier.foldedLocality;
    o.spellings = earlier.spellings;
    o.entries = earlier.entries;
    o.entriesThisYear = earlier.entriesThisYear;
    o.perCategory = earlier.perCategory;
    o.lastYear = earlier.lastYear;
    o.sharedRings = earlier.rings; // the earlier years' owners hold all theirs
    return o;
}

// Bit c stands for category c: entries in categories 0 and 3 give 1 + 8 = 9. The 32-bit result
// holds this as long as kCount is at most 32.
std::uint32_t RegisterOwner::categoriesThisYear() const
{
    std::uint32_t bits = 0;
    for (int c = 0; c < categories::kCount; ++c) {
        if (perCategory[size_t(c)] > 0)
            bits |= 1u << c;
    }
    return bits;
}

QString RegisterRing::shown() const
{
    return trimBlanks(cp1252::decode(text.data(), qsizetype(text.size())));
}

// Folds character by character, so the length after trimming stays the same. This form serves the
// substring search in completeRings(); exact lookups go through ringKey() instead.
QString foldRing(const QString &ring)
{
    QString out = trimBlanks(ring);
    for (QChar &c : out)
        c = c.toCaseFolded();
    return out;
}

std::array<char, 12> ringKey(const QString &ring)
{
    return rings::identity(ring);
}

// Card numbers are kept for the working year alone, so a place of another year gives an empty
// string, as does a category or record out of range.
QString RegisterSnapshot::card(const RegisterPlace &place) const
{
    if (place.year != thisYear() || place.category < 0 || place.category >= categories::kCount)
        return QString();
    // Stands in for a category that has no list: its size of 0 makes the record check below
    // return, with no separate null case.
    static const CardList none;
    const CardList &list = cards[size_t(place.category)] ? *cards[size_t(place.category)] : none;
    if (place.record < 1 || place.record > int(list.size()))
        return QString();
    // Records count from 1, so record 1 is the list's element 0.
    const auto &bytes = list[size_t(place.record - 1)];
    return trimBlanks(cp1252::decode(bytes.data(), qsizetype(bytes.size())));
}

int RegisterSnapshot::ownerByKey(const QString &key) const
{
    return m_names.ownerByKey.value(key, -1);
}

int RegisterSnapshot::ownerOf(const QString &name, const QString &locality) const
{
    return ownerByKey(ownerkey::key(trimBlanks(name), trimBlanks(locality)));
}

// Returns one id space over both ring lists: with 100 earlier rings, the new ring at index 4 has
// id 104. The earlier index is asked first, so a ring known from earlier years keeps its id; -1
// means unknown in both.
int RegisterSnapshot::ring(const QString &text) const
{
    const std::array<char, 12> key = ringKey(text);
    const int earlier = earlierRings ? int(earlierRings->rings.size()) : 0;
    if (earlierRings) {
        const int id = earlierRings->index.find(key);
        if (id >= 0)
            return id;
    }
    const int id = newRingIndex.find(key);
    return id < 0 ? -1 : earlier + id;
}

// Returns the ring together with the place array that belongs to it; the two must be used as a
// pair, since new and touched rings go with ownPlaces and untouched ones with the earlier array.
// The id is not range checked and must come from this snapshot.
std::pair<const RegisterRing *, const RegisterPlace *> RegisterSnapshot::located(int id) const
{
    const int earlier = earlierRings ? int(earlierRings->rings.size()) : 0;
    if (id >= earlier)
        return {&newRings[size_t(id - earlier)], ownPlaces.data()};
    // touchedIds is in ascending order and runs parallel to touchedRings, so the position found in
    // one is the index into the other.
    const auto it = std::lower_bound(touchedIds.begin(), touchedIds.end(), id);
    if (it != touchedIds.end() && *it == id)
        return {&touchedRings[size_t(it - touchedIds.begin())], ownPlaces.data()};
    // A valid id gets here only when it is below the earlier count, which is 0 without earlier
    // rings; so earlierRings is not null.
    return {&earlierRings->rings[size_t(id)], earlierRings->places.data()};
}

std::size_t RegisterSnapshot::placeCount() const
{
    // The touched rings' entries repeat their earlier places.
    size_t n = ownPlaces.size();
    if (earlierRings) {
        // With 1000 earlier places and one touched ring that had 3 and now has 4 in ownPlaces, the
        // sum is 4 + 1000 - 3 = 1001.
        n += earlierRings->places.size();
        for (int id : touchedIds)
            n -= size_t(earlierRings->rings[size_t(id)].placeCount);
    }
    return n;
}

int RegisterSnapshot::locality(const QString &text) const
{
    return m_names.localityByFolded.value(ownerkey::fold(trimBlanks(text)), -1);
}

namespace {

// Sorted words and new ones, sorted as a whole.
void mergeWords(std::vector<std::pair<QString, int>> &words, std::vector<std::pair<QString, int>> &&added)
{
    if (added.empty())
        return;
    // Only the added words are sorted; those already in the list must be in order, as the merge
    // relies on both halves being sorted. The old size is kept as a number because the insert may
    // move the storage and invalidate iterators.
    std::sort(added.begin(), added.end());
    const size_t had = words.size();
    words.insert(words.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    std::inplace_merge(words.begin(), words.begin() + std::ptrdiff_t(had), words.end());
}

} // namespace

// Takes in the owners from position `owners` on, so a call after more were appended handles just
// the new ones. Those before it must be the same owners at the same positions, since ids are
// positions in the list and are stored throughout the indexes.
void RegisterSnapshot::Names::add(const std::vector<RegisterOwner> &all)
{
    std::vector<std::pair<QString, int>> words;
    std::vector<std::pair<QString, int>> placeWords;
    nearKeys.reserve(all.size());
    ownerLocality.reserve(all.size());
    for (int id = owners; id < int(all.size()); ++id) {
        const RegisterOwner &o = all[size_t(id)];
        ownerByKey.insert(o.key, id);
        nearKeys.push_back(nearspelling::nearKey(o.foldedName, o.foldedLocality));
        const nearspelling::NearKey &k = nearKeys.back();
        // An owner whose name gives no words is left out of both near-spelling groups, but still
        // has its entry in nearKeys, which must stay aligned with the owner ids.
        if (!k.words.isEmpty()) {
            byWordSet[k.wordSet].push_back(id);
            byLocality[k.locality].push_back(id);
        }
        for (const QString &w : k.words) // those of o.foldedName, shared
            words.emplace_back(w, id);
        int l = -1;
        // A locality gets its id when its folded form is first met, and its words are listed at
        // that moment, so further owners of the same locality add no duplicates.
        if (!o.foldedLocality.isEmpty()) {
            const auto it = localityByFolded.constFind(o.foldedLocality);
            if (it == localityByFolded.cend()) {
                l = int(localityFolded.size());
                localityByFolded.insert(o.foldedLocality, l);
                localityFolded << o.foldedLocality;
                for (const QString &w : ownerkey::words(o.foldedLocality))
                    placeWords.emplace_back(w, l);
            } else {
                l = *it;
            }
            for (const RegisterSpelling &sp : o.spellings)
                localitySpelling(sp.locality, l);
        }
        // Pushed for owners without a locality too, as -1, so that the list can be indexed by
        // owner id.
        ownerLocality.push_back(l);
    }
    owners = int(all.size());
    mergeWords(ownerWords, std::move(words));
    mergeWords(localityWords, std::move(placeWords));
}

// Gives the id of an exact spelling, adding it if new. localitySpellings and localityOfSpelling
// grow together and are both indexed by that id; a spelling already known stays with the locality
// it was first given.
int RegisterSnapshot::Names::localitySpelling(const QString &text, int locality)
{
    const auto it = localitySpellingIds.constFind(text);
    if (it != localitySpellingIds.cend())
        return *it;
    const int id = int(localitySpellings.size());
    localitySpellingIds.insert(text, id);
    localitySpellings << text;
    localityOfSpelling.push_back(locality);
    return id;
}

// Builds the indexes for a list of owners on their own; finish() can copy such a result and add
// just the owners that follow.
std::shared_ptr<const RegisterSnapshot::Names> RegisterSnapshot::namesOf(const std::vector<RegisterOwner> &owners)
{
    auto names = std::make_shared<Names>();
    names->add(owners);
    return names;
}

void RegisterSnapshot::finish(const Names *earlier)
{
    // Reuse is decided by the count alone, so the caller must see to it that this snapshot's
    // owners begin with the ones `earlier` was built from, in the same order. With more owners
    // there than here the indexes are built from nothing.
    if (earlier && earlier->owners <= int(owners.size()))
        m_names = *earlier;
    else
        m_names = Names();
    m_names.add(owners);

    // What each locality counts, and the spelling most often typed (of
    // equal counts, the one of the later year, then the first in
    // alphabetical order).
    localities.assign(size_t(m_names.localityFolded.size()), RegisterLocality{});
    for (int l = 0; l < int(localities.size()); ++l)
        localities[size_t(l)].folded = m_names.localityFolded.at(l);
    struct LocalitySpelling {
        int count = 0;
        int lastYear = -1;
    };
    std::vector<LocalitySpelling> typed(size_t(m_names.localitySpellings.size()));
    // (A spelling given to an earlier owner in the working year comes in
    // here.)
    for (int id = 0; id < int(owners.size()); ++id) {
        const int l = m_names.ownerLocality[size_t(id)];
        if (l < 0)
            continue;
        const RegisterOwner &o = owners[size_t(id)];
        localities[size_t(l)].entries += o.entries;
        localities[size_t(l)].entriesThisYear += o.entriesThisYear;
        for (const RegisterSpelling &sp : o.spellings) {
            // May add a spelling that Names::add did not see, because add() skips owners it
            // already holds. The id can then lie past the end of typed, which grows before the
            // reference into it is taken; resizing afterwards would leave that reference dangling.
            const int t = m_names.localitySpelling(sp.locality, l);
            if (t >= int(typed.size()))
                typed.resize(size_t(t) + 1);
            LocalitySpelling &ls = typed[size_t(t)];
            ls.count += sp.count;
            ls.lastYear = std::max(ls.lastYear, sp.lastYear);
        }
    }
    std::vector<LocalitySpelling> best(localities.size());
    for (int t = 0; t < int(typed.size()); ++t) {
        const LocalitySpelling &s = typed[size_t(t)];
        const QString &text = m_names.localitySpellings.at(t);
        RegisterLocality &loc = localities[size_t(m_names.localityOfSpelling[size_t(t)])];
        LocalitySpelling &b = best[size_t(m_names.localityOfSpelling[size_t(t)])];
        // The first spelling met for a locality is taken whatever its counts, so later ones have
        // something to be compared with.
        if (loc.shown.isEmpty() || s.count > b.count
            || (s.count == b.count && (s.lastYear > b.lastYear || (s.lastYear == b.lastYear && text < loc.shown)))) {
            b = s;
            loc.shown = text;
        }
    }
}

// Returns ids of two kinds, best first: 0 and up are positions in owners, while negative ones
// stand for owners found only in the overlay's rows. The latter mean something only together with
// the same overlay, which ownerName() and ownerLocality() need to resolve them.
std::vector<int> RegisterSnapshot::completeOwners(const QString &typed, const RegisterOverlay *overlay,
                                                  int limit, int typingRow) const
{
    const QStringList words = typedWords(typed);
    if (words.isEmpty() || limit <= 0)
        return {};
    const int open = overlay ? overlay->category() : -1;
    // The row being typed counts for no one: its owner is what is typed.
    const int typing = overlay ? overlay->ownerOfRow(typingRow) : -1;
    const QString *typingKey = typing >= 0 ? &overlay->owners()[size_t(typing)].key : nullptr;
    struct Candidate {
        int id;
        int thisYear;
        int earlier;
        const QString *name;
    };
    std::vector<Candidate> found;
    for (int id : matching(m_names.ownerWords, words, [this](int id) {
             return ownerkey::words(owners[size_t(id)].foldedName);
         })) {
        const RegisterOwner &o = owners[size_t(id)];
        int thisYear = o.entriesThisYear;
        // Replaces the open category's file count by its rows in the grid. With 5 entries this
        // year, 2 of them in the open category, and 4 rows in the grid including the one being
        // typed, inGrid is 3 and the result 5 + 3 - 2 = 6.
        if (open >= 0 && open < categories::kCount) {
            const int inGrid = overlay->ownerRows(o.key) - (typingKey && *typingKey == o.key ? 1 : 0);
            thisYear += inGrid - o.perCategory[size_t(open)];
        }
        if (thisYear <= 0 && o.entries == o.entriesThisYear)
            continue; // only in the open category's file, and no longer in its rows
        found.push_back({id, thisYear, o.entries - o.entriesThisYear, &o.name()});
    }
    if (overlay) {
        const std::vector<RegisterOverlay::Owner> &typedOwners = overlay->owners();
        // The first typed word narrows the candidates, and wordsMatch() then checks all the typed
        // words, the first included.
        for (int i : overlay->ownersWithWordStarting(words.front())) {
            const RegisterOverlay::Owner &o = typedOwners[size_t(i)];
            const int count = o.count - (i == typing ? 1 : 0);
            if (count <= 0 || m_names.ownerByKey.contains(o.key)
                || !wordsMatch(words, ownerkey::words(o.foldedName)))
                continue; // no row left, another name, or counted above
            // The overlay's owner i becomes -1 - i, so 0 gives -1 and 3 gives -4; owner 0 thus
            // cannot be mistaken for the register's id 0.
            found.push_back({-1 - i, count, 0, &o.name});
        }
    }
    // Owners with entries this year come first, then the larger count this year, the larger count
    // in earlier years, and the name. The id settles what is left, so that the order does not
    // depend on the order of finding.
    const auto before = [](const Candidate &a, const Candidate &b) {
        if ((a.thisYear > 0) != (b.thisYear > 0))
            return a.thisYear > 0;
        if (a.thisYear != b.thisYear)
            return a.thisYear > b.thisYear;
        if (a.earlier != b.earlier)
            return a.earlier > b.earlier;
        if (*a.name != *b.name)
            return *a.name < *b.name;
        return a.id < b.id;
    };
    const size_t n = std::min(found.size(), size_t(limit));
    // Only the first n places are put in order, as the rest is dropped.
    std::partial_sort(found.begin(), found.begin() + qsizetype(n), found.end(), before);
    std::vector<int> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(found[i].id);
    return out;
}

std::vector<int> RegisterSnapshot::completeLocalities(const QString &typed, int limit) const
{
    const QStringList words = typedWords(typed);
    if (words.isEmpty() || limit <= 0)
        return {};
    // The ids in localityWords are also positions in localities, which finish() sizes from the
    // same list of folded localities.
    std::vector<int> found = matching(m_names.localityWords, words, [this](int l) {
        return ownerkey::words(localities[size_t(l)].folded);
    });
    const size_t n = std::min(found.size(), size_t(limit));
    // The busiest locality of this year comes first, then the busiest overall, then by shown
    // spelling.
    std::partial_sort(found.begin(), found.begin() + qsizetype(n), found.end(), [this](int a, int b) {
        const RegisterLocality &la = localities[size_t(a)];
        const RegisterLocality &lb = localities[size_t(b)];
        if (la.entriesThisYear != lb.entriesThisYear)
            return la.entriesThisYear > lb.entriesThisYear;
        if (la.entries != lb.entries)
            return la.entries > lb.entries;
        return la.shown < lb.shown;
    });
    found.resize(n);
    return found;
}

// Takes register owners alone: the negative ids of the overlay's owners, like -1 for unknown, give
// an empty list.
std::vector<int> RegisterSnapshot::completeRings(int owner, const QString &typed, int limit) const
{
    std::vector<int> out;
    if (owner < 0 || owner >= int(owners.size()))
        return out;
    const QString folded = foldRing(typed);
    owners[size_t(owner)].forEachRing([&](int r) {
        if (int(out.size()) >= limit)
            return false;
        // The typed text may stand anywhere in the ring, so "23" finds "A1234"; with nothing
        // typed, the owner's rings are listed up to the limit.
        if (folded.isEmpty() || foldRing(ringAt(r).shown()).contains(folded))
            out.push_back(r);
        return true;
    });
    return out;
}

QString RegisterSnapshot::ownerShown(int id, const RegisterOverlay *overlay) const
{
    return shownOwner(ownerName(id, overlay), ownerLocality(id, overlay));
}

QString RegisterSnapshot::ownerName(int id, const RegisterOverlay *overlay) const
{
    if (id >= 0)
        return id < int(owners.size()) ? owners[size_t(id)].name() : QString();
    // -1 - id undoes itself, so the id -4 leads back to overlay owner 3. Without an overlay, or
    // past its owners, the result is empty.
    const int i = -1 - id;
    return overlay && i < int(overlay->owners().size()) ? overlay->owners()[size_t(i)].name : QString();
}

QString RegisterSnapshot::ownerLocality(int id, const RegisterOverlay *overlay) const
{
    if (id >= 0)
        return id < int(owners.size()) ? owners[size_t(id)].locality() : QString();
    const int i = -1 - id;
    return overlay && i < int(overlay->owners().size()) ? overlay->owners()[size_t(i)].locality
                                                        : QString();
}

// Collects owners that may be the same one written differently, leaving out the exact key. Those
// with the same words in any order are taken as they are, whatever their locality; those of the
// same locality must also pass nearspelling::near().
std::vector<int> RegisterSnapshot::nearOwners(const nearspelling::NearKey &owner) const
{
    std::vector<int> out;
    const QString key = owner.name + QLatin1Char('\n') + owner.locality;
    for (int id : m_names.byWordSet.value(owner.wordSet)) {
        if (owners[size_t(id)].key != key)
            out.push_back(id);
    }
    for (int id : m_names.byLocality.value(owner.locality)) {
        const RegisterOwner &o = owners[size_t(id)];
        // An owner can be in both groups, so those already taken by their words are skipped before
        // the costlier comparison.
        if (o.key == key || std::find(out.begin(), out.end(), id) != out.end())
            continue;
        if (nearspelling::near(owner, m_names.nearKeys[size_t(id)]))
            out.push_back(id);
    }
    return out;
}
