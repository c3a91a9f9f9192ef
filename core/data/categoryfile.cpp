#include "core/data/categoryfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void adviseLargePages(void *data, qsizetype size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = 2 * 1024 * 1024;
    if (size < static_cast<qsizetype>(kLarge))
        return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + static_cast<std::uintptr_t>(size)) & ~(kLarge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // a hint: failure is harmless
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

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

bool readRecords(QIODevice &device, std::vector<FICHE> *records, QString *error)
{
    QByteArray bytes;
    if (!readRecordBytes(device, &bytes, error))
        return false;
    const qsizetype n = bytes.size() / FICHE::kSize;
    records->clear();
    records->reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        records->push_back(decodeFiche(bytes.constData() + i * FICHE::kSize));
    return true;
}

bool writeRecords(QIODevice &device, const std::vector<FICHE> &records, QString *error)
{
    QByteArray bytes(static_cast<qsizetype>(records.size()) * FICHE::kSize, Qt::Uninitialized);
    for (size_t i = 0; i < records.size(); ++i)
        encodeFiche(records[i], bytes.data() + i * FICHE::kSize);
    if (device.write(bytes) != bytes.size()) {
        *error = QStringLiteral("erreur d'écriture");
        return false;
    }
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
