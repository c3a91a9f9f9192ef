// The command lines as real processes on real file systems that fail: a
// small tmpfs filled up under the documents, the club's folder mounted
// read-only (a CD, a write-protected stick), a program folder whose name
// is not valid UTF-8. A document that is not written is never reported as
// written and the earlier one stays byte for byte; the year folders are
// read where they are and nothing is written anywhere else in their place.
// The mounts need root (skipped elsewhere).

#include "commandrun.h"
#include "filebytes.h"
#include "mounts.h"
#include "palmaresfixture.h"
#include "testpath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fx = palmaresfixture;

namespace {

using Run = CommandRun;

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The year folders found anywhere in a folder (the per-user data folder).
QStringList yearsIn(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName().startsWith(QLatin1String("202")))
            found << path;
    }
    return found;
}

// One line of entries in OLYMPIQUE MÄLES STANDARD.
const QByteArray kSheet = "Catégorie;Nom;Localité\n0;Nouveau Jean;Spa\n";

} // namespace

class TstCommandFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void fullDiskKeepsEarlierDocuments_data();
    void fullDiskKeepsEarlierDocuments();
    void readOnlyClubFolderReadWhereItIs();
    void programFolderNameNotUtf8();

private:
    Run run(const QString &program, const QStringList &args);

    QTemporaryDir m_dir;
    QString m_club;    // the program and its year folders
    QString m_program; // the program in it
    QString m_data;    // the per-user data folder
};

void TstCommandFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_club = m_dir.filePath(QStringLiteral("club"));
    QVERIFY(QDir().mkpath(m_club));
    m_program = QDir(m_club).filePath(QStringLiteral("mervandes"));
    copyProgram(testPath(MERVANDES_EXE), m_program);
    m_data = m_dir.filePath(QStringLiteral("data"));
}

void TstCommandFaults::init()
{
    QDir(m_data).removeRecursively();
    QDir(QDir(m_club).filePath(QStringLiteral("2026"))).removeRecursively();
}

Run TstCommandFaults::run(const QString &program, const QStringList &args)
{
    return runCommand(program, args, m_data, m_dir.filePath(QStringLiteral("cache")));
}

void TstCommandFaults::fullDiskKeepsEarlierDocuments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("folder"); // where the documents go, in the year folder
    QTest::addColumn<int>("files");
    QTest::newRow("palmarès") << QStringList{"--palmares", "2026"} << "palmares" << 3;
    QTest::newRow("catalogue") << QStringList{"--catalogue", "2026"} << "exposition" << 1;
    QTest::newRow("judging cards") << QStringList{"--fiches", "2026"} << "exposition" << 1;
    QTest::newRow("labels") << QStringList{"--etiquettes", "2026", "--planche", "3x8"} << "exposition" << 1;
}

void TstCommandFaults::fullDiskKeepsEarlierDocuments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, folder);
    QFETCH(int, files);
    const QString year = QDir(m_club).filePath(QStringLiteral("2026"));
    QVERIFY(QDir().mkpath(year));
    const std::unique_ptr<Mount> disk = Mount::tmpfs(year, "size=1m");
    if (!disk->ok())
        QSKIP(qPrintable("a tmpfs cannot be mounted here: " + disk->error()));
    QVERIFY(fx::writeYear(year));

    const Run first = run(m_program, args);
    QVERIFY2(first.code == 0, qPrintable(first.err));
    QCOMPARE(first.out.size(), files);
    QList<QByteArray> earlier;
    for (const QString &path : first.out) {
        earlier << readAll(path);
        QVERIFY(earlier.last().size() > 100);
    }
    const QString out = QDir(year).filePath(folder);
    const QStringList before = entriesOf(out);

    // Another program fills the disk; the documents are asked for again.
    QVERIFY(fillDisk(year));
    const Run second = run(m_program, args);
    QCOMPARE(second.code, 1);
    QCOMPARE(second.out, QStringList()); // no path of a file not written
    for (const QString &path : first.out) {
        QVERIFY2(second.err.contains(QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : le disque est plein.")
                                         .arg(path)),
                 qPrintable(second.err));
    }
    for (int i = 0; i < first.out.size(); ++i)
        QCOMPARE(readAll(first.out.at(i)), earlier.at(i));
    QCOMPARE(entriesOf(out), before); // no new or temporary file left
}

// The club's folder on a read-only disk, the program beside its year
// folders: the year is read there (a palmarès published elsewhere), storing
// into it is refused in the window's words, and nothing goes into the
// per-user data folder in its place.
void TstCommandFaults::readOnlyClubFolderReadWhereItIs()
{
    const QString year = QDir(m_club).filePath(QStringLiteral("2026"));
    QVERIFY(fx::writeYear(year));
    const QString olympic = QDir(year).filePath(QStringLiteral("fpigeons0"));
    const QByteArray stored = readAll(olympic);
    const QString sheet = m_dir.filePath(QStringLiteral("engagements.csv"));
    QVERIFY(writeAll(sheet, kSheet));
    const QString cd = m_dir.filePath(QStringLiteral("cd"));
    QVERIFY(QDir().mkpath(cd));
    const std::unique_ptr<Mount> view = Mount::readOnlyView(m_club, cd);
    if (!view->ok())
        QSKIP(qPrintable("a read-only view cannot be mounted here: " + view->error()));
    const QString program = QDir(cd).filePath(QStringLiteral("mervandes"));
    const QString cdYear = QDir(cd).filePath(QStringLiteral("2026"));

    // Published elsewhere: read from the club's year.
    const QString publication = m_dir.filePath(QStringLiteral("publication"));
    const Run elsewhere = run(program, {"--palmares", "2026", "--dossier", publication});
    QVERIFY2(elsewhere.code == 0, qPrintable(elsewhere.err));
    QCOMPARE(elsewhere.out.size(), 3);
    QVERIFY(readAll(QDir(publication).filePath(QStringLiteral("palmares-2026.csv"))).contains("Vandenbroucke"));

    // Into the year folder itself: refused, with the cause.
    const Run inside = run(program, {"--palmares", "2026"});
    QCOMPARE(inside.code, 1);
    QCOMPARE(inside.out, QStringList());
    QVERIFY2(inside.err.contains(
                 QStringLiteral("« %1/palmares » ne peut pas être créé (le disque est en lecture seule).").arg(cdYear)),
             qPrintable(inside.err));

    // An import into the year: refused as the entry window refuses it.
    const Run import = run(program, {"--importer", sheet, "2026"});
    QCOMPARE(import.code, 1);
    QVERIFY2(import.err.contains(QStringLiteral("La catégorie « OLYMPIQUE MÄLES STANDARD » ne pourra pas être "
                                                "enregistrée : son dossier\n%1\nne peut pas être modifié.")
                                     .arg(cdYear)),
             qPrintable(import.err));
    QVERIFY2(import.err.contains(QStringLiteral("le disque est en lecture seule")), qPrintable(import.err));
    QVERIFY2(import.err.contains(QStringLiteral("Lignes laissées de côté : 2.")), qPrintable(import.err));
    QVERIFY2(import.err.contains(QStringLiteral("0 ligne(s) importée(s) sur 1.")), qPrintable(import.err));
    QCOMPARE(readAll(olympic), stored);

    // A year the club's folder does not hold: it cannot be made there.
    const Run missing = run(program, {"--importer", sheet, "2027"});
    QCOMPARE(missing.code, 1);
    QVERIFY2(missing.err.contains(QStringLiteral("Le dossier « %1/2027 » ne peut pas être créé (le disque est en "
                                                 "lecture seule).")
                                      .arg(cd)),
             qPrintable(missing.err));

    // Nothing went into the per-user data folder instead.
    QVERIFY2(yearsIn(m_data).isEmpty(), qPrintable(yearsIn(m_data).join(", ")));
}

// The program in a folder named "club\xe9" (Latin-1, not UTF-8): named as
// unusable, and no other folder used in its place.
void TstCommandFaults::programFolderNameNotUtf8()
{
    namespace fs = std::filesystem;
    const fs::path club = fs::path(QFile::encodeName(m_dir.path()).toStdString()) / "club\xe9";
    std::error_code ec;
    fs::create_directory(club, ec);
    // Removed here: the temporary folder cannot name it to remove it.
    const auto removeClub = qScopeGuard([&club] {
        std::error_code ignored;
        fs::remove_all(club, ignored);
    });
    QVERIFY2(!ec, ec.message().c_str());
    fs::copy_file(QFile::encodeName(m_program).toStdString(), club / "mervandes", ec);
    QVERIFY2(!ec, ec.message().c_str());
    const QString made = m_dir.filePath(QStringLiteral("annee"));
    QVERIFY(fx::writeYear(made));
    fs::rename(QFile::encodeName(made).toStdString(), club / "2026", ec);
    QVERIFY2(!ec, ec.message().c_str());
    // Started by a name a text can hold; the system knows its real one.
    const QString link = m_dir.filePath(QStringLiteral("lien-mervandes"));
    QCOMPARE(::symlink((club / "mervandes").c_str(), QFile::encodeName(link).constData()), 0);
    const QString sheet = m_dir.filePath(QStringLiteral("engagements.csv"));
    QVERIFY(writeAll(sheet, kSheet));

    for (const QStringList &args : {QStringList{"--palmares", "2026"}, QStringList{"--importer", sheet, "2026"}}) {
        const Run r = run(link, args);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QStringList());
        QVERIFY2(r.err.contains(QStringLiteral("Le dossier du programme « ")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("n'est pas valide dans l'encodage des noms de fichiers")),
                 qPrintable(r.err));
    }
    QVERIFY2(yearsIn(m_data).isEmpty(), qPrintable(yearsIn(m_data).join(", ")));
    QVERIFY(!fs::exists(club / "2026" / "palmares"));

    // Nor a folder named so on the command line: no folder of another name
    // made in its place.
    QVERIFY(fx::writeYear(QDir(m_club).filePath(QStringLiteral("2026"))));
    const QString shell = QStringLiteral("exec \"$0\" --palmares 2026 --dossier \"$1$(printf '\\351')\"");
    const Run r = run(QStringLiteral("/bin/sh"), {"-c", shell, m_program, m_dir.filePath(QStringLiteral("envoi"))});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("n'est pas valide dans l'encodage du système (UTF-8)")), qPrintable(r.err));
    QVERIFY2(!QDir(m_dir.path()).entryList().join(' ').contains(QStringLiteral("envoi")),
             qPrintable(QDir(m_dir.path()).entryList().join(' ')));
}

QTEST_GUILESS_MAIN(TstCommandFaults)
#include "tst_commandfaults.moc"
