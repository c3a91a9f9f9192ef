// One spelling for an exhibitor across the year's category files, beside a
// second process (lock_helper) that holds one category: that one is named
// and skipped, the others are stored with their backups, and nothing but
// the rewritten names and localities changes, byte for byte. A category
// open in this program is rewritten in its rows instead, as one step of its
// history, its file left to its "Menu".

#include "core/category/category.h"
#include "core/category/yearharmonise.h"
#include "core/data/categorynames.h"
#include "core/data/categoryfile.h"
#include "core/data/backups.h"
#include "core/data/categorylock.h"
#include "core/register/harmonise.h"
#include "core/register/registerbuilder.h"
#include "core/register/spellinggroups.h"
#include "filebytes.h"
#include "lockhelper.h"
#include "registerfixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace fx = registerfixture;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The rows with every owner in the list rewritten.
QList<fx::Row> rewritten(QList<fx::Row> rows, const QList<QPair<QString, QString>> &owners)
{
    for (fx::Row &r : rows) {
        if (owners.contains({u(r.nom), u(r.localite)})) {
            r.nom = "Lefèvre Jean";
            r.localite = "Liège";
        }
    }
    return rows;
}

} // namespace

class TstHarmonise : public QObject {
    Q_OBJECT
private slots:
    void oneCategoryHeldElsewhere();
    void openCategoryRewrittenInItsRows();
};

void TstHarmonise::oneCategoryHeldElsewhere()
{
    QTemporaryDir dir;
    const QString year = QDir(dir.path()).filePath("2026");
    QDir().mkpath(year);
    const QDir y(year);
    const QString path0 = y.filePath("fpigeons0");
    const QString path3 = y.filePath("fpigeons3");
    const QString path6 = y.filePath("fpigeons6");
    const QString path18 = y.filePath("fpigeons18");
    const QList<fx::Row> cat18 = {{"20", "Petit Luc", "Spa", "BE-1", "1", "3"},
                                  {"21", "LEFEVRE JEAN", "LIEGE", "BE-2", "1", "2,5"}};
    const QList<fx::Row> cat3 = {{"30", "Martin Paul", "Spa", "BE-3", "1", "1"}};
    // Category 18 ends with a piece shorter than a record: it stays.
    const QByteArray piece("\x01piece", 6);
    QVERIFY(writeAll(path0, palmaresfixture::records(fx::y2026cat0())));
    QVERIFY(writeAll(path3, palmaresfixture::records(cat3)));
    QVERIFY(writeAll(path6, palmaresfixture::records(fx::y2026cat6())));
    QVERIFY(writeAll(path18, palmaresfixture::records(cat18) + piece));
    const QByteArray before0 = readAll(path0);
    const QByteArray before3 = readAll(path3);
    const QByteArray before6 = readAll(path6);
    const QByteArray before18 = readAll(path18);

    RegisterBuilder builder;
    const std::vector<SpellingGroup> groups = nearSpellingGroups(*builder.build("2026", year));
    QCOMPARE(groups.size(), size_t(1));
    const Harmonisation h(groups.front(), u("Lefèvre Jean"), u("Liège"));

    // Another program holds category 6.
    QByteArray said;
    const auto helper = startLockHelper(path6, &said);
    QCOMPARE(said, QByteArray("locked"));

    const HarmoniseResult result = harmonise(year, h);
    QCOMPARE(result.skipped.size(), 1);
    QVERIFY2(result.skipped.first().startsWith(categories::name(6) + u(" : ouverte par ")
                                               + CategoryLock::self().user),
             qPrintable(result.skipped.first()));
    QVERIFY2(result.failed.isEmpty(), qPrintable(result.failed.join('\n')));
    QCOMPARE(result.stored.size(), size_t(2));
    QCOMPARE(result.stored[0].category, 0);
    QCOMPARE(result.stored[0].entries, 1);
    QCOMPARE(result.stored[1].category, 18);
    QCOMPARE(result.stored[1].entries, 1);
    const QString summary = result.summary();
    QVERIFY2(summary.contains(categories::name(0) + u(" (1 fiche)"))
                 && summary.contains(u("Non harmonisées :")) && summary.contains(categories::name(6)),
             qPrintable(summary));

    // Only the names and localities of the other spellings changed.
    QCOMPARE(readAll(path0),
             palmaresfixture::records(rewritten(fx::y2026cat0(), {{u("Lefèbvre Jean"), u("Liège")}})));
    QCOMPARE(readAll(path18),
             palmaresfixture::records(rewritten(cat18, {{"LEFEVRE JEAN", "LIEGE"}})) + piece);
    QCOMPARE(readAll(path3), before3);
    QCOMPARE(readAll(path6), before6);
    // The replaced files are kept, the others have no backup; no lock left
    // but the other program's.
    const QString backups = categoryfile::backupFolderFor(path0);
    const QStringList kept0 = categoryfile::listBackups(backups, "fpigeons0");
    const QStringList kept18 = categoryfile::listBackups(backups, "fpigeons18");
    QCOMPARE(kept0.size(), 1);
    QCOMPARE(kept18.size(), 1);
    QCOMPARE(readAll(kept0.first()), before0);
    QCOMPARE(readAll(kept18.first()), before18);
    QVERIFY(categoryfile::listBackups(backups, "fpigeons3").isEmpty());
    QVERIFY(categoryfile::listBackups(backups, "fpigeons6").isEmpty());
    QVERIFY(!QFile::exists(CategoryLock::lockFilePath(path0)));
    QVERIFY(!QFile::exists(CategoryLock::lockFilePath(path18)));
    QVERIFY(QFile::exists(CategoryLock::lockFilePath(path6)));

    helper->kill();
    QVERIFY(helper->waitForFinished());

    // Category 6 open in this program: left to its entry window.
    const HarmoniseResult open = harmonise(year, h, [](int c) { return c == 6; });
    QCOMPARE(open.openHere, std::vector<int>{6});
    QVERIFY(open.stored.empty());
    QVERIFY(open.skipped.isEmpty());
    QCOMPARE(readAll(path6), before6);
    QVERIFY(open.summary().contains(u("Dans la fenêtre de saisie ouverte : ") + categories::name(6)));

    // Free again: done, the word order and the other locality included.
    const HarmoniseResult last = harmonise(year, h);
    QCOMPARE(last.stored.size(), size_t(1));
    QCOMPARE(last.stored[0].category, 6);
    QCOMPARE(last.stored[0].entries, 2);
    QCOMPARE(readAll(path6), palmaresfixture::records(rewritten(
                                 fx::y2026cat6(), {{u("Jean Lefèvre"), u("Liège")},
                                                   {u("Lefèvre Jean"), "Liege-Angleur"}})));
    QCOMPARE(nearSpellingGroups(*builder.build("2026", year)).size(), size_t(0));
}

namespace {

QStringList cellsOf(const Category &category)
{
    QStringList out;
    for (int r = 1; r < category.rows().Rows(); ++r) {
        QStringList row;
        for (int c = 0; c < Column::Count; ++c)
            row << category.rows().TextMatrix(r, c);
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

void TstHarmonise::openCategoryRewrittenInItsRows()
{
    QTemporaryDir dir;
    const QString year = QDir(dir.path()).filePath("2026");
    QDir().mkpath(year);
    const QDir y(year);
    const QString path0 = y.filePath("fpigeons0");
    const QString path6 = y.filePath("fpigeons6");
    const QString path18 = y.filePath("fpigeons18");
    QVERIFY(writeAll(path0, palmaresfixture::records(fx::y2026cat0())));
    QVERIFY(writeAll(path6, palmaresfixture::records(fx::y2026cat6())));
    QVERIFY(writeAll(path18, palmaresfixture::records({{"21", "LEFEVRE JEAN", "LIEGE", "BE-2", "1", "2,5"}})));
    const QByteArray before0 = readAll(path0);
    const QByteArray before6 = readAll(path6);

    RegisterBuilder builder;
    const std::vector<SpellingGroup> groups = nearSpellingGroups(*builder.build("2026", year));
    QCOMPARE(groups.size(), size_t(1));
    const Harmonisation h(groups.front(), u("Lefèvre Jean"), u("Liège"));

    // Category 0 open here, a row typed and not stored; category 6 held by
    // another program.
    Category open(path0);
    QString refusal;
    QVERIFY(open.lock(&refusal));
    QString error;
    QVERIFY2(open.load(&error), qPrintable(error));
    QCOMPARE(yearharmonise::openIndex(&open, year), 0);
    open.setCells(6, {{Column::Numero, "6"}, {Column::Nom, u("Jean Lefèvre")}, {Column::Localite, u("Liège")}});
    const QStringList typed = cellsOf(open);
    QByteArray said;
    const auto helper = startLockHelper(path6, &said);
    QCOMPARE(said, QByteArray("locked"));

    QSignalSpy changes(&open, &Category::rowsChanged);
    const HarmoniseResult result = yearharmonise::apply(year, h, &open);
    // The open category: its rows 5 (as loaded) and 6 (as typed) rewritten,
    // told once, its file untouched and not backed up.
    QCOMPARE(result.changedOpen.size(), size_t(1));
    QCOMPARE(result.changedOpen[0].category, 0);
    QCOMPARE(result.changedOpen[0].entries, 2);
    QVERIFY(result.openHere.empty());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0], QVariantList({5, 6}));
    QStringList expected = typed;
    expected[4] = u("5|Lefèvre Jean|Liège|BE-2026-500|1|50");
    expected[5] = u("6|Lefèvre Jean|Liège|||");
    QCOMPARE(cellsOf(open), expected);
    QVERIFY(open.hasUnstoredChanges());
    QCOMPARE(readAll(path0), before0);
    QVERIFY(categoryfile::listBackups(categoryfile::backupFolderFor(path0), "fpigeons0").isEmpty());
    // The held one named and skipped, the free one stored.
    QCOMPARE(result.skipped.size(), 1);
    QVERIFY2(result.skipped.first().startsWith(categories::name(6) + u(" : ouverte par ")),
             qPrintable(result.skipped.first()));
    QCOMPARE(readAll(path6), before6);
    QCOMPARE(result.stored.size(), size_t(1));
    QCOMPARE(result.stored[0].category, 18);
    QVERIFY(result.failed.isEmpty());
    const QString summary = result.summary();
    QVERIFY2(summary.contains(u("Dans la fenêtre de saisie ouverte, %1 : 2 fiches réécrites").arg(categories::name(0))),
             qPrintable(summary));

    // One step: one undo gives the rows as typed, one more the rows loaded.
    QVERIFY(open.undo());
    QCOMPARE(cellsOf(open), typed);
    QVERIFY(open.redo());
    QCOMPARE(cellsOf(open), expected);
    QVERIFY(open.undo());
    QVERIFY(open.undo());
    QCOMPARE(cellsOf(open).mid(0, 5), typed.mid(0, 5));
    QCOMPARE(open.rows().TextMatrix(6, Column::Nom), QString());
    QVERIFY(!open.canUndo());

    // Nothing left to rewrite: no step, no change told.
    QVERIFY(open.redo());
    QVERIFY(open.redo());
    changes.clear();
    const HarmoniseResult again = yearharmonise::apply(year, h, &open);
    QVERIFY(again.changedOpen.empty());
    QCOMPARE(changes.size(), 0);
    QVERIFY(open.undo());
    QCOMPARE(cellsOf(open), typed);

    helper->kill();
    QVERIFY(helper->waitForFinished());
}

QTEST_GUILESS_MAIN(TstHarmonise)
#include "tst_harmonise.moc"
