// The register of the year's owners and pigeons, without a window: what it
// reads from two years of files (spellings, counts, rings, last year seen),
// what it reads again when a file changes, the completion's order, the
// near spellings and what must stay apart, the status line's notes and the
// palmarès' line for each group.

#include "core/category/category.h"
#include "core/data/categorynames.h"
#include "core/data/durablewrite.h"
#include "core/palmares/palmaresreader.h"
#include "core/register/entrychecks.h"
#include "core/register/nearspelling.h"
#include "core/register/ownerkey.h"
#include "core/register/registerbuilder.h"
#include "core/register/registercache.h"
#include "core/register/registeroverlay.h"
#include "core/register/registertypinghelp.h"
#include "core/rows/gridmodel.h"
#include "core/register/spellinggroups.h"
#include "core/register/yearregister.h"
#include "core/state/module1.h"
#include "core/text/cp1252.h"
#include "filebytes.h"
#include "registerfixture.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

namespace fx = registerfixture;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

RegisterOverlay overlayOf(int category, const QList<fx::Row> &rows)
{
    std::vector<RegisterOverlay::Row> out;
    for (const fx::Row &r : rows)
        out.push_back({u(r.numero), u(r.nom), u(r.localite), u(r.pigeon)});
    return RegisterOverlay(category, std::move(out));
}

QStringList ringTexts(const RegisterSnapshot &s, const std::vector<int> &rings)
{
    QStringList out;
    for (int r : rings)
        out << s.ringAt(r).shown();
    return out;
}

QStringList spellingTexts(const RegisterOwner &o)
{
    QStringList out;
    for (const RegisterSpelling &s : o.spellings)
        out << QStringLiteral("%1/%2 %3").arg(s.name, s.locality).arg(s.count);
    return out;
}

// Everything a register holds, in lines that do not depend on the ids it
// gave: each owner (spellings with their counts and last year, entries,
// categories of the year, its rings in order), each ring's places, each
// locality, the card numbers of each category of the working year.
QStringList wholeRegister(const RegisterSnapshot &s)
{
    const auto yearOf = [&s](int i) { return i < 0 ? QStringLiteral("-") : s.years.at(i); };
    QStringList owners;
    for (const RegisterOwner &o : s.owners) {
        QString line = QStringLiteral("%1 entries %2/%3 last %4 rings %5 |")
                           .arg(o.key, QString::number(o.entries), QString::number(o.entriesThisYear),
                                yearOf(o.lastYear), ringTexts(s, o.ringIds()).join(QLatin1Char(',')));
        for (int c = 0; c < categories::kCount; ++c)
            line += QStringLiteral(" %1").arg(o.perCategory[size_t(c)]);
        for (const RegisterSpelling &sp : o.spellings)
            line += QStringLiteral(" | %1/%2 %3 %4").arg(sp.name, sp.locality).arg(sp.count).arg(yearOf(sp.lastYear));
        owners << line;
    }
    owners.sort();
    QStringList rings;
    for (int r = 0; r < int(s.ringCount()); ++r) {
        QString line = s.ringAt(r).shown() + QLatin1Char(':');
        for (const RegisterPlace *p = s.placesBegin(r); p != s.placesEnd(r); ++p)
            line += QStringLiteral(" %1/%2/%3 %4")
                        .arg(s.years.at(p->year))
                        .arg(p->category)
                        .arg(p->record)
                        .arg(p->owner < 0 ? QString() : s.owners[size_t(p->owner)].key);
        rings << line;
    }
    rings.sort();
    QStringList localities;
    for (const RegisterLocality &l : s.localities)
        localities << QStringLiteral("%1 %2 %3/%4").arg(l.folded, l.shown).arg(l.entries).arg(l.entriesThisYear);
    localities.sort();
    QStringList cards;
    for (int c = 0; c < categories::kCount; ++c) {
        QStringList numbers;
        const size_t count = s.cards[size_t(c)] ? s.cards[size_t(c)]->size() : 0;
        for (int r = 1; r <= int(count); ++r)
            numbers << s.card(RegisterPlace{-1, std::int16_t(s.thisYear()), std::int8_t(c), r});
        cards << numbers.join(QLatin1Char(','));
    }
    return owners + rings + localities + cards;
}

} // namespace

class TstRegister : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void owners_data();
    void owners();
    void rings_data();
    void rings();
    void ringsFoldedAsOne_data();
    void ringsFoldedAsOne();
    void longFilesReadWhole_data();
    void longFilesReadWhole();
    void readsAgainWhatChanged();
    void refreshedAsBuiltAnew_data();
    void refreshedAsBuiltAnew();
    void earlierYearsFromTheCache_data();
    void earlierYearsFromTheCache();
    void cacheIndexChecked_data();
    void cacheIndexChecked();
    void cachesKeptAndCleared();
    void cacheNotWrittenKeepsTheEarlierOne();
    void cacheChangedWhileInUse_data();
    void cacheChangedWhileInUse();
    void namesExtendedAsMadeWhole();
    void workerThread();
    void completeOwners_data();
    void completeOwners();
    void completeLocalitiesAndRings();
    void completesOwnersTypedInTheGrid();
    void foldsAsNormalised();
    void near_data();
    void near();
    void groupsOfTheYear();
    void palmaresChecks();
    void rowNotes_data();
    void rowNotes();
    void ringsAcrossNotations_data();
    void ringsAcrossNotations();
    void notesFollowTheRows();
    void overlayFollowsAsReadAnew_data();
    void overlayFollowsAsReadAnew();
    void notesWaitForTheRowsRead_data();
    void notesWaitForTheRowsRead();

private:
    QTemporaryDir m_dir;
    QString m_year;
    RegisterSnapshotPtr m_snap;
};

void TstRegister::initTestCase()
{
    QVERIFY(fx::write(m_dir.path()));
    m_year = QDir(m_dir.path()).filePath("2026");
    RegisterBuilder builder;
    m_snap = builder.build("2026", m_year);
    QVERIFY(m_snap);
    QCOMPARE(m_snap->years, QStringList({"2025", "2026"})); // not 2027
    QVERIFY(builder.unreadable().isEmpty());
}

void TstRegister::owners_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("locality");
    QTest::addColumn<QStringList>("spellings"); // most frequent first
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("thisYear");
    QTest::addColumn<QString>("lastYear");
    QTest::addColumn<QStringList>("rings"); // earlier years first
    QTest::addColumn<quint32>("categories");

    QTest::newRow("one owner, two spellings of one key")
        << u("lefevre jean") << u("LIÈGE")
        << QStringList{u("Lefèvre Jean/Liège 4"), u("LEFEVRE JEAN/LIEGE 1")} << 5 << 2 << "2026"
        << QStringList{"BE-2025-100", "BE-2025-101", "BE26-1234567"} << quint32(1);
    QTest::newRow("word order is another owner")
        << u("Jean Lefèvre") << u("Liège") << QStringList{u("Jean Lefèvre/Liège 1")} << 1 << 1 << "2026"
        << QStringList{"BE26-1234567"} << quint32(1u << 6);
    QTest::newRow("another locality is another owner")
        << u("Lefèvre Jean") << u("Liege-Angleur") << QStringList{u("Lefèvre Jean/Liege-Angleur 1")} << 1
        << 1 << "2026" << QStringList{"BE-2026-600"} << quint32(1u << 6);
    QTest::newRow("both years")
        << u("Dubois Marie") << u("Namur") << QStringList{u("Dubois Marie/Namur 2")} << 2 << 1 << "2026"
        << QStringList{"BE-2025-200", "BE-2026-700"} << quint32(1u << 6);
    QTest::newRow("earlier year only, entries without ring")
        << u("Marchal Luc") << u("Huy") << QStringList{u("Marchal Luc/Huy 3")} << 3 << 0 << "2025"
        << QStringList{"BE-2025-900"} << quint32(0);
    QTest::newRow("Pauline is not Paul")
        << u("Martin Pauline") << u("Spa") << QStringList{u("Martin Pauline/Spa 1")} << 1 << 1 << "2026"
        << QStringList{"BE-2026-400"} << quint32(1);
}

void TstRegister::owners()
{
    QFETCH(QString, name);
    QFETCH(QString, locality);
    const int id = m_snap->ownerOf(name, locality);
    QVERIFY(id >= 0);
    const RegisterOwner &o = m_snap->owners[size_t(id)];
    QTEST(spellingTexts(o), "spellings");
    QTEST(o.entries, "entries");
    QTEST(o.entriesThisYear, "thisYear");
    QTEST(m_snap->years.at(o.lastYear), "lastYear");
    QTEST(ringTexts(*m_snap, o.ringIds()), "rings");
    QTEST(quint32(o.categoriesThisYear()), "categories");
    QCOMPARE(m_snap->ownerOf("Futur Exposant", "Spa"), -1);
}

void TstRegister::rings_data()
{
    QTest::addColumn<QString>("ring");
    QTest::addColumn<QStringList>("places"); // year/category/record owner

    QTest::newRow("an old bird, case folded")
        << "BE-2025-100"
        << QStringList{u("2025/0/1 Lefèvre Jean"), u("2025/6/1 Lefèvre Jean"), u("2026/0/2 Lefèvre Jean")};
    QTest::newRow("two categories of one year, two owners")
        << " be26-1234567"
        << QStringList{u("2026/0/1 Lefèvre Jean"), u("2026/6/1 Jean Lefèvre")};
    QTest::newRow("unknown") << "BE-2026-999" << QStringList{};
}

void TstRegister::rings()
{
    QFETCH(QString, ring);
    const int id = m_snap->ring(ring);
    QStringList places;
    if (id >= 0) {
        for (const RegisterPlace *p = m_snap->placesBegin(id); p != m_snap->placesEnd(id); ++p) {
            places << QStringLiteral("%1/%2/%3 %4")
                          .arg(m_snap->years.at(p->year))
                          .arg(p->category)
                          .arg(p->record)
                          .arg(m_snap->owners[size_t(p->owner)].name());
        }
    }
    QTEST(places, "places");
}

// Rings typed in other cases are one ring, whatever the byte that changes
// case and wherever it stands in the field; signs next to the capitals in
// the code page are not capitals. The first spelling is kept.
void TstRegister::ringsFoldedAsOne_data()
{
    QTest::addColumn<QString>("first");  // 2025, category 0
    QTest::addColumn<QString>("second"); // 2025, category 1, and 2026, category 0
    QTest::addColumn<bool>("same");

    QTest::newRow("ASCII capitals") << "AZ-2025-1" << "az-2025-1" << true;
    QTest::newRow("blanks before") << "   BE-77" << "be-77" << true;
    QTest::newRow("all twelve, the last four too") << "ABCDEFGHIJKL" << "abcdefghijkl" << true;
    QTest::newRow("an accented capital") << u("ÉCLAIR-7") << u("éclair-7") << true;
    QTest::newRow("an accented capital last") << u("ABCDEFGHIJKÉ") << u("abcdefghijké") << true;
    QTest::newRow("OE ligature (80-9F)") << u("ŒUF-1") << u("œuf-1") << true;
    QTest::newRow("Y with diaeresis (9F and FF)") << u("Ÿ-9") << u("ÿ-9") << true;
    QTest::newRow("at sign and grave accent") << "@1" << "`1" << false;
    QTest::newRow("brackets and braces") << "[1]" << "{1}" << false;
    QTest::newRow("digits") << "BE-1" << "BE-2" << false;
}

void TstRegister::ringsFoldedAsOne()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    QTemporaryDir dir;
    const QDir parent(dir.path());
    const QByteArray firstBytes = first.toUtf8();
    const QByteArray secondBytes = second.toUtf8();
    const auto put = [&](const char *year, int category, const QByteArray &ring, const char *owner) {
        parent.mkpath(QString::fromLatin1(year));
        return writeAll(QDir(parent.filePath(QString::fromLatin1(year))).filePath(categoryfile::fileName(category)),
                        palmaresfixture::records({{"1", owner, "Spa", ring.constData(), "1", "10"}}));
    };
    QVERIFY(put("2025", 0, firstBytes, "Premier Jean"));
    QVERIFY(put("2025", 1, secondBytes, "Second Luc"));
    QVERIFY(put("2026", 0, secondBytes, "Second Luc"));
    RegisterBuilder builder;
    const RegisterSnapshotPtr snap = builder.build("2026", parent.filePath("2026"));
    const int a = snap->ring(first);
    const int b = snap->ring(second);
    QVERIFY(a >= 0 && b >= 0);
    QCOMPARE(a == b, same);
    QCOMPARE(snap->ringAt(a).shown(), first.trimmed());
    QCOMPARE(int(snap->placesEnd(a) - snap->placesBegin(a)), same ? 3 : 1);
    QCOMPARE(int(snap->placesEnd(b) - snap->placesBegin(b)), same ? 3 : 2);
}

// Files of more records than are read at once, the earlier year's with a
// piece of a record at its end (left out): every record is counted, under
// its own number.
void TstRegister::longFilesReadWhole_data()
{
    QTest::addColumn<QString>("ring");
    QTest::addColumn<QStringList>("places"); // year/category/record

    QTest::newRow("the first") << "BE-25-1" << QStringList{"2025/3/1", "2026/5/1"};
    QTest::newRow("past the first piece") << "BE-25-513" << QStringList{"2025/3/513", "2026/5/513"};
    QTest::newRow("across pieces") << "BE-25-1025" << QStringList{"2025/3/1025"};
    QTest::newRow("the last whole record") << "BE-25-1300" << QStringList{"2025/3/1300"};
    QTest::newRow("a record without ring") << "BE-25-150" << QStringList{};
    QTest::newRow("the piece at the end") << "BE-25-PIECE" << QStringList{};
    QTest::newRow("this year's last") << "BE-26-800" << QStringList{"2026/5/800"};
}

void TstRegister::longFilesReadWhole()
{
    QFETCH(QString, ring);
    QTemporaryDir dir;
    const QDir parent(dir.path());
    // Record i: owner i % 7, ring BE-25-i (none for 50, 150, 250...);
    // this year's first 700 the same birds again, then new ones.
    const auto file = [](int count, const char *year) {
        QByteArray bytes;
        for (int i = 1; i <= count; ++i) {
            const bool old = QByteArray(year) == "25" || i <= 700;
            const QString ring = i % 100 == 50 ? QString()
                                              : QStringLiteral("BE-%1-%2").arg(old ? "25" : year).arg(i);
            FICHE f;
            cellsToRecord(RowCells{QString::number(i), QStringLiteral("Éleveur %1").arg(i % 7), QStringLiteral("Namur"),
                                   ring, QStringLiteral("1"), QStringLiteral("10")},
                          &f);
            QByteArray record(FICHE::kSize, '\0');
            encodeFiche(f, record.data());
            bytes += record;
        }
        return bytes;
    };
    FICHE piece;
    cellsToRecord(RowCells{"1301", "Morceau", "Namur", "BE-25-PIECE", "1", "10"}, &piece);
    QByteArray pieceBytes(FICHE::kSize, '\0');
    encodeFiche(piece, pieceBytes.data());
    parent.mkpath("2025");
    parent.mkpath("2026");
    QVERIFY(writeAll(QDir(parent.filePath("2025")).filePath(categoryfile::fileName(3)),
                     file(1300, "25") + pieceBytes.left(FICHE::kSize - 5)));
    QVERIFY(writeAll(QDir(parent.filePath("2026")).filePath(categoryfile::fileName(5)), file(800, "26")));
    RegisterBuilder builder;
    const RegisterSnapshotPtr snap = builder.build("2026", parent.filePath("2026"));
    QVERIFY(builder.unreadable().isEmpty());

    QStringList places;
    const int id = snap->ring(ring);
    if (id >= 0) {
        for (const RegisterPlace *p = snap->placesBegin(id); p != snap->placesEnd(id); ++p)
            places << QStringLiteral("%1/%2/%3").arg(snap->years.at(p->year)).arg(p->category).arg(p->record);
    }
    QTEST(places, "places");
    // Owner 0: records 7, 14... of both files.
    const int owner = snap->ownerOf(u("Éleveur 0"), "Namur");
    QVERIFY(owner >= 0);
    QCOMPARE(snap->owners[size_t(owner)].entries, 1300 / 7 + 800 / 7);
    QCOMPARE(snap->owners[size_t(owner)].entriesThisYear, 800 / 7);
    QCOMPARE(snap->ownerOf("Morceau", "Namur"), -1);
    QCOMPARE(snap->placeCount(), size_t(1300 - 13 + 800 - 8));
}

// A file stored again (size or time changed) is read again, an unchanged
// register is the same snapshot; earlier years and another working year
// too.
void TstRegister::readsAgainWhatChanged()
{
    QTemporaryDir dir;
    QVERIFY(fx::write(dir.path()));
    const QString y2026 = QDir(dir.path()).filePath("2026");
    RegisterBuilder builder;
    bool changed = false;
    const RegisterSnapshotPtr first = builder.build("2026", y2026, &changed);
    QVERIFY(changed);
    QVERIFY(!builder.outdated("2026", y2026));
    QCOMPARE(builder.build("2026", y2026, &changed), first);
    QVERIFY(!changed);

    // Another station stores category 6 of 2026 with one more entry.
    QList<fx::Row> more = fx::y2026cat6();
    more.append({"10", "Noël René", "Huy", "BE-2026-800", "1", "5"});
    QVERIFY(writeAll(QDir(y2026).filePath("fpigeons6"), palmaresfixture::records(more)));
    QVERIFY(builder.outdated("2026", y2026));
    const RegisterSnapshotPtr second = builder.build("2026", y2026, &changed);
    QVERIFY(changed);
    QVERIFY(second != first);
    QVERIFY(second->ownerOf(u("Noël René"), "Huy") >= 0);
    QVERIFY(first->ownerOf(u("Noël René"), "Huy") < 0); // a snapshot never changes

    // An earlier year's file changed: its owners follow.
    const QString y2025 = QDir(dir.path()).filePath("2025");
    QVERIFY(writeAll(QDir(y2025).filePath("fpigeons6"),
                     palmaresfixture::records({{"1", "Ancien Paul", "Huy", "", "1", "1"}})));
    const RegisterSnapshotPtr third = builder.build("2026", y2026, &changed);
    QVERIFY(changed);
    QVERIFY(third->ownerOf("Ancien Paul", "Huy") >= 0);
    QCOMPARE(third->ownerOf("Marchal Luc", "Huy"), -1);

    // Another working year: 2027 reads 2025 and 2026 as earlier years.
    const RegisterSnapshotPtr other = builder.build("2027", QDir(dir.path()).filePath("2027"), &changed);
    QVERIFY(changed);
    QCOMPARE(other->years, QStringList({"2025", "2026", "2027"}));
    const int futur = other->ownerOf("Futur Exposant", "Spa");
    QVERIFY(futur >= 0);
    QCOMPARE(other->owners[size_t(futur)].entriesThisYear, 1);
    QCOMPARE(other->owners[size_t(other->ownerOf(u("Dubois Marie"), "Namur"))].entriesThisYear, 0);

    // A year not begun: its folder missing, the earlier years still read.
    const RegisterSnapshotPtr fresh = builder.build("2030", QDir(dir.path()).filePath("2030"), &changed);
    QCOMPARE(fresh->years.last(), QString("2030"));
    QVERIFY(fresh->ownerOf("Futur Exposant", "Spa") >= 0);
}

// A refresh reads only the working year's changed file and joins it to
// the earlier years kept from the first build: it must come to the very
// register a first build over the same files makes (rings entered again
// under another owner or taken out, their earlier places, each owner's
// rings in order).
void TstRegister::refreshedAsBuiltAnew_data()
{
    QTest::addColumn<QList<fx::Row>>("category6");

    QTest::newRow("an old bird under another owner, a new ring, a ring of this year again")
        << QList<fx::Row>{{"7", "Dubois Marie", "Namur", "BE-2025-101", "1", "10"},
                          {"8", "Noël René", "Huy", "BE-2026-800", "1", "5"},
                          {"9", "Martin Paul", "Spa", "be26-1234567", "1", "5"},
                          {"10", "Marchal Luc", "Huy", "BE-2025-900", "1", "5"}};
    QTest::newRow("the rings of earlier years taken out, an entry without ring or owner")
        << QList<fx::Row>{{"7", "Dubois Marie", "Namur", "", "1", "10"}, {"8", "", "", "BE-2025-200", "1", "5"}};
    QTest::newRow("emptied") << QList<fx::Row>{};
}

void TstRegister::refreshedAsBuiltAnew()
{
    QFETCH(QList<fx::Row>, category6);
    QTemporaryDir dir;
    QVERIFY(fx::write(dir.path()));
    const QString y2026 = QDir(dir.path()).filePath("2026");
    RegisterBuilder kept;
    const QStringList before = wholeRegister(*kept.build("2026", y2026));

    QVERIFY(writeAll(QDir(y2026).filePath("fpigeons6"), palmaresfixture::records(category6)));
    bool changed = false;
    const RegisterSnapshotPtr refreshed = kept.build("2026", y2026, &changed);
    QVERIFY(changed);
    RegisterBuilder anew;
    const QStringList built = wholeRegister(*anew.build("2026", y2026));
    QCOMPARE(wholeRegister(*refreshed), built);
    QVERIFY(built != before);

    // And back: the first register again.
    QVERIFY(writeAll(QDir(y2026).filePath("fpigeons6"), palmaresfixture::records(fx::y2026cat6())));
    QFile file(QDir(y2026).filePath("fpigeons6"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(wholeRegister(*kept.build("2026", y2026)), before);
}

// The earlier years are kept in the person's cache folder once read, so
// that a later start reads only the working year: the register made from
// the cache is the one the files give; a cache of other files, damaged or
// of another format is never taken; a snapshot outlives its builder (its
// tables lie in the mapped cache); one cache a data folder.
void TstRegister::earlierYearsFromTheCache_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("taken");
    QTest::newRow("the same files") << QString() << true;
    QTest::newRow("an earlier year stored again") << "earlier file" << false;
    QTest::newRow("a byte of the rings' tables changed") << "byte" << false;
    QTest::newRow("cut short") << "cut" << false;
    QTest::newRow("written by another format") << "format" << false;
    QTest::newRow("not there") << "removed" << false;
}

void TstRegister::earlierYearsFromTheCache()
{
    QFETCH(QString, change);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    QTemporaryDir cache;
    QVERIFY(fx::write(dir.path()));
    const QString y2026 = QDir(dir.path()).filePath("2026");
    {
        RegisterBuilder first(cache.path());
        first.build("2026", y2026);
        QVERIFY(!first.earlierFromCache());
        QVERIFY(first.saveCache());
        QVERIFY(!first.saveCache()); // once
    }
    const QStringList caches = QDir(cache.path()).entryList(QDir::Files);
    QCOMPARE(caches.size(), 1);
    const QString file = QDir(cache.path()).filePath(caches.first());

    if (change == "earlier file") {
        const QString y2025 = QDir(dir.path()).filePath("2025");
        QVERIFY(writeAll(QDir(y2025).filePath("fpigeons6"),
                         palmaresfixture::records({{"1", "Ancien Paul", "Huy", "BE-2025-77", "1", "1"}})));
    } else if (change == "removed") {
        QVERIFY(QFile::remove(file));
    } else if (!change.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        if (change == "byte")
            bytes[bytes.size() - 70] = char(bytes[bytes.size() - 70] ^ 0x10); // among the places
        else if (change == "cut")
            bytes.chop(64);
        else
            bytes[16] = char(bytes[16] + 1); // the format's number
        QVERIFY(f.resize(0) && f.write(bytes) == bytes.size());
    }

    RegisterSnapshotPtr fromCache;
    {
        RegisterBuilder later(cache.path());
        fromCache = later.build("2026", y2026);
        QCOMPARE(later.earlierFromCache(), taken);
        QVERIFY(later.unreadable().isEmpty());
        // Read from the files, it is written again for the next start,
        // over the old one.
        QCOMPARE(later.saveCache(), !taken);
    }
    RegisterBuilder anew;
    QCOMPARE(wholeRegister(*fromCache), wholeRegister(*anew.build("2026", y2026)));
    QCOMPARE(fromCache->ownerOf("Ancien Paul", "Huy") >= 0, change == "earlier file");
    QCOMPARE(QDir(cache.path()).entryList(QDir::Files).size(), 1);
}

// The rings' index as the cache holds it, checked as it is taken: every
// slot free or naming a ring, some slot free, a power of two of them. A
// slot naming a ring past the table would be read out of it; a table
// without a free slot never ends a search for a ring it lacks.
void TstRegister::cacheIndexChecked_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("taken");
    QTest::newRow("as made") << QString() << true;
    QTest::newRow("a slot names the ring after the last") << "past" << false;
    QTest::newRow("a slot names the largest id it can hold") << "largest" << false;
    QTest::newRow("no slot free") << "full" << false;
    QTest::newRow("a slot more than a power of two") << "odd" << false;
    QTest::newRow("a slot for every ring, none free") << "tight" << false;
}

void TstRegister::cacheIndexChecked()
{
    QFETCH(QString, change);
    QFETCH(bool, taken);
    constexpr int kRings = 32;
    FlatKeyMap<12> index;
    std::vector<RegisterRing> rings(kRings);
    std::vector<RegisterPlace> places(kRings);
    const auto keyOf = [](int i, char side) {
        FlatKeyMap<12>::Key key;
        key.fill(' ');
        std::snprintf(key.data(), key.size(), "BE-2025-%03d", i);
        key[11] = side;
        return key;
    };
    for (int i = 0; i < kRings; ++i) {
        QCOMPARE(index.insert(keyOf(i, 'a')), i);
        rings[size_t(i)].text = keyOf(i, 'a');
        rings[size_t(i)].firstPlace = i;
        rings[size_t(i)].placeCount = 1;
        places[size_t(i)] = RegisterPlace{-1, 0, std::int8_t(i % categories::kCount), i + 1};
    }
    std::vector<std::uint32_t> slotCells(index.view().slotArray().begin(), index.view().slotArray().end());
    const std::uint32_t mask = std::uint32_t(slotCells.size() - 1);
    const auto used = std::find_if(slotCells.begin(), slotCells.end(),
                                   [](std::uint32_t s) { return s != FlatKeyView<12>::kEmpty; });
    if (change == "past") {
        *used = (*used & ~mask) | std::uint32_t(kRings);
    } else if (change == "largest") {
        *used = mask;
    } else if (change == "full") {
        for (std::uint32_t &s : slotCells) {
            if (s == FlatKeyView<12>::kEmpty)
                s = *used;
        }
    } else if (change == "odd") {
        slotCells.push_back(FlatKeyView<12>::kEmpty);
    } else if (change == "tight") {
        slotCells.resize(kRings);
        for (std::uint32_t i = 0; i < kRings; ++i)
            slotCells[i] = i;
    }

    auto table = std::make_shared<RegisterRingTable>();
    table->index = FlatKeyView<12>(slotCells, index.view().keyArray());
    table->rings = rings;
    table->places = places;
    EarlierYears earlier;
    earlier.years = QStringList{"2025"};
    earlier.rings = table;
    QTemporaryDir cache;
    const QByteArray stamps("2025/fpigeons0 1 2");
    const QString path = registercache::path(cache.path(), m_dir.path(), earlier.years, stamps);
    QVERIFY(registercache::save(path, stamps, earlier));
    const std::shared_ptr<const EarlierYears> loaded = registercache::load(path, stamps);
    QCOMPARE(bool(loaded), taken);
    if (!loaded)
        return;
    const FlatKeyView<12> &kept = loaded->rings->index;
    QCOMPARE(kept.slotArray().size(), slotCells.size());
    for (int i = 0; i < kRings; ++i) {
        QCOMPARE(kept.find(keyOf(i, 'a')), i);
        QCOMPARE(kept.find(keyOf(i, 'b')), -1);
    }
    QCOMPARE(loaded->rings->rings.size(), std::size_t(kRings));
}

// The disk full under a new cache: it is not taken as made, the earlier
// cache stays byte for byte and nothing else is left in the folder; the
// next start reads the files and makes it.
void TstRegister::cacheNotWrittenKeepsTheEarlierOne()
{
    QTemporaryDir dir;
    QTemporaryDir cache;
    QVERIFY(fx::write(dir.path()));
    const QString y2026 = QDir(dir.path()).filePath("2026");
    {
        RegisterBuilder first(cache.path());
        first.build("2026", y2026);
        QVERIFY(first.saveCache());
    }
    const QStringList caches = QDir(cache.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(caches.size(), 1);
    const QString earlier = QDir(cache.path()).filePath(caches.first());
    const QByteArray bytes = readAll(earlier);
    // An earlier year stored again: its cache is to be made anew.
    QVERIFY(writeAll(QDir(dir.path()).filePath("2025/fpigeons6"),
                     palmaresfixture::records({{"1", "Ancien Paul", "Huy", "BE-2025-77", "1", "1"}})));

    categoryfile::testing::setDocumentFailure(QStringLiteral(".cache"), 64, ENOSPC);
    bool saved = true;
    {
        RegisterBuilder later(cache.path());
        QVERIFY(later.build("2026", y2026)->ownerOf("Ancien Paul", "Huy") >= 0);
        saved = later.saveCache();
    }
    categoryfile::testing::setDocumentFailure(QString(), 0, 0);
    QVERIFY(!saved);
    QCOMPARE(QDir(cache.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), caches);
    QCOMPARE(readAll(earlier), bytes);

    RegisterBuilder next(cache.path());
    QVERIFY(next.build("2026", y2026)->ownerOf("Ancien Paul", "Huy") >= 0);
    QVERIFY(!next.earlierFromCache());
    QVERIFY(next.saveCache());
}

// A change of working year and back takes each year's cache again; a
// cache neither made nor taken for two months goes when another is made.
void TstRegister::cachesKeptAndCleared()
{
    QTemporaryDir dir;
    QTemporaryDir cache;
    QVERIFY(fx::write(dir.path()));
    const QString y2026 = QDir(dir.path()).filePath("2026");
    const QString y2027 = QDir(dir.path()).filePath("2027");
    {
        RegisterBuilder builder(cache.path());
        builder.build("2026", y2026);
        QVERIFY(builder.saveCache());
        builder.build("2027", y2027); // 2025 and 2026 as earlier years
        QVERIFY(builder.saveCache());
    }
    QCOMPARE(QDir(cache.path()).entryList(QDir::Files).size(), 2);
    for (const auto &[year, folder] : {std::pair{"2026", y2026}, std::pair{"2027", y2027}}) {
        RegisterBuilder later(cache.path());
        later.build(year, folder);
        QVERIFY2(later.earlierFromCache(), year);
    }

    // Another data folder's cache, untouched since long ago.
    const QString old = QDir(cache.path()).filePath("registre-0123456789abcdef-0-0.cache");
    {
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old") == 3 && f.flush());
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-61), QFileDevice::FileModificationTime));
    }
    const QString y2025 = QDir(dir.path()).filePath("2025");
    QVERIFY(writeAll(QDir(y2025).filePath("fpigeons6"), palmaresfixture::records({{"1", "Ancien Paul", "Huy", "", "1", "1"}})));
    RegisterBuilder builder(cache.path());
    builder.build("2026", y2026);
    QVERIFY(!builder.earlierFromCache());
    QVERIFY(builder.saveCache());
    QVERIFY(!QFile::exists(old));
    QCOMPARE(QDir(cache.path()).entryList(QDir::Files).size(), 2); // 2026's anew, 2027's (stale, unused yet)
}

// Everything the queries answer from a register's indexes of names, for
// every owner and locality it holds.
QStringList queried(const RegisterSnapshot &s)
{
    QStringList out;
    const auto ids = [](const std::vector<int> &v) {
        QStringList l;
        for (int id : v)
            l << QString::number(id);
        return l.join(QLatin1Char(','));
    };
    for (const RegisterOwner &o : s.owners) {
        out << QStringLiteral("%1 -> %2").arg(o.key).arg(s.ownerByKey(o.key));
        out << QStringLiteral("near %1: %2").arg(o.key, ids(s.nearOwners(nearspelling::nearKey(o.foldedName, o.foldedLocality))));
        for (const QString &w : ownerkey::words(o.foldedName)) {
            for (const QString &typed : {w.left(2), w})
                out << QStringLiteral("owners %1: %2").arg(typed, ids(s.completeOwners(typed)));
        }
    }
    for (const RegisterLocality &l : s.localities) {
        out << QStringLiteral("%1 %2 %3/%4 -> %5")
                   .arg(l.folded, l.shown)
                   .arg(l.entries)
                   .arg(l.entriesThisYear)
                   .arg(s.locality(l.shown));
        out << QStringLiteral("localities %1: %2").arg(l.folded.left(2), ids(s.completeLocalities(l.folded.left(2))));
    }
    return out;
}

// A snapshot takes the indexes of the earlier owners' names made once and
// adds its own owners: it must answer as one whose indexes are made whole
// (new owners of the working year, a locality typed otherwise this year
// under an earlier owner).
void TstRegister::namesExtendedAsMadeWhole()
{
    QTemporaryDir dir;
    QVERIFY(fx::write(dir.path()));
    const QDir parent(dir.path());
    QVERIFY(writeAll(QDir(parent.filePath("2025")).filePath(categoryfile::fileName(3)),
                     palmaresfixture::records({{"1", "Dupont Luc", "Liege", "", "1", "1"}})));
    QVERIFY(writeAll(QDir(parent.filePath("2026")).filePath(categoryfile::fileName(3)),
                     palmaresfixture::records({{"1", "Dupont Luc", "Liège", "", "1", "1"},
                                               {"2", "Dupont Luc", "Liège", "", "1", "1"},
                                               {"3", "Neuf Arsène", "Waremme", "", "1", "1"}})));
    RegisterBuilder builder;
    const RegisterSnapshotPtr built = builder.build("2026", parent.filePath("2026"));
    RegisterSnapshot whole = *built;
    whole.finish();
    QCOMPARE(queried(*built), queried(whole));
    const int liege = built->locality("liege");
    QVERIFY(liege >= 0);
    QCOMPARE(built->localities[size_t(liege)].shown, u("Liège")); // typed so more often
    QVERIFY(built->ownerOf(u("Neuf Arsène"), "Waremme") >= 0);
}

// The register is built on its own thread; the snapshot is empty until it
// is ready, and snapshotReady comes in this thread.
void TstRegister::workerThread()
{
    QTemporaryDir cache;
    YearRegister reg(cache.path());
    QVERIFY(reg.snapshot());
    QVERIFY(reg.snapshot()->empty());
    QSignalSpy ready(&reg, &YearRegister::snapshotReady);
    reg.setYear("2026", m_year);
    QVERIFY(ready.wait(10000));
    QVERIFY(reg.snapshot()->ownerOf(u("Lefèvre Jean"), u("Liège")) >= 0);

    // Nothing changed: no new snapshot.
    const RegisterSnapshotPtr before = reg.snapshot();
    reg.refresh();
    reg.waitForIdle();
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 1);
    QCOMPARE(reg.snapshot(), before);

    // The earlier years were kept, after the snapshot was out, for the
    // next start, which takes them.
    QCOMPARE(QDir(cache.path()).entryList(QDir::Files).size(), 1);
    YearRegister next(cache.path());
    QSignalSpy nextReady(&next, &YearRegister::snapshotReady);
    next.setYear("2026", m_year);
    QVERIFY(nextReady.wait(10000));
    QCOMPARE(wholeRegister(*next.snapshot()), wholeRegister(*before));
}

void TstRegister::completeOwners_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("withOverlay");
    QTest::addColumn<QStringList>("shown");

    const QString liege = u("Lefèvre Jean — Liège");
    QTest::newRow("most entries this year, then by name")
        << "lef" << false
        << QStringList{liege, u("Jean Lefèvre — Liège"), u("Lefèbvre Jean — Liège"),
                       u("Lefèvre Jean — Liege-Angleur")};
    QTest::newRow("every typed word starts a word")
        << u("jean LÉF") << false
        << QStringList{liege, u("Jean Lefèvre — Liège"), u("Lefèbvre Jean — Liège"),
                       u("Lefèvre Jean — Liege-Angleur")};
    QTest::newRow("accents folded") << u("lefèv") << false
                                    << QStringList{liege, u("Jean Lefèvre — Liège"),
                                                   u("Lefèvre Jean — Liege-Angleur")};
    QTest::newRow("inside a word: nothing") << "efev" << false << QStringList{};
    QTest::newRow("this year before earlier years")
        << "mar" << false
        << QStringList{u("Dubois Marie — Namur"), u("Martin Paul — Spa"), u("Martin Pauline — Spa"),
                       u("Marchal Luc — Huy")};
    // The open category 0 with a new owner typed, Martin Pauline's row
    // erased and Martin Paul typed twice more.
    QTest::newRow("the open rows count instead of their file")
        << "mar" << true
        << QStringList{u("Martin Paul — Spa"), u("Dubois Marie — Namur"), u("Marion Zoé — Huy"),
                       u("Marchal Luc — Huy")};
}

void TstRegister::completeOwners()
{
    QFETCH(QString, typed);
    QFETCH(bool, withOverlay);
    const RegisterOverlay overlay = overlayOf(0, {{"1", "Martin Paul", "Spa", "", "", ""},
                                                  {"2", "Martin Paul", "Spa", "", "", ""},
                                                  {"3", "Martin Paul", "Spa", "", "", ""},
                                                  {"4", "Marion Zoé", "Huy", "", "", ""}});
    const RegisterOverlay *o = withOverlay ? &overlay : nullptr;
    QStringList shown;
    for (int id : m_snap->completeOwners(typed, o))
        shown << m_snap->ownerShown(id, o);
    QTEST(shown, "shown");
}

void TstRegister::completeLocalitiesAndRings()
{
    QStringList shown;
    for (int l : m_snap->completeLocalities("li"))
        shown << m_snap->localities[size_t(l)].shown;
    QCOMPARE(shown, QStringList({u("Liège"), "Liege-Angleur"}));
    QVERIFY(m_snap->completeLocalities("angl").size() == 1);

    const int lefevre = m_snap->ownerOf(u("Lefèvre Jean"), u("Liège"));
    QCOMPARE(ringTexts(*m_snap, m_snap->completeRings(lefevre, "")),
             QStringList({"BE-2025-100", "BE-2025-101", "BE26-1234567"}));
    QCOMPARE(ringTexts(*m_snap, m_snap->completeRings(lefevre, "be26")),
             QStringList({"BE26-1234567"}));
    QCOMPARE(ringTexts(*m_snap, m_snap->completeRings(lefevre, "", 2)),
             QStringList({"BE-2025-100", "BE-2025-101"}));
    QVERIFY(m_snap->completeRings(-1, "").empty());
}

// The name cell offers owners typed into other rows of the open category
// before they were ever stored, never the row's own half-typed name, and
// counts the grid's rows instead of the file's.
void TstRegister::completesOwnersTypedInTheGrid()
{
    GridModel rows;
    rows.setCols(Column::Count);
    rows.setRows(5);
    const auto type = [&rows](int row, const char *name, const char *locality) {
        rows.setTextMatrix(row, Column::Nom, u(name));
        rows.setTextMatrix(row, Column::Localite, u(locality));
    };
    type(1, "Nouvel Exposant", "Dinant");
    type(2, "Nouvel Exposant", "Dinant");
    const RegisterSnapshotPtr snap = m_snap;
    const RegisterTypingHelp help([snap] { return snap; }, 3);
    const auto offered = [&](int row) {
        QStringList out;
        for (const Completion &c : help.complete(rows, row, Column::Nom))
            out << c.shown;
        return out;
    };
    type(3, "No", "");
    QCOMPARE(offered(3), QStringList({u("Nouvel Exposant \u2014 Dinant")}));
    // Accepting it writes the spelling of the grid.
    const QList<Completion> lines = help.complete(rows, 3, Column::Nom);
    QCOMPARE(lines.front().cells,
             (QList<std::pair<int, QString>>{{Column::Nom, u("Nouvel Exposant")}, {Column::Localite, u("Dinant")}}));
    // A name typed only in the row asked about is no proposal.
    type(3, "Zorro Unique", "");
    type(4, "Zo", "");
    QCOMPARE(offered(4), QStringList({u("Zorro Unique")}));
    QCOMPARE(offered(3), QStringList());
    // Taken off again: not offered any more.
    type(3, "", "");
    QCOMPARE(offered(4), QStringList());
    // Typed in the grid more than a known owner is in all files: first.
    type(4, "Le", "");
    const QStringList before = offered(4);
    QVERIFY2(before.size() >= 2, qPrintable(before.join(" | ")));
    type(1, "Lefèbvre Jean", "Liège");
    type(2, "Lefèbvre Jean", "Liège");
    type(3, "Lefèbvre Jean", "Liège");
    QCOMPARE(offered(4).front(), u("Lefèbvre Jean \u2014 Liège"));
}

// The fold made character by character from its table is the fold of the
// whole text: every pair of the characters a record can hold, and longer
// texts of them and of the Latin letters beyond.
void TstRegister::foldsAsNormalised()
{
    QString chars;
    for (int b = 1; b < 256; ++b)
        chars += QChar(cp1252::toUnicode(static_cast<unsigned char>(b)));
    for (char16_t u = 0x100; u < 0x250; u += 7)
        chars += QChar(u);
    for (QChar a : std::as_const(chars)) {
        for (QChar b : std::as_const(chars)) {
            const QString text = QString(a) + b;
            if (ownerkey::fold(text) != ownerkey::foldByNormalising(text))
                QFAIL(qPrintable(QStringLiteral("« %1 » (U+%2 U+%3) : « %4 », attendu « %5 »")
                                     .arg(text)
                                     .arg(a.unicode(), 4, 16, QLatin1Char('0'))
                                     .arg(b.unicode(), 4, 16, QLatin1Char('0'))
                                     .arg(ownerkey::fold(text), ownerkey::foldByNormalising(text))));
        }
    }
    QRandomGenerator rng(2026);
    for (int i = 0; i < 2000; ++i) {
        QString text;
        for (int k = int(rng.bounded(30)); k > 0; --k)
            text += chars.at(int(rng.bounded(int(chars.size()))));
        QCOMPARE(ownerkey::fold(text), ownerkey::foldByNormalising(text));
    }
    // Beyond the table, the whole text is normalised.
    for (const QString &text : {u("ﬁlle Ⅻ"), u("e\u0301cole"), u("Ｌｉｅｇｅ")})
        QCOMPARE(ownerkey::fold(text), ownerkey::foldByNormalising(text));
}

void TstRegister::near_data()
{
    QTest::addColumn<QString>("name1");
    QTest::addColumn<QString>("locality1");
    QTest::addColumn<QString>("name2");
    QTest::addColumn<QString>("locality2");
    QTest::addColumn<bool>("isNear");

    const QString liege = u("Liège");
    QTest::newRow("a letter more") << u("Lefèvre Jean") << liege << u("Lefèbvre Jean") << liege << true;
    QTest::newRow("words in another order") << u("Lefèvre Jean") << liege << u("Jean Lefèvre") << liege << true;
    QTest::newRow("another locality") << u("Lefèvre Jean") << liege << u("LEFEVRE jean") << "Liege-Angleur" << true;
    QTest::newRow("the same owner") << u("Lefèvre Jean") << liege << "LEFEVRE JEAN" << "LIEGE" << false;
    QTest::newRow("spaced otherwise") << "Van Damme Eric" << "Spa" << "Vandamme Eric" << "Spa" << true;
    QTest::newRow("two letters of a long word") << u("Vandenbroucke José") << "Spa" << u("Vandebrouke José") << "Spa" << true;
    QTest::newRow("a letter in a 6-letter word") << "Dupont Luc" << "Spa" << "Dupond Luc" << "Spa" << true;
    QTest::newRow("Paul and Pauline") << "Martin Paul" << "Spa" << "Martin Pauline" << "Spa" << false;
    QTest::newRow("Paul and Paula") << "Martin Paul" << "Spa" << "Martin Paula" << "Spa" << false;
    QTest::newRow("Jean and Jeanne") << "Jean Dupont" << "Spa" << "Jeanne Dupont" << "Spa" << false;
    QTest::newRow("short first names") << "Dupont Luc" << "Spa" << u("Dupont Léa") << "Spa" << false;
    QTest::newRow("a letter, another town") << "Dupont Luc" << "Spa" << "Dupond Luc" << "Huy" << false;
    QTest::newRow("two letters of a short word") << "Dupont Luc" << "Spa" << "Dupuis Luc" << "Spa" << false;
    QTest::newRow("three letters in all") << u("Vandenbroucke Josée") << "Spa" << u("Vandebrouke Josés") << "Spa" << false;
    QTest::newRow("a word more") << "Dupont Luc" << "Spa" << "Dupont Luc Marie" << "Spa" << false;
    QTest::newRow("another order and a letter") << u("Jean Lefèvre") << liege << u("Lefèbvre Jean") << liege << true;
    QTest::newRow("two letters swapped in a long word") << "Dupont Christophe" << "Spa" << "Dupont Chirstophe" << "Spa" << true;
}

void TstRegister::near()
{
    QFETCH(QString, name1);
    QFETCH(QString, locality1);
    QFETCH(QString, name2);
    QFETCH(QString, locality2);
    const auto key = [](const QString &n, const QString &l) {
        return nearspelling::nearKey(ownerkey::fold(n), ownerkey::fold(l));
    };
    QTEST(nearspelling::near(key(name1, locality1), key(name2, locality2)), "isNear");
    QTEST(nearspelling::near(key(name2, locality2), key(name1, locality1)), "isNear");
    // The year's groups find the pair through their quick pre-test and
    // their ordering by length, whatever the order the owners come in.
    for (const bool reversed : {false, true}) {
        SpellingTally tally;
        tally.add(reversed ? name2 : name1, reversed ? locality2 : locality1, 3);
        tally.add(reversed ? name1 : name2, reversed ? locality1 : locality2);
        QFETCH(bool, isNear);
        QCOMPARE(nearSpellingGroups(tally.members()).size(), size_t(isNear ? 1 : 0));
    }
}

// The groups of 2026: the five spellings of one exhibitor in one group
// (chained through the word order and the locality), Martin Paul and
// Martin Pauline apart.
void TstRegister::groupsOfTheYear()
{
    const std::vector<SpellingGroup> groups = nearSpellingGroups(*m_snap);
    QCOMPARE(groups.size(), size_t(1));
    QStringList spellings;
    for (const auto &s : groups.front().spellings())
        spellings << QStringLiteral("%1/%2 %3").arg(s.name, s.locality).arg(s.count);
    QCOMPARE(spellings, QStringList({u("Lefèvre Jean/Liège 2"), u("Jean Lefèvre/Liège 1"),
                                     u("Lefèbvre Jean/Liège 1"), u("Lefèvre Jean/Liege-Angleur 1")}));
    QCOMPARE(groups.front().members.front().key, ownerkey::key(u("Lefèvre Jean"), u("Liège")));

    // With the open category 0 holding only the usual spelling, the letter
    // typed wrong is gone from the year.
    const RegisterOverlay open = overlayOf(0, {{"1", "Lefèvre Jean", "Liège", "", "", ""}});
    const std::vector<SpellingGroup> openGroups = nearSpellingGroups(*m_snap, &open);
    QCOMPARE(openGroups.size(), size_t(1));
    QCOMPARE(openGroups.front().spellings().size(), size_t(3));
}

// The palmarès' "À vérifier" names each group on one line.
void TstRegister::palmaresChecks()
{
    const PalmaresData data = palmares::readYear("2026", m_year);
    const QStringList lines = data.checks.filter(u("Orthographes proches"));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first(),
             u("Orthographes proches d'un exposant : « Lefèvre Jean » (Liège, 2 fiches), "
               "« Jean Lefèvre » (Liège, 1 fiche), « Lefèbvre Jean » (Liège, 1 fiche), "
               "« Lefèvre Jean » (Liege-Angleur, 1 fiche)."));
    QVERIFY(!data.checks.join('\n').contains("Martin"));
}

void TstRegister::rowNotes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("lines");

    const QString sport = categories::name(6);
    const QString olympique = categories::name(0);
    QTest::newRow("ring in another category, near owners")
        << 0
        << QStringList{u("Pigeon déjà engagé : %1, N° 7").arg(sport),
                       u("Exposant proche : Jean Lefèvre — Liège (1 fiche)")};
    QTest::newRow("an old bird of last year is no repeat") << 1 << QStringList{u("Exposant proche : Jean Lefèvre — Liège (1 fiche)")};
    QTest::newRow("Paul is no near owner of Pauline") << 3 << QStringList{};
    QTest::newRow("ring and card of another row of the grid")
        << 5
        << QStringList{u("Pigeon déjà engagé : %1, N° 3").arg(olympique),
                       u("Numéro de carte déjà utilisé : fiche 3")};
    QTest::newRow("near an owner of an earlier year")
        << 6 << QStringList{u("Exposant proche : Marchal Luc — Huy (3 fiches en 2025)")};
    QTest::newRow("near an owner typed in the grid only")
        << 8 << QStringList{u("Exposant proche : Noël Renée — Huy (1 fiche)")};
}

void TstRegister::rowNotes()
{
    QFETCH(int, row);
    QList<fx::Row> rows = fx::y2026cat0();
    rows << fx::Row{"3", "Dubois Marie", "Namur", "be-2026-400", "", ""}
         << fx::Row{"11", "Marchall Luc", "Huy", "", "", ""}
         << fx::Row{"12", "Noël Renée", "Huy", "", "", ""}
         << fx::Row{"13", "Noel Rennee", "Huy", "", "", ""};
    const RegisterOverlay open = overlayOf(0, rows);
    QTEST(checkRow(*m_snap, open, row).lines(), "lines");
    // An empty register (still building): the grid's own rows still count.
    if (row == 5)
        QCOMPARE(checkRow(RegisterSnapshot(), open, row).lines().size(), 2);
}

// The register and the open rows compare rings by their identity: one
// pigeon whatever the notation, another serial or year another pigeon.
void TstRegister::ringsAcrossNotations_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note");
    const QString known = u("Pigeon déjà engagé : %1, N° 1").arg(categories::name(0));
    const QString open = u("Pigeon déjà engagé : %1, N° 21").arg(categories::name(3));
    QTest::newRow("as stored") << "BE26-1234567" << known;
    QTest::newRow("the federation's form") << "B-26-1234567" << known;
    QTest::newRow("a blank after the country") << "BE 26-1234567" << known;
    QTest::newRow("typed in full") << "BE-2026-1234567" << known;
    QTest::newRow("small letters, blanks") << "be 26 1234567" << known;
    QTest::newRow("another serial") << "BE26-1234568" << QString();
    QTest::newRow("another year") << "BE25-1234567" << QString();
    QTest::newRow("another country") << "NL26-1234567" << QString();
    QTest::newRow("in the grid, another notation") << "BE-2026-7777777" << open;
    QTest::newRow("the old French order, in the grid") << "166548-98 F" << u("Pigeon déjà engagé : %1, N° 22").arg(categories::name(3));
}

void TstRegister::ringsAcrossNotations()
{
    QFETCH(QString, typed);
    QFETCH(QString, note);
    const QList<fx::Row> rows = {{"21", "Dubois Marie", "Namur", "B-26-7777777", "", ""},
                                 {"22", "Dubois Marie", "Namur", "FR-98-166548", "", ""},
                                 {"23", "Petit Luc", "Spa", "", "", ""}};
    QList<fx::Row> withTyped = rows;
    const QByteArray keep = typed.toUtf8(); // the row holds a pointer to it
    withTyped[2].pigeon = keep.constData();
    const RegisterOverlay overlay = overlayOf(3, withTyped);
    QCOMPARE(checkRow(*m_snap, overlay, 2).ring, note);
}

// The status line's notes as the entry window asks for them, row after
// row: what the grid's rows hold is indexed once for an unchanged grid, and
// every change to them (a cell typed, the order, a row taken off) is seen
// at the next note.
void TstRegister::notesFollowTheRows()
{
    GridModel rows;
    rows.setCols(Column::Count);
    const QList<fx::Row> typed = {{"1", "Dubois Marie", "Namur", "BE-2026-900", "1", "1"},
                                  {"2", "Noël René", "Huy", "be-2026-900", "1", "1"},
                                  {"3", "Petit Luc", "Spa", "BE-2026-901", "1", "1"}};
    rows.setRows(int(typed.size()) + 2);
    for (int r = 0; r < int(typed.size()); ++r) {
        const fx::Row &t = typed[r];
        for (const auto &[col, text] : {std::pair{Column::Numero, t.numero}, std::pair{Column::Nom, t.nom},
                                        std::pair{Column::Localite, t.localite}, std::pair{Column::Pigeon, t.pigeon}})
            rows.setTextMatrix(r + 1, col, u(text));
    }
    const RegisterSnapshotPtr snap = m_snap;
    const RegisterTypingHelp help([snap] { return snap; }, 3);
    bool mark = false;
    // The entry named by its card number, whatever its place in the grid.
    const QString twice = u("Pigeon déjà engagé : %1, N° %2");
    QCOMPARE(help.remark(rows, 1, &mark), twice.arg(categories::name(3)).arg(2));
    QCOMPARE(help.remark(rows, 2, &mark), twice.arg(categories::name(3)).arg(1));
    QCOMPARE(help.remark(rows, 3, &mark), QString());

    // The third row now has the ring too: each row names the first other.
    rows.setTextMatrix(3, Column::Pigeon, "BE-2026-900");
    QCOMPARE(help.remark(rows, 3, &mark), twice.arg(categories::name(3)).arg(1));
    // The order changes: the card numbers follow their entries.
    rows.permute({2, 0, 1, 3});
    QCOMPARE(help.remark(rows, 1, &mark), twice.arg(categories::name(3)).arg(1));
    // A card number typed twice.
    rows.setTextMatrix(1, Column::Numero, "2");
    QCOMPARE(help.remark(rows, 1, &mark),
             twice.arg(categories::name(3)).arg(1) + u(" · Numéro de carte déjà utilisé : fiche 3"));
    // Rows taken off: the ring is left once.
    rows.RemoveItems(2, 2);
    QCOMPARE(help.remark(rows, 1, &mark), QString());
}

// What the status line and the completion ask of the open rows, in lines
// that do not depend on the order in which the overlay came to know them.
QStringList overlayLines(const RegisterOverlay &o)
{
    QStringList out;
    const auto joined = [](const QList<int> &rows) {
        QStringList s;
        for (int r : rows)
            s << QString::number(r);
        return s.join(QLatin1Char(','));
    };
    for (int r = 0; r < o.rowCount(); ++r) {
        const RegisterOverlay::Row row = o.row(r);
        const int owner = o.ownerOfRow(r);
        const QString key = owner < 0 ? QString() : o.owners()[size_t(owner)].key;
        out << QStringLiteral("%1: %2|%3|%4|%5 owner %6 rows %7 ring %8 card %9")
                   .arg(r)
                   .arg(row.card, row.name, row.locality, row.ring)
                   .arg(QString(key).replace(QLatin1Char('\n'), QLatin1Char('/')))
                   .arg(owner < 0 ? 0 : o.ownerRows(key))
                   .arg(joined(o.rowsWithRing(row.ring)), joined(o.rowsWithCard(row.card)));
    }
    QStringList spellings;
    for (const RegisterOverlay::Spelling &s : o.spellings()) {
        if (s.count > 0)
            spellings << QStringLiteral("%1/%2 %3").arg(s.name, s.locality).arg(s.count);
    }
    spellings.sort();
    QStringList owners;
    for (const RegisterOverlay::Owner &w : o.owners()) {
        if (w.count > 0)
            owners << QStringLiteral("%1 %2").arg(QString(w.key).replace(QLatin1Char('\n'), QLatin1Char('/'))).arg(w.count);
    }
    owners.sort();
    return out + spellings + owners;
}

void TstRegister::overlayFollowsAsReadAnew_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 7u, 31u, 2026u, 90001u})
        QTest::addRow("seed %u", seed) << seed;
}

// The overlay of the open rows, brought up to date from the rows' changes
// (typing, erasing, columns emptied, rows added, pastes, completions,
// sorts, undo and redo; sometimes more changes than the rows keep), says
// what an overlay made anew from the same rows says.
void TstRegister::overlayFollowsAsReadAnew()
{
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fpigeons4"));
    QVERIFY(writeAll(path, palmaresfixture::records({{"3", "Lefèvre Jean", "Liège", "BE-1", "2", "30"},
                                                   {"1", "LEFEVRE JEAN", "Liege", "be-1", "1", "12"},
                                                   {"1", "Martin Paul", "Spa", "BE-2", "1", "12"},
                                                   {"", "", "", "", "0", "0"},
                                                   {"7", "Martin Paul", "Spa", "", "0", "0"}})));
    Category c(path);
    QString error;
    QVERIFY2(c.load(&error), qPrintable(error));
    RegisterOverlay followed(4, c.rows());
    const char letters[] = "AeÉ 1-";
    for (int i = 0; i < 300; ++i) {
        const int rows = c.rows().Rows();
        const int row = 1 + int(rng.bounded(rows - 1));
        const int col = int(rng.bounded(4)); // the cells the overlay reads
        switch (rng.bounded(11)) {
        case 0:
        case 1:
            c.typeCharacter(row, col, static_cast<unsigned char>(letters[rng.bounded(int(sizeof letters) - 1)]));
            break;
        case 2:
            c.eraseCharacter(row, col);
            break;
        case 3:
            c.clearCells(row, std::min(rows - 1, row + int(rng.bounded(3))), col);
            break;
        case 4:
            c.addRow();
            break;
        case 5:
            c.growRows(rows + int(rng.bounded(3)));
            break;
        case 6:
            Module1::NOMCOPIE = QStringLiteral("Martin Paul");
            Module1::LOCCOPIE = QStringLiteral("Spa");
            c.pasteOwner(row, std::min(rows - 1, row + int(rng.bounded(3))));
            break;
        case 7:
            c.setCells(row, {{Column::Nom, u("Lefèvre Jean")}, {Column::Localite, u("Liège")},
                             {Column::Pigeon, QStringLiteral("BE-2")}});
            break;
        case 8:
            c.sortBy(int(rng.bounded(6)));
            break;
        case 9:
            c.undo();
            break;
        case 10:
            c.redo();
            break;
        }
        // Asked after most steps, sometimes only after many.
        if (rng.bounded(100) < 60 || (i % 97) == 96) {
            followed.follow(4, c.rows());
            QCOMPARE(overlayLines(followed), overlayLines(RegisterOverlay(4, c.rows())));
        }
    }
}

void TstRegister::notesWaitForTheRowsRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("whileRead");
    QTest::newRow("as loaded") << QString() << false;
    QTest::newRow("a ring typed before") << "ring" << false;
    QTest::newRow("a ring typed while read") << "ring" << true;
    QTest::newRow("sorted while read") << "sort" << true;
    QTest::newRow("rings emptied while read") << "empty" << true;
}

// A category read on another thread: while its rows are read, no row gets
// a note (none claiming a ring or a card number seen once that the grid
// holds twice) and none is marked; once they are read, the window is told
// once, and every row's note is what a reading on the spot gives, the
// changes made meanwhile included.
void TstRegister::notesWaitForTheRowsRead()
{
    QFETCH(QString, change);
    QFETCH(bool, whileRead);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fpigeons3"));
    QVERIFY(writeAll(path, palmaresfixture::records({{"1", "Dubois Marie", "Namur", "BE-2026-900", "1", "10"},
                                                                     {"2", "Noël René", "Huy", "be-2026-900", "1", "30"},
                                                                     {"3", "Petit Luc", "Spa", "BE-2026-901", "1", "20"},
                                                                     {"3", "Marchall Luc", "Huy", "", "1", "5"}})));
    Category c(path);
    QString error;
    QVERIFY2(c.load(&error), qPrintable(error));
    const RegisterSnapshotPtr snap = m_snap;
    RegisterTypingHelp help([snap] { return snap; }, 3, 0); // always on another thread
    const RegisterTypingHelp onTheSpot([snap] { return snap; }, 3, std::numeric_limits<int>::max());
    int told = 0;
    help.answersChanged = [&told] { ++told; };
    const auto makeChange = [&] {
        if (change == "ring")
            c.setCells(3, {{Column::Pigeon, QStringLiteral("BE-2026-900")}});
        else if (change == "sort")
            c.sortBy(Column::Points);
        else if (change == "empty")
            c.clearCells(1, 3, Column::Pigeon);
    };
    if (!whileRead)
        makeChange();
    const GridModel &rows = c.rows();
    for (int r = 1; r < rows.Rows(); ++r) {
        bool mark = true;
        QCOMPARE(help.remark(rows, r, &mark), QString());
        QVERIFY(!mark);
    }
    QVERIFY(!help.rowsIndexed());
    if (whileRead)
        makeChange();
    QTRY_VERIFY(help.rowsIndexed());
    QCOMPARE(told, 1);
    int noted = 0;
    for (int r = 1; r < rows.Rows(); ++r) {
        bool mark = false;
        bool expectedMark = false;
        const QString note = help.remark(rows, r, &mark);
        QCOMPARE(note, onTheSpot.remark(rows, r, &expectedMark));
        QCOMPARE(mark, expectedMark);
        noted += note.isEmpty() ? 0 : 1;
    }
    QVERIFY(noted > 0); // the near owner at least
    QCOMPARE(told, 1);
}

// The cache taken, then cut short or written over by another program (a
// cleaner, a full disk) while the register made from it is in use: the
// register stays as it was, and a later build reads the files again.
void TstRegister::cacheChangedWhileInUse_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("cut to nothing") << "empty";
    QTest::newRow("cut to its header") << "header";
    QTest::newRow("written over") << "over";
}

void TstRegister::cacheChangedWhileInUse()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    QTemporaryDir cache;
    QVERIFY(fx::write(dir.path()));
    const QString y2026 = QDir(dir.path()).filePath("2026");
    {
        RegisterBuilder first(cache.path());
        first.build("2026", y2026);
        QVERIFY(first.saveCache());
    }
    const QString file = QDir(cache.path()).filePath(QDir(cache.path()).entryList(QDir::Files).first());
    RegisterBuilder later(cache.path());
    const RegisterSnapshotPtr inUse = later.build("2026", y2026);
    QVERIFY(later.earlierFromCache());
    const QStringList before = wholeRegister(*inUse);

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    if (change == "over")
        QVERIFY(f.write(QByteArray(size, '\xff')) == size);
    else
        QVERIFY(f.resize(change == "empty" ? 0 : 64));
    f.close();

    QCOMPARE(wholeRegister(*inUse), before); // every ring looked at
    RegisterBuilder next(cache.path());
    QCOMPARE(wholeRegister(*next.build("2026", y2026)), before);
    QVERIFY(!next.earlierFromCache());
}

QTEST_GUILESS_MAIN(TstRegister)
#include "tst_register.moc"
