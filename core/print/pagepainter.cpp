#include "core/print/pagepainter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

LineMetrics lineMetrics(const QFont &font, const QPaintDevice *device)
{
    const QFontMetricsF metrics(font, device);
    return LineMetrics{metrics.height(), metrics.ascent(), metrics.lineSpacing()};
}

PagePainter::PagePainter(QPainter &painter, double unitsPerMm, double pageHeightUnits,
                         std::function<bool()> newPage)
    : m_painter(painter), m_unitsPerMm(unitsPerMm), m_newPage(std::move(newPage)),
      m_flow(pageHeightUnits)
{
}

void PagePainter::restart()
{
    m_flow.restart();
}

PagePainter::SizeSetup &PagePainter::setupFor(int fontSizePt)
{
    auto it = m_sizes.find(fontSizePt);
    if (it == m_sizes.end()) {
        SizeSetup s;
        s.font = rankingFont(fontSizePt);
        m_painter.setFont(s.font);
        s.font = m_painter.font();
        s.raw = QRawFont::fromFont(s.font);
        s.pitch = characterWidthMm(fontSizePt) * m_unitsPerMm;
        s.metrics = lineMetrics(s.font, m_painter.device());
        it = m_sizes.insert(fontSizePt, s);
        m_fontSize = fontSizePt;
    } else if (m_fontSize != fontSizePt) {
        m_painter.setFont(it->font);
        m_fontSize = fontSizePt;
    }
    return *it;
}

// The glyph of a character that can be printed on its own, without text
// layout: a left-to-right Latin or common character the font holds, not a
// mark, control or surrogate. 0 when it needs the text layout.
quint32 PagePainter::plainGlyph(SizeSetup &setup, QChar c)
{
    auto it = setup.glyphs.constFind(c.unicode());
    if (it != setup.glyphs.cend())
        return *it;
    quint32 glyph = 0;
    const QChar::Script script = c.script();
    const QChar::Direction dir = c.direction();
    const QChar::Category cat = c.category();
    const bool plain = !c.isSurrogate()
        && (script == QChar::Script_Latin || script == QChar::Script_Common)
        && (dir == QChar::DirL || dir == QChar::DirEN || dir == QChar::DirES
            || dir == QChar::DirET || dir == QChar::DirCS || dir == QChar::DirON
            || dir == QChar::DirWS)
        && cat != QChar::Mark_NonSpacing && cat != QChar::Mark_SpacingCombining
        && cat != QChar::Mark_Enclosing && cat != QChar::Other_Control
        && cat != QChar::Other_Format && cat != QChar::Other_NotAssigned
        && cat != QChar::Other_PrivateUse && cat != QChar::Other_Surrogate;
    if (plain) {
        int n = 1;
        setup.raw.glyphIndexesForChars(&c, 1, &glyph, &n);
        if (n != 1)
            glyph = 0;
    }
    setup.glyphs.insert(c.unicode(), glyph);
    return glyph;
}

// Adds the glyphs of a text starting at x to the line's run, one character
// per pitch; spaces take their place but print nothing. False, with nothing
// added, when a character needs the text layout.
bool PagePainter::appendPlainText(const QString &text, double x, double baseline,
                                  SizeSetup &setup)
{
    const qsizetype start = m_glyphs.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' '))
            continue;
        const quint32 glyph = plainGlyph(setup, c);
        if (glyph == 0) {
            m_glyphs.resize(start);
            m_positions.resize(start);
            return false;
        }
        m_glyphs.append(glyph);
        m_positions.append(QPointF(x + i * setup.pitch, baseline));
    }
    return true;
}

bool PagePainter::turnPage(bool draw)
{
    if (draw && !m_newPage())
        return false;
    m_flow.newPage();
    return true;
}

bool PagePainter::breakPage(bool draw)
{
    return m_flow.pageStarted() ? turnPage(draw) : true;
}

void PagePainter::drawLine(const PageLine &line, SizeSetup &setup, double baseline)
{
    // The plain items of the line (characters of the font, left to right,
    // no shaping) go out together as one run of glyphs, each character at
    // its place on the layout's pitch; spaces print nothing. Anything else
    // is drawn as text, by Qt's text layout.
    m_glyphs.clear();
    m_positions.clear();
    for (const PageItem &item : line.items) {
        if (item.kind != PageItem::Text || item.text.isEmpty())
            continue;
        const double x = item.xMm * m_unitsPerMm;
        if (!appendPlainText(item.text, x, baseline, setup))
            m_painter.drawText(QPointF(x, baseline), item.text);
    }
    if (!m_glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(setup.raw);
        run.setGlyphIndexes(m_glyphs);
        run.setPositions(m_positions);
        m_painter.drawGlyphRun(QPointF(0, 0), run);
    }
}

void PagePainter::paintLineAt(const PageLine &line, double topMm)
{
    SizeSetup &setup = setupFor(line.fontSizePt);
    drawLine(line, setup, topMm * m_unitsPerMm + setup.metrics.ascent);
}

void PagePainter::paintTextsAt(const QList<PlacedText> &texts)
{
    QList<int> sizes;
    for (const PlacedText &t : texts) {
        if (!sizes.contains(t.fontSizePt))
            sizes.append(t.fontSizePt);
    }
    for (int size : sizes) {
        SizeSetup &setup = setupFor(size);
        m_glyphs.clear();
        m_positions.clear();
        for (const PlacedText &t : texts) {
            if (t.fontSizePt != size || t.text.isEmpty())
                continue;
            const double x = t.xMm * m_unitsPerMm;
            const double baseline = t.topMm * m_unitsPerMm + setup.metrics.ascent;
            if (!appendPlainText(t.text, x, baseline, setup))
                m_painter.drawText(QPointF(x, baseline), t.text);
        }
        if (!m_glyphs.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(setup.raw);
            run.setGlyphIndexes(m_glyphs);
            run.setPositions(m_positions);
            m_painter.drawGlyphRun(QPointF(0, 0), run);
        }
    }
}

bool PagePainter::paint(const QList<PageLine> &lines, bool draw)
{
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const PageLine &line = lines.at(index);
        SizeSetup &setup = setupFor(line.fontSizePt);

        if (m_flow.needsNewPage(lines, index, setup.metrics) && !turnPage(draw))
            return false;

        if (draw)
            drawLine(line, setup, m_flow.top() + setup.metrics.ascent);
        m_flow.advance(setup.metrics.lineSpacing);
    }
    return true;
}
