#pragma once

#include "core/data/fiche.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// One 80-byte record of a category file seen through its fields (kFields):
// a field's bytes, its text, or the whole FICHE, read in place; a text
// field rewritten in place, every other byte left as it was.
class RecordView {
public:
    explicit RecordView(const char *record) : m_record(record) {}

    // The bytes of a column's field, as stored.
    QByteArrayView field(int column) const
    {
        return QByteArrayView(m_record + kFields[column].offset, kFields[column].width);
    }
    // A text column's field from Windows-1252, its blanks trimmed.
    QString text(int column) const;
    // The whole record.
    FICHE fiche() const { return decodeFiche(m_record); }

    // How many whole records bytes hold; the record at index r.
    static qsizetype count(const QByteArray &bytes) { return bytes.size() / FICHE::kSize; }
    static RecordView at(const QByteArray &bytes, qsizetype r)
    {
        return RecordView(bytes.constData() + r * FICHE::kSize);
    }

    // A text column's field of the record at index r of bytes replaced by
    // text, fitted to its width (see fitField).
    static void setField(QByteArray &bytes, qsizetype r, int column, const QByteArray &fitted);
    // A text in Windows-1252 as a column's field stores it: filled with
    // spaces on the right or cut.
    static QByteArray fitField(int column, const QString &text);

private:
    const char *m_record;
};
