// Accents typed with the dead keys of a French or Belgian keyboard, on a
// real X server: the test starts its own Xvfb, sets the keyboard layout with
// setxkbmap, runs an entry window (deadkeys_helper) on Qt's xcb platform with
// Qt's compose input context, and presses real keys through the XTEST
// extension with xdotool, dead keys given by their keysyms. The X server
// turns them into key events for the window; the input context composes the
// dead key with the next letter through libxkbcommon's compose table and
// commits the accented letter; the grid appends it to the name cell; "Menu"
// stores the category, whose record is read back here.
//
// Without Xvfb, setxkbmap, xdotool, Qt's xcb platform plugin or its compose
// input context the test is skipped.

#include "core/data/fiche.h"
#include "testpath.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <signal.h>
#include <sys/prctl.h>

namespace {

constexpr int kWaitMs = 30000;

// A child that goes when the test goes, however it ends (even killed by
// CTest's timeout): no X server is left behind.
void startChild(QProcess &p, const QString &program, const QStringList &args)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    p.start(program, args);
}

// Runs a tool to its end; its standard error on failure.
bool run(const QString &program, const QStringList &args, const QProcessEnvironment &env,
         QByteArray *errors)
{
    QProcess p;
    p.setProcessEnvironment(env);
    startChild(p, program, args);
    const bool finished = p.waitForStarted(kWaitMs) && p.waitForFinished(kWaitMs);
    *errors = p.readAllStandardError();
    if (!finished) {
        p.kill();
        p.waitForFinished();
        *errors += "\n(" + program.toUtf8() + " did not finish)";
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Reads one line from a child's standard output, at most kWaitMs.
QByteArray readLine(QProcess &p)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!p.canReadLine()) {
        if (p.state() == QProcess::NotRunning || deadline.hasExpired())
            return QByteArray();
        p.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return p.readLine().trimmed();
}

} // namespace

class TstDeadKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void typedName_data();
    void typedName();

private:
    QString m_xvfb, m_setxkbmap, m_xdotool;
    std::unique_ptr<QProcess> m_server;
    QString m_display;
    QProcessEnvironment m_env; // what the X tools run with
};

void TstDeadKeys::initTestCase()
{
    m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_setxkbmap = QStandardPaths::findExecutable(QStringLiteral("setxkbmap"));
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (m_xvfb.isEmpty() || m_setxkbmap.isEmpty() || m_xdotool.isEmpty())
        QSKIP("Xvfb, setxkbmap or xdotool missing (packages xvfb, x11-xkb-utils, xdotool)");
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    if (!QFile::exists(plugins + "/platforms/libqxcb.so"))
        QSKIP("Qt's xcb platform plugin missing (package libqt6gui6)");
    if (!QFile::exists(plugins + "/platforminputcontexts/libcomposeplatforminputcontextplugin.so"))
        QSKIP("Qt's compose input context missing (package libqt6gui6)");
    if (!QFile::exists(QStringLiteral("/usr/share/X11/locale/compose.dir")))
        QSKIP("no compose table (package libx11-data)");

    // A display of our own, the first free one from :90; -displayfd says
    // its number once the server takes connections. -noreset: an X server
    // goes back to its default keyboard layout whenever its last client
    // leaves, as setxkbmap does between the cases.
    for (int n = 90; n < 100 && !m_server; ++n) {
        auto server = std::make_unique<QProcess>();
        startChild(*server, m_xvfb,
                   {QStringLiteral(":%1").arg(n), "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24",
                    "-displayfd", "1"});
        if (readLine(*server) == QByteArray::number(n)) {
            m_server = std::move(server);
            m_display = QStringLiteral(":%1").arg(n);
        } else {
            server->kill();
            server->waitForFinished();
        }
    }
    QVERIFY2(m_server, "no Xvfb could start on displays :90 to :99");

    // The server checks no credentials: none are passed from the session
    // the tests run in.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("DISPLAY", m_display);
    m_env.remove("XAUTHORITY");
}

void TstDeadKeys::cleanupTestCase()
{
    if (!m_server)
        return;
    m_server->terminate();
    if (!m_server->waitForFinished(kWaitMs)) {
        m_server->kill();
        m_server->waitForFinished();
    }
    m_server.reset();
}

void TstDeadKeys::typedName_data()
{
    // The keys pressed, by keysym, on the given layout, with the given
    // input context; and the name field as stored, in Windows-1252.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("inputContext");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QByteArray>("stored");

    const QString fr = QStringLiteral("fr");
    const QString compose = QStringLiteral("compose");
    const QStringList circumflex{"dead_circumflex"};
    const QStringList diaeresis{"dead_diaeresis"};
    QTest::newRow("^ e") << fr << compose << circumflex + QStringList{"e"} << QByteArray("\xEA");
    QTest::newRow("^ i") << fr << compose << circumflex + QStringList{"i"} << QByteArray("\xEE");
    QTest::newRow("^ o") << fr << compose << circumflex + QStringList{"o"} << QByteArray("\xF4");
    QTest::newRow("diaeresis e") << fr << compose << diaeresis + QStringList{"e"} << QByteArray("\xEB");
    QTest::newRow("diaeresis i") << fr << compose << diaeresis + QStringList{"i"} << QByteArray("\xEF");

    const QStringList benoitNoel{"B", "e", "n", "o", "dead_circumflex", "i", "t", "space",
                                 "N", "o", "dead_diaeresis", "e", "l"};
    QTest::newRow("Benoit Noel") << fr << compose << benoitNoel << QByteArray("Beno\xEEt No\xEBl");
    QTest::newRow("Benoit Noel, Belgian keyboard")
        << QStringLiteral("be") << compose << benoitNoel << QByteArray("Beno\xEEt No\xEBl");
    QTest::newRow("Hopital") << fr << compose
                               << QStringList{"H", "dead_circumflex", "o", "p", "i", "t", "a", "l"}
                               << QByteArray("H\xF4pital");

    // No composition of ^ with x: the compose table drops the dead key and
    // the x goes through as typed.
    QTest::newRow("^ x, nothing to compose") << fr << compose << circumflex + QStringList{"x"}
                                             << QByteArray("x");
    // The dead key on its own, as a character: followed by a space, or
    // pressed twice.
    QTest::newRow("^ space") << fr << compose << circumflex + QStringList{"space"} << QByteArray("^");
    QTest::newRow("^ ^") << fr << compose << circumflex + circumflex << QByteArray("^");
    // ^ c composes c with circumflex, which Windows-1252 lacks: refused,
    // nothing appended, and the typing goes on.
    QTest::newRow("^ c, outside Windows-1252")
        << fr << compose << QStringList{"a", "dead_circumflex", "c", "b"} << QByteArray("ab");

    // Without an input context the dead key gives no text and the letter
    // comes bare: the accents above come from the real dead key path.
    QTest::newRow("^ e, no input context") << fr << QStringLiteral("none")
                                           << circumflex + QStringList{"e"} << QByteArray("e");
}

void TstDeadKeys::typedName()
{
    QFETCH(QString, layout);
    QFETCH(QString, inputContext);
    QFETCH(QStringList, keys);
    QFETCH(QByteArray, stored);

    QByteArray errors;
    QVERIFY2(run(m_setxkbmap, {"-display", m_display, layout}, m_env, &errors), errors.constData());
    // The layout holds (xdotool would otherwise borrow spare key codes for
    // the dead keys, and the layout would not be the one under test).
    QProcess query;
    query.setProcessEnvironment(m_env);
    startChild(query, m_setxkbmap, {"-display", m_display, "-query"});
    QVERIFY(query.waitForFinished(kWaitMs));
    const QByteArray layouts = query.readAllStandardOutput();
    QVERIFY2(QRegularExpression("\\nlayout: *" + layout + "\\n").match(QString::fromUtf8(layouts)).hasMatch(),
             layouts.constData());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // The program's environment: this display, the xcb platform, the input
    // context of the case, a UTF-8 locale for the compose table, and no
    // compose file or input method server of the person running the tests.
    QProcessEnvironment env = m_env;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_IM_MODULE", inputContext);
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("LANG", "C.UTF-8");
    env.insert("HOME", dir.path());
    // No session bus: without an address, the D-Bus library would try to
    // start one through the X server (and lose memory when that fails).
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QDir(dir.path()).filePath("no-bus"));
    for (const char *name : {"XMODIFIERS", "XCOMPOSEFILE", "XDG_CONFIG_HOME", "LC_CTYPE",
                             "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME"})
        env.remove(name);

    QProcess program;
    program.setProcessEnvironment(env);
    startChild(program, testPath(DEADKEYS_HELPER), {dir.path()});
    const auto stop = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });
    QVERIFY(program.waitForStarted(kWaitMs));
    const QByteArray ready = readLine(program);
    QVERIFY2(ready == "ready xcb", (ready + "\n" + program.readAllStandardError()).constData());

    // F12 ends the typing (the helper catches it).
    QVERIFY2(run(m_xdotool, QStringList{"key", "--delay", "40"} + keys + QStringList{"F12"}, m_env,
                 &errors),
             errors.constData());

    const QByteArray name = readLine(program);
    const QByteArray done = readLine(program);
    QVERIFY2(program.waitForFinished(kWaitMs), "the entry window did not close");
    const QByteArray helperErrors = program.readAllStandardError();
    QVERIFY2(name.startsWith("name [") && name.endsWith(']'), (name + "\n" + helperErrors).constData());
    QCOMPARE(QString::fromUtf8(name.mid(6, name.size() - 7)), QString::fromLatin1(stored));
    QVERIFY2(done == "stored", (done + "\n" + helperErrors).constData());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             helperErrors.constData());

    QFile file(QDir(dir.path()).filePath("fpigeons0"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), FICHE::kSize);
    const RecordField nom = kFields[Column::Nom];
    QCOMPARE(bytes.mid(nom.offset, nom.width), stored.leftJustified(nom.width, ' '));
    QCOMPARE(bytes.left(2), QByteArray("1 "));
}

QTEST_GUILESS_MAIN(TstDeadKeys)
#include "tst_deadkeys.moc"
