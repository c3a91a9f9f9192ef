#include "app/commandline.h"

#include "core/palmares/palmares.h"
#include "core/show/accountsdocuments.h"
#include "core/import/entryimport.h"
#include "core/platform/console.h"
#include "core/show/showdocuments.h"
#include "core/text/textutil.h"
#include "core/year/yearfolder.h"

#include <QCommandLineParser>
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
#define MERVANDES_VERSION "?"
#endif

namespace {

const char *const kUsage =
    "Utilisation :\n"
    "  mervandes                                  ouvre la fenêtre de départ\n"
    "  mervandes --palmares [ANNÉE] [--dossier DOSSIER]\n"
    "                                             écrit le palmarès de l'année\n"
    "  mervandes --catalogue [ANNÉE] [--dossier DOSSIER]\n"
    "                                             écrit le catalogue de l'exposition\n"
    "  mervandes --fiches [ANNÉE] [--format A6|A5] [--dossier DOSSIER]\n"
    "                                             écrit les fiches de jugement\n"
    "  mervandes --etiquettes [ANNÉE] --planche 3x8|3x7|2x7 [--debut N]\n"
    "            [--dossier DOSSIER]              écrit les étiquettes des cages\n"
    "  mervandes --juges [ANNÉE] [--dossier DOSSIER]\n"
    "                                             écrit les feuilles des juges\n"
    "  mervandes --comptes [ANNÉE] [--dossier DOSSIER]\n"
    "                                             écrit les comptes et les reçus\n"
    "  mervandes --importer FICHIER [ANNÉE]       importe des engagements d'un tableur\n"
    "  mervandes --help                           affiche cette aide\n"
    "  mervandes --version                        affiche la version\n"
    "\n"
    "Le palmarès (sans ANNÉE : l'année en cours) est écrit en trois fichiers,\n"
    "palmares-ANNÉE.pdf, palmares-ANNÉE.csv et palmares-ANNÉE.html, dans le\n"
    "dossier « palmares » du dossier de l'année, ou dans DOSSIER. Les fichiers\n"
    "des catégories sont seulement lus. Les chemins des fichiers écrits vont\n"
    "sur la sortie standard, les messages sur la sortie d'erreur. Code de\n"
    "sortie : 0 quand tout a été écrit, 1 sinon, 2 pour des arguments erronés.\n"
    "\n"
    "Le catalogue, les fiches de jugement et les étiquettes (un fichier chacun :\n"
    "catalogue-ANNÉE.pdf, fiches-ANNÉE.pdf, etiquettes-ANNÉE.pdf) sont écrits\n"
    "dans le dossier « exposition » du dossier de l'année, ou dans DOSSIER, de la\n"
    "même façon. Les fiches sont en A6, quatre par page A4, ou en A5, deux par\n"
    "page (--format A5). Les étiquettes vont sur des planches A4 : 3x8\n"
    "(70 x 37 mm), 3x7 (70 x 42,3 mm) ou 2x7 (99,1 x 38,1 mm) ; --debut N\n"
    "commence à l'étiquette N de la première planche (planche entamée).\n"
    "Les feuilles des juges (juges-ANNÉE.pdf, même dossier) donnent à chaque juge\n"
    "des réglages de l'exposition (exposition.ini) ses catégories, avec les\n"
    "numéros de carte et les bagues, jamais les propriétaires. Les comptes des\n"
    "exposants (comptes-ANNÉE.csv et comptes-ANNÉE.pdf, même dossier) donnent\n"
    "pour chacun les pigeons engagés, le dû, les paiements de paiements.csv et le\n"
    "solde, puis un reçu par exposant.\n"
    "\n"
    "L'import lit un fichier CSV ou texte séparé par des tabulations (UTF-8 ou\n"
    "Windows-1252, séparateur « ; », « , » ou tabulation) dont la première ligne\n"
    "nomme les colonnes : Catégorie (nom ou numéro 0 à 23), N° de carte, Nom,\n"
    "Localité, Pigeon (ou Bague), Région. Les lignes refusées sont nommées avec\n"
    "leur numéro ; les autres sont ajoutées aux catégories de l'année (copie de\n"
    "sauvegarde faite). Un exposant déjà connu (cette année ou les années\n"
    "précédentes) est écrit comme au registre, et les lignes dont l'orthographe\n"
    "a changé sont nommées. Code de sortie : 0 quand toutes les lignes ont été\n"
    "importées, 1 sinon, 2 pour des arguments erronés.\n";

// One line: on a Windows console in wide characters, elsewhere in UTF-8.
void say(std::FILE *stream, const QString &text)
{
    platform::writeText(stream, text + QLatin1Char('\n'));
}

// What the command line asks for: at most one document.
enum class Action { None, Palmares, Catalogue, Cards, Labels, Judges, Accounts, Import };

struct Request {
    bool help = false;
    bool version = false;
    Action action = Action::None;
    QString actionName; // as typed, for messages
    QString year;
    QString folder;
    QString format;     // --format (judging cards)
    QString sheet;      // --planche (labels)
    QString first;      // --debut (labels)
    QString file;       // the spreadsheet to import
    QString error; // French; set when the arguments are not understood
};

// The options, once: the actions (at most one a run), the options that
// take a value ("--option VALUE" or "--option=VALUE", with what the value
// must be for the message when it is missing), and the plain ones.
struct ActionOption {
    const char *name;
    Action action;
};
const ActionOption kActions[] = {
    {"palmares", Action::Palmares},
    {"catalogue", Action::Catalogue},
    {"fiches", Action::Cards},
    {"etiquettes", Action::Labels},
    {"juges", Action::Judges},
    {"comptes", Action::Accounts},
    {"importer", Action::Import},
};
struct ValuedOption {
    const char *name;
    QString Request::*member;
    const char *what;
};
const ValuedOption kValued[] = {
    {"dossier", &Request::folder, "un dossier"},
    {"format", &Request::format, "A6 ou A5"},
    {"planche", &Request::sheet, "3x8, 3x7 ou 2x7"},
    {"debut", &Request::first, "un numéro d'étiquette"},
};
const char *const kHelp[] = {"h", "help"};
const char *const kVersion = "version";

// "--name" as typed, for the messages.
QString typed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// A parser that knows every option of the program.
void addOptions(QCommandLineParser &parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const ActionOption &a : kActions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(a.name)));
    for (const ValuedOption &v : kValued)
        parser.addOption(QCommandLineOption(QString::fromLatin1(v.name), QString(), QString::fromUtf8(v.what)));
    parser.addOption(QCommandLineOption(QStringList{QString::fromLatin1(kHelp[0]), QString::fromLatin1(kHelp[1])}));
    parser.addOption(QCommandLineOption(QString::fromLatin1(kVersion)));
}

// The argument among args that gave the unknown option name ("--tout" for
// "tout"), as it was typed up to its '='.
QString typedUnknown(const QStringList &args, const QString &name)
{
    for (const QString &a : args) {
        QString bare = a.section(QLatin1Char('='), 0, 0);
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        if (bare == name && a.startsWith(QLatin1Char('-')))
            return a.section(QLatin1Char('='), 0, 0);
    }
    return typed(name);
}

Request parse(const QStringList &args)
{
    Request r;
    QCommandLineParser parser;
    addOptions(parser);
    // The parser skips the program's name, which args does not hold.
    const bool parsed = parser.parse(QStringList{QStringLiteral("mervandes")} + args);
    if (!parser.unknownOptionNames().isEmpty()) {
        r.error = QStringLiteral("option inconnue « %1 »").arg(typedUnknown(args, parser.unknownOptionNames().first()));
        return r;
    }
    if (!parsed) {
        // The only other failure: a valued option last, without its value.
        for (const ValuedOption &v : kValued) {
            if (args.last() == typed(QString::fromLatin1(v.name))) {
                r.error = QStringLiteral("l'option %1 demande %2").arg(args.last(), QString::fromUtf8(v.what));
                return r;
            }
        }
        // Or a value given to an option that takes none: "--palmares=2026".
        for (const QString &a : args) {
            if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
                r.error = QStringLiteral("l'option %1 ne prend pas de valeur").arg(a.section(QLatin1Char('='), 0, 0));
                return r;
            }
        }
        r.error = QStringLiteral("arguments incompris");
        return r;
    }
    // The actions in the order they were typed: the first two named when
    // there are two.
    for (const QString &name : parser.optionNames()) {
        for (const ActionOption &a : kActions) {
            if (name != QLatin1String(a.name))
                continue;
            if (r.action != Action::None && r.actionName != typed(name)) {
                r.error = QStringLiteral("%1 et %2 ne vont pas ensemble").arg(r.actionName, typed(name));
                return r;
            }
            r.action = a.action;
            r.actionName = typed(name);
        }
    }
    for (const ValuedOption &v : kValued) {
        const QString name = QString::fromLatin1(v.name);
        if (!parser.isSet(name))
            continue;
        const QString value = parser.values(name).last();
        if (value.isEmpty()) {
            r.error = QStringLiteral("l'option %1 demande %2").arg(typed(name), QString::fromUtf8(v.what));
            return r;
        }
        r.*v.member = value;
    }
    r.help = parser.isSet(QString::fromLatin1(kHelp[1]));
    r.version = parser.isSet(QString::fromLatin1(kVersion));
    // The words that are no option: the spreadsheet for --importer, then
    // the year.
    QStringList words = parser.positionalArguments();
    if (r.action == Action::Import && !words.isEmpty())
        r.file = words.takeFirst();
    if (r.action != Action::None && !words.isEmpty())
        r.year = words.takeFirst();
    if (!words.isEmpty()) {
        r.error = QStringLiteral("argument inattendu « %1 »").arg(words.first());
        return r;
    }
    if (r.help || r.version)
        return r;
    if (!r.folder.isNull() && r.action == Action::None)
        r.error = QStringLiteral("l'option --dossier va avec --palmares, --catalogue, --fiches, "
                                 "--etiquettes, --juges ou --comptes");
    else if (!r.format.isNull() && r.action != Action::Cards)
        r.error = QStringLiteral("l'option --format va avec --fiches");
    else if ((!r.sheet.isNull() || !r.first.isNull()) && r.action != Action::Labels)
        r.error = QStringLiteral("les options --planche et --debut vont avec --etiquettes");
    else if (r.action == Action::Import && !r.folder.isNull())
        r.error = QStringLiteral("l'option --dossier ne va pas avec --importer");
    else if (r.action == Action::Import && r.file.isNull())
        r.error = QStringLiteral("--importer demande le fichier à importer");
    else if (r.action == Action::Labels && r.sheet.isNull())
        r.error = QStringLiteral("--etiquettes demande la planche : --planche 3x8, 3x7 ou 2x7");
    return r;
}

// The year asked for (the current one when none) and its folder; false,
// with a French message told, when there is none.
bool yearAndFolder(const Request &r, const QString &what, QString *year, QString *yearFolder)
{
    *year = r.year.isNull() ? QDate::currentDate().toString(QStringLiteral("yyyy")) : r.year;
    if (!isSafeYearText(*year)) {
        say(stderr, QStringLiteral("mervandes : « %1 » ne peut pas être une année.").arg(shortened(*year)));
        return false;
    }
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
    const QString year = r.year.isNull() ? QDate::currentDate().toString(QStringLiteral("yyyy")) : r.year;
    if (!isSafeYearText(year)) {
        say(stderr, QStringLiteral("mervandes : « %1 » ne peut pas être une année.").arg(shortened(year)));
        return 1;
    }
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
        for (const ValuedOption &v : kValued)
            if (name == typed(QString::fromLatin1(v.name)))
                return true;
        for (const ActionOption &a : kActions)
            if (name == typed(QString::fromLatin1(a.name)))
                return true;
        for (const char *flag : {kHelp[0], kHelp[1], kVersion})
            if (name == typed(QString::fromLatin1(flag)))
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
