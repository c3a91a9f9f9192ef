#pragma once

// The files of the source and build folders a test reads or starts (the
// fixtures, the helper programs, the program itself) are given to it
// relative to the folder of the test program (mervandes_test_path in
// tests/CMakeLists.txt), never as a folder of the clone.

#include <QCoreApplication>
#include <QDir>
#include <QString>

// The path of such a file, completed from the test program's own folder.
inline QString testPath(const char *relative)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QString::fromUtf8(relative));
}
