// The hash table of fixed-size keys under the register's indexes: ids
// given in the order the keys come, kept across the doublings of its
// slots (each slot holding an id and part of the hash in 32 bits, laid out
// anew for each size) and at the densest load allowed; what is not in it
// stays out; a view over copies of its two arrays, as the register's cache
// keeps them, finds the same.

#include "core/register/flatkeymap.h"

#include <QtTest>

#include <cstring>
#include <vector>

namespace {

// Keys that differ in few bytes: the number i spread over the key, the
// rest the same for every key; `side` sets the last byte, so that the
// misses are the hits' near twins.
template <std::size_t N>
typename FlatKeyMap<N>::Key keyOf(int i, char side)
{
    typename FlatKeyMap<N>::Key key;
    key.fill(' ');
    const std::uint32_t v = std::uint32_t(i) * 2654435761u;
    for (std::size_t b = 0; b < 4; ++b)
        key[2 * b] = char(v >> (8 * b));
    key[1] = char(i & 0x7F); // a zero byte now and then
    key[N - 1] = side;
    return key;
}

// The smallest table holding keys at that load, as the map grows it.
std::size_t slotsFor(int keys, int maxLoad)
{
    std::size_t n = 16;
    while (n * std::size_t(maxLoad) < std::size_t(keys) * 100)
        n *= 2;
    return n;
}

template <std::size_t N>
void check(int count, int maxLoad, bool reserved)
{
    FlatKeyMap<N> map;
    if (maxLoad != 50)
        map.setMaxLoadPercent(maxLoad);
    if (reserved)
        map.reserve(std::size_t(count));
    QCOMPARE(map.find(keyOf<N>(0, 'a')), -1); // nothing yet
    QCOMPARE(map.prefetchKey(FlatKeyMap<N>::hash(keyOf<N>(0, 'a'))), -1);

    for (int i = 0; i < count; ++i) {
        bool added = false;
        const auto key = keyOf<N>(i, 'a');
        const int id = i % 3 == 0 ? map.insert(key, &added) : map.insertHashed(key, FlatKeyMap<N>::hash(key), &added);
        QCOMPARE(id, i);
        QVERIFY(added);
    }
    QCOMPARE(map.size(), std::size_t(count));
    QCOMPARE(map.view().slotArray().size(), slotsFor(count, maxLoad));

    // Added again: the same ids, nothing new.
    for (int i = 0; i < count; i += 7) {
        bool added = true;
        QCOMPARE(map.insert(keyOf<N>(i, 'a'), &added), i);
        QVERIFY(!added);
    }
    QCOMPARE(map.size(), std::size_t(count));

    // The arrays copied elsewhere, as the cache holds them.
    const std::vector<std::uint32_t> slotCells(map.view().slotArray().begin(), map.view().slotArray().end());
    const std::vector<typename FlatKeyMap<N>::Key> keys(map.view().keyArray().begin(),
                                                        map.view().keyArray().end());
    const FlatKeyView<N> view(slotCells, keys);

    int namedAtOnce = 0;
    for (int i = 0; i < count; ++i) {
        const auto key = keyOf<N>(i, 'a');
        const std::size_t h = FlatKeyMap<N>::hash(key);
        QCOMPARE(map.find(key), i);
        QCOMPARE(map.findHashed(key, h), i);
        QCOMPARE(view.find(key), i);
        QVERIFY(map.key(i) == key);
        map.prefetch(h);
        view.prefetch(h);
        const int guess = map.prefetchKey(h);
        QVERIFY(guess >= -1 && guess < count);
        QCOMPARE(view.prefetchKey(h), guess);
        namedAtOnce += guess == i;
    }
    // The first key lies where its hash points, at every size; most others
    // are told by their first slot.
    QCOMPARE(map.prefetchKey(FlatKeyMap<N>::hash(keyOf<N>(0, 'a'))), 0);
    QVERIFY2(namedAtOnce * 4 >= count, qPrintable(QString::number(namedAtOnce)));

    for (int i = 0; i < count + 100; ++i) {
        const auto miss = keyOf<N>(i, 'b');
        QCOMPARE(map.find(miss), -1);
        QCOMPARE(view.find(miss), -1);
        const int guess = view.prefetchKey(FlatKeyMap<N>::hash(miss));
        QVERIFY(guess >= -1 && guess < count);
    }
    QCOMPARE(map.size(), std::size_t(count));

    // Emptied: its room kept, ids from 0 again.
    const std::size_t room = map.view().slotArray().size();
    map.clear();
    QCOMPARE(map.size(), std::size_t(0));
    QCOMPARE(map.view().slotArray().size(), room);
    QCOMPARE(map.find(keyOf<N>(count / 2, 'a')), -1);
    QCOMPARE(map.insert(keyOf<N>(count / 2, 'a')), 0);
    QCOMPARE(map.insert(keyOf<N>(0, 'b')), 1);
    QCOMPARE(map.find(keyOf<N>(count / 2, 'a')), 0);
}

} // namespace

class TstFlatKeyMap : public QObject {
    Q_OBJECT
private slots:
    void keysAndIds_data();
    void keysAndIds();
    void emptyView();
};

void TstFlatKeyMap::keysAndIds_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("maxLoad");
    QTest::addColumn<bool>("reserved");
    QTest::newRow("one key") << 12 << 1 << 50 << false;
    QTest::newRow("a few") << 12 << 10 << 50 << false;
    QTest::newRow("just before the first doubling, 90 %") << 12 << 14 << 90 << false;
    QTest::newRow("just after it, 90 %") << 12 << 15 << 90 << false;
    QTest::newRow("many doublings") << 12 << 40000 << 50 << false;
    QTest::newRow("many doublings, 90 %") << 12 << 40000 << 90 << false;
    QTest::newRow("reserved, 90 %") << 12 << 40000 << 90 << true;
    // 2^20 slots: ids of 20 bits, tags of 12.
    QTest::newRow("a million slots, 90 %") << 12 << 900000 << 90 << false;
    QTest::newRow("keys of 10 bytes") << 10 << 5000 << 50 << false;
    QTest::newRow("keys of 48 bytes, 75 %") << 48 << 5000 << 75 << true;
}

void TstFlatKeyMap::keysAndIds()
{
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(int, maxLoad);
    QFETCH(bool, reserved);
    switch (width) {
    case 10:
        check<10>(count, maxLoad, reserved);
        break;
    case 12:
        check<12>(count, maxLoad, reserved);
        break;
    default:
        check<48>(count, maxLoad, reserved);
        break;
    }
}

// A view of no slots (the cache of years without a ring) finds nothing.
void TstFlatKeyMap::emptyView()
{
    const FlatKeyView<12> view;
    const FlatKeyView<12>::Key key{};
    QCOMPARE(view.find(key), -1);
    QCOMPARE(view.prefetchKey(FlatKeyMap<12>::hash(key)), -1);
    view.prefetch(FlatKeyMap<12>::hash(key));
}

QTEST_GUILESS_MAIN(TstFlatKeyMap)
#include "tst_flatkeymap.moc"
