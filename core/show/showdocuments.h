#pragma once

#include "core/show/cardlayout.h"
#include "core/show/labelsheet.h"

#include <QString>
#include <QStringList>

#include <functional>

// The documents made before the show, each one PDF written in one step:
//   catalogue-<year>.pdf   the catalogue (cataloguelayout.h)
//   fiches-<year>.pdf      the judging cards (cardlayout.h)
//   etiquettes-<year>.pdf  the cage labels (labellayout.h)
//   juges-<year>.pdf       the judges' sheets (judgesheets.h)
// Both the start window's menu "Avant l'exposition" and the command line
// call these. They only read the category files (as the palmarès reads
// them: no lock taken, nothing written beside them) and write one file into
// the output folder atomically: a complete new file replaces the previous
// one, or the previous one stays.
struct ShowResult {
    QString folder;         // where the file goes (native separators)
    QString written;        // path of the file written (native separators); empty: none
    QStringList errors;     // French messages: what could not be done
    QStringList unreadable; // French messages naming the category files not read
    QStringList holders;    // French lines: categories held open, by whom; values of
                            // exposition.ini refused
    int categories = 0;     // categories holding entries
    int entries = 0;        // entries in the document

    // The file was written from every category file.
    bool complete() const { return errors.isEmpty() && unreadable.isEmpty() && !written.isEmpty(); }
};

class ShowDocuments {
public:
    // Steps of the work, for a progress display (as Palmares::Progress).
    using Progress = std::function<void(int done, int total)>;

    // An empty outFolder means defaultFolder(yearFolder). A year folder
    // that does not exist, or a year without any entry, is an error and
    // nothing is written.
    static ShowResult catalogue(const QString &year, const QString &yearFolder,
                                const QString &outFolder = QString(),
                                const Progress &progress = Progress());
    static ShowResult cards(const QString &year, const QString &yearFolder, CardFormat format,
                            const QString &outFolder = QString(),
                            const Progress &progress = Progress());
    // firstLabel: the label of the first sheet to start from, 1 to
    // sheet.perSheet(); outside that range it is an error.
    static ShowResult labels(const QString &year, const QString &yearFolder,
                             const LabelSheet &sheet, int firstLabel,
                             const QString &outFolder = QString(),
                             const Progress &progress = Progress());

    // The judges' sheets of exposition.ini's judges; warnings names the
    // judges loaded beyond the usual and the categories without a judge
    // (also on the document's first page).
    static ShowResult judges(const QString &year, const QString &yearFolder,
                             const QString &outFolder = QString(),
                             const Progress &progress = Progress(), QStringList *warnings = nullptr);

    // The year folder's "exposition".
    static QString defaultFolder(const QString &yearFolder);
    // outFolder, or defaultFolder(yearFolder) when it is empty.
    static QString outputFolder(const QString &yearFolder, const QString &outFolder);
    // "<stem>-<year>.pdf", with the characters a file name cannot hold
    // replaced by '_'.
    static QString fileName(const QString &stem, const QString &year);
};
