#pragma once

// A program folder of its own for each test function, holding the
// palmarès' small year (palmaresfixture.h) as the current year: the fixture
// of the start window's tests. A test class derives from it besides QObject
// and calls setUpYear() from init() and tearDownYear() from cleanup().

#include "core/year/yearfolder.h"
#include "palmaresfixture.h"

#include <QDate>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class CurrentYearFixture {
protected:
    QString year() const { return QDate::currentDate().toString(QStringLiteral("yyyy")); }
    QString yearFolder() const { return m_dir->filePath(year()); }

    void setUpYear()
    {
        m_oldCurrent = QDir::currentPath();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        setProgramFolderOverride(m_dir->path());
        setProgramFolderWritableOverride(true);
        QVERIFY(palmaresfixture::writeYear(yearFolder()));
    }

    void tearDownYear()
    {
        QDir::setCurrent(m_oldCurrent);
        setProgramFolderOverride(QString());
        setProgramFolderWritableOverride(std::nullopt);
        m_dir.reset();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCurrent;
};
