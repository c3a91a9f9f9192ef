#include "core/year/yearfolder.h"

#include "core/data/categoryfile.h"
#include "core/data/yearfiles.h"
#include "core/platform/fileerror.h"
#include "core/platform/groupshare.h"
#include "core/platform/programpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>

namespace {

QString g_programFolderOverride;
std::optional<bool> g_writableOverride;

// Really tries to create (and remove at once) a file in the folder.
bool canWriteInto(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".mervandes-XXXXXX")));
    return probe.open();
}

bool sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Whether the year folders are those of the program folder itself.
bool programFolderTakesYears(const QString &program)
{
    if (!g_writableOverride) {
        const QString installed = installedProgramFolder();
        if (!installed.isEmpty() && sameFolder(program, installed))
            return false; // never probed: nothing is written there
    }
    // The club's years are where they are, written or only read there:
    // another folder in their place would start a second set of files.
    if (!yearFoldersIn(program).isEmpty())
        return true;
    return g_writableOverride ? *g_writableOverride : canWriteInto(program);
}

// The user's application data folder (~/.local/share/MERVANDES on Linux,
// %APPDATA%\MERVANDES on Windows), not created.
QString userDataPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The same, created when missing.
QString userDataFolder()
{
    const QString data = userDataPath();
    if (!data.isEmpty())
        QDir().mkpath(data);
    return data;
}

} // namespace

QString programFolder()
{
    if (!g_programFolderOverride.isEmpty())
        return g_programFolderOverride;
    return QCoreApplication::applicationDirPath();
}

void setProgramFolderOverride(const QString &folder)
{
    g_programFolderOverride = folder;
}

void setProgramFolderWritableOverride(std::optional<bool> writable)
{
    g_writableOverride = writable;
}

QString installedProgramFolder()
{
#if defined(Q_OS_WIN)
    // The installer puts its uninstaller beside the program; a copy
    // unpacked from the portable archive has none, and keeps its years
    // beside it.
    const QString program = programFolder();
    return QFileInfo(QDir(program).filePath(QStringLiteral("uninstall.exe"))).isFile() ? program : QString();
#elif defined(MERVANDES_INSTALL_BINDIR)
    return QStringLiteral(MERVANDES_INSTALL_BINDIR);
#else
    return QString();
#endif
}

QString programFolderProblem()
{
    if (!g_programFolderOverride.isEmpty() || platform::programPathReadable())
        return QString();
    return QStringLiteral("Le dossier du programme « %1 » ne peut pas être utilisé : son nom, ou celui "
                          "d'un dossier qui le contient, n'est pas valide dans l'encodage des noms de "
                          "fichiers du système (UTF-8). Renommez ce dossier, puis relancez le programme.")
        .arg(QDir::toNativeSeparators(programFolder()));
}

QString baseFolder()
{
    if (!programFolderProblem().isEmpty())
        return QString();
    const QString program = programFolder();
    return programFolderTakesYears(program) ? program : userDataFolder();
}

QStringList yearFoldersIn(const QString &folder)
{
    QStringList years;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.toUcs4().size() != 4)
            continue;
        if (YearFiles(dir.filePath(name)).anyFile())
            years << name;
    }
    return years;
}

YearFolderPlace yearFolderPlace(const QString &year)
{
    YearFolderPlace place;
    place.problem = programFolderProblem();
    if (!place.problem.isEmpty())
        return place;
    place.base = baseFolder();
    if (place.base.isEmpty()) {
        place.problem = QStringLiteral("Aucun dossier ne peut recevoir le dossier de l'année « %1 ».").arg(year);
        return place;
    }
    // The user's own folder may hold this year too (made there while the
    // program folder was not used): its files are not used, and the person
    // is not to think them lost or in use.
    const QString user = userDataPath();
    if (user.isEmpty() || !isSafeYearText(year) || sameFolder(user, place.base)
        || !yearFoldersIn(user).contains(year))
        return place;
    place.notice = QStringLiteral("Les dossiers des années sont ceux du dossier du programme « %1 » : "
                                  "l'année %2 y est lue dans « %3 ».\nLe dossier « %4 » de votre dossier "
                                  "personnel contient aussi des fichiers de l'année %2 : ils ne sont pas "
                                  "utilisés, et restent où ils sont.")
                       .arg(QDir::toNativeSeparators(place.base), year,
                            QDir::toNativeSeparators(QDir(place.base).filePath(year)),
                            QDir::toNativeSeparators(QDir(user).filePath(year)));
    return place;
}

bool isSafeYearText(const QString &year)
{
    if (year.isEmpty() || year == QLatin1String(".") || year == QLatin1String(".."))
        return false;
    if (year.contains(QLatin1Char('/')) || year.contains(QLatin1Char('\\')) || year.contains(QChar(0)))
        return false;
#ifdef Q_OS_WIN
    // Windows drops trailing blanks and dots from a name ("    " would be
    // the program folder itself), refuses a few characters, and keeps the
    // names of its devices (COM1, LPT1, CON, ...) for them.
    if (year.endsWith(QLatin1Char(' ')) || year.endsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : year) {
        if (c.unicode() < 32 || QStringView(u"<>:\"|?*").contains(c))
            return false;
    }
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(year).hasMatch())
        return false;
#endif
    return true;
}

bool enterYearFolder(const QString &year, QString *folder, QString *error, QString *notice)
{
    if (notice)
        notice->clear();
    const YearFolderPlace place = yearFolderPlace(year);
    const QString &base = place.base;
    const QString path = base.isEmpty() ? QString() : QDir(base).filePath(year);
    const QString shown = QDir::toNativeSeparators(path);
    if (folder)
        *folder = shown;

    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };

    if (base.isEmpty())
        return fail(place.problem);
    if (!isSafeYearText(year)) {
        // Shown with its control characters made visible, so that the user
        // sees what was typed.
        QString visible = year;
        visible.replace(QChar(0), QStringLiteral("\\0"));
        return fail(QStringLiteral("Le dossier de l'année ne peut pas être créé : « %1 » ne "
                                   "peut pas servir de nom de dossier.")
                        .arg(visible));
    }
    if (!QFileInfo(path).isDir()) {
        platform::clearFileError();
        if (!QDir().mkdir(path)) {
            const int last = platform::lastFileError();
            const int code = last ? last : EACCES;
            return fail(QStringLiteral("Le dossier « %1 » ne peut pas être créé (%2).")
                            .arg(shown, categoryfile::describeErrno(code)));
        }
        // Made in a folder the accounts of a group share: theirs too, with
        // its group and set-group-id, so that the category files,
        // "sauvegardes" and the locks made in it are the group's as well.
        // Should that fail, the other accounts are told at their opening.
        int code = 0;
        if (platform::sharedWithGroup(base))
            platform::shareFolderWithGroup(path, &code);
    }
    if (!QDir::setCurrent(path))
        return fail(QStringLiteral("Le dossier « %1 » ne peut pas être ouvert.").arg(shown));
    if (error)
        error->clear();
    if (notice)
        *notice = place.notice;
    return true;
}

QString existingYearFolder(const QString &year)
{
    if (!isSafeYearText(year))
        return QString();
    const QString base = baseFolder();
    if (base.isEmpty())
        return QString();
    const QString path = QDir(base).filePath(year);
    return QFileInfo(path).isDir() ? path : QString();
}

QString missingYearFolder(const QString &year, const QString &yearFolder)
{
    if (!yearFolder.isEmpty() && QFileInfo(yearFolder).isDir())
        return QString();
    return QStringLiteral("Le dossier de l'année %1 n'existe pas : « %2 ».")
        .arg(year, QDir::toNativeSeparators(yearFolder));
}
