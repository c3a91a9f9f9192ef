// The files the program makes besides the category files, written through
// the one checked writer (categoryfile::writeDocument): a disk that fills up
// at any point of any of them, a sync the disk refuses, a document that
// cannot be made. Each time the earlier file stays byte for byte, no new or
// temporary file stays behind, and the person is told which file could not
// be written and why; the files that could be written are. The failures
// are injected through the writer's seam; tst_commandfaults fills a real
// disk under the command lines.

#include "core/data/durablewrite.h"
#include "core/palmares/palmares.h"
#include "core/platform/filesync.h"
#include "core/show/labelsheet.h"
#include "core/show/showdocuments.h"
#include "filebytes.h"
#include "palmaresfixture.h"
#include "platformskip.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

namespace {

const QString kYear = QStringLiteral("2026");

// The files a kind of output writes into its folder.
QStringList filesOf(const QString &kind)
{
    if (kind == QLatin1String("palmares"))
        return {Palmares::fileName(kYear, "pdf"), Palmares::fileName(kYear, "csv"),
                Palmares::fileName(kYear, "html")};
    return {ShowDocuments::fileName(kind, kYear)};
}

struct Outcome {
    QStringList written; // native paths
    QStringList errors;
};

// Writes a kind of output of the fixture's year into out.
Outcome make(const QString &kind, const QString &yearFolder, const QString &out)
{
    if (kind == QLatin1String("palmares")) {
        const PalmaresResult r = Palmares::write(kYear, yearFolder, out);
        return {r.written, r.errors};
    }
    ShowResult r;
    if (kind == QLatin1String("catalogue")) {
        r = ShowDocuments::catalogue(kYear, yearFolder, out);
    } else if (kind == QLatin1String("fiches")) {
        r = ShowDocuments::cards(kYear, yearFolder, CardFormat::A6, out);
    } else {
        LabelSheet sheet;
        LabelSheet::byName(QStringLiteral("3x8"), &sheet);
        r = ShowDocuments::labels(kYear, yearFolder, sheet, 1, out);
    }
    return {r.written.isEmpty() ? QStringList() : QStringList{r.written}, r.errors};
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray earlierBytes(const QString &name)
{
    return "le document d'avant, " + name.toUtf8();
}

} // namespace

class TstDocuments : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void diskFullKeepsTheEarlierFile_data();
    void diskFullKeepsTheEarlierFile();
    void refusedSyncKeepsTheEarlierFile();
    void writer_data();
    void writer();
};

void TstDocuments::cleanup()
{
    categoryfile::testing::setDocumentFailure(QString(), 0, 0);
    platform::testing::setSyncFailure(0);
}

void TstDocuments::diskFullKeepsTheEarlierFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failing"); // the file the disk fills under
    QTest::addColumn<qint64>("after");    // bytes it takes first
    QTest::newRow("palmarès PDF, at its first byte") << "palmares" << "palmares-2026.pdf" << qint64(0);
    QTest::newRow("palmarès PDF, midway") << "palmares" << "palmares-2026.pdf" << qint64(3000);
    QTest::newRow("palmarès spreadsheet") << "palmares" << "palmares-2026.csv" << qint64(10);
    QTest::newRow("palmarès web page") << "palmares" << "palmares-2026.html" << qint64(200);
    QTest::newRow("catalogue") << "catalogue" << "catalogue-2026.pdf" << qint64(1000);
    QTest::newRow("judging cards") << "fiches" << "fiches-2026.pdf" << qint64(1000);
    QTest::newRow("labels") << "etiquettes" << "etiquettes-2026.pdf" << qint64(1000);
}

void TstDocuments::diskFullKeepsTheEarlierFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, failing);
    QFETCH(qint64, after);
    QTemporaryDir dir;
    const QString year = dir.filePath(kYear);
    QVERIFY(palmaresfixture::writeYear(year));
    const QString out = dir.filePath(QStringLiteral("publication"));
    QVERIFY(QDir().mkpath(out));
    const QStringList names = filesOf(kind);
    for (const QString &name : names)
        QVERIFY(writeAll(QDir(out).filePath(name), earlierBytes(name)));

    categoryfile::testing::setDocumentFailure(failing, after, ENOSPC);
    const Outcome made = make(kind, year, out);
    categoryfile::testing::setDocumentFailure(QString(), 0, 0);

    const QString failed = QDir::toNativeSeparators(QDir(out).filePath(failing));
    QCOMPARE(made.errors, QStringList{QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : le disque est "
                                                     "plein.")
                                          .arg(failed)});
    QVERIFY(!made.written.contains(failed));
    QCOMPARE(made.written.size(), names.size() - 1); // the others are written
    for (const QString &name : names) {
        const QByteArray now = readAll(QDir(out).filePath(name));
        if (name == failing)
            QCOMPARE(now, earlierBytes(name));
        else
            QVERIFY2(now != earlierBytes(name) && now.size() > 100, qPrintable(name));
    }
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(entriesOf(out), sorted); // no new or temporary file left

    // Once there is room again, the file is written.
    const Outcome again = make(kind, year, out);
    QVERIFY2(again.errors.isEmpty(), qPrintable(again.errors.join('\n')));
    QVERIFY(readAll(QDir(out).filePath(failing)) != earlierBytes(failing));
}

// The disk takes the bytes but refuses to keep them when asked to (a share,
// a failing disk): no file is reported written, and none is replaced.
void TstDocuments::refusedSyncKeepsTheEarlierFile()
{
    QTemporaryDir dir;
    const QString year = dir.filePath(kYear);
    QVERIFY(palmaresfixture::writeYear(year));
    const QString out = dir.filePath(QStringLiteral("exposition"));
    QVERIFY(QDir().mkpath(out));
    const QString path = QDir(out).filePath(ShowDocuments::fileName("catalogue", kYear));
    QVERIFY(writeAll(path, "avant"));

    platform::testing::setSyncFailure(EIO);
    const ShowResult r = ShowDocuments::catalogue(kYear, year, out);
    platform::testing::setSyncFailure(0);

    QVERIFY(r.written.isEmpty());
    QCOMPARE(r.errors, QStringList{QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : le disque signale une "
                                                  "erreur d'entrée-sortie.")
                                       .arg(QDir::toNativeSeparators(path))});
    QCOMPARE(readAll(path), QByteArray("avant"));
    QCOMPARE(entriesOf(out), QStringList{QFileInfo(path).fileName()});
}

// The writer itself, for every other file: what it reports, and what the
// file holds afterwards.
void TstDocuments::writer_data()
{
    QTest::addColumn<QString>("fill");
    QTest::addColumn<qint64>("failAfter"); // -1: the disk does not fill
    QTest::addColumn<QString>("error");     // empty: written
    QTest::addColumn<QByteArray>("content"); // the file afterwards
    const QByteArray big(300'000, 'x'); // more than the device gathers
    QTest::newRow("small pieces") << "pieces" << qint64(-1) << "" << QByteArray("0123456789");
    QTest::newRow("one piece larger than gathered") << "big" << qint64(-1) << "" << big;
    QTest::newRow("a header written last, after a seek back") << "seek" << qint64(-1) << ""
                                                              << QByteArray("HEAD456789");
    QTest::newRow("full within the last piece gathered")
        << "pieces" << qint64(5) << "le disque est plein" << QByteArray("avant");
    QTest::newRow("full within a large piece")
        << "big" << qint64(200'000) << "le disque est plein" << QByteArray("avant");
    QTest::newRow("full before the seek back")
        << "seek" << qint64(9) << "le disque est plein" << QByteArray("avant");
    QTest::newRow("the document cannot be made")
        << "refuse" << qint64(-1) << QString::fromUtf8("le document n'a pas pu être composé") << QByteArray("avant");
}

void TstDocuments::writer()
{
    QFETCH(QString, fill);
    QFETCH(qint64, failAfter);
    QFETCH(QString, error);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.txt"));
    QVERIFY(writeAll(path, "avant"));
    if (failAfter >= 0)
        categoryfile::testing::setDocumentFailure(QStringLiteral("note.txt"), failAfter, ENOSPC);

    QString why;
    const bool ok = categoryfile::writeDocument(
        path,
        [&fill](QIODevice &device) {
            if (fill == QLatin1String("pieces")) {
                for (char c = '0'; c <= '9'; ++c)
                    device.write(&c, 1); // what each write returns is not looked at
                return true;
            }
            if (fill == QLatin1String("big")) {
                device.write(QByteArray(300'000, 'x'));
                return true;
            }
            if (fill == QLatin1String("seek")) {
                device.write("    456789");
                return device.seek(0) && device.write("HEAD") == 4;
            }
            device.write("partiel");
            return false;
        },
        &why);
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(why, error);
    QCOMPARE(readAll(path), content);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("note.txt")});
}

QTEST_MAIN(TstDocuments)
#include "tst_documents.moc"
