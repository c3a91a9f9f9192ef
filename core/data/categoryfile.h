#pragma once

#include "core/data/fiche.h"

#include <QByteArray>
#include <QString>

#include <vector>

class QIODevice;
class QFileDevice;

// The data file of one category: a plain sequence of 80-byte records, no
// header. The number of records is the whole part of length / 80; a trailing
// piece shorter than a record is never read.
namespace categoryfile {

// "fpigeons" followed by the category index, no extension.
QString fileName(int numcat);

// The raw bytes of every whole record (length rounded down to a multiple of
// 80). Returns false with a French error text when the device fails.
bool readRecordBytes(QIODevice &device, QByteArray *bytes, QString *error);

// French description of a file device's last error, for messages.
QString describeError(const QFileDevice &file);

} // namespace categoryfile

// How the program reaches its category files. The program uses one instance
// for the whole run; tests install another to inject failures.
class CategoryStore {
public:
    virtual ~CategoryStore() = default;

    // Opens the file at path for reading and writing, creating it empty when
    // missing, and reads its whole records.
    virtual bool load(const QString &path, QByteArray *recordBytes, QString *error);

    // Replaces the content of the file at path by the records, in one step:
    // the new content is written beside the file and renamed over it, so a
    // failure or a crash leaves the old file or the new one, never a mix.
    virtual bool save(const QString &path, const QByteArray &recordBytes, QString *error);

    static CategoryStore &instance();
    // Installs a replacement (not owned); nullptr restores the real one.
    static void setInstance(CategoryStore *store);
};
