#include "app/commandline.h"
#include "app/commandrequest.h"

#include "core/palmares/palmares.h"
#include "core/show/accountsdocuments.h"
#include "core/import/entryimport.h"
#include "core/platform/console.h"
#include "core/show/showdocuments.h"
#include "core/text/textutil.h"
#include "core/year/yearfolder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#ifndef MERVANDES_VERSION
// Must be a string literal, because run joins it to "mervandes " at compile time. A build that
// defines no version prints "mervandes ?".
#define MERVANDES_VERSION "?"
#endif

namespace {

using commandline::Action;
using commandline::Request;

// One line: on a Windows console in wide characters, elsewhere in UTF-8.
void say(std::FILE *stream, const QString &text)
{
    platform::writeText(stream, text + QLatin1Char('\n'));
}

// The year asked for (the current one when none); false, with a French
// message told, when it cannot name a year folder.
bool askedYear(const Request &r, QString *year)
{
    *year = r.year.isNull() ? QDate::currentDate().toString(QStringLiteral("yyyy")) : r.year;
    if (isSafeYearText(*year))
        return true;
    say(stderr, QStringLiteral("mervandes : « %1 » ne peut pas être une année.").arg(shortened(*year)));
    return false;
}

// The year asked for and its folder; false, with a French message told,
// when there is none.
bool yearAndFolder(const Request &r, const QString &what, QString *year, QString *yearFolder)
{
    if (!askedYear(r, year))
        return false;
    // Where the start window finds it, by the same rules: read there even
    // when nothing can be written there (a club's folder on a CD).
    const YearFolderPlace place = yearFolderPlace(*year);
    if (!place.problem.isEmpty()) {
        say(stderr, QStringLiteral("mervandes : ") + place.problem);
        return false;
    }
    if (!place.notice.isEmpty())
        say(stderr, QStringLiteral("mervandes : ") + place.notice);
    *yearFolder = existingYearFolder(*year);
    if (yearFolder->isEmpty()) {
        say(stderr, QStringLiteral("mervandes : l'année %1 n'a pas de dossier ; aucune catégorie "
                                   "n'a été saisie pour cette année, il n'y a pas de %2 à écrire.")
                        .arg(*year, what));
        return false;
    }
    return true;
}

int runPalmares(const Request &r)
{
    QString year;
    QString yearFolder;
    if (!yearAndFolder(r, QStringLiteral("palmarès"), &year, &yearFolder))
        return 1;
    const PalmaresResult result = Palmares::write(year, yearFolder, r.folder);
    for (const QString &path : result.written)
        say(stdout, path);
    // Pushes the paths out before the messages, which keeps the order when both streams end in the
    // same place.
    std::fflush(stdout);
    for (const QString &line : result.unreadable)
        say(stderr, QStringLiteral("mervandes : ") + line);
    for (const QString &line : result.holders)
        say(stderr, QStringLiteral("mervandes : ") + line);
    for (const QString &line : result.checks)
        say(stderr, QStringLiteral("À vérifier : ") + line);
    for (const QString &line : result.errors)
        say(stderr, QStringLiteral("mervandes : ") + line);
    // Without this line a run that wrote nothing and reported no error would not say so.
    if (result.written.isEmpty() && result.errors.isEmpty())
        say(stderr, QStringLiteral("mervandes : aucun fichier n'a été écrit."));
    return result.complete() ? 0 : 1;
}

// The catalogue, the judging cards or the labels.
int runShowDocument(const Request &r)
{
    CardFormat format = CardFormat::A6;
    if (r.action == Action::Cards && !r.format.isNull() && !show::parseCardFormat(r.format, &format)) {
        say(stderr, QStringLiteral("mervandes : le format « %1 » n'existe pas ; A6 ou A5.").arg(r.format));
        return 2;
    }
    LabelSheet sheet;
    int first = 1;
    if (r.action == Action::Labels) {
        if (!LabelSheet::byName(r.sheet, &sheet)) {
            say(stderr, QStringLiteral("mervandes : la planche « %1 » n'existe pas ; 3x8, 3x7 ou "
                                       "2x7.")
                            .arg(r.sheet));
            return 2;
        }
        bool ok = true;
        if (!r.first.isNull())
            first = r.first.toInt(&ok);
        if (!ok || first < 1 || first > sheet.perSheet()) {
            say(stderr, QStringLiteral("mervandes : --debut demande un numéro d'étiquette de 1 à "
                                       "%1 pour la planche %2.")
                            .arg(sheet.perSheet())
                            .arg(sheet.name));
            return 2;
        }
    }
    const QString what = r.action == Action::Catalogue ? QStringLiteral("catalogue")
        : r.action == Action::Cards                    ? QStringLiteral("fiches de jugement")
        : r.action == Action::Judges                   ? QStringLiteral("feuilles des juges")
                                                       : QStringLiteral("étiquettes");
    QString year;
    QString yearFolder;
    if (!yearAndFolder(r, what, &year, &yearFolder))
        return 1;
    ShowResult result;
    QStringList warnings;
    if (r.action == Action::Judges)
        result = ShowDocuments::judges(year, yearFolder, r.folder, {}, &warnings);
    else if (r.action == Action::Catalogue)
        result = ShowDocuments::catalogue(year, yearFolder, r.folder);
    else if (r.action == Action::Cards)
        result = ShowDocuments::cards(year, yearFolder, format, r.folder);
    else
        result = ShowDocuments::labels(year, yearFolder, sheet, first, r.folder);
    if (!result.written.isEmpty())
        say(stdout, result.written);
    std::fflush(stdout);
    for (const QString &line : result.unreadable + result.holders + result.errors)
        say(stderr, QStringLiteral("mervandes : ") + line);
    for (const QString &line : warnings)
        say(stderr, QStringLiteral("À vérifier : ") + line);
    return result.complete() ? 0 : 1;
}

// The exhibitors' accounts and receipts.
int runAccounts(const Request &r)
{
    QString year;
    QString yearFolder;
    if (!yearAndFolder(r, QStringLiteral("comptes"), &year, &yearFolder))
        return 1;
    const AccountsResult result = AccountsDocuments::write(year, yearFolder, r.folder);
    for (const QString &path : result.written)
        say(stdout, path);
    std::fflush(stdout);
    for (const QString &line : result.problems)
        say(stderr, QStringLiteral("À vérifier : ") + line);
    for (const QString &line : result.errors)
        say(stderr, QStringLiteral("mervandes : ") + line);
    return result.complete() ? 0 : 1;
}

// Entries from a spreadsheet into the year's category files.
int runImport(const Request &r)
{
    QString year;
    if (!askedYear(r, &year))
        return 1;
    QFile file(r.file);
    if (!file.open(QIODevice::ReadOnly)) {
        say(stderr, QStringLiteral("mervandes : le fichier « %1 » ne peut pas être lu (%2).")
                        .arg(QDir::toNativeSeparators(r.file), EntryImport::unreadableCause(r.file, file)));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    // The year folder is made when missing, as the start window makes it;
    // the current folder does not matter here.
    const QString current = QDir::currentPath();
    QString yearFolder;
    QString error;
    QString notice;
    if (!enterYearFolder(year, &yearFolder, &error, &notice)) {
        say(stderr, QStringLiteral("mervandes : ") + error);
        return 1;
    }
    if (!notice.isEmpty())
        say(stderr, QStringLiteral("mervandes : ") + notice);
    QDir::setCurrent(current);
    ImportOptions options;
    options.year = year;
    const ImportResult result = EntryImport::run(bytes, yearFolder, options);
    for (const QString &line : result.written)
        say(stdout, line);
    std::fflush(stdout);
    for (const QString &line : result.respelled + result.ringNotes + result.skipped + result.held + result.errors)
        say(stderr, QStringLiteral("mervandes : ") + line);
    say(stderr, QStringLiteral("mervandes : %1 ligne(s) importée(s) sur %2.").arg(result.imported).arg(result.lines));
    return result.complete() ? 0 : 1;
}

// Standard error carries the palmarès's own French messages: Qt's notice
// about a missing runtime folder (usual without a desktop session) and its
// debug output stay out of it.
void quietQtNotices(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    // Warnings and graver messages still pass, unless they start with the QStandardPaths prefix.
    if (type == QtDebugMsg || type == QtInfoMsg || msg.startsWith(QLatin1String("QStandardPaths:")))
        return;
    say(stderr, msg);
}

} // namespace

namespace commandline {

bool wanted(int argc, char **argv)
{
    // Any option the program knows, by its name alone: "--palmares",
    // "--dossier=x", "-h"; and any other "--word" but Qt's own options of
    // the windows ("--style", "--platform"...), so that a mistyped option is
    // told as unknown rather than opening the windows. Other arguments (a
    // file given by the desktop) leave the windows to start.
    static const QStringList qtOwn = {
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qmljsdebugger"), QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowicon"), QStringLiteral("qwindowtitle"), QStringLiteral("reverse"),
        QStringLiteral("session"), QStringLiteral("display"), QStringLiteral("geometry"),
        QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("widgetcount"),
        QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync")};
    for (int i = 1; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]).section(QLatin1Char('='), 0, 0);
        if (name.size() > 2 && name.startsWith(QLatin1String("--")) && !qtOwn.contains(name.mid(2)))
            return true;
        if (isOwnOption(name))
            return true;
    }
    return false;
}

int run(int argc, char **argv)
{
    platform::joinParentConsole();
    // A name that cannot be read would lead to another folder or file.
    if (const QString unreadable = platform::unreadableArgument(argc, argv); !unreadable.isNull()) {
        say(stderr, QStringLiteral("mervandes : l'argument « %1 » n'est pas valide dans l'encodage du système "
                                   "(UTF-8) ; renommez le dossier ou le fichier qu'il nomme.")
                        .arg(shortened(unreadable)));
        return 2;
    }
    const Request r = parse(platform::commandLineArguments(argc, argv));
    if (!r.error.isEmpty()) {
        say(stderr, QStringLiteral("mervandes : ") + r.error + QLatin1Char('.'));
        platform::writeText(stderr, usage());
        return 2;
    }
    if (r.help) {
        platform::writeText(stdout, usage());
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
    // A file too large or odd is named where it is read; should memory run
    // out all the same, it is said in French, never an abort.
    try {
        if (r.action == Action::Palmares)
            return runPalmares(r);
        if (r.action == Action::Import)
            return runImport(r);
        if (r.action == Action::Accounts)
            return runAccounts(r);
        return runShowDocument(r);
    } catch (const std::bad_alloc &) {
        say(stderr, QStringLiteral("mervandes : la mémoire ne suffit pas, la commande est interrompue."));
    } catch (const std::exception &e) {
        say(stderr, QStringLiteral("mervandes : erreur inattendue (%1), la commande est interrompue.")
                        .arg(QString::fromLocal8Bit(e.what())));
    }
    return 1;
}

} // namespace commandline
