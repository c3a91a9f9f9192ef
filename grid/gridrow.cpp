/*
 * Converts a grid row between cell texts and the 80-byte record, with the six cells packed in one
 * byte buffer and located by their end offsets. Loading rebuilds buffer and offsets cell by cell;
 * editing splices one cell and shifts the later ends; storing reads the bytes back without
 * changing the row. Since a cell starts where the previous one ends, buffer and offsets must
 * change together.
 */
#include "grid/gridrow.h"

#include "data/fiche.h"
#include "text/cp1252.h"
#include "text/textutil.h"

#include <QtEndian>

#include <charconv>
#include <cmath>
#include <cstring>

QString GridRow::cell(int c) const
{
    return cp1252::decode(cellBytes(c), cellSize(c));
}

void GridRow::setCell(int c, const QString &text)
{
    const QByteArray bytes = cp1252::encode(text);
    const qsizetype delta = bytes.size() - cellSize(c);
    // The splice must come before the ends move, because start and size are read from them. With
    // ends 2 and 5, replacing cell 0 by one byte gives delta -1 and ends 1 and 4.
    m_bytes.replace(start(c), cellSize(c), bytes);
    for (int i = c; i < kCells; ++i)
        m_end[i] = static_cast<quint32>(m_end[i] + delta);
}

bool GridRow::isBlank(int c) const
{
    const char *p = cellBytes(c);
    for (qsizetype i = 0, n = cellSize(c); i < n; ++i)
        if (p[i] != ' ')
            return false;
    return true;
}

namespace {

// Appends a text field trimmed of its leading and trailing spaces.
void appendTrimmed(QByteArray &out, const char *p, int width)
{
    int b = 0;
    int e = width;
    while (b < e && p[b] == ' ')
        ++b;
    while (e > b && p[e - 1] == ' ')
        --e;
    out.append(p + b, e - b);
}

} // namespace

void GridRow::assignFromRecord(const char *r, QChar sep)
{
    const int sepCode = cp1252::code(sep.unicode());
    m_bytes.clear();
    m_bytes.reserve(80);
    appendTrimmed(m_bytes, r + 0, FICHE::kNumeroWidth);
    m_end[0] = m_bytes.size();
    appendTrimmed(m_bytes, r + 10, FICHE::kNomWidth);
    m_end[1] = m_bytes.size();
    appendTrimmed(m_bytes, r + 38, FICHE::kLocaliteWidth);
    m_end[2] = m_bytes.size();
    appendTrimmed(m_bytes, r + 60, FICHE::kPigeonWidth);
    m_end[3] = m_bytes.size();
    char num[48];
    const qint16 region = qFromLittleEndian<qint16>(r + 58);
    auto res = std::to_chars(num, num + sizeof num, int(region));
    m_bytes.append(num, res.ptr - num);
    m_end[4] = m_bytes.size();
    double points;
    std::memcpy(&points, r + 72, sizeof points);
    // Zero, non-finite values and a separator outside the code page take the slower writeNumber
    // path below. Otherwise 12.5 with a comma separator becomes "12,5", and 1e20 becomes "1E+20".
    if (sepCode >= 0 && std::isfinite(points) && points != 0.0) {
        res = std::to_chars(num, num + sizeof num, points, std::chars_format::general, 15);
        for (char *q = num; q < res.ptr; ++q) {
            if (*q == '.')
                *q = static_cast<char>(sepCode);
            else if (*q == 'e')
                *q = 'E';
        }
        m_bytes.append(num, res.ptr - num);
    } else {
        m_bytes.append(cp1252::encode(writeNumber(points, sep)));
    }
    m_end[5] = m_bytes.size();
}

bool GridRow::toRecord(char *r) const
{
    // Region: number reading of the untrimmed text, rounded half to even.
    const double region = std::nearbyint(readNumber(cellBytes(4), cellSize(4)));
    // Tested before anything is written, so a refused row leaves the record untouched. The negated
    // form also refuses NaN. 32767.4 rounds to 32767 and passes; 32767.5 rounds to 32768 and
    // fails.
    if (!(region >= -32768.0 && region <= 32767.0))
        return false;

    auto fit = [this](int c, char *out, int width) {
        const qsizetype n = std::min<qsizetype>(cellSize(c), width);
        std::memcpy(out, cellBytes(c), n);
        std::memset(out + n, ' ', width - n);
    };
    fit(0, r + 0, FICHE::kNumeroWidth);
    fit(1, r + 10, FICHE::kNomWidth);
    fit(2, r + 38, FICHE::kLocaliteWidth);
    qToLittleEndian<qint16>(static_cast<qint16>(region), r + 58);
    fit(3, r + 60, FICHE::kPigeonWidth);

    // Points: blank trimming, empty counts as 0, every ',' becomes '.'.
    const char *p = cellBytes(5);
    qsizetype b = 0;
    qsizetype e = cellSize(5);
    while (b < e && p[b] == ' ')
        ++b;
    while (e > b && p[e - 1] == ' ')
        --e;
    double points = 0.0;
    if (e > b) {
        QByteArray t(p + b, e - b);
        // Both separators are accepted whatever the grid displays: "12,5" and "12.5" store the
        // same value.
        t.replace(',', '.');
        points = readNumber(t.constData(), t.size());
    }
    quint64 bits;
    std::memcpy(&bits, &points, sizeof bits);
    qToLittleEndian<quint64>(bits, r + 72);
    return true;
}
