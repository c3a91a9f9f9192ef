#pragma once

#include <QIODevice>
#include <QtGlobal>

class QFile;

// Opening a data file without ever waiting on something that is not one: a
// named pipe (FIFO) or a device put in a data file's place would make a
// plain open() or read() wait for ever.
namespace platform {

// What stands at a path that was not opened.
enum class FileKind {
    Regular,    // a plain file (opened, or refused for another reason: see the code)
    Missing,    // nothing there
    Folder,     // a folder
    NotRegular, // a named pipe, a device, a socket...
};

// Opens file (its name set) in mode when its name leads to a regular file:
// QIODevice::ReadOnly, or ReadWrite (creating an empty file when there is
// none, unless mode has ExistingOnly). Anything else is refused without
// waiting and left as it is. Returns false with *kind telling what is there
// and *code an errno-like code (0 for a folder or another kind of file).
//
// POSIX: open() with O_NONBLOCK (a FIFO or a device then answers at once)
// and fstat() on that descriptor for its type; a regular file is then
// opened by the QFile (which keeps its name) and looked at again (only a
// named pipe put in its place in that very instant could still be waited
// on). Windows: the QFile opens the
// file (a folder is refused before), then GetFileType() on its handle must
// say a disk file.
bool openRegularFile(QFile &file, QIODevice::OpenMode mode, FileKind *kind, int *code);

// The physical memory of this computer in bytes; 0 when unknown.
qint64 physicalMemory();

} // namespace platform
