// The previous version of a category file kept by each save in the year
// folder's "sauvegardes": its name, its content, that it shares the old
// file's data where hard links work, the copies of the last week kept and
// of older ones the five newest per category in the order of their
// sequence whatever the clock said, no new version for the same records,
// and no copy left by a save that did not happen (a failed sync included).

#include "core/data/categoryfile.h"
#include "core/data/backups.h"
#include "core/platform/filesync.h"
#include "filebytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

QByteArray records(char fill, int count)
{
    return QByteArray(qsizetype(count) * 80, fill);
}

QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

// The identity of the file a name leads to (its inode; on Windows its
// volume and file index); 0 when there is none.
quint64 inode(const QString &path)
{
#ifdef Q_OS_WIN
    const HANDLE file = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    quint64 id = 0;
    if (GetFileInformationByHandle(file, &info))
        id = ((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow) ^ (quint64(info.dwVolumeSerialNumber) << 48);
    CloseHandle(file);
    return id;
#else
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
#endif
}

QStringList names(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A year folder with one category file and the store's options for it.
struct YearFolder {
    QTemporaryDir dir;
    QString path = dir.filePath("fpigeons6");
    QString backups = dir.filePath("sauvegardes");
    SaveOptions options{backups, 5};

    // True when stored and confirmed by the disk.
    bool save(const QByteArray &bytes, QString *error)
    {
        return CategoryStore::instance().save(path, bytes, options, error) == SaveResult::Stored;
    }
};

// Makes the rename over the category file fail: a folder with something in
// it takes the file's place.
void folderInTheWay(const QString &path)
{
    QFile::remove(path);
    QDir().mkpath(path + "/x");
}

} // namespace

class TstBackups : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void saveKeepsOldFile_data();
    void saveKeepsOldFile();
    void takenNameMovesToNextSequence_data();
    void takenNameMovesToNextSequence();
    void fiveNewestKeptOthersUntouched();
    void clockSetBackKeepsNewest_data();
    void clockSetBackKeepsNewest();
    void manySavesInOneSecond();
    void keptByAgeAndNumber_data();
    void keptByAgeAndNumber();
    void visitsMakeNoVersion();
    void whatCountsAsTheSameRecords_data();
    void whatCountsAsTheSameRecords();
    void sameRecordsSyncedAgain();
    void noCopyOfNothing_data();
    void noCopyOfNothing();
    void failedSaveLeavesNoCopy_data();
    void failedSaveLeavesNoCopy();
};

void TstBackups::cleanup()
{
    categoryfile::testing::setHardLinksRefused(false);
    categoryfile::testing::setBeforeReplace(nullptr);
    platform::testing::setSyncFailure(0);
}

// The two ways a copy is kept: a hard link, or a copy where links are
// refused.
static void addKeepingWays()
{
    QTest::addColumn<bool>("linksRefused");
    QTest::newRow("hard link") << false;
    QTest::newRow("copy where links are refused") << true;
}

void TstBackups::saveKeepsOldFile_data()
{
    addKeepingWays();
}

void TstBackups::saveKeepsOldFile()
{
    QFETCH(bool, linksRefused);
    categoryfile::testing::setHardLinksRefused(linksRefused);
    YearFolder year;
    const QByteArray old = records('o', 3);
    QVERIFY(writeAll(year.path, old));
    const quint64 oldInode = inode(year.path);

    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    QString error;
    QVERIFY2(year.save(records('n', 2), &error), qPrintable(error));
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(contentsOf(year.path), records('n', 2));

    // One file in sauvegardes, nothing else (no temporary copy left).
    const QStringList kept = names(year.backups);
    QCOMPARE(kept.size(), 1);
    const QRegularExpressionMatch m =
        QRegularExpression("^fpigeons6 0001 (\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d)$").match(kept[0]);
    QVERIFY2(m.hasMatch(), qPrintable(kept[0]));
    const QDateTime stamp = QDateTime::fromString(m.captured(1), "yyyy-MM-dd HH-mm-ss");
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(kept[0]));

    const QString backup = QDir(year.backups).filePath(kept[0]);
    QCOMPARE(contentsOf(backup), old);
    QCOMPARE(categoryfile::listBackups(year.backups, "fpigeons6"), QStringList{backup});
    if (linksRefused)
        QVERIFY(inode(backup) != oldInode);
    else
        QCOMPARE(inode(backup), oldInode); // the old data, not a copy of it
}

void TstBackups::takenNameMovesToNextSequence_data()
{
    addKeepingWays();
}

// Another saver that takes the name between the listing of the copies and
// the making of this one: its copy stays, this one takes the next sequence.
// The other's copy is stood in for by a folder of that name, which the
// listing does not count but which takes the name all the same.
void TstBackups::takenNameMovesToNextSequence()
{
    QFETCH(bool, linksRefused);
    categoryfile::testing::setHardLinksRefused(linksRefused);
    YearFolder year;
    QVERIFY(writeAll(year.path, records('o', 1)));
    // The first sequence is taken for this second and the next ones, so
    // that the save falls on a taken name whenever it runs.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s < 3; ++s) {
        const QString name = categoryfile::backupName(year.backups, "fpigeons6", 1,
                                                      now.addSecs(s).toString("yyyy-MM-dd HH-mm-ss"));
        taken << QFileInfo(name).fileName();
        QVERIFY(QDir().mkpath(name + "/autre"));
    }
    QString error;
    QVERIFY2(year.save(records('n', 1), &error), qPrintable(error));
    QStringList made = names(year.backups);
    for (const QString &t : taken)
        made.removeOne(t);
    QCOMPARE(made.size(), 1);
    const QString name = made[0];
    QVERIFY2(name.startsWith("fpigeons6 0002 ") && taken.contains(QString(name).replace(" 0002 ", " 0001 ")),
             qPrintable(name));
    QCOMPARE(contentsOf(QDir(year.backups).filePath(name)), records('o', 1));
    for (const QString &t : taken)
        QVERIFY(QFileInfo::exists(QDir(year.backups).filePath(t + "/autre")));
}

void TstBackups::fiveNewestKeptOthersUntouched()
{
    YearFolder year;
    QVERIFY(writeAll(year.path, records('o', 1)));
    QVERIFY(QDir().mkpath(year.backups));
    // Older copies of this category, in no order, with suffixes that sort
    // wrongly as text ("-10" after "-9").
    const QStringList older = {
        "fpigeons6 2021-03-01 08-00-00",    "fpigeons6 2020-01-01 10-00-00-9",
        "fpigeons6 2020-01-01 10-00-00-10", "fpigeons6 2020-01-01 10-00-00",
        "fpigeons6 2019-12-31 23-59-59",    "fpigeons6 2020-01-01 10-00-00-2",
    };
    // Not copies of this category: never removed.
    const QStringList others = {
        "fpigeons16 2001-01-01 00-00-00", "fpigeons1 2001-01-01 00-00-00",
        "fpigeons6 2001-01-01 00-00-00 avant correction", "fpigeons6", "notes.txt",
    };
    for (const QString &name : older + others)
        QVERIFY(writeAll(QDir(year.backups).filePath(name), name.toUtf8()));

    QString error;
    QVERIFY2(year.save(records('n', 1), &error), qPrintable(error));

    QStringList kept;
    for (const QString &path : categoryfile::listBackups(year.backups, "fpigeons6"))
        kept << QFileInfo(path).fileName();
    QCOMPARE(kept.size(), 5);
    QVERIFY2(kept[0].startsWith("fpigeons6 0001 " + QDate::currentDate().toString("yyyy-MM-dd")),
             qPrintable(kept[0]));
    QCOMPARE(kept.mid(1), (QStringList{"fpigeons6 2021-03-01 08-00-00", "fpigeons6 2020-01-01 10-00-00-10",
                                       "fpigeons6 2020-01-01 10-00-00-9", "fpigeons6 2020-01-01 10-00-00-2"}));
    for (const QString &name : others)
        QCOMPARE(contentsOf(QDir(year.backups).filePath(name)), name.toUtf8());
    QCOMPARE(names(year.backups).size(), 5 + others.size());
}

void TstBackups::clockSetBackKeepsNewest_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<qint64>("sequence"); // of the copy the save makes
    QTest::addColumn<QStringList>("olderKept");
    QTest::newRow("numbered copies made with the clock ahead")
        << QStringList{"fpigeons6 0001 2099-01-01 00-00-05", "fpigeons6 0002 2099-01-01 00-00-04",
                       "fpigeons6 0003 2099-01-01 00-00-03", "fpigeons6 0004 2099-01-01 00-00-02",
                       "fpigeons6 0005 2099-01-01 00-00-01"}
        << qint64(6)
        << QStringList{"fpigeons6 0005 2099-01-01 00-00-01", "fpigeons6 0004 2099-01-01 00-00-02",
                       "fpigeons6 0003 2099-01-01 00-00-03", "fpigeons6 0002 2099-01-01 00-00-04"};
    QTest::newRow("time-named copies from the future")
        << QStringList{"fpigeons6 2099-01-01 00-00-00", "fpigeons6 2099-01-01 00-00-00-2",
                       "fpigeons6 2098-06-01 00-00-00", "fpigeons6 2099-01-01 00-00-01",
                       "fpigeons6 2097-01-01 00-00-00"}
        << qint64(1)
        << QStringList{"fpigeons6 2099-01-01 00-00-01", "fpigeons6 2099-01-01 00-00-00-2",
                       "fpigeons6 2099-01-01 00-00-00", "fpigeons6 2098-06-01 00-00-00"};
    // Sequences far apart, times in any order, time-named ones older than
    // all: the sequence alone orders them.
    QTest::newRow("mixed, with wide sequences")
        << QStringList{"fpigeons6 0007 2030-01-01 00-00-00", "fpigeons6 2099-12-31 23-59-59",
                       "fpigeons6 0099 2001-01-01 00-00-00", "fpigeons6 12345 1999-01-01 00-00-00",
                       "fpigeons6 0008 2025-01-01 00-00-00", "fpigeons6 0100 2001-01-01 00-00-00"}
        << qint64(12346)
        << QStringList{"fpigeons6 12345 1999-01-01 00-00-00", "fpigeons6 0100 2001-01-01 00-00-00",
                       "fpigeons6 0099 2001-01-01 00-00-00", "fpigeons6 0008 2025-01-01 00-00-00"};
}

// Copies whose names say a later time than now (a clock that was ahead, a
// dead battery since, another computer on the share): the copy just made is
// the newest all the same and is never removed.
void TstBackups::clockSetBackKeepsNewest()
{
    QFETCH(QStringList, existing);
    QFETCH(qint64, sequence);
    QFETCH(QStringList, olderKept);
    YearFolder year;
    QVERIFY(writeAll(year.path, records('o', 1)));
    QVERIFY(QDir().mkpath(year.backups));
    for (const QString &name : existing)
        QVERIFY(writeAll(QDir(year.backups).filePath(name), name.toUtf8()));

    QString error;
    QVERIFY2(year.save(records('n', 1), &error), qPrintable(error));
    const QStringList kept = categoryfile::listBackups(year.backups, "fpigeons6");
    QCOMPARE(kept.size(), 5);
    const QString prefix = QStringLiteral("fpigeons6 %1 ").arg(sequence, 4, 10, QLatin1Char('0'));
    QVERIFY2(QFileInfo(kept[0]).fileName().startsWith(prefix), qPrintable(kept[0]));
    QCOMPARE(contentsOf(kept[0]), records('o', 1));
    QCOMPARE(fileNames(kept.mid(1)), olderKept);
    QCOMPARE(names(year.backups).size(), 5);
}

// More saves than the five copies kept of older ones, most within one
// second: none pushes another out (they are all of this week), and each
// one's copy is the newest and holds what the file had before it.
void TstBackups::manySavesInOneSecond()
{
    YearFolder year;
    QVERIFY(writeAll(year.path, records('a', 1)));
    for (char c = 'b'; c <= 'm'; ++c) {
        QString error;
        QVERIFY2(year.save(records(c, 1), &error), qPrintable(error));
        const QStringList kept = categoryfile::listBackups(year.backups, "fpigeons6");
        QCOMPARE(kept.size(), c - 'a');
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(contentsOf(kept[i]), records(char(c - 1 - i), 1));
    }
}

// Visits that only look store the same records again: however many, they
// push no version out of those kept and do not even rewrite the file.
void TstBackups::visitsMakeNoVersion()
{
    YearFolder year;
    QVERIFY(writeAll(year.path, records('a', 1)));
    QString error;
    for (char c = 'b'; c <= 'g'; ++c)
        QVERIFY2(year.save(records(c, 1), &error), qPrintable(error));
    const QStringList before = categoryfile::listBackups(year.backups, "fpigeons6");
    QCOMPARE(before.size(), 6);
    QCOMPARE(contentsOf(before[0]), records('f', 1)); // the version before the last change
    const quint64 fileInode = inode(year.path);

    for (int visit = 0; visit < 6; ++visit)
        QVERIFY2(year.save(records('g', 1), &error), qPrintable(error));
    QCOMPARE(categoryfile::listBackups(year.backups, "fpigeons6"), before);
    QCOMPARE(names(year.backups).size(), 6);
    QCOMPARE(inode(year.path), fileInode); // not replaced by a copy of itself
    QCOMPARE(contentsOf(year.path), records('g', 1));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(contentsOf(before[i]), records(char('f' - i), 1));

    // The next change keeps the version the visits left alone.
    QVERIFY2(year.save(records('h', 1), &error), qPrintable(error));
    const QStringList after = categoryfile::listBackups(year.backups, "fpigeons6");
    QCOMPARE(after.size(), 7);
    QCOMPARE(contentsOf(after[0]), records('g', 1));
    QCOMPARE(after.mid(1), before);
}

// "n<sequence>" for the numbered copies first to last.
static QStringList numberedCopies(int first, int last)
{
    QStringList labels;
    for (int n = first; n <= last; ++n)
        labels << QStringLiteral("n%1").arg(n);
    return labels;
}

void TstBackups::keptByAgeAndNumber_data()
{
    // The ages, in hours before the prune, of the numbered copies (sequence
    // 1 and up; the last is the one just made) and of copies named by time
    // alone by earlier versions ("t0", "t1"...); the copies that stay.
    QTest::addColumn<QList<int>>("numbered");
    QTest::addColumn<QList<int>>("timeNamed");
    QTest::addColumn<QStringList>("kept");
    const int day = 24;
    QTest::newRow("quick stores in a row: all kept")
        << QList<int>{0, 0, 0, 0, 0, 0, 0, 0} << QList<int>{} << numberedCopies(1, 8);
    QTest::newRow("all older than a week: the five newest")
        << QList<int>{30 * day, 29 * day, 28 * day, 27 * day, 26 * day, 25 * day, 24 * day, 0} << QList<int>{}
        << numberedCopies(4, 8);
    QTest::newRow("the week's copies beyond the five newest")
        << QList<int>{20 * day, 10 * day, 160, 150, 140, 130, 120, 0} << QList<int>{} << numberedCopies(3, 8);
    QTest::newRow("the edge of the week")
        << QList<int>{7 * day + 1, 7 * day - 1, 10 * day, 10 * day, 10 * day, 10 * day, 0} << QList<int>{}
        << numberedCopies(2, 7);
    // A station whose clock was ahead made the first ones, one whose clock
    // was behind the others.
    QTest::newRow("recent copies among older ones")
        << QList<int>{1, 2, 3, 10 * day, 11 * day, 12 * day, 13 * day, 14 * day, 15 * day, 16 * day}
        << QList<int>{} << numberedCopies(1, 3) + numberedCopies(6, 10);
    QTest::newRow("more than fifty recent: the fifty newest")
        << QList<int>(55, 0) << QList<int>{} << numberedCopies(6, 55);
    // Two days ahead tells nothing of the age; two hours ahead is another
    // station's clock.
    QTest::newRow("a time ahead of now")
        << QList<int>{-2 * day, -2, 10 * day, 10 * day, 10 * day, 10 * day, 10 * day, 0} << QList<int>{}
        << QStringList{"n2"} + numberedCopies(4, 8);
    QTest::newRow("copies named by time alone")
        << QList<int>{10 * day, 10 * day, 10 * day, 10 * day, 0} << QList<int>{1 * day, 2 * day, 12 * day}
        << numberedCopies(1, 5) + QStringList{"t0", "t1"};
}

// Which copies a prune leaves, by their number and by the time in their
// names, at a fixed moment.
void TstBackups::keptByAgeAndNumber()
{
    QFETCH(QList<int>, numbered);
    QFETCH(QList<int>, timeNamed);
    QFETCH(QStringList, kept);
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QDateTime now(QDate(2026, 12, 15), QTime(14, 0));
    const auto stampAt = [&](int hoursBefore) {
        return now.addSecs(-3600LL * hoursBefore).toString("yyyy-MM-dd HH-mm-ss");
    };
    QHash<QString, QString> labelOf;
    QString justMade;
    for (int i = 0; i < numbered.size(); ++i) {
        justMade = categoryfile::backupName(folder, "fpigeons6", i + 1, stampAt(numbered[i]));
        QVERIFY(writeAll(justMade, "copy"));
        labelOf[justMade] = QStringLiteral("n%1").arg(i + 1);
    }
    for (int i = 0; i < timeNamed.size(); ++i) {
        const QString path = QDir(folder).filePath("fpigeons6 " + stampAt(timeNamed[i]));
        QVERIFY(writeAll(path, "copy"));
        labelOf[path] = QStringLiteral("t%1").arg(i);
    }
    QString error;
    QVERIFY2(categoryfile::pruneBackups(folder, "fpigeons6", 5, justMade, &error, now), qPrintable(error));
    QStringList left;
    for (const QString &path : categoryfile::listBackups(folder, "fpigeons6"))
        left << labelOf.value(path, path);
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    QCOMPARE(left, kept);
}

void TstBackups::whatCountsAsTheSameRecords_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<bool>("newVersion");
    const QByteArray three = records('r', 2) + records('s', 1);
    QByteArray lastByte = three;
    lastByte[lastByte.size() - 1] = 't';
    QTest::newRow("the same records") << three << three << false;
    QTest::newRow("no records, an empty file") << QByteArray() << QByteArray() << false;
    QTest::newRow("one byte differs, the last") << three << lastByte << true;
    QTest::newRow("the same records, a trailing piece on disk") << three + "piece" << three << true;
    QTest::newRow("one record fewer") << three << three.left(160) << true;
    QTest::newRow("one record more") << three.left(160) << three << true;
    QTest::newRow("the records emptied") << three << QByteArray() << true;
}

void TstBackups::whatCountsAsTheSameRecords()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, saved);
    QFETCH(bool, newVersion);
    YearFolder year;
    QVERIFY(writeAll(year.path, onDisk));
    const quint64 fileInode = inode(year.path);
    QString error;
    QVERIFY2(year.save(saved, &error), qPrintable(error));
    QCOMPARE(contentsOf(year.path), saved);
    QCOMPARE(inode(year.path) != fileInode, newVersion);
    const QStringList kept = categoryfile::listBackups(year.backups, "fpigeons6");
    QCOMPARE(kept.size(), newVersion && !onDisk.isEmpty() ? 1 : 0);
    if (!kept.isEmpty())
        QCOMPARE(contentsOf(kept[0]), onDisk);
}

// A save whose sync failed is retried with the same records, now already in
// the file: the retry syncs again and tells whether that worked (the file
// holds the records either way: not confirmed, rather than failed).
void TstBackups::sameRecordsSyncedAgain()
{
    YearFolder year;
    QVERIFY(writeAll(year.path, records('s', 2)));
    platform::testing::setSyncFailure(EIO);
    QString error;
    QCOMPARE(CategoryStore::instance().save(year.path, records('s', 2), year.options, &error),
             SaveResult::Unconfirmed);
    QCOMPARE(error, QString::fromUtf8("le disque signale une erreur d'entrée-sortie"));
    platform::testing::setSyncFailure(0);
    QVERIFY2(year.save(records('s', 2), &error), qPrintable(error));
    QCOMPARE(contentsOf(year.path), records('s', 2));
    QVERIFY(names(year.backups).isEmpty());
}

void TstBackups::noCopyOfNothing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("no old file") << false;
    QTest::newRow("empty old file") << true;
}

void TstBackups::noCopyOfNothing()
{
    QFETCH(bool, exists);
    YearFolder year;
    if (exists)
        QVERIFY(writeAll(year.path, QByteArray()));
    QString error;
    QVERIFY2(year.save(records('n', 1), &error), qPrintable(error));
    QCOMPARE(contentsOf(year.path), records('n', 1));
    QVERIFY(categoryfile::listBackups(year.backups, "fpigeons6").isEmpty());
    QVERIFY(names(year.backups).isEmpty());
}

// A save that did not happen leaves no copy of its own, but for one that is
// the old version's only name.
void TstBackups::failedSaveLeavesNoCopy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("sauvegardes is a file")
        << "backup folder" << QStringLiteral("la copie de sauvegarde n'a pas pu être faite (");
    // The old file's name taken away before the rename, which then fails:
    // the copy is the old version's only name and stays.
    QTest::newRow("rename fails, the old name gone") << "replace" << QString();
    QTest::newRow("the disk fails the sync of the new file")
        << "sync" << QString::fromUtf8("les données n'ont pas pu être écrites sur le disque (le disque signale");
    QTest::newRow("the disk is full at the sync")
        << "sync full" << QString::fromUtf8("les données n'ont pas pu être écrites sur le disque (le disque est plein)");
}

void TstBackups::failedSaveLeavesNoCopy()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    YearFolder year;
    const QByteArray old = records('o', 2);
    QVERIFY(writeAll(year.path, old));
    // A copy from an earlier save stays whatever happens.
    QVERIFY(QDir().mkpath(year.backups));
    const QString earlier = QDir(year.backups).filePath("fpigeons6 2020-01-01 10-00-00");
    QVERIFY(writeAll(earlier, "earlier"));
    if (fault == "backup folder") {
        QVERIFY(QDir(year.backups).removeRecursively());
        QVERIFY(writeAll(year.backups, "not a folder"));
    } else if (fault == "sync") {
        platform::testing::setSyncFailure(EIO);
    } else if (fault == "sync full") {
        platform::testing::setSyncFailure(ENOSPC);
    } else {
        categoryfile::testing::setBeforeReplace(folderInTheWay);
    }

    QString error;
    QVERIFY(!year.save(records('n', 2), &error));
    QVERIFY2(!error.isEmpty() && error.startsWith(message), qPrintable(error));
    if (fault == "backup folder") {
        QCOMPARE(contentsOf(year.path), old); // refused before anything changed
        QCOMPARE(contentsOf(year.backups), QByteArray("not a folder"));
    } else if (fault == "replace") {
        const QStringList kept = categoryfile::listBackups(year.backups, "fpigeons6");
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[1], earlier);
        QCOMPARE(contentsOf(kept[0]), old);
    } else {
        QCOMPARE(categoryfile::listBackups(year.backups, "fpigeons6"), QStringList{earlier});
        QCOMPARE(names(year.backups), QStringList{QFileInfo(earlier).fileName()});
    }
    if (fault.startsWith("sync")) {
        // The old file byte for byte, nothing half-written beside it.
        QCOMPARE(contentsOf(year.path), old);
        QCOMPARE(names(year.dir.path()), (QStringList{"fpigeons6", "sauvegardes"}));
    }
}

QTEST_GUILESS_MAIN(TstBackups)
#include "tst_backups.moc"
