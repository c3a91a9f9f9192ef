#include "core/data/recovery.h"

#include "core/data/categoryfile.h"
#include "core/data/durablewrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

void writeNote(const QString &path, const QString &categoryPath, const QString &caption, Journal journal)
{
    const QFileInfo category(categoryPath);
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy à HH:mm:ss"));
    QString text =
        QStringLiteral("Fiches de la catégorie « %1 », mises à l'abri le %2 parce qu'elles n'ont pas "
                       "pu être enregistrées dans le fichier\n%3\n\n")
            .arg(caption, when, QDir::toNativeSeparators(category.absoluteFilePath()));
    if (journal == Journal::Kept) {
        // Copied over the category file, this one would pass by the lock,
        // the question about a file changed meanwhile and the backups, and
        // it lacks the rows without a card number: the journal is the way
        // back.
        text += QStringLiteral(
            "Elles restent aussi dans le journal des fiches non enregistrées et seront proposées à la "
            "prochaine ouverture de la catégorie : « Reprendre les fiches saisies » les remet dans la "
            "grille, puis « Menu » les enregistre, en demandant avant de remplacer ce qu'un autre poste "
            "aurait enregistré entre-temps.\n\n"
            "Ce fichier n'en est qu'une copie de secours. Ne le copiez pas à la place du fichier de la "
            "catégorie : les fiches enregistrées depuis par un autre poste seraient effacées, et les "
            "lignes sans numéro de fiche, que seul le journal garde, perdues.\n");
    } else {
        text += QStringLiteral(
                    "Le journal des fiches non enregistrées ne les garde pas : la prochaine ouverture de "
                    "la catégorie ne les proposera pas, et ce fichier en est la seule copie (les lignes "
                    "sans numéro de fiche n'y sont pas).\n\n"
                    "Pour les reprendre, fermez la catégorie sur tous les postes, puis mettez d'abord de "
                    "côté le fichier actuel « %1 » du dossier\n%2\nen le copiant sous un autre nom, et "
                    "vérifiez qu'aucun autre poste ne l'a enregistré depuis le %3 (sa date de "
                    "modification) : ses fiches seraient perdues. Copiez ensuite le fichier\n%4\nà la "
                    "place du fichier « %1 ».\n")
                    .arg(category.fileName(), QDir::toNativeSeparators(category.absolutePath()), when,
                         QDir::toNativeSeparators(path));
    }
    // A help only: a note that cannot be written is left out whole, never
    // left short.
    QString error;
    categoryfile::writeDocument(path + QStringLiteral(".txt"), text.toUtf8(), &error);
}

} // namespace

bool writeRecoveryFile(const QByteArray &records, const QString &categoryPath, const QString &caption,
                       Journal journal, QString *recoveryPath, QString *error)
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
    writeNote(path, categoryPath, caption, journal);
    *recoveryPath = path;
    return true;
}

} // namespace recovery
