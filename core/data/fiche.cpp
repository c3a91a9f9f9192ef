/*
 * Converts one record between its fixed-width bytes, a FICHE and a row of table cells. Reading
 * goes through decodeFiche then recordToCells, writing back through cellsToRecord then
 * encodeFiche. Both byte conversions take offsets from kFields, so they stay mirror images.
 */
#include "core/data/fiche.h"

#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

QString fitText(const QString &text, int width)
{
    if (text.size() == width)
        return text;
    if (text.size() > width)
        return text.left(width);
    // Pads on the right: "AB" at width 4 becomes "AB" and two blanks.
    return text + QString(width - text.size(), QLatin1Char(' '));
}

FICHE decodeFiche(const char *p)
{
    FICHE f;
    auto text = [p](int column) {
        return cp1252::decode(p + kFields[column].offset, kFields[column].width);
    };
    f.NUMERO = text(Column::Numero);
    f.NOM = text(Column::Nom);
    f.LOCALITE = text(Column::Localite);
    f.REGION = qFromLittleEndian<qint16>(p + kFields[Column::Region].offset);
    f.PIGEON = text(Column::Pigeon);
    // Swapped as an integer, then copied bit for bit, so the double comes out right on any byte
    // order.
    quint64 bits = qFromLittleEndian<quint64>(p + kFields[Column::Points].offset);
    std::memcpy(&f.POINTS, &bits, sizeof bits);
    return f;
}

void encodeFiche(const FICHE &f, char *out)
{
    auto text = [out](const QString &t, int column) {
        cp1252::encodeFitted(t, out + kFields[column].offset, kFields[column].width);
    };
    text(f.NUMERO, Column::Numero);
    text(f.NOM, Column::Nom);
    text(f.LOCALITE, Column::Localite);
    qToLittleEndian<qint16>(f.REGION, out + kFields[Column::Region].offset);
    text(f.PIGEON, Column::Pigeon);
    quint64 bits;
    std::memcpy(&bits, &f.POINTS, sizeof bits);
    qToLittleEndian<quint64>(bits, out + kFields[Column::Points].offset);
}

RowCells recordToCells(const FICHE &f, QChar sep)
{
    // Order must follow the Column values, by which cellsToRecord picks the cells.
    return RowCells{
        trimBlanks(f.NUMERO),
        trimBlanks(f.NOM),
        trimBlanks(f.LOCALITE),
        trimBlanks(f.PIGEON),
        QString::number(f.REGION),
        writeNumber(f.POINTS, sep),
    };
}

double regionValue(const QString &text)
{
    // nearbyint rounds half to even in the default rounding mode.
    return std::nearbyint(readNumber(text));
}

double pointsValue(const QString &text)
{
    QString t = trimBlanks(text);
    if (t.isEmpty())
        return 0.0;
    // "12,5" reaches readNumber as "12.5", so either separator is accepted.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return readNumber(t);
}

bool cellsToRecord(const RowCells &cells, FICHE *out)
{
    const double region = regionValue(cells[Column::Region]);
    // Negated so that NaN is refused too. Rounding came first: 32767.4 passes as 32767, 32767.5
    // becomes 32768 and fails. Nothing has been written to out yet, so a refusal leaves it
    // unchanged.
    if (!(region >= -32768.0 && region <= 32767.0))
        return false;
    out->NUMERO = fitText(cells[Column::Numero], FICHE::kNumeroWidth);
    out->NOM = fitText(cells[Column::Nom], FICHE::kNomWidth);
    out->LOCALITE = fitText(cells[Column::Localite], FICHE::kLocaliteWidth);
    out->PIGEON = fitText(cells[Column::Pigeon], FICHE::kPigeonWidth);
    out->REGION = static_cast<qint16>(region);
    out->POINTS = pointsValue(cells[Column::Points]);
    return true;
}
