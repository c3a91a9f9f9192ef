#pragma once

#include "core/data/categorynames.h"
#include "core/register/flatkeymap.h"
#include "core/register/nearspelling.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class RegisterOverlay;

// The register of a working year: every owner and every pigeon
// identification (ring) found in the year's category files and in the
// earlier year folders beside it, as one immutable picture. It is built on a
// worker thread (registerbuilder.h, yearregister.h) and shared read-only
// between threads: a refresh makes a new snapshot, never changes one.
//
// The rows of the category open in an entry window, typed but not stored,
// are not in it; they come in through a RegisterOverlay given to the
// queries.

// One spelling of an owner as typed: a name and a locality.
struct RegisterSpelling {
    QString name;
    QString locality;
    int count = 0;     // entries under this spelling, all years read
    int lastYear = -1; // index into RegisterSnapshot::years of its last entry
    // Entries of the working year per category index.
    std::array<int, categories::kCount> perCategory{};
};

struct RegisterOwner {
    QString key;        // ownerkey::key(name, locality)
    QString foldedName; // ownerkey::fold(name)
    QString foldedLocality;
    // Most frequent first; of equal counts, the one seen in the later year.
    std::vector<RegisterSpelling> spellings;
    int entries = 0;         // every year read
    int entriesThisYear = 0; // the working year's category files
    // Entries of the working year per category index.
    std::array<int, categories::kCount> perCategory{};
    int lastYear = -1; // index into RegisterSnapshot::years
    // Its rings (RegisterSnapshot::ringAt): those first entered in an
    // earlier year first, each once. In a snapshot, those of the earlier
    // years lie in the earlier years' own owner (sharedRings, the same for
    // every snapshot over them: a build of the working year copies none),
    // and rings holds the working year's after them.
    std::span<const int> sharedRings;
    std::vector<int> rings;
    // Every one of them, in that order.
    std::vector<int> ringIds() const;
    template <typename F>
    void forEachRing(F &&f) const
    {
        for (int r : sharedRings)
            if (!f(r))
                return;
        for (int r : rings)
            if (!f(r))
                return;
    }
    // The owner of the earlier years as a snapshot over them starts from:
    // all but its rings copied, those shared. (Every member but the rings
    // is listed there: one added here is to be added there too.)
    static RegisterOwner over(const RegisterOwner &earlier);

    // The registered spelling: the most frequent one.
    const QString &name() const { return spellings.front().name; }
    const QString &locality() const { return spellings.front().locality; }
    // "Nom — Localité".
    QString shown() const;
    // The categories of the working year where it has entries.
    std::uint32_t categoriesThisYear() const;
};

// Where a ring was entered: one record of one category file.
// Its ring is the one whose places it is among (twelve bytes, for the
// millions of places of twenty years).
struct RegisterPlace {
    int owner = -1;        // -1: a record without name and locality
    std::int16_t year = 0; // index into RegisterSnapshot::years
    std::int8_t category = 0;
    int record = 0; // its record number in the file, from 1
};
static_assert(sizeof(RegisterPlace) == 12, "a place of the register's tables");

struct RegisterRing {
    // As first typed, Windows-1252, trimmed, filled with spaces; rings are
    // compared by their identity (ringKey).
    std::array<char, 12> text{};
    int firstPlace = 0; // into the places of the ring table that holds it
    int placeCount = 0;
    QString shown() const;
};

// The rings of the earlier years and where they were entered: read once,
// then shared by every snapshot built over the same earlier years (a
// refresh after a store in the working year reads and copies none of it).
// Read only: the tables lie in what storage keeps, the arrays a build made
// or the register's cache of earlier years mapped from the disk.
struct RegisterRingTable {
    // Ring identity (ringKey) -> index into rings.
    FlatKeyView<12> index;
    std::span<const RegisterRing> rings;
    // Sorted by ring, then year, category and record.
    std::span<const RegisterPlace> places;
    std::shared_ptr<const void> storage;
};

// A known locality: its folded text, the spelling most often typed.
struct RegisterLocality {
    QString folded;
    QString shown;
    int entries = 0;
    int entriesThisYear = 0;
};

class RegisterSnapshot {
public:
    // The years read, in ascending order; the last is the working year. Its
    // folder may be empty or missing.
    QStringList years;
    QString workingYear() const { return years.isEmpty() ? QString() : years.last(); }
    int thisYear() const { return int(years.size()) - 1; }

    std::vector<RegisterOwner> owners;

    // The rings: ids 0 to ringCount() - 1, those of the earlier years
    // first, then those first entered in the working year.
    std::size_t ringCount() const
    {
        return (earlierRings ? earlierRings->rings.size() : 0) + newRings.size();
    }
    const RegisterRing &ringAt(int id) const { return *located(id).first; }
    // The places of a ring, sorted by year, category and record.
    const RegisterPlace *placesBegin(int id) const
    {
        const auto [ring, places] = located(id);
        return places + ring->firstPlace;
    }
    const RegisterPlace *placesEnd(int id) const
    {
        const auto [ring, places] = located(id);
        return places + ring->firstPlace + ring->placeCount;
    }
    // Every place of every ring.
    std::size_t placeCount() const;

    // The earlier years' rings (null: none).
    std::shared_ptr<const RegisterRingTable> earlierRings;
    // What the owners' sharedRings lie in, kept for as long as the snapshot.
    std::shared_ptr<const void> earlierOwners;
    // Rings first entered in the working year: id earlierRings->rings.size()
    // + i for newRings[i], found by newRingIndex.
    FlatKeyMap<12> newRingIndex;
    std::vector<RegisterRing> newRings;
    // The earlier rings entered again in the working year, in id order, and
    // their entries with all their places (they stand for the shared ones).
    std::vector<int> touchedIds;
    std::vector<RegisterRing> touchedRings;
    // The places of newRings and touchedRings, ring by ring.
    std::vector<RegisterPlace> ownPlaces;

    std::vector<RegisterLocality> localities;
    // The card numbers of the working year's records: per category index,
    // the card field's bytes of each record in file order (shared with
    // the builder's reading of the file; null: none).
    using CardList = std::vector<std::array<char, 10>>;
    std::array<std::shared_ptr<const CardList>, categories::kCount> cards;
    // The card number of a place of the working year (blank-trimmed); an
    // empty text for an earlier year.
    QString card(const RegisterPlace &place) const;

    // True while nothing has been read yet (the first build runs).
    bool empty() const { return owners.empty() && ringCount() == 0; }

    // -1 when unknown.
    int ownerOf(const QString &name, const QString &locality) const;
    int ownerByKey(const QString &key) const;
    int ring(const QString &text) const;
    int locality(const QString &text) const;

    // Completion. The typed text is folded and cut into words; an owner
    // matches when each typed word starts one of the words of its name.
    // Ordered by entries of the working year (the open category's rows
    // counted instead of its file when overlay is given), then entries of
    // earlier years, most first, then by name; at most limit owners. Owners
    // typed only in the open category come in too, as negative ids:
    // -1 - i for overlay->owners()[i]. The overlay's row typingRow (from 0;
    // -1: none), the one being typed, is left out of the counts.
    std::vector<int> completeOwners(const QString &typed, const RegisterOverlay *overlay = nullptr,
                                    int limit = 8, int typingRow = -1) const;
    // The localities whose words start with the typed words, most entries
    // of the working year first, then of all years: indexes into
    // localities.
    std::vector<int> completeLocalities(const QString &typed, int limit = 8) const;
    // The rings of an owner holding the typed text (case folded), those of
    // earlier years first; all of them for an empty text.
    std::vector<int> completeRings(int owner, const QString &typed, int limit = 8) const;

    // What an owner id from completeOwners shows ("Nom — Localité"), and
    // its registered name and locality.
    QString ownerShown(int id, const RegisterOverlay *overlay) const;
    QString ownerName(int id, const RegisterOverlay *overlay) const;
    QString ownerLocality(int id, const RegisterOverlay *overlay) const;

    // The owners near an owner (nearspelling.h), its own key left out.
    std::vector<int> nearOwners(const nearspelling::NearKey &owner) const;

    // The indexes of the owners' names and localities, which depend on
    // the names alone, not on what they count: made once for the earlier
    // years' owners (who keep their ids in every snapshot over them), then
    // taken by each snapshot and extended with its own owners.
    struct Names {
        int owners = 0; // those it covers: ids 0 to owners - 1
        QHash<QString, int> ownerByKey;
        // (word, owner) sorted by word: the words of every owner's folded
        // name.
        std::vector<std::pair<QString, int>> ownerWords;
        // Owners by the sorted words of their folded name, and by folded
        // locality: where near owners are looked for.
        QHash<QString, std::vector<int>> byWordSet;
        QHash<QString, std::vector<int>> byLocality;
        std::vector<nearspelling::NearKey> nearKeys; // by owner
        // The localities (ids as in RegisterSnapshot::localities), in the
        // order of their first owner.
        QHash<QString, int> localityByFolded;
        QStringList localityFolded;
        std::vector<std::pair<QString, int>> localityWords; // sorted
        std::vector<int> ownerLocality; // by owner; -1: none
        // Each locality as typed (owners' spellings) and its locality.
        QHash<QString, int> localitySpellingIds;
        QStringList localitySpellings;
        std::vector<int> localityOfSpelling;

        // Extends the indexes to owners[0] to owners[owners.size() - 1].
        void add(const std::vector<RegisterOwner> &owners);
        // The id of a locality as typed, of the locality given when new.
        int localitySpelling(const QString &text, int locality);
    };
    // The indexes of the names of owners (their names only are read).
    static std::shared_ptr<const Names> namesOf(const std::vector<RegisterOwner> &owners);

    // Makes the indexes of the queries once the tables are filled (the
    // builder, tests). earlier: the indexes of the names of owners[0] to
    // owners[earlier->owners - 1], taken instead of made again.
    void finish(const Names *earlier = nullptr);

private:
    // A ring's entry and the places its firstPlace counts in.
    std::pair<const RegisterRing *, const RegisterPlace *> located(int id) const;

    Names m_names;
};

using RegisterSnapshotPtr = std::shared_ptr<const RegisterSnapshot>;

// Rings are compared blank-trimmed and case folded character by character
// (simple folding: one character stays one character, as in the record).
QString foldRing(const QString &ring);
// The register's key of a ring: its identity (rings::identity), one key
// for every notation of the same ring, the folded text for free text.
std::array<char, 12> ringKey(const QString &ring);
