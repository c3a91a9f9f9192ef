#include "core/print/pagelayout.h"

#include "core/data/fiche.h"
#include "core/text/textutil.h"

#include <cmath>

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr int kTitleSize = 14;
constexpr int kBodySize = 12;

// Where the items of an entry line start, after the rank and the name.
constexpr double kLocalityMm = 65;
constexpr double kPigeonMm = 120;
constexpr double kRegionMm = 160;
constexpr double kPointsMm = 168;

// Builds one line item by item, keeping the print position.
class LineBuilder {
public:
    explicit LineBuilder(int fontSizePt)
    {
        m_line.fontSizePt = fontSizePt;
        m_line.items.reserve(8); // an entry's line: rank, blanks and five texts
    }

    LineBuilder &zoneStep()
    {
        const double zone = zoneWidthMm(m_line.fontSizePt);
        // The next zone after the one the print position stands in; a small
        // tolerance keeps a position computed exactly on a zone start in it.
        const double next = (std::floor(m_x / zone + 1e-9) + 1.0) * zone;
        PageItem item;
        item.kind = PageItem::ZoneStep;
        item.xMm = next;
        m_line.items.append(item);
        m_x = next;
        return *this;
    }

    LineBuilder &at(double xMm)
    {
        m_x = xMm;
        m_positioned = true;
        return *this;
    }

    LineBuilder &print(const QString &text)
    {
        PageItem item;
        item.text = text;
        item.xMm = m_x;
        item.positioned = m_positioned;
        m_line.items.append(item);
        m_x += text.size() * characterWidthMm(m_line.fontSizePt);
        m_positioned = false;
        return *this;
    }

    // The print position: where the next item would start.
    double x() const { return m_x; }

    PageLine end()
    {
        if (!m_line.items.isEmpty())
            m_line.items.last().endsLine = true;
        return std::move(m_line);
    }

private:
    PageLine m_line;
    double m_x = 0.0;
    bool m_positioned = false;
};

PageLine emptyLine(int fontSizePt)
{
    PageLine line;
    line.fontSizePt = fontSizePt;
    return line;
}

bool isMark(QChar c)
{
    const QChar::Category cat = c.category();
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining
        || cat == QChar::Mark_Enclosing;
}

// The rest of a column's text still to print on the entry's next lines.
struct ColumnRest {
    double xMm = 0.0;    // the column's start on the entry's first line
    double nextMm = 0.0; // where the next item starts
    QString text;
};

} // namespace

double characterWidthMm(int fontSizePt)
{
    return 0.6 * fontSizePt * kMmPerPoint;
}

double zoneWidthMm(int fontSizePt)
{
    return 14 * characterWidthMm(fontSizePt);
}

bool endsListing(const QString &pointsText)
{
    // The value the entry is stored with: an empty text, or one without a
    // number, is stored as 0 points.
    return pointsValue(pointsText) == 0.0;
}

QString wrapToColumn(QString &text, double startMm, double nextMm, double pitchMm)
{
    // The tolerance keeps a character whose right edge falls on nextMm, as
    // computed, within the column.
    const double room = std::floor((nextMm - startMm) / pitchMm + 1e-9);
    const qsizetype fit = room >= double(text.size()) ? text.size()
                                                      : qMax<qsizetype>(1, qsizetype(room));
    if (fit >= text.size()) {
        QString all;
        all.swap(text);
        return all;
    }
    const QChar blank(QLatin1Char(' '));
    // The first `end` characters are printed here; the text goes on from
    // `from`, less the blanks there.
    const auto split = [&](qsizetype end, qsizetype from) {
        QString part = text.left(end);
        while (from < text.size() && text.at(from) == blank)
            ++from;
        text = text.mid(from);
        return part;
    };

    // The last blank with at most `fit` characters before it, and something
    // other than blanks before it.
    for (qsizetype b = fit; b > 0; --b) {
        if (text.at(b) != blank)
            continue;
        qsizetype end = b;
        while (end > 0 && text.at(end - 1) == blank)
            --end;
        if (end > 0)
            return split(end, b + 1);
        break; // only blanks before it
    }

    qsizetype cut = fit;
    while (cut > 1 && (text.at(cut).isLowSurrogate() || isMark(text.at(cut))))
        --cut;
    return split(cut, cut);
}

RankingPage layoutRankingPage(const QString &caption, int rows,
                              const std::function<QString(int row, int col)> &textMatrix,
                              const std::function<bool(int row)> &marked)
{
    RankingPage page;

    page.lines.append(emptyLine(kTitleSize));
    page.lines.append(LineBuilder(kTitleSize)
                          .zoneStep()
                          .print(QStringLiteral("CLASSEMENT ") + caption)
                          .end());

    page.lines.append(emptyLine(kBodySize));
    page.lines.append(LineBuilder(kBodySize)
                          .print(QStringLiteral("      NOM et Pr\u00e9nom"))
                          .at(kLocalityMm).print(QStringLiteral("Localit\u00e9"))
                          .at(kPigeonMm).print(QStringLiteral("Pigeon"))
                          .at(152).print(QStringLiteral(" r\u00e9gion  points "))
                          .end());
    page.lines.append(emptyLine(kBodySize));

    const double pitch = characterWidthMm(kBodySize);
    const int last = rows - 1;
    page.lines.reserve(page.lines.size() + qMax(0, last));
    for (int i = 1; i <= last; ++i) {
        const QString points = textMatrix(i, Column::Points);
        if (endsListing(points))
            break;
        LineBuilder first(kBodySize);
        QList<ColumnRest> rests;
        // Prints what fits of a text in the column from the print position
        // to nextMm, keeping the rest for the lines below.
        const auto printInColumn = [&](const QString &text, double nextMm) {
            ColumnRest rest{first.x(), nextMm, text};
            const QString part = wrapToColumn(rest.text, rest.xMm, nextMm, pitch);
            if (!rest.text.isEmpty())
                rests.append(rest);
            first.print(part);
        };
        first.print(alignRight(QString::number(i), 4))
            .print(marked && marked(i) ? QStringLiteral("* ") : QStringLiteral("  "));
        printInColumn(trimBlanks(textMatrix(i, Column::Nom)), kLocalityMm);
        first.at(kLocalityMm);
        printInColumn(trimBlanks(textMatrix(i, Column::Localite)), kPigeonMm);
        first.at(kPigeonMm);
        printInColumn(trimBlanks(textMatrix(i, Column::Pigeon)), kRegionMm);
        first.at(kRegionMm);
        printInColumn(trimBlanks(textMatrix(i, Column::Region)), kPointsMm);
        first.at(kPointsMm).print(alignRight(trimBlanks(points), 7));
        page.lines.append(first.end());

        // Continuation lines: the next part of each text still too long,
        // each at its own column's start.
        while (!rests.isEmpty()) {
            LineBuilder more(kBodySize);
            for (ColumnRest &rest : rests)
                more.at(rest.xMm).print(wrapToColumn(rest.text, rest.xMm, rest.nextMm, pitch));
            rests.removeIf([](const ColumnRest &rest) { return rest.text.isEmpty(); });
            PageLine line = more.end();
            line.continuesEntry = true;
            page.lines.append(line);
        }
        ++page.entries;
    }
    return page;
}

PageLine emptyPageLine(int fontSizePt)
{
    PageLine line;
    line.fontSizePt = fontSizePt;
    return line;
}

void appendPageTitle(QList<PageLine> &lines, const QString &title)
{
    constexpr int kTitleSize = 14;
    lines.append(emptyPageLine(kTitleSize));
    PageLine line;
    line.fontSizePt = kTitleSize;
    PageItem step;
    step.kind = PageItem::ZoneStep;
    step.xMm = zoneWidthMm(kTitleSize);
    line.items.append(step);
    PageItem text;
    text.text = title;
    text.xMm = step.xMm;
    text.endsLine = true;
    line.items.append(text);
    lines.append(line);
}

PageLine positionedLine(const QList<std::pair<double, QString>> &cells, int fontSizePt)
{
    PageLine line;
    line.fontSizePt = fontSizePt;
    for (const auto &[xMm, text] : cells) {
        PageItem item;
        item.text = text;
        item.xMm = xMm;
        item.positioned = true;
        line.items.append(item);
    }
    if (!line.items.isEmpty())
        line.items.last().endsLine = true;
    return line;
}
