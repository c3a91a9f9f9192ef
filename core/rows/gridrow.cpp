/*
 * Reads, edits and stores a grid row, whether its data is still a fixed-size binary record or
 * already separate cell texts. Readers go through cellBytes, which branches on m_loaded and
 * returns a view into the record, the row's own texts or the caller's number buffer. Editors call
 * makeOwn first, since the offset table exists only in a row of its own, then replaceInCell, which
 * keeps that table in step. toRecord turns either form back into a record, and exactNumber spares
 * the points a trip through text where that changes nothing.
 */
#include "core/rows/gridrow.h"

#include "core/data/largepages.h"
#include "core/data/fiche.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kRegionAt = kFields[Column::Region].offset;
constexpr int kPointsAt = kFields[Column::Points].offset;

bool isTextColumn(int c)
{
    return kFields[c].kind == RecordField::Text;
}

QByteArrayView trimmedField(const char *record, const RecordField &f)
{
    return trimBlankBytes(QByteArrayView(record + f.offset, f.width));
}

double pointsOf(const char *record)
{
    // The value is assembled as an integer and its bits copied, so neither the record's alignment
    // nor the machine's byte order matters.
    const quint64 bits = qFromLittleEndian<quint64>(record + kPointsAt);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Number writing of a value in Windows-1252: what writeNumber gives, encoded.
qsizetype writeNumberBytes(double v, char16_t sep, char *out)
{
    const qsizetype n = writeNumberAscii(v, out);
    const int code = cp1252::code(sep);
    const char s = static_cast<char>(code >= 0 ? code : '?');
    std::replace(out, out + n, '.', s);
    return n;
}

// The points a cell text stores: blank trimming, empty counts as 0, every
// ',' becomes '.', then number reading.
double pointsFromBytes(QByteArrayView cell)
{
    const QByteArrayView trimmed = trimBlankBytes(cell);
    const qsizetype n = trimmed.size();
    if (n == 0)
        return 0.0;
    char small[64];
    QByteArray large;
    char *t = small;
    // Texts of up to 64 bytes are converted on the stack; only longer ones cost an allocation.
    if (n > qsizetype(sizeof small)) {
        large.resize(n);
        t = large.data();
    }
    for (qsizetype i = 0; i < n; ++i)
        t[i] = trimmed[i] == ',' ? '.' : trimmed[i];
    return readNumber(t, n);
}

// True when v is the double nearest to a decimal of at most 15 significant
// digits and at most 4 fraction digits. Number writing shows such a value
// with all its digits, and number reading gives it back exactly.
bool shortDecimal(double v)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, is
    // rejected too.
    if (!(std::fabs(v) < 1e11))
        return false;
    // For 12.5, m is 125000 and dividing gives 12.5 again: true. For 1.0/3, m is 3333 and 0.3333
    // differs from v: false.
    const double m = std::nearbyint(v * 1e4); // |m| <= 1e15: exact
    return m / 1e4 == v;                       // correctly rounded division
}

void fitBytes(QByteArrayView text, char *out, int width)
{
    const qsizetype n = std::min<qsizetype>(text.size(), width);
    if (n > 0) // an empty view may hold no pointer at all
        std::memcpy(out, text.data(), static_cast<size_t>(n));
    std::memset(out + n, ' ', static_cast<size_t>(width - n));
}

} // namespace

bool GridRow::exactNumber(int col, double *value) const
{
    if (!m_loaded || isTextColumn(col))
        return false;
    const char *r = record();
    if (col == Column::Region) {
        *value = qFromLittleEndian<qint16>(r + kRegionAt);
        return true;
    }
    const double v = pointsOf(r);
    if (v == 0.0) {
        *value = 0.0; // written "0", also for -0
        return true;
    }
    // pointsFromBytes turns only ',' into '.', so with another separator the written text need not
    // read back as v, and the slower way through the text is taken.
    if ((m_sep == u',' || m_sep == u'.') && shortDecimal(v)) {
        *value = v;
        return true;
    }
    return false;
}

quint32 GridRow::endOf(int c) const
{
    quint32 e;
    std::memcpy(&e, m_bytes.constData() + c * sizeof(quint32), sizeof e);
    return e;
}

QByteArrayView GridRow::cellBytes(int c, NumberBuffer &buf) const
{
    if (m_loaded) {
        const char *r = record();
        // A text view points into the record itself and leaves buf unused; only the number cells
        // below are written into buf.
        if (isTextColumn(c))
            return trimmedField(r, kFields[c]);
        if (c == Column::Region) {
            const int region = qFromLittleEndian<qint16>(r + kRegionAt);
            const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), region);
            return QByteArrayView(buf.data(), res.ptr - buf.data());
        }
        return QByteArrayView(buf.data(), writeNumberBytes(pointsOf(r), m_sep, buf.data()));
    }
    if (m_bytes.isEmpty())
        return QByteArrayView();
    const char *texts = m_bytes.constData() + kHeader;
    const qsizetype s = startOf(c);
    return QByteArrayView(texts + s, endOf(c) - s);
}

QString GridRow::cell(int c) const
{
    NumberBuffer buf;
    const QByteArrayView b = cellBytes(c, buf);
    return cp1252::decode(b.data(), b.size());
}

bool GridRow::isEmpty(int c) const
{
    // A loaded row's number cell always has at least one digit, so only its text cells can be
    // empty.
    if (m_loaded)
        return isTextColumn(c) && trimmedField(record(), kFields[c]).isEmpty();
    return m_bytes.isEmpty() || endOf(c) == static_cast<quint32>(startOf(c));
}

bool GridRow::isBlank(int c) const
{
    if (m_loaded) // trimmed texts, and numbers are never blank
        return isEmpty(c);
    NumberBuffer buf;
    const QByteArrayView b = cellBytes(c, buf);
    for (char ch : b)
        if (ch != ' ')
            return false;
    return true;
}

void GridRow::makeOwn()
{
    if (!m_loaded) {
        // A header of zeros means six cells ending at 0, all empty; endOf can read offsets from
        // then on.
        if (m_bytes.isEmpty())
            m_bytes = QByteArray(kHeader, '\0');
        return;
    }
    // Each cell needs a buffer of its own because all six views must stay valid together until
    // fromCells has copied them. That copy is complete before the assignment lets go of the shared
    // buffer the text views point into.
    std::array<NumberBuffer, kCells> bufs;
    std::array<QByteArrayView, kCells> cells;
    for (int c = 0; c < kCells; ++c)
        cells[static_cast<size_t>(c)] = cellBytes(c, bufs[static_cast<size_t>(c)]);
    *this = fromCells(cells);
    m_at = 0;
    m_sep = 0;
    m_loaded = false;
}

// at and len must lie within the cell. bytes must not point into this row, whose buffer is
// replaced or moved here.
void GridRow::replaceInCell(int c, qsizetype at, qsizetype len, QByteArrayView bytes)
{
    makeOwn();
    const qsizetype s = startOf(c) + at;
    const qsizetype delta = bytes.size() - len;
    m_bytes.replace(kHeader + s, len, bytes);
    // Fetched after the replacement, which may have moved the buffer.
    char *header = m_bytes.data();
    // Cells before c keep their ends; c and those after it shift. Putting 5 bytes in place of 2
    // adds 3 to each of these ends.
    for (int i = c; i < kCells; ++i) {
        quint32 end;
        std::memcpy(&end, header + i * sizeof(quint32), sizeof end);
        end = static_cast<quint32>(end + delta);
        std::memcpy(header + i * sizeof(quint32), &end, sizeof end);
    }
}

void GridRow::setCell(int c, const QString &text)
{
    QByteArray bytes = cp1252::encode(text);
    const int width = textWidth(c);
    if (width >= 0 && bytes.size() > width)
        bytes.truncate(width);
    // Needed although replaceInCell does it too: endOf and startOf are evaluated before that call
    // and would read record bytes as offsets in a loaded row.
    makeOwn();
    replaceInCell(c, 0, endOf(c) - startOf(c), bytes);
}

bool GridRow::appendByte(int c, char byte)
{
    const int width = typingWidth(c);
    // Checked before makeOwn, so a refused byte leaves a loaded row loaded.
    if (width >= 0 && cellSize(c) >= width)
        return false;
    makeOwn();
    replaceInCell(c, endOf(c) - startOf(c), 0, QByteArrayView(&byte, 1));
    return true;
}

void GridRow::chopByte(int c)
{
    makeOwn();
    const qsizetype n = endOf(c) - startOf(c);
    if (n > 0)
        replaceInCell(c, n - 1, 1, QByteArrayView());
}

qsizetype GridRow::cellSize(int c) const
{
    NumberBuffer buf;
    return cellBytes(c, buf).size();
}

GridRow GridRow::fromCells(const std::array<QByteArrayView, kCells> &cells)
{
    qsizetype total = 0;
    for (const QByteArrayView &v : cells)
        total += v.size();
    // Left uninitialized because the loop below writes every header and text byte.
    QByteArray own(kHeader + total, Qt::Uninitialized);
    char *out = own.data() + kHeader;
    quint32 end = 0;
    for (int c = 0; c < kCells; ++c) {
        const QByteArrayView v = cells[static_cast<size_t>(c)];
        if (!v.isEmpty())
            std::memcpy(out + end, v.data(), static_cast<size_t>(v.size()));
        // Ends accumulate: cells of 3, 0 and 2 bytes give 3, 3 and 5, the empty one ending where
        // it starts.
        end += static_cast<quint32>(v.size());
        std::memcpy(own.data() + c * sizeof(quint32), &end, sizeof end);
    }
    GridRow row;
    row.m_bytes = own;
    return row;
}

void GridRow::assignFromRecord(const char *r, QChar sep)
{
    m_bytes = QByteArray(r, FICHE::kSize);
    m_at = 0;
    m_sep = sep.unicode();
    m_loaded = true;
}

std::vector<GridRow> GridRow::fromRecords(const QByteArray &records, QChar sep, size_t blankRowsAfter)
{
    // The rows keep the buffer alive. A buffer the array does not own (raw
    // data) is copied first.
    QByteArray shared = records;
    if (shared.capacity() < shared.size())
        shared = QByteArray(records.constData(), records.size());
    // The division drops an incomplete record at the end: 170 bytes give 2 rows and leave 10 bytes
    // unused.
    const qsizetype n = shared.size() / FICHE::kSize;
    std::vector<GridRow> rows;
    rows.reserve(static_cast<size_t>(n) + blankRowsAfter);
    // Placed between reserve and resize, so that the memory is allocated but no row has been
    // constructed in it yet.
    adviseLargePages(rows.data(), static_cast<qsizetype>(rows.capacity() * sizeof(GridRow)));
    rows.resize(static_cast<size_t>(n) + blankRowsAfter);
    constexpr qsizetype kMaxAt = std::numeric_limits<quint32>::max();
    for (qsizetype i = 0; i < n; ++i) {
        GridRow &row = rows[static_cast<size_t>(i)];
        const qsizetype at = i * FICHE::kSize;
        // With 80-byte records the last offset that fits in 32 bits is 4294967280, row index
        // 53687091; later rows each hold a copy.
        if (at > kMaxAt) { // past what an offset holds: a copy of its own
            row.assignFromRecord(shared.constData() + at, sep);
            continue;
        }
        row.m_bytes = shared;
        row.m_at = static_cast<quint32>(at);
        row.m_sep = sep.unicode();
        row.m_loaded = true;
    }
    // The blankRowsAfter rows at the end were not touched by the loop: they stay default rows of
    // their own with six empty cells.
    return rows;
}

double GridRow::storedPoints(int c) const
{
    double v;
    if (exactNumber(c, &v))
        return v;
    NumberBuffer buf;
    return pointsFromBytes(cellBytes(c, buf));
}

bool GridRow::toRecord(char *r) const
{
    if (m_loaded) {
        // What the row's cell texts store: the trimmed texts fitted again,
        // the region read back from its text (the same number), and the
        // points read back from theirs.
        const char *src = record();
        for (int c = 0; c < Column::Count; ++c)
            if (isTextColumn(c))
                fitBytes(trimmedField(src, kFields[c]), r + kFields[c].offset, kFields[c].width);
        // Both sides are little-endian, so the two bytes are copied without conversion.
        std::memcpy(r + kRegionAt, src + kRegionAt, 2);
        // Not copied from src: points whose text rounds them are stored as the rounded value, just
        // as after an edit.
        const double points = storedPoints(Column::Points);
        quint64 bits;
        std::memcpy(&bits, &points, sizeof bits);
        qToLittleEndian<quint64>(bits, r + kPointsAt);
        return true;
    }

    NumberBuffer regionBuf;
    const QByteArrayView regionText = cellBytes(Column::Region, regionBuf);
    // Region: number reading of the untrimmed text, rounded half to even.
    const double region = std::nearbyint(readNumber(regionText.data(), regionText.size()));
    // Tested before the first write to r, which keeps r unchanged on failure; the negated form
    // also refuses NaN. Rounding comes first: 32767.4 passes as 32767, while 32767.5 becomes 32768
    // and is refused.
    if (!(region >= -32768.0 && region <= 32767.0))
        return false;
    NumberBuffer buf;
    for (int c = 0; c < Column::Count; ++c)
        if (isTextColumn(c))
            fitBytes(cellBytes(c, buf), r + kFields[c].offset, kFields[c].width);
    qToLittleEndian<qint16>(static_cast<qint16>(region), r + kRegionAt);
    const double points = storedPoints(Column::Points);
    quint64 bits;
    std::memcpy(&bits, &points, sizeof bits);
    qToLittleEndian<quint64>(bits, r + kPointsAt);
    return true;
}
