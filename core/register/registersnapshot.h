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
    // Its rings (ids into RegisterSnapshot::rings): those first entered in
    // an earlier year first, each once.
    std::vector<int> rings;

    // The registered spelling: the most frequent one.
    const QString &name() const { return spellings.front().name; }
    const QString &locality() const { return spellings.front().locality; }
    // "Nom — Localité".
    QString shown() const;
    // The categories of the working year where it has entries.
    std::uint32_t categoriesThisYear() const;
};

// Where a ring was entered: one record of one category file.
struct RegisterPlace {
    int ring = 0;
    int owner = -1;        // -1: a record without name and locality
    std::int16_t year = 0; // index into RegisterSnapshot::years
    std::int8_t category = 0;
    int record = 0; // its record number in the file, from 1
};

struct RegisterRing {
    // As first typed, Windows-1252, trimmed, filled with spaces; rings are
    // compared by their case folded text (RegisterSnapshot::ringIndex).
    std::array<char, 12> text{};
    int firstPlace = 0;            // into RegisterSnapshot::places
    int placeCount = 0;
    QString shown() const;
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
    std::vector<RegisterRing> rings;
    // Case folded ring text (ringKey) -> index into rings.
    FlatKeyMap<12> ringIndex;
    // Sorted by ring, then year, category and record: rings[i]'s places are
    // places[firstPlace, firstPlace + placeCount).
    std::vector<RegisterPlace> places;
    std::vector<RegisterLocality> localities;
    // The card numbers of the working year's records: per category index,
    // the card field's bytes of each record in file order.
    std::array<std::vector<std::array<char, 10>>, categories::kCount> cards;
    // The card number of a place of the working year (blank-trimmed); an
    // empty text for an earlier year.
    QString card(const RegisterPlace &place) const;
    // The places of a ring.
    const RegisterPlace *placesBegin(int ring) const { return places.data() + rings[size_t(ring)].firstPlace; }
    const RegisterPlace *placesEnd(int ring) const { return placesBegin(ring) + rings[size_t(ring)].placeCount; }

    // True while nothing has been read yet (the first build runs).
    bool empty() const { return owners.empty() && rings.empty(); }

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
    // -1 - i for overlay->owners()[i].
    std::vector<int> completeOwners(const QString &typed, const RegisterOverlay *overlay = nullptr,
                                    int limit = 8) const;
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

    // Makes the indexes of the queries once the tables are filled (the
    // builder, tests).
    void finish();

private:
    QHash<QString, int> m_ownerByKey;
    QHash<QString, int> m_localityByFolded;
    // (word, owner) sorted by word: the words of every owner's folded name.
    std::vector<std::pair<QString, int>> m_ownerWords;
    std::vector<std::pair<QString, int>> m_localityWords;
    // Owners by the sorted words of their folded name, and by folded
    // locality: where near owners are looked for.
    QHash<QString, std::vector<int>> m_byWordSet;
    QHash<QString, std::vector<int>> m_byLocality;
    std::vector<nearspelling::NearKey> m_nearKeys; // by owner
};

using RegisterSnapshotPtr = std::shared_ptr<const RegisterSnapshot>;

// Rings are compared blank-trimmed and case folded character by character
// (simple folding: one character stays one character, as in the record).
QString foldRing(const QString &ring);
// The same as the register's key: Windows-1252 bytes filled with spaces to
// the field's 12.
std::array<char, 12> ringKey(const QString &ring);
// The key of a ring field's bytes already trimmed on the left.
std::array<char, 12> foldRingBytes(const std::array<char, 12> &trimmed);
