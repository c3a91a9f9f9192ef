#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The palmarès of a year: every category's ranking, the exhibitors' ranking
// and the best pigeons, as a PDF, a spreadsheet (CSV) and a web page, in one
// step. Both the start window's "Palmarès" and the command line
// "mervandes --palmares" call Palmares::write.
//
// It only reads the category files (see palmaresreader.h) and writes three
// files into the output folder, each atomically (a complete new file
// replaces the previous one, or the previous one stays):
//   palmares-<year>.pdf, palmares-<year>.csv, palmares-<year>.html
struct PalmaresResult {
    QString folder;        // where the files go (native separators)
    QStringList written;   // paths of the files written (native separators)
    QStringList errors;    // French messages: what could not be done
    QStringList unreadable; // French messages naming the category files not read
    QStringList holders;   // French lines: categories held open, by whom
    QStringList checks;    // French lines of "À vérifier"
    int categories = 0;    // categories holding entries
    int entries = 0;       // published entries

    // Everything was written: the three files, every category file read.
    bool complete() const { return errors.isEmpty() && unreadable.isEmpty() && written.size() == 3; }
};

class Palmares {
public:
    // Steps of the work, for a progress display: called with the step done
    // and the number of steps; returns nothing and cannot stop the work.
    using Progress = std::function<void(int done, int total)>;

    // The palmarès of year from the category files in yearFolder, into
    // outFolder (created when missing); an empty outFolder means the year
    // folder's "palmares". A year folder that does not exist is an error
    // and nothing is written.
    static PalmaresResult write(const QString &year, const QString &yearFolder,
                                const QString &outFolder = QString(),
                                const Progress &progress = Progress());

    // "palmares-<year>.<extension>", with the characters a file name cannot
    // hold replaced by '_'.
    static QString fileName(const QString &year, const QString &extension);
};
