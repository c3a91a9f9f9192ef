#pragma once

#include "core/data/categoryfile.h"
#include "core/data/categorylock.h"
#include "core/data/yearfiles.h"

#include <QByteArray>
#include <QString>

// One category file edited outside the entry window (a harmonisation, an
// import), as "Menu" stores it: its lock taken first, the file read under
// it, the new records stored with the replaced file kept in the backup
// folder and the new one written durably (CategoryStore::save), the lock
// given back at the end (unlock, or the destructor).
class CategoryEdit {
public:
    explicit CategoryEdit(const QString &path) : m_path(path) {}

    // Takes the category's lock; false when someone else holds it or no
    // lock file can be made: lock() tells which and who.
    bool tryLock() { return m_lock.tryLock(m_path); }
    const CategoryLock &lock() const { return m_lock; }
    void unlock() { m_lock.unlock(); }

    // The file as it is now (see YearFiles::readPath).
    YearFiles::Outcome read(QByteArray *bytes, QString *error,
                            YearFiles::Bytes what = YearFiles::Bytes::Records) const
    {
        return YearFiles::readPath(m_path, bytes, error, what);
    }

    // Replaces the file by bytes, the replaced one kept in its backup
    // folder ("sauvegardes" beside it). Only under the lock.
    SaveResult store(const QByteArray &bytes, QString *error);

private:
    QString m_path;
    CategoryLock m_lock;
};
