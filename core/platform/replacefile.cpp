/*
 * Renames one file over another in a single system call and reports a failure as an errno value on
 * both systems.
 */
#include "core/platform/replacefile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include "core/platform/winerror.h"

#include <windows.h>
#endif

namespace platform {

bool replaceFile(const QString &from, const QString &to, int *code)
{
    *code = 0;
#ifdef Q_OS_WIN
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails, as rename() does,
    // instead of becoming a copy that could stop halfway.
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *code = errnoOfWindowsError(GetLastError());
    return false;
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *code = errno;
    return false;
#endif
}

} // namespace platform
