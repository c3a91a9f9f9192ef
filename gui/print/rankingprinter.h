#pragma once

#include "core/print/pagelayout.h"
#include "core/print/pagepainter.h" // rankingFont

#include <QChar>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// Where the printed ranking goes. The program uses the system's default
// printer; tests install a replacement that hands out a PDF printer, or none
// at all, to reach the path taken when no printer is installed.
class PrinterTarget {
public:
    virtual ~PrinterTarget() = default;

    // A printer for one document, or nullptr when the system has no default
    // printer. The default builds QPrinter(QPrinter::HighResolution) on the
    // system's default printer.
    virtual std::unique_ptr<QPrinter> createPrinter();

    static PrinterTarget &instance();
    // Installs a replacement (not owned); nullptr restores the default.
    static void setInstance(PrinterTarget *target);
};

// Paints the page on a printer that has not been started yet: portrait,
// positions from the edge of the printable area, the fixed-pitch bold font,
// lines that no longer fit continuing on the next page. An entry's
// continuation lines (PageLine::continuesEntry) are kept on the page of its
// first line: when they do not all fit there, the whole entry starts the
// next page (unless it is taller than a page). Returns false when
// the printer cannot be started or does not take the document; on a CUPS
// queue, unless libcups reports the job that Qt submits as taken.
bool paintRankingPage(QPrinter &printer, const RankingPage &page);

// The file name the ranking gets when it is written as a PDF: "CLASSEMENT "
// followed by the caption and ".pdf", with the characters that a file name
// cannot hold replaced by '_'.
QString rankingPdfFileName(const QString &caption);

// Prints a laid-out ranking page (see layoutRankingPage). It goes to the
// default printer without any dialog, and nothing is shown when it has been
// sent. When there is no printer, or the printer does not take the document,
// the same page is written as a PDF named after the caption into yearFolder
// (every write checked: a complete new file replaces an earlier one, or the
// earlier one stays as it was) and a message tells the user where; a
// message also tells when even that fails, and why.
void printRanking(QWidget *parent, const RankingPage &page, const QString &caption,
                  const QString &yearFolder);
