#include "core/register/registerbuilder.h"

#include "core/threads/backgroundwork.h"

#include "core/data/categoryfile.h"
#include "core/data/fiche.h"
#include "core/data/largepages.h"
#include "core/register/ownerkey.h"
#include "core/register/registercache.h"
#include "core/ring/ring.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"
#include "core/year/yearfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

// The builder's own pieces. A named namespace, not an anonymous one: the
// builder's state (RegisterBuilder::State) holds them.
namespace registerbuild {

constexpr int kNameAt = kFields[Column::Nom].offset;
constexpr int kOwnerWidth = kFields[Column::Nom].width + kFields[Column::Localite].width;
constexpr int kRingAt = kFields[Column::Pigeon].offset;
constexpr int kRingWidth = kFields[Column::Pigeon].width;
constexpr int kCardAt = kFields[Column::Numero].offset;
constexpr int kCardWidth = kFields[Column::Numero].width;
static_assert(kFields[Column::Localite].offset == kNameAt + kFields[Column::Nom].width,
              "the name and the locality lie side by side in the record");
static_assert(kRingWidth == 12 && kCardWidth == 10, "the register's ring and card fields");

// What a look at a file tells: missing, or its size and time of change.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0;
    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && size == o.size && modified == o.modified;
    }
};

FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    FileStamp s;
    // Anything under the name is looked at (and named when it is no file).
    s.exists = info.exists();
    if (s.exists) {
        s.size = info.size();
        s.modified = info.lastModified().toMSecsSinceEpoch();
    }
    return s;
}

// The bytes a file may give the register: none for one too large to be a
// category, which is never read.
qint64 readableBytes(const FileStamp &s)
{
    return s.size <= categoryfile::maxFileSize() ? s.size : 0;
}

// Room for n items in v, in large pages when it is large: the tables of a
// register of millions of records are written once from end to end, and a
// page fault for every 4 KB of them would cost more than the writing.
template <typename V>
void reserveLarge(V &v, size_t n)
{
    v.reserve(n);
    adviseLargePages(v.data(), qsizetype(v.capacity() * sizeof(typename V::value_type)));
}

// Twelve bytes as the low 96 bits of a number, the first byte lowest.
using Bytes12 = unsigned __int128;
constexpr Bytes12 kLow96 = (Bytes12(1) << 96) - 1;
constexpr Bytes12 kSpaces12 = (Bytes12(0x20202020u) << 64) | 0x2020202020202020ull;

Bytes12 load12(const char *bytes)
{
    std::uint64_t head;
    std::uint32_t tail;
    std::memcpy(&head, bytes, 8);
    std::memcpy(&tail, bytes + 8, 4);
    return (Bytes12(tail) << 64) | head;
}

void store12(Bytes12 v, char *out)
{
    const std::uint64_t head = std::uint64_t(v);
    const std::uint32_t tail = std::uint32_t(v >> 64);
    std::memcpy(out, &head, 8);
    std::memcpy(out + 8, &tail, 4);
}

// A ring field trimmed on the left and filled with spaces on the right
// (false: the field is blank).
bool trimmedRing(const char *field, Bytes12 *out)
{
    const Bytes12 v = load12(field);
    const Bytes12 blanks = v ^ kSpaces12; // zero bytes where the field has a space
    if (blanks == 0)
        return false;
    const std::uint64_t lo = std::uint64_t(blanks);
    const int lead = (lo != 0 ? __builtin_ctzll(lo) : 64 + __builtin_ctzll(std::uint64_t(blanks >> 64))) / 8;
    *out = ((v >> (8 * lead)) | (kSpaces12 << (8 * (kRingWidth - lead)))) & kLow96;
    return true;
}

// The key of a trimmed ring (ringKey): a free text of ASCII letters and
// signs is folded here eight bytes at a time, capitals made small.
// The field's own bytes (field, as read: blank-trimmed on both sides by
// the identity) are what a ring is read from, rather than the trimmed copy
// just stored: reading back bytes stored a moment before in other widths
// stalls the processor on every record.
std::array<char, 12> ringKeyOf(Bytes12 trimmed, const char *field)
{
    std::array<char, 12> out;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint64_t head = std::uint64_t(trimmed);
    const std::uint64_t tail = std::uint64_t(trimmed >> 64); // 4 bytes
    // A byte of the upper half, or a digit (a byte b of 00-7F is one when
    // b + (0x80 - '0') reaches 0x80 and b + (0x80 - '9' - 1) does not):
    // rings hold digits, and have the identity of their notation.
    const auto digits = [](std::uint64_t w) {
        return ((w + (0x80 - '0') * kOnes) & ~(w + (0x80 - '9' - 1) * kOnes) & kHigh) != 0;
    };
    if (((head | tail) & kHigh) != 0 || digits(head) || digits(tail)) {
        return rings::identity(std::string_view(field, kRingWidth));
    }
    // A byte b of 00-7F is a capital when b + (0x80 - 'A') reaches 0x80
    // and b + (0x80 - 'Z' - 1) does not; its 0x20 bit is then set.
    const auto lower = [](std::uint64_t w) {
        const std::uint64_t fromA = w + (0x80 - 'A') * kOnes;
        const std::uint64_t pastZ = w + (0x80 - 'Z' - 1) * kOnes;
        return w | (((fromA & ~pastZ) & kHigh) >> 2);
    };
    store12((Bytes12(lower(tail)) << 64) | lower(head), out.data());
    return out;
}

// One category file read: its distinct owner fields (name and locality
// bytes side by side) with their counts, and its records with a ring.
struct FileScan {
    FlatKeyMap<kOwnerWidth> spellings;
    std::vector<std::size_t> spellingHashes; // of each spelling's key
    std::vector<int> counts;
    struct Record {
        int spelling;
        int record;                // from 1
        std::array<char, 12> ring; // trimmed on the left, space filled
    };
    std::vector<Record> records;
    std::vector<std::array<char, 10>> cards; // every record's, when asked for
    // Each record's ring key (ringKeyOf) and its hash, when asked for: made
    // on the scanning threads, so that the thread that puts the rings into
    // the table only looks them up.
    std::vector<std::array<char, 12>> ringKeys;
    std::vector<std::size_t> ringHashes;
    // The owner of each spelling, when the register asks for it as the
    // file is read (-1: none).
    std::vector<int> owners;

    // Empty again, its room kept for the next file.
    void clear()
    {
        spellings.clear();
        spellingHashes.clear();
        counts.clear();
        records.clear();
        cards.clear();
        ringKeys.clear();
        ringHashes.clear();
        owners.clear();
    }
};

using ScanPtr = std::shared_ptr<const FileScan>;

// Everything a file's records give that does not depend on the other files
// (the owner fields counted, the rings trimmed, and with withKeys keyed and
// hashed), so that files can be scanned on several threads while the
// register is put together: count records, numbered from first (from 1),
// added to scan.
void scanRecords(FileScan &scan, const char *bytes, qsizetype count, int first, bool withCards, bool withKeys)
{
    // The owner fields hashed first, their slots asked for ahead: the
    // hashing of one record then does not wait on the map's reading of
    // the one before.
    constexpr qsizetype kBatch = 64;
    std::array<std::size_t, kBatch> hashes;
    for (qsizetype from = 0; from < count; from += kBatch) {
        const qsizetype n = std::min(kBatch, count - from);
        const char *batch = bytes + from * FICHE::kSize;
        for (qsizetype r = 0; r < n; ++r) {
            std::array<char, kOwnerWidth> owner;
            std::memcpy(owner.data(), batch + r * FICHE::kSize + kNameAt, kOwnerWidth);
            hashes[size_t(r)] = FlatKeyMap<kOwnerWidth>::hash(owner);
            scan.spellings.prefetch(hashes[size_t(r)]);
        }
        for (qsizetype r = 0; r < n; ++r)
            scan.spellings.prefetchKey(hashes[size_t(r)]);
        for (qsizetype r = 0; r < n; ++r) {
            const char *rec = batch + r * FICHE::kSize;
            std::array<char, kOwnerWidth> owner;
            std::memcpy(owner.data(), rec + kNameAt, kOwnerWidth);
            bool added = false;
            const int s = scan.spellings.insertHashed(owner, hashes[size_t(r)], &added);
            if (added) {
                scan.counts.push_back(0);
                scan.spellingHashes.push_back(hashes[size_t(r)]);
            }
            ++scan.counts[size_t(s)];
            if (withCards) {
                scan.cards.emplace_back();
                std::memcpy(scan.cards.back().data(), rec + kCardAt, kCardWidth);
            }
            Bytes12 ring;
            if (!trimmedRing(rec + kRingAt, &ring))
                continue; // no ring
            FileScan::Record &out = scan.records.emplace_back();
            out.spelling = s;
            out.record = first + int(from + r);
            store12(ring, out.ring.data());
            if (withKeys) {
                scan.ringKeys.push_back(ringKeyOf(ring, rec + kRingAt));
                scan.ringHashes.push_back(FlatKeyMap<12>::hash(scan.ringKeys.back()));
            }
        }
    }
}

// The records of a file are read this many at a time into a buffer that
// stays in the processor's cache (a whole file of 800 KB would not).
constexpr qint64 kChunkRecords = 512;

// Reads a category file whole (its whole records; a piece of one at the
// end is left out, as a loading leaves it) into scan, emptied first. A
// missing file is an empty one. The bytes pass through *buffer, whose room
// serves the next file.
void scanFile(const QString &path, const FileStamp &stamp, bool withCards, bool withKeys, std::vector<char> *buffer,
              FileScan &scan, QString *error)
{
    scan.clear();
    if (!stamp.exists)
        return;
    QFile file(path);
    if (!categoryfile::openDataFile(file, QIODevice::ReadOnly | QIODevice::Unbuffered, error))
        return;
    const qint64 size = file.size();
    const qint64 whole = size - size % FICHE::kSize;
    // An owner has a few entries a category: room for a spelling in four
    // records spares the map most of its growing.
    scan.spellings.reserve(size_t(whole / FICHE::kSize / 4) + 16);
    scan.records.reserve(size_t(whole / FICHE::kSize));
    if (withCards)
        scan.cards.reserve(size_t(whole / FICHE::kSize));
    if (withKeys) {
        scan.ringKeys.reserve(size_t(whole / FICHE::kSize));
        scan.ringHashes.reserve(size_t(whole / FICHE::kSize));
    }
    buffer->resize(size_t(kChunkRecords * FICHE::kSize));
    qint64 done = 0; // bytes read
    qint64 held = 0; // bytes in the buffer, less than a record after a scan
    int record = 1;
    while (done < whole) {
        const qint64 got = file.read(buffer->data() + held,
                                     std::min(qint64(buffer->size()) - held, whole - done));
        if (got < 0) {
            *error = QStringLiteral("erreur de lecture");
            scan.clear();
            return;
        }
        if (got == 0)
            break; // shorter than announced: the whole records read
        done += got;
        held += got;
        const qint64 records = held / FICHE::kSize;
        scanRecords(scan, buffer->data(), records, record, withCards, withKeys);
        record += int(records);
        const qint64 used = records * FICHE::kSize;
        std::memmove(buffer->data(), buffer->data() + used, size_t(held - used));
        held -= used;
    }
}

// The cores this process may run on (its affinity), at least 1.
unsigned usableCores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Scans files on a few threads (no more than the process has cores, the
// calling thread included) and hands each scan to take(index, scan, error)
// on the calling thread, in the files' order, as soon as it is there.
// Before that, on the thread that scanned it, ordered(index, scan) is
// called, for one file at a time and in the files' order too: work in the
// files' order that need not wait for take(). The scans run a few files
// ahead of take() at most, so that few are held at once; a scan that
// take() did not keep serves again for a later file.
template <typename Ordered, typename Take>
void scanInOrder(const std::vector<std::pair<QString, FileStamp>> &files, bool withCards, bool withKeys, Ordered ordered,
                 Take take)
{
    const size_t n = files.size();
    if (n == 0)
        return;
    const unsigned cores = usableCores();
    if (cores == 1) {
        // One core: no thread would gain anything.
        std::vector<char> buffer;
        std::shared_ptr<FileScan> scan;
        for (size_t f = 0; f < n; ++f) {
            if (!scan || scan.use_count() > 1)
                scan = std::make_shared<FileScan>();
            QString error;
            scanFile(files[f].first, files[f].second, withCards, withKeys, &buffer, *scan, &error);
            ordered(f, *scan);
            take(f, ScanPtr(scan), error);
        }
        return;
    }
    const size_t workers = std::min<size_t>(cores, 3);
    const size_t ahead = 4 * workers;
    std::vector<std::shared_ptr<FileScan>> done(n);
    std::vector<QString> errors(n);
    std::vector<std::shared_ptr<FileScan>> spare;
    std::mutex mutex;
    std::condition_variable ready;
    size_t next = 0;     // the next file to scan
    size_t turn = 0;     // the next file for ordered()
    size_t consumed = 0; // files handed to take()
    const auto work = [&] {
        std::vector<char> buffer;
        for (;;) {
            size_t f;
            std::shared_ptr<FileScan> scan;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return next >= n || next < consumed + ahead; });
                if (next >= n)
                    return;
                f = next++;
                if (!spare.empty()) {
                    scan = std::move(spare.back());
                    spare.pop_back();
                }
            }
            if (!scan)
                scan = std::make_shared<FileScan>();
            QString error;
            scanFile(files[f].first, files[f].second, withCards, withKeys, &buffer, *scan, &error);
            {
                // The files before this one are taken by other threads,
                // which never wait for a later file: the turn comes.
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return turn == f; });
            }
            ordered(f, *scan);
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++turn;
                done[f] = std::move(scan);
                errors[f] = std::move(error);
            }
            ready.notify_all();
        }
    };
    // The scans run on the pool, and this thread (one of the pool's itself
    // when the register builds) lends its place while it waits for them.
    background::Lending lending;
    std::vector<background::Task<void>> threads;
    for (size_t t = 0; t < std::min(workers, n); ++t)
        threads.push_back(background::start(work));
    for (size_t f = 0; f < n; ++f) {
        std::shared_ptr<FileScan> scan;
        QString error;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return done[f] != nullptr; });
            scan = std::move(done[f]);
            error = std::move(errors[f]);
            consumed = f + 1;
        }
        ready.notify_all();
        take(f, ScanPtr(scan), error);
        if (scan.use_count() == 1) {
            std::lock_guard<std::mutex> lock(mutex);
            spare.push_back(std::move(scan));
        }
    }
    for (background::Task<void> &t : threads)
        t.get();
}

static_assert(kOwnerWidth == int(EarlierYears::kFieldWidth), "the owner fields the cache keeps");

// Whether the owner of the place p already holds one of the places of the
// same ring from `first` up to p (a ring's places are few: a plain scan).
inline bool ownerCameBefore(const RegisterPlace *first, const RegisterPlace *p)
{
    for (const RegisterPlace *q = first; q != p; ++q) {
        if (q->owner == p->owner)
            return true;
    }
    return false;
}

// The earlier years as every build of the working year starts from them,
// with the lookups of their owners and owner fields.
struct EarlierBase {
    std::shared_ptr<const EarlierYears> years;
    QHash<QString, int> ownerIds;
    InlineKeyMap<kOwnerWidth> fields;
    // The indexes of the earlier owners' names, which every snapshot over
    // these years extends with its own: made once, on a thread of their
    // own from the moment the years are there (startNames()), while the
    // working year is read.
    using NamesPtr = std::shared_ptr<const RegisterSnapshot::Names>;
    QFuture<NamesPtr> names;

    void startNames()
    {
        std::shared_ptr<const EarlierYears> of = years;
        names = background::run([of] { return RegisterSnapshot::namesOf(of->owners); });
    }

    // The lookups made again from the years (taken from the cache).
    static std::shared_ptr<const EarlierBase> of(std::shared_ptr<const EarlierYears> years)
    {
        auto base = std::make_shared<EarlierBase>();
        base->years = std::move(years);
        base->startNames();
        const EarlierYears &e = *base->years;
        base->ownerIds.reserve(qsizetype(e.owners.size()));
        for (int id = 0; id < int(e.owners.size()); ++id)
            base->ownerIds.insert(e.owners[size_t(id)].key, id);
        for (const EarlierYears::Field &field : e.fields)
            base->fields.insertHashed(field, FlatKeyMap<kOwnerWidth>::hash(field));
        return base;
    }
};

// A register being put together: the snapshot's tables before finish().
//
// The earlier years are put together once (their owners, and a ring table
// shared by every snapshot built over them); each build of the working year
// starts from a copy of their owners, small, and adds the working year's
// files: its rings are looked up in the shared table, those new to it kept
// apart (RegisterSnapshot::newRings).
struct Assembly {
    RegisterSnapshot snap; // owners, years, cards; the rings below
    QHash<QString, int> ownerIds;

    // The earlier years being read: every ring goes into these tables.
    struct RingStore {
        FlatKeyMap<12> index;
        LargeVector<RegisterRing> rings;
        LargeVector<RegisterPlace> places;
    };
    std::shared_ptr<RingStore> store;
    // The working year: the earlier years' table, read only.
    std::shared_ptr<const RegisterRingTable> earlier;
    // The working year's places as they were added (category by category,
    // record by record), each with its ring.
    struct YearPlace {
        int ring;
        RegisterPlace place;
    };
    LargeVector<YearPlace> places;
    // The earlier years' the same, smaller: each file's year and category
    // are those of its run (earlierRuns).
    struct EarlierPlace {
        int ring;
        int owner;
        int record;
    };
    LargeVector<EarlierPlace> earlierPlaces;
    struct EarlierRun {
        std::size_t end; // of its places in earlierPlaces
        std::int16_t year;
        std::int8_t category;
    };
    std::vector<EarlierRun> earlierRuns;

    // A copy of the earlier years' owners and fields, ready for the
    // working year.
    // Room is made for moreOwners owners more.
    static Assembly startFrom(const EarlierBase &base, size_t moreOwners)
    {
        const EarlierYears &e = *base.years;
        Assembly a;
        a.snap.years = e.years;
        a.snap.owners.reserve(e.owners.size() + moreOwners);
        for (const RegisterOwner &o : e.owners)
            a.snap.owners.push_back(RegisterOwner::over(o));
        a.snap.earlierOwners = base.years;
        a.ownerIds = base.ownerIds;
        a.earlierFields = &base.fields;
        a.earlierFieldCount = int(base.fields.size());
        a.fieldOwner = e.fieldOwner;
        a.fieldStats = e.fieldStats;
        a.earlier = e.rings;
        a.names = base.names;
        return a;
    }

    // The earlier owners' names indexed (the working year).
    QFuture<EarlierBase::NamesPtr> names;

    // The earlier years once put together (finishEarlier()), for every
    // build of the working year and for the cache.
    EarlierBase toBase() &&
    {
        auto years = std::make_shared<EarlierYears>();
        years->years = snap.years;
        years->owners = std::move(snap.owners);
        years->fields.assign(fields.keys().begin(), fields.keys().end());
        years->fieldOwner = std::move(fieldOwner);
        years->fieldStats = std::move(fieldStats);
        years->rings = std::move(earlier);
        EarlierBase base;
        base.ownerIds = std::move(ownerIds);
        base.fields = std::move(fields);
        base.years = std::move(years);
        base.startNames();
        return base;
    }

    // The owner fields met so far, as stored (name and locality side by
    // side), and their owner and spelling: most fields recur in every
    // file, and are decoded and folded once.
    // A build of the working year looks its fields up among the earlier
    // years' (earlierFields, read only, not copied: ids from 0) and keeps
    // those new to them in fields (ids from earlierFieldCount).
    InlineKeyMap<kOwnerWidth> fields;
    const InlineKeyMap<kOwnerWidth> *earlierFields = nullptr;
    int earlierFieldCount = 0;
    std::vector<std::pair<int, int>> fieldOwner; // owner (-1: none), spelling

    int fieldOf(const InlineKeyMap<kOwnerWidth>::Key &key, std::size_t h)
    {
        if (earlierFields) {
            const int known = earlierFields->findHashed(key, h);
            if (known >= 0)
                return known;
        }
        return earlierFieldCount + fields.insertHashed(key, h);
    }
    const InlineKeyMap<kOwnerWidth>::Key &fieldKey(int id) const
    {
        return id < earlierFieldCount ? earlierFields->key(id) : fields.key(id - earlierFieldCount);
    }

    std::pair<int, int> ownerOfField(int fieldId)
    {
        if (fieldId < int(fieldOwner.size()))
            return fieldOwner[size_t(fieldId)];
        const auto &bytes = fieldKey(fieldId);
        const QString name = trimBlanks(cp1252::decode(bytes.data(), kFields[Column::Nom].width));
        const QString locality = trimBlanks(cp1252::decode(bytes.data() + kFields[Column::Nom].width,
                                                           kFields[Column::Localite].width));
        std::pair<int, int> found{-1, -1};
        if (!name.isEmpty() || !locality.isEmpty()) {
            const QString key = ownerkey::key(name, locality);
            auto it = ownerIds.constFind(key);
            int id;
            if (it == ownerIds.cend()) {
                id = int(snap.owners.size());
                ownerIds.insert(key, id);
                RegisterOwner o;
                o.key = key;
                o.foldedName = ownerkey::fold(name);
                o.foldedLocality = ownerkey::fold(locality);
                snap.owners.push_back(std::move(o));
            } else {
                id = *it;
            }
            RegisterOwner &o = snap.owners[size_t(id)];
            auto sp = std::find_if(o.spellings.begin(), o.spellings.end(), [&](const RegisterSpelling &x) {
                return x.name == name && x.locality == locality;
            });
            if (sp == o.spellings.end()) {
                o.spellings.push_back(RegisterSpelling{name, locality, 0, -1, {}});
                sp = o.spellings.end() - 1;
            }
            found = {id, int(sp - o.spellings.begin())};
        }
        fieldOwner.push_back(found);
        return found;
    }

    // The entries of each owner field: counted here, where the table stays
    // small, and handed to the owners and spellings by finish() (the
    // working year's per category go to them as they are counted).
    using FieldStats = EarlierYears::FieldStats;
    std::vector<FieldStats> fieldStats;

    // The owner fields of a scan: their owners (-1: none) into *ownerOf,
    // by spelling, and their entries counted.
    void addOwners(const FileScan &scan, int year, int category, bool thisYear, std::vector<int> *ownerOf)
    {
        ownerOf->assign(scan.spellings.size(), -1);
        // A batch of fields' slots asked for, then the fields looked up:
        // the map of every year's fields is larger than the caches.
        constexpr int kBatch = 32;
        const int spellings = int(scan.spellings.size());
        for (int s = 0; s < spellings; ++s) {
            if (s % kBatch == 0) {
                const int end = std::min(spellings, s + kBatch);
                for (int t = s; t < end; ++t)
                    (earlierFields ? *earlierFields : fields).prefetch(scan.spellingHashes[size_t(t)]);
            }
            const int field = fieldOf(scan.spellings.key(s), scan.spellingHashes[size_t(s)]);
            const auto [id, spelling] = ownerOfField(field);
            if (id < 0)
                continue;
            (*ownerOf)[size_t(s)] = id;
            const int count = scan.counts[size_t(s)];
            if (field >= int(fieldStats.size()))
                fieldStats.resize(size_t(field) + 1);
            FieldStats &stats = fieldStats[size_t(field)];
            stats.count += count;
            stats.lastYear = std::max(stats.lastYear, year);
            if (thisYear) {
                RegisterOwner &o = snap.owners[size_t(id)];
                o.entriesThisYear += count;
                o.perCategory[size_t(category)] += count;
                o.spellings[size_t(spelling)].perCategory[size_t(category)] += count;
            }
        }
    }

    // The rings of a scan and their places, the owners of its spellings
    // given (addOwners). Touches nothing addOwners does: the two can run
    // on two threads, each taking the files in order.
    void addRings(const FileScan &scan, const std::vector<int> &ownerOf, int year, int category, bool thisYear)
    {
        // The rings are taken a batch at a time: their keys folded and
        // hashed, the slots of the whole batch asked for, then the keys
        // those slots name, then the rings looked up. The index of millions
        // of rings is far larger than the caches; so many reads under way
        // at once wait on memory far less than one after the other.
        constexpr size_t kBatch = 32;
        std::array<std::array<char, 12>, kBatch> keys;
        std::array<std::size_t, kBatch> hashes;
        const std::vector<FileScan::Record> &records = scan.records;
        const int earlierRings = thisYear ? int(earlier->rings.size()) : 0;
        const bool keyed = scan.ringKeys.size() == records.size() && scan.ringHashes.size() == records.size();
        for (size_t from = 0; from < records.size(); from += kBatch) {
            const size_t n = std::min(kBatch, records.size() - from);
            // Taken again for each batch: the earlier years' index grows.
            const FlatKeyView<12> index = thisYear ? earlier->index : store->index.view();
            for (size_t i = 0; i < n; ++i) {
                if (keyed) {
                    keys[i] = scan.ringKeys[from + i];
                    hashes[i] = scan.ringHashes[from + i];
                } else {
                    keys[i] = ringKeyOf(load12(records[from + i].ring.data()), records[from + i].ring.data());
                    hashes[i] = FlatKeyMap<12>::hash(keys[i]);
                }
                index.prefetch(hashes[i]);
            }
            for (size_t i = 0; i < n; ++i) {
                const int known = index.prefetchKey(hashes[i]);
                if (!thisYear && known >= 0)
                    __builtin_prefetch(store->rings.data() + known);
            }
            for (size_t i = 0; i < n; ++i) {
                const FileScan::Record &r = records[from + i];
                bool added = false;
                int ring;
                if (!thisYear) {
                    // The places of each ring counted as they come, for
                    // finishEarlier().
                    ring = store->index.insertHashed(keys[i], hashes[i], &added);
                    if (added) {
                        RegisterRing rr;
                        rr.text = r.ring;
                        rr.placeCount = 1;
                        store->rings.push_back(rr);
                    } else {
                        ++store->rings[size_t(ring)].placeCount;
                    }
                } else if ((ring = earlier->index.findHashed(keys[i], hashes[i])) < 0) {
                    ring = earlierRings + snap.newRingIndex.insertHashed(keys[i], hashes[i], &added);
                    if (added) {
                        RegisterRing rr;
                        rr.text = r.ring;
                        snap.newRings.push_back(rr);
                    }
                }
                if (thisYear)
                    places.push_back(YearPlace{ring, RegisterPlace{ownerOf[size_t(r.spelling)], std::int16_t(year),
                                                                   std::int8_t(category), r.record}});
                else
                    earlierPlaces.push_back(EarlierPlace{ring, ownerOf[size_t(r.spelling)], r.record});
            }
        }
        if (!thisYear)
            earlierRuns.push_back(EarlierRun{earlierPlaces.size(), std::int16_t(year), std::int8_t(category)});
    }

    // The working year's scans, category by category. With twoThreads
    // (and a core for it) their owners are found on another thread, each
    // file's rings added here as soon as its owners are known.
    void addYear(const std::array<ScanPtr, categories::kCount> &scans, int year, bool twoThreads)
    {
        std::array<std::vector<int>, categories::kCount> ownerOf;
        if (!twoThreads || usableCores() == 1) {
            for (int c = 0; c < categories::kCount; ++c) {
                addOwners(*scans[size_t(c)], year, c, true, &ownerOf[size_t(c)]);
                addRings(*scans[size_t(c)], ownerOf[size_t(c)], year, c, true);
            }
            return;
        }
        std::mutex mutex;
        std::condition_variable ready;
        int owned = 0;       // categories whose owners are known
        bool failed = false; // the owners' thread stopped on an exception
        background::Lending lending; // this thread waits on the other
        background::Task<void> owners = background::start([&] {
            try {
                for (int c = 0; c < categories::kCount; ++c) {
                    addOwners(*scans[size_t(c)], year, c, true, &ownerOf[size_t(c)]);
                    std::lock_guard<std::mutex> lock(mutex);
                    owned = c + 1;
                    ready.notify_one();
                }
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                failed = true;
                ready.notify_one();
                throw;
            }
        });
        for (int c = 0; c < categories::kCount; ++c) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return owned > c || failed; });
                if (owned <= c)
                    break; // owners.get() gives the exception
            }
            addRings(*scans[size_t(c)], ownerOf[size_t(c)], year, c, true);
        }
        owners.get();
    }

    // Once the earlier years are read: their places sorted by ring into
    // the table, which is shared from then on, and each owner's rings in
    // the order the snapshot keeps them (by the first year under that
    // owner, then in the order rings were first met).
    void finishEarlier()
    {
        RingStore &t = *store;
        const size_t ringCount = t.rings.size();
        // Places by ring, a stable counting sort (addRings counted them).
        // The cursors lie in an array of their own, smaller than the
        // rings, and each is asked for a few places ahead, then the place
        // it names: the places come in the order they were read, their
        // rings at random.
        LargeVector<int> start;
        reserveLarge(start, ringCount);
        start.resize(ringCount);
        int first = 0;
        for (size_t r = 0; r < ringCount; ++r) {
            t.rings[r].firstPlace = start[r] = first;
            first += t.rings[r].placeCount;
        }
        const size_t placeCount = earlierPlaces.size();
        reserveLarge(t.places, placeCount);
        t.places.resize(placeCount);
        // The rings are taken in two halves on two threads when there is a
        // core for each (inParts(work): work(part, first ring, end)): each
        // half reads every place and writes those of its own rings.
        const size_t parts = usableCores() > 1 && ringCount > 1 ? 2 : 1;
        const auto inParts = [&](auto &&work) {
            std::optional<background::Task<void>> other;
            if (parts > 1)
                other.emplace(background::start([&] { work(1, ringCount / 2, ringCount); }));
            work(0, 0, parts > 1 ? ringCount / 2 : ringCount);
            if (other)
                other->get();
        };
        inParts([&](size_t, size_t lo, size_t hi) {
            constexpr size_t kCursorAhead = 16;
            constexpr size_t kPlaceAhead = 8;
            const auto mine = [&](int ring) { return size_t(ring) - lo < hi - lo; };
            std::size_t from = 0;
            for (const EarlierRun &run : earlierRuns) {
                for (std::size_t i = from; i < run.end; ++i) {
                    if (i + kCursorAhead < placeCount)
                        __builtin_prefetch(start.data() + earlierPlaces[i + kCursorAhead].ring, 1);
                    if (i + kPlaceAhead < placeCount && mine(earlierPlaces[i + kPlaceAhead].ring))
                        __builtin_prefetch(t.places.data() + start[size_t(earlierPlaces[i + kPlaceAhead].ring)], 1);
                    const EarlierPlace &p = earlierPlaces[i];
                    if (!mine(p.ring))
                        continue;
                    t.places[size_t(start[size_t(p.ring)]++)] = RegisterPlace{p.owner, run.year, run.category,
                                                                              p.record};
                }
                from = run.end;
            }
        });
        freeRoom(start);
        freeRoom(earlierPlaces);
        freeRoom(earlierRuns);

        // The (owner, year, ring) of each ring's first place per owner,
        // ordered by owner, then year, then ring: a counting sort on owner
        // and year together, the pairs being met ring by ring twice (once
        // counted, once written straight into the owners' lists), so that
        // no table of the pairs is made.
        const size_t years = size_t(std::max<qsizetype>(1, snap.years.size()));
        // Again in two halves: each half counts its pairs by key, and
        // writes them after those of the half before it under the same key.
        const auto eachFirst = [&](size_t from, size_t to, auto &&take) {
            for (size_t r = from; r < to; ++r) {
                const RegisterPlace *b = t.places.data() + t.rings[r].firstPlace;
                const RegisterPlace *e = b + t.rings[r].placeCount;
                for (const RegisterPlace *p = b; p != e; ++p) {
                    if (p->owner >= 0 && !ownerCameBefore(b, p))
                        take(size_t(p->owner) * years + size_t(p->year), int(r));
                }
            }
        };
        const size_t keys = snap.owners.size() * years;
        // Per part, its pairs of each key; then the cursor it writes from.
        std::vector<std::vector<int>> cursor(parts, std::vector<int>(keys, 0));
        inParts([&](size_t part, size_t from, size_t to) {
            std::vector<int> &mine = cursor[part];
            eachFirst(from, to, [&](size_t key, int) { ++mine[key]; });
        });
        // Each owner's list starts at its first year's pairs: the keys'
        // pairs, part by part, laid out from there.
        std::vector<int> ownerStart(snap.owners.size());
        int at = 0;
        for (size_t o = 0; o < snap.owners.size(); ++o) {
            ownerStart[o] = at;
            for (size_t k = o * years; k < (o + 1) * years; ++k) {
                for (size_t part = 0; part < parts; ++part) {
                    const int n = cursor[part][k];
                    cursor[part][k] = at;
                    at += n;
                }
            }
            snap.owners[o].rings.assign(size_t(at - ownerStart[o]), 0);
        }
        inParts([&](size_t part, size_t from, size_t to) {
            std::vector<int> &mine = cursor[part];
            eachFirst(from, to, [&](size_t key, int ring) {
                const size_t o = key / years;
                snap.owners[o].rings[size_t(mine[key]++ - ownerStart[o])] = ring;
            });
        });
        auto table = std::make_shared<RegisterRingTable>();
        table->index = t.index.view();
        table->rings = t.rings;
        table->places = t.places;
        table->storage = std::move(store);
        earlier = std::move(table);
    }

    // The snapshot: the working year's places joined to the earlier
    // years' of the same rings, the owners' counts and rings, the
    // snapshot's indexes.
    std::shared_ptr<RegisterSnapshot> finish() &&
    {
        for (size_t f = 0; f < fieldStats.size(); ++f) {
            const auto [id, spelling] = fieldOwner[f];
            const FieldStats &stats = fieldStats[f];
            if (id < 0 || stats.count == 0)
                continue;
            RegisterOwner &o = snap.owners[size_t(id)];
            RegisterSpelling &sp = o.spellings[size_t(spelling)];
            sp.count += stats.count;
            sp.lastYear = std::max(sp.lastYear, stats.lastYear);
            o.entries += stats.count;
            o.lastYear = std::max(o.lastYear, stats.lastYear);
        }
        // A stable sort of a few spellings each: by insertion, as a
        // library sort would ask for memory for every owner.
        for (RegisterOwner &o : snap.owners) {
            std::vector<RegisterSpelling> &sp = o.spellings;
            for (size_t i = 1; i < sp.size(); ++i) {
                for (size_t j = i; j > 0 && (sp[j].count > sp[j - 1].count
                                             || (sp[j].count == sp[j - 1].count && sp[j].lastYear > sp[j - 1].lastYear));
                     --j)
                    std::swap(sp[j], sp[j - 1]);
            }
        }
        // The snapshot's indexes of owners and localities need only the
        // owners' names and counts, final from here on: they are made on
        // another thread (when there is a core for it) while the working
        // year's places are joined to the earlier years', which touches
        // none of that.
        const auto makeIndexes = [this] { snap.finish(names.isValid() ? background::result(names).get() : nullptr); };
        std::optional<background::Task<void>> indexes;
        if (usableCores() > 1)
            indexes.emplace(background::start(makeIndexes));
        snap.earlierRings = earlier;
        const int earlierCount = int(earlier->rings.size());
        // The working year's places by ring, in the order they came within
        // a ring: they came category by category, record by record, so a
        // sort by ring, category and record gives it, in place (a stable
        // sort would ask for room for half of them again).
        std::sort(places.begin(), places.end(), [](const YearPlace &a, const YearPlace &b) {
            if (a.ring != b.ring)
                return a.ring < b.ring;
            if (a.place.category != b.place.category)
                return a.place.category < b.place.category;
            return a.place.record < b.place.record;
        });
        snap.ownPlaces.reserve(places.size() * 2);
        // The earlier rings met again lie at random in tables far larger
        // than the caches: each is asked for a few places ahead, and its
        // earlier places (once its entry is in) a few places after that.
        constexpr size_t kRingAhead = 24;
        constexpr size_t kPlacesAhead = 12;
        const auto earlierAt = [&](size_t k) -> const RegisterRing * {
            const int r = places[k].ring;
            return r < earlierCount ? earlier->rings.data() + r : nullptr;
        };
        for (size_t i = 0; i < places.size();) {
            if (i + kRingAhead < places.size()) {
                if (const RegisterRing *ahead = earlierAt(i + kRingAhead))
                    __builtin_prefetch(ahead);
            }
            if (i + kPlacesAhead < places.size()) {
                if (const RegisterRing *ahead = earlierAt(i + kPlacesAhead))
                    __builtin_prefetch(earlier->places.data() + ahead->firstPlace);
            }
            const int r = places[i].ring;
            size_t j = i;
            while (j < places.size() && places[j].ring == r)
                ++j;
            const bool isEarlier = r < earlierCount;
            RegisterRing entry = isEarlier ? earlier->rings[size_t(r)] : snap.newRings[size_t(r - earlierCount)];
            const RegisterPlace *before = isEarlier ? earlier->places.data() + entry.firstPlace : nullptr;
            const RegisterPlace *beforeEnd = isEarlier ? before + entry.placeCount : nullptr;
            entry.firstPlace = int(snap.ownPlaces.size());
            snap.ownPlaces.insert(snap.ownPlaces.end(), before, beforeEnd);
            for (size_t k = i; k < j; ++k)
                snap.ownPlaces.push_back(places[k].place);
            entry.placeCount = int(snap.ownPlaces.size()) - entry.firstPlace;
            // Owners under whom the ring comes for the first time: after
            // their rings of earlier years, in ring order.
            const RegisterPlace *all = snap.ownPlaces.data() + entry.firstPlace;
            for (const RegisterPlace *p = all + (beforeEnd - before); p != all + entry.placeCount; ++p) {
                if (p->owner >= 0 && !ownerCameBefore(all, p))
                    snap.owners[size_t(p->owner)].rings.push_back(r);
            }
            if (isEarlier) {
                snap.touchedIds.push_back(r);
                snap.touchedRings.push_back(entry);
            } else {
                snap.newRings[size_t(r - earlierCount)] = entry;
            }
            i = j;
        }
        freeRoom(places);
        if (indexes)
            indexes->get();
        else
            makeIndexes();
        return std::make_shared<RegisterSnapshot>(std::move(snap));
    }
};

} // namespace registerbuild

struct RegisterBuilder::State {
    // The earlier years as last read, and the folders and stamps they
    // were read from.
    QStringList earlierYears;
    std::vector<std::pair<QString, registerbuild::FileStamp>> earlierStamps;
    std::shared_ptr<const registerbuild::EarlierBase> base;
    QStringList earlierUnreadable;

    // The cache of earlier years (registercache.h): its folder (empty:
    // none), the file for the earlier years as last looked at and their
    // stamps, and whether they were read from the category files and not
    // yet written to it.
    QString cacheFolder;
    QString cachePath;
    QByteArray cacheStamps;
    bool unsaved = false;
    bool fromCache = false;

    // The working year's files as last read.
    QString year;
    QString yearFolder;
    std::array<registerbuild::FileStamp, categories::kCount> stamps{};
    std::array<registerbuild::ScanPtr, categories::kCount> scans{};
    std::array<QString, categories::kCount> errors{};

    RegisterSnapshotPtr last;

    static QString parentOf(const QString &yearFolder)
    {
        return QFileInfo(QDir::cleanPath(QDir(yearFolder).absolutePath())).absolutePath();
    }

    static QStringList earlierOf(const QString &year, const QString &yearFolder)
    {
        QStringList out;
        for (const QString &y : yearFoldersIn(parentOf(yearFolder))) {
            if (y < year && y.size() == year.size())
                out << y;
        }
        return out;
    }

    // The earlier years and their files' stamps as the cache is keyed.
    static QByteArray stampBytes(const QStringList &years, const std::vector<std::pair<QString, registerbuild::FileStamp>> &stamps)
    {
        QByteArray out = years.join(QLatin1Char('/')).toUtf8();
        out.append('\0');
        for (const auto &file : stamps) {
            const registerbuild::FileStamp &s = file.second;
            out.append(char(s.exists ? 1 : 0));
            out.append(reinterpret_cast<const char *>(&s.size), sizeof s.size);
            out.append(reinterpret_cast<const char *>(&s.modified), sizeof s.modified);
        }
        return out;
    }

    static std::vector<std::pair<QString, registerbuild::FileStamp>> stampsOf(const QString &parent,
                                                                const QStringList &years)
    {
        std::vector<std::pair<QString, registerbuild::FileStamp>> out;
        const QDir dir(parent);
        for (const QString &y : years) {
            const QDir yearDir(dir.filePath(y));
            for (int c = 0; c < categories::kCount; ++c) {
                const QString path = yearDir.filePath(categoryfile::fileName(c));
                out.emplace_back(path, registerbuild::stampOf(path));
            }
        }
        return out;
    }
};

RegisterBuilder::RegisterBuilder(const QString &cacheFolder) : d(std::make_unique<State>())
{
    d->cacheFolder = cacheFolder;
}
RegisterBuilder::~RegisterBuilder() = default;

static QString unreadableLine(const QString &path, const QString &error)
{
    return QStringLiteral("Le fichier « %1 » n'a pas pu être lu (%2).")
        .arg(QDir::toNativeSeparators(path), error);
}

bool RegisterBuilder::outdated(const QString &year, const QString &yearFolder) const
{
    using namespace registerbuild;
    if (!d->last || year != d->year || yearFolder != d->yearFolder)
        return true;
    const QDir dir(yearFolder);
    for (int c = 0; c < categories::kCount; ++c) {
        if (!(stampOf(dir.filePath(categoryfile::fileName(c))) == d->stamps[size_t(c)]))
            return true;
    }
    const QStringList earlier = State::earlierOf(year, yearFolder);
    if (earlier != d->earlierYears)
        return true;
    return State::stampsOf(State::parentOf(yearFolder), earlier) != d->earlierStamps;
}

RegisterSnapshotPtr RegisterBuilder::build(const QString &year, const QString &yearFolder, bool *changed)
{
    using namespace registerbuild;
    bool again = !d->last || year != d->year || yearFolder != d->yearFolder;

    // The earlier years: read again whole when any of their files changed.
    const QStringList earlier = State::earlierOf(year, yearFolder);
    auto stamps = State::stampsOf(State::parentOf(yearFolder), earlier);
    if (!d->base || earlier != d->earlierYears || stamps != d->earlierStamps) {
        d->base = nullptr;
        d->unsaved = false;
        d->earlierUnreadable.clear();
        d->cacheStamps = State::stampBytes(earlier, stamps);
        d->cachePath = d->cacheFolder.isEmpty() || earlier.isEmpty()
            ? QString()
            : registercache::path(d->cacheFolder, State::parentOf(yearFolder), earlier, d->cacheStamps);
        if (!d->cachePath.isEmpty()) {
            if (auto years = registercache::load(d->cachePath, d->cacheStamps))
                d->base = EarlierBase::of(std::move(years));
        }
        d->fromCache = d->base != nullptr;
        d->earlierYears = earlier;
        again = true;
    }
    if (!d->base) {
        auto base = std::make_shared<Assembly>();
        base->snap.years = earlier;
        qint64 bytes = 0;
        for (const auto &file : stamps)
            bytes += readableBytes(file.second);
        const size_t records = size_t(bytes / FICHE::kSize);
        reserveLarge(base->earlierPlaces, records);
        base->store = std::make_shared<Assembly::RingStore>();
        // Rings recur from year to year: slots for half as many as records
        // spare the index most of its growing; the rings' own room is only
        // reserved (untouched, it costs no memory).
        // The index is kept for as long as the program runs (and written
        // into the cache): four slots in five may be filled.
        base->store->index.setMaxLoadPercent(80);
        base->store->index.reserve(records / 2);
        base->store->index.reserveKeys(records);
        reserveLarge(base->store->rings, records);
        // The owners on the scanning threads, the rings on this one.
        const auto yearOf = [](size_t f) { return int(f) / categories::kCount; };
        const auto categoryOf = [](size_t f) { return int(f) % categories::kCount; };
        scanInOrder(
            stamps, false, true,
            [&](size_t f, FileScan &scan) { base->addOwners(scan, yearOf(f), categoryOf(f), false, &scan.owners); },
            [&](size_t f, const ScanPtr &scan, const QString &error) {
                if (!error.isEmpty())
                    d->earlierUnreadable << unreadableLine(stamps[f].first, error);
                base->addRings(*scan, scan->owners, yearOf(f), categoryOf(f), false);
            });
        base->finishEarlier();
        d->base = std::make_shared<const EarlierBase>(std::move(*base).toBase());
        // A year that could not be read wholly is not kept for later.
        d->unsaved = !d->cachePath.isEmpty() && d->earlierUnreadable.isEmpty();
    }
    d->earlierStamps = std::move(stamps);

    // The working year: the files whose size or time changed.
    const bool otherYear = year != d->year || yearFolder != d->yearFolder;
    const QDir dir(yearFolder);
    std::vector<std::pair<QString, FileStamp>> toRead;
    std::vector<int> toReadCategory;
    for (int c = 0; c < categories::kCount; ++c) {
        const QString path = dir.filePath(categoryfile::fileName(c));
        const FileStamp stamp = stampOf(path);
        if (otherYear || !d->scans[size_t(c)] || !(stamp == d->stamps[size_t(c)])) {
            toRead.emplace_back(path, stamp);
            toReadCategory.push_back(c);
        }
    }
    scanInOrder(toRead, true, false, [](size_t, FileScan &) {}, [&](size_t f, const ScanPtr &scan, const QString &error) {
        const size_t c = size_t(toReadCategory[f]);
        d->scans[c] = scan;
        d->errors[c] = error.isEmpty() ? QString() : unreadableLine(toRead[f].first, error);
        d->stamps[c] = toRead[f].second;
    });
    if (!toRead.empty())
        again = true;
    d->year = year;
    d->yearFolder = yearFolder;
    if (changed)
        *changed = again;
    if (!again)
        return d->last;

    qint64 bytes = 0;
    for (const FileStamp &stamp : d->stamps)
        bytes += readableBytes(stamp);
    // Room for an owner per spelling of the working year at most (what is
    // not filled is never touched), so that the owners are not moved to
    // twice the room as they come.
    size_t spellings = 0;
    for (const ScanPtr &scan : d->scans)
        spellings += scan->spellings.size();
    Assembly assembly = Assembly::startFrom(*d->base, spellings);
    assembly.places.reserve(size_t(bytes / FICHE::kSize));
    // Room for a new ring per record with a ring at most (untouched room
    // costs nothing), so that the new rings are not moved as they come.
    size_t ringRecords = 0;
    for (const ScanPtr &scan : d->scans)
        ringRecords += scan->records.size();
    assembly.snap.newRings.reserve(ringRecords);
    assembly.snap.newRingIndex.reserve(ringRecords);
    assembly.snap.years << year;
    const int thisYear = int(assembly.snap.years.size()) - 1;
    // A refresh after a store (the same year again) runs beside the
    // windows, which are busy then: on one thread. A first build, or one of
    // another year, takes a second.
    assembly.addYear(d->scans, thisYear, otherYear);
    for (int c = 0; c < categories::kCount; ++c) {
        const ScanPtr &scan = d->scans[size_t(c)];
        // The scan's own list, kept with it: not copied.
        assembly.snap.cards[size_t(c)] = std::shared_ptr<const RegisterSnapshot::CardList>(scan, &scan->cards);
    }
    d->last = std::move(assembly).finish();
    return d->last;
}

bool RegisterBuilder::saveCache()
{
    if (!d->unsaved || !d->base)
        return false;
    d->unsaved = false;
    return registercache::save(d->cachePath, d->cacheStamps, *d->base->years);
}

bool RegisterBuilder::earlierFromCache() const
{
    return d->fromCache;
}

QStringList RegisterBuilder::unreadable() const
{
    QStringList out = d->earlierUnreadable;
    for (const QString &e : d->errors) {
        if (!e.isEmpty())
            out << e;
    }
    return out;
}
