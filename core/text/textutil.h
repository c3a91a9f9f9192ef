#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Text helpers shared by the whole program.

// A moment as the program's messages give it, in local time:
// "15 décembre 2026 à 14:03".
QString frenchDateTime(const QDateTime &moment);

// Removes leading and trailing spaces (U+0020) only; tabs and every other
// character stay.
QString trimBlanks(const QString &s);
// The same for a text's Windows-1252 bytes.
QByteArrayView trimBlankBytes(QByteArrayView bytes);

// Reads the leading decimal number of a text. Spaces, tabs and line feeds are
// skipped wherever they stand; then an optional sign, digits, an optional '.'
// with fraction digits and an optional exponent (E or e, optional sign,
// digits) are read. '.' is the only decimal point, so reading stops at a
// comma. A text without a leading number reads as 0. Values too large for a
// double read as infinity with their sign, except those up to
// 1.79769313486232E+308 (what number writing shows for the largest doubles),
// which read as the largest double.
double readNumber(const QString &s);
double readNumber(const char *p, qsizetype n);

// Writes a number in general decimal form with the locale's decimal
// separator: no thousands separator, no trailing zeros, integral values
// without separator, a leading minus sign for negative values, up to 15
// significant digits. Very large or very small magnitudes use an exponent
// ("1,5E+20", "1E-05"). Non-finite values are written "NaN", "Inf" and "-Inf"
// (they read back as 0).
QString writeNumber(double value, const QLocale &locale);
QString writeNumber(double value, QChar decimalSeparator);

// Number writing into ASCII with '.' as the decimal point, for callers that
// put their own separator in its place. out must hold kNumberTextRoom
// characters; returns the length written (not terminated).
constexpr qsizetype kNumberTextRoom = 32;
qsizetype writeNumberAscii(double value, char *out);

// The separator number writing uses for a locale (the first character of its
// decimal point).
QChar decimalSeparator(const QLocale &locale);

// A text as a message quotes it: a text longer than maxChars characters
// (UTF-16 units) is cut to its first maxChars and followed by "…" (never
// between the two halves of a character outside the basic plane), so that
// a cell of ten million characters named in a message keeps the message
// short.
constexpr qsizetype kShortenedChars = 60;
QString shortened(const QString &text, qsizetype maxChars = kShortenedChars);

// Pads a text on the left with spaces to n characters; a longer text is left
// unchanged.
QString alignRight(const QString &s, int n);

// True when a text, written by number writing with this decimal separator (or
// typed that way), holds a number and nothing else but surrounding blanks. The
// value is stored in *value.
bool parseDisplayedNumber(const QString &s, QChar decimalSeparator, double *value);
// The same test on Windows-1252 bytes; sepCode is the separator's byte (-1
// when the code page has none, so that no byte matches it).
bool parseDisplayedNumber(const char *p, qsizetype n, int sepCode, double *value);
