/*
 * Carries an import from the choice of a file to the report of what was done. The steps are a
 * check for the year's folder, the file choice, the reading, the preview of the columns,
 * EntryImport::run and one closing message. Leaving at a step before run returns false with
 * nothing imported. The file is read once, and the same bytes serve the preview and the import.
 */
#include "gui/start/importrun.h"

#include "core/import/entryimport.h"
#include "core/import/spreadsheettext.h"
#include "gui/dialogs/dialogs.h"
#include "gui/start/importpreview.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

const QString kImportTitle = QStringLiteral("Importer des engagements");
constexpr int kShownLines = 30; // lines of a list in a message, at most

QStringList cut(QStringList lines)
{
    // With 42 lines the first 30 stay and "… et 12 autre(s)." follows, so a cut list has 31.
    if (lines.size() > kShownLines) {
        const qsizetype more = lines.size() - kShownLines;
        lines = lines.mid(0, kShownLines);
        lines << QStringLiteral("… et %1 autre(s).").arg(more);
    }
    return lines;
}

} // namespace

bool runImport(QWidget *parent, const QString &year, const QString &yearFolder,
               const std::function<void()> &filesChanged)
{
    if (yearFolder.isEmpty()) {
        Dialogs::instance().message(parent,
                                    QStringLiteral("L'année %1 n'a pas de dossier : les "
                                                   "engagements ne peuvent pas être importés.")
                                        .arg(year),
                                    kImportTitle, QMessageBox::Warning);
        return false;
    }
    const QString path = Dialogs::instance().chooseFile(
        parent, kImportTitle, QStringLiteral("Tableur (*.csv *.txt *.tsv);;Tous les fichiers (*)"));
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::instance().message(parent,
                                    QStringLiteral("Le fichier « %1 » ne peut pas être lu (%2).")
                                        .arg(QDir::toNativeSeparators(path), EntryImport::unreadableCause(path, file)),
                                    kImportTitle, QMessageBox::Warning);
        return false;
    }
    const QByteArray bytes = file.readAll();
    ImportOptions options;
    options.year = year;
    // The columns as the person takes them (an empty file goes straight to
    // the import, which tells so).
    const SpreadsheetText sheet = spreadsheet::read(bytes);
    if (!sheet.records.isEmpty()) {
        ImportPreviewDialog preview(sheet, path, parent);
        if (preview.exec() != QDialog::Accepted)
            return false;
        options.mapping = preview.mapping();
    }
    // Set after the preview has closed and restored before the report, as the override would also
    // show over those dialogs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ImportResult result = EntryImport::run(bytes, yearFolder, options);
    QApplication::restoreOverrideCursor();
    // filesChanged may be empty, and is not called when nothing was imported.
    if (result.imported > 0 && filesChanged)
        filesChanged();

    QStringList lines;
    lines << QStringLiteral("%1 ligne(s) importée(s) sur %2 dans l'année %3.")
                 .arg(result.imported)
                 .arg(result.lines)
                 .arg(year);
    lines += result.written;
    // The empty QString becomes a blank line above the heading once the lines are joined.
    if (!result.respelled.isEmpty())
        lines << QString() << QStringLiteral("Écrit comme au registre :") << cut(result.respelled);
    if (!result.ringNotes.isEmpty())
        lines << QString() << QStringLiteral("Bagues à vérifier :") << cut(result.ringNotes);
    // The order decides what cut() drops, as it takes from the end: 5 errors, 10 held and 40
    // skipped lines show 15 of the skipped ones and "… et 25 autre(s).".
    const QStringList problems = result.errors + result.held + result.skipped;
    if (!problems.isEmpty())
        lines << QString() << QStringLiteral("Laissé de côté :") << cut(problems);
    Dialogs::instance().message(parent, lines.join(QLatin1Char('\n')), kImportTitle,
                                result.complete() ? QMessageBox::Information : QMessageBox::Warning);
    return result.complete();
}
