#pragma once

// File systems mounted over a folder for a test's length (Linux, as root:
// the tests skip where mounting is refused), and a disk filled up.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/mount.h>

class Mount {
public:
    // A tmpfs of the given options.
    static std::unique_ptr<Mount> tmpfs(const QString &folder, const char *options)
    {
        auto m = std::unique_ptr<Mount>(new Mount(folder));
        m->m_ok = ::mount("tmpfs", m->m_folder.constData(), "tmpfs", 0, options) == 0;
        m->m_error = errno;
        return m;
    }
    // The folder source seen again at folder, read-only.
    static std::unique_ptr<Mount> readOnlyView(const QString &source, const QString &folder)
    {
        auto m = std::unique_ptr<Mount>(new Mount(folder));
        const QByteArray from = QFile::encodeName(source);
        m->m_ok = ::mount(from.constData(), m->m_folder.constData(), nullptr, MS_BIND, nullptr) == 0;
        m->m_error = errno;
        if (m->m_ok && ::mount(nullptr, m->m_folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                               nullptr) != 0) {
            m->m_error = errno;
            ::umount2(m->m_folder.constData(), MNT_DETACH);
            m->m_ok = false;
        }
        return m;
    }
    ~Mount()
    {
        if (m_ok)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
    QString error() const { return QString::fromLocal8Bit(std::strerror(m_error)); }
    // A tmpfs made read-only while mounted.
    bool remountReadOnly()
    {
        return ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    explicit Mount(const QString &folder) : m_folder(QFile::encodeName(folder)) {}
    QByteArray m_folder;
    bool m_ok = false;
    int m_error = 0;
};

// Fills a folder's disk: writes a file until the disk refuses.
inline bool fillDisk(const QString &folder)
{
    QFile filler(QDir(folder).filePath(QStringLiteral("remplissage")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    return true;
}
