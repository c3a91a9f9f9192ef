// Two accounts on one year folder, as a club shares one: group-writable,
// set-group-id, owned by a group both accounts are in. The program of each
// account is a real process (accounts_helper) started under that account's
// user and group ids by setpriv.
//
// - An account that could make a lock file but cannot write the category
//   file or "sauvegardes" (made by the other account under a usual umask,
//   0644 and 0755) is told at opening, before any typing, with the choice to
//   consult only; so is one outside the folder's group.
// - With the group set up, the accounts store in turn: the program makes the
//   category file, "sauvegardes" and the palmarès group-writable, and each
//   store keeps the file's mode and group.
// - A year folder the program makes in a folder of year folders shared with
//   the group (set-group-id or not) is the group's, and so is a category
//   file made in it: the other account stores there after the first.
//
// The accounts are numeric ids that no user of this system has (nothing to
// add or remove in /etc). Only root can start a program as another account:
// otherwise the test is skipped, saying so.

#include "core/data/categoryfile.h"
#include "core/data/backups.h"
#include "core/data/categorylock.h"
#include "core/palmares/palmares.h"
#include "core/show/showdocuments.h"
#include "entryfixture.h"
#include "filebytes.h"
#include "testpath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A free user or group id: no user (or group) of this system has it.
unsigned freeId(unsigned from, bool group)
{
    for (unsigned id = from; id < from + 10000; ++id) {
        if (group ? ::getgrgid(gid_t(id)) == nullptr : ::getpwuid(uid_t(id)) == nullptr)
            return id;
    }
    return 0;
}

struct Account {
    QString name;
    unsigned uid = 0;
    unsigned gid = 0; // its own group
    QString home;
};

struct FileState {
    bool exists = false;
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned mode = 0; // permission bits with the set-id and sticky bits
};

FileState stateOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, unsigned(st.st_uid), unsigned(st.st_gid), unsigned(st.st_mode & 07777)};
}

bool setOwner(const QString &path, unsigned uid, unsigned gid, unsigned mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid_t(uid), gid_t(gid)) == 0 && ::chmod(name.constData(), mode_t(mode)) == 0;
}

// What one run of the helper did.
struct Run {
    int exit = -1;
    QString said; // its standard error: the questions and messages
};

} // namespace

class TstAccounts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void toldAtOpening_data();
    void toldAtOpening();
    void consultedWhenItCannotStore();
    void bothStoreInTurn();
    void newYearSharedWithTheGroup_data();
    void newYearSharedWithTheGroup();
    void groupThatCannotBeKeptRefused();
    void palmaresSharedWithTheGroup();
    void showDocumentsSharedWithTheGroup();

private:
    // A year folder "2026" in a fresh temporary folder, owned by root and
    // the shared group, group-writable and set-group-id.
    QString makeYearFolder(const QTemporaryDir &dir);
    // Category 0 of year holding one entry with a card number.
    static bool writeOneEntry(const QString &year);
    // Runs the helper as account, member of groups besides its own, to type
    // an entry into category 6 of folder and store it.
    // With consult, it answers "Consulter et imprimer" where offered.
    // With base, folder is a year that the helper enters with base as the
    // folder of its year folders.
    Run run(const Account &account, const QList<unsigned> &groups, const QString &folder, const QString &card,
            const QString &points, bool consult = false, const QString &base = QString());

    QString m_setpriv;
    unsigned m_group = 0;
    unsigned m_otherGroup = 0; // a second group, for files an administrator moved there
    Account m_first;
    Account m_second;
    QTemporaryDir m_homes;
};

void TstAccounts::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("only root can start the program as two other accounts (setpriv): run the tests as root");
    m_setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (m_setpriv.isEmpty())
        QSKIP("setpriv (util-linux) is not installed");
    ::umask(022); // the usual umask, which the accounts inherit
    QVERIFY(m_homes.isValid());
    QVERIFY(setOwner(m_homes.path(), 0, 0, 0755));
    const unsigned first = freeId(61000, false);
    const unsigned second = freeId(first + 1, false);
    const unsigned own1 = freeId(61000, true);
    const unsigned own2 = freeId(own1 + 1, true);
    m_group = freeId(own2 + 1, true);
    m_otherGroup = freeId(m_group + 1, true);
    QVERIFY(first && second && own1 && own2 && m_group && m_otherGroup);
    m_first = {QStringLiteral("premier"), first, own1, m_homes.filePath(QStringLiteral("premier"))};
    m_second = {QStringLiteral("second"), second, own2, m_homes.filePath(QStringLiteral("second"))};
    for (const Account &a : {m_first, m_second}) {
        QVERIFY(QDir().mkpath(a.home));
        QVERIFY(setOwner(a.home, a.uid, a.gid, 0700));
    }
}

QString TstAccounts::makeYearFolder(const QTemporaryDir &dir)
{
    // QTemporaryDir makes its folder for its owner alone.
    setOwner(dir.path(), 0, 0, 0755);
    const QString year = dir.filePath(QStringLiteral("2026"));
    QDir().mkpath(year);
    setOwner(year, 0, m_group, 02775);
    return year;
}

bool TstAccounts::writeOneEntry(const QString &year)
{
    QFile f(QDir(year).filePath(QStringLiteral("fpigeons0")));
    const QByteArray entry = record("1", "DUPONT", "Lille", "P1", "7", "30");
    return f.open(QIODevice::WriteOnly) && f.write(entry) == entry.size();
}

Run TstAccounts::run(const Account &account, const QList<unsigned> &groups, const QString &folder,
                     const QString &card, const QString &points, bool consult, const QString &base)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), account.home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), account.home + QStringLiteral("/donnees"));
    env.insert(QStringLiteral("USER"), account.name);
    env.insert(QStringLiteral("LOGNAME"), account.name);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(account.home);
    QStringList ids;
    for (const unsigned g : groups)
        ids << QString::number(g);
    const QString groupOption =
        groups.isEmpty() ? QStringLiteral("--clear-groups") : QStringLiteral("--groups=") + ids.join(',');
    p.start(m_setpriv, QStringList{QStringLiteral("--reuid=%1").arg(account.uid),
                                   QStringLiteral("--regid=%1").arg(account.gid), groupOption}
                           + QStringList{QStringLiteral("--"), testPath(ACCOUNTS_HELPER)}
                           + (base.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--dans=") + base})
                           + QStringList{folder,
                                         QStringLiteral("6"), card, QStringLiteral("COMPTE ") + account.name,
                                         points}
                           + (consult ? QStringList{QStringLiteral("consulter")} : QStringList{}));
    Run r;
    if (!p.waitForStarted() || !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.said = QStringLiteral("the helper did not run to its end: ") + p.errorString();
        return r;
    }
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.said = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TstAccounts::toldAtOpening_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("backupsMode"); // -1: no "sauvegardes" yet
    QTest::addColumn<bool>("inGroup");
    QTest::addColumn<QString>("told"); // what cannot be written; empty: stored
    QTest::newRow("file 0644 and sauvegardes 0755, as a usual umask makes them")
        << 0644 << 0755 << true << "file";
    QTest::newRow("file 0644, sauvegardes group-writable") << 0644 << 02775 << true << "file";
    QTest::newRow("file group-writable, sauvegardes 0755") << 0664 << 0755 << true << "backups";
    QTest::newRow("both group-writable: stored") << 0664 << 02775 << true << "";
    QTest::newRow("no sauvegardes yet, the file group-writable: stored") << 0664 << -1 << true << "";
    QTest::newRow("the second account outside the folder's group") << 0664 << 02775 << false << "folder";
}

void TstAccounts::toldAtOpening()
{
    QFETCH(int, fileMode);
    QFETCH(int, backupsMode);
    QFETCH(bool, inGroup);
    QFETCH(QString, told);
    QTemporaryDir dir;
    const QString year = makeYearFolder(dir);
    const QString path = QDir(year).filePath(QStringLiteral("fpigeons6"));
    const QString backups = categoryfile::backupFolderFor(path);
    // Made by the first account.
    const QByteArray old = record("1", "COMPTE premier", "", "", "", "30");
    QVERIFY(writeAll(path, old));
    QVERIFY(setOwner(path, m_first.uid, m_group, unsigned(fileMode)));
    if (backupsMode >= 0) {
        QVERIFY(QDir().mkdir(backups));
        QVERIFY(setOwner(backups, m_first.uid, m_group, unsigned(backupsMode)));
    }

    const Run r = run(m_second, inGroup ? QList<unsigned>{m_group} : QList<unsigned>{}, year, QStringLiteral("2"),
                      QStringLiteral("20"));
    const FileState now = stateOf(path);
    if (told.isEmpty()) {
        QVERIFY2(r.exit == 0, qPrintable(r.said));
        QVERIFY2(!r.said.contains(QStringLiteral("question: ")) && !r.said.contains(QStringLiteral("message: ")),
                 qPrintable(r.said));
        QCOMPARE(contentsOf(path), record("1", "COMPTE premier", "", "", "", "30")
                                    + record("2", "COMPTE second", "", "", "", "20"));
        // The second account's file, with the first one's mode and group.
        QCOMPARE(now.uid, m_second.uid);
        QCOMPARE(now.gid, m_group);
        QCOMPARE(now.mode, unsigned(fileMode));
        const FileState kept = stateOf(backups);
        QVERIFY(kept.exists);
        QCOMPARE(kept.gid, m_group);
        QCOMPARE(kept.mode & 02070u, 02070u);
        QCOMPARE(categoryfile::listBackups(backups, QStringLiteral("fpigeons6")).size(), 1);
        return;
    }
    // Told before any typing, with the choice to consult only; its safe
    // answer does not open the category.
    QVERIFY2(r.exit == 3, qPrintable(r.said));
    QCOMPARE(r.said.count(QStringLiteral("question: ")), 1);
    QCOMPARE(r.said.count(QStringLiteral("message: ")), 0);
    QString what;
    if (told == "file")
        what = QStringLiteral("son fichier\n%1\nne peut pas être modifié par votre compte (").arg(path);
    else if (told == "backups")
        what = QStringLiteral("le dossier de ses copies de sauvegarde\n%1\nne peut pas être modifié par votre "
                              "compte (")
                   .arg(backups);
    else
        what = QStringLiteral("son dossier\n%1\nne peut pas être modifié.").arg(year);
    QVERIFY2(r.said.contains(QStringLiteral("question: La catégorie « CATEGORIE » ne pourra pas être enregistrée : ")
                             + what),
             qPrintable(r.said));
    QVERIFY2(r.said.contains(QStringLiteral("pour la consulter et l'imprimer")), qPrintable(r.said));
    // Nothing changed, nothing left behind.
    QCOMPARE(contentsOf(path), old);
    QCOMPARE(now.uid, m_first.uid);
    QCOMPARE(now.mode, unsigned(fileMode));
    QVERIFY(!QFile::exists(CategoryLock::lockFilePath(path)));
}

// Told it cannot store, the second account consults: "Menu" leaves without
// storing, what it typed goes into its own recovery folder, and the file
// stays the first account's.
void TstAccounts::consultedWhenItCannotStore()
{
    QTemporaryDir dir;
    const QString year = makeYearFolder(dir);
    const QString path = QDir(year).filePath(QStringLiteral("fpigeons6"));
    const QByteArray old = record("1", "COMPTE premier", "", "", "", "30");
    QVERIFY(writeAll(path, old));
    QVERIFY(setOwner(path, m_first.uid, m_group, 0644));

    const Run r = run(m_second, {m_group}, year, QStringLiteral("2"), QStringLiteral("20"), true);
    QVERIFY2(r.exit == 4, qPrintable(r.said));
    QCOMPARE(r.said.count(QStringLiteral("question: ")), 1);
    QVERIFY2(r.said.contains(QStringLiteral("ne pourra pas être enregistrée : son fichier")), qPrintable(r.said));
    QCOMPARE(r.said.count(QStringLiteral("message: ")), 1);
    QVERIFY2(r.said.contains(QStringLiteral("mises à l'abri")), qPrintable(r.said));
    QCOMPARE(contentsOf(path), old);
    QCOMPARE(stateOf(path).uid, m_first.uid);
    QVERIFY(!QFile::exists(CategoryLock::lockFilePath(path)));
    // In the second account's own data folder: the records it typed over.
    QStringList rescued;
    QDirIterator it(m_second.home, {QStringLiteral("*fpigeons6 *")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.endsWith(QStringLiteral(".txt")))
            rescued << file;
    }
    QCOMPARE(rescued.size(), 1);
    QVERIFY(rescued[0].contains(QStringLiteral("/recuperation/")));
    QCOMPARE(contentsOf(rescued[0]), old + record("2", "COMPTE second", "", "", "", "20"));
}

void TstAccounts::bothStoreInTurn()
{
    QTemporaryDir dir;
    const QString year = makeYearFolder(dir);
    const QString path = QDir(year).filePath(QStringLiteral("fpigeons6"));
    const QString backups = categoryfile::backupFolderFor(path);
    struct Turn {
        const Account *account;
        const char *card;
        unsigned mode; // the file's mode afterwards
        unsigned group; // and its group
    };
    // The program makes the file group-writable in the folder's group; an
    // administrator then takes the others' read right away and gives the
    // file to another group of both accounts, which the stores keep too.
    const unsigned g = m_group;
    const unsigned other = m_otherGroup;
    const Turn turns[] = {{&m_first, "1", 0664, g},      {&m_second, "2", 0664, g},
                          {&m_first, "3", 0664, g},      {&m_second, "4", 0660, other},
                          {&m_first, "5", 0660, other},  {&m_second, "6", 0660, other}};
    QByteArray expected;
    int done = 0;
    for (const Turn &t : turns) {
        if (done == 3)
            QVERIFY(setOwner(path, stateOf(path).uid, m_otherGroup, 0660));
        const QString points = QString::number(100 - done);
        const Run r = run(*t.account, {m_group, m_otherGroup}, year, QString::fromLatin1(t.card), points);
        const QString where = QStringLiteral("turn %1 (%2): %3").arg(done + 1).arg(t.account->name, r.said);
        QVERIFY2(r.exit == 0, qPrintable(where));
        QVERIFY2(!r.said.contains(QStringLiteral("question: ")) && !r.said.contains(QStringLiteral("message: ")),
                 qPrintable(where));
        // Ranked by points: each entry goes after the ones before.
        expected += record(QString::fromLatin1(t.card), QStringLiteral("COMPTE ") + t.account->name, "", "", "",
                           points);
        QCOMPARE(contentsOf(path), expected);
        const FileState file = stateOf(path);
        QCOMPARE(file.uid, t.account->uid);
        QCOMPARE(file.gid, t.group);
        QCOMPARE(file.mode, t.mode);
        QVERIFY(!QFile::exists(CategoryLock::lockFilePath(path)));
        ++done;
        // The first store replaced an empty file: nothing to keep yet.
        const QStringList kept = categoryfile::listBackups(backups, QStringLiteral("fpigeons6"));
        QCOMPARE(kept.size(), done - 1);
        if (done < 2)
            continue;
        const FileState folder = stateOf(backups);
        QCOMPARE(folder.gid, m_group);
        QCOMPARE(folder.mode & 02070u, 02070u); // made by the second account for the group
        // Each copy is the file it replaced, with that file's group.
        QCOMPARE(stateOf(kept.first()).gid, done >= 4 ? m_otherGroup : m_group);
    }
}

void TstAccounts::newYearSharedWithTheGroup_data()
{
    QTest::addColumn<unsigned>("baseMode"); // the folder of the year folders
    QTest::addColumn<unsigned>("yearMode"); // 0: the program makes the year folder
    QTest::newRow("set-group-id") << 02770u << 0u;
    QTest::newRow("group-writable only") << 0770u << 0u;
    // Made by an administrator without set-group-id: the category file the
    // program makes there gets the folder's group all the same.
    QTest::newRow("year folder group-writable only") << 0770u << 0775u;
}

// The first account's program makes the year folder (under its umask,
// 022) and the category file; the second account of the group then stores
// into both.
void TstAccounts::newYearSharedWithTheGroup()
{
    QFETCH(unsigned, baseMode);
    QFETCH(unsigned, yearMode);
    QTemporaryDir dir;
    QVERIFY(setOwner(dir.path(), 0, 0, 0755));
    const QString base = dir.filePath(QStringLiteral("MERVANDES"));
    QVERIFY(QDir().mkpath(base));
    QVERIFY(setOwner(base, 0, m_group, baseMode));
    const QString year = QDir(base).filePath(QStringLiteral("2026"));
    const QString path = QDir(year).filePath(QStringLiteral("fpigeons6"));
    if (yearMode) {
        QVERIFY(QDir().mkpath(year));
        QVERIFY(setOwner(year, 0, m_group, yearMode));
    }

    const Run first = run(m_first, {m_group}, QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("30"),
                          false, base);
    QVERIFY2(first.exit == 0, qPrintable(first.said));
    const FileState folder = stateOf(year);
    QCOMPARE(folder.uid, yearMode ? 0u : m_first.uid);
    QCOMPARE(folder.gid, m_group);
    QCOMPARE(folder.mode, yearMode ? yearMode : (folder.mode | 02070u));
    const FileState file = stateOf(path);
    QCOMPARE(file.gid, m_group);
    QCOMPARE(file.mode & 060u, 060u);

    const Run second = run(m_second, {m_group}, QStringLiteral("2026"), QStringLiteral("2"), QStringLiteral("20"),
                           false, base);
    QVERIFY2(second.exit == 0, qPrintable(second.said));
    QVERIFY2(!second.said.contains(QStringLiteral("question: ")) && !second.said.contains(QStringLiteral("message: ")),
             qPrintable(second.said));
    QCOMPARE(contentsOf(path), record("1", "COMPTE premier", "", "", "", "30")
                                + record("2", "COMPTE second", "", "", "", "20"));
    QCOMPARE(stateOf(path).gid, m_group);
    const FileState backups = stateOf(categoryfile::backupFolderFor(path));
    QCOMPARE(backups.gid, m_group);
    QCOMPARE(backups.mode & 02070u, 02070u);
}

// A file this account may write (it owns it) but whose group it is not in:
// the new file could not keep that group, and the group's accounts would
// lose their right to write it. The store is refused; the file stays as it
// was.
void TstAccounts::groupThatCannotBeKeptRefused()
{
    QTemporaryDir dir;
    const QString year = makeYearFolder(dir);
    const QString path = QDir(year).filePath(QStringLiteral("fpigeons6"));
    const QByteArray old = record("1", "COMPTE premier", "", "", "", "30");
    QVERIFY(writeAll(path, old));
    QVERIFY(setOwner(path, m_second.uid, m_otherGroup, 0660));

    const Run r = run(m_second, {m_group}, year, QStringLiteral("2"), QStringLiteral("20"));
    // "Menu" fails and asks; its safe answer goes back to the grid.
    QVERIFY2(r.exit == 4, qPrintable(r.said));
    QCOMPARE(r.said.count(QStringLiteral("question: ")), 1);
    QVERIFY2(r.said.contains(QStringLiteral("le nouveau fichier ne peut pas garder les droits d'accès de l'ancien "
                                            "(l'accès est refusé)")),
             qPrintable(r.said));
    QCOMPARE(contentsOf(path), old);
    const FileState file = stateOf(path);
    QCOMPARE(file.gid, m_otherGroup);
    QCOMPARE(file.mode, 0660u);
    QCOMPARE(QDir(year).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("fpigeons6")});
}

void TstAccounts::palmaresSharedWithTheGroup()
{
    QTemporaryDir dir;
    const QString year = makeYearFolder(dir);
    QVERIFY(writeOneEntry(year));
    PalmaresResult made = Palmares::write(QStringLiteral("2026"), year);
    QVERIFY2(made.errors.isEmpty(), qPrintable(made.errors.join('\n')));
    QCOMPARE(made.written.size(), 3);
    const FileState folder = stateOf(QDir(year).filePath(QStringLiteral("palmares")));
    QCOMPARE(folder.gid, m_group);
    QCOMPARE(folder.mode & 02070u, 02070u);
    for (const QString &written : made.written) {
        const FileState file = stateOf(written);
        QCOMPARE(file.gid, m_group);
        QCOMPARE(file.mode, 0664u);
    }
    // Written again: each file keeps the mode it was given meanwhile.
    QVERIFY(setOwner(made.written[0], 0, m_group, 0640));
    made = Palmares::write(QStringLiteral("2026"), year);
    QVERIFY2(made.errors.isEmpty(), qPrintable(made.errors.join('\n')));
    QCOMPARE(stateOf(made.written[0]).mode, 0640u);
    QCOMPARE(stateOf(made.written[1]).mode, 0664u);
}

// The catalogue's folder, made in the shared year folder, is the group's
// too, so that another account of the club can write the catalogue again.
void TstAccounts::showDocumentsSharedWithTheGroup()
{
    QTemporaryDir dir;
    const QString year = makeYearFolder(dir);
    QVERIFY(writeOneEntry(year));
    const ShowResult made = ShowDocuments::catalogue(QStringLiteral("2026"), year);
    QVERIFY2(made.errors.isEmpty(), qPrintable(made.errors.join('\n')));
    QVERIFY(!made.written.isEmpty());
    const FileState folder = stateOf(ShowDocuments::defaultFolder(year));
    QCOMPARE(folder.gid, m_group);
    QCOMPARE(folder.mode & 02070u, 02070u);
    const FileState file = stateOf(made.written);
    QCOMPARE(file.gid, m_group);
    QCOMPARE(file.mode, 0664u);
}

QTEST_MAIN(TstAccounts)
#include "tst_accounts.moc"
