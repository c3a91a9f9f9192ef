#pragma once

#include "core/register/flatkeymap.h"
#include "core/register/nearspelling.h"
#include "core/rows/gridmodel.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class GridModel;
class RegisterSnapshot;
class GridRow;

// The rows of the category open in an entry window, as the register's
// queries count them: for the working year they stand instead of that
// category's file, so that rows typed but not yet stored are known (an
// owner just typed is offered again, a ring typed twice in the grid is
// seen).
//
// It follows the rows instead of reading them all again after every change:
// follow() takes the changes the grid's rows logged since the last call (a
// cell typed into reads that row again, a sort only renumbers the rows), and
// reads every row only when it has fallen too far behind. Each row keeps
// its card number and ring as record bytes, the rows ordered by each
// (looked up by a binary search, no table of their own); each distinct
// owner's spelling is kept once, by its record bytes.
class RegisterOverlay {
public:
    // One row's four cells, blank trimmed; the ring case folded.
    struct Row {
        QString card;
        QString name;
        QString locality;
        QString ring;
    };
    // One owner of the open rows (name and locality not both empty).
    struct Owner {
        QString key;
        QString name; // one of its spellings in the rows
        QString locality;
        QString foldedName;
        QString foldedLocality;
        int count = 0;     // its rows; 0: none left
        // The next owner of the same words in any order, of the same
        // folded locality (-1: none): those a near spelling is looked for in.
        int nextSameWords = -1;
        int nextSameLocality = -1;
    };
    // One exact spelling of name and locality, and its rows.
    struct Spelling {
        QString name;
        QString locality;
        int owner = -1; // into owners()
        int count = 0;  // 0: none left
    };

    RegisterOverlay() = default;
    // The rows of category index (0 to 23).
    RegisterOverlay(int category, const GridModel &rows);
    RegisterOverlay(int category, const std::vector<Row> &rows);
    // The data rows of a grid's model, read in full where no model is at
    // hand (a copy of them, read on another thread). Followed by nothing
    // until attach().
    RegisterOverlay(int category, const std::vector<GridRow> &rows);
    // The same for rows given as the records they were loaded from and
    // the rows of their own (GridModel::loadedRecords). Reading stops early
    // when *stop turns true (the overlay is then of no use).
    // The texts of owners the register knows (sharedNames, when given) are
    // taken from it rather than made again; it is not kept.
    RegisterOverlay(int category, const GridModel::LoadedRecords &rows, const std::atomic<bool> *stop = nullptr,
                    const RegisterSnapshot *sharedNames = nullptr);

    // Makes the overlay stand for rows as they were after their first
    // `changes` changes (GridModel::changeCount): what it was read from,
    // a copy of the rows taken then. follow() takes the changes since.
    void attach(const GridModel &rows, quint64 changes);
    // Whether follow(category, rows) would read every row again (and not
    // only take the changes the rows logged).
    bool readsAllToFollow(int category, const GridModel &rows) const;

    // Brings the overlay up to what rows holds now. The first call, a call
    // with other rows, or one after more changes than the rows keep in
    // their log, reads every row.
    void follow(int category, const GridModel &rows);

    // -1 for an overlay of no category.
    int category() const { return m_category; }
    int rowCount() const { return int(m_slotAt.size()); }
    // Row r (from 0).
    Row row(int r) const;
    // Every owner and spelling seen since the rows were last read in full,
    // those with no row left included (count 0), in the order first seen.
    const std::vector<Owner> &owners() const { return m_owners; }
    const std::vector<Spelling> &spellings() const { return m_spellings; }

    // The rows of an owner key; the owner of row r (into owners(), -1 for a
    // row without name and locality).
    int ownerRows(const QString &key) const;
    int ownerOfRow(int r) const;
    // The owners (into owners(), each once) with a word of their folded
    // name that starts with word (folded), those with no row left included.
    std::vector<int> ownersWithWordStarting(const QString &word) const;
    // The owners (each once) that may be near one of these words in any
    // order (NearKey::wordSet) or of this folded locality: the only ones
    // nearspelling::near can find near it. And an owner's comparison key,
    // made when first asked.
    std::vector<int> nearCandidates(const nearspelling::NearKey &key) const;
    const nearspelling::NearKey &nearKey(int owner) const;
    // The rows (from 0, ascending) of a ring (compared case folded), of a
    // card number.
    QList<int> rowsWithRing(const QString &ring) const;
    QList<int> rowsWithCard(const QString &card) const;

private:
    using CardKey = FlatKeyMap<10>::Key;
    using RingKey = FlatKeyMap<12>::Key;
    using SpellingKey = FlatKeyMap<48>::Key;

    // What one row adds to the index; the slot stays with the row when the
    // rows are reordered.
    struct Slot {
        int spelling = -1;
        int pos = -1; // the row it is now (from 0)
        CardKey card{};
        RingKey ring{}; // case folded
        bool hasCard = false;
        bool hasRing = false;
    };
    // The slots that have a card number (a ring), by it and then by slot:
    // the rows of one card number lie side by side. Slots leave and enter
    // them at the end of a change (flushOrders), all at once.
    template <typename Key>
    struct Order {
        std::vector<int> ids;
        std::vector<std::pair<Key, int>> leaving; // its key as it was, the slot
        std::vector<int> entering;
    };
    template <typename Key>
    void flushOrder(Order<Key> &order, Key Slot::*key, bool Slot::*has);
    void flushOrders();
    template <typename Key>
    QList<int> rowsWith(const Order<Key> &order, Key Slot::*key, const Key &wanted) const;

    void clear();
    void readAll(const GridModel &rows);
    void readRows(const std::vector<GridRow> &rows);
    // A new slot holding the row given by its cells' Windows-1252 bytes.
    int newSlot();
    void add(int slot, QByteArrayView card, QByteArrayView name, QByteArrayView locality,
             QByteArrayView ring);
    void addFromRow(int slot, const GridRow &row);
    void remove(int slot);
    void renumber();
    int spellingOf(const SpellingKey &key);

    int m_category = -1;
    const RegisterSnapshot *m_sharedNames = nullptr; // while reading only
    const GridModel *m_followed = nullptr;
    quint64 m_changes = 0; // of the rows followed, taken in

    std::vector<Slot> m_slots;
    std::vector<int> m_slotAt; // by row

    Order<CardKey> m_byCard;
    Order<RingKey> m_byRing;
    FlatKeyMap<48> m_spellingKeys; // name and locality side by side
    std::vector<Spelling> m_spellings;
    std::vector<Owner> m_owners;
    QHash<QString, int> m_ownerByKey;
    // Each word of each owner, made when completion first asks: sorted,
    // and those of the owners seen since (merged in once they are many).
    using OwnerWord = std::pair<QString, int>;
    void mergeOwnerWords() const;
    mutable bool m_wordsIndexed = false;
    mutable std::vector<OwnerWord> m_ownerWords;
    mutable std::vector<OwnerWord> m_newOwnerWords;
    QHash<QString, int> m_firstWithWords;     // by NearKey::wordSet
    QHash<QString, int> m_firstWithLocality;  // by folded locality
    mutable std::vector<std::unique_ptr<nearspelling::NearKey>> m_nearKeys; // by owner, when asked
};
