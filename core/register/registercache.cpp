#include "core/register/registercache.h"

#include "core/threads/backgroundwork.h"

#include "core/data/categoryfile.h"
#include "core/data/durablewrite.h"
#include "core/data/largepages.h"
#include "core/platform/regularfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

namespace {

// Raised whenever what is written changes, so that a file of another
// version is never taken for this one's.
constexpr std::uint32_t kFormat = 5; // 3: rings keyed by their identity; 4: places of 12 bytes; 5: 32-bit slots
constexpr char kMagic[16] = {'M', 'E', 'R', 'V', 'A', 'N', 'D', 'E', 'S', ' ', 'r', 'e', 'g', 'i', 's', '\n'};
constexpr std::uint32_t kByteOrder = 0x01020304u;
constexpr std::size_t kAlign = 64;

static_assert(std::is_trivially_copyable_v<RegisterRing> && std::is_trivially_copyable_v<RegisterPlace>,
              "the rings and places are kept as their bytes");

// The file: this header, a table of sections (offset and size each), then
// the sections, each from a multiple of 64 bytes, so that the tables used
// where they lie are aligned as in memory.
struct Header {
    char magic[16];
    std::uint32_t format;
    std::uint32_t byteOrder;
    std::uint32_t layout; // the sizes of a ring and a place
    std::uint32_t sections;
    std::uint64_t fileSize;
    // Of every byte after the header up to the tables of rings, and of
    // those tables to the end: checked side by side.
    std::uint64_t checksum;
    std::uint64_t tablesChecksum;
    char unused[8];
};
static_assert(sizeof(Header) == kAlign, "the header fills the first 64 bytes");

enum Section : std::uint32_t {
    Stamps,
    Meta, // the years, the owners but their rings, the fields' owners and counts
    OwnerRings,
    Fields,
    IndexSlots,
    IndexKeys,
    Rings,
    Places,
    kSectionCount
};

struct SectionEntry {
    std::uint64_t offset;
    std::uint64_t size;
};

constexpr std::uint32_t kLayout = std::uint32_t(sizeof(RegisterRing) << 16 | sizeof(RegisterPlace));

std::size_t aligned(std::size_t n)
{
    return (n + kAlign - 1) / kAlign * kAlign;
}

// A checksum of a stream of bytes, four words at a time in four lanes (so
// that hundreds of megabytes are checked about as fast as they are read).
class Checksum {
public:
    void add(const char *data, std::size_t size)
    {
        while (size > 0) {
            if (m_held == 0 && size >= sizeof m_block) {
                const std::size_t whole = size / sizeof m_block * sizeof m_block;
                blocks(data, whole);
                data += whole;
                size -= whole;
                continue;
            }
            const std::size_t n = std::min(size, sizeof m_block - m_held);
            std::memcpy(m_block + m_held, data, n);
            m_held += n;
            data += n;
            size -= n;
            if (m_held == sizeof m_block) {
                blocks(m_block, sizeof m_block);
                m_held = 0;
            }
        }
    }

    std::uint64_t value() const
    {
        std::uint64_t lanes[4];
        std::memcpy(lanes, m_lanes, sizeof lanes);
        char tail[sizeof m_block] = {};
        std::memcpy(tail, m_block, m_held);
        for (int w = 0; w < 4; ++w) {
            std::uint64_t word;
            std::memcpy(&word, tail + 8 * w, 8);
            lanes[w] = mix(lanes[w], word);
        }
        std::uint64_t h = m_total;
        for (std::uint64_t lane : lanes)
            h = mix(h, lane);
        return h ^ (h >> 31);
    }

private:
    static std::uint64_t mix(std::uint64_t lane, std::uint64_t word)
    {
        lane = (lane ^ word) * 0x9E3779B97F4A7C15ull;
        return lane ^ (lane >> 29);
    }

    void blocks(const char *data, std::size_t size)
    {
        m_total += size;
        for (std::size_t at = 0; at < size; at += sizeof m_block) {
            for (int w = 0; w < 4; ++w) {
                std::uint64_t word;
                std::memcpy(&word, data + at + 8 * w, 8);
                m_lanes[w] = mix(m_lanes[w], word);
            }
        }
    }

    std::uint64_t m_lanes[4] = {1, 2, 3, 4};
    std::uint64_t m_total = 0;
    char m_block[32];
    std::size_t m_held = 0;
};

// The small things written one after the other, handed on to out(data,
// size) a piece of up to 64 KB at a time: the owners' part of a large
// register is not held whole in memory to be written.
template <typename Out>
class Writer {
public:
    explicit Writer(Out out) : m_out(std::move(out)) { m_held.reserve(kPiece); }
    void i32(std::int32_t v) { put(&v, sizeof v); }
    void text(const QString &s)
    {
        i32(std::int32_t(s.size()));
        put(s.utf16(), std::size_t(s.size()) * sizeof(char16_t));
    }
    void counts(const std::array<int, categories::kCount> &a) { put(a.data(), sizeof a); }
    // What is held handed on; false when out() refused a piece.
    bool finish()
    {
        hand();
        return m_ok;
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    void put(const void *data, std::size_t size)
    {
        if (m_held.size() + size > kPiece)
            hand();
        m_held.append(static_cast<const char *>(data), qsizetype(size));
    }
    void hand()
    {
        if (!m_held.isEmpty())
            m_ok = m_ok && m_out(m_held.constData(), std::size_t(m_held.size()));
        m_held.resize(0);
    }
    Out m_out;
    QByteArray m_held;
    bool m_ok = true;
};

// And read back, every length checked against what is left.
class Reader {
public:
    Reader(const char *data, std::size_t size) : m_at(data), m_end(data + size) {}
    bool ok() const { return m_ok; }
    std::int32_t i32()
    {
        std::int32_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    QString text()
    {
        const std::int32_t n = i32();
        if (n < 0 || std::size_t(m_end - m_at) < std::size_t(n) * sizeof(char16_t)) {
            m_ok = false;
            return QString();
        }
        QString s(reinterpret_cast<const QChar *>(m_at), n);
        m_at += std::size_t(n) * sizeof(char16_t);
        return s;
    }
    void counts(std::array<int, categories::kCount> *a) { take(a->data(), sizeof *a); }
    // A count of items to come, each at least minSize bytes.
    int count(std::size_t minSize)
    {
        const std::int32_t n = i32();
        if (n < 0 || std::size_t(m_end - m_at) / std::max<std::size_t>(1, minSize) < std::size_t(n)) {
            m_ok = false;
            return 0;
        }
        return n;
    }

private:
    void take(void *out, std::size_t n)
    {
        if (!m_ok || std::size_t(m_end - m_at) < n) {
            m_ok = false;
            return;
        }
        std::memcpy(out, m_at, n);
        m_at += n;
    }
    const char *m_at;
    const char *m_end;
    bool m_ok = true;
};

// The years and owners section, handed to out(data, size) in pieces;
// false when out() refused one.
template <typename Out>
bool writeMeta(const EarlierYears &e, Out out)
{
    Writer<Out> w(std::move(out));
    w.i32(std::int32_t(e.years.size()));
    for (const QString &y : e.years)
        w.text(y);
    w.i32(std::int32_t(e.owners.size()));
    for (const RegisterOwner &o : e.owners) {
        w.text(o.key);
        w.text(o.foldedName);
        w.text(o.foldedLocality);
        w.i32(o.entries);
        w.i32(o.entriesThisYear);
        w.i32(o.lastYear);
        w.counts(o.perCategory);
        w.i32(std::int32_t(o.rings.size()));
        w.i32(std::int32_t(o.spellings.size()));
        for (const RegisterSpelling &sp : o.spellings) {
            w.text(sp.name);
            w.text(sp.locality);
            w.i32(sp.count);
            w.i32(sp.lastYear);
            w.counts(sp.perCategory);
        }
    }
    w.i32(std::int32_t(e.fieldOwner.size()));
    for (const auto &[owner, spelling] : e.fieldOwner) {
        w.i32(owner);
        w.i32(spelling);
    }
    w.i32(std::int32_t(e.fieldStats.size()));
    for (const EarlierYears::FieldStats &f : e.fieldStats) {
        w.i32(f.count);
        w.i32(f.lastYear);
    }
    return w.finish();
}

// The meta section read into e, the owners' rings from ownerRings (count
// of them); false when it does not hold together.
bool readMeta(const char *data, std::size_t size, const std::int32_t *ownerRings, std::size_t ringIds,
              std::size_t ringCount, EarlierYears *e)
{
    Reader r(data, size);
    const int years = r.count(4);
    for (int i = 0; i < years && r.ok(); ++i)
        e->years << r.text();
    const int owners = r.count(4);
    e->owners.resize(size_t(owners));
    std::size_t ringAt = 0;
    for (RegisterOwner &o : e->owners) {
        o.key = r.text();
        o.foldedName = r.text();
        o.foldedLocality = r.text();
        o.entries = r.i32();
        o.entriesThisYear = r.i32();
        o.lastYear = r.i32();
        r.counts(&o.perCategory);
        const std::int32_t rings = r.i32();
        if (!r.ok() || rings < 0 || ringIds - ringAt < std::size_t(rings))
            return false;
        o.rings.assign(ownerRings + ringAt, ownerRings + ringAt + rings);
        ringAt += std::size_t(rings);
        for (int id : o.rings) {
            if (id < 0 || std::size_t(id) >= ringCount)
                return false;
        }
        o.spellings.resize(size_t(r.count(4)));
        if (o.spellings.empty())
            return false; // an owner has a spelling
        for (RegisterSpelling &sp : o.spellings) {
            sp.name = r.text();
            sp.locality = r.text();
            sp.count = r.i32();
            sp.lastYear = r.i32();
            r.counts(&sp.perCategory);
        }
        if (!r.ok())
            return false;
    }
    const int fields = r.count(8);
    e->fieldOwner.resize(size_t(fields));
    for (auto &[owner, spelling] : e->fieldOwner) {
        owner = r.i32();
        spelling = r.i32();
        if (owner >= owners || (owner >= 0 && (spelling < 0 || size_t(spelling) >= e->owners[size_t(owner)].spellings.size())))
            return false;
    }
    e->fieldStats.resize(size_t(r.count(8)));
    for (EarlierYears::FieldStats &f : e->fieldStats) {
        f.count = r.i32();
        f.lastYear = r.i32();
    }
    return r.ok() && ringAt == ringIds && e->fieldStats.size() <= e->fieldOwner.size();
}

// The cache file's bytes, read into memory aligned as the sections are, for
// as long as a table lies in them. They are read rather than mapped: a
// mapped file cut short by another program (a cleaner, a full disk) would
// end the program at the next look at a ring.
struct CacheBytes {
    explicit CacheBytes(std::size_t size)
        : data(static_cast<char *>(::operator new(std::max<std::size_t>(size, 1), std::align_val_t(kAlign)))),
          size(size)
    {
    }
    ~CacheBytes() { ::operator delete(data, std::align_val_t(kAlign)); }
    CacheBytes(const CacheBytes &) = delete;
    CacheBytes &operator=(const CacheBytes &) = delete;
    char *data;
    std::size_t size;
};

// The largest cache taken: a quarter of this computer's memory (a cache
// holds twenty years of a club in a few hundred megabytes).
qint64 maxCacheSize()
{
    const qint64 memory = platform::physicalMemory();
    return memory > 0 ? memory / 4 : qint64(1) << 32;
}

// Reads size bytes from file into data; false when it ends before.
bool readFully(QFile &file, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(data + done, size - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

QString shortHash(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
}

QString folderKey(const QString &dataFolder)
{
    QString path = QFileInfo(dataFolder).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QDir(dataFolder).absolutePath());
#if defined(Q_OS_WIN)
    path = path.toLower(); // one folder, however its name is cased
#endif
    return shortHash(path.toUtf8());
}

constexpr int kUnusedDays = 60;

// The rings' index as a FlatKeyView takes it: a power of two of slots, more
// than its keys (none for none), a table of 32-bit slots can hold.
bool indexShaped(std::size_t slotCount, std::size_t keys)
{
    if ((slotCount & (slotCount - 1)) != 0 || slotCount > FlatKeyView<12>::kMaxSlots)
        return false;
    return slotCount == 0 ? keys == 0 : keys < slotCount;
}

// Every slot free or naming one of the keys, as many named as there are
// keys: a lookup never reads past the keys, and ends at a free slot. (The
// tags are not checked: a wrong one only hides its key.) Of an index
// indexShaped() took; millions of slots read in a few milliseconds.
bool indexSound(std::span<const std::uint32_t> slotCells, std::size_t keys)
{
    const std::uint32_t mask = FlatKeyView<12>::idMask(slotCells.size());
    const std::uint32_t keyCount = std::uint32_t(keys);
    std::uint32_t named = 0;
    std::uint32_t outside = 0;
    for (const std::uint32_t slot : slotCells) {
        const std::uint32_t used = slot != FlatKeyView<12>::kEmpty;
        named += used;
        outside |= used & std::uint32_t((slot & mask) >= keyCount);
    }
    return outside == 0 && named == keyCount;
}

std::shared_ptr<const EarlierYears> loadOrThrow(const QString &path, const QByteArray &stamps);

} // namespace

namespace registercache {

QString path(const QString &cacheFolder, const QString &dataFolder, const QStringList &years,
             const QByteArray &stamps)
{
    QByteArray key = stamps;
    key.append(reinterpret_cast<const char *>(&kFormat), sizeof kFormat);
    return QDir(cacheFolder)
        .filePath(QStringLiteral("registre-%1-%2-%3.cache")
                      .arg(folderKey(dataFolder), shortHash(years.join(QLatin1Char('/')).toUtf8()), shortHash(key)));
}

bool save(const QString &path, const QByteArray &stamps, const EarlierYears &earlier)
{
    if (!earlier.rings)
        return false;
    const RegisterRingTable &table = *earlier.rings;
    // The owners' rings side by side: written from each owner's list in
    // turn (millions of them, not copied into one table first).
    std::size_t ownerRingCount = 0;
    for (const RegisterOwner &o : earlier.owners)
        ownerRingCount += o.rings.size();
    static_assert(sizeof(std::int32_t) == sizeof(int), "an owner's rings as the cache keeps them");
    // The owners' section is written as it is made, once measured.
    std::size_t metaSize = 0;
    writeMeta(earlier, [&](const char *, std::size_t size) {
        metaSize += size;
        return true;
    });
    struct Piece {
        const void *data;
        std::size_t size;
    };
    const std::array<Piece, kSectionCount> pieces{{
        {stamps.constData(), std::size_t(stamps.size())},
        {nullptr, metaSize}, // the years and owners
        {nullptr, ownerRingCount * sizeof(std::int32_t)}, // the owners' lists
        {earlier.fields.data(), earlier.fields.size() * sizeof(EarlierYears::Field)},
        {table.index.slotArray().data(), table.index.slotArray().size_bytes()},
        {table.index.keyArray().data(), table.index.keyArray().size_bytes()},
        {table.rings.data(), table.rings.size_bytes()},
        {table.places.data(), table.places.size_bytes()},
    }};
    std::array<SectionEntry, kSectionCount> entries{};
    std::size_t at = aligned(sizeof(Header) + sizeof entries);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        entries[i] = {at, pieces[i].size};
        at = aligned(at + pieces[i].size);
    }
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.format = kFormat;
    header.byteOrder = kByteOrder;
    header.layout = kLayout;
    header.sections = kSectionCount;
    header.fileSize = at;

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The exhibitors' names are the person's to read, as the rest of the
    // cache folder.
    const auto fill = [&](QIODevice &file) {
        Checksum sum;
        std::size_t written = sizeof(Header);
        const char zeros[kAlign] = {};
        const auto put = [&](const void *data, std::size_t size) {
            const char *bytes = static_cast<const char *>(data);
            sum.add(bytes, size);
            written += size;
            return size == 0 || file.write(bytes, qint64(size)) == qint64(size);
        };
        bool ok = file.write(reinterpret_cast<const char *>(&header), sizeof header) == qint64(sizeof header)
            && put(entries.data(), sizeof entries);
        for (std::size_t i = 0; ok && i < pieces.size(); ++i) {
            ok = put(zeros, entries[i].offset - written);
            if (i == IndexSlots) {
                header.checksum = sum.value();
                sum = Checksum();
            }
            if (i == Meta) {
                ok = ok && writeMeta(earlier, put);
            } else if (i == OwnerRings) {
                for (std::size_t o = 0; ok && o < earlier.owners.size(); ++o) {
                    const std::vector<int> &rings = earlier.owners[o].rings;
                    ok = put(rings.data(), rings.size() * sizeof(int));
                }
            } else {
                ok = ok && put(pieces[i].data, pieces[i].size);
            }
        }
        ok = ok && put(zeros, header.fileSize - written);
        header.tablesChecksum = sum.value();
        return ok && file.seek(0)
            && file.write(reinterpret_cast<const char *>(&header), sizeof header) == qint64(sizeof header);
    };
    QString error;
    if (!categoryfile::writeDocument(path, fill, &error, {.ownerOnly = true, .sync = false}))
        return false;
    // The caches of the same earlier years of this folder as their files
    // were before (never taken again), and those neither made nor taken
    // for two months. Those of other earlier years of this folder stay (a
    // change of working year back and forth). One still open by another
    // start of the program goes next time.
    const QFileInfo made(path);
    const QString stale = made.fileName().left(made.fileName().lastIndexOf(QLatin1Char('-')) + 1);
    const QDir folder = made.absoluteDir();
    // (The names are matched here, not by a filter of the listing: that
    // would use a regular expression, whose per-thread state a thread of
    // the Windows program may not let go cleanly when it ends.)
    const qint64 unused = QDateTime::currentMSecsSinceEpoch() - qint64(kUnusedDays) * 24 * 3600 * 1000;
    for (const QString &name : folder.entryList(QDir::Files)) {
        if (!name.startsWith(QLatin1String("registre-")) || !name.endsWith(QLatin1String(".cache"))
            || name == made.fileName())
            continue;
        const QString other = folder.filePath(name);
        if (name.startsWith(stale) || QFileInfo(other).lastModified().toMSecsSinceEpoch() < unused)
            QFile::remove(other);
    }
    return true;
}

std::shared_ptr<const EarlierYears> load(const QString &path, const QByteArray &stamps)
{
    try {
        return loadOrThrow(path, stamps);
    } catch (const std::bad_alloc &) {
        return nullptr; // read again from the category files
    }
}

} // namespace registercache

namespace {

std::shared_ptr<const EarlierYears> loadOrThrow(const QString &path, const QByteArray &stamps)
{
    // Only a regular file, opened without waiting (a named pipe in its
    // place would never answer), and one the memory can hold.
    QFile file(path);
    QString refused;
    if (!categoryfile::openDataFile(file, QIODevice::ReadOnly | QIODevice::Unbuffered, &refused, nullptr,
                                    maxCacheSize()))
        return nullptr;
    const qint64 size = file.size();
    if (size < qint64(sizeof(Header) + sizeof(SectionEntry) * kSectionCount))
        return nullptr;
    Header header;
    if (!readFully(file, reinterpret_cast<char *>(&header), sizeof header))
        return nullptr;
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.format != kFormat
        || header.byteOrder != kByteOrder || header.layout != kLayout || header.sections != kSectionCount
        || header.fileSize != std::uint64_t(size))
        return nullptr;
    auto stored = std::make_shared<CacheBytes>(std::size_t(size));
    adviseLargePages(stored->data, qsizetype(size));
    std::memcpy(stored->data, &header, sizeof header);
    // Cut short while read: not taken.
    if (!readFully(file, stored->data + sizeof header, size - qint64(sizeof header)))
        return nullptr;
    file.close();
    const char *bytes = stored->data;
    std::array<SectionEntry, kSectionCount> entries;
    std::memcpy(entries.data(), bytes + sizeof header, sizeof entries);
    for (const SectionEntry &e : entries) {
        if (e.offset % kAlign != 0 || e.offset > std::uint64_t(size) || e.size > std::uint64_t(size) - e.offset)
            return nullptr;
    }
    const std::size_t tablesAt = std::size_t(entries[IndexSlots].offset);
    if (tablesAt < sizeof header + sizeof entries)
        return nullptr;
    // The tables of rings (nearly all the bytes) are checked on the pool
    // while the rest is read; nothing of them is used before.
    background::Task<bool> tablesSound = background::start([bytes, tablesAt, size, &header] {
        Checksum tables;
        tables.add(bytes + tablesAt, std::size_t(size) - tablesAt);
        return tables.value() == header.tablesChecksum;
    });
    Checksum sum;
    sum.add(bytes + sizeof header, tablesAt - sizeof header);
    if (sum.value() != header.checksum)
        return nullptr;
    const auto section = [&](Section s) { return bytes + entries[s].offset; };
    const auto count = [&](Section s, std::size_t itemSize) -> std::size_t {
        return entries[s].size % itemSize == 0 ? entries[s].size / itemSize : std::size_t(-1);
    };
    if (QByteArray::fromRawData(section(Stamps), qsizetype(entries[Stamps].size)) != stamps)
        return nullptr;

    const std::size_t ringIds = count(OwnerRings, sizeof(std::int32_t));
    const std::size_t fields = count(Fields, sizeof(EarlierYears::Field));
    const std::size_t slotCount = count(IndexSlots, sizeof(std::uint32_t));
    const std::size_t keys = count(IndexKeys, sizeof(FlatKeyView<12>::Key));
    const std::size_t rings = count(Rings, sizeof(RegisterRing));
    const std::size_t places = count(Places, sizeof(RegisterPlace));
    for (std::size_t n : {ringIds, fields, slotCount, keys, rings, places}) {
        if (n == std::size_t(-1))
            return nullptr;
    }
    if (keys != rings || !indexShaped(slotCount, keys))
        return nullptr;
    const std::span<const std::uint32_t> slotCells{reinterpret_cast<const std::uint32_t *>(section(IndexSlots)),
                                               slotCount};

    auto earlier = std::make_shared<EarlierYears>();
    if (!readMeta(section(Meta), entries[Meta].size, reinterpret_cast<const std::int32_t *>(section(OwnerRings)),
                  ringIds, rings, earlier.get())
        || earlier->fieldOwner.size() != fields || !indexSound(slotCells, keys))
        return nullptr;
    if (!tablesSound.get())
        return nullptr;
    const auto *fieldData = reinterpret_cast<const EarlierYears::Field *>(section(Fields));
    earlier->fields.assign(fieldData, fieldData + fields);
    auto table = std::make_shared<RegisterRingTable>();
    table->index =
        FlatKeyView<12>(slotCells, {reinterpret_cast<const FlatKeyView<12>::Key *>(section(IndexKeys)), keys});
    table->rings = {reinterpret_cast<const RegisterRing *>(section(Rings)), rings};
    table->places = {reinterpret_cast<const RegisterPlace *>(section(Places)), places};
    table->storage = std::move(stored);
    earlier->rings = std::move(table);
    // Used: not among those that saving another cache clears away.
    QFile used(path);
    if (categoryfile::openDataFile(used, QIODevice::ReadWrite | QIODevice::ExistingOnly, &refused, nullptr,
                                   maxCacheSize()))
        used.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    return earlier;
}

} // namespace
