/*
 * Turns the program's arguments into a Request naming the document or import wanted and its
 * values, or holding one French error. The option tables supply the names both to Qt's parser and
 * to isOwnOption(), which is asked before the program chooses between windows and command line.
 * parse() works in stages and returns at the first problem: unknown options, failed parsing, the
 * action, the option values, the leftover words, then the combinations. Whether a year, format or
 * sheet name is acceptable is left to the code that runs the action.
 */
#include "app/commandrequest.h"

#include <QCommandLineParser>

namespace commandline {

namespace {

// Written by hand, not built from the option tables below, so an option added there must be
// described here too. The accented text is UTF-8, which usage() decodes.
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

// The options, once: the actions (at most one a run), the options that
// take a value ("--option VALUE" or "--option=VALUE", with what the value
// must be for the message when it is missing), and the plain ones.
struct ActionOption {
    // Without dashes, as QCommandLineParser registers and reports names; typed() puts them back.
    const char *name;
    Action action;
};
// A row here makes the option accepted, but run() sends any action it does not test for to
// runShowDocument(), so a new action needs its branch there as well.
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
    // The field of Request that receives the value, so that one loop in parse() can fill them all.
    // It stays null when the option is absent, and the later checks rely on that.
    QString Request::*member;
    // Used twice: as Qt's value name, which must not be empty or the option would take no value,
    // and as the end of a message such as "l'option --format demande A6 ou A5".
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
    // "h" gives "-h" and "help" gives "--help".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// A parser that knows every option of the program.
void addOptions(QCommandLineParser &parser)
{
    // By default Qt reads "-tout" as the separate letters t, o, u, t. In this mode it is the one
    // name "tout", so an unknown option is reported whole.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // No value name, so these take no value: in "--palmares 2026" the year stays a positional word
    // for parse() to pick up.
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
        // The dash is required, so that a plain word "tout" is not mistaken for the option
        // "-tout".
        if (bare == name && a.startsWith(QLatin1Char('-')))
            return a.section(QLatin1Char('='), 0, 0);
    }
    return typed(name);
}

} // namespace

QString usage()
{
    return QString::fromUtf8(kUsage);
}

bool isOwnOption(const QString &name)
{
    // The comparison is exact, dashes included, so the caller must cut off "=value" first. Valued
    // options count even without an action: "--dossier x" alone then gets an error message instead
    // of opening the windows.
    for (const ValuedOption &v : kValued)
        if (name == typed(QString::fromLatin1(v.name)))
            return true;
    for (const ActionOption &a : kActions)
        if (name == typed(QString::fromLatin1(a.name)))
            return true;
    for (const char *flag : {kHelp[0], kHelp[1], kVersion})
        if (name == typed(QString::fromLatin1(flag)))
            return true;
    return false;
}

Request parse(const QStringList &args)
{
    Request r;
    QCommandLineParser parser;
    addOptions(parser);
    // The parser skips the program's name, which args does not hold.
    const bool parsed = parser.parse(QStringList{QStringLiteral("mervandes")} + args);
    // Tested before the parser's result, because an unknown option also makes parse() fail and
    // would otherwise get a vaguer message.
    if (!parser.unknownOptionNames().isEmpty()) {
        r.error = QStringLiteral("option inconnue « %1 »").arg(typedUnknown(args, parser.unknownOptionNames().first()));
        return r;
    }
    if (!parsed) {
        // The only other failure: a valued option last, without its value.
        for (const ValuedOption &v : kValued) {
            // args cannot be empty here, since parsing no arguments succeeds. "--fiches --format"
            // ends up here and is told that --format wants A6 or A5.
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
            // The same action typed twice is accepted; "--palmares --fiches" is refused with both
            // names.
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
        // When an option is repeated the last value wins: "--dossier=a --dossier=b" keeps b.
        const QString value = parser.values(name).last();
        // "--dossier=" parses without failure but gives an empty value. Refusing it means that a
        // field set here is not empty.
        if (value.isEmpty()) {
            r.error = QStringLiteral("l'option %1 demande %2").arg(typed(name), QString::fromUtf8(v.what));
            return r;
        }
        r.*v.member = value;
    }
    // "-h" and "--help" are two names of one option, so asking for either covers both.
    r.help = parser.isSet(QString::fromLatin1(kHelp[1]));
    r.version = parser.isSet(QString::fromLatin1(kVersion));
    // The words that are no option: the spreadsheet for --importer, then
    // the year.
    QStringList words = parser.positionalArguments();
    // The file must be taken before the year: "--importer pigeons.csv 2026" gives the file, then
    // 2026. A lone word is therefore the file.
    if (r.action == Action::Import && !words.isEmpty())
        r.file = words.takeFirst();
    // Left null when no year is typed, which askedYear() takes as the current year. Without an
    // action the word stays in the list and is refused below.
    if (r.action != Action::None && !words.isEmpty())
        r.year = words.takeFirst();
    // "--palmares 2025 2026" keeps 2025 and names 2026 as unexpected.
    if (!words.isEmpty()) {
        r.error = QStringLiteral("argument inattendu « %1 »").arg(words.first());
        return r;
    }
    // Help and version need no action, so "--help --format A5" shows the help rather than a
    // complaint about --format.
    if (r.help || r.version)
        return r;
    // The first rule broken is the one told. --importer with --dossier passes this first test, as
    // it has an action, and has its own rule further down.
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

} // namespace commandline
