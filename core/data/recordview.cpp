/*
 * Decodes a record's text field and writes one back over its old bytes; fitField prepares the
 * exact bytes that setField then copies.
 */
#include "core/data/recordview.h"

#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <cstring>

QString RecordView::text(int column) const
{
    const QByteArrayView bytes = field(column);
    return trimBlanks(cp1252::decode(bytes.data(), bytes.size()));
}

void RecordView::setField(QByteArray &bytes, qsizetype r, int column, const QByteArray &fitted)
{
    const RecordField &f = kFields[column];
    // The smaller size bounds the copy: a fitted text shorter than the field leaves the field's
    // last bytes as they were.
    std::memcpy(bytes.data() + r * FICHE::kSize + f.offset, fitted.constData(),
                size_t(std::min<qsizetype>(f.width, fitted.size())));
}

QByteArray RecordView::fitField(int column, const QString &text)
{
    const int width = kFields[column].width;
    QByteArray out(width, ' ');
    cp1252::encodeFitted(text, out.data(), width);
    return out;
}
