#pragma once

#include <QByteArray>
#include <QString>

class CategoryLock;

// The small files a year folder keeps beside its category files (the
// show's settings, the payments), stored as the categories are: under the
// file's lock "<name>.verrou", refused while another station holds it; the
// file as it was kept in "sauvegardes" (the last five copies); the new text
// written in one step that survives a power cut; read without a lock.
// subject names the file at
// the start of the French messages, as a plural: "Les paiements".
namespace sidefile {

// The bytes of path, a regular file only, opened without waiting (a named
// pipe or a device under its name is named, never waited on); a missing
// file reads as no bytes. False with the French message.
bool read(const QString &path, const QString &subject, QByteArray *bytes, QString *error);

// Takes lock on path for one store; false with the French message.
bool lock(CategoryLock &lock, const QString &path, const QString &subject, QString *error);

// Stores bytes into path while its lock is held: the old file kept, the
// new one written durably; false with the French message (the file as it
// was).
bool store(const QString &path, const QByteArray &bytes, const QString &subject, QString *error);

} // namespace sidefile
