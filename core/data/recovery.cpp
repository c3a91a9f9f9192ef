#include "core/data/recovery.h"

#include "core/data/categoryfile.h"
#include "core/data/durablewrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

namespace recovery {

QString folder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("recuperation"));
}

namespace {

QString failed(const QString &where, const QString &reason)
{
    return QStringLiteral("les fiches n'ont pas pu être mises à l'abri dans %1 (%2)")
        .arg(QDir::toNativeSeparators(where), reason);
}

void writeNote(const QString &path, const QString &categoryPath, const QString &caption)
{
    const QFileInfo category(categoryPath);
    const QString text =
        QStringLiteral("Fiches de la catégorie « %1 », mises à l'abri le %2 parce qu'elles n'ont pas "
                       "pu être enregistrées dans le fichier\n%3\n\n"
                       "Pour les reprendre, copiez le fichier\n%4\nà la place du fichier « %5 » du "
                       "dossier\n%6\n(gardez l'ancien fichier sous un autre nom tant que vous n'avez pas "
                       "vérifié les fiches).\n")
            .arg(caption, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy à HH:mm:ss")),
                 QDir::toNativeSeparators(category.absoluteFilePath()), QDir::toNativeSeparators(path),
                 category.fileName(), QDir::toNativeSeparators(category.absolutePath()));
    QSaveFile note(path + QStringLiteral(".txt"));
    if (note.open(QIODevice::WriteOnly)) {
        note.write(text.toUtf8());
        note.commit();
    }
}

} // namespace

bool writeRecoveryFile(const QByteArray &records, const QString &categoryPath, const QString &caption,
                       QString *recoveryPath, QString *error)
{
    recoveryPath->clear();
    const QString where = folder();
    if (where.isEmpty()) {
        *error = QStringLiteral("les fiches n'ont pas pu être mises à l'abri (aucun dossier de données "
                                "personnel n'est connu)");
        return false;
    }
    errno = 0;
    if (!QDir().mkpath(where) || !QFileInfo(where).isDir()) {
        *error = failed(where, categoryfile::describeErrno(errno ? errno : EACCES));
        return false;
    }
    const QFileInfo category(categoryPath);
    const QString base = QDir(where).filePath(
        QFileInfo(category.absolutePath()).fileName() + QLatin1Char('-') + category.fileName()
        + QLatin1Char(' ') + categoryfile::nameTimeStamp());
    QString path = base;
    for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral(".txt")); ++n)
        path = base + QLatin1Char('-') + QString::number(n);

    // As for the category file: the records on the disk, checked, before
    // the file takes its name, and its name on the disk after. When only
    // the name may not survive a power cut, it is not reported as put in
    // safety (the window keeps the entries), and left where it is, as
    // nothing is gained by removing it.
    QString why;
    if (!categoryfile::writeDurably(path, records, &why)) {
        *error = failed(where, why);
        return false;
    }
    writeNote(path, categoryPath, caption);
    *recoveryPath = path;
    return true;
}

} // namespace recovery
