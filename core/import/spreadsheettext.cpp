/*
 * Turns the bytes of an exported table into records. read() decodes them, picks the separator from
 * the head line, then splits the whole text with it, so a wrong guess at the head affects every
 * record. Nothing is kept between calls.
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
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() has a meaning only after
    // it. Being stateless, the decoder counts a sequence cut off at the end as an error instead of
    // waiting for more bytes.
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
        if (c == QLatin1Char('"')) {
            quoted = !quoted; // a doubled quote toggles twice
        } else if (!quoted) {
            // A line break inside quotes belongs to a head cell; only one outside them ends the
            // count.
            if (c == QLatin1Char('\n'))
                break;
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

QList<SpreadsheetRecord> parse(const QString &text, QChar separator)
{
    QList<SpreadsheetRecord> records;
    SpreadsheetRecord record;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the field began with a quote
    bool any = false;        // the record has content
    int line = 1;
    record.line = 1;
    const auto endField = [&] {
        record.fields << field;
        field.clear();
        wasQuoted = false;
    };
    // The caller advances line first, so that the next record gets its own starting line. A record
    // such as ";;" has content but only blank fields, and is dropped.
    const auto endRecord = [&] {
        endField();
        bool blank = true;
        for (const QString &f : record.fields)
            blank = blank && f.trimmed().isEmpty();
        if (any && !blank)
            records.append(record);
        record = SpreadsheetRecord();
        record.line = line;
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Counted inside quotes too, otherwise the records after a multi-line cell would
                // carry line numbers that are too low.
                if (c == QLatin1Char('\n'))
                    ++line;
                // The CR of a CR LF is dropped, which leaves one LF in the cell; a lone CR is
                // kept.
                if (!(c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')))
                    field += c;
            }
            continue;
        }
        // A quote opens a quoted field only at its start: in 5" the quote stays as text.
        if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            any = true;
        } else if (c == separator) {
            endField();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++line;
            endRecord();
        } else {
            field += c;
            any = true;
        }
    }
    // Closes a last record that has no line end. After a final line end nothing is pending, so no
    // empty record is added.
    if (any || !field.isEmpty())
        endRecord();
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
