// The command line "mervandes --palmares" run as a real process, with no
// display at all: a copy of the program in a folder of the test, whose year
// folders sit beside it as they do for a portable copy.

#include "commandrun.h"
#include "core/data/categoryfile.h"
#include "palmaresfixture.h"
#include "testpath.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace fx = palmaresfixture;

namespace {

using Run = CommandRun;

} // namespace

// Each test starts the copied program as a separate process and judges it by exit code, standard
// output, standard error and the files left in the temporary folder. The program copy is made
// once, while the 2026 folder is rebuilt before every test function and every data row.
class TestPalmaresCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void writesWithoutDisplay();
    void intoAnotherFolder();
    void yearWithoutFolder();
    void unreadableCategoryNamed();
    void helpVersionAndErrors_data();
    void helpVersionAndErrors();

private:
    Run run(const QStringList &args);

    // Holds the program copy, the year folders and the data folder, and is removed with the test
    // object.
    QTemporaryDir m_dir;
    QString m_program;
};

void TestPalmaresCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("mervandes"));
    copyProgram(testPath(MERVANDES_EXE), m_program);
}

// Removing the whole year folder first clears what an earlier test left in it: a palmares
// subfolder, or the directory put in place of a category file. The tests that check that
// 2026/palmares is absent depend on this.
void TestPalmaresCli::init()
{
    QDir(m_dir.filePath(QStringLiteral("2026"))).removeRecursively();
    QVERIFY(fx::writeYear(m_dir.filePath(QStringLiteral("2026"))));
}

Run TestPalmaresCli::run(const QStringList &args)
{
    return runCommand(m_program, args, m_dir.filePath(QStringLiteral("data")));
}

void TestPalmaresCli::writesWithoutDisplay()
{
    const Run r = run({QStringLiteral("--palmares"), QStringLiteral("2026")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The comparison below is exact, so the program must print absolute paths, in the order PDF,
    // CSV, HTML, and nothing else on standard output.
    const QString folder = QDir(m_dir.filePath(QStringLiteral("2026/palmares"))).absolutePath();
    QCOMPARE(r.out, QStringList({folder + "/palmares-2026.pdf", folder + "/palmares-2026.csv",
                                 folder + "/palmares-2026.html"}));
    // QFileInfo::size() gives 0 for a missing file too, so this one check covers both absent and
    // empty files.
    for (const QString &path : r.out)
        QVERIFY(QFileInfo(path).size() > 0);
    // The checks go to standard error, in French.
    QVERIFY2(r.err.contains(QStringLiteral("À vérifier : OLYMPIQUE MÄLES STANDARD : le numéro de "
                                           "carte « 2 » est utilisé 2 fois")),
             qPrintable(r.err));
    QVERIFY(!r.err.contains(QStringLiteral("écran")));
    // Nothing but the program's own French lines.
    for (const QString &line : r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(QStringLiteral("À vérifier : ")), qPrintable(line));
}

void TestPalmaresCli::intoAnotherFolder()
{
    const QString other = m_dir.filePath(QStringLiteral("publication"));
    const Run r = run({QStringLiteral("--palmares"), QStringLiteral("2026"),
                       QStringLiteral("--dossier"), other});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.size(), 3);
    // absolutePath() of a file is the folder holding it, hence the comparison with the absolute
    // path of the target folder itself.
    for (const QString &path : r.out)
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(other).absoluteFilePath());
    // Naming a folder replaces the default place rather than adding a second copy there.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("2026/palmares"))));
}

void TestPalmaresCli::yearWithoutFolder()
{
    const Run r = run({QStringLiteral("--palmares"), QStringLiteral("2031")});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(QStringLiteral("l'année 2031 n'a pas de dossier")), qPrintable(r.err));
    // A refused year must not be created as a side effect.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("2031"))));
}

void TestPalmaresCli::unreadableCategoryNamed()
{
    const QString sport = m_dir.filePath(QStringLiteral("2026/") + categoryfile::fileName(6));
    // The file has to go first, since mkdir fails on a name already taken. A directory cannot be
    // read as a file even by root, whom permission bits would not stop.
    QVERIFY(QFile::remove(sport));
    QVERIFY(QDir().mkdir(sport));
    const Run r = run({QStringLiteral("--palmares"), QStringLiteral("2026")});
    // Exit code 1 here does not mean that nothing was written: the three files still come out, and
    // the code reports the category left out.
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out.size(), 3); // the others are published
    QVERIFY2(r.err.contains(QStringLiteral("SPORT VIEUX MÄLES : le fichier « ") + sport),
             qPrintable(r.err));
}

void TestPalmaresCli::helpVersionAndErrors_data()
{
    // The out and err columns hold fragments to be found in each stream, not its whole text.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "mervandes --palmares [ANNÉE] [--dossier DOSSIER]" << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "mervandes 1.0" << "";
    // Malformed command lines exit with 2. A well-formed one whose year cannot be used exits with
    // 1, as in the "not a year" row.
    QTest::newRow("unknown option") << QStringList{"--palmares", "--tout"} << 2 << ""
                                    << "mervandes : option inconnue « --tout »";
    QTest::newRow("folder missing") << QStringList{"--palmares", "2026", "--dossier"} << 2 << ""
                                    << "mervandes : l'option --dossier demande un dossier";
    // The first year is taken as the argument, so the complaint names the second, 2026.
    QTest::newRow("two years") << QStringList{"--palmares", "2025", "2026"} << 2 << ""
                               << "mervandes : argument inattendu « 2026 »";
    QTest::newRow("folder without palmares") << QStringList{"--dossier=x"} << 2 << ""
                                             << "mervandes : l'option --dossier va avec --palmares";
    QTest::newRow("not a year") << QStringList{"--palmares", "../x"} << 1 << ""
                                << "« ../x » ne peut pas être une année";
    QTest::newRow("short help") << QStringList{"-h"} << 0 << "mervandes --palmares [ANNÉE] [--dossier DOSSIER]" << "";
    // An empty value after the equals sign gets the same message as a missing next word.
    QTest::newRow("folder as one word, empty") << QStringList{"--palmares", "--dossier="} << 2 << ""
                                               << "mervandes : l'option --dossier demande un dossier";
    QTest::newRow("value to an option without one") << QStringList{"--palmares=2026"} << 2 << ""
                                                    << "mervandes : l'option --palmares ne prend pas de valeur";
    QTest::newRow("unknown option alone") << QStringList{"--bogus"} << 2 << ""
                                          << "mervandes : option inconnue « --bogus »";
    QTest::newRow("unknown short option") << QStringList{"--palmares", "-x"} << 2 << ""
                                          << "mervandes : option inconnue « -x »";
}

void TestPalmaresCli::helpVersionAndErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run r = run(args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.out.join('\n').contains(out), qPrintable(r.out.join('\n')));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    // The 2026 folder is ready for publishing at this point, so its missing palmares subfolder
    // shows that the command stopped before writing there.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("2026/palmares"))));
}

// The guiless main creates a QCoreApplication, so the test process needs no display either.
QTEST_GUILESS_MAIN(TestPalmaresCli)
#include "tst_palmarescli.moc"
