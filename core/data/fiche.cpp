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
    return text + QString(width - text.size(), QLatin1Char(' '));
}

FICHE decodeFiche(const char *p)
{
    FICHE f;
    f.NUMERO = cp1252::decode(p + 0, FICHE::kNumeroWidth);
    f.NOM = cp1252::decode(p + 10, FICHE::kNomWidth);
    f.LOCALITE = cp1252::decode(p + 38, FICHE::kLocaliteWidth);
    f.REGION = qFromLittleEndian<qint16>(p + 58);
    f.PIGEON = cp1252::decode(p + 60, FICHE::kPigeonWidth);
    quint64 bits = qFromLittleEndian<quint64>(p + 72);
    std::memcpy(&f.POINTS, &bits, sizeof bits);
    return f;
}

void encodeFiche(const FICHE &f, char *out)
{
    cp1252::encodeFitted(f.NUMERO, out + 0, FICHE::kNumeroWidth);
    cp1252::encodeFitted(f.NOM, out + 10, FICHE::kNomWidth);
    cp1252::encodeFitted(f.LOCALITE, out + 38, FICHE::kLocaliteWidth);
    qToLittleEndian<qint16>(f.REGION, out + 58);
    cp1252::encodeFitted(f.PIGEON, out + 60, FICHE::kPigeonWidth);
    quint64 bits;
    std::memcpy(&bits, &f.POINTS, sizeof bits);
    qToLittleEndian<quint64>(bits, out + 72);
}

RowCells recordToCells(const FICHE &f, QChar sep)
{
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
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return readNumber(t);
}

bool cellsToRecord(const RowCells &cells, FICHE *out)
{
    const double region = regionValue(cells[4]);
    if (!(region >= -32768.0 && region <= 32767.0))
        return false;
    out->NUMERO = fitText(cells[0], FICHE::kNumeroWidth);
    out->NOM = fitText(cells[1], FICHE::kNomWidth);
    out->LOCALITE = fitText(cells[2], FICHE::kLocaliteWidth);
    out->PIGEON = fitText(cells[3], FICHE::kPigeonWidth);
    out->REGION = static_cast<qint16>(region);
    out->POINTS = pointsValue(cells[5]);
    return true;
}
