#pragma once

#include "core/data/largepages.h"
#include "core/platform/largememory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <vector>

template <std::size_t N>
class FlatKeyMap;

// A FlatKeyMap read only, over its two arrays wherever they lie: in a map
// (FlatKeyMap::view) or in a file read into memory (the register's cache
// of earlier years). Finding a key reads the same slots as the map would.
//
// A slot is 32 bits. With 2^k slots, the key's id takes the low k bits and
// the high 32 - k bits of its hash's upper half (the tag) lie above it, so
// that most keys that merely share a slot's neighbourhood are told apart
// without reading them; kEmpty (all ones) marks a free slot. No key has
// that value: its id would be 2^k - 1, and there are always fewer keys
// than slots.
template <std::size_t N>
class FlatKeyView {
public:
    using Key = std::array<char, N>;

    FlatKeyView() = default;
    // slotArray.size() is a power of two (or zero), larger than
    // keyArray.size(); every slot but kEmpty names an id below
    // keyArray.size(), and at least one is kEmpty.
    FlatKeyView(std::span<const std::uint32_t> slotArray, std::span<const Key> keyArray)
        : m_slots(slotArray), m_keys(keyArray)
    {
    }

    int find(const Key &key) const { return findHashed(key, FlatKeyMap<N>::hash(key)); }

    int findHashed(const Key &key, std::size_t h) const
    {
        if (m_slots.empty())
            return -1;
        const std::uint32_t mask = idMask(m_slots.size());
        const std::uint32_t tag = tagOf(h, mask);
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = m_slots[i];
            if (slot == kEmpty)
                return -1;
            // The key itself is read only when the tags agree.
            if ((slot & ~mask) == tag && std::memcmp(m_keys[slot & mask].data(), key.data(), N) == 0)
                return int(slot & mask);
        }
    }

    // As FlatKeyMap::prefetch and prefetchKey.
    void prefetch(std::size_t h) const
    {
        const std::size_t mask = m_slots.size() - 1;
        __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(m_slots.data())
                                                          + (h & mask) * sizeof(std::uint32_t)));
    }
    int prefetchKey(std::size_t h) const
    {
        if (m_slots.empty())
            return -1;
        const std::uint32_t mask = idMask(m_slots.size());
        const std::uint32_t slot = m_slots[h & mask];
        if (slot == kEmpty || (slot & ~mask) != tagOf(h, mask))
            return -1;
        const int id = int(slot & mask);
        __builtin_prefetch(m_keys.data() + id);
        return id;
    }

    std::span<const std::uint32_t> slotArray() const { return m_slots; }
    std::span<const Key> keyArray() const { return m_keys; }

    static constexpr std::uint32_t kEmpty = ~std::uint32_t(0);
    // The most slots a table may have: an id is below the slot count, and
    // it stays a positive int.
    static constexpr std::size_t kMaxSlots = std::size_t(1) << 31;

    // For a table of slotCount slots (a power of two, at most kMaxSlots):
    // the bits of a slot that hold the id, and the tag of a hash.
    static constexpr std::uint32_t idMask(std::size_t slotCount) { return std::uint32_t(slotCount - 1); }
    static constexpr std::uint32_t tagOf(std::size_t h, std::uint32_t mask)
    {
        return std::uint32_t(std::uint64_t(h) >> 32) & ~mask;
    }

private:
    std::span<const std::uint32_t> m_slots;
    std::span<const Key> m_keys;
};

// A hash table from fixed-size byte keys (record fields) to dense ids 0, 1,
// 2... in the order the keys were first added: open addressing over one
// array, no allocation per key, so that millions of records are indexed
// quickly. The keys are kept in id order.
template <std::size_t N>
class FlatKeyMap {
public:
    using Key = std::array<char, N>;

    void reserve(std::size_t keys)
    {
        m_keys.reserve(keys);
        std::size_t want = 16;
        while (want * m_maxLoadPercent < keys * 100)
            want *= 2;
        if (want > m_slots.size())
            rehash(want);
    }

    // Empties the map, keeping its room for the next keys.
    void clear()
    {
        m_keys.clear();
        std::fill(m_slots.begin(), m_slots.end(), kEmpty);
    }

    // How full the slots may be before they are doubled, in percent (50
    // unless told): a table of millions of keys kept for long is denser,
    // for half the memory, at the price of a few more slots read a lookup
    // (linear probing reads them side by side, sixteen a cache line).
    void setMaxLoadPercent(int percent) { m_maxLoadPercent = std::size_t(std::clamp(percent, 10, 90)); }

    // Room for the keys alone, the slots left as they are.
    void reserveKeys(std::size_t keys)
    {
        m_keys.reserve(keys);
        adviseLargePages(m_keys.data(), qsizetype(m_keys.capacity() * sizeof(Key)));
    }

    // The id of key, adding it when new; *added (when given) tells which.
    int insert(const Key &key, bool *added = nullptr) { return insertHashed(key, hash(key), added); }

    // The same with the key's hash() computed beforehand (on another
    // thread, or a few keys ahead so that prefetch() can bring its slot in).
    int insertHashed(const Key &key, std::size_t h, bool *added = nullptr)
    {
        if ((m_keys.size() + 1) * 100 > m_slots.size() * m_maxLoadPercent)
            rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        const std::uint32_t mask = View::idMask(m_slots.size());
        const std::uint32_t tag = View::tagOf(h, mask);
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = m_slots[i];
            if (slot == kEmpty) {
                const std::uint32_t id = std::uint32_t(m_keys.size());
                m_slots[i] = tag | id;
                m_keys.push_back(key);
                if (added)
                    *added = true;
                return int(id);
            }
            // The key itself is read only when the tags agree.
            if ((slot & ~mask) == tag && std::memcmp(m_keys[slot & mask].data(), key.data(), N) == 0) {
                if (added)
                    *added = false;
                return int(slot & mask);
            }
        }
    }

    // The id of key, or -1.
    int find(const Key &key) const { return findHashed(key, hash(key)); }

    // The same with the key's hash() computed beforehand.
    int findHashed(const Key &key, std::size_t h) const { return view().findHashed(key, h); }

    std::size_t size() const { return m_keys.size(); }
    const Key &key(int id) const { return m_keys[std::size_t(id)]; }

    // The map read only, valid while the map is neither changed nor gone.
    FlatKeyView<N> view() const { return FlatKeyView<N>(m_slots, m_keys); }

    // Asks the processor for the slot a hash starts from, ahead of its use:
    // inserting millions of keys into a table far larger than the caches
    // waits on memory, and several such reads can be under way at once.
    // (The address is reckoned as an integer: a prefetch never faults, even
    // on an empty table, and GCC drops one whose pointer it finds guarded.)
    void prefetch(std::size_t h) const { view().prefetch(h); }

    // The same for the key its slot names, once the slot is in (a few
    // keys after prefetch()): the key is read when the tags agree. Gives
    // the id of that key (-1: none), most likely the one looked for, so
    // that what goes with it can be asked for too.
    int prefetchKey(std::size_t h) const { return view().prefetchKey(h); }

    static std::size_t hash(const Key &key)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        std::size_t i = 0;
        for (; i + 8 <= N; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, key.data() + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        for (; i < N; ++i)
            h = (h ^ std::uint8_t(key[i])) * 0x100000001B3ull;
        h ^= h >> 29;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 32;
        return std::size_t(h);
    }

private:
    using View = FlatKeyView<N>;

    // The slots made anew, slotCount of them (a power of two), every id
    // and tag written again for that count. More than View::kMaxSlots
    // (billions of keys) are refused as more memory than there is, rather
    // than ids and tags overlapping.
    void rehash(std::size_t slotCount)
    {
        if (slotCount > View::kMaxSlots)
            throw std::bad_alloc();
        // A table of millions of slots is filled at once: in large pages.
        LargeVector<std::uint32_t> fresh;
        fresh.reserve(slotCount);
        adviseLargePages(fresh.data(), qsizetype(slotCount * sizeof(std::uint32_t)));
        fresh.assign(slotCount, kEmpty);
        m_slots.swap(fresh);
        freeRoom(fresh);
        const std::uint32_t mask = View::idMask(slotCount);
        for (std::size_t id = 0; id < m_keys.size(); ++id) {
            const std::size_t h = hash(m_keys[id]);
            std::size_t i = h & mask;
            while (m_slots[i] != kEmpty)
                i = (i + 1) & mask;
            m_slots[i] = View::tagOf(h, mask) | std::uint32_t(id);
        }
    }

    static constexpr std::uint32_t kEmpty = View::kEmpty;

    std::size_t m_maxLoadPercent = 50;
    LargeVector<Key> m_keys;
    // Per slot: a key's id and its tag (FlatKeyView), or kEmpty.
    LargeVector<std::uint32_t> m_slots;
};

// The same map for fewer, longer keys read at random far more often than
// added (the owner fields of every file): each slot holds its key beside
// the id, so that a lookup reads one cache line where FlatKeyMap reads two
// (the slot, then the key it names), and a prefetch() brings in all of it.
// Up to three slots in four are filled. The keys are kept in id order too.
template <std::size_t N>
class InlineKeyMap {
public:
    using Key = std::array<char, N>;

    int insertHashed(const Key &key, std::size_t h)
    {
        if ((m_keys.size() + 1) * 4 > m_slots.size() * 3)
            rehash(m_slots.empty() ? 64 : m_slots.size() * 2);
        const std::size_t mask = m_slots.size() - 1;
        const std::uint64_t tag = std::uint64_t(h >> 32) << 32;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.tagAndId == kEmpty) {
                const int id = int(m_keys.size());
                slot.tagAndId = tag | std::uint32_t(id);
                slot.key = key;
                m_keys.push_back(key);
                return id;
            }
            if ((slot.tagAndId & kTagMask) == tag && std::memcmp(slot.key.data(), key.data(), N) == 0)
                return int(std::uint32_t(slot.tagAndId));
        }
    }

    // The id of key (its hash h), or -1.
    int findHashed(const Key &key, std::size_t h) const
    {
        if (m_slots.empty())
            return -1;
        const std::size_t mask = m_slots.size() - 1;
        const std::uint64_t tag = std::uint64_t(h >> 32) << 32;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.tagAndId == kEmpty)
                return -1;
            if ((slot.tagAndId & kTagMask) == tag && std::memcmp(slot.key.data(), key.data(), N) == 0)
                return int(std::uint32_t(slot.tagAndId));
        }
    }

    void prefetch(std::size_t h) const
    {
        const std::size_t mask = m_slots.size() - 1;
        __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(m_slots.data())
                                                          + (h & mask) * sizeof(Slot)));
    }

    std::size_t size() const { return m_keys.size(); }
    const Key &key(int id) const { return m_keys[std::size_t(id)]; }
    // Every key, in id order.
    const std::vector<Key> &keys() const { return m_keys; }

private:
    struct alignas(64) Slot {
        // The key's id in the low 32 bits, the high 32 bits of its hash
        // above them; kEmpty for none.
        std::uint64_t tagAndId;
        Key key;
    };
    static_assert(sizeof(Slot) == 64, "a slot fills one cache line");

    void rehash(std::size_t slotCount)
    {
        std::vector<Slot> fresh(slotCount, Slot{kEmpty, {}});
        const std::size_t mask = slotCount - 1;
        for (std::size_t id = 0; id < m_keys.size(); ++id) {
            const std::size_t h = FlatKeyMap<N>::hash(m_keys[id]);
            std::size_t i = h & mask;
            while (fresh[i].tagAndId != kEmpty)
                i = (i + 1) & mask;
            fresh[i] = Slot{(std::uint64_t(h >> 32) << 32) | std::uint32_t(id), m_keys[id]};
        }
        m_slots.swap(fresh);
    }

    static constexpr std::uint64_t kEmpty = ~std::uint64_t(0);
    static constexpr std::uint64_t kTagMask = ~std::uint64_t(0) << 32;

    std::vector<Key> m_keys;
    std::vector<Slot> m_slots;
};
