#pragma once

#include <QByteArray>
#include <QString>

// Format: docs/formats.md#recovery-files
// When a category file cannot be saved where it belongs (full disk, shared
// folder gone, medium removed), the records typed are written into the
// person's own data folder instead, so that nothing typed is lost.
namespace recovery {

// The folder of recovery files: "recuperation" in the program's per-user
// data folder (QStandardPaths::AppDataLocation).
QString folder();

// Writes records (the whole content of a category file: 80-byte records)
// into folder(), created when missing, as "<year folder>-<file>
// <yyyy-MM-dd HH-mm-ss>" (e.g. "2026-fpigeons6 2026-12-15 14-03-22"; "-2",
// "-3" added when that name is taken), in one step: the file appears whole
// or not at all. Beside it, "<same name>.txt" tells in French what the file
// holds (caption: the category's name) and how to get the entries back;
// that note is a help only, its failure does not fail the call.
// Returns false with a French error text when the records could not be
// written.
//
// journal tells whether the rows also stay in the category's journal. Kept:
// they are offered at the next opening of the category, where the lock,
// the question about a file changed meanwhile and the backups all play
// their part, so the note says so and calls the file a spare copy only.
// NotKept: the file is the only copy, and the note says how to put it in
// the category file's place without losing what another station stored.
enum class Journal { Kept, NotKept };
bool writeRecoveryFile(const QByteArray &records, const QString &categoryPath, const QString &caption,
                       Journal journal, QString *recoveryPath, QString *error);

} // namespace recovery
