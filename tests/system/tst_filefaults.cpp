// The file system failing under "Menu": the year folder made read-only or
// removed after the loading, a read-only disk, a full disk, the file size
// limit, the file replaced by a folder. Each time the user gets a clear French
// message, the entry window stays open with everything typed, the old file
// keeps its bytes, no temporary file stays behind, and once the cause is gone
// "Menu" stores everything.
//
// Real failures, not a seam: the tests run as root, where permissions do not
// stop anything, so the read-only folder also takes CAP_DAC_OVERRIDE out of
// the effective set for a moment; the full and the read-only disks are small
// tmpfs mounts (skipped where mounting is not allowed); the size limit is
// RLIMIT_FSIZE.

#include "entryfixture.h"
#include "mounts.h"

#include "core/data/recovery.h"
#include "core/text/textutil.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <cstring>

#include <cerrno>
#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Takes the rights that override file permissions out of the calling
// thread's effective set, and puts them back.
class NoPermissionOverride {
public:
    NoPermissionOverride()
    {
        if (geteuid() != 0)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_saved, sizeof reduced);
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = syscall(SYS_capset, &header, reduced) == 0;
    }
    ~NoPermissionOverride()
    {
        if (!m_active)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        syscall(SYS_capset, &header, m_saved);
    }
    // True when permissions now stop this process.
    bool effective() const { return geteuid() != 0 || m_active; }

private:
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

// The file size limit for the process, and SIGXFSZ ignored so that a write
// past it fails instead of ending the program.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

const QStringList kTyped{"999", QString::fromUtf8("NOUVEAU Zoé"), "Wattrelos", "P-42", "7", "1055,5"};

} // namespace

class TstFileFaults : public QObject {
    Q_OBJECT
private slots:
    void faultUnderMenu_data();
    void faultUnderMenu();
    void cannotStoreToldAtOpening_data();
    void cannotStoreToldAtOpening();
};

void TstFileFaults::faultUnderMenu_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason"); // the cause the message names
    QTest::addColumn<bool>("oldFileStays");
    QTest::newRow("folder made read-only") << "read-only folder" << QString::fromUtf8("l'accès est refusé") << true;
    QTest::newRow("disk made read-only") << "read-only disk" << "le disque est en lecture seule" << true;
    QTest::newRow("folder removed") << "folder removed" << "le dossier n'existe plus" << false;
    QTest::newRow("file replaced by a folder") << "file is a folder" << "un dossier porte ce nom" << false;
    QTest::newRow("disk full") << "disk full" << "le disque est plein" << true;
    QTest::newRow("file size limit") << "size limit" << QString::fromUtf8("le fichier dépasse la taille permise") << true;
}

void TstFileFaults::faultUnderMenu()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QFETCH(bool, oldFileStays);

    EntryFixture fx;
    const QString folder = fx.yearFolder();
    std::unique_ptr<Mount> disk;
    if (fault == "read-only disk" || fault == "disk full") {
        disk = Mount::tmpfs(folder, "size=256k");
        if (!disk->ok())
            QSKIP(qPrintable("a tmpfs cannot be mounted here: " + disk->error()));
        QVERIFY(QDir::setCurrent(folder)); // into the mounted disk
    }

    // A category of 1000 entries (80 000 bytes), loaded; one entry typed.
    QByteArray old;
    for (int i = 0; i < 1000; ++i)
        old += record(QString::number(i + 1), "NOM", "LIEU", "P", "1", QString::number(2000 - i));
    fx.writeFile(6, old);
    QPointer<saisie> w = fx.open(6);
    QVERIFY(w);
    Grid *g = w->current();
    QCOMPARE(g->Rows(), 1002);
    g->setRow(1001);
    g->setCol(0);
    typeRow(g, kTyped);
    QCOMPARE(rowCells(g, 1001), kTyped);
    const QString path = fx.categoryPath(6);

    // The fault, and "Menu".
    bool saved = true;
    {
        std::unique_ptr<NoPermissionOverride> noOverride;
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == "read-only folder") {
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
            noOverride = std::make_unique<NoPermissionOverride>();
            QVERIFY(noOverride->effective());
        } else if (fault == "read-only disk") {
            QVERIFY(disk->remountReadOnly());
        } else if (fault == "folder removed") {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (fault == "file is a folder") {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
        } else if (fault == "disk full") {
            QVERIFY(fillDisk(folder));
        } else if (fault == "size limit") {
            limit = std::make_unique<FileSizeLimit>(40000);
        }
        // Where the loaded file is gone, storing anew is asked first.
        if (fault == "folder removed" || fault == "file is a folder")
            fx.dialogs.choices << Question::Answer::Store;
        saved = w->menuClick();
    }
    QVERIFY(!saved);

    // The question names the file and the cause, and says nothing is lost.
    const bool fileGone = fault == "folder removed" || fault == "file is a folder";
    QCOMPARE(fx.dialogs.questions.size(), fileGone ? 2 : 1);
    const auto shown = fx.dialogs.questions.last();
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QVERIFY2(shown.text.contains(QString::fromUtf8("n'ont pas été enregistrées")), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(QDir::toNativeSeparators(path)), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(reason), qPrintable(shown.text));
    QVERIFY2(shown.text.contains("Rien n'est perdu"), qPrintable(shown.text));

    // The window stays, with every entry and the typed one (sorted by
    // points: it is now the 1000th row).
    QVERIFY(w && w->isVisible());
    QCOMPARE(fx.program->entry(), w.data());
    QCOMPARE(rowCells(g, 946), kTyped);
    int entries = 0;
    for (int r = 1; r < g->Rows(); ++r)
        entries += !trimBlanks(g->TextMatrix(r, 0)).isEmpty();
    QCOMPARE(entries, 1001);

    // The old file is as it was; nothing else appeared beside it.
    if (oldFileStays)
        QVERIFY(fx.readFile(6) == old);
    else if (fault == "file is a folder")
        QVERIFY(QFileInfo(path).isDir());
    else
        QVERIFY(!QFileInfo::exists(folder));
    if (QFileInfo(folder).isDir()) {
        QStringList expected;
        if (oldFileStays || fault == "file is a folder")
            expected << "fpigeons6";
        expected << "fpigeons6.verrou"; // the open window holds the category
        if (fault == "disk full")
            expected << "remplissage";
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 expected);
    }

    // The cause gone, "Menu" stores everything.
    if (fault == "read-only folder")
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner));
    else if (fault == "read-only disk")
        QCOMPARE(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_REMOUNT, nullptr), 0);
    else if (fault == "folder removed")
        QVERIFY(QDir().mkpath(folder));
    else if (fault == "file is a folder")
        QVERIFY(QDir().rmdir(path));
    else if (fault == "disk full")
        QVERIFY(QFile::remove(QDir(folder).filePath("remplissage")));
    if (fileGone)
        fx.dialogs.choices << Question::Answer::Store;
    QVERIFY(w->menuClick());
    QTRY_VERIFY(!w); // closed and deleted
    QCOMPARE(fx.dialogs.questions.size(), fileGone ? 3 : 1);
    QCOMPARE(fx.dialogs.messages.size(), 0);
    const QByteArray now = fx.readFile(6);
    QCOMPARE(now.size(), 1001 * 80);
    QCOMPARE(now.left(945 * 80), old.left(945 * 80));
    QCOMPARE(now.mid(945 * 80, 80), record("999", QString::fromUtf8("NOUVEAU Zoé"), "Wattrelos", "P-42", "7", "1055.5"));
    QCOMPARE(now.mid(946 * 80), old.mid(945 * 80));
}

void TstFileFaults::cannotStoreToldAtOpening_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<Question::Answer>>("answers");
    QTest::newRow("read-only folder, Enter: not opened") << "read-only folder" << QList<Question::Answer>{};
    QTest::newRow("read-only folder, consulted")
        << "read-only folder" << QList<Question::Answer>{Question::Answer::Consult};
    QTest::newRow("read-only disk, consulted") << "read-only disk" << QList<Question::Answer>{Question::Answer::Consult};
}

void TstFileFaults::cannotStoreToldAtOpening()
{
    QFETCH(QString, fault);
    QFETCH(QList<Question::Answer>, answers);
    EntryFixture fx;
    const QString folder = fx.yearFolder();
    std::unique_ptr<Mount> disk;
    if (fault == "read-only disk") {
        disk = Mount::tmpfs(folder, "size=256k");
        if (!disk->ok())
            QSKIP(qPrintable("a tmpfs cannot be mounted here: " + disk->error()));
        QVERIFY(QDir::setCurrent(folder));
    }
    const QByteArray old = record("1", "A", "", "", "", "30") + record("2", "B", "", "", "", "20");
    fx.writeFile(6, old);
    std::unique_ptr<NoPermissionOverride> noOverride;
    if (fault == "read-only disk") {
        QVERIFY(disk->remountReadOnly());
    } else {
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        noOverride = std::make_unique<NoPermissionOverride>();
        QVERIFY(noOverride->effective());
    }
    fx.dialogs.choices = answers;
    QPointer<saisie> w = fx.open(6);
    // Told before any typing, titled with the category.
    QCOMPARE(fx.dialogs.questions.size(), 1);
    QCOMPARE(fx.dialogs.questions[0].title, fx.program->start()->caption(6));
    QVERIFY2(fx.dialogs.questions[0].text.contains(QString::fromUtf8("ne pourra pas être enregistrée")),
             qPrintable(fx.dialogs.questions[0].text));
    if (answers.isEmpty()) {
        QVERIFY(!w);
    } else {
        QVERIFY(w);
        QCOMPARE(w->current()->Rows(), 4);
        Grid *g = w->current();
        g->setRow(3);
        g->setCol(0);
        typeRow(g, kTyped);
        // "Menu" leaves without storing: the entries go to a recovery file.
        QVERIFY(!w->menuClick());
        QTRY_VERIFY(!w);
        QCOMPARE(fx.dialogs.messages.size(), 1);
        QVERIFY2(fx.dialogs.messages[0].text.contains(QString::fromUtf8("mises à l'abri")),
                 qPrintable(fx.dialogs.messages[0].text));
        const QStringList rescued = QDir(recovery::folder()).entryList({"*fpigeons6 *"}, QDir::Files);
        QVERIFY2(!rescued.filter(QRegularExpression("\\d$")).isEmpty(), qPrintable(rescued.join(',')));
    }
    noOverride.reset();
    if (fault == "read-only folder")
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner));
    QVERIFY(fx.readFile(6) == old);
}

QTEST_MAIN(TstFileFaults)
#include "tst_filefaults.moc"
