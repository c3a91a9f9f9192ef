/*
 * Indexes the rows of one category in memory, so that rows can be found by card number or ring,
 * and owners by key, by the start of a word or by likeness. Each row gets a slot whose number
 * stays the same while rows move; m_slotAt gives the slot at each position and a slot's pos leads
 * back. add() and remove() keep the counts of spellings and owners at once but only queue changes
 * to the card and ring orders, so flushOrders() must run before these are searched. follow()
 * replays a model's changes on the slots and reads everything again when it can't.
 */
#include "core/register/registeroverlay.h"

#include "core/ring/ring.h"

#include "core/data/fiche.h"
#include "core/register/ownerkey.h"
#include "core/register/registersnapshot.h"
#include "core/rows/gridmodel.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <algorithm>
#include <cstring>

namespace {

// The widths come from the record's own columns, since keys are compared byte for byte: a card cut
// at another width here than in the record would no longer match itself.
constexpr int kOverlayCardWidth = kFields[Column::Numero].width;
constexpr int kOverlayNameWidth = kFields[Column::Nom].width;
constexpr int kOverlayLocalityWidth = kFields[Column::Localite].width;
constexpr int kOverlayRingWidth = kFields[Column::Pigeon].width;
static_assert(kOverlayCardWidth == 10 && kOverlayRingWidth == 12 && kOverlayNameWidth + kOverlayLocalityWidth == 48,
              "the overlay's keys hold the record's fields");

// A trimmed text, padded with spaces to its field as in a record (none of
// its own trailing spaces is left, so the padding tells no two texts apart
// that differ).
void putOverlayField(char *out, int width, QByteArrayView text)
{
    // A text longer than its field is cut. Without the minimum, width - n would be negative and
    // become a huge size in the memset below.
    const qsizetype n = std::min<qsizetype>(text.size(), width);
    std::memcpy(out, text.data(), size_t(n));
    std::memset(out + n, ' ', size_t(width - n));
}

template <std::size_t N>
std::array<char, N> overlayFieldKey(QByteArrayView text)
{
    // Left unset on purpose: putOverlayField writes all N bytes, text first and then spaces.
    std::array<char, N> key;
    putOverlayField(key.data(), int(N), text);
    return key;
}

QString decodeOverlayField(const char *field, int width)
{
    // Only the length of the trimmed view is used, while decoding starts at the field's first
    // byte. That fits keys written by putOverlayField, where the text stands first and the padding
    // last.
    return cp1252::decode(field, trimBlankBytes(QByteArrayView(field, width)).size());
}

// A text as its cell's bytes, blank trimmed, cut to the field.
template <std::size_t N>
QByteArrayView encodedCell(const QString &text, std::array<char, N> *buf)
{
    // The view returned points into *buf, so the buffer must outlive it; callers keep one buffer
    // for each cell they hold at the same time.
    cp1252::encodeFitted(trimBlanks(text), buf->data(), qsizetype(N));
    return trimBlankBytes(QByteArrayView(buf->data(), qsizetype(N)));
}

// Puts owner id first in the chain of its key; *next the one it came before.
void chainOverlayOwner(QHash<QString, int> &first, const QString &key, int id, int *next)
{
    // The hash holds the newest owner of a key and each owner holds the one before it. With owners
    // 0 and then 3 under one key, the hash gives 3, the next of 3 is 0 and the next of 0 is -1,
    // the end of the chain.
    const auto it = first.find(key);
    if (it == first.end()) {
        *next = -1;
        first.insert(key, id);
    } else {
        *next = *it;
        *it = id;
    }
}


} // namespace

RegisterOverlay::RegisterOverlay(int category, const GridModel &rows)
{
    follow(category, rows);
}

// Built from plain rows and attached to no model. The buffers live for one turn of the loop, which
// is enough because add() copies the bytes into keys before it returns.
RegisterOverlay::RegisterOverlay(int category, const std::vector<Row> &rows)
    : m_category(category)
{
    m_slotAt.reserve(rows.size());
    for (const Row &row : rows) {
        std::array<char, kOverlayCardWidth> card;
        std::array<char, kOverlayNameWidth> name;
        std::array<char, kOverlayLocalityWidth> locality;
        std::array<char, kPigeonTypingWidth> ring; // a ring typed in full is known by its identity
        const int slot = newSlot();
        m_slots[size_t(slot)].pos = int(m_slotAt.size());
        m_slotAt.push_back(slot);
        add(slot, encodedCell(row.card, &card), encodedCell(row.name, &name), encodedCell(row.locality, &locality),
            encodedCell(row.ring, &ring));
    }
    // Once for all rows: the orders are sorted a single time instead of taking in row after row.
    flushOrders();
}

// Empties what was read from rows. The category, the model followed and its change count are left
// as they are, since follow() sets the category before the reading that calls this.
void RegisterOverlay::clear()
{
    m_slots.clear();
    m_slotAt.clear();
    m_byCard = {};
    m_byRing = {};
    m_spellingKeys = {};
    m_spellings.clear();
    m_owners.clear();
    m_ownerByKey.clear();
    m_wordsIndexed = false;
    m_ownerWords.clear();
    m_newOwnerWords.clear();
    m_firstWithWords.clear();
    m_firstWithLocality.clear();
    m_nearKeys.clear();
}

// Brings the words waiting in m_newOwnerWords into the sorted m_ownerWords. Only the new ones are
// sorted, then both runs are merged, which needs m_ownerWords to be in order already. It is const
// because searching builds the word index on first use, so a const call can change these members.
void RegisterOverlay::mergeOwnerWords() const
{
    // One comparison of the texts per pair compared.
    const auto before = [](const OwnerWord &a, const OwnerWord &b) {
        const int c = QString::compare(a.first, b.first);
        return c < 0 || (c == 0 && a.second < b.second);
    };
    std::sort(m_newOwnerWords.begin(), m_newOwnerWords.end(), before);
    // Kept as a count, not an iterator, because the insert may move the vector's storage. It marks
    // where the old sorted run ends and the new one begins.
    const size_t had = m_ownerWords.size();
    m_ownerWords.insert(m_ownerWords.end(), std::make_move_iterator(m_newOwnerWords.begin()),
                        std::make_move_iterator(m_newOwnerWords.end()));
    std::inplace_merge(m_ownerWords.begin(), m_ownerWords.begin() + std::ptrdiff_t(had), m_ownerWords.end(),
                       before);
    // The strings were moved out, so what is left here must not be searched or merged again.
    m_newOwnerWords.clear();
}

RegisterOverlay::RegisterOverlay(int category, const std::vector<GridRow> &rows)
    : m_category(category)
{
    readRows(rows);
}

// Reads records where they lie in the loaded bytes, without making a grid row of each. sharedNames
// is used during this constructor alone: both ways out set it to null, so the snapshot need not
// outlive the call. An overlay stopped midway holds only part of the rows, and its card and ring
// orders are not flushed.
RegisterOverlay::RegisterOverlay(int category, const GridModel::LoadedRecords &rows, const std::atomic<bool> *stop,
                                 const RegisterSnapshot *sharedNames)
    : m_category(category)
    , m_sharedNames(sharedNames)
{
    const size_t n = rows.offsets.size();
    m_slots.reserve(n);
    m_slotAt.reserve(n);
    m_byCard.entering.reserve(n);
    m_byRing.entering.reserve(n);
    const auto field = [](const char *record, int column) {
        return trimBlankBytes(QByteArrayView(record + kFields[column].offset, kFields[column].width));
    };
    // Walks beside the rows instead of searching for each, so rows.own must ascend by row number.
    // With own rows 2 and 7, the iterator still stands on 2 when row 7 comes, and the loop there
    // steps over it.
    auto own = rows.own.begin();
    for (size_t r = 0; r < n; ++r) {
        // Looked at once in 4096 rows to keep the atomic read out of the common path. Relaxed
        // order is enough, as the flag is only a request to stop and no other data is read on the
        // strength of it.
        if (stop && r % 4096 == 0 && stop->load(std::memory_order_relaxed)) {
            m_sharedNames = nullptr;
            return;
        }
        const int slot = newSlot();
        m_slots[size_t(slot)].pos = int(r);
        m_slotAt.push_back(slot);
        const quint32 at = rows.offsets[r];
        if (at == GridModel::kOwnRow) {
            while (own != rows.own.end() && own->first < int(r))
                ++own;
            if (own != rows.own.end() && own->first == int(r))
                addFromRow(slot, own->second);
            // Also reached when no own row was found: the slot then stays empty but keeps its
            // position, so that later rows do not shift.
            continue;
        }
        const char *record = rows.bytes.constData() + at;
        add(slot, field(record, Column::Numero), field(record, Column::Nom), field(record, Column::Localite),
            field(record, Column::Pigeon));
    }
    flushOrders();
    m_sharedNames = nullptr;
}

// After clear(), slot numbers and row positions start out equal; they part once follow() moves or
// splices rows. The model is not attached here, which is left to readAll().
void RegisterOverlay::readRows(const std::vector<GridRow> &rows)
{
    clear();
    const size_t n = rows.size();
    m_slots.reserve(n);
    m_slotAt.reserve(n);
    m_byCard.entering.reserve(n);
    m_byRing.entering.reserve(n);
    for (size_t r = 0; r < n; ++r) {
        const int slot = newSlot();
        m_slots[size_t(slot)].pos = int(r);
        m_slotAt.push_back(slot);
        addFromRow(slot, rows[r]);
    }
    flushOrders();
}

void RegisterOverlay::readAll(const GridModel &rows)
{
    readRows(rows.dataRows());
    attach(rows, rows.changeCount());
}

// The count must belong to the very state the rows were read in. With an older one follow() would
// replay changes already contained in the rows, with a newer one it would skip some.
void RegisterOverlay::attach(const GridModel &rows, quint64 changes)
{
    m_followed = &rows;
    m_changes = changes;
}

// Tells beforehand, without changing anything, whether follow() would have to read every row.
// False is no promise: follow() also reads all when a change does not fit the rows held, or when
// too many slots have been left behind.
bool RegisterOverlay::readsAllToFollow(int category, const GridModel &rows) const
{
    if (m_followed != &rows || category != m_category)
        return true;
    if (m_changes == rows.changeCount())
        return false;
    std::vector<RowChange> changes;
    if (!rows.changesSince(m_changes, &changes))
        return true;
    return std::any_of(changes.begin(), changes.end(),
                       [](const RowChange &c) { return c.kind == RowChange::Kind::Reset; });
}

// Brings the overlay to the model's present state. Changes are replayed in their order, since each
// one's row numbers hold for the rows as they stood at that moment. Every way that gives up goes
// through readAll(), which clears first, so a half-replayed state does not remain.
void RegisterOverlay::follow(int category, const GridModel &rows)
{
    if (m_followed != &rows || category != m_category) {
        m_category = category;
        readAll(rows);
        return;
    }
    if (m_changes == rows.changeCount())
        return;
    std::vector<RowChange> changes;
    if (!rows.changesSince(m_changes, &changes)) {
        readAll(rows);
        return;
    }
    // The slots are moved, removed and added as the rows were; the rows
    // edited are read again at the end, where they stand then.
    std::vector<int> dirty;
    std::vector<char> isDirty(m_slots.size(), 0);
    // Marks a slot once, however many changes touch it. The flags grow on demand because spliced
    // rows get slots numbered past the size taken at the start.
    const auto markDirty = [&](int slot) {
        if (size_t(slot) >= isDirty.size())
            isDirty.resize(m_slots.size(), 0);
        if (!isDirty[size_t(slot)]) {
            isDirty[size_t(slot)] = 1;
            dirty.push_back(slot);
        }
    };
    bool moved = false;
    for (const RowChange &c : changes) {
        const int size = int(m_slotAt.size());
        switch (c.kind) {
        case RowChange::Kind::Reset:
            readAll(rows);
            return;
        case RowChange::Kind::Edited:
            // Changes count rows from 1 and m_slotAt from 0: row 3 with a count of 2 means the
            // indexes 2 and 3. A range outside the rows held shows that the overlay and the model
            // have parted.
            if (c.row < 1 || c.count < 0 || c.row - 1 + c.count > size) {
                readAll(rows);
                return;
            }
            for (int r = c.row - 1; r < c.row - 1 + c.count; ++r)
                markDirty(m_slotAt[size_t(r)]);
            break;
        case RowChange::Kind::Moved: {
            if (!c.order || int(c.order->size()) != size) {
                readAll(rows);
                return;
            }
            // order[i] is the former index of the row now at i. Slots a, b, c under the order 2,
            // 0, 1 become c, a, b. The slots keep their contents, so the card and ring orders need
            // no change, only the positions.
            std::vector<int> at(m_slotAt.size());
            for (size_t i = 0; i < at.size(); ++i)
                at[i] = m_slotAt[size_t((*c.order)[i])];
            m_slotAt.swap(at);
            moved = true;
            break;
        }
        case RowChange::Kind::Spliced: {
            const int first = c.row - 1;
            if (first < 0 || c.count < 0 || c.added < 0 || first + c.count > size) {
                readAll(rows);
                return;
            }
            for (int r = first; r < first + c.count; ++r) {
                const int slot = m_slotAt[size_t(r)];
                // Taken out while the slot still holds its keys, which remove() puts on the
                // leaving lists. The slot number is not used again; its pos of -1 makes the loop
                // over the dirty slots pass it by, should it have been edited or added earlier in
                // the same changes.
                remove(slot);
                m_slots[size_t(slot)].pos = -1; // gone
            }
            std::vector<int> added;
            added.reserve(size_t(c.added));
            for (int i = 0; i < c.added; ++i) {
                added.push_back(newSlot());
                markDirty(added.back());
            }
            m_slotAt.erase(m_slotAt.begin() + first, m_slotAt.begin() + first + c.count);
            m_slotAt.insert(m_slotAt.begin() + first, added.begin(), added.end());
            moved = true;
            break;
        }
        }
    }
    // Rows that came and went leave slots behind: past twice the rows, they
    // are all read again into as many slots as rows.
    if (int(m_slotAt.size()) != rows.Rows() - 1 || m_slots.size() > 2 * m_slotAt.size() + 1024) {
        // Also when the number of rows does not agree with the model, whose Rows() is one more
        // than its data rows. As for slots, 10000 rows may have up to 21024 of them before this
        // happens.
        readAll(rows);
        return;
    }
    // Before the dirty rows are read, because their pos says which row of the model to read.
    if (moved)
        renumber();
    for (int slot : dirty) {
        const int pos = m_slots[size_t(slot)].pos;
        if (pos < 0)
            continue;
        // remove() must come first: add() sets only the fields that have text, so a card number
        // erased by the edit would otherwise stay in the slot, and the old spelling would stay
        // counted.
        remove(slot);
        addFromRow(slot, rows.dataRow(pos + 1));
    }
    flushOrders();
    // Words not yet merged are scanned one by one in each search, so their number is kept bounded.
    // Before the first search there is no index to keep up.
    if (m_wordsIndexed && m_newOwnerWords.size() > 4096)
        mergeOwnerWords();
    m_changes = rows.changeCount();
}

void RegisterOverlay::renumber()
{
    for (size_t i = 0; i < m_slotAt.size(); ++i)
        m_slots[size_t(m_slotAt[i])].pos = int(i);
}

// May move m_slots, so no reference to a slot may be held across it. The caller sets pos and
// enters the slot in m_slotAt.
int RegisterOverlay::newSlot()
{
    m_slots.push_back(Slot{});
    return int(m_slots.size()) - 1;
}

void RegisterOverlay::addFromRow(int slot, const GridRow &g)
{
    GridRow::NumberBuffer unused;
    add(slot, trimBlankBytes(g.cellBytes(Column::Numero, unused)), trimBlankBytes(g.cellBytes(Column::Nom, unused)),
        trimBlankBytes(g.cellBytes(Column::Localite, unused)), trimBlankBytes(g.cellBytes(Column::Pigeon, unused)));
}

// Gives the id of an exact spelling, making it and, if need be, its owner. The id is used as an
// index into m_spellings, so each new key must be followed by exactly one push there. Spellings
// that differ but fold alike lead to one owner.
int RegisterOverlay::spellingOf(const SpellingKey &key)
{
    bool added = false;
    const int id = m_spellingKeys.insert(key, &added);
    if (!added)
        return id;
    // Each exact spelling is folded once, however many rows it has.
    QString name = decodeOverlayField(key.data(), kOverlayNameWidth);
    QString locality = decodeOverlayField(key.data() + kOverlayNameWidth, kOverlayLocalityWidth);
    QString foldedName = ownerkey::fold(name);
    QString foldedLocality = ownerkey::fold(locality);
    QString ownerKey = foldedName + QLatin1Char('\n') + foldedLocality; // ownerkey::key
    // The same texts the register holds, shared rather than kept twice.
    if (const int known = m_sharedNames ? m_sharedNames->ownerByKey(ownerKey) : -1; known >= 0) {
        // Assigning a QString shares its text, so an owner the snapshot knows costs no second copy
        // of the key and the folded texts. The spelling as typed is shared only if the snapshot
        // has the very same one.
        const RegisterOwner &o = m_sharedNames->owners[size_t(known)];
        ownerKey = o.key;
        foldedName = o.foldedName;
        foldedLocality = o.foldedLocality;
        for (const RegisterSpelling &sp : o.spellings) {
            if (sp.name == name && sp.locality == locality) {
                name = sp.name;
                locality = sp.locality;
                break;
            }
        }
    }
    auto it = m_ownerByKey.constFind(ownerKey);
    if (it == m_ownerByKey.cend()) {
        // The owner's id is its index in m_owners, taken before the push. Owners are not removed
        // one by one, so ids hold until clear().
        it = m_ownerByKey.insert(ownerKey, int(m_owners.size()));
        const int id = *it;
        m_owners.push_back(Owner{ownerKey, name, locality, foldedName, foldedLocality, 0});
        Owner &o = m_owners.back();
        const QStringList words = ownerkey::words(foldedName);
        // Without an index yet nothing is noted: the first search collects the words of all
        // owners, this one included.
        if (m_wordsIndexed) {
            for (const QString &w : words)
                m_newOwnerWords.emplace_back(w, id);
        }
        // Sorted so that the order of the words does not matter: "b a" and "a b" both go under "a
        // b".
        QStringList sorted = words;
        sorted.sort();
        chainOverlayOwner(m_firstWithWords, sorted.join(QLatin1Char(' ')), id, &o.nextSameWords);
        chainOverlayOwner(m_firstWithLocality, foldedLocality, id, &o.nextSameLocality);
    }
    m_spellings.push_back(Spelling{name, locality, *it, 0});
    return id;
}

// Fills a slot that is new or was emptied by remove(). The texts must come blank trimmed: an empty
// one leaves its key unset and out of the order, so that a search for a blank card finds no rows.
void RegisterOverlay::add(int slot, QByteArrayView card, QByteArrayView name, QByteArrayView locality,
                          QByteArrayView ring)
{
    Slot &s = m_slots[size_t(slot)];
    if (!card.isEmpty()) {
        s.card = overlayFieldKey<kOverlayCardWidth>(card);
        s.hasCard = true;
        m_byCard.entering.push_back(slot);
    }
    if (!ring.isEmpty()) {
        // The ring's identity is kept, not the ring as typed; rowsWithRing() puts its argument
        // through the same function, so different typings of one identity meet.
        s.ring = rings::identity(std::string_view(ring.data(), size_t(ring.size())));
        s.hasRing = true;
        m_byRing.entering.push_back(slot);
    }
    if (!name.isEmpty() || !locality.isEmpty()) {
        SpellingKey key;
        putOverlayField(key.data(), kOverlayNameWidth, name);
        putOverlayField(key.data() + kOverlayNameWidth, kOverlayLocalityWidth, locality);
        // References into m_spellings and m_owners are taken only after this call, which may
        // enlarge both.
        s.spelling = spellingOf(key);
        Spelling &sp = m_spellings[size_t(s.spelling)];
        Owner &o = m_owners[size_t(sp.owner)];
        ++sp.count;
        // The first row of an owner, or the first after its rows had all gone, decides the
        // spelling it is shown with.
        if (o.count++ == 0) {
            o.name = sp.name;
            o.locality = sp.locality;
        }
    }
}

// Empties a slot but keeps its pos, which follow() still needs to read the row again. The keys go
// to the leaving lists together with the slot, because the slot itself no longer has them when the
// orders are flushed.
void RegisterOverlay::remove(int slot)
{
    Slot &s = m_slots[size_t(slot)];
    if (s.hasCard)
        m_byCard.leaving.emplace_back(s.card, slot);
    if (s.hasRing)
        m_byRing.leaving.emplace_back(s.ring, slot);
    if (s.spelling >= 0) {
        Spelling &sp = m_spellings[size_t(s.spelling)];
        Owner &o = m_owners[size_t(sp.owner)];
        --sp.count;
        // Spelling and owner stay, even with a count of 0, so that their ids and the chains
        // through them remain valid.
        --o.count;
        // The owner is shown with a spelling that still has rows.
        if (sp.count == 0 && o.count > 0 && o.name == sp.name && o.locality == sp.locality) {
            // Takes the earliest met spelling of this owner that still has rows; o.count above 0
            // means there is one. The walk over all spellings happens only when the spelling shown
            // has lost its last row.
            for (const Spelling &other : m_spellings) {
                if (other.owner == sp.owner && other.count > 0) {
                    o.name = other.name;
                    o.locality = other.locality;
                    break;
                }
            }
        }
    }
    const int pos = s.pos;
    s = Slot{};
    s.pos = pos;
}

// A position outside the rows gives an empty row. The ring comes back as its identity, which need
// not be the text typed in the cell.
RegisterOverlay::Row RegisterOverlay::row(int r) const
{
    Row out;
    if (r < 0 || r >= rowCount())
        return out;
    const Slot &s = m_slots[size_t(m_slotAt[size_t(r)])];
    if (s.hasCard)
        out.card = decodeOverlayField(s.card.data(), kOverlayCardWidth);
    if (s.spelling >= 0) {
        out.name = m_spellings[size_t(s.spelling)].name;
        out.locality = m_spellings[size_t(s.spelling)].locality;
    }
    if (s.hasRing)
        out.ring = decodeOverlayField(s.ring.data(), kOverlayRingWidth);
    return out;
}

// The key is the folded name, a line break and the folded locality, as made in spellingOf(). An
// owner never met and one whose rows are all gone both give 0.
int RegisterOverlay::ownerRows(const QString &key) const
{
    const auto it = m_ownerByKey.constFind(key);
    return it == m_ownerByKey.cend() ? 0 : m_owners[size_t(*it)].count;
}

// The first call builds the word index, later ones find it ready. Owners left without rows are
// among the results too; ownerRows() tells them apart.
std::vector<int> RegisterOverlay::ownersWithWordStarting(const QString &word) const
{
    if (!m_wordsIndexed) {
        m_newOwnerWords.clear();
        for (int id = 0; id < int(m_owners.size()); ++id) {
            for (const QString &w : ownerkey::words(m_owners[size_t(id)].foldedName))
                m_newOwnerWords.emplace_back(w, id);
        }
        mergeOwnerWords();
        m_wordsIndexed = true;
    }
    std::vector<int> out;
    // In sorted order the words with a common beginning stand together, and the first of them is
    // the first word not less than that beginning. For "mar" the walk passes "marc" and "martin"
    // and ends at "mas".
    auto it = std::lower_bound(m_ownerWords.begin(), m_ownerWords.end(), word,
                               [](const OwnerWord &w, const QString &x) { return w.first < x; });
    for (; it != m_ownerWords.end() && it->first.startsWith(word); ++it)
        out.push_back(it->second);
    for (const OwnerWord &w : m_newOwnerWords) {
        if (w.first.startsWith(word))
            out.push_back(w.second);
    }
    // An owner with two words of this beginning was put in twice; sorting brings its ids together
    // so that unique can drop one.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Gathers owners with the same words in whatever order, or with the same locality. They are only
// candidates for a closer comparison. key.wordSet must be formed as in spellingOf(), sorted and
// joined by single spaces, or the lookup finds nothing. An owner in both chains is returned once.
std::vector<int> RegisterOverlay::nearCandidates(const nearspelling::NearKey &key) const
{
    std::vector<int> out;
    for (int o = m_firstWithWords.value(key.wordSet, -1); o >= 0; o = m_owners[size_t(o)].nextSameWords)
        out.push_back(o);
    for (int o = m_firstWithLocality.value(key.locality, -1); o >= 0; o = m_owners[size_t(o)].nextSameLocality)
        out.push_back(o);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Made when first asked for and then kept: an owner's folded texts do not change, even if the
// spelling it is shown with does. Each key has its own allocation, so a reference returned earlier
// survives the resize here, until clear().
const nearspelling::NearKey &RegisterOverlay::nearKey(int owner) const
{
    if (m_nearKeys.size() < m_owners.size())
        m_nearKeys.resize(m_owners.size());
    std::unique_ptr<nearspelling::NearKey> &k = m_nearKeys[size_t(owner)];
    if (!k) {
        const Owner &o = m_owners[size_t(owner)];
        k = std::make_unique<nearspelling::NearKey>(nearspelling::nearKey(o.foldedName, o.foldedLocality));
    }
    return *k;
}

int RegisterOverlay::ownerOfRow(int r) const
{
    if (r < 0 || r >= rowCount())
        return -1;
    const int spelling = m_slots[size_t(m_slotAt[size_t(r)])].spelling;
    return spelling < 0 ? -1 : m_spellings[size_t(spelling)].owner;
}

QList<int> RegisterOverlay::rowsWithRing(const QString &ring) const
{
    return rowsWith(m_byRing, &Slot::ring, rings::identity(ring));
}

// The card is encoded, trimmed, cut and padded just as for a row, so that equal card numbers give
// equal bytes.
QList<int> RegisterOverlay::rowsWithCard(const QString &card) const
{
    std::array<char, kOverlayCardWidth> buf;
    return rowsWith(m_byCard, &Slot::card, overlayFieldKey<kOverlayCardWidth>(encodedCell(card, &buf)));
}

// Needs flushed orders, as the binary search relies on ids being sorted by the keys the slots hold
// now. Equal keys stand side by side, ordered by slot; after moves that is not the order of the
// rows, hence the sort by position at the end.
template <typename Key>
QList<int> RegisterOverlay::rowsWith(const Order<Key> &order, Key Slot::*key, const Key &wanted) const
{
    const auto less = [&](int slot, const Key &k) { return m_slots[size_t(slot)].*key < k; };
    QList<int> out;
    for (auto it = std::lower_bound(order.ids.begin(), order.ids.end(), wanted, less);
         it != order.ids.end() && m_slots[size_t(*it)].*key == wanted; ++it)
        out.append(m_slots[size_t(*it)].pos);
    std::sort(out.begin(), out.end());
    return out;
}

// Applies the queued leavings and enterings to one order. Those that cancel out are dropped first,
// then the rest are taken out, and only then are the new ones put in, so a slot whose key changed
// does not stand in the order twice.
template <typename Key>
void RegisterOverlay::flushOrder(Order<Key> &order, Key Slot::*key, bool Slot::*has)
{
    if (order.leaving.empty() && order.entering.empty())
        return;
    // The slot number decides between equal keys, so every slot has one definite place and a merge
    // gives the same order as single inserts.
    const auto before = [&](int a, int b) {
        const Key &x = m_slots[size_t(a)].*key;
        const Key &y = m_slots[size_t(b)].*key;
        return x < y || (x == y && a < b);
    };
    // A slot that leaves and enters again under the same key (a row read
    // again whose card number did not change) stays where it is.
    std::sort(order.leaving.begin(), order.leaving.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });
    std::vector<int> entering;
    entering.reserve(order.entering.size());
    std::vector<char> stays(order.leaving.size(), 0);
    for (int slot : order.entering) {
        const Slot &s = m_slots[size_t(slot)];
        const auto it = std::lower_bound(order.leaving.begin(), order.leaving.end(), slot,
                                         [](const auto &l, int x) { return l.second < x; });
        // Each leaving entry can cancel one entering only, which the mark in stays ensures. A row
        // whose card changed from 12 to 13 fails the key comparison and goes through both steps.
        if (s.*has && it != order.leaving.end() && it->second == slot && it->first == s.*key
            && !stays[size_t(it - order.leaving.begin())]) {
            stays[size_t(it - order.leaving.begin())] = 1;
            continue;
        }
        // A slot emptied again since it was queued has no key to be sorted by.
        if (s.*has)
            entering.push_back(slot);
    }
    std::vector<std::pair<Key, int>> leaving;
    for (size_t i = 0; i < order.leaving.size(); ++i) {
        if (!stays[i])
            leaving.push_back(order.leaving[i]);
    }
    // Their room goes too: a million rows read at once leave as much.
    freeRoom(order.leaving);
    freeRoom(order.entering);
    const auto keyLess = [](const std::pair<Key, int> &a, const std::pair<Key, int> &b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
    };
    // A few: each found by its key as it was and taken out; many: the
    // order filtered once.
    if (leaving.size() <= 8) {
        for (const auto &l : leaving) {
            const auto it = std::lower_bound(order.ids.begin(), order.ids.end(), l,
                                             [&](int slot, const std::pair<Key, int> &x) {
                                                 return keyLess({m_slots[size_t(slot)].*key, slot}, x);
                                             });
            // Its slot holds the key it left with until it enters again:
            // compared by the key it had.
            auto at = std::find(it, order.ids.end(), l.second);
            // The binary search compares by keys that edited slots may have lost or changed
            // already, so it can land past the slot sought. The whole order is then searched from
            // its start.
            if (at == order.ids.end())
                at = std::find(order.ids.begin(), order.ids.end(), l.second);
            if (at != order.ids.end())
                order.ids.erase(at);
        }
    } else {
        // One flag per slot lets a single pass drop them all, where erasing them singly would
        // shift the rest of the order each time.
        std::vector<char> gone(m_slots.size(), 0);
        for (const auto &l : leaving)
            gone[size_t(l.second)] = 1;
        std::erase_if(order.ids, [&](int slot) { return gone[size_t(slot)] != 0; });
    }
    std::sort(entering.begin(), entering.end(), before);
    // By now the slots left in ids have their present keys in order, so searching by them works
    // again. A few are inserted singly; many are merged in one pass, which needs entering sorted
    // by the same rule. On a first reading the order is empty and the sorted list is simply taken
    // over.
    if (entering.size() <= 8) {
        for (int slot : entering)
            order.ids.insert(std::lower_bound(order.ids.begin(), order.ids.end(), slot, before), slot);
    } else if (order.ids.empty()) {
        order.ids = std::move(entering);
    } else {
        std::vector<int> merged;
        merged.reserve(order.ids.size() + entering.size());
        std::merge(order.ids.begin(), order.ids.end(), entering.begin(), entering.end(),
                   std::back_inserter(merged), before);
        order.ids = std::move(merged);
    }
}

// To be called after the last add() or remove() of a batch and before rowsWithCard() or
// rowsWithRing(), which don't look at the queues.
void RegisterOverlay::flushOrders()
{
    flushOrder(m_byCard, &Slot::card, &Slot::hasCard);
    flushOrder(m_byRing, &Slot::ring, &Slot::hasRing);
}
