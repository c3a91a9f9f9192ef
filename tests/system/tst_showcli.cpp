// The command lines "mervandes --catalogue", "--fiches" and "--etiquettes"
// run as a real process with no display: a copy of the program in a folder
// of the test, its year folders beside it as for a portable copy.

#include "commandrun.h"
#include "palmaresfixture.h"
#include "testpath.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QTemporaryDir>
#include <QtTest>

namespace fx = palmaresfixture;

namespace {

using Run = CommandRun;

} // namespace

// Runs the command-line program as a separate process and checks its exit code, the lines it
// prints, its messages and the files it leaves behind. Qt Test calls initTestCase() once to copy
// the program into m_dir, then init() before each test function and each data row to rebuild year
// 2026, so a test can change that year freely. A slot ending in _data fills the table whose rows
// the slot of the same name fetches. Everything else in m_dir outlives the single test, so tests
// that reuse a path there clear or overwrite it themselves. The import tests also read back the
// fixed-width category files byte by byte.
class TestShowCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void writes_data();
    void writes();
    void intoAnotherFolder();
    void judgesAndAccounts();
    void readOnly();
    void failures_data();
    void failures();
    void importsWindows1252();
    void importLeavesLinesOut_data();
    void importLeavesLinesOut();
    void importsLibreOfficeExport_data();
    void importsLibreOfficeExport();

private:
    // Starts the copied program, not the built one, and waits for its result: exit code in code,
    // standard output as lines in out, messages in err.
    Run run(const QStringList &args);
    // Runs LibreOffice without a window on a file of the test; its messages
    // in *err.
    bool office(const QStringList &args, QString *err);
    // Two equal digests mean that the files directly in the 2026 folder have the same names and
    // contents; an empty result means that one of them could not be opened.
    QByteArray yearDigest() const;

    // Holds the program copy, the year folders, the sheets and the LibreOffice profile;
    // QTemporaryDir deletes it all when the test object goes.
    QTemporaryDir m_dir;
    // Set in initTestCase(); run() can't be used before that.
    QString m_program;
    QString m_ods; // the club member's sheet, made once
};

void TestShowCli::initTestCase()
{
    // A failure here makes Qt Test skip every test function, so none of them has to check the
    // folder again.
    QVERIFY(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("mervandes"));
    copyProgram(testPath(MERVANDES_EXE), m_program);
}

// Besides fresh category files, this gives the tests a year without the "exposition" folder of an
// earlier run, which intoAnotherFolder() and failures() need for their last check.
void TestShowCli::init()
{
    // The result is ignored on purpose of the first call, when there is no such folder yet;
    // removing a missing folder counts as success anyway.
    QDir(m_dir.filePath(QStringLiteral("2026"))).removeRecursively();
    QVERIFY(fx::writeYear(m_dir.filePath(QStringLiteral("2026"))));
}

Run TestShowCli::run(const QStringList &args)
{
    return runCommand(m_program, args, m_dir.filePath(QStringLiteral("data")));
}

// The names and bytes of every file of the year folder but the documents.
QByteArray TestShowCli::yearDigest() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QDir dir(m_dir.filePath(QStringLiteral("2026")));
    // QDir::Files leaves subfolders out, so the documents written to 2026/exposition don't count.
    // Hidden files do, which would show a lock or backup with a leading dot. Sorting by name keeps
    // the digest independent of the order in which the file system lists the files.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // With the name in the hash, a new empty file or a renamed one changes the digest too.
        hash.addData(name.toUtf8());
        hash.addData(f.readAll());
    }
    return hash.result();
}

// Each row is a command line and the one document it must write. The rows also vary the spelling:
// "a5" in lower case, an option with its value after a space or after "=", and the year before or
// after the options.
void TestShowCli::writes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::newRow("catalogue") << QStringList{"--catalogue", "2026"} << "catalogue-2026.pdf";
    QTest::newRow("cards A6") << QStringList{"--fiches", "2026"} << "fiches-2026.pdf";
    QTest::newRow("cards A5") << QStringList{"--fiches", "2026", "--format", "a5"} << "fiches-2026.pdf";
    QTest::newRow("labels") << QStringList{"--etiquettes", "2026", "--planche", "3x8"} << "etiquettes-2026.pdf";
    QTest::newRow("labels from 7") << QStringList{"--etiquettes", "--planche=2x7", "--debut", "7", "2026"}
                                   << "etiquettes-2026.pdf";
}

void TestShowCli::writes()
{
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    const Run r = run(args);
    // The program's own messages are the failure text, here and in the other tests, so a failed
    // run explains itself in the log.
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString folder = QDir(m_dir.filePath(QStringLiteral("2026/exposition"))).absolutePath();
    // The whole list is compared: one line with the absolute path, and nothing else on standard
    // output.
    QCOMPARE(r.out, QStringList{folder + QLatin1Char('/') + file});
    // QFileInfo::size() is 0 for a missing file, so this checks both that the file exists and that
    // it isn't empty.
    QVERIFY(QFileInfo(r.out.first()).size() > 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
}

// The judges' sheets name what to check on standard error; the accounts
// write their two files.
void TestShowCli::judgesAndAccounts()
{
    const QString folder = QDir(m_dir.filePath(QStringLiteral("2026/exposition"))).absolutePath();
    Run r = run({QStringLiteral("--juges"), QStringLiteral("2026")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringList{folder + QStringLiteral("/juges-2026.pdf")});
    // A remark on standard error doesn't make the run fail: the exit code checked above is still 0
    // and the PDF is still named.
    QVERIFY2(r.err.contains(QStringLiteral("À vérifier : Aucun juge n'est inscrit")), qPrintable(r.err));

    r = run({QStringLiteral("--comptes"), QStringLiteral("2026")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The order is part of the check: the CSV file first, then the PDF, which is why last() below
    // is the PDF.
    QCOMPARE(r.out, QStringList({folder + QStringLiteral("/comptes-2026.csv"),
                                 folder + QStringLiteral("/comptes-2026.pdf")}));
    QVERIFY(QFileInfo(r.out.last()).size() > 0);

    // The test doesn't create this folder before it is passed to --dossier.
    const QString other = m_dir.filePath(QStringLiteral("tresorier"));
    r = run({QStringLiteral("--comptes"), QStringLiteral("2026"), QStringLiteral("--dossier"), other});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.size(), 2);
    QVERIFY(r.out.first().startsWith(QDir(other).absolutePath()));
}

void TestShowCli::intoAnotherFolder()
{
    const QString other = m_dir.filePath(QStringLiteral("imprimerie"));
    const Run r = run({QStringLiteral("--fiches"), QStringLiteral("2026"), QStringLiteral("--dossier"), other});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringList{QDir(other).absoluteFilePath(QStringLiteral("fiches-2026.pdf"))});
    // With --dossier the default folder must not appear at all, not even empty. This can be
    // checked only because init() has just rebuilt the year.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("2026/exposition"))));
}

void TestShowCli::readOnly()
{
    // The category files are only read: no byte of the year folder
    // changes, and no lock or backup appears beside them.
    const QByteArray before = yearDigest();
    // A SHA-256 digest is never empty, so an empty one means an unreadable file; without this
    // check, two failed readings would compare as equal.
    QVERIFY(!before.isEmpty());
    // One run for each kind of document, with a single comparison after the last: a difference
    // shows that something was changed, but not by which of the three runs.
    for (const QStringList &args : {QStringList{"--catalogue", "2026"}, QStringList{"--fiches", "2026"},
                                    QStringList{"--etiquettes", "2026", "--planche", "3x7"}}) {
        const Run r = run(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
    QCOMPARE(yearDigest(), before);
}

// The exit code tells two kinds of failure apart: 2 for a command line that is wrong in itself, 1
// for a well-formed one whose year or folder can't be used. The err column holds only a part of
// the expected message.
void TestShowCli::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    QTest::newRow("labels without sheet") << QStringList{"--etiquettes", "2026"} << 2 << "--planche";
    QTest::newRow("unknown sheet") << QStringList{"--etiquettes", "--planche", "4x10"} << 2
                                   << "la planche « 4x10 » n'existe pas";
    // A 3x7 sheet holds 3 × 7 = 21 labels, so 22 is the first value past the end.
    QTest::newRow("first label too far") << QStringList{"--etiquettes", "--planche", "3x7", "--debut", "22"} << 2
                                         << "de 1 à 21 pour la planche 3x7";
    QTest::newRow("first label not a number") << QStringList{"--etiquettes", "--planche", "3x7", "--debut", "x"}
                                              << 2 << "--debut";
    QTest::newRow("unknown format") << QStringList{"--fiches", "--format", "A4"} << 2
                                    << "le format « A4 » n'existe pas";
    QTest::newRow("format without cards") << QStringList{"--catalogue", "--format", "A5"} << 2
                                          << "--format va avec --fiches";
    QTest::newRow("sheet without labels") << QStringList{"--fiches", "--planche", "3x8"} << 2
                                          << "--planche et --debut vont avec --etiquettes";
    QTest::newRow("two documents") << QStringList{"--catalogue", "--fiches"} << 2
                                   << "--catalogue et --fiches ne vont pas ensemble";
    QTest::newRow("folder without value") << QStringList{"--catalogue", "--dossier"} << 2
                                          << "--dossier demande un dossier";
    // No test here may create a year 2031, since init() would not remove it; importsWindows1252()
    // uses 2030.
    QTest::newRow("year without folder") << QStringList{"--catalogue", "2031"} << 1
                                         << "l'année 2031 n'a pas de dossier";
    QTest::newRow("not a year") << QStringList{"--fiches", "../x"} << 1 << "ne peut pas être une année";
    // "@file" is a placeholder that failures() replaces with the path of an ordinary file.
    QTest::newRow("a file named as the folder") << QStringList{"--catalogue", "2026", "--dossier", "@file"} << 1
                                                << "ne peut pas être créé (un fichier porte ce nom).";
}

void TestShowCli::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    // Made for every row, though only the "@file" row uses it. It has to exist as a file, so that
    // the program finds the name taken when it wants a folder there.
    const QString file = m_dir.filePath(QStringLiteral("un-fichier"));
    QFile made(file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    // Replaces the text inside any argument that holds it; rows without the placeholder pass
    // through unchanged.
    args.replaceInStrings(QStringLiteral("@file"), file);
    const Run r = run(args);
    QCOMPARE(r.code, code);
    // A failed run must name no document on standard output, so a script reading the paths gets
    // none.
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    // A refused command must also leave no trace in the year: the default folder for documents is
    // not even created.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("2026/exposition"))));
}

void TestShowCli::importsWindows1252()
{
    // A sheet saved by a spreadsheet in Windows-1252 with tabs, into a new year.
    const QString sheet = m_dir.filePath(QStringLiteral("engagements.txt"));
    QFile f(sheet);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The escapes are Windows-1252 bytes; \x8C is "Œ" there but a control character in Latin-1, so
    // it tells the two apart. A hex escape in C++ takes in every hex digit that follows, so a
    // letter from a to f right after one would change the byte. The two data lines name the same
    // category, once by caption and once by number, and the first has no card number.
    f.write("Cat\xE9gorie\tN\xB0 de carte\tNom\tLocalit\xE9\tBague\tR\xE9gion\r\n"
            "BEAUTE VIEUX M\xC4LES\t\tL\xE9on \x8Cuvray\tLi\xE8ge\tBE-1\t3\r\n"
            "18\t7\tZo\xE9\tSpa\tBE-2\t\r\n");
    f.close();
    // init() rebuilds 2026 only, and a 2030 left by a failed run of this test would make the year
    // no longer new.
    QDir(m_dir.filePath(QStringLiteral("2030"))).removeRecursively();
    const Run r = run({QStringLiteral("--importer"), sheet, QStringLiteral("2030")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Both lines are counted under one category, which shows that the caption and the number 18
    // lead to the same file.
    QCOMPARE(r.out, QStringList{QStringLiteral("BEAUTE VIEUX MÄLES : 2 engagement(s) ajouté(s).")});
    QFile cat(m_dir.filePath(QStringLiteral("2030/fpigeons18")));
    QVERIFY(cat.open(QIODevice::ReadOnly));
    const QByteArray bytes = cat.readAll();
    // Two records of 80 bytes with no line ends. A record starts with the card number in 10 bytes,
    // then the name in 28, both padded with spaces on the right.
    QCOMPARE(bytes.size(), 160);
    // The line without a card number gets 1, as nothing is entered in the new year yet.
    QCOMPARE(bytes.left(10), QByteArray("1         "));
    // The name is stored in the same Windows-1252 bytes as in the sheet, one byte per letter,
    // which the fixed width depends on.
    QCOMPARE(bytes.mid(10, 28), QByteArray("L\xE9on \x8Cuvray").leftJustified(28, ' '));
    // The second record starts at byte 80 and keeps the card number 7 given in its line.
    QCOMPARE(bytes.mid(80, 10), QByteArray("7         "));
    QDir(m_dir.filePath(QStringLiteral("2030"))).removeRecursively();
}

void TestShowCli::importLeavesLinesOut_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    const QByteArray head = "Catégorie;Carte;Nom;Localité;Pigeon;Région\n";
    QTest::newRow("unknown category, the others imported")
        << head + "0;30;Abel;Spa;BE-30;1\nPOULES;31;Abel;Spa;BE-31;1\n" << QStringList{} << 1
        << "Ligne 3 : la catégorie « POULES » n'existe pas.";
    // Depends on the fixture's year, where the ring BE-100 must already be entered.
    QTest::newRow("ring of the year") << head + "0;30;Abel;Spa;BE-100;1\n" << QStringList{} << 1
                                      << "Ligne 2 : le pigeon « BE-100 » est déjà inscrit";
    // The expected text runs over two lines, so it also checks that the second message follows
    // directly and carries the program's name in front.
    QTest::newRow("no name head") << QByteArray("Catégorie;Carte\n0;1\n") << QStringList{} << 1
                                  << "Il n'y a pas de colonne « NOM et Prénom ».\n"
                                     "mervandes : Les colonnes sont trouvées par les titres de la première ligne";
    // The cause in French, never the system's English words.
    QTest::newRow("missing file") << QByteArray() << QStringList{} << 1
                                  << "ne peut pas être lu (le fichier n'existe pas).";
    // "@dir" becomes the test folder itself, so the program is given a path that exists but can't
    // be read as a sheet.
    QTest::newRow("a folder named") << QByteArray() << QStringList{"--importer", "@dir", "2026"} << 1
                                    << "ne peut pas être lu (c'est un dossier).";
    QTest::newRow("no file given") << QByteArray() << QStringList{"--importer"} << 2
                                   << "--importer demande le fichier";
}

void TestShowCli::importLeavesLinesOut()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    const QString path = m_dir.filePath(QStringLiteral("feuille.csv"));
    // The file would otherwise remain from the row before, and the "missing file" row would find a
    // sheet.
    QFile::remove(path);
    if (!sheet.isEmpty()) {
        // The block matters: leaving it destroys f, which flushes and closes the file before the
        // program reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sheet);
    }
    args.replaceInStrings(QStringLiteral("@dir"), m_dir.path()); // a folder in place of the sheet
    const Run r = run(args.isEmpty() ? QStringList{QStringLiteral("--importer"), path, QStringLiteral("2026")}
                                     : args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
}

bool TestShowCli::office(const QStringList &args, QString *err)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables LibreOffice can't reach the desktop of whoever runs the tests, so
    // the result is the same as on a machine with no display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    // A profile of its own, so that no user's settings (or a running
    // LibreOffice) take part.
    const QString profile = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("office-profile"))).toString();
    p.start(QStringLiteral("soffice"),
            QStringList{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                        QStringLiteral("--norestore")}
                + args);
    // Waits up to three minutes. waitForFinished() is also false when soffice didn't start, and
    // the exit status and code mean something only once the process has ended, hence the order. If
    // the time runs out, the destructor of p kills the process on return.
    const bool done = p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    *err = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    return done;
}

// A club member's LibreOffice sheet: an accented caption, an index typed as
// a number, numbers as numbers, a name holding "; and quotes, an owner the
// year knows spelled otherwise, empty card numbers.
static const char *const kFlatSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Engagements">
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>Catégorie</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>N° de carte</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Nom</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Localité</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Pigeon</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Région</text:p></table:table-cell>
</table:table-row>
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>Sport vieux mâles</text:p></table:table-cell>
 <table:table-cell/>
 <table:table-cell office:value-type="string"><text:p>Dupont; "Jo"</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Namur</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>BE-500</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>
</table:table-row>
<table:table-row>
 <table:table-cell office:value-type="float" office:value="18"><text:p>18</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="30"><text:p>30</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>PETIT luc</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>SPA</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>BE-501</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="4"><text:p>4</text:p></table:table-cell>
</table:table-row>
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>BEAUTE VIEUX MÄLES</text:p></table:table-cell>
 <table:table-cell/>
 <table:table-cell office:value-type="string"><text:p>Œuvray Léon</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Liège</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>BE-502</text:p></table:table-cell>
 <table:table-cell/>
</table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
)";

// The numbers for separator and quote are character codes: 44 is a comma, 59 a semicolon, 9 a tab
// and 34 the double quote. The heads differ in their bytes as well: "é" is the single byte E9 in
// Windows-1252 but the pair C3 A9 in UTF-8.
void TestShowCli::importsLibreOfficeExport_data()
{
    // The CSV filter's options: separator, quote and character set (1:
    // Windows-1252, 76: UTF-8) as numbers; the head as it must come out.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("comma, Windows-1252") << "44,34,1" << QByteArray("Cat\xE9gorie,N\xB0 de carte,");
    QTest::newRow("semicolon, UTF-8") << "59,34,76" << QByteArray("Cat\xC3\xA9gorie;N\xC2\xB0 de carte;");
    QTest::newRow("tab, UTF-8") << "9,34,76" << QByteArray("Cat\xC3\xA9gorie\tN\xC2\xB0 de carte\t");
}

// Takes one sheet through LibreOffice and the import: flat XML to ODS once, ODS to CSV with the
// options of the row, then --importer into 2026. The records must come out the same for each row,
// whatever the separator and character set.
void TestShowCli::importsLibreOfficeExport()
{
    QFETCH(QString, filter);
    QFETCH(QByteArray, head);
    // LibreOffice is optional: without soffice on the path the test is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        QSKIP("soffice is missing (Debian's libreoffice-calc-nogui)");
    QString err;
    // Only the first row to get here converts the flat sheet; the next ones reuse the ODS file,
    // which init() doesn't touch.
    if (m_ods.isEmpty()) {
        const QString flat = m_dir.filePath(QStringLiteral("engagements.fods"));
        QFile f(flat);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kFlatSheet);
        // Closed before LibreOffice opens it, or part of the sheet could still be in the buffer.
        f.close();
        QVERIFY2(office({QStringLiteral("--convert-to"), QStringLiteral("ods"), QStringLiteral("--outdir"),
                         m_dir.filePath(QStringLiteral("ods")), flat},
                        &err),
                 qPrintable(err));
        m_ods = m_dir.filePath(QStringLiteral("ods/engagements.ods"));
        QVERIFY2(QFileInfo(m_ods).size() > 0, qPrintable(err));
    }
    const QString csvFolder = m_dir.filePath(QStringLiteral("csv"));
    // Each row exports to the same file name, so an old export must go or it could pass for the
    // new one.
    QDir(csvFolder).removeRecursively();
    QVERIFY2(office({QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):") + filter, QStringLiteral("--outdir"),
                     csvFolder, m_ods},
                    &err),
             qPrintable(err));
    const QString csv = QDir(csvFolder).filePath(QStringLiteral("engagements.csv"));
    QFile exported(csv);
    QVERIFY2(exported.open(QIODevice::ReadOnly), qPrintable(err));
    // Makes sure that the separator and character set are really those of the row; otherwise the
    // import could succeed on a different kind of file and prove nothing about this one.
    QVERIFY2(exported.readAll().startsWith(head), "not the export this case is about");

    const QString year = m_dir.filePath(QStringLiteral("2026"));
    // The fixture's records for this category as they were before the import, to compare with the
    // start of the file afterwards.
    const QByteArray beauteBefore = fx::records(fx::beaute());
    const Run r = run({QStringLiteral("--importer"), csv, QStringLiteral("2026")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringList({QStringLiteral("SPORT VIEUX MÄLES : 1 engagement(s) ajouté(s)."),
                                 QStringLiteral("BEAUTE VIEUX MÄLES : 2 engagement(s) ajouté(s).")}));
    // The sheet's "PETIT luc" and "SPA" differ from the register only in case. The import takes
    // the register's spelling and says so, but the line still counts as imported and the exit code
    // stays 0.
    QVERIFY2(r.err.contains(QStringLiteral("mervandes : Ligne 3 : « PETIT luc — SPA » écrit « Petit Luc — Spa », "
                                           "comme au registre.")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("3 ligne(s) importée(s) sur 3.")), qPrintable(r.err));

    QFile sport(QDir(year).filePath(QStringLiteral("fpigeons6")));
    QVERIFY(sport.open(QIODevice::ReadOnly));
    const QByteArray sportBytes = sport.readAll();
    // Two records from the fixture and one new one, which therefore starts at byte 2 × 80 = 160,
    // with its name at 170.
    QCOMPARE(sportBytes.size(), 3 * 80);
    QCOMPARE(sportBytes.mid(160, 10), QByteArray("12        ")); // the next free card
    // The name holds a semicolon and quotes, so this fails if the import splits a quoted field at
    // the separator or leaves the doubled quotes of the CSV in place.
    QCOMPARE(sportBytes.mid(170, 28), QByteArray("Dupont; \"Jo\"").leftJustified(28, ' '));
    QFile beaute(QDir(year).filePath(QStringLiteral("fpigeons18")));
    QVERIFY(beaute.open(QIODevice::ReadOnly));
    const QByteArray beauteBytes = beaute.readAll();
    QCOMPARE(beauteBytes.size(), 4 * 80);
    // New entries are added at the end; the 160 bytes of the two old records must not change.
    QCOMPARE(beauteBytes.left(160), beauteBefore);
    QCOMPARE(beauteBytes.mid(160, 10), QByteArray("30        "));
    // Name and locality are checked together: 28 bytes, then 20, in the register's spelling and
    // not the sheet's.
    QCOMPARE(beauteBytes.mid(170, 48), QByteArray("Petit Luc").leftJustified(28, ' ')
                                           + QByteArray("Spa").leftJustified(20, ' '));
    // The line has no card number and gets 31, the one after the 30 of the line before: numbers
    // given earlier in the same import count too.
    QCOMPARE(beauteBytes.mid(240, 10), QByteArray("31        "));
    // Stored in Windows-1252 even when the CSV was UTF-8, with "Œ" as the single byte 8C.
    QCOMPARE(beauteBytes.mid(250, 48), QByteArray("\x8Cuvray L\xE9on").leftJustified(28, ' ')
                                           + QByteArray("Li\xE8ge").leftJustified(20, ' '));
}

// Runs the tests with a QCoreApplication, so the test program itself needs no display either.
QTEST_GUILESS_MAIN(TestShowCli)
#include "tst_showcli.moc"
