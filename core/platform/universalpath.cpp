#include "core/platform/universalpath.h"

#ifdef Q_OS_WIN
#include <QDir>

#include <vector>

#include <windows.h>
#include <winnetwk.h>
#endif

namespace platform {

#ifdef Q_OS_WIN

QString universalPath(const QString &path)
{
    // Only a drive letter can be mapped to a share.
    if (path.size() < 2 || path.at(1) != QLatin1Char(':') || !path.at(0).isLetter())
        return path;
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // The answer is a UNIVERSAL_NAME_INFOW followed by the text it points
    // to; asked again with the size the first call gave when too small.
    std::vector<char> buffer(sizeof(UNIVERSAL_NAME_INFOW) + (name.size() + 512) * sizeof(wchar_t));
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD size = DWORD(buffer.size());
        const DWORD result = WNetGetUniversalNameW(name.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
        if (result == ERROR_MORE_DATA && size > buffer.size()) {
            buffer.resize(size);
            continue;
        }
        if (result != NO_ERROR)
            return path;
        const auto *info = reinterpret_cast<const UNIVERSAL_NAME_INFOW *>(buffer.data());
        if (!info->lpUniversalName || !*info->lpUniversalName)
            return path;
        return QDir::fromNativeSeparators(QString::fromWCharArray(info->lpUniversalName));
    }
    return path;
}

#else

QString universalPath(const QString &path)
{
    return path;
}

#endif

} // namespace platform
