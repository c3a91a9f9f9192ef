/*
 * Turns the raw bytes of a spreadsheet export into numbered records. The bytes are decoded first,
 * then the separator is chosen from the first line and applied to the whole text, so a different
 * separator further down is read as ordinary text. Lines are split before quotes are looked at,
 * which confines an open quote to its own line.
 */
#include "core/import/spreadsheettext.h"

#include "core/text/cp1252.h"

#include <QStringDecoder>

namespace spreadsheet {

QString decode(const QByteArray &bytes, QString *encoding)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Stateless makes a UTF-8 sequence cut off at the end count as an error, instead of being held
    // back for a next call. The assignment to a QString runs the decoding, so hasError() must be
    // asked after it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(view);
    if (!utf8.hasError()) {
        if (encoding)
            *encoding = QStringLiteral("UTF-8");
        return text;
    }
    if (encoding)
        *encoding = QStringLiteral("Windows-1252");
    return cp1252::decode(bytes.constData(), bytes.size());
}

QChar detectSeparator(const QString &text)
{
    int tabs = 0;
    int semicolons = 0;
    int commas = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break; // no field holds a line break
        if (c == QLatin1Char('"')) {
            quoted = !quoted; // a doubled quote toggles twice
        } else if (!quoted) {
            // The line "Nom, club";Ville counts one semicolon and no comma, since the comma lies
            // between quotes.
            if (c == QLatin1Char('\t'))
                ++tabs;
            else if (c == QLatin1Char(';'))
                ++semicolons;
            else if (c == QLatin1Char(','))
                ++commas;
        }
    }
    if (tabs > 0 && tabs >= semicolons && tabs >= commas)
        return QLatin1Char('\t');
    if (semicolons > 0 && semicolons >= commas)
        return QLatin1Char(';');
    if (commas > 0)
        return QLatin1Char(',');
    return QLatin1Char(';');
}

namespace {

// The fields of one line, without its line end; *blank when they are all
// empty or blank. False when a quote is left open at its end.
bool parseLine(QStringView text, QChar separator, QStringList *fields, bool *blank)
{
    QString field;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the field began with a quote
    const auto endField = [&] {
        *fields << field;
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one quote and the second is skipped: "a ""b""" gives
                // a "b". A single quote closes the quoted part.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field at the field's start; further in it is plain text, so 5" x
        // keeps its quote.
        if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else if (c == separator) {
            endField();
        } else {
            field += c;
        }
    }
    // The last field has no separator after it. "a;" therefore gives two fields, the second empty,
    // and an empty line gives one.
    endField();
    *blank = true;
    for (const QString &f : std::as_const(*fields))
        *blank = *blank && f.trimmed().isEmpty();
    return !quoted;
}

} // namespace

QList<SpreadsheetRecord> parse(const QString &text, QChar separator)
{
    QList<SpreadsheetRecord> records;
    int line = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        // Counted for blank lines too, so that the number is the one an editor shows for the file.
        ++line;
        SpreadsheetRecord record;
        record.line = line;
        bool blank = true;
        if (!parseLine(QStringView(text).sliced(at, end - at), separator, &record.fields, &blank)) {
            record.fields.clear();
            record.problem = QStringLiteral("des guillemets ouverts sur cette ligne n'y sont pas refermés (une "
                                            "case ne peut pas tenir sur plusieurs lignes).");
            records.append(record);
        } else if (!blank) {
            records.append(record);
        }
        // Past the line end: CR LF, LF or CR.
        if (end < text.size() && text.at(end) == QLatin1Char('\r') && end + 1 < text.size()
            && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        // On a last line without a line end this goes one past the size, which ends the loop; a
        // text ending in a line break gives no extra record.
        at = end + 1;
    }
    return records;
}

SpreadsheetText read(const QByteArray &bytes)
{
    SpreadsheetText out;
    const QString text = decode(bytes, &out.encoding);
    out.separator = detectSeparator(text);
    out.records = parse(text, out.separator);
    return out;
}

} // namespace spreadsheet
