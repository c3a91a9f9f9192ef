#pragma once

#include "core/data/fiche.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <array>
#include <vector>

// One data row of the grid, in one of two forms:
//
// - a loaded row is the 80-byte record it was read from, left in the buffer
//   the whole file was read into (shared by all the rows of that file, never
//   copied): its cell texts are made from the record when asked for;
// - a row that has been edited, or was added blank, keeps its six cell texts
//   back to back in one Windows-1252 buffer of its own.
//
// Either way the row shows and stores the same texts: a loaded row's cells
// are the record's cell texts (the four texts after blank trimming, region
// and points in number writing), exactly what it would hold had they been
// typed. The first change to a cell turns a loaded row into a row of its own.
class GridRow {
public:
    static constexpr int kCells = Column::Count;
    // Room for the text of a number cell of a loaded row.
    using NumberBuffer = std::array<char, 48>;

    QString cell(int c) const;
    // Sets a cell's text. The four text cells hold at most their field's
    // width (textWidth): a longer text is cut, so that what the grid shows
    // is what is stored.
    void setCell(int c, const QString &text);
    // Typing: appends one Windows-1252 byte to a cell, or takes its last
    // byte off (nothing when the cell is empty). A text cell already as long
    // as it takes while typed (typingWidth: its field, 24 for the pigeon)
    // takes no more: false, nothing appended. A pigeon longer than its
    // field is stored cut, unless the entry window fits it first.
    bool appendByte(int c, char byte);
    void chopByte(int c);
    // The cell's length in characters (one byte each).
    qsizetype cellSize(int c) const;

    bool isEmpty(int c) const;
    // True when the cell holds nothing but spaces (or nothing).
    bool isBlank(int c) const;

    // The cell's bytes in Windows-1252 (not terminated). They stay valid
    // while the row and buf are left unchanged.
    QByteArrayView cellBytes(int c, NumberBuffer &buf) const;

    // The cell texts of a record (80 bytes, copied): the four texts after
    // blank trimming, region and points in number writing.
    void assignFromRecord(const char *record, QChar decimalSeparator);

    // A row of its own holding six cells' Windows-1252 bytes as they are.
    static GridRow fromCells(const std::array<QByteArrayView, kCells> &cells);

    // One loaded row per whole record of records, which the rows share.
    static std::vector<GridRow> fromRecords(const QByteArray &records, QChar decimalSeparator,
                                            size_t blankRowsAfter);

    // The points a cell's text is stored as: blank trimming, an empty text
    // counts as 0, every ',' becomes '.', then number reading (for a loaded
    // row whose number needs no text, the record's own value).
    double storedPoints(int c) const;

    // The record of the row's cell texts (80 bytes). Returns false, writing
    // nothing, when the region reads outside -32768..32767.
    bool toRecord(char *record) const;

    // For a loaded row: the record (80 bytes); nullptr for a row of its own.
    const char *record() const { return m_loaded ? m_bytes.constData() + m_at : nullptr; }
    // For a loaded row: the buffer its record lies in (a handle on it, no
    // copy), and where in it; an empty array for a row of its own.
    QByteArray loadedBuffer() const { return m_loaded ? m_bytes : QByteArray(); }
    qsizetype recordOffset() const { return m_loaded ? qsizetype(m_at) : -1; }
    // For a loaded row: the value the text of number cell col (4 region,
    // 5 points) reads back as, when that is the record's own value (the text
    // shows all its digits), so that it needs no text made and read. False
    // for a row of its own and for points whose text rounds them.
    bool exactNumber(int col, double *value) const;
    // The decimal separator a loaded row writes its numbers with.
    QChar decimalSeparator() const { return QChar(m_sep); }

private:
    // A row of its own: m_bytes is empty (six empty cells) or holds the end
    // offsets of the six cells (relative to the first text byte) followed by
    // the texts.
    static constexpr qsizetype kHeader = kCells * sizeof(quint32);
    quint32 endOf(int c) const;
    qsizetype startOf(int c) const { return c == 0 ? 0 : endOf(c - 1); }
    void makeOwn();
    // Replaces len bytes of cell c from byte at on by bytes.
    void replaceInCell(int c, qsizetype at, qsizetype len, QByteArrayView bytes);

    QByteArray m_bytes;
    quint32 m_at = 0;     // loaded row: offset of the record in m_bytes
    char16_t m_sep = 0;   // loaded row: decimal separator
    bool m_loaded = false;
};
