#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <functional>

// The printed ranking of a category as data: the lines of the page, top to
// bottom, each with its font size and its items. Painting it (on a printer
// or into a PDF) is the job of rankingprinter.h; this part needs no widgets.
//
// Positions are millimetres from the left edge of the printable area. The
// page is printed in one fixed-pitch font whose characters are 0.6 em wide,
// so the position of an item that follows another one is known here: the
// previous item's start plus its length in characters times the pitch.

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
};

struct RankingPage {
    QList<PageLine> lines;
    int entries = 0; // entry lines (ranks 1 to entries)
};

// Width of one character of the page's font at a size: 0.6 em
// (2.54 mm at 12 points, 2.963 mm at 14 points).
double characterWidthMm(int fontSizePt);

// Width of a print zone: 14 character widths of the font in force.
double zoneWidthMm(int fontSizePt);

// Lays out the ranking of a grid that is already sorted by points, highest
// first.
//   caption           the entry window's caption, printed after "CLASSEMENT "
//   rows              the grid's row count, header row 0 included; data rows
//                     are 1 to rows - 1
//   textMatrix        the text of a cell (row, column); columns 1 to 5 are
//                     read: name, locality, pigeon, region, points
//   decimalSeparator  the separator number writing puts in the points texts
//
// The listing ends at the first row stored with zero points: its points
// text, read as "Menu" stores it (pointsValue), is 0 — empty, blank, zero,
// or a text without a number. Texts are printed as they stand ("12.5" typed
// with the keypad's point prints as typed and ranks as 12,5).
RankingPage layoutRankingPage(const QString &caption, int rows,
                              const std::function<QString(int row, int col)> &textMatrix,
                              QChar decimalSeparator);

// The stop test on one points text: true when the listing ends at it.
bool endsListing(const QString &pointsText);
