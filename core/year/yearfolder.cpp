#include "core/year/yearfolder.h"

#include "core/data/categoryfile.h"
#include "core/data/categorynames.h"
#include "core/platform/groupshare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString g_programFolderOverride;
std::optional<bool> g_writableOverride;
std::optional<bool> g_yearWritableOverride;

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

// Whether the year folders may go into the program folder itself.
bool programFolderTakesYears(const QString &program)
{
    if (g_writableOverride)
        return *g_writableOverride;
    const QString installed = installedProgramFolder();
    if (!installed.isEmpty() && sameFolder(program, installed))
        return false; // never probed: nothing is written there
    return canWriteInto(program);
}

// The user's application data folder (~/.local/share/MERVANDES on Linux,
// %APPDATA%\MERVANDES on Windows), created when missing.
QString userDataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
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

void setYearFolderWritableOverride(std::optional<bool> writable)
{
    g_yearWritableOverride = writable;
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

QString baseFolder()
{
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
        const QDir year(dir.filePath(name));
        for (int i = 0; i < categories::kCount; ++i) {
            if (QFileInfo(year.filePath(categoryfile::fileName(i))).isFile()) {
                years << name;
                break;
            }
        }
    }
    return years;
}

YearFolderPlace yearFolderPlace(const QString &year)
{
    const QString program = programFolder();
    if (programFolderTakesYears(program))
        return {program, QString()};

    // A read-only folder of year folders, shared by a club: a year folder
    // there that can itself be written is used where it is.
    const QStringList shared = yearFoldersIn(program);
    if (shared.isEmpty())
        return {userDataFolder(), QString()};
    const QString sharedYear = QDir(program).filePath(year);
    if (isSafeYearText(year) && QFileInfo(sharedYear).isDir()) {
        const bool writable =
            g_yearWritableOverride ? *g_yearWritableOverride : canWriteInto(sharedYear);
        if (writable)
            return {program, QString()};
    }

    // Otherwise the user's own folder, which is not to start empty
    // silently while the shared folders hold the club's results.
    YearFolderPlace place{userDataFolder(), QString()};
    if (place.base.isEmpty() || !isSafeYearText(year))
        return place;
    const QString target = QDir(place.base).filePath(year);
    if (QFileInfo::exists(target))
        return place;
    place.notice =
        QStringLiteral("Le dossier du programme « %1 » ne peut pas être modifié ; il contient "
                       "les dossiers d'année %2.\nLes données de l'année %3 seront "
                       "enregistrées dans « %4 ».\nPour reprendre les données d'une année, "
                       "copiez son dossier dans « %5 ».")
            .arg(QDir::toNativeSeparators(program), shared.join(QStringLiteral(", ")), year,
                 QDir::toNativeSeparators(target), QDir::toNativeSeparators(place.base));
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
        return fail(QStringLiteral("Aucun dossier ne peut recevoir le dossier de l'année « %1 ».")
                        .arg(year));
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
        if (!QDir().mkdir(path))
            return fail(QStringLiteral("Le dossier « %1 » ne peut pas être créé.").arg(shown));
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
    const QString base = yearFolderPlace(year).base;
    if (base.isEmpty())
        return QString();
    const QString path = QDir(base).filePath(year);
    return QFileInfo(path).isDir() ? path : QString();
}
