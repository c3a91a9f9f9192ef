#include "core/year/yearfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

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

QString baseFolder()
{
    const QString program = programFolder();
    const bool writable = g_writableOverride ? *g_writableOverride : canWriteInto(program);
    if (writable)
        return program;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(data);
    return data;
}

bool isSafeYearText(const QString &year)
{
    if (year.isEmpty() || year == QLatin1String(".") || year == QLatin1String(".."))
        return false;
    return !year.contains(QLatin1Char('/')) && !year.contains(QLatin1Char('\\'))
        && !year.contains(QChar(0));
}

bool enterYearFolder(const QString &year, QString *folder, QString *error)
{
    const QString base = baseFolder();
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
    if (!QFileInfo(path).isDir() && !QDir().mkdir(path))
        return fail(QStringLiteral("Le dossier « %1 » ne peut pas être créé.").arg(shown));
    if (!QDir::setCurrent(path))
        return fail(QStringLiteral("Le dossier « %1 » ne peut pas être ouvert.").arg(shown));
    if (error)
        error->clear();
    return true;
}
