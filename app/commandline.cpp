#include "app/commandline.h"

#include "core/palmares/palmares.h"
#include "core/platform/console.h"
#include "core/year/yearfolder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>

#ifndef MERVANDES_VERSION
#define MERVANDES_VERSION "?"
#endif

namespace {

const char *const kUsage =
    "Utilisation :\n"
    "  mervandes                                  ouvre la fenêtre de départ\n"
    "  mervandes --palmares [ANNÉE] [--dossier DOSSIER]\n"
    "                                             écrit le palmarès de l'année\n"
    "  mervandes --help                           affiche cette aide\n"
    "  mervandes --version                        affiche la version\n"
    "\n"
    "Le palmarès (sans ANNÉE : l'année en cours) est écrit en trois fichiers,\n"
    "palmares-ANNÉE.pdf, palmares-ANNÉE.csv et palmares-ANNÉE.html, dans le\n"
    "dossier « palmares » du dossier de l'année, ou dans DOSSIER. Les fichiers\n"
    "des catégories sont seulement lus. Les chemins des fichiers écrits vont\n"
    "sur la sortie standard, les messages sur la sortie d'erreur. Code de\n"
    "sortie : 0 quand tout a été écrit, 1 sinon, 2 pour des arguments erronés.\n";

bool isOption(const char *arg)
{
    return std::strcmp(arg, "--palmares") == 0 || std::strcmp(arg, "--help") == 0
        || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--version") == 0
        || std::strcmp(arg, "--dossier") == 0 || std::strncmp(arg, "--dossier=", 10) == 0;
}

// One line: on a Windows console in wide characters, elsewhere in UTF-8.
void say(std::FILE *stream, const QString &text)
{
    platform::writeText(stream, text + QLatin1Char('\n'));
}

struct Request {
    bool help = false;
    bool version = false;
    bool palmares = false;
    QString year;
    QString folder;
    QString error; // French; set when the arguments are not understood
};

Request parse(const QStringList &args)
{
    Request r;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            r.help = true;
        } else if (a == QLatin1String("--version")) {
            r.version = true;
        } else if (a == QLatin1String("--palmares")) {
            r.palmares = true;
        } else if (a == QLatin1String("--dossier")) {
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty()) {
                r.error = QStringLiteral("l'option --dossier demande un dossier");
                return r;
            }
            r.folder = args.at(++i);
        } else if (a.startsWith(QLatin1String("--dossier="))) {
            r.folder = a.mid(int(std::strlen("--dossier=")));
            if (r.folder.isEmpty()) {
                r.error = QStringLiteral("l'option --dossier demande un dossier");
                return r;
            }
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            r.error = QStringLiteral("option inconnue « %1 »").arg(a);
            return r;
        } else if (r.palmares && r.year.isNull()) {
            r.year = a;
        } else {
            r.error = QStringLiteral("argument inattendu « %1 »").arg(a);
            return r;
        }
    }
    if (!r.folder.isNull() && !r.palmares && !r.help && !r.version)
        r.error = QStringLiteral("l'option --dossier va avec --palmares");
    return r;
}

int runPalmares(const Request &r)
{
    const QString year =
        r.year.isNull() ? QDate::currentDate().toString(QStringLiteral("yyyy")) : r.year;
    if (!isSafeYearText(year)) {
        say(stderr, QStringLiteral("mervandes : « %1 » ne peut pas être une année.").arg(year));
        return 1;
    }
    const QString yearFolder = existingYearFolder(year);
    if (yearFolder.isEmpty()) {
        say(stderr, QStringLiteral("mervandes : l'année %1 n'a pas de dossier ; aucune catégorie "
                                   "n'a été saisie pour cette année, il n'y a pas de palmarès à "
                                   "écrire.")
                        .arg(year));
        return 1;
    }
    const PalmaresResult result = Palmares::write(year, yearFolder, r.folder);
    for (const QString &path : result.written)
        say(stdout, path);
    std::fflush(stdout);
    for (const QString &line : result.unreadable)
        say(stderr, QStringLiteral("mervandes : ") + line);
    for (const QString &line : result.holders)
        say(stderr, QStringLiteral("mervandes : ") + line);
    for (const QString &line : result.checks)
        say(stderr, QStringLiteral("À vérifier : ") + line);
    for (const QString &line : result.errors)
        say(stderr, QStringLiteral("mervandes : ") + line);
    if (result.written.isEmpty() && result.errors.isEmpty())
        say(stderr, QStringLiteral("mervandes : aucun fichier n'a été écrit."));
    return result.complete() ? 0 : 1;
}

// Standard error carries the palmarès's own French messages: Qt's notice
// about a missing runtime folder (usual without a desktop session) and its
// debug output stay out of it.
void quietQtNotices(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtDebugMsg || type == QtInfoMsg || msg.startsWith(QLatin1String("QStandardPaths:")))
        return;
    say(stderr, msg);
}

} // namespace

namespace commandline {

bool wanted(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (isOption(argv[i]))
            return true;
    }
    return false;
}

int run(int argc, char **argv)
{
    platform::joinParentConsole();
    const Request r = parse(platform::commandLineArguments(argc, argv));
    if (!r.error.isEmpty()) {
        say(stderr, QStringLiteral("mervandes : ") + r.error + QLatin1Char('.'));
        platform::writeText(stderr, QString::fromUtf8(kUsage));
        return 2;
    }
    if (r.help) {
        platform::writeText(stdout, QString::fromUtf8(kUsage));
        return 0;
    }
    if (r.version) {
        say(stdout, QStringLiteral("mervandes " MERVANDES_VERSION));
        return 0;
    }

    // The PDF needs fonts, which need a GUI application; the offscreen
    // platform needs no display. Windows always has its own display, and
    // its platform opens no window either.
    qInstallMessageHandler(quietQtNotices);
    std::unique_ptr<QGuiApplication> app;
    if (!QCoreApplication::instance()) {
#ifndef Q_OS_WIN
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        static int fakeArgc = 1;
        static char name[] = "mervandes";
        static char *fakeArgv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(fakeArgc, fakeArgv);
        QCoreApplication::setApplicationName(QStringLiteral("MERVANDES"));
    }
    return runPalmares(r);
}

} // namespace commandline
