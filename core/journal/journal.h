#pragma once

#include "core/rows/gridrow.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// Format: docs/formats.md#the-journal
// The journal of an open category: what its grid holds while that differs
// from the category file, kept in the person's data folder so that a crash,
// a kill, a power cut or the end of the session loses nothing typed.
//
// One journal per category file, "journal/<year folder>-<file>-<key>.journal"
// in the per-user data folder (beside "recuperation"), where <key> tells
// apart two year folders of the same name in different places. The key is
// of the file itself as far as the system can tell (see fileKey), so that
// the category reached through a symbolic link, a mapped drive or its share
// finds one journal. It is a
// snapshot, replaced whole each time (written beside, synced, renamed over,
// the folder synced): it holds every row with any text, in grid order,
// exactly as typed, and the identity of the file state the rows were typed
// over (its length and SHA-1), so that opening the category can tell whether
// the file changed since.
//
// Layout: a text header of "key=value" lines (UTF-8) ending with an empty
// line, then the rows, then the SHA-1 of all that precedes it (20 bytes),
// which tells a whole journal from a damaged one. A row is 'R' and the 80
// bytes of the record it still is (a row loaded and left alone), or 'T' and
// its six cells, each a 32-bit little-endian length and the Windows-1252
// bytes.
namespace journal {

// "journal" in the per-user data folder; empty when none is known.
QString folder();

// What names the category file at categoryPath whatever the way it is
// reached: its canonical path (symbolic links resolved; for a file not made
// yet, its folder's canonical path and its name; the absolute path when the
// folder is missing too), on Windows in UNC form when on a mapped network
// drive and folded to one case (the file names there ignore case).
QString fileKey(const QString &categoryPath);
// Where the journal of the category file at categoryPath is written when
// none is there yet: named after fileKey.
QString pathFor(const QString &categoryPath);
// The name the journal had while it was keyed on the path as written (its
// absolute path): still looked for, such journals being kept by the
// versions before.
QString pathAsWrittenFor(const QString &categoryPath);
// The journal of the category file at categoryPath that is there, or empty:
// the one at pathFor; else the one at pathAsWrittenFor; else one named after
// the same year folder and file whose header records a path (its "chemin")
// with the same fileKey, as one written through another way to the file
// (the first by name when there are several; the others come at the
// openings that follow, once it is gone). Never one of another category: a
// journal whose recorded path is missing, relative, or names another file
// is left alone.
QString find(const QString &categoryPath);
// The category path recorded in the header of the journal at path; empty
// when it cannot be read or is not a journal.
QString recordedPath(const QString &path);

struct Snapshot {
    QString categoryPath;
    QString caption;
    QDateTime written;
    // The file state the rows were typed over: its length and the SHA-1 of
    // its whole records.
    qint64 baseSize = 0;
    QByteArray baseHash;
    // Rows with any text, in grid order.
    std::vector<GridRow> rows;
};

// The SHA-1 that identifies a file state.
QByteArray hashOf(const QByteArray &recordBytes);

// The journal's bytes, and back. decode fails (false, a French error text)
// on anything but a whole journal.
QByteArray encode(const Snapshot &snapshot);
bool decode(const QByteArray &bytes, QChar decimalSeparator, Snapshot *snapshot, QString *error);

// Writes bytes as the file at path in one durable step. False with a French
// error text on any failure (nothing then replaces the previous file).
bool writeDurably(const QString &path, const QByteArray &bytes, QString *error);
// Reads and decodes the journal at path. False when there is none or it
// cannot be read (error then says why; empty when there is none).
bool read(const QString &path, QChar decimalSeparator, Snapshot *snapshot, QString *error);
// Removes the journal at path (and syncs its folder), trying again a few
// times when the system refuses (a virus scanner or an indexer holding it
// open on Windows). False with a French error text when it stays.
bool remove(const QString &path, QString *error = nullptr);

// Why a journal is put aside: the person chose the stored file, it does not
// read back whole, or its entries are already what the file holds.
enum class AsideReason { OpenedStored, Unreadable, AlreadyStored };
// Moves the journal at path into the recovery folder as
// "<year folder>-<file> <yyyy-MM-dd HH-mm-ss>.journal", with a note beside
// it saying why. False with a French error text when it cannot be moved (it
// then stays where it is).
bool setAside(const QString &path, const QString &caption, AsideReason reason, QString *movedTo,
              QString *error);

// What the entry window says while the journal cannot be written: since
// when the entries typed are not kept by it (lastGood: the last journal
// written; invalid: none since the opening), and why.
QString notProtectedText(const QString &error, const QDateTime &lastGood);

namespace testing {
// Makes every journal write fail with this French reason; empty: writes
// work again. Thread-safe.
void setWriteFailure(const QString &reason);
} // namespace testing

} // namespace journal
