/*
 * Fills a grid's key column with texts, sorts it through the model and reads the rows back to
 * check values and, where a tag is given, the order of equals. The table-driven test fixes the
 * expected order for a decimal separator and a mode, 1 ascending and 2 descending. The last test
 * takes the comparison apart: it checks sortKeyLess directly on every triple of a small pool of
 * cells, then checks that a large random column sorted by the grid agrees with it. Both go through
 * the same model builder, where row 0 holds no key.
 */
#include "core/rows/gridmodel.h"
#include "core/rows/sortkey.h"
#include "platformskip.h"

#include <QTest>

#include <random>

// Sorting a column: the grid's Sort over a table of cells, in a French and
// an English locale.
class TstSort : public QObject {
    Q_OBJECT
private slots:
    void sort_data();
    void sort();
    void strictWeakOrderingOnMixedCells();
};

namespace {

// Column 1 holds the key; column 0 tags each row so order of equals shows.
GridModel *modelOf(const QStringList &keys, QChar sep)
{
    // The caller owns the model; both tests put it straight into a unique_ptr.
    auto *m = new GridModel;
    m->setDecimalSeparator(sep);
    m->setCols(6);
    // One row more than there are keys: key i goes to row i + 1, so four keys make five rows and
    // row 0 stays out of the data.
    m->setRows(static_cast<int>(keys.size()) + 1);
    for (int i = 0; i < keys.size(); ++i) {
        m->setTextMatrix(i + 1, 0, QString::number(i));
        m->setTextMatrix(i + 1, 1, keys[i]);
    }
    return m;
}

} // namespace

void TstSort::sort_data()
{
    QTest::addColumn<QString>("sep");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("sorted"); // keys, or "key#tag" where order of equals matters

    QTest::newRow("fr numbers descending") << "," << 2 << QStringList{"120", "145,5", "7", "-3", "0"}
                                           << QStringList{"145,5", "120", "7", "0", "-3"};
    QTest::newRow("fr point is text") << "," << 2 << QStringList{"120", "145.5", "2"}
                                      << QStringList{"145.5", "120", "2"};
    QTest::newRow("en numbers descending") << "." << 2 << QStringList{"120", "145.5", "7"}
                                           << QStringList{"145.5", "120", "7"};
    QTest::newRow("en comma is text") << "." << 1 << QStringList{"145,5", "120", "2"}
                                      << QStringList{"2", "120", "145,5"};
    // Compared as texts, "10" and "100" would come before "9".
    QTest::newRow("numbers by value not text") << "," << 1 << QStringList{"10", "9", "100", "-20"}
                                               << QStringList{"-20", "9", "10", "100"};
    // "#1" reads as an empty key with tag 1: the '#' is at position 0, so nothing is left of it.
    QTest::newRow("empty first ascending") << "," << 1 << QStringList{"b", "", "a", ""}
                                           << QStringList{"#1", "#3", "a", "b"};
    // Descending moves the empty cells to the end but keeps them in their first order, 0 then 2.
    QTest::newRow("empty last descending") << "," << 2 << QStringList{"", "5", "", "7"}
                                           << QStringList{"7", "5", "#0", "#2"};
    QTest::newRow("blank is not empty") << "," << 1 << QStringList{"a", " ", ""}
                                        << QStringList{"", " ", "a"};
    QTest::newRow("texts case-insensitive") << "," << 1 << QStringList{"dupont", "Durand", "Abel", "élie"}
                                            << QStringList{"Abel", "dupont", "Durand", "élie"};
    // Ascending, the kinds follow one another: empty, numbers by value, then texts. "1a" is no
    // number, so it comes after 10.
    QTest::newRow("mixed ascending") << "," << 1 << QStringList{"1a", "", "10", "2", "abc"}
                                     << QStringList{"", "2", "10", "1a", "abc"};
    QTest::newRow("mixed descending") << "," << 2 << QStringList{"1a", "", "10", "2", "abc"}
                                      << QStringList{"abc", "1a", "10", "2", ""};
    QTest::newRow("equal keys keep order ascending") << "," << 1 << QStringList{"5", "3", "5", "3"}
                                                     << QStringList{"3#1", "3#3", "5#0", "5#2"};
    // "120,0" equals "120" in value, so its tag 3 stays behind 0 and 2. Reversing an ascending
    // result would give 3, 2, 0 instead.
    QTest::newRow("equal keys keep order descending") << "," << 2 << QStringList{"120", "145,5", "120", "120,0"}
                                                      << QStringList{"145,5#1", "120#0", "120#2", "120,0#3"};
    // Comparing numbers by value and other pairs as texts would go round: 2 < 10, "10" < "1a",
    // "1a" < "2". Ranking every number before every text breaks the circle.
    QTest::newRow("cyclic by pairs") << "," << 1 << QStringList{"1a", "10", "2"}
                                     << QStringList{"2", "10", "1a"};
}

void TstSort::sort()
{
    QFETCH(QString, sep);
    QFETCH(int, mode);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, sorted);
    // The skip goes by the row's name: a row mixing digits and letters needs a tag starting with
    // "mixed" to be covered by it.
    if (QByteArray(QTest::currentDataTag()).startsWith("mixed"))
        SKIP_UNDER_WINE("it puts \"abc\" before \"1a\", Windows and ICU put digits first");
    std::unique_ptr<GridModel> m(modelOf(keys, sep.at(0)));
    m->Sort(1, mode);
    for (int i = 0; i < sorted.size(); ++i) {
        const QString want = sorted[i];
        // The last '#' splits key from tag: "145,5#1" gives "145,5" and "1". Without one the
        // result is -1 and only the key is compared.
        const qsizetype hash = want.lastIndexOf('#');
        const QString key = hash < 0 ? want : want.left(hash);
        QCOMPARE(m->TextMatrix(i + 1, 1), key);
        if (hash >= 0)
            QCOMPARE(m->TextMatrix(i + 1, 0), want.mid(hash + 1));
    }
}

// Random mixes of the kinds of cells that make pairwise comparison cyclic:
// the sorted output is ordered, and the order is a strict weak ordering
// (irreflexive, asymmetric, transitive incomparability) over every triple.
void TstSort::strictWeakOrderingOnMixedCells()
{
    SKIP_UNDER_WINE("its collation keys and its comparisons of mixed texts disagree");
    const QStringList pool{"", " ", "2", "10", "1a", "a", "A", "-1", "1,5", "1.5", "1E+3", "é", "0", "-0", "Z9", "9Z"};
    std::vector<SortKey> keys;
    for (const QString &s : pool)
        keys.push_back(SortKey::of(s, QLatin1Char(',')));
    const int n = static_cast<int>(keys.size());
    for (int a = 0; a < n; ++a) {
        QVERIFY(!sortKeyLess(keys[a], keys[a]));
        for (int b = 0; b < n; ++b) {
            QVERIFY(!(sortKeyLess(keys[a], keys[b]) && sortKeyLess(keys[b], keys[a])));
            for (int c = 0; c < n; ++c) {
                if (sortKeyLess(keys[a], keys[b]) && sortKeyLess(keys[b], keys[c]))
                    QVERIFY(sortKeyLess(keys[a], keys[c]));
                // Neither comes before the other: equal for the sort, though the texts may differ.
                // This relation has to carry over from a, b and b, c to a, c, or groups of equals
                // would have no fixed place.
                const auto eq = [&](int x, int y) { return !sortKeyLess(keys[x], keys[y]) && !sortKeyLess(keys[y], keys[x]); };
                if (eq(a, b) && eq(b, c))
                    QVERIFY(eq(a, c));
            }
        }
    }
    // A fixed seed, so each run sorts the same cells and a failure can be repeated.
    std::mt19937 rng(7);
    QStringList cells;
    for (int i = 0; i < 2000; ++i)
        cells << pool[rng() % pool.size()];
    std::unique_ptr<GridModel> m(modelOf(cells, QLatin1Char(',')));
    for (int mode : {1, 2}) {
        m->Sort(1, mode);
        // Starts at row 2 because row 1 is the first with data and has no neighbour above to
        // compare with.
        for (int r = 2; r < m->Rows(); ++r) {
            const SortKey prev = SortKey::of(m->TextMatrix(r - 1, 1), QLatin1Char(','));
            const SortKey cur = SortKey::of(m->TextMatrix(r, 1), QLatin1Char(','));
            // Only a pair in the wrong order fails. Equal neighbours, plentiful with 2000 cells
            // from 16 values, pass in both modes.
            QVERIFY(mode == 1 ? !sortKeyLess(cur, prev) : !sortKeyLess(prev, cur));
        }
    }
}

QTEST_GUILESS_MAIN(TstSort)
#include "tst_sort.moc"
