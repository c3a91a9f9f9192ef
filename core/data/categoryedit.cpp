/*
 * Refuses to write unless this object holds the category's lock, then passes the bytes to
 * CategoryStore with the file's backup folder set.
 */
#include "core/data/categoryedit.h"

#include "core/data/backups.h"

SaveResult CategoryEdit::store(const QByteArray &bytes, QString *error)
{
    if (!m_lock.isLocked()) {
        *error = QStringLiteral("la catégorie n'est pas verrouillée par ce programme");
        return SaveResult::Failed;
    }
    SaveOptions options;
    options.backupFolder = categoryfile::backupFolderFor(m_path);
    return CategoryStore::instance().save(m_path, bytes, options, error);
}
