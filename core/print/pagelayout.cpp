#include "core/print/pagelayout.h"

#include "core/data/fiche.h"
#include "core/text/textutil.h"

#include <cmath>

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr int kTitleSize = 14;
constexpr int kBodySize = 12;

// Builds one line item by item, keeping the print position.
class LineBuilder {
public:
    explicit LineBuilder(int fontSizePt) { m_line.fontSizePt = fontSizePt; }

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

    PageLine end()
    {
        if (!m_line.items.isEmpty())
            m_line.items.last().endsLine = true;
        return m_line;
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

RankingPage layoutRankingPage(const QString &caption, int rows,
                              const std::function<QString(int row, int col)> &textMatrix,
                              QChar decimalSeparator)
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
                          .at(65).print(QStringLiteral("Localit\u00e9"))
                          .at(120).print(QStringLiteral("Pigeon"))
                          .at(152).print(QStringLiteral(" r\u00e9gion  points "))
                          .end());
    page.lines.append(emptyLine(kBodySize));

    const int last = rows - 1;
    for (int i = 1; i <= last; ++i) {
        const QString points = textMatrix(i, 5);
        if (endsListing(points))
            break;
        page.lines.append(LineBuilder(kBodySize)
                              .print(alignRight(QString::number(i), 4))
                              .print(QStringLiteral("  "))
                              .print(trimBlanks(textMatrix(i, 1)))
                              .at(65).print(trimBlanks(textMatrix(i, 2)))
                              .at(120).print(trimBlanks(textMatrix(i, 3)))
                              .at(160).print(trimBlanks(textMatrix(i, 4)))
                              .at(168).print(alignRight(trimBlanks(points), 7))
                              .end());
        ++page.entries;
    }
    return page;
}
