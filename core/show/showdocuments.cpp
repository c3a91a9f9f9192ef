/*
 * Makes the PDF documents of a show, all by one path. Each public method hands make a file stem
 * and a function that lays out and writes the pages; make checks the year folder, reads the
 * entries, prepares the output folder, writes the file and gathers what happened in a ShowResult.
 * Category files that cannot be read do not stop the work: the document is made from the others,
 * and the result is then not complete.
 */
#include "core/show/showdocuments.h"

#include "core/data/categorynames.h"
#include "core/data/categoryfile.h"
#include "core/data/durablewrite.h"
#include "core/show/cataloguelayout.h"
#include "core/show/judgesheets.h"
#include "core/show/labellayout.h"
#include "core/show/showentries.h"
#include "core/show/showpdf.h"
#include "core/year/yearfolder.h"

#include <QDir>

namespace {

// Reads the year, then writes one PDF made by fill from the entries read.
ShowResult make(const QString &stem, const QString &year, const QString &yearFolder,
                const QString &outFolder, const ShowDocuments::Progress &progress,
                const std::function<bool(QIODevice &, const ShowEntries &)> &fill)
{
    ShowResult result;
    // One step per category, plus the start and the writing. Category index i reports i + 1, as 0
    // is reported before reading begins. The early returns leave the progress short of its total,
    // but a failed write still reaches it.
    const int steps = categories::kCount + 2;
    const auto step = [&](int done) {
        if (progress)
            progress(done, steps);
    };
    // Tested before anything is read or created, so a mistyped year leaves no folder behind.
    if (const QString missing = missingYearFolder(year, yearFolder); !missing.isEmpty()) {
        result.errors << missing;
        return result;
    }
    const QString folder = ShowDocuments::outputFolder(yearFolder, outFolder);
    result.folder = QDir::toNativeSeparators(QDir(folder).absolutePath());
    step(0);
    const ShowEntries entries = show::readEntries(year, yearFolder, [&](int i) { step(i + 1); });
    result.unreadable = entries.unreadable;
    // Refused values of exposition.ini share this list with the open categories, so a line in it
    // does not always mean that a category is held. It does not affect complete().
    result.holders = entries.holders + entries.settingsProblems;
    // Set before writing, so these counts can be above zero while no file was written; written is
    // what tells.
    result.categories = int(entries.categories.size());
    result.entries = entries.total;
    // Comes before the output folder is made, so a year without entries does not create an empty
    // one.
    if (entries.total == 0) {
        result.errors << QStringLiteral("Aucun engagement avec un numéro de carte n'a été trouvé "
                                        "pour l'année %1 : rien n'a été écrit.")
                             .arg(year);
        return result;
    }
    if (const QString refused = categoryfile::makeDocumentFolder(folder); !refused.isEmpty()) {
        result.errors << refused;
        return result;
    }
    const QString path = QDir(folder).absoluteFilePath(ShowDocuments::fileName(stem, year));
    const QString shown = QDir::toNativeSeparators(path);
    QString error;
    // fill runs on the entries already read, not on the files again, so the counts in the result
    // match the document. The error text alone decides between success and failure below.
    categoryfile::writeDocument(path, [&](QIODevice &device) { return fill(device, entries); }, &error);
    if (error.isEmpty())
        result.written = shown;
    else
        result.errors << QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2.").arg(shown, error);
    step(steps);
    return result;
}

} // namespace

QString ShowDocuments::defaultFolder(const QString &yearFolder)
{
    return QDir(yearFolder).filePath(QStringLiteral("exposition"));
}

// Gives a path only; make is what creates the folder. A relative outFolder is taken from the
// current directory, not from the year folder.
QString ShowDocuments::outputFolder(const QString &yearFolder, const QString &outFolder)
{
    return outFolder.isEmpty() ? defaultFolder(yearFolder) : outFolder;
}

QString ShowDocuments::fileName(const QString &stem, const QString &year)
{
    // Both values go in with a single arg call, so a % sequence in the year is not taken for a
    // placeholder.
    return QStringLiteral("%1-%2.pdf").arg(stem, categoryfile::fileNameSafe(year));
}

ShowResult ShowDocuments::catalogue(const QString &year, const QString &yearFolder,
                                    const QString &outFolder, const Progress &progress)
{
    // The function holds a reference to year, so make must not keep it after returning; the same
    // goes for the other documents.
    return make(QStringLiteral("catalogue"), year, yearFolder, outFolder, progress,
                [&year](QIODevice &device, const ShowEntries &entries) {
                    return show::writeSectionsPdf(device, QStringLiteral("Catalogue ") + year,
                                                  show::catalogueSections(entries));
                });
}

ShowResult ShowDocuments::cards(const QString &year, const QString &yearFolder, CardFormat format,
                                const QString &outFolder, const Progress &progress)
{
    return make(QStringLiteral("fiches"), year, yearFolder, outFolder, progress,
                [&year, format](QIODevice &device, const ShowEntries &entries) {
                    return show::writeSheetsPdf(device, QStringLiteral("Fiches de jugement ") + year,
                                                show::cardPages(entries, format));
                });
}

ShowResult ShowDocuments::labels(const QString &year, const QString &yearFolder,
                                 const LabelSheet &sheet, int firstLabel,
                                 const QString &outFolder, const Progress &progress)
{
    // Refused here because labelPages would quietly clamp the number: on a sheet of 24 labels, 25
    // would print from label 24. Nothing has been read at this point, and the result's folder
    // stays empty.
    if (firstLabel < 1 || firstLabel > sheet.perSheet()) {
        ShowResult result;
        result.errors << QStringLiteral("La planche %1 compte %2 étiquettes : la première "
                                        "étiquette à utiliser doit être entre 1 et %2.")
                             .arg(sheet.name)
                             .arg(sheet.perSheet());
        return result;
    }
    return make(QStringLiteral("etiquettes"), year, yearFolder, outFolder, progress,
                [&](QIODevice &device, const ShowEntries &entries) {
                    return show::writeSheetsPdf(device, QStringLiteral("Étiquettes ") + year,
                                                show::labelPages(entries, sheet, firstLabel));
                });
}

ShowResult ShowDocuments::judges(const QString &year, const QString &yearFolder, const QString &outFolder,
                                 const Progress &progress, QStringList *warnings)
{
    return make(QStringLiteral("juges"), year, yearFolder, outFolder, progress,
                [&year, warnings](QIODevice &device, const ShowEntries &entries) {
                    // Filled only once writing begins: when make stops earlier, the caller's list
                    // keeps what it held. judgeSections works out the same warnings again for the
                    // first page.
                    if (warnings)
                        *warnings = show::judgeWarnings(entries);
                    return show::writeSectionsPdf(device, QStringLiteral("Feuilles des juges ") + year,
                                                  show::judgeSections(entries));
                });
}
