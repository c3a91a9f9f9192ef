#include "core/palmares/palmares.h"

#include "core/data/categorynames.h"
#include "core/data/categoryfile.h"
#include "core/data/durablewrite.h"
#include "core/palmares/bestpigeons.h"
#include "core/palmares/exhibitorranking.h"
#include "core/palmares/palmarescsv.h"
#include "core/palmares/palmareshtml.h"
#include "core/palmares/palmarespdf.h"
#include "core/palmares/palmaresreader.h"
#include "core/palmares/prizes.h"
#include "core/threads/backgroundwork.h"
#include "core/year/yearfolder.h"

#include <QDir>

#include <utility>

QString Palmares::fileName(const QString &year, const QString &extension)
{
    return QStringLiteral("palmares-%1.%2").arg(categoryfile::fileNameSafe(year), extension);
}

PalmaresResult Palmares::write(const QString &year, const QString &yearFolder,
                               const QString &outFolder, const Progress &progress)
{
    PalmaresResult result;
    // One step per category, one for the summaries, one per file.
    const int steps = categories::kCount + 4;
    const auto step = [&](int done) {
        if (progress)
            progress(done, steps);
    };

    if (const QString missing = missingYearFolder(year, yearFolder); !missing.isEmpty()) {
        result.errors << missing;
        return result;
    }
    const QString folder = outFolder.isEmpty() ? QDir(yearFolder).filePath(QStringLiteral("palmares"))
                                               : outFolder;
    result.folder = QDir::toNativeSeparators(QDir(folder).absolutePath());
    step(0);

    PalmaresData data = palmares::readYear(year, yearFolder, [&](int index) { step(index + 1); });
    data.checks << data.showProblems;
    for (PalmaresCategory &cat : data.categories)
        palmares::markPrizes(cat, data.show.prizePercent);
    result.unreadable = data.unreadable;
    result.holders = data.holders;
    result.checks = data.checks;
    for (const PalmaresCategory &cat : data.categories) {
        if (!cat.entries.isEmpty())
            ++result.categories;
        result.entries += int(cat.entries.size());
    }
    if (const QString refused = categoryfile::makeDocumentFolder(folder); !refused.isEmpty()) {
        result.errors << refused;
        return result;
    }

    const QDir dir(folder);
    const auto pathOf = [&](const QString &extension) {
        return dir.absoluteFilePath(fileName(year, extension));
    };
    const auto report = [&](const QString &path, const QString &error) {
        if (error.isNull()) {
            result.written << QDir::toNativeSeparators(path);
        } else {
            result.errors << QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2.")
                                 .arg(QDir::toNativeSeparators(path), error);
        }
    };
    // Each file is written as it is made, into a temporary file that
    // replaces the previous one once complete. The spreadsheet, which needs
    // no summary, is made on the pool from here; the web page there too once
    // the summaries are made; the PDF on this one (its fonts
    // belong to this thread).
    const auto written = [](const QString &path, const std::function<bool(QIODevice &)> &fill) {
        QString error;
        if (categoryfile::writeDocument(path, fill, &error))
            return QString();
        return error.isEmpty() ? QStringLiteral("erreur inconnue") : error;
    };
    const QString csvPath = pathOf(QStringLiteral("csv"));
    background::Task<QString> csv = background::start([&] {
        return written(csvPath, [&](QIODevice &device) { return palmares::writeCsv(device, data); });
    });

    const QList<ExhibitorLine> exhibitors = rankExhibitors(data.categories, data.spellings, data.show.bestCount);
    // The spellings served the ranking alone: their memory goes back before
    // the files are made (the spreadsheet's thread reads only the
    // categories).
    data.spellings = {};
    const QList<FamilyBest> best = bestPigeons(data.categories);
    int done = categories::kCount + 1;
    step(done);

    const QString htmlPath = pathOf(QStringLiteral("html"));
    background::Task<QString> html = background::start([&] {
        return written(htmlPath, [&](QIODevice &device) {
            return palmares::writeHtml(device, data, exhibitors, best);
        });
    });
    const QString pdfPath = pathOf(QStringLiteral("pdf"));
    report(pdfPath, written(pdfPath, [&](QIODevice &device) {
               return palmares::writePdf(device, data, exhibitors, best);
           }));
    step(++done);
    report(csvPath, csv.get());
    step(++done);
    report(htmlPath, html.get());
    step(++done);
    return result;
}
