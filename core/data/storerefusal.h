#pragma once

#include <QString>

class CategoryLock;

// Why a category file cannot be stored by this account, in the same words
// for the entry window (asked at the opening) and for the import (which
// leaves the category's lines out).
namespace storerefusal {

// After lock.tryLock(path): empty when the category can be stored;
// otherwise why not, in French, to follow "ne pourra pas être enregistrée
// : ". No lock file could be made (a folder nobody stores into, a read-only
// disk): "son dossier\n<folder>\nne peut pas être modifié.\n\n" and the
// lock's error. Locked: categoryfile::whyCannotStore (the file or the
// backup folder cannot be written). Held by someone else: empty (that is
// no question of rights; the lock's refusal tells it).
QString reason(const QString &path, const CategoryLock &lock);

// "La catégorie « <caption> » ne pourra pas être enregistrée : <reason>"
QString text(const QString &caption, const QString &reason);

} // namespace storerefusal
