/*
 * Gathers small writes until 64 KiB are there, then hands them to the file, and lets the first
 * failure stop all later writes. Bytes go through pass(), which records the cause in m_failure;
 * the last ones stay in memory until finish(), so it must follow the final write.
 */
#include "core/data/documentdevice.h"

#include "core/platform/fileerror.h"

#include <QFileDevice>

#include <algorithm>
#include <cerrno>

DocumentDevice::DocumentDevice(QFileDevice &file, qint64 failAfter, int failCode)
    : m_file(file)
    , m_failAfter(failAfter)
    , m_failCode(failCode)
{
    m_gathered.reserve(kPiece);
}

DocumentDevice::~DocumentDevice() = default;

bool DocumentDevice::finish()
{
    if (m_failure == 0 && !m_gathered.isEmpty()) {
        pass(m_gathered.constData(), m_gathered.size());
        m_gathered.resize(0);
    }
    return m_failure == 0;
}

bool DocumentDevice::seek(qint64 pos)
{
    if (!finish() || !m_file.seek(pos))
        return false;
    return QIODevice::seek(pos);
}

qint64 DocumentDevice::size() const
{
    // After a seek back, the gathered bytes may end before the file does.
    return std::max(m_file.size(), m_file.pos() + m_gathered.size());
}

qint64 DocumentDevice::readData(char *, qint64)
{
    return -1;
}

qint64 DocumentDevice::writeData(const char *data, qint64 size)
{
    if (m_failure != 0)
        return -1;
    if (size >= kPiece) {
        // Earlier gathered bytes go first, to keep the order.
        if (!finish() || !pass(data, size))
            return -1;
        return size;
    }
    m_gathered.append(data, size);
    if (m_gathered.size() >= kPiece && !finish())
        return -1;
    return size;
}

bool DocumentDevice::pass(const char *data, qint64 size)
{
    qint64 allowed = size;
    // With m_failAfter 100000 and 65536 passed, a 65536-byte piece is cut to 34464, then fails.
    if (m_failAfter >= 0)
        allowed = std::clamp<qint64>(m_failAfter - m_passed, 0, size);
    platform::clearFileError();
    const qint64 written = allowed > 0 ? m_file.write(data, allowed) : 0;
    if (written == size) {
        m_passed += size;
        return true;
    }
    if (written == allowed && allowed < size) {
        m_failure = m_failCode != 0 ? m_failCode : ENOSPC;
        return false;
    }
    m_failure = platform::lastFileError();
    // Without a system code Qt's error decides; 0 would mean no failure.
    if (m_failure == 0) {
        switch (m_file.error()) {
        case QFileDevice::ResourceError:
            m_failure = ENOSPC;
            break;
        case QFileDevice::PermissionsError:
            m_failure = EACCES;
            break;
        default:
            m_failure = EIO;
            break;
        }
    }
    return false;
}
