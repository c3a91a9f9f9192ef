/*
 * Turns the ranked entries into semicolon-separated text, sent to the device through a Utf8Sink.
 * writeCsv does the work: the byte order mark and the header line first, then the categories in
 * their order, each one's entries down to the first without a place. csv runs the same writer into
 * a memory buffer. The append helpers put a text out as it stands when it can be, and call
 * csvField or csvTextField when quotes or an apostrophe are needed, so the tests of both pairs
 * have to agree.
 */
#include "core/palmares/palmarescsv.h"

#include "core/palmares/utf8sink.h"

#include <QBuffer>
#include <QStringList>

#include <charconv>

namespace {

// The same test as in csvField; a change to one must go into both. An empty text needs no quotes.
bool csvNeedsQuotes(QStringView text)
{
    for (QChar c : text) {
        if (c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r'))
            return true;
    }
    return text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
}

// Appends a field as csvField writes it, copying nothing when it needs no
// quotes (most fields).
void appendCsvField(palmares::Utf8Sink &out, const QString &text)
{
    if (csvNeedsQuotes(text))
        out << palmares::csvField(text);
    else
        out << QStringView(text);
}

// Appends a text field as csvTextField writes it.
void appendCsvTextField(palmares::Utf8Sink &out, const QString &text)
{
    if (!text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front()))
        out << palmares::csvTextField(text);
    else
        appendCsvField(out, text);
}

} // namespace

namespace palmares {

QString csvField(const QString &text)
{
    const bool quote = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
        || text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    if (!quote)
        return text;
    QString quoted = text;
    // The inner quotes are doubled before the outer ones are added, or those would be doubled too:
    // a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvTextField(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // The apostrophe goes in before the quoting and so ends up inside the quotes: =A;B becomes
    // "'=A;B".
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        return csvField(QLatin1Char('\'') + text);
    return csvField(text);
}

bool writeCsv(QIODevice &device, const PalmaresData &data)
{
    // Written straight to the device before the sink is used, so that it stands ahead of
    // everything else.
    if (device.write("\xEF\xBB\xBF", 3) != 3)
        return false;
    Utf8Sink out(device);
    const QLatin1String eol("\r\n");
    // With a share of prize winners set, a last column tells them.
    const bool prizes = data.show.prizePercent > 0;
    out << QStringLiteral("Année;Index;Catégorie;Place;Numéro;Nom;Localité;Pigeon;Région;Points");
    if (prizes)
        out << QStringLiteral(";Primé");
    out << eol;
    const QString year = csvField(data.year);
    for (const PalmaresCategory &cat : data.categories) {
        const QString head = year + QLatin1Char(';') + QString::number(cat.index)
            + QLatin1Char(';') + csvField(cat.name) + QLatin1Char(';');
        for (const PalmaresEntry &e : cat.entries) {
            if (e.place == 0)
                break; // the printout's listing ends here
            out << QStringView(head);
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, e.place).ptr;
            // to_chars writes no ending null, so the length comes from the pointer it returns.
            out << QLatin1String(digits, end - digits);
            for (int col : {Column::Numero, Column::Nom, Column::Localite, Column::Pigeon}) {
                out << QLatin1Char(';');
                appendCsvTextField(out, e.cells[col]);
            }
            for (int col : {Column::Region, Column::Points}) {
                out << QLatin1Char(';');
                appendCsvField(out, e.cells[col]);
            }
            // An entry without a prize still gets its separator, so that the line has as many
            // fields as the header.
            if (prizes)
                out << (e.prize ? QLatin1String(";oui") : QLatin1String(";"));
            out << eol;
            out.mark();
        }
    }
    return out.flush();
}

QByteArray csv(const PalmaresData &data)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeCsv(buffer, data);
    return buffer.data();
}

} // namespace palmares
