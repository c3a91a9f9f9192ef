#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <array>

// The 80-byte record of one entry, as stored in a category file.
//
//   NUMERO    0  10  text (Windows-1252, space padded)   grid column 0
//   NOM      10  28  text                                grid column 1
//   LOCALITE 38  20  text                                grid column 2
//   REGION   58   2  signed 16-bit, little-endian        grid column 4
//   PIGEON   60  12  text                                grid column 3
//   POINTS   72   8  IEEE 754 double, little-endian      grid column 5
//
// In memory the text fields always hold exactly their width in characters:
// storing a text fills it with spaces or cuts it.
struct FICHE {
    static constexpr int kSize = 80;
    static constexpr int kNumeroWidth = 10;
    static constexpr int kNomWidth = 28;
    static constexpr int kLocaliteWidth = 20;
    static constexpr int kPigeonWidth = 12;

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

// 80 bytes to a record and back. The text fields go through Windows-1252 and
// the two numbers are copied byte for byte.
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
