/*
 * Asks the system for a file's size by name, without opening the file, and turns a failure into an
 * errno-like code with the size left at 0.
 */
#include "core/platform/filesize.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include "core/platform/winerror.h"

#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace platform {

bool fileSize(const QString &path, qint64 *size, int *code)
{
    *size = 0;
    *code = 0;
#ifdef Q_OS_WIN
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // The size arrives as two 32-bit halves: high 1 and low 5 make 4294967301 bytes.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
        *code = errnoOfWindowsError(GetLastError());
        return false;
    }
    *size = qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return true;
#else
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        *code = errno;
        return false;
    }
    *size = qint64(st.st_size);
    return true;
#endif
}

} // namespace platform
