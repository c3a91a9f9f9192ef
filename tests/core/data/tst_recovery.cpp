// Records put in safety in the person's own data folder when their category
// file cannot be written: the exact bytes, a name a person understands, the
// folder made when missing, and a French error when even that fails.

#include "core/data/durablewrite.h"
#include "core/data/recovery.h"
#include "core/platform/filesync.h"
#include "filebytes.h"
#include "platformskip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

Q_DECLARE_METATYPE(recovery::Journal)

class TstRecovery : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void recordsPutInSafety();
    void noteThatCannotBeWrittenLeftOutWhole();
    void noteSaysTheWayBack_data();
    void noteSaysTheWayBack();
    void dataFolderUnusable_data();
    void dataFolderUnusable();
    void diskRefusesTheSync();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldDataHome;
};

void TstRecovery::init()
{
    SKIP_ON_WINDOWS("the data folder is moved with XDG_DATA_HOME, which Windows does not read");
    m_home = std::make_unique<QTemporaryDir>();
    m_oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath("data")));
}

void TstRecovery::cleanup()
{
    qputenv("XDG_DATA_HOME", m_oldDataHome);
    m_home.reset();
    platform::testing::setSyncFailure(0);
    categoryfile::testing::setDocumentFailure(QString(), 0, 0);
}

void TstRecovery::recordsPutInSafety()
{
    QCOMPARE(recovery::folder(), m_home->filePath("data/MERVANDES-tests/recuperation"));
    QVERIFY(!QFileInfo::exists(recovery::folder()));
    QByteArray records(3 * 80, ' ');
    for (int i = 0; i < records.size(); ++i)
        records[i] = char(i * 7); // every byte value, zeros and line ends too

    QString first, second, error;
    QVERIFY2(recovery::writeRecoveryFile(records, "/annees/2026/fpigeons6", "ADULTES", recovery::Journal::NotKept,
                                         &first, &error),
             qPrintable(error));
    QVERIFY2(recovery::writeRecoveryFile(records.left(80), "/annees/2026/fpigeons6", "ADULTES",
                                         recovery::Journal::NotKept, &second, &error),
             qPrintable(error));
    QCOMPARE(QFileInfo(first).path(), recovery::folder());
    QVERIFY2(QRegularExpression("^2026-fpigeons6 \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d$")
                 .match(QFileInfo(first).fileName()).hasMatch(),
             qPrintable(first));
    QVERIFY(first != second); // a second one in the same second does not replace it
    QCOMPARE(contentsOf(first), records);
    QCOMPARE(contentsOf(second), records.left(80));
    // The note beside it says what it is, in French.
    const QString note = QString::fromUtf8(contentsOf(first + ".txt"));
    QVERIFY2(note.contains("« ADULTES »") && note.contains("/annees/2026/fpigeons6")
                 && note.contains("à la place du fichier « fpigeons6 »"),
             qPrintable(note));
}

// The note is a help only: the disk full under it leaves the records put
// in safety, and no note rather than a short one.
void TstRecovery::noteThatCannotBeWrittenLeftOutWhole()
{
    categoryfile::testing::setDocumentFailure(QStringLiteral(".txt"), 20, ENOSPC);
    QString path, error;
    QVERIFY2(recovery::writeRecoveryFile(QByteArray(80, 'r'), "/annees/2026/fpigeons6", "ADULTES",
                                         recovery::Journal::NotKept, &path, &error),
             qPrintable(error));
    QCOMPARE(contentsOf(path), QByteArray(80, 'r'));
    QCOMPARE(QDir(recovery::folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(path).fileName()});
}

void TstRecovery::noteSaysTheWayBack_data()
{
    QTest::addColumn<recovery::Journal>("journal");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("notSaid");
    // The rows in the journal: the next opening offers them, and copying
    // the file over the category would pass by every safeguard.
    QTest::newRow("offered again from the journal")
        << recovery::Journal::Kept
        << QStringList{"seront proposées à la prochaine ouverture de la catégorie", "copie de secours",
                       "Ne le copiez pas à la place du fichier de la catégorie"}
        << QStringList{"Copiez ensuite", "à la place du fichier « fpigeons6 »"};
    // The only copy: put back by hand, the current file first put aside and
    // checked for another station's store.
    QTest::newRow("no journal: the only copy")
        << recovery::Journal::NotKept
        << QStringList{"ne les proposera pas", "seule copie", "mettez d'abord de côté le fichier actuel « fpigeons6 »",
                       "vérifiez qu'aucun autre poste ne l'a enregistré depuis",
                       "Copiez ensuite le fichier\n%1\nà la place du fichier « fpigeons6 »"}
        << QStringList{"copie de secours"};
}

void TstRecovery::noteSaysTheWayBack()
{
    QFETCH(recovery::Journal, journal);
    QFETCH(QStringList, said);
    QFETCH(QStringList, notSaid);
    QString written, error;
    QVERIFY2(recovery::writeRecoveryFile(QByteArray(80, 'x'), "/annees/2026/fpigeons6", "ADULTES", journal, &written,
                                         &error),
             qPrintable(error));
    const QString note = QString::fromUtf8(contentsOf(written + ".txt"));
    for (const QString &text : said)
        QVERIFY2(note.contains(text.contains("%1") ? text.arg(QDir::toNativeSeparators(written)) : text),
                 qPrintable(text + " / " + note));
    for (const QString &text : notSaid)
        QVERIFY2(!note.contains(text), qPrintable(text + " / " + note));
}

void TstRecovery::dataFolderUnusable_data()
{
    QTest::addColumn<QString>("blocked"); // a file put where a folder must be
    QTest::newRow("data folder is a file") << "data";
    QTest::newRow("program folder is a file") << "data/MERVANDES-tests";
    QTest::newRow("recovery folder is a file") << "data/MERVANDES-tests/recuperation";
}

void TstRecovery::dataFolderUnusable()
{
    QFETCH(QString, blocked);
    const QString path = m_home->filePath(blocked);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QString written = "untouched", error;
    QVERIFY(!recovery::writeRecoveryFile(QByteArray(80, 'x'), "/annees/2026/fpigeons6", "ADULTES",
                                         recovery::Journal::NotKept, &written, &error));
    QVERIFY(written.isEmpty());
    QVERIFY2(error.startsWith("les fiches n'ont pas pu être mises à l'abri dans "), qPrintable(error));
    QVERIFY(QFileInfo(path).isFile());
}

// Records the disk did not take are not reported as put in safety, and
// leave nothing that could be taken for them.
void TstRecovery::diskRefusesTheSync()
{
    platform::testing::setSyncFailure(EIO);
    QString written = "untouched", error;
    QVERIFY(!recovery::writeRecoveryFile(QByteArray(80, 'x'), "/annees/2026/fpigeons6", "ADULTES",
                                         recovery::Journal::NotKept, &written, &error));
    QVERIFY(written.isEmpty());
    QVERIFY2(error.startsWith(QString::fromUtf8("les fiches n'ont pas pu être mises à l'abri dans "))
                 && error.contains(QString::fromUtf8("(les données n'ont pas pu être écrites sur le disque")),
             qPrintable(error));
    QCOMPARE(QDir(recovery::folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    platform::testing::setSyncFailure(0);
    QVERIFY2(recovery::writeRecoveryFile(QByteArray(80, 'x'), "/annees/2026/fpigeons6", "ADULTES",
                                         recovery::Journal::NotKept, &written, &error),
             qPrintable(error));
    QCOMPARE(contentsOf(written), QByteArray(80, 'x'));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("MERVANDES-tests");
    TstRecovery test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recovery.moc"
