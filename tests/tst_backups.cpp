// The previous version of a category file kept by each save in the year
// folder's "sauvegardes": its name, its content, that it shares the old
// file's data where hard links work, the five newest kept per category, and
// no copy left by a save that did not happen.

#include "core/data/categoryfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray records(char fill, int count)
{
    return QByteArray(qsizetype(count) * 80, fill);
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

ino_t inode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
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

    bool save(const QByteArray &bytes, QString *error)
    {
        return CategoryStore::instance().save(path, bytes, options, error);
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
    void takenNameGetsSuffix();
    void fiveNewestKeptOthersUntouched();
    void manySavesInOneSecond();
    void noCopyOfNothing_data();
    void noCopyOfNothing();
    void failedSaveLeavesNoCopy_data();
    void failedSaveLeavesNoCopy();
};

void TstBackups::cleanup()
{
    categoryfile::testing::setHardLinksRefused(false);
    categoryfile::testing::setBeforeReplace(nullptr);
}

void TstBackups::saveKeepsOldFile_data()
{
    QTest::addColumn<bool>("linksRefused");
    QTest::newRow("hard link") << false;
    QTest::newRow("copy where links are refused") << true;
}

void TstBackups::saveKeepsOldFile()
{
    QFETCH(bool, linksRefused);
    categoryfile::testing::setHardLinksRefused(linksRefused);
    YearFolder year;
    const QByteArray old = records('o', 3);
    QVERIFY(writeAll(year.path, old));
    const ino_t oldInode = inode(year.path);

    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    QString error;
    QVERIFY2(year.save(records('n', 2), &error), qPrintable(error));
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(readAll(year.path), records('n', 2));

    // One file in sauvegardes, nothing else (no temporary copy left).
    const QStringList kept = names(year.backups);
    QCOMPARE(kept.size(), 1);
    const QRegularExpressionMatch m =
        QRegularExpression("^fpigeons6 (\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d)$").match(kept[0]);
    QVERIFY2(m.hasMatch(), qPrintable(kept[0]));
    const QDateTime stamp = QDateTime::fromString(m.captured(1), "yyyy-MM-dd HH-mm-ss");
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(kept[0]));

    const QString backup = QDir(year.backups).filePath(kept[0]);
    QCOMPARE(readAll(backup), old);
    QCOMPARE(categoryfile::listBackups(year.backups, "fpigeons6"), QStringList{backup});
    if (linksRefused)
        QVERIFY(inode(backup) != oldInode);
    else
        QCOMPARE(inode(backup), oldInode); // the old data, not a copy of it
}

void TstBackups::takenNameGetsSuffix()
{
    YearFolder year;
    QVERIFY(writeAll(year.path, records('o', 1)));
    // The names of this second and the next ones are taken, so that the save
    // falls on a taken name whenever it runs.
    QVERIFY(QDir().mkpath(year.backups));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s < 3; ++s) {
        const QString name = "fpigeons6 " + now.addSecs(s).toString("yyyy-MM-dd HH-mm-ss");
        taken << name;
        QVERIFY(writeAll(QDir(year.backups).filePath(name), "taken"));
    }
    QString error;
    QVERIFY2(year.save(records('n', 1), &error), qPrintable(error));
    QStringList made = names(year.backups);
    for (const QString &t : taken)
        made.removeOne(t);
    QCOMPARE(made.size(), 1);
    const QString name = made[0];
    QVERIFY2(taken.contains(name.chopped(2)) && name.endsWith("-2"), qPrintable(name));
    QCOMPARE(readAll(QDir(year.backups).filePath(name)), records('o', 1));
    for (const QString &t : taken)
        QCOMPARE(readAll(QDir(year.backups).filePath(t)), QByteArray("taken"));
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
    QVERIFY(kept[0].startsWith("fpigeons6 " + QDate::currentDate().toString("yyyy-MM-dd")));
    QCOMPARE(kept.mid(1), (QStringList{"fpigeons6 2021-03-01 08-00-00", "fpigeons6 2020-01-01 10-00-00-10",
                                       "fpigeons6 2020-01-01 10-00-00-9", "fpigeons6 2020-01-01 10-00-00-2"}));
    for (const QString &name : others)
        QCOMPARE(readAll(QDir(year.backups).filePath(name)), name.toUtf8());
    QCOMPARE(names(year.backups).size(), 5 + others.size());
}

// More saves than copies kept, most within one second: each one's copy is
// the newest and holds what the file had before it.
void TstBackups::manySavesInOneSecond()
{
    YearFolder year;
    QVERIFY(writeAll(year.path, records('a', 1)));
    for (char c = 'b'; c <= 'm'; ++c) {
        QString error;
        QVERIFY2(year.save(records(c, 1), &error), qPrintable(error));
        const QStringList kept = categoryfile::listBackups(year.backups, "fpigeons6");
        QCOMPARE(kept.size(), std::min(c - 'a', 5));
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(readAll(kept[i]), records(char(c - 1 - i), 1));
    }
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
    QCOMPARE(readAll(year.path), records('n', 1));
    QVERIFY(categoryfile::listBackups(year.backups, "fpigeons6").isEmpty());
    QVERIFY(names(year.backups).isEmpty());
}

void TstBackups::failedSaveLeavesNoCopy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("sauvegardes is a file")
        << "backup folder" << QStringLiteral("la copie de sauvegarde n'a pas pu être faite (");
    QTest::newRow("rename over the file fails") << "replace" << QString();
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
    } else {
        categoryfile::testing::setBeforeReplace(folderInTheWay);
    }

    QString error;
    QVERIFY(!year.save(records('n', 2), &error));
    QVERIFY2(!error.isEmpty() && error.startsWith(message), qPrintable(error));
    if (fault == "backup folder") {
        QCOMPARE(readAll(year.path), old); // refused before anything changed
        QCOMPARE(readAll(year.backups), QByteArray("not a folder"));
    } else {
        QCOMPARE(categoryfile::listBackups(year.backups, "fpigeons6"), QStringList{earlier});
        QCOMPARE(names(year.backups), QStringList{QFileInfo(earlier).fileName()});
    }
}

QTEST_GUILESS_MAIN(TstBackups)
#include "tst_backups.moc"
