#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <array>

// The grid's columns, in the order the entry window shows them. The record
// keeps the region ahead of the pigeon; kFields maps each column to its field.
namespace Column {
enum : int { Numero = 0, Nom = 1, Localite = 2, Pigeon = 3, Region = 4, Points = 5, Count = 6 };
}

// One field of the 80-byte record: where it lies and how it is stored.
struct RecordField {
    enum Kind : unsigned char {
        Text,   // Windows-1252, filled with spaces on the right, cut when longer
        Int16,  // signed 16-bit, little-endian
        Double  // IEEE 754 double, little-endian
    };
    int offset;
    int width;
    Kind kind;
};

// The record layout, indexed by grid column: the one place that knows it.
//
//   column    field     offset  width
//   Numero    NUMERO      0      10   text
//   Nom       NOM        10      28   text
//   Localite  LOCALITE   38      20   text
//   Pigeon    PIGEON     60      12   text
//   Region    REGION     58       2   signed 16-bit
//   Points    POINTS     72       8   double
inline constexpr RecordField kFields[Column::Count] = {
    {0, 10, RecordField::Text},  {10, 28, RecordField::Text}, {38, 20, RecordField::Text},
    {60, 12, RecordField::Text}, {58, 2, RecordField::Int16}, {72, 8, RecordField::Double},
};

// The width of a column's text in the record, or -1 for the two numbers,
// whose texts are not stored as typed.
constexpr int textWidth(int column)
{
    return column >= 0 && column < Column::Count && kFields[column].kind == RecordField::Text
        ? kFields[column].width
        : -1;
}

// How many characters a cell takes while it is typed: its field's width,
// but for the pigeon, whose ring may be typed in full (up to 24
// characters) and is fitted to the field's 12 when the cell is left.
inline constexpr int kPigeonTypingWidth = 24;
constexpr int typingWidth(int column)
{
    return column == Column::Pigeon ? kPigeonTypingWidth : textWidth(column);
}

// Format: docs/formats.md#the-category-record
// The 80-byte record of one entry, as stored in a category file (see
// kFields). In memory the text fields always hold exactly their width in
// characters: storing a text fills it with spaces or cuts it.
struct FICHE {
    static constexpr int kSize = 80;
    static constexpr int kNumeroWidth = kFields[Column::Numero].width;
    static constexpr int kNomWidth = kFields[Column::Nom].width;
    static constexpr int kLocaliteWidth = kFields[Column::Localite].width;
    static constexpr int kPigeonWidth = kFields[Column::Pigeon].width;

    QString NUMERO = QString(kNumeroWidth, QLatin1Char(' '));
    QString NOM = QString(kNomWidth, QLatin1Char(' '));
    QString LOCALITE = QString(kLocaliteWidth, QLatin1Char(' '));
    qint16 REGION = 0;
    QString PIGEON = QString(kPigeonWidth, QLatin1Char(' '));
    double POINTS = 0.0;
};

// The six cell texts of a grid row: card number, name, locality, pigeon,
// region, points.
using RowCells = std::array<QString, 6>;

// Fits a text to a field width: cut to its first characters or filled with
// spaces on the right.
QString fitText(const QString &text, int width);

// The reference conversions, written plainly field by field: 80 bytes to a
// record and back (the text fields through Windows-1252, the two numbers
// byte for byte), a record to its cell texts and cell texts to a record.
// The program itself loads and stores through GridRow, which works on the
// record bytes directly; fuzz_records and tst_loadedrows hold that fast path
// to these.
FICHE decodeFiche(const char *bytes);
void encodeFiche(const FICHE &fiche, char *out);

// Record to cell texts: the four texts after blank trimming, the region and
// the points in number writing with the given decimal separator.
RowCells recordToCells(const FICHE &fiche, QChar decimalSeparator);

// Cell texts to record. Returns false, leaving *out unspecified, when the
// region text reads as a number outside -32768..32767 (which the record
// cannot hold).
bool cellsToRecord(const RowCells &cells, FICHE *out);

// The region a text gives: number reading rounded half to even. Non-finite
// readings come back as they are.
double regionValue(const QString &text);

// The points a text gives: blank trimming, empty counts as "0", every ","
// becomes "." and then number reading.
double pointsValue(const QString &text);
