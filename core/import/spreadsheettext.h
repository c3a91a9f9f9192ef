#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// The text of a spreadsheet saved as CSV or tab-separated text, as
// spreadsheets and online forms export it: its encoding and its separator
// found, its records read with the quoting of RFC 4180 (a field in double
// quotes may hold the separator, line breaks and doubled quotes "").
struct SpreadsheetRecord {
    int line = 0; // the line of the file it starts on, from 1
    QStringList fields;
};

struct SpreadsheetText {
    QString encoding; // "UTF-8" or "Windows-1252"
    QChar separator;  // ';', ',' or '\t'
    QList<SpreadsheetRecord> records; // blank lines left out
};

namespace spreadsheet {

// UTF-8 with or without byte order mark when the bytes are valid UTF-8,
// otherwise Windows-1252 (every byte has a character there).
QString decode(const QByteArray &bytes, QString *encoding = nullptr);

// The separator of the head line: the one of tab, ';' and ',' found most
// often outside quotes, ';' when none is found (a single column). Ties go
// to tab, then ';'.
QChar detectSeparator(const QString &text);

// The records of a text, RFC 4180 quoting, CR LF or LF line ends.
QList<SpreadsheetRecord> parse(const QString &text, QChar separator);

// All of it: decode, detect and parse.
SpreadsheetText read(const QByteArray &bytes);

} // namespace spreadsheet
