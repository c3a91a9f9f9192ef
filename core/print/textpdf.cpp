/*
 * Builds a PDF byte by byte on a QIODevice: page lines become text operators in a content stream,
 * each page is compressed and written when it ends, and finish adds the page tree, catalog, font,
 * info and cross-reference table. Bytes pass through put, whose running count gives the object
 * offsets the table needs. Lines arrive through paint and breakPage, or as ready pages from
 * pagesOf through addPages; setInfo has to come before finish, and finish comes last. A refused
 * write clears m_ok for good, after which nothing more is given to the device.
 */
#include "core/print/textpdf.h"

#include <QIODevice>

#include <charconv>
#include <cmath>
#include <utility>

namespace {

// Object numbers fixed in advance, so that pages can refer to their parent and font before finish
// writes those. The dictionaries and the trailer spell them out as "2 0 R", "3 0 R" and so on: a
// number changed here must be changed there too.
constexpr int kCatalog = 1;
constexpr int kPages = 2;
constexpr int kFont = 3;
constexpr int kInfo = 4;
constexpr int kFirstFree = 5;
// The pages' text, a few kilobytes each, is repetitive: the fastest level
// already shrinks it to a fifth, within a few per cent of the higher ones.
constexpr int kCompression = 1;
constexpr qsizetype kFlushAt = 1 << 16;

// The Windows-1252 byte of a character, 0 when it has none that can be
// printed alone.
uchar winAnsi(char16_t c)
{
    // Bytes equal to the character's own code; 0xAD, the soft hyphen, is left out so that canWrite
    // refuses it.
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF && c != 0xAD))
        return uchar(c);
    switch (c) {
    case 0x20AC: return 0x80;
    case 0x201A: return 0x82;
    case 0x0192: return 0x83;
    case 0x201E: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02C6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8A;
    case 0x2039: return 0x8B;
    case 0x0152: return 0x8C;
    case 0x017D: return 0x8E;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02DC: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9A;
    case 0x203A: return 0x9B;
    case 0x0153: return 0x9C;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    default: return 0;
    }
}

// A number of points with at most three decimals, as PDF writes numbers.
void appendNumber(QByteArray &out, double value)
{
    // Rounding to whole thousandths first leaves integer work, with no exponent or locale in the
    // output. 12.05 becomes 12050, so "12", then the digits "050" cut to ".05"; -0.0001 rounds to
    // 0 and is written without a sign.
    qint64 milli = qint64(std::llround(value * 1000.0));
    if (milli < 0) {
        out += '-';
        milli = -milli;
    }
    char whole[24];
    const auto end = std::to_chars(whole, whole + sizeof whole, milli / 1000).ptr;
    out.append(whole, end - whole);
    int frac = int(milli % 1000);
    if (frac == 0)
        return;
    char digits[4] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10), 0};
    int n = 3;
    // This stops within the digits because frac is not 0 here.
    while (digits[n - 1] == '0')
        --n;
    out += '.';
    out.append(digits, n);
}

QByteArray utf16Hex(const QString &text)
{
    // A hex string in UTF-16 with its byte order mark, so titles are not bound to Windows-1252.
    // Setting bit 16 keeps the leading zeros: 'A' is 0x41, gives "10041", and without its first
    // digit "0041".
    QByteArray out("<FEFF");
    for (QChar c : text)
        out += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    out += '>';
    return out;
}

} // namespace

TextPdf::TextPdf(QIODevice &device, const Page &page,
                 std::function<LineMetrics(int fontSizePt)> metrics)
    : m_device(device), m_page(page), m_metrics(std::move(metrics)), m_flow(page.heightUnits)
{
    // Slot 0 and the reserved numbers exist from the start, so the first number newObject gives is
    // 5.
    m_offsets.resize(kFirstFree);
}

bool TextPdf::canWrite(const QString &text)
{
    for (QChar c : text) {
        if (winAnsi(c.unicode()) == 0)
            return false;
    }
    return true;
}

bool TextPdf::canWrite(const QList<PageLine> &lines)
{
    for (const PageLine &line : lines) {
        for (const PageItem &item : line.items) {
            if (item.kind == PageItem::Text && !canWrite(item.text))
                return false;
        }
    }
    return true;
}

void TextPdf::setInfo(const QString &title, const QString &creator)
{
    m_title = title;
    m_creator = creator;
}

const LineMetrics &TextPdf::metricsFor(int fontSizePt)
{
    auto it = m_sizes.find(fontSizePt);
    if (it == m_sizes.end())
        it = m_sizes.insert(fontSizePt, m_metrics(fontSizePt));
    return *it;
}

// m_written counts bytes still waiting in m_out too, so it is the position in the document,
// counted from its first byte, not what the device has received.
bool TextPdf::put(const QByteArray &bytes)
{
    m_out += bytes;
    m_written += bytes.size();
    if (m_out.size() >= kFlushAt) {
        m_ok = m_ok && m_device.write(m_out) == m_out.size();
        m_out.clear();
    }
    return m_ok;
}

// The offset is the position at the time of the call, so the object's header must be the very next
// thing put.
int TextPdf::newObject()
{
    m_offsets.append(m_written);
    return int(m_offsets.size()) - 1;
}

namespace {

void appendText(QByteArray &content, const QString &text)
{
    // Room for every byte escaped, then cut to what was written.
    const qsizetype at = content.size();
    // Two bytes per character if all are escaped, plus six for the opening parenthesis and the
    // five characters of the closing ") Tj" and newline.
    content.resize(at + 2 * text.size() + 6);
    char *const start = content.data() + at;
    char *out = start;
    *out++ = '(';
    for (QChar c : text) {
        // The text must have passed canWrite: a character without a byte would go out as a zero
        // byte.
        const char byte = char(winAnsi(c.unicode()));
        // Parentheses delimit a PDF string and the backslash escapes, so each needs a backslash
        // before it.
        if (byte == '(' || byte == ')' || byte == '\\')
            *out++ = '\\';
        *out++ = byte;
    }
    for (char c : {')', ' ', 'T', 'j', '\n'})
        *out++ = c;
    content.resize(at + (out - start));
}

// The text of one line whose top is topUnits below the printable area's.
void appendLine(QByteArray &content, const PageLine &line, double topUnits,
                const LineMetrics &metrics, const TextPdf::Page &page)
{
    const double ptPerUnit = 72.0 / (25.4 * page.unitsPerMm);
    // PDF measures y upwards from the bottom of the sheet, the page flow downwards. With a height
    // of 842, topPt 28, topUnits 100, ascent 20 and 0.5 points per unit, the baseline is 842 - (28
    // + 60) = 754.
    const double baseline = page.heightPt - (page.topPt + (topUnits + metrics.ascent) * ptPerUnit);
    // The text object is opened by the first item that has text, so a line without any adds
    // nothing to the stream.
    bool begun = false;
    double lineX = 0.0;
    for (const PageItem &item : line.items) {
        if (item.kind != PageItem::Text || item.text.isEmpty())
            continue;
        const double x = page.leftPt + item.xMm * page.unitsPerMm * ptPerUnit;
        if (!begun) {
            content += "BT\n/F1 ";
            char size[16];
            const auto end = std::to_chars(size, size + sizeof size, line.fontSizePt).ptr;
            content.append(size, end - size);
            content += " Tf\n";
            appendNumber(content, x);
            content += ' ';
            appendNumber(content, baseline);
            begun = true;
        } else {
            // Td moves from the start of the previous item, not from the page's corner: items at
            // 50 and 170 give 50, then 120, both on the same baseline.
            appendNumber(content, x - lineX);
            content += " 0";
        }
        content += " Td\n";
        lineX = x;
        appendText(content, item.text);
    }
    if (begun)
        content += "ET\n";
}

QByteArray compressed(const QByteArray &content)
{
    // Without Qt's prefix the rest is a plain zlib stream, which is what /FlateDecode in writePage
    // announces.
    QByteArray packed = qCompress(content, kCompression);
    packed.remove(0, 4); // Qt's length of the data before compression
    return packed;
}

} // namespace

QList<QByteArray> TextPdf::pagesOf(const QList<PageLine> &lines, const Page &page,
                                   const QMap<int, LineMetrics> &metrics)
{
    QList<QByteArray> pages;
    if (lines.isEmpty())
        return pages;
    // The flow and the buffer are local and no member is touched, which is what lets this run on
    // another thread.
    PageFlow flow(page.heightUnits);
    // One buffer for the text of every page, kept at its size.
    QByteArray content;
    content.reserve(1 << 16);
    // No line has this size, so the first one fetches its metrics. A size absent from the map gets
    // default measures.
    int size = -1;
    LineMetrics lineMetrics;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const PageLine &line = lines.at(index);
        if (line.fontSizePt != size) {
            size = line.fontSizePt;
            lineMetrics = metrics.value(size);
        }
        if (flow.needsNewPage(lines, index, lineMetrics)) {
            pages.append(compressed(content));
            // resize(0) keeps the reserved memory for the next page.
            content.resize(0);
            flow.newPage();
        }
        appendLine(content, line, flow.top(), lineMetrics, page);
        flow.advance(lineMetrics.lineSpacing);
    }
    // The loop closes a page just before adding a line to the next, so the last page is still open
    // here and holds at least one line.
    pages.append(compressed(content));
    return pages;
}

bool TextPdf::addPages(const QList<QByteArray> &pages)
{
    // These pages bypass m_flow and m_content: page() does not count them, and text still waiting
    // in m_content comes after them.
    start();
    for (const QByteArray &packed : pages)
        writePage(packed);
    return m_ok;
}

void TextPdf::start()
{
    if (!m_started) {
        m_started = true;
        // The header must be the first bytes of the document. The four bytes above 127 in the
        // comment line mark it as binary for programs that move files.
        put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    }
}

// Both passes move the same m_flow, so after a counting pass restart() is needed before drawing,
// or the lines continue from where the count ended.
bool TextPdf::paint(const QList<PageLine> &lines, bool draw)
{
    if (draw)
        start();
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const PageLine &line = lines.at(index);
        const LineMetrics &metrics = metricsFor(line.fontSizePt);
        if (m_flow.needsNewPage(lines, index, metrics)) {
            if (draw)
                endPage();
            m_flow.newPage();
        }
        if (draw)
            appendLine(m_content, line, m_flow.top(), metrics, m_page);
        m_flow.advance(metrics.lineSpacing);
    }
    return m_ok;
}

bool TextPdf::breakPage(bool draw)
{
    if (!m_flow.pageStarted())
        return m_ok;
    if (draw)
        endPage();
    m_flow.newPage();
    return m_ok;
}

void TextPdf::endPage()
{
    // The flow is left alone: paint and breakPage call newPage themselves after this.
    writePage(compressed(m_content));
    m_content.clear();
}

void TextPdf::writePage(const QByteArray &packed)
{
    // Two objects per page, the stream and then the page that refers to it: the first page takes
    // numbers 5 and 6, the next 7 and 8. /Length is the compressed size, without the line break
    // before endstream.
    const int content = newObject();
    put(QByteArray::number(content) + " 0 obj\n<< /Length " + QByteArray::number(packed.size())
        + " /Filter /FlateDecode >>\nstream\n");
    put(packed);
    put("\nendstream\nendobj\n");

    const int page = newObject();
    m_pageObjects.append(page);
    QByteArray dict = QByteArray::number(page) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    appendNumber(dict, m_page.widthPt);
    dict += ' ';
    appendNumber(dict, m_page.heightPt);
    dict += "] /Resources << /Font << /F1 3 0 R >> >> /Contents " + QByteArray::number(content)
        + " 0 R >>\nendobj\n";
    put(dict);
}

bool TextPdf::finish()
{
    start();
    endPage(); // the last page, even an empty one

    // Fills the slots reserved in the constructor, in whatever order the objects are written.
    const auto object = [&](int number, const QByteArray &body) {
        m_offsets[number] = m_written;
        put(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
    };
    QByteArray kids;
    const qsizetype count = m_pageObjects.size();
    // Starts at m_frontFrom and wraps round: page objects 6, 8, 10, 12 with m_frontFrom 3 are
    // listed as 12, 6, 8, 10. endPage above has added a page, so count is not 0.
    for (qsizetype i = 0; i < count; ++i)
        kids += QByteArray::number(m_pageObjects.at((m_frontFrom + i) % count)) + " 0 R ";
    object(kPages, "<< /Type /Pages /Count " + QByteArray::number(m_pageObjects.size()) + " /Kids [ "
                       + kids + "] >>");
    object(kCatalog, "<< /Type /Catalog /Pages 2 0 R >>");
    // The encoding has to match the bytes winAnsi gives.
    object(kFont, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold "
                  "/Encoding /WinAnsiEncoding >>");
    object(kInfo, "<< /Title " + utf16Hex(m_title) + " /Creator " + utf16Hex(m_creator)
                      + " /Producer " + utf16Hex(m_creator) + " >>");

    // Taken before the table is put, because startxref must point at the word "xref".
    const qint64 xref = m_written;
    QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size()) + "\n0000000000 65535 f \n";
    // Entries have a fixed length of 20 bytes, counting the space before the newline, since
    // readers find an object by multiplying: offset 1234 is written as 0000001234.
    for (qsizetype i = 1; i < m_offsets.size(); ++i)
        table += QByteArray::number(m_offsets.at(i)).rightJustified(10, '0') + " 00000 n \n";
    put(table);
    put("trailer\n<< /Size " + QByteArray::number(m_offsets.size())
        + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    // What stayed below kFlushAt reaches the device here.
    m_ok = m_ok && m_device.write(m_out) == m_out.size();
    m_out.clear();
    return m_ok;
}
