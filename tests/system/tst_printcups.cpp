// The ranking printed through a real CUPS scheduler: the test starts its own
// cupsd on a private socket with one default queue whose backend keeps each
// job's document in a folder, chooses "Impression" in the entry window and
// reads back the document the printer received. When the queue refuses the
// job, or the scheduler is gone by the time the page is handed over, the
// ranking must land as a PDF in the year folder with a message, not vanish.

#include "entryfixture.h"
#include "gui/print/rankingprinter.h"
#include "printcheck.h"
#include "testpath.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#ifdef MERVANDES_HAVE_CUPS
#include <cups/cups.h>
#endif

using namespace printcheck;

#ifndef CUPS_TEST_FILES
#error "CUPS_TEST_FILES must name the folder of the capture backend and its PPD"
#endif

namespace {

const QString kQueue = QStringLiteral("capture");

// The printable area of the test queue's PPD, in points from the top left.
constexpr double kPpdLeftPt = 25;
constexpr double kPpdTopPt = 842 - 810;

// True when something accepts connections on a local socket.
bool answers(const QString &socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// Runs one of the CUPS command-line tools against the private scheduler
// (CUPS_SERVER is set by then). Returns its complaint, or an empty text.
QString runCupsTool(const QString &tool, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(
        tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
    if (program.isEmpty())
        return tool + QStringLiteral(" (package cups-client) is not installed");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return tool + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAll());
    return QString();
}

// Hands out the system's default printer, then runs an action before the
// page is painted on it: the printer is chosen while all is well and goes
// wrong before the document is handed over.
class ThenTarget : public PrinterTarget {
public:
    explicit ThenTarget(std::function<void()> then) : m_then(std::move(then))
    {
        PrinterTarget::setInstance(this);
    }
    ~ThenTarget() override { PrinterTarget::setInstance(nullptr); }

    std::unique_ptr<QPrinter> createPrinter() override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!printer->isValid())
            return nullptr;
        m_then();
        return printer;
    }

private:
    std::function<void()> m_then;
};

// The printable area of the PDF written instead of printing (the default
// PDF printer set to portrait), in mm from the page's top left.
QPointF fallbackOriginMm()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Portrait);
    return QPointF(printer.pageLayout().paintRectPoints().topLeft()) * kMmPerPt;
}

// What the test's thread last asked CUPS before a printout.
enum class Earlier { Nothing, FailedRequest, GoodRequest };

QString tail(const QString &path, int bytes = 3000)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    if (f.size() > bytes)
        f.seek(f.size() - bytes);
    return QString::fromUtf8(f.readAll());
}

} // namespace

Q_DECLARE_METATYPE(Earlier)

class TstPrintCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void impressionPrintsOnDefaultPrinter();
    void impressionOutcome_data();
    void impressionOutcome();
    // Stops the scheduler: stays the last test.
    void impressionWhenSchedulerStops();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString startScheduler();
    QStringList capturedJobs() const;
    void checkWrittenInstead(const EntryFixture &fx, const QStringList &yearBefore);

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_cupsd;
};

// Sets up and starts the private scheduler. Returns why it could not be
// started, or an empty text once it answers on its socket.
QString TstPrintCups::startScheduler()
{
    const QString cupsd = QStandardPaths::findExecutable(
        QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (cupsd.isEmpty())
        return QStringLiteral("cupsd (package cups) is not installed");

    // A short folder: the socket's path must fit in a socket address.
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/mervandes-cups-XXXXXX"));
    if (!m_dir->isValid())
        return QStringLiteral("no temporary folder: ") + m_dir->errorString();
    // The scheduler checks that its files are not writable by others.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                             | QFile::ReadGroup | QFile::ExeGroup
                                             | QFile::ReadOther | QFile::ExeOther);
    QDir dir(m_dir->path());
    for (const char *sub : {"root/ppd", "bin/backend", "state", "cache", "spool", "tmp", "log",
                            "out", "client", "home"}) {
        if (!dir.mkpath(QLatin1String(sub)))
            return QStringLiteral("cannot create %1").arg(QLatin1String(sub));
    }
    // The scheduler's own programs (cups-exec runs the backend) come from the
    // system; the backend folder holds the capture backend only.
    for (const char *sub : {"daemon", "filter", "notifier", "cgi-bin", "monitor", "driver"}) {
        QFile::link(QStringLiteral("/usr/lib/cups/") + QLatin1String(sub),
                    path(QStringLiteral("bin/") + QLatin1String(sub)));
    }

    const QString files = testPath(CUPS_TEST_FILES);
    const QString backend = path(QStringLiteral("bin/backend/capture"));
    if (!QFile::copy(files + QStringLiteral("/capture"), backend)
        || !QFile::copy(files + QStringLiteral("/capture.ppd"),
                        path(QStringLiteral("root/ppd/capture.ppd"))))
        return QStringLiteral("cannot copy the capture backend and its PPD from ") + files;
    // Owner-only: the scheduler runs such a backend as root, so that it can
    // write into the capture folder.
    QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QByteArray base = m_dir->path().toUtf8();
    QByteArray cupsFiles = "ServerRoot " + base + "/root\n"
                           "ServerBin " + base + "/bin\n"
                           "StateDir " + base + "/state\n"
                           "CacheDir " + base + "/cache\n"
                           "RequestRoot " + base + "/spool\n"
                           "TempDir " + base + "/tmp\n"
                           "DataDir /usr/share/cups\n"
                           "DocumentRoot /usr/share/cups/doc-root\n"
                           "ErrorLog " + base + "/log/error_log\n"
                           "AccessLog " + base + "/log/access_log\n"
                           "PageLog " + base + "/log/page_log\n"
                           "Printcap " + base + "/printcap\n";
    if (geteuid() == 0)
        cupsFiles += "SystemGroup root\n";
    const QByteArray cupsdConf = "Listen " + base + "/cups.sock\n"
                                 "LogLevel debug\n"
                                 "Browsing Off\n"
                                 "BrowseLocalProtocols none\n"
                                 "DefaultAuthType None\n"
                                 "WebInterface No\n"
                                 "<Location />\n"
                                 "  Order allow,deny\n"
                                 "  Allow all\n"
                                 "</Location>\n"
                                 "<Policy default>\n"
                                 "  <Limit All>\n"
                                 "    Order deny,allow\n"
                                 "  </Limit>\n"
                                 "</Policy>\n";
    const QByteArray printers = "<DefaultPrinter " + kQueue.toUtf8() + ">\n"
                                "Info Capture\n"
                                "DeviceURI capture:" + base + "/out\n"
                                "State Idle\n"
                                "Accepting Yes\n"
                                "Shared No\n"
                                "</DefaultPrinter>\n";
    if (!writeAll(path(QStringLiteral("cups-files.conf")), cupsFiles)
       || !writeAll(path(QStringLiteral("cupsd.conf")), cupsdConf)
       || !writeAll(path(QStringLiteral("root/printers.conf")), printers))
        return QStringLiteral("cannot write the scheduler's configuration");

    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    m_cupsd.setProcessEnvironment(env);
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd.setStandardOutputFile(path(QStringLiteral("log/cupsd.out")));
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), path(QStringLiteral("cupsd.conf")),
                          QStringLiteral("-s"), path(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd.waitForStarted(10000))
        return QStringLiteral("cupsd does not start: ") + m_cupsd.errorString();

    const QString socket = path(QStringLiteral("cups.sock"));
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (m_cupsd.state() != QProcess::Running) {
            return QStringLiteral("cupsd stopped (exit code %1): %2 %3")
                .arg(m_cupsd.exitCode())
                .arg(tail(path(QStringLiteral("log/cupsd.out"))),
                     tail(path(QStringLiteral("log/error_log"))));
        }
        if (answers(socket))
            return QString();
        QThread::msleep(100);
    }
    return QStringLiteral("cupsd does not answer on its socket: ")
        + tail(path(QStringLiteral("log/error_log")));
}

void TstPrintCups::initTestCase()
{
    const QString failure = startScheduler();
    if (!failure.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no CUPS scheduler for the test: ") + failure));

    // From here on, this process's printing goes to the private scheduler
    // only: no client.conf or lpoptions of the system or of the user, no
    // printer chosen by the environment. Nothing has asked CUPS anything yet.
    qputenv("CUPS_SERVER", path(QStringLiteral("cups.sock")).toUtf8());
    qputenv("CUPS_SERVERROOT", path(QStringLiteral("client")).toUtf8());
    qputenv("HOME", path(QStringLiteral("home")).toUtf8());
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");

    QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), kQueue);
}

void TstPrintCups::cleanupTestCase()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
}

QStringList TstPrintCups::capturedJobs() const
{
    return QDir(path(QStringLiteral("out")))
        .entryList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Name);
}

// Opens SPORT JEUNES MALES in the entry window and types the worked example
// into it out of order.
static saisie *openWorkedExample(EntryFixture &fx)
{
    int category = -1;
    for (int i = 0; i < 24; ++i) {
        if (fx.program->start()->Command1(i)->text() == QLatin1String("SPORT JEUNES MALES"))
            category = i;
    }
    if (category < 0)
        return nullptr;
    saisie *w = fx.open(category);
    if (!w || w->windowTitle() != QLatin1String("SPORT JEUNES MALES"))
        return nullptr;
    Grid *g = w->current();
    g->setRows(7);
    fillRow(g, 1, {"104", "NOM-D", "LIEU-C", "P-0004", "7", "0"});
    fillRow(g, 2, {"102", "NOM-B", "LIEU-B", "P-0002", "12", "120"});
    fillRow(g, 3, {"105", "NOM-E", "LIEU-B", "P-0005", "12", "0"});
    fillRow(g, 4, {"103", "NOM-C", "LIEU-A", "P-0003", "3", "120"});
    fillRow(g, 5, {"101", "NOM-A", "LIEU-A", "P-0001", "3", "145,5"});
    return w;
}

// The worked example typed into the entry window out of order; "Impression"
// sorts it by points and prints the ranking on the default printer.
void TstPrintCups::impressionPrintsOnDefaultPrinter()
{
    EntryFixture fx; // comma as decimal separator
    saisie *w = openWorkedExample(fx);
    QVERIFY(w);
    Grid *g = w->current();
    const QStringList yearBefore = QDir(fx.yearFolder()).entryList(QDir::Files);

    QVERIFY(capturedJobs().isEmpty());
    w->prin->trigger();

    // Sent without a word on screen, and not written as a PDF instead.
    QCOMPARE(fx.dialogs.messages.size(), 0);
    QCOMPARE(QDir(fx.yearFolder()).entryList(QDir::Files), yearBefore);

    // The grid stays sorted by points, on the points column.
    QCOMPARE(g->Col(), 5);
    QStringList names;
    for (int r = 1; r < g->Rows(); ++r)
        names << g->TextMatrix(r, 1);
    QCOMPARE(names.mid(0, 5), (QStringList{"NOM-A", "NOM-B", "NOM-C", "NOM-D", "NOM-E"}));

    QDeadlineTimer deadline(30000);
    while (capturedJobs().isEmpty() && !deadline.hasExpired())
        QThread::msleep(100);
    const QStringList jobs = capturedJobs();
    QVERIFY2(jobs.size() == 1, qPrintable(jobs.join(QLatin1Char(' ')) + QLatin1Char('\n')
                                          + tail(path(QStringLiteral("log/error_log")))));
    const QString document = path(QStringLiteral("out/") + jobs.first());

    // The printable area is the printer's own.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    const QPointF origin = QPointF(printer.pageLayout().paintRectPoints().topLeft());
    QCOMPARE(origin, QPointF(kPpdLeftPt, kPpdTopPt));

    int pages = 0;
    const QList<Word> words = readWords(document, &pages);
    QCOMPARE(pages, 1);
    checkWorkedExample(words, origin.x() * kMmPerPt, origin.y() * kMmPerPt);

    const QStringList fonts = readFontNames(document);
    QCOMPARE(fonts.size(), 1);
    QVERIFY2(fonts.first().contains(QLatin1String("Mono"), Qt::CaseInsensitive)
                 && fonts.first().contains(QLatin1String("Bold")),
             qPrintable(fonts.first()));
}

// After a refused printout: one message that says the printer did not take
// the document and where the ranking went, and in that file the whole
// ranking, sorted, as it would have been printed.
void TstPrintCups::checkWrittenInstead(const EntryFixture &fx, const QStringList &yearBefore)
{
    const QString name = QStringLiteral("CLASSEMENT SPORT JEUNES MALES.pdf");
    const QString pdf = QDir(fx.yearFolder()).absoluteFilePath(name);
    QCOMPARE(fx.dialogs.messages.size(), 1);
    const ScriptedDialogs::Shown &shown = fx.dialogs.messages.first();
    QCOMPARE(shown.text,
             QString::fromUtf8("L'imprimante n'a pas accepté le document.\n"
                               "Le classement a été enregistré dans le fichier :\n")
                 + QDir::toNativeSeparators(pdf));
    QCOMPARE(shown.title, QStringLiteral("CLASSEMENT"));
    QCOMPARE(shown.icon, QMessageBox::Information);

    // Only the ranking's PDF is new in the year folder.
    QStringList expected = QStringList(yearBefore) << name;
    expected.sort();
    QCOMPARE(QDir(fx.yearFolder()).entryList(QDir::Files, QDir::Name), expected);
    int pages = 0;
    const QList<Word> words = readWords(pdf, &pages);
    QCOMPARE(pages, 1);
    const QPointF origin = fallbackOriginMm();
    checkWorkedExample(words, origin.x(), origin.y());
}

// "Impression" on a queue that takes jobs and on one that refuses them,
// after whatever this thread last asked CUPS: a failed request before a good
// printout must not make it look refused, a good request before a refused
// printout must not make it look taken.
void TstPrintCups::impressionOutcome_data()
{
    QTest::addColumn<bool>("accepting");
    QTest::addColumn<Earlier>("earlier");
    QTest::newRow("accepting queue, a request failed before") << true << Earlier::FailedRequest;
    QTest::newRow("queue refusing jobs") << false << Earlier::Nothing;
    QTest::newRow("queue refusing jobs, a request succeeded before")
        << false << Earlier::GoodRequest;
}

void TstPrintCups::impressionOutcome()
{
#ifndef MERVANDES_HAVE_CUPS
    QSKIP("built without libcups: a refused job is not detected");
#else
    QFETCH(bool, accepting);
    QFETCH(Earlier, earlier);

    if (!accepting) {
        const QString failure = runCupsTool(QStringLiteral("cupsreject"), {kQueue});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    auto reaccept = qScopeGuard([&] {
        if (!accepting)
            runCupsTool(QStringLiteral("cupsaccept"), {kQueue});
    });

    auto jobCount = [] {
        cups_job_t *jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue.toUtf8().constData(), 0,
                                   CUPS_WHICHJOBS_ALL);
        cupsFreeJobs(n, jobs);
        return n;
    };

    EntryFixture fx;
    saisie *w = openWorkedExample(fx);
    QVERIFY(w);
    const QStringList yearBefore = QDir(fx.yearFolder()).entryList(QDir::Files);
    const int jobsBefore = jobCount();
    QVERIFY(jobsBefore >= 0);
    const int capturedBefore = capturedJobs().size();

    // What this thread asked CUPS last, just before the printout.
    if (earlier == Earlier::FailedRequest) {
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, "no-such-queue", nullptr);
        QVERIFY(!dest);
        QVERIFY2(cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE, cupsLastErrorString());
    } else if (earlier == Earlier::GoodRequest) {
        cups_dest_t *dests = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        cupsFreeDests(n, dests);
        QVERIFY(n > 0);
        QCOMPARE(cupsLastError(), IPP_STATUS_OK);
    }

    w->prin->trigger();

    if (accepting) {
        QCOMPARE(fx.dialogs.messages.size(), 0);
        QCOMPARE(QDir(fx.yearFolder()).entryList(QDir::Files), yearBefore);
        QCOMPARE(jobCount(), jobsBefore + 1);
        QDeadlineTimer deadline(30000);
        while (capturedJobs().size() == capturedBefore && !deadline.hasExpired())
            QThread::msleep(100);
        QCOMPARE(capturedJobs().size(), capturedBefore + 1);
    } else {
        checkWrittenInstead(fx, yearBefore);
        // The queue holds no job, and nothing reached the printer.
        QCOMPARE(jobCount(), jobsBefore);
        QThread::msleep(500);
        QCOMPARE(capturedJobs().size(), capturedBefore);
    }
#endif
}

// The printer is chosen while the scheduler runs, and the scheduler is gone
// when the page is handed over: nothing can print it, so the ranking goes
// into the year folder.
void TstPrintCups::impressionWhenSchedulerStops()
{
#ifndef MERVANDES_HAVE_CUPS
    QSKIP("built without libcups: a refused job is not detected");
#else
    EntryFixture fx;
    saisie *w = openWorkedExample(fx);
    QVERIFY(w);
    const QStringList yearBefore = QDir(fx.yearFolder()).entryList(QDir::Files);
    const int capturedBefore = capturedJobs().size();

    bool stopped = false;
    ThenTarget target([&] {
        m_cupsd.terminate();
        stopped = m_cupsd.waitForFinished(10000);
    });
    w->prin->trigger();

    QVERIFY(stopped);
    checkWrittenInstead(fx, yearBefore);
    QCOMPARE(capturedJobs().size(), capturedBefore);
#endif
}

QTEST_MAIN(TstPrintCups)
#include "tst_printcups.moc"
