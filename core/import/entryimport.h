#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Entries taken from a spreadsheet (spreadsheettext.h, importcolumns.h)
// into the category files of a year. Both the command line "mervandes
// --importer" and the start window call EntryImport::run.
//
// Each line becomes a row of its category: its card number as given, or
// the next free one in that category when empty (one more than the highest
// whole card number); points left empty. Checked before anything is
// written, each listed with its line number and left out:
//   - an unknown category, no name;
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
// left out, its file untouched.
struct ImportResult {
    QStringList skipped;  // French: "Ligne 7 : ..." for each line left out
    QStringList held;     // French: categories held elsewhere, lines left out
    QStringList errors;   // French: files that could not be read or written
    QStringList written;  // French: "SPORT VIEUX MÄLES : 12 engagements ajoutés"
    int imported = 0;     // lines written into their category files
    int lines = 0;        // lines of entries read (the head excepted)

    // Every line imported.
    bool complete() const
    {
        return skipped.isEmpty() && held.isEmpty() && errors.isEmpty() && imported == lines;
    }
};

class EntryImport {
public:
    // Imports the spreadsheet bytes into the category files of yearFolder.
    static ImportResult run(const QByteArray &spreadsheet, const QString &yearFolder);
};
