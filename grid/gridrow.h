#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <array>

// One data row of the grid: six cell texts kept back to back in one
// Windows-1252 buffer. The grid only ever holds texts the category file can
// store, and a row costs one allocation instead of six.
class GridRow {
public:
    static constexpr int kCells = 6;

    QString cell(int c) const;
    void setCell(int c, const QString &text);

    qsizetype cellSize(int c) const { return end(c) - start(c); }
    bool isEmpty(int c) const { return cellSize(c) == 0; }
    // True when the cell holds nothing but spaces (or nothing).
    bool isBlank(int c) const;
    // The cell's bytes in Windows-1252 (not terminated).
    const char *cellBytes(int c) const { return m_bytes.constData() + start(c); }

    // The cell texts of a record (80 bytes): the four texts after blank
    // trimming, region and points in number writing.
    void assignFromRecord(const char *record, QChar decimalSeparator);

    // The record of the row's cell texts (80 bytes). Returns false, writing
    // nothing, when the region reads outside -32768..32767.
    bool toRecord(char *record) const;

private:
    qsizetype start(int c) const { return c == 0 ? 0 : m_end[c - 1]; }
    qsizetype end(int c) const { return m_end[c]; }

    QByteArray m_bytes;
    std::array<quint32, kCells> m_end{};
};
