// The one reader of a year's category files: what lies under each name,
// the records read whole or with a trailing piece, who holds a category,
// the fields of a record rewritten in place; and a category edited under
// its lock, the replaced file kept, never stored without the lock.

#include "core/data/backups.h"
#include "core/data/categoryedit.h"
#include "core/data/categorylock.h"
#include "core/data/categorynames.h"
#include "core/data/recordview.h"
#include "core/data/yearfiles.h"
#include "filebytes.h"
#include "palmaresfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace fx = palmaresfixture;

namespace {

// Drives YearFiles, RecordView and CategoryEdit over real files in a temporary folder, and checks
// both what they report and the bytes left on disk. Qt Test runs each private slot; a slot ending
// in _data first fills the table its namesake runs through, row by row. The two entries here are
// turned into record bytes by fx::records and serve as the known content of the category files.
// The last test needs its calls in order: store refused, lock taken, read, store, unlock.
const QList<fx::Row> &twoEntries()
{
    // Static because a reference is returned: the list must outlive the call.
    static const QList<fx::Row> rows = {
        {"1", "Lefèvre Jean", "Liège", "BE-2026-1", "3", "12,5"},
        {"", "Martin Paul", "Spa", "", "", ""},
    };
    return rows;
}

} // namespace

// The slots share no members: those that touch the disk make their own temporary folder, so a test
// can be run alone.
class TstYearFiles : public QObject {
    Q_OBJECT
private slots:
    void states_data();
    void states();
    void readsRecordsOrWholeFile();
    void holder_data();
    void holder();
    void recordFields();
    void editUnderLock();
};

// A missing file, a category file, and a folder under a category's name.
void TstYearFiles::states_data()
{
    QTest::addColumn<QString>("kind");
    // The enums travel as int, so they need no metatype declaration to be table columns.
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << "missing" << int(YearFiles::State::Kind::Missing)
                             << int(YearFiles::Outcome::Missing) << QString();
    QTest::newRow("file") << "file" << int(YearFiles::State::Kind::File) << int(YearFiles::Outcome::Read)
                          << QString();
    QTest::newRow("folder") << "folder" << int(YearFiles::State::Kind::Odd)
                            << int(YearFiles::Outcome::Unreadable) << QStringLiteral("un dossier porte ce nom");
}

void TstYearFiles::states()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    QFETCH(int, outcome);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Built while the folder is still empty; the file or folder is put there afterwards, and
    // list() and read() must see it.
    const YearFiles files(dir.path());
    const QByteArray records = fx::records(twoEntries());
    if (kind == "file")
        QVERIFY(writeAll(files.path(6), records));
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(files.path(6)));

    const std::vector<YearFiles::State> list = files.list();
    // One state per category, files missing or not, so that the index is the category number.
    // Checked before list[6] is read.
    QCOMPARE(int(list.size()), categories::kCount);
    const YearFiles::State &s = list[6];
    QCOMPARE(s.category, 6);
    QCOMPARE(s.path, QDir(dir.path()).filePath(QStringLiteral("fpigeons6")));
    QCOMPARE(int(s.kind), expected);
    // A folder under the name has a date but counts for no size, and anyFile() does not take it
    // for a category file.
    QCOMPARE(s.size, kind == "file" ? records.size() : 0);
    QCOMPARE(s.modified.isValid(), kind != "missing");
    QCOMPARE(files.anyFile(), kind == "file");
    // The other categories must stay absent, which a state filed under the wrong index would
    // break.
    for (int c = 0; c < categories::kCount; ++c) {
        if (c != 6)
            QVERIFY(!list[size_t(c)].exists());
    }

    // Filled beforehand to prove that a read with nothing to give empties the buffer instead of
    // leaving old bytes in it.
    QByteArray bytes("left over");
    QString why;
    QCOMPARE(int(files.read(6, &bytes, &why)), outcome);
    QCOMPARE(bytes, kind == "file" ? records : QByteArray());
    if (!error.isEmpty()) {
        QVERIFY2(why.contains(error), qPrintable(why));
        // The reason given by read() is set inside a full sentence with the category's name and
        // the path as the system writes it.
        QCOMPARE(files.unreadableText(6, why),
                 QStringLiteral("%1 : le fichier « %2 » n'a pas pu être lu (%3).")
                     .arg(categories::name(6), QDir::toNativeSeparators(s.path), why));
    }
}

// Whole records for a reader; every byte for a rewrite in place, which
// must keep a trailing piece shorter than a record.
void TstYearFiles::readsRecordsOrWholeFile()
{
    QTemporaryDir dir;
    const YearFiles files(dir.path());
    const QByteArray records = fx::records(twoEntries());
    // Two records and four more bytes: the default read stops after the second record, WholeFile
    // returns the four bytes as well.
    QVERIFY(writeAll(files.path(0), records + "tail"));
    QByteArray bytes;
    QString error;
    QCOMPARE(files.read(0, &bytes, &error), YearFiles::Outcome::Read);
    QCOMPARE(bytes, records);
    QCOMPARE(files.read(0, &bytes, &error, YearFiles::Bytes::WholeFile), YearFiles::Outcome::Read);
    QCOMPARE(bytes, records + "tail");
    QVERIFY(error.isEmpty());
}

void TstYearFiles::holder_data()
{
    QTest::addColumn<QByteArray>("lockText");
    QTest::addColumn<QString>("expected");
    // A holder with a machine identifier of its own, written through format() so that the test
    // follows the lock file's real layout.
    CategoryLock::Holder elsewhere;
    elsewhere.user = QStringLiteral("jdupont");
    elsewhere.machine = QStringLiteral("PC-CLUB");
    elsewhere.machineId = QStringLiteral("another-machine");
    elsewhere.since = QDateTime(QDate(2026, 12, 15), QTime(14, 3));
    elsewhere.pid = 1234;
    elsewhere.system = QStringLiteral("linux");
    elsewhere.known = true;
    QTest::newRow("none") << QByteArray() << QString();
    QTest::newRow("another computer") << CategoryLock::format(elsewhere)
                                      << CategoryLock::describeHolder(elsewhere);
    // A lock file that cannot be understood still means a holder: an empty answer would show the
    // category as free.
    QTest::newRow("not a lock") << QByteArray("\x01\x02 garbage") << QStringLiteral("un utilisateur inconnu");
}

void TstYearFiles::holder()
{
    QFETCH(QByteArray, lockText);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const YearFiles files(dir.path());
    QVERIFY(writeAll(files.path(3), fx::records(twoEntries())));
    if (!lockText.isEmpty())
        QVERIFY(writeAll(CategoryLock::lockFilePath(files.path(3)), lockText));
    QCOMPARE(files.holder(3), expected);
    // The neighbour has no lock, so the holder of category 3 must not show up here.
    QCOMPARE(files.holder(4), QString());
}

// Texts read trimmed; a field rewritten fitted to its width, the other
// bytes of the record and of its neighbours untouched.
void TstYearFiles::recordFields()
{
    const QByteArray before = fx::records(twoEntries());
    // The count rounds down: the four bytes of "tail" make no third record.
    QCOMPARE(RecordView::count(before + "tail"), 2);
    const RecordView first = RecordView::at(before, 0);
    QCOMPARE(first.text(Column::Nom), QStringLiteral("Lefèvre Jean"));
    QCOMPARE(first.text(Column::Localite), QStringLiteral("Liège"));
    // field() gives the raw bytes at full width, padding included, where text() gives the trimmed
    // "1".
    QCOMPARE(first.field(Column::Numero).size(), FICHE::kNumeroWidth);
    QCOMPARE(first.fiche().POINTS, 12.5);
    QCOMPARE(RecordView::at(before, 1).text(Column::Pigeon), QString());

    QByteArray after = before;
    // Forty letters do not fit the name field: fitField cuts them to its exact width, so that
    // setField moves no byte after it.
    const QByteArray longName = RecordView::fitField(Column::Nom, QString(40, QLatin1Char('x')));
    QCOMPARE(longName.size(), FICHE::kNomWidth);
    RecordView::setField(after, 1, Column::Nom, longName);
    QCOMPARE(RecordView::at(after, 1).text(Column::Nom), QString(FICHE::kNomWidth, QLatin1Char('x')));
    // The name of the second record: one whole record, then the place of the name inside a record.
    // All bytes before it and after its width must be as they were.
    const int offset = FICHE::kSize + kFields[Column::Nom].offset;
    QCOMPARE(after.left(offset), before.left(offset));
    QCOMPARE(after.mid(offset + FICHE::kNomWidth), before.mid(offset + FICHE::kNomWidth));

    // 23 is the last category. The number must end the name, so a file with a suffix is not taken
    // for a category.
    QCOMPARE(YearFiles::categoryOf(QStringLiteral("fpigeons23")), 23);
    QCOMPARE(YearFiles::categoryOf(QStringLiteral("fpigeons24")), -1);
    QCOMPARE(YearFiles::categoryOf(QStringLiteral("fpigeons6.verrou")), -1);
}

// Stored only under the lock; a second editor of the same file is refused
// while the first holds it; the replaced version is kept in "sauvegardes".
void TstYearFiles::editUnderLock()
{
    QTemporaryDir dir;
    const YearFiles files(dir.path());
    const QString path = files.path(6);
    const QByteArray old = fx::records(twoEntries());
    QVERIFY(writeAll(path, old));
    const QByteArray fresh = fx::records({twoEntries().first()});

    CategoryEdit edit(path);
    QString error;
    // No lock yet: the store must fail, say why and leave the file as it was.
    QCOMPARE(edit.store(fresh, &error), SaveResult::Failed);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), old);

    QVERIFY(edit.tryLock());
    CategoryEdit other(path);
    // Refused although both editors live in the same process: the lock is held per editor, not per
    // program.
    QVERIFY(!other.tryLock());
    QVERIFY(!other.lock().errorText().isEmpty());

    QByteArray bytes;
    QCOMPARE(edit.read(&bytes, &error), YearFiles::Outcome::Read);
    QCOMPARE(bytes, old);
    QCOMPARE(edit.store(fresh, &error), SaveResult::Stored);
    QCOMPARE(readAll(path), fresh);
    const QStringList kept =
        categoryfile::listBackups(categoryfile::backupFolderFor(path), QStringLiteral("fpigeons6"));
    // Exactly one backup, holding the old bytes: the store refused earlier left none.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readAll(kept.first()), old);

    edit.unlock();
    QVERIFY(!QFile::exists(CategoryLock::lockFilePath(path)));
    // The editor refused before can try again with the same object once the lock file is gone.
    QVERIFY(other.tryLock());
}

QTEST_GUILESS_MAIN(TstYearFiles)
#include "tst_yearfiles.moc"
