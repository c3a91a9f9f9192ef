/*
 * Computes label rectangles from a sheet's measurements and finds a sheet by name in a fixed
 * table.
 */
#include "core/show/labelsheet.h"

QRectF LabelSheet::label(int position) const
{
    // On 2x7, position 3 is column 1, row 1: left 4.65 + 101.6 = 106.25 mm, top 15.15 + 38.1 =
    // 53.25 mm.
    const int column = position % columns;
    const int row = position / columns;
    return QRectF(leftMm + column * (widthMm + columnGapMm), topMm + row * (heightMm + rowGapMm),
                  widthMm, heightMm);
}

const QList<LabelSheet> &LabelSheet::all()
{
    static const QList<LabelSheet> sheets = {
        {QStringLiteral("3x8"), 3, 8, 70.0, 37.0, 0.0, 0.5, 0.0, 0.0},
        {QStringLiteral("3x7"), 3, 7, 70.0, 42.3, 0.0, 0.45, 0.0, 0.0},
        {QStringLiteral("2x7"), 2, 7, 99.1, 38.1, 4.65, 15.15, 2.5, 0.0},
    };
    return sheets;
}

bool LabelSheet::byName(const QString &name, LabelSheet *sheet)
{
    QString key = name.trimmed().toLower();
    // The table's names use a plain x, so a multiplication sign must become one to match.
    key.replace(QChar(0x00D7), QLatin1Char('x'));
    for (const LabelSheet &s : all()) {
        if (s.name == key) {
            *sheet = s;
            return true;
        }
    }
    return false;
}
