#include "gui/start/importrun.h"

#include "core/import/entryimport.h"
#include "gui/dialogs/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

const QString kImportTitle = QStringLiteral("Importer des engagements");
constexpr int kShownLines = 30; // lines of a message, at most

} // namespace

bool runImport(QWidget *parent, const QString &year, const QString &yearFolder)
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
                                        .arg(QDir::toNativeSeparators(path), file.errorString()),
                                    kImportTitle, QMessageBox::Warning);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ImportResult result = EntryImport::run(file.readAll(), yearFolder);
    QApplication::restoreOverrideCursor();

    QStringList lines;
    lines << QStringLiteral("%1 ligne(s) importée(s) sur %2 dans l'année %3.")
                 .arg(result.imported)
                 .arg(result.lines)
                 .arg(year);
    lines += result.written;
    QStringList problems = result.errors + result.held + result.skipped;
    if (!problems.isEmpty()) {
        lines << QString() << QStringLiteral("Laissé de côté :");
        if (problems.size() > kShownLines) {
            const qsizetype more = problems.size() - kShownLines;
            problems = problems.mid(0, kShownLines);
            problems << QStringLiteral("… et %1 autre(s).").arg(more);
        }
        lines += problems;
    }
    Dialogs::instance().message(parent, lines.join(QLatin1Char('\n')), kImportTitle,
                                result.complete() ? QMessageBox::Information : QMessageBox::Warning);
    return result.complete();
}
