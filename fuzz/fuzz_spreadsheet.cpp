// The import's spreadsheet text over arbitrary bytes, and the checks of its
// heads and cells that need no year folder.
//
// Every line of the text (CR LF, LF or CR ends, counted here on their own)
// is a record read, a record named with its problem (fields then empty), or
// blank: left out only when nothing but blanks, separators and quotes stand
// on it. Records come in line order, no field holds a line break, and a
// record read, written back with RFC 4180 quoting, reads as the same
// fields. The separator is the head line's, the encoding UTF-8 exactly when
// the bytes are. The heads map each field to one column at most.

#include "fuzzcheck.h"

#include "core/data/categorynames.h"
#include "core/import/importcolumns.h"
#include "core/import/importmapping.h"
#include "core/import/spreadsheettext.h"

#include <QStringDecoder>

#include <cstdint>

namespace {

// The lines of a text, their ends as the reader knows them.
QStringList linesOf(const QString &text)
{
    QStringList lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        lines << text.mid(at, end - at);
        if (end + 1 < text.size() && text.at(end) == QLatin1Char('\r') && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        at = end + 1;
    }
    return lines;
}

QString quoted(const QStringList &fields, QChar separator)
{
    QStringList out;
    for (QString f : fields)
        out << QLatin1Char('"') + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return out.join(separator);
}

void checkRecords(const QString &text, QChar separator)
{
    const QList<SpreadsheetRecord> records = spreadsheet::parse(text, separator);
    const QStringList lines = linesOf(text);
    qsizetype next = 0; // the next record not yet matched to its line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int line = int(i) + 1;
        const QString &shown = lines.at(i);
        if (next < records.size() && records.at(next).line == line) {
            const SpreadsheetRecord &r = records.at(next++);
            if (r.problem.isEmpty()) {
                FUZZ_CHECK_TEXT(!r.fields.isEmpty(), shown, QString());
                bool blank = true;
                for (const QString &f : r.fields) {
                    FUZZ_CHECK_TEXT(!f.contains(QLatin1Char('\n')) && !f.contains(QLatin1Char('\r')), shown, f);
                    blank = blank && f.trimmed().isEmpty();
                }
                FUZZ_CHECK_TEXT(!blank, shown, QString());
                FUZZ_CHECK_TEXT(r.fields.size() <= shown.count(separator) + 1, shown, QString());
                // Written back quoted, the same fields.
                const QList<SpreadsheetRecord> again = spreadsheet::parse(quoted(r.fields, separator), separator);
                FUZZ_CHECK_TEXT(again.size() == 1 && again.first().problem.isEmpty()
                                    && again.first().fields == r.fields,
                                shown, quoted(r.fields, separator));
            } else {
                FUZZ_CHECK_TEXT(r.fields.isEmpty(), shown, r.problem);
                FUZZ_CHECK_TEXT(shown.contains(QLatin1Char('"')), shown, r.problem);
            }
        } else {
            // Left out: a blank line.
            for (QChar c : shown)
                FUZZ_CHECK_TEXT(c.isSpace() || c == separator || c == QLatin1Char('"'), shown, QString(c));
        }
    }
    // Every record belongs to a line of the text, in order.
    FUZZ_CHECK_TEXT(next == records.size(), text, QString::number(records.size() - next));
}

void checkHeads(const QStringList &heads)
{
    const QList<int> columns = importcolumns::mapHeads(heads);
    FUZZ_CHECK(columns.size() == importcolumns::FieldCount);
    for (int f = 0; f < importcolumns::FieldCount; ++f) {
        const int c = columns.at(f);
        FUZZ_CHECK(c >= -1 && c < heads.size());
        for (int g = 0; g < f; ++g)
            FUZZ_CHECK(c < 0 || columns.at(g) != c);
    }
    const ImportMapping mapping = ImportMapping::fromHeads(heads);
    FUZZ_CHECK(mapping.columnCount() >= heads.size());
    FUZZ_CHECK(mapping.columns() == columns);
    (void)mapping.problem(heads);
    for (const QString &cell : heads) {
        const int category = importcolumns::categoryOf(cell);
        FUZZ_CHECK_TEXT(category >= -1 && category < categories::kCount, cell, QString::number(category));
        FUZZ_CHECK(importcolumns::headKey(importcolumns::headKey(cell)) == importcolumns::headKey(cell));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16384)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const SpreadsheetText sheet = spreadsheet::read(bytes);

    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(body);
    const bool isUtf8 = !utf8.hasError();
    FUZZ_CHECK(sheet.encoding == QLatin1String(isUtf8 ? "UTF-8" : "Windows-1252"));
    const QString text = spreadsheet::decode(bytes);
    FUZZ_CHECK(!isUtf8 || text == asUtf8);
    FUZZ_CHECK(isUtf8 || text.size() == bytes.size());
    FUZZ_CHECK(sheet.separator == spreadsheet::detectSeparator(text));
    FUZZ_CHECK(sheet.separator == QLatin1Char(';') || sheet.separator == QLatin1Char(',')
               || sheet.separator == QLatin1Char('\t'));
    FUZZ_CHECK(sheet.records.size() == spreadsheet::parse(text, sheet.separator).size());

    checkRecords(text, sheet.separator);
    for (QChar other : {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')}) {
        if (other != sheet.separator)
            checkRecords(text, other);
    }
    if (!sheet.records.isEmpty() && sheet.records.first().problem.isEmpty())
        checkHeads(sheet.records.first().fields);
    return 0;
}
