#include "core/platform/programpath.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace platform {

bool programPathReadable()
{
#ifdef Q_OS_LINUX
    // The link names the program file by its bytes, as the system holds
    // them.
    QByteArray raw(4096, '\0');
    const ssize_t size = ::readlink("/proc/self/exe", raw.data(), size_t(raw.size()));
    if (size <= 0 || size >= raw.size())
        return true; // nothing better known: the name as Qt reads it
    raw.truncate(size);
    return QFile::encodeName(QFile::decodeName(raw)) == raw;
#else
    return true;
#endif
}

} // namespace platform
