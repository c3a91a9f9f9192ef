#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

// The printed ranking of a category as data: the lines of the page, top to
// bottom, each with its font size and its items. Painting it (on a printer
// or into a PDF) is the job of rankingprinter.h; this part needs no widgets.
//
// Positions are millimetres from the left edge of the printable area. The
// page is printed in one fixed-pitch font whose characters are 0.6 em wide,
// so the position of an item that follows another one is known here: the
// previous item's start plus its length in characters times the pitch.
//
// An entry's name, locality, pigeon and region each have their column, up
// to the position of the next item. A text too long for its column is not
// printed over by the next item: it is wrapped within its column onto
// continuation lines (see wrapToColumn), so an entry can take several lines.

struct PageItem {
    enum Kind {
        Text,     // prints its text from xMm
        ZoneStep  // moves the print position to the start of the next zone (xMm)
    };
    Kind kind = Text;
    QString text;            // Text items; may be empty (prints nothing)
    double xMm = 0.0;        // where the item starts (a zone step: where it lands)
    bool positioned = false; // the horizontal position was set to xMm before it;
                             // otherwise the item follows the previous one
    bool endsLine = false;   // the print position goes to the next line after it
};

struct PageLine {
    int fontSizePt = 12;
    QList<PageItem> items; // none: an empty line
    // A continuation line of the entry on the line before, of the same font
    // size: it holds the rest of the texts too long for their columns, each
    // at its column's start. It is printed on the same page as that line.
    bool continuesEntry = false;
};

// A line of texts each at its own place (millimetres from the paper's
// left edge), the last one ending the line: a row of a table.
PageLine positionedLine(const QList<std::pair<double, QString>> &cells, int fontSizePt);

struct RankingPage {
    QList<PageLine> lines; // every printed line, continuation lines included
    int entries = 0;       // entries printed (ranks 1 to entries)
};

// Width of one character of the page's font at a size: 0.6 em
// (2.54 mm at 12 points, 2.963 mm at 14 points).
double characterWidthMm(int fontSizePt);

// Width of a print zone: 14 character widths of the font in force.
double zoneWidthMm(int fontSizePt);

// Cuts off the part of a text that fits in a column starting at startMm
// and ending at nextMm (where the next item starts), for a font whose
// characters are pitchMm wide; the rest is left in text (empty when all of
// it fits). n characters fit when startMm + n * pitchMm <= nextMm: the
// right edge of the last one is at or before the next item's start.
//
// A text that does not fit whole is broken at the last blank that leaves
// the part before it fitting (the blanks at the break are printed on
// neither side); without such a blank it is cut after the last character
// that fits, never between the two halves of a surrogate pair nor before a
// combining mark. At least one character is taken even when none fits, so
// that wrapping always ends.
QString wrapToColumn(QString &text, double startMm, double nextMm, double pitchMm);

// Lays out the ranking of a grid that is already sorted by points, highest
// first.
//   caption           the entry window's caption, printed after "CLASSEMENT "
//   rows              the grid's row count, header row 0 included; data rows
//                     are 1 to rows - 1
//   textMatrix        the text of a cell (row, column); columns 1 to 5 are
//                     read: name, locality, pigeon, region, points
//
// One entry per data row: rank, name, locality, pigeon, region and points on
// one line, then a continuation line for as long as the name, locality,
// pigeon or region still has a rest that did not fit in its column; the
// points end the line and are never wrapped.
//
// The listing ends at the first row stored with zero points: its points
// text, read as "Menu" stores it (pointsValue), is 0 — empty, blank, zero,
// or a text without a number. Texts are printed as they stand ("12.5" typed
// with the keypad's point prints as typed and ranks as 12,5).
//
// marked, when given, tells the rows whose rank is followed by a '*' (the
// palmarès' prize winners) in the blank after it.
RankingPage layoutRankingPage(const QString &caption, int rows,
                              const std::function<QString(int row, int col)> &textMatrix,
                              const std::function<bool(int row)> &marked = {});

// The stop test on one points text: true when the listing ends at it.
bool endsListing(const QString &pointsText);

// An empty line of a font size (the space a line of that size takes).
PageLine emptyPageLine(int fontSizePt);
// A page's title as the printout's stands: an empty 14-point line, then the
// title after a zone step.
void appendPageTitle(QList<PageLine> &lines, const QString &title);
