#include "core/data/categoryfile.h"

#include "core/data/largepages.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace categoryfile {

QString fileName(int numcat)
{
    return QStringLiteral("fpigeons") + QString::number(numcat);
}

bool readRecordBytes(QIODevice &device, QByteArray *bytes, QString *error)
{
    bytes->clear();
    if (!device.isReadable()) {
        *error = QStringLiteral("le fichier n'est pas ouvert en lecture");
        return false;
    }
    const qint64 size = device.isSequential() ? -1 : device.size() - device.pos();
    if (size >= 0) {
        const qint64 whole = size - size % FICHE::kSize;
        bytes->resize(whole);
        adviseLargePages(bytes->data(), bytes->size());
        qint64 done = 0;
        while (done < whole) {
            const qint64 got = device.read(bytes->data() + done, whole - done);
            if (got < 0) {
                *error = QStringLiteral("erreur de lecture");
                bytes->clear();
                return false;
            }
            if (got == 0)
                break; // shorter than announced: keep the whole records read
            done += got;
        }
        bytes->resize(done - done % FICHE::kSize);
        return true;
    }
    QByteArray all = device.readAll();
    bytes->swap(all);
    bytes->resize(bytes->size() - bytes->size() % FICHE::kSize);
    return true;
}

QString describeError(const QFileDevice &file)
{
    switch (errno) {
    case ENOSPC:
        return QStringLiteral("le disque est plein");
    case EACCES:
    case EPERM:
        return QStringLiteral("l'accès est refusé");
    case EROFS:
        return QStringLiteral("le disque est en lecture seule");
    case ENOENT:
        return QStringLiteral("le dossier n'existe plus");
    case EFBIG:
        return QStringLiteral("le fichier dépasse la taille permise");
    case EISDIR:
        return QStringLiteral("un dossier porte ce nom");
    default:
        break;
    }
    switch (file.error()) {
    case QFileDevice::ReadError:
        return QStringLiteral("erreur de lecture");
    case QFileDevice::WriteError:
        return QStringLiteral("erreur d'écriture");
    case QFileDevice::OpenError:
        return QStringLiteral("le fichier ne peut pas être ouvert");
    case QFileDevice::PermissionsError:
        return QStringLiteral("l'accès est refusé");
    case QFileDevice::ResourceError:
        return QStringLiteral("ressources insuffisantes (disque plein ?)");
    case QFileDevice::RenameError:
        return QStringLiteral("le nouveau fichier n'a pas pu remplacer l'ancien");
    default:
        return QStringLiteral("erreur du système de fichiers");
    }
}

} // namespace categoryfile

namespace {
CategoryStore *g_store = nullptr;
}

CategoryStore &CategoryStore::instance()
{
    static CategoryStore real;
    return g_store ? *g_store : real;
}

void CategoryStore::setInstance(CategoryStore *store)
{
    g_store = store;
}

bool CategoryStore::load(const QString &path, QByteArray *recordBytes, QString *error)
{
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        *error = QStringLiteral("un dossier porte ce nom");
        return false;
    }
    errno = 0;
    if (!file.open(QIODevice::ReadWrite)) {
        // A file that exists but cannot be written can still be read.
        errno = 0;
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
            *error = categoryfile::describeError(file);
            return false;
        }
    }
    errno = 0;
    if (!categoryfile::readRecordBytes(file, recordBytes, error)) {
        *error = categoryfile::describeError(file);
        return false;
    }
    return true;
}

bool CategoryStore::save(const QString &path, const QByteArray &recordBytes, QString *error)
{
    if (QFileInfo(path).isDir()) {
        *error = QStringLiteral("un dossier porte ce nom");
        return false;
    }
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        *error = categoryfile::describeError(file);
        return false;
    }
    errno = 0;
    if (file.write(recordBytes) != recordBytes.size()) {
        *error = categoryfile::describeError(file);
        file.cancelWriting();
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        *error = categoryfile::describeError(file);
        return false;
    }
    return true;
}
