// The exhibitors of a year as the "Exposants" window shows them, without a
// window: each exhibitor with its most used spelling and its entries per
// category, the open category's rows counting instead of its file, the
// groups of near spellings; which open category "Harmoniser" rewrites in its
// rows; and the marks of a grid's rows in sight, asked once per change.

#include "core/category/category.h"
#include "core/category/yearharmonise.h"
#include "core/data/categorynames.h"
#include "core/register/registerbuilder.h"
#include "core/register/registeroverlay.h"
#include "core/register/registertypinghelp.h"
#include "core/register/yearexhibitors.h"
#include "core/rows/gridmodel.h"
#include "core/rows/rowmarker.h"
#include "filebytes.h"
#include "registerfixture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace fx = registerfixture;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The rows of category 6 as if open in the entry window: one spelling
// changed, one exhibitor added twice, a blank row.
RegisterOverlay openSport()
{
    return RegisterOverlay(6, {{"7", u("Lefèvre Jean"), u("Liège"), "BE26-1234567"},
                               {"9", u("Dubois Marie"), u("Namur"), "BE-2026-700"},
                               {"10", u("Dubois Marie"), u("Namur"), "BE-2026-701"},
                               {"", "", "", ""}});
}

// Counts the rows a help is asked about.
class CountingHelp : public TypingHelp {
public:
    explicit CountingHelp(const TypingHelp &inner) : m_inner(inner) {}
    QList<Completion> complete(const GridModel &rows, int row, int column) const override
    {
        return m_inner.complete(rows, row, column);
    }
    QString remark(const GridModel &rows, int row, bool *mark) const override
    {
        asked << row;
        return m_inner.remark(rows, row, mark);
    }
    mutable QList<int> asked;

private:
    const TypingHelp &m_inner;
};

} // namespace

class TstExhibitors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exhibitors_data();
    void exhibitors();
    void groups();
    void openIndex_data();
    void openIndex();
    void rowMarks();

private:
    QTemporaryDir m_dir;
    QString m_year;
};

void TstExhibitors::initTestCase()
{
    QVERIFY(fx::write(m_dir.path()));
    m_year = QDir(m_dir.path()).filePath("2026");
    // One more category: the usual exhibitor in capitals (the same owner),
    // a record without name nor locality (no entry), one with a locality
    // alone (an entry of its own).
    QVERIFY(writeAll(QDir(m_year).filePath("fpigeons18"),
                     palmaresfixture::records({{"21", "LEFEVRE JEAN", "LIEGE", "BE-2", "1", "2,5"},
                                               {"22", "", "", "BE-3", "1", "1"},
                                               {"23", "", "Huy", "BE-4", "1", "1"}})));
}

void TstExhibitors::exhibitors_data()
{
    QTest::addColumn<bool>("open");   // category 6 open in the entry window
    QTest::addColumn<int>("index");   // in the list, ordered by name then locality
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("locality");
    QTest::addColumn<QString>("perCategory");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("count");   // exhibitors of the year
    QTest::addColumn<int>("entries"); // entries of the year

    const QString c0 = categories::name(0);
    const QString c6 = categories::name(6);
    const QString c18 = categories::name(18);
    QTest::newRow("a locality alone comes first") << false << 0 << "" << "Huy" << c18 + " (1)" << 1 << 8 << 10;
    QTest::newRow("most used spelling, case and accents aside one exhibitor")
        << false << 4 << u("Lefèvre Jean") << u("Liège") << u("%1 (2), %2 (1)").arg(c0, c18) << 3 << 8 << 10;
    QTest::newRow("near spellings are exhibitors of their own")
        << false << 3 << u("Lefèbvre Jean") << u("Liège") << c0 + " (1)" << 1 << 8 << 10;
    QTest::newRow("another locality, another exhibitor")
        << false << 5 << u("Lefèvre Jean") << "Liege-Angleur" << c6 + " (1)" << 1 << 8 << 10;
    QTest::newRow("Paul before Pauline") << false << 6 << "Martin Paul" << "Spa" << c0 + " (1)" << 1 << 8 << 10;
    QTest::newRow("Pauline stays apart") << false << 7 << "Martin Pauline" << "Spa" << c0 + " (1)" << 1 << 8 << 10;
    QTest::newRow("the open rows count instead of the file")
        << true << 1 << "Dubois Marie" << "Namur" << c6 + " (2)" << 2 << 6 << 10;
    QTest::newRow("a spelling typed in the open rows joins its exhibitor")
        << true << 3 << u("Lefèvre Jean") << u("Liège") << u("%1 (2), %2 (1), %3 (1)").arg(c0, c6, c18) << 4 << 6
        << 10;
}

void TstExhibitors::exhibitors()
{
    QFETCH(bool, open);
    QFETCH(int, index);
    const RegisterOverlay overlay = openSport();
    const YearExhibitors year = readYearExhibitors(m_year, open ? &overlay : nullptr);
    QVERIFY(year.unreadable.isEmpty());
    QTEST(int(year.exhibitors.size()), "count");
    QTEST(year.entries, "entries");
    QVERIFY(index < int(year.exhibitors.size()));
    const YearExhibitor &e = year.exhibitors[size_t(index)];
    QTEST(e.name, "name");
    QTEST(e.locality, "locality");
    QTEST(e.categoriesText(), "perCategory");
    QTEST(e.total, "total");
}

void TstExhibitors::groups()
{
    const YearExhibitors year = readYearExhibitors(m_year);
    // One group: the usual spelling first (the default one to keep), then
    // the others; Martin Paul and Martin Pauline are no group.
    QCOMPARE(year.groups.size(), size_t(1));
    QStringList spellings;
    for (const SpellingGroupMember::Spelling &s : year.groups.front().spellings())
        spellings << QStringLiteral("%1/%2 %3").arg(s.name, s.locality).arg(s.count);
    QCOMPARE(spellings, QStringList({u("Lefèvre Jean/Liège 2"), u("Jean Lefèvre/Liège 1"), "LEFEVRE JEAN/LIEGE 1",
                                     u("Lefèbvre Jean/Liège 1"), u("Lefèvre Jean/Liege-Angleur 1")}));

    // The open rows no longer hold two of them.
    const RegisterOverlay overlay = openSport();
    const YearExhibitors open = readYearExhibitors(m_year, &overlay);
    QCOMPARE(open.groups.size(), size_t(1));
    QCOMPARE(open.groups.front().members.size(), size_t(2));

    // A folder without category files: nothing, no error.
    QTemporaryDir empty;
    const YearExhibitors none = readYearExhibitors(empty.path());
    QVERIFY(none.exhibitors.empty() && none.groups.empty() && none.unreadable.isEmpty());
}

void TstExhibitors::openIndex_data()
{
    QTest::addColumn<QString>("file");   // the open category's file, under the temporary folder
    QTest::addColumn<QString>("folder"); // the year folder harmonised
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("index");

    QTest::newRow("the open category of the year") << "2026/fpigeons6" << "2026" << false << 6;
    QTest::newRow("the folder given with a trailing separator") << "2026/fpigeons6" << "2026/" << false << 6;
    QTest::newRow("the folder given another way") << "2026/fpigeons6" << "2025/../2026" << false << 6;
    QTest::newRow("a category of another year") << "2025/fpigeons6" << "2026" << false << -1;
    QTest::newRow("opened to consult only: its file is harmonised") << "2026/fpigeons6" << "2026" << true << -1;
    QTest::newRow("a file that is no category") << "2026/fpigeons6.txt" << "2026" << false << -1;
    QTest::newRow("no category open") << "" << "2026" << false << -1;
}

void TstExhibitors::openIndex()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(bool, readOnly);
    const QDir root(m_dir.path());
    std::unique_ptr<Category> open;
    if (!file.isEmpty()) {
        open = std::make_unique<Category>(root.filePath(file));
        open->setReadOnly(readOnly);
    }
    QTEST(yearharmonise::openIndex(open.get(), root.filePath(folder)), "index");
}

void TstExhibitors::rowMarks()
{
    RegisterBuilder builder;
    const RegisterSnapshotPtr snap = builder.build("2026", m_year);
    const RegisterTypingHelp help([snap] { return snap; }, 5);
    const CountingHelp counting(help);

    GridModel rows;
    rows.setCols(Column::Count);
    rows.setRows(8);
    const QList<QStringList> cells = {{"1", u("Lefèbvre Jean"), u("Liège")},  // near Lefèvre Jean
                                      {"2", "Martin Paul", "Spa"},            // known as he is
                                      {"3", "Dubois Marie", "Namur"},
                                      {"4", u("Jean Lefèvre"), u("Liège")},   // the words in another order
                                      {},
                                      {"6", "Dubois Marie", "Namur"}};
    for (int r = 0; r < cells.size(); ++r) {
        for (int c = 0; c < cells[r].size(); ++c)
            rows.setTextMatrix(r + 1, c, cells[r][c]);
    }
    const auto noted = [&rows] {
        QList<int> out = rows.rowNotes().keys();
        std::sort(out.begin(), out.end());
        return out;
    };

    RowMarker marker(rows);
    marker.setHelp(&counting);
    // Only the rows in sight are asked, once.
    QCOMPARE(marker.refresh(1, 3), 3);
    QCOMPARE(counting.asked, QList<int>({1, 2, 3}));
    QCOMPARE(noted(), QList<int>{1});
    const QModelIndex name1 = rows.index(0, Column::Nom);
    QVERIFY2(name1.data(Qt::ToolTipRole).toString().contains(u("Exposant proche : Lefèvre Jean — Liège")),
             qPrintable(name1.data(Qt::ToolTipRole).toString()));
    QCOMPARE(rows.index(0, Column::Points).data(Qt::AccessibleDescriptionRole), name1.data(Qt::ToolTipRole));
    QVERIFY(!rows.index(1, Column::Nom).data(Qt::ToolTipRole).isValid());
    QCOMPARE(marker.refresh(1, 3), 0);
    // Scrolled: the rows coming into sight alone; the marks seen stay.
    counting.asked.clear();
    QCOMPARE(marker.refresh(2, 5), 2);
    QCOMPARE(counting.asked, QList<int>({4, 5}));
    QCOMPARE(noted(), QList<int>({1, 4}));
    // Past the last row: clamped.
    QCOMPARE(marker.refresh(6, 40), 2);

    // A change to the rows: the rows in sight asked again, the marks out of
    // sight dropped. Nothing is asked before the next refresh.
    counting.asked.clear();
    rows.setTextMatrix(2, Column::Nom, "Martin Pauul");
    QCOMPARE(noted(), QList<int>({1, 4}));
    const quint64 generation = rows.generation();
    QCOMPARE(marker.refresh(1, 3), 3);
    QCOMPARE(noted(), QList<int>({1, 2}));
    QCOMPARE(rows.generation(), generation); // the notes are no change to the rows

    // A newer register: asked again.
    marker.invalidate();
    QCOMPARE(marker.refresh(1, 3), 3);
    // No help: no marks.
    marker.setHelp(nullptr);
    QCOMPARE(marker.refresh(1, 3), 0);
    QVERIFY(rows.rowNotes().isEmpty());
}

QTEST_GUILESS_MAIN(TstExhibitors)
#include "tst_exhibitors.moc"
