/*
 * Writes the web page from top to bottom into a Utf8Sink: head and styles, title and show lines,
 * one section per category with entries, then a last section with the exhibitors' ranking and the
 * best pigeons. writeHtml sets that order; cell and head escape the text they are given, while
 * whatever is put out directly must be markup or already escaped. Heads and rows are written by
 * separate statements, so a column added, moved or made conditional in one must be changed in the
 * other. html runs the same writer into a memory buffer.
 */
#include "core/palmares/palmareshtml.h"

#include "core/palmares/utf8sink.h"
#include "core/text/textutil.h"

#include <QBuffer>

#include <algorithm>
#include <charconv>

namespace {

// On paper the sideways scrolling is turned off, since what overflows could not be reached, each
// section begins a page and a row is kept whole. The class n, which cell and head set for numbers,
// is the one aligned right here.
const char *const kStyle = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; margin: 0 auto;
       max-width: 60em; padding: 0.5em; color: #000; background: #fff; }
h1 { font-size: 1.6em; text-align: center; }
h2 { font-size: 1.2em; margin-top: 1.5em; }
.table { overflow-x: auto; margin: 1em 0; }
table { border-collapse: collapse; width: 100%; }
caption { font-weight: bold; text-align: left; padding: 0.3em 0; }
th, td { border: 1px solid #888; padding: 0.2em 0.4em; text-align: left; vertical-align: top; }
th { background: #eee; }
td.n, th.n { text-align: right; white-space: nowrap; }
@media print {
  body { max-width: none; padding: 0; }
  .table { overflow: visible; }
  section { break-before: page; }
  tr { break-inside: avoid; }
}
)";

// True for the five markup characters and for the control characters, 0x00 to 0x1F and 0x7F to
// 0x9F. Tab and line feed are among them, so a line break inside a text comes out as U+FFFD. Every
// character that htmlEscape changes must be covered here, because both it and appendEscaped let
// the others through without a second look.
bool htmlSpecial(QChar c)
{
    return c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>')
        || c == QLatin1Char('"') || c == QLatin1Char('\'') || c.unicode() < 0x20
        || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
}

// Appends text escaped for HTML: the runs without special characters as
// they stand.
void appendEscaped(palmares::Utf8Sink &out, QStringView text)
{
    // Start of the run not yet written. For "a&b", the turn at i = 1 writes "a", then the entity,
    // and sets from to 2; the "b" goes out after the loop.
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!htmlSpecial(text[i]))
            continue;
        if (i > from)
            out << text.sliced(from, i - from);
        out << palmares::htmlEscape(QString(text[i]));
        from = i + 1;
    }
    // from is still 0 only when no special character was met, as the first one sets it to 1 or
    // more. When the last character was special, from equals the size and nothing is left to
    // write.
    if (from == 0)
        out << text;
    else if (from < text.size())
        out << text.sliced(from);
}

void cell(palmares::Utf8Sink &out, QStringView text, bool number = false)
{
    out << (number ? QLatin1String("<td class=\"n\">") : QLatin1String("<td>"));
    appendEscaped(out, text);
    out << QLatin1String("</td>");
}

// A whole number in a cell, right-aligned.
// after: a text that follows the number in its cell.
void appendNumberCell(palmares::Utf8Sink &out, int value, const QString &after = QString())
{
    char digits[16];
    // An int of 32 bits takes 11 characters at most with its sign, so 16 are enough and the error
    // code need not be looked at.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out << QLatin1String("<td class=\"n\">") << QLatin1String(digits, end - digits);
    // Goes out without escaping because it may carry markup, as the prize mention does; a typed
    // text must not be passed here.
    if (!after.isEmpty())
        out << after;
    out << QLatin1String("</td>");
}

// number should be the same as for the cells of the column, so that the head lines up with its
// figures.
void head(palmares::Utf8Sink &out, const QString &text, bool number = false)
{
    out << (number ? QLatin1String("<th scope=\"col\" class=\"n\">")
                   : QLatin1String("<th scope=\"col\">"));
    appendEscaped(out, text);
    out << QLatin1String("</th>");
}

QString placeText(int place, bool exAequo)
{
    // No place gives an empty text rather than a 0; a shared second place gives "2 ex aequo".
    if (place == 0)
        return QString();
    return exAequo ? QStringLiteral("%1 ex aequo").arg(place) : QString::number(place);
}

} // namespace

namespace palmares {

QString htmlEscape(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), htmlSpecial))
        return text; // most texts: shared, not copied
    QString out;
    // A starting size only: each entity is longer than the character it replaces, and the string
    // grows as needed.
    out.reserve(text.size());
    // Goes by UTF-16 units. The halves of a surrogate pair are not control characters, so both
    // pass and the pair stays whole.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default:
            // Control characters have no place in an HTML document.
            if (c.category() == QChar::Other_Control)
                out += QChar(0xFFFD);
            else
                out += c;
        }
    }
    return out;
}

bool writeHtml(QIODevice &device, const PalmaresData &data, const QList<ExhibitorLine> &exhibitors,
               const QList<FamilyBest> &best)
{
    // Escaped once here, because the title goes out twice as it stands, in the head and as the
    // main heading.
    const QString title = QStringLiteral("Palmarès %1").arg(htmlEscape(data.year));
    Utf8Sink out(device);
    out << QStringLiteral("<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<title>");
    out << title;
    out << QStringLiteral("</title>\n<style>");
    // Put in as it stands: browsers do not decode entities inside a style element, so escaping the
    // quotes around the font names would break the rules.
    out << QString::fromUtf8(kStyle);
    out << QStringLiteral("</style>\n</head>\n<body>\n<h1>");
    out << title;
    out << QStringLiteral("</h1>\n");
    // The show's name, place and dates (exposition.ini).
    for (const QString &line : data.show.headingLines()) {
        out << QStringLiteral("<p class=\"show\">");
        appendEscaped(out, line);
        out << QStringLiteral("</p>\n");
    }
    // Decides the explaining sentence, the extra column of the exhibitors' table, its cells and
    // the width of its empty row; these have to change together.
    const bool prizes = data.show.prizePercent > 0;
    if (prizes) {
        // Only %1 is a marker for arg; the percent sign after it is followed by a blank and stays
        // in the sentence.
        out << QStringLiteral("<p>Les pigeons primés (les %1 % premiers classés de chaque catégorie, "
                              "ex aequo compris) portent la mention « primé » après leur place.</p>\n")
                   .arg(data.show.prizePercent);
    }

    for (const PalmaresCategory &cat : data.categories) {
        if (cat.entries.isEmpty())
            continue;
        out << QStringLiteral("<section>\n<div class=\"table\">\n<table>\n<caption>CLASSEMENT ");
        appendEscaped(out, cat.name);
        out << QStringLiteral("</caption>\n<thead><tr>");
        head(out, QStringLiteral("Place"), true);
        head(out, QStringLiteral("NOM et Prénom"));
        head(out, QStringLiteral("Localité"));
        head(out, QStringLiteral("Pigeon"));
        head(out, QStringLiteral("Région"), true);
        head(out, QStringLiteral("Points"), true);
        out << QStringLiteral("</tr></thead>\n<tbody>\n");
        // The first entry without a place ends the table. A category whose first entry already has
        // none keeps its caption and column heads, with no rows under them.
        for (const PalmaresEntry &e : cat.entries) {
            if (e.place == 0)
                break;
            out << QLatin1String("<tr>");
            // The mention shares the place's cell, so a category's table has six columns with or
            // without prizes.
            appendNumberCell(out, e.place, e.prize ? QStringLiteral(" <strong>primé</strong>") : QString());
            cell(out, e.cells[Column::Nom]);
            cell(out, e.cells[Column::Localite]);
            cell(out, e.cells[Column::Pigeon]);
            cell(out, e.cells[Column::Region], true);
            cell(out, e.cells[Column::Points], true);
            out << QLatin1String("</tr>\n");
            out.mark();
        }
        out << QStringLiteral("</tbody>\n</table>\n</div>\n</section>\n");
    }

    out << QStringLiteral("<section>\n<h2>Classement des amateurs</h2>\n<div class=\"table\">\n"
                          "<table>\n<caption>Classement des amateurs ");
    out << htmlEscape(data.year);
    const QString rule = exhibitorRule(data.show.bestCount);
    // No rule means that all pigeons count, and the caption then ends with the year.
    if (!rule.isEmpty())
        out << QStringLiteral(", ") << rule;
    out << QStringLiteral("</caption>\n<thead><tr>");
    head(out, QStringLiteral("Place"), true);
    head(out, QStringLiteral("NOM et Prénom"));
    head(out, QStringLiteral("Localité"));
    if (prizes)
        head(out, QStringLiteral("Pigeons primés"), true);
    head(out, QStringLiteral("Pigeons engagés"), true);
    head(out, QStringLiteral("Pigeons classés"), true);
    head(out, QStringLiteral("Points"), true);
    head(out, QStringLiteral("Meilleure place"), true);
    out << QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const ExhibitorLine &line : exhibitors) {
        out << QLatin1String("<tr>");
        cell(out, placeText(line.place, line.exAequo), true);
        cell(out, line.name);
        cell(out, line.locality);
        if (prizes)
            appendNumberCell(out, line.prizes);
        appendNumberCell(out, line.entered);
        appendNumberCell(out, line.placed);
        cell(out, writeNumber(line.total, QLatin1Char(',')), true);
        // A best place of 0 stands for none and leaves the cell blank.
        cell(out, line.bestPlace ? QString::number(line.bestPlace) : QString(), true);
        out << QLatin1String("</tr>\n");
        out.mark();
    }
    // Spans the whole table: place, name, locality and four figures make 7 columns, and the prize
    // winners' column makes 8.
    if (exhibitors.isEmpty())
        out << QStringLiteral("<tr><td colspan=\"%1\">Aucun engagement</td></tr>\n").arg(prizes ? 8 : 7);
    // The section stays open: the best pigeons belong to it and the page's last line closes it, so
    // in print they follow the ranking without a forced page break.
    out << QStringLiteral("</tbody>\n</table>\n</div>\n");

    out << QStringLiteral("<h2>Meilleurs pigeons</h2>\n<div class=\"table\">\n<table>\n"
                          "<caption>Meilleurs pigeons ");
    out << htmlEscape(data.year);
    out << QStringLiteral("</caption>\n<thead><tr>");
    head(out, QStringLiteral("Famille"));
    head(out, QStringLiteral("Catégorie"));
    head(out, QStringLiteral("Place"), true);
    head(out, QStringLiteral("NOM et Prénom"));
    head(out, QStringLiteral("Localité"));
    head(out, QStringLiteral("Pigeon"));
    head(out, QStringLiteral("Points"), true);
    out << QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const FamilyBest &family : best) {
        // A family without pigeons still gets a row: its name, then one cell across the six other
        // columns.
        if (family.pigeons.isEmpty()) {
            out << QLatin1String("<tr>");
            cell(out, family.family);
            out << QStringLiteral("<td colspan=\"6\">Aucun pigeon classé</td></tr>\n");
            continue;
        }
        for (const BestPigeon &p : family.pigeons) {
            out << QLatin1String("<tr>");
            cell(out, family.family);
            cell(out, p.categoryName);
            cell(out, p.entry.place ? QString::number(p.entry.place) : QString(), true);
            cell(out, p.entry.cells[Column::Nom]);
            cell(out, p.entry.cells[Column::Localite]);
            cell(out, p.entry.cells[Column::Pigeon]);
            cell(out, p.entry.cells[Column::Points], true);
            out << QLatin1String("</tr>\n");
        }
    }
    out << QStringLiteral("</tbody>\n</table>\n</div>\n</section>\n</body>\n</html>\n");
    return out.flush();
}

QByteArray html(const PalmaresData &data, const QList<ExhibitorLine> &exhibitors,
                const QList<FamilyBest> &best)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeHtml(buffer, data, exhibitors, best);
    return buffer.data();
}

} // namespace palmares
