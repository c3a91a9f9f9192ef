/*
 * Turns the state of a lock attempt into the reason a category cannot be stored. The lock must
 * have been tried first, since reason only reads its state; an empty answer does not mean the lock
 * is held.
 */
#include "core/data/storerefusal.h"

#include "core/data/categoryfile.h"
#include "core/data/categorylock.h"

#include <QDir>
#include <QFileInfo>

namespace storerefusal {

QString reason(const QString &path, const CategoryLock &lock)
{
    if (lock.isLocked())
        return categoryfile::whyCannotStore(path);
    if (lock.notCreated()) {
        return QStringLiteral("son dossier\n%1\nne peut pas être modifié.\n\n%2")
            .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), lock.errorText());
    }
    return QString();
}

QString text(const QString &caption, const QString &reason)
{
    return QStringLiteral("La catégorie « %1 » ne pourra pas être enregistrée : %2").arg(caption, reason);
}

} // namespace storerefusal
