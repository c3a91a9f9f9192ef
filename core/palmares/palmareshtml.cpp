#include "core/palmares/palmareshtml.h"

#include "core/palmares/utf8sink.h"
#include "core/text/textutil.h"

#include <QBuffer>

#include <algorithm>

namespace {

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

QString cell(const QString &text, bool number = false)
{
    return (number ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>"))
        + palmares::htmlEscape(text) + QStringLiteral("</td>");
}

QString head(const QString &text, bool number = false)
{
    return (number ? QStringLiteral("<th scope=\"col\" class=\"n\">")
                   : QStringLiteral("<th scope=\"col\">"))
        + palmares::htmlEscape(text) + QStringLiteral("</th>");
}

QString placeText(int place, bool exAequo)
{
    if (place == 0)
        return QString();
    return exAequo ? QStringLiteral("%1 ex aequo").arg(place) : QString::number(place);
}

} // namespace

namespace palmares {

QString htmlEscape(const QString &text)
{
    const auto special = [](QChar c) {
        return c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char('"') || c == QLatin1Char('\'') || c.unicode() < 0x20
            || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
    };
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text; // most texts: shared, not copied
    QString out;
    out.reserve(text.size());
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
    const QString title = QStringLiteral("Palmarès %1").arg(htmlEscape(data.year));
    Utf8Sink out(device);
    out << QStringLiteral("<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<title>");
    out << title;
    out << QStringLiteral("</title>\n<style>");
    out << QString::fromUtf8(kStyle);
    out << QStringLiteral("</style>\n</head>\n<body>\n<h1>");
    out << title;
    out << QStringLiteral("</h1>\n");

    for (const PalmaresCategory &cat : data.categories) {
        if (cat.entries.isEmpty())
            continue;
        out << QStringLiteral("<section>\n<div class=\"table\">\n<table>\n<caption>CLASSEMENT ");
        out << htmlEscape(cat.name);
        out << QStringLiteral("</caption>\n<thead><tr>");
        out << head(QStringLiteral("Place"), true) + head(QStringLiteral("NOM et Prénom"))
            + head(QStringLiteral("Localité")) + head(QStringLiteral("Pigeon"))
            + head(QStringLiteral("Région"), true) + head(QStringLiteral("Points"), true);
        out << QStringLiteral("</tr></thead>\n<tbody>\n");
        for (const PalmaresEntry &e : cat.entries) {
            if (e.place == 0)
                break;
            out << QStringLiteral("<tr>") + cell(QString::number(e.place), true)
                + cell(e.cells[Column::Nom]) + cell(e.cells[Column::Localite])
                + cell(e.cells[Column::Pigeon]) + cell(e.cells[Column::Region], true)
                + cell(e.cells[Column::Points], true) + QStringLiteral("</tr>\n");
            out.mark();
        }
        out << QStringLiteral("</tbody>\n</table>\n</div>\n</section>\n");
    }

    out << QStringLiteral("<section>\n<h2>Classement des amateurs</h2>\n<div class=\"table\">\n"
                          "<table>\n<caption>Classement des amateurs ");
    out << htmlEscape(data.year);
    out << QStringLiteral("</caption>\n<thead><tr>");
    out << head(QStringLiteral("Place"), true) + head(QStringLiteral("NOM et Prénom"))
        + head(QStringLiteral("Localité")) + head(QStringLiteral("Pigeons engagés"), true)
        + head(QStringLiteral("Pigeons classés"), true) + head(QStringLiteral("Points"), true)
        + head(QStringLiteral("Meilleure place"), true);
    out << QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const ExhibitorLine &line : exhibitors) {
        out << QStringLiteral("<tr>") + cell(placeText(line.place, line.exAequo), true)
            + cell(line.name) + cell(line.locality) + cell(QString::number(line.entered), true)
            + cell(QString::number(line.placed), true)
            + cell(writeNumber(line.total, QLatin1Char(',')), true)
            + cell(line.bestPlace ? QString::number(line.bestPlace) : QString(), true)
            + QStringLiteral("</tr>\n");
        out.mark();
    }
    if (exhibitors.isEmpty())
        out << QStringLiteral("<tr><td colspan=\"7\">Aucun engagement</td></tr>\n");
    out << QStringLiteral("</tbody>\n</table>\n</div>\n");

    out << QStringLiteral("<h2>Meilleurs pigeons</h2>\n<div class=\"table\">\n<table>\n"
                          "<caption>Meilleurs pigeons ");
    out << htmlEscape(data.year);
    out << QStringLiteral("</caption>\n<thead><tr>");
    out << head(QStringLiteral("Famille")) + head(QStringLiteral("Catégorie"))
        + head(QStringLiteral("Place"), true) + head(QStringLiteral("NOM et Prénom"))
        + head(QStringLiteral("Localité")) + head(QStringLiteral("Pigeon"))
        + head(QStringLiteral("Points"), true);
    out << QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const FamilyBest &family : best) {
        if (family.pigeons.isEmpty()) {
            out << QStringLiteral("<tr>") + cell(family.family)
                + QStringLiteral("<td colspan=\"6\">Aucun pigeon classé</td></tr>\n");
            continue;
        }
        for (const BestPigeon &p : family.pigeons) {
            out << QStringLiteral("<tr>") + cell(family.family) + cell(p.categoryName)
                + cell(p.entry.place ? QString::number(p.entry.place) : QString(), true)
                + cell(p.entry.cells[Column::Nom]) + cell(p.entry.cells[Column::Localite])
                + cell(p.entry.cells[Column::Pigeon]) + cell(p.entry.cells[Column::Points], true)
                + QStringLiteral("</tr>\n");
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
