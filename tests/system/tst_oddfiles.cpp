// Something other than a category file under a category file's name: a
// named pipe (FIFO), a device, a folder, or a sparse file of 100 GB. Each is
// named and left out, at once, by the entry window's loading, the register
// (as an earlier year's file, as the working year's, and in place of its
// cache) and the command lines, which go on with the other categories.
// Linux only: FIFOs, devices and sparse files as made here.

#include "core/category/session.h"
#include "core/data/categoryfile.h"
#include "core/register/registerbuilder.h"
#include "core/register/registersnapshot.h"
#include "commandrun.h"
#include "palmaresfixture.h"
#include "testpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <sys/stat.h>

namespace fx = palmaresfixture;

namespace {

// Makes the odd thing at path; false when it cannot be made here.
bool makeOdd(const QString &kind, const QString &path)
{
    QFile::remove(path);
    QDir(path).removeRecursively();
    const QByteArray name = QFile::encodeName(path);
    if (kind == "fifo")
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == "device")
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == "folder")
        return QDir().mkdir(path);
    QFile file(path); // sparse: no block written
    return file.open(QIODevice::WriteOnly) && file.resize(qint64(100) << 30);
}

// What the French reason names for each kind.
QString reasonOf(const QString &kind)
{
    if (kind == "folder")
        return QStringLiteral("un dossier porte ce nom");
    if (kind == "sparse")
        return QStringLiteral("le fichier est trop grand");
    return QStringLiteral("ce n'est pas un fichier ordinaire");
}

// Runs work on a thread of its own: a call stuck on a FIFO would hang the
// whole test otherwise. The limit is only there to end a stuck test.
void finishes(const std::function<void()> &work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([work, done] {
        work();
        done->set_value();
    }).detach();
    if (finished.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
        qFatal("still waiting after two minutes: the odd file was waited on");
}

class Prompter : public SessionPrompter {
public:
    Question::Answer ask(const Question &question) override
    {
        return question.offers(Question::Answer::Consult) ? Question::Answer::Consult : question.safe;
    }
    void tell(const Notice &notice) override { told << notice.text; }
    QStringList told;
};

using Run = CommandRun;

} // namespace

class TstOddFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void windowLoading_data() { kinds(); }
    void windowLoading();
    void registerLeavesThemOut_data() { kinds(); }
    void registerLeavesThemOut();
    void oddCache_data() { kinds(); }
    void oddCache();
    void commandLines_data();
    void commandLines();

private:
    void kinds();
    Run run(const QStringList &args);

    QTemporaryDir m_dir;
    QString m_program;
};

void TstOddFiles::kinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("device") << "device";
    QTest::newRow("folder") << "folder";
    QTest::newRow("sparse file of 100 GB") << "sparse";
}

void TstOddFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("mervandes"));
    copyProgram(testPath(MERVANDES_EXE), m_program);
}

void TstOddFiles::init()
{
    for (const char *year : {"2025", "2026"}) {
        QDir(m_dir.filePath(QString::fromLatin1(year))).removeRecursively();
        QVERIFY(fx::writeYear(m_dir.filePath(QString::fromLatin1(year))));
    }
}

Run TstOddFiles::run(const QStringList &args)
{
    return runCommand(m_program, args, m_dir.filePath(QStringLiteral("data")), m_dir.filePath(QStringLiteral("cache")),
                      120000);
}

// The entry window opens a category through its session: refused with the
// file and the reason, and nothing made in its place.
void TstOddFiles::windowLoading()
{
    QFETCH(QString, kind);
    const QString path = m_dir.filePath(QStringLiteral("2026/fpigeons3"));
    QVERIFY(makeOdd(kind, path));
    Prompter prompter;
    bool opened = true;
    finishes([&] {
        CategorySession session(path, QStringLiteral("CAT"), prompter);
        opened = session.open();
    });
    QVERIFY(!opened);
    QCOMPARE(prompter.told.size(), 1);
    QVERIFY2(prompter.told.first().contains(path), qPrintable(prompter.told.first()));
    QVERIFY2(prompter.told.first().contains(reasonOf(kind)), qPrintable(prompter.told.first()));
    QVERIFY(!QFileInfo(path).isFile() || QFileInfo(path).size() == qint64(100) << 30);
}

// As an earlier year's file and as the working year's: named among the
// files not read, the others read.
void TstOddFiles::registerLeavesThemOut()
{
    QFETCH(QString, kind);
    const QString earlier = m_dir.filePath(QStringLiteral("2025/fpigeons3"));
    const QString working = m_dir.filePath(QStringLiteral("2026/fpigeons4"));
    QVERIFY(makeOdd(kind, earlier));
    QVERIFY(makeOdd(kind, working));
    RegisterSnapshotPtr snapshot;
    QStringList unreadable;
    finishes([&] {
        RegisterBuilder builder;
        snapshot = builder.build(QStringLiteral("2026"), m_dir.filePath(QStringLiteral("2026")));
        unreadable = builder.unreadable();
    });
    QVERIFY(snapshot);
    QCOMPARE(unreadable.size(), 2);
    QVERIFY2(unreadable.join('\n').contains(earlier) && unreadable.join('\n').contains(working),
             qPrintable(unreadable.join('\n')));
    QVERIFY2(unreadable.first().contains(reasonOf(kind)), qPrintable(unreadable.first()));
    QVERIFY(!snapshot->owners.empty()); // the other files read
}

// In place of the register's cache: no cache, the earlier years read from
// their files, and the register the same as without a cache.
void TstOddFiles::oddCache()
{
    QFETCH(QString, kind);
    QTemporaryDir cache;
    const QString y2026 = m_dir.filePath(QStringLiteral("2026"));
    {
        RegisterBuilder first(cache.path());
        first.build(QStringLiteral("2026"), y2026);
        QVERIFY(first.saveCache());
    }
    const QStringList caches = QDir(cache.path()).entryList(QDir::Files);
    QCOMPARE(caches.size(), 1);
    const QString cacheFile = QDir(cache.path()).filePath(caches.first());
    if (kind == "sparse") {
        // The cache's own beginning, its size said to be 100 GB, and so
        // long: only its tables would be left to check, through 100 GB.
        QFile f(cacheFile);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const quint64 size = quint64(100) << 30;
        QVERIFY(f.seek(32) && f.write(reinterpret_cast<const char *>(&size), sizeof size) == sizeof size);
        QVERIFY(f.resize(qint64(size)));
    } else {
        QVERIFY(makeOdd(kind, cacheFile));
    }
    RegisterSnapshotPtr snapshot;
    bool fromCache = true;
    finishes([&] {
        RegisterBuilder later(cache.path());
        snapshot = later.build(QStringLiteral("2026"), y2026);
        fromCache = later.earlierFromCache();
    });
    QVERIFY(snapshot);
    QVERIFY(!fromCache);
    RegisterBuilder anew;
    const RegisterSnapshotPtr expected = anew.build(QStringLiteral("2026"), y2026);
    QCOMPARE(snapshot->owners.size(), expected->owners.size());
    QCOMPARE(snapshot->ringCount(), expected->ringCount());
}

void TstOddFiles::commandLines_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("published"); // in the standard output: the others went on
    for (const char *kind : {"fifo", "device", "folder", "sparse"}) {
        const QString k = QString::fromLatin1(kind);
        QTest::addRow("palmares, %s", kind) << k << QStringList{"--palmares", "2026"} << "palmares-2026";
        QTest::addRow("catalogue, %s", kind) << k << QStringList{"--catalogue", "2026"} << "catalogue-2026.pdf";
        QTest::addRow("importer, %s", kind) << k << QStringList{"--importer", "@sheet", "2026"}
                                            << "engagement(s) ajouté(s)";
    }
}

// Named with its reason, the other categories published or imported into,
// exit 1, at once.
void TstOddFiles::commandLines()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, args);
    QFETCH(QString, published);
    const QString path = m_dir.filePath(QStringLiteral("2026/fpigeons3"));
    QVERIFY(makeOdd(kind, path));
    const QString sheet = m_dir.filePath(QStringLiteral("feuille.csv"));
    {
        QFile f(sheet);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Catégorie;Carte;Nom;Localité;Pigeon;Région\n0;;Abel;Spa;BE-ODD-1;1\n");
    }
    args.replaceInStrings(QStringLiteral("@sheet"), sheet);
    const Run r = run(args);
    QVERIFY2(r.code == 1, qPrintable(QString::number(r.code) + QLatin1Char(' ') + r.err));
    QVERIFY2(r.err.contains(path) && r.err.contains(reasonOf(kind)), qPrintable(r.err));
    QVERIFY2(r.out.join('\n').contains(published), qPrintable(r.out.join('\n') + r.err));
    QVERIFY(!r.err.contains(QStringLiteral("bad_alloc")));
}

QTEST_GUILESS_MAIN(TstOddFiles)
#include "tst_oddfiles.moc"
