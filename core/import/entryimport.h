#pragma once

#include "core/import/importmapping.h"
#include "core/register/registersnapshot.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <optional>

// Entries taken from a spreadsheet (spreadsheettext.h, importcolumns.h)
// into the category files of a year. Both the command line "mervandes
// --importer" and the start window call EntryImport::run.
//
// The columns are taken as the mapping given says, or as the heads of the
// first line name them (ImportMapping::fromHeads); a mapping with a problem
// (ImportMapping::problem) imports nothing.
//
// An owner the register of the year knows (the same owner key, in this
// year's or an earlier year's files) is written with the registered
// spelling (OwnerSpelling), and the lines whose spelling changed are named.
//
// Each line becomes a row of its category: its card number as given, or
// the next free one in that category when empty (one more than the highest
// whole card number); points left empty. Checked before anything is
// written, each listed with its line number and left out:
//   - a line that cannot be read (a quote left open: see
//     spreadsheettext.h), the lines after it read as usual;
//   - an unknown category, no name;
//   - no card number, and the next free one longer than the record's 10
//     characters (never cut: cut, it would be another number);
//   - a text longer than its field, or holding a character the category
//     files cannot store (never cut or replaced silently);
//   - a region that is not a whole number the record can hold;
//   - a ring already entered this year (in any category, case ignored) or
//     twice in the file;
//   - a card number already used in its category.
// The other lines are imported. Each category file is written whole through
// the store of "Menu" (CategoryStore::save with the year's backup folder:
// the replaced file kept, the new one put on the disk in one step), under
// the category's lock; a category held elsewhere is named and its lines
// left out, its file untouched. A category this account cannot store (a
// read-only folder or disk: see storerefusal.h) is refused in the entry
// window's words, its lines named and left out, nothing written anywhere.
// Texts quoted in the messages are shortened (shortened() in textutil.h).
struct ImportResult {
    QStringList skipped;  // French: "Ligne 7 : ..." for each line left out
    QStringList held;     // French: categories held elsewhere, lines left out
    QStringList errors;   // French: files that could not be read or written
    QStringList written;  // French: "SPORT VIEUX MÄLES : 12 engagements ajoutés"
    QStringList respelled; // French: lines written with the register's spelling
    // French, in line order: rings written in their compact form, and
    // rings whose year is not the category's age class (imported all the
    // same: the secretary decides).
    QStringList ringNotes;
    int imported = 0;     // lines written into their category files
    int lines = 0;        // the file's lines of entries, blank ones excepted (and the head)

    // Every line imported.
    bool complete() const
    {
        return skipped.isEmpty() && held.isEmpty() && errors.isEmpty() && imported == lines;
    }
};

struct ImportOptions {
    // What each column is taken as; none: as the heads name them.
    std::optional<ImportMapping> mapping;
    // The register owners are matched against; null: built from the year
    // folder and the earlier year folders beside it (RegisterBuilder).
    RegisterSnapshotPtr known;
    // The working year; empty: the year folder's name.
    QString year;
};

class EntryImport {
public:
    // Imports the spreadsheet bytes into the category files of yearFolder.
    static ImportResult run(const QByteArray &spreadsheet, const QString &yearFolder,
                            const ImportOptions &options = {});
    // Why the spreadsheet at path could not be opened as file, in French,
    // right after the failure («le fichier n'existe pas», «l'accès est
    // refusé»).
    static QString unreadableCause(const QString &path, const QFileDevice &file);
};
