#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// The text of a spreadsheet saved as CSV or tab-separated text, as
// spreadsheets and online forms export it: its encoding and its separator
// found, its records read with the quoting of RFC 4180 (a field in double
// quotes may hold the separator and doubled quotes ""), one record a line.
// A field can hold no line break, as no field of a record can: a quote
// left open at the end of its line makes that line a record that cannot be
// read (problem says why), and reading goes on at the next line, so that
// one stray quote never swallows the lines after it.
struct SpreadsheetRecord {
    int line = 0; // the line of the file, from 1
    QStringList fields;
    QString problem; // French, when the line cannot be read (fields then empty)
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

// The separator of the head line (the first line): the one of tab, ';' and
// ',' found most often outside quotes, ';' when none is found (a single column). Ties go
// to tab, then ';'.
QChar detectSeparator(const QString &text);

// The records of a text, one a line (CR LF, LF or CR line ends), RFC 4180
// quoting within the line; blank lines left out.
QList<SpreadsheetRecord> parse(const QString &text, QChar separator);

// All of it: decode, detect and parse.
SpreadsheetText read(const QByteArray &bytes);

} // namespace spreadsheet
