#pragma once

// A second program holding a category's lock: lock_helper started as a real
// process, for the tests that declare its path as LOCK_HELPER
// (mervandes_test_program in tests/CMakeLists.txt).

#include "testpath.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Starts lock_helper on path; returns its first line ("locked", "refused
// ...") in *said.
inline std::unique_ptr<QProcess> startLockHelper(const QString &path, QByteArray *said = nullptr,
                                                 const QStringList &more = {})
{
    auto p = std::make_unique<QProcess>();
    p->start(testPath(LOCK_HELPER), QStringList{path} + more);
    if (said) {
        while (!p->canReadLine() && p->waitForReadyRead(10000)) {
        }
        *said = p->readLine().trimmed();
    }
    return p;
}
