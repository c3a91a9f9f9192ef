/*
 * Finds which column holds each field and which category a cell means. Heads and category names
 * are both compared through headKey, which folds a text and keeps its letters and digits, so
 * differences of punctuation do not count. The table of known heads is indexed by Field, so its
 * rows must stay in the order of that enum.
 */
#include "core/import/importcolumns.h"

#include "core/data/categorynames.h"
#include "core/register/ownerkey.h"

namespace importcolumns {

QString fieldName(Field field)
{
    switch (field) {
    case Category: return QStringLiteral("Catégorie");
    case Card: return QStringLiteral("N° de carte");
    case Name: return QStringLiteral("NOM et Prénom");
    case Locality: return QStringLiteral("Localité");
    case Ring: return QStringLiteral("Pigeon");
    case Region: return QStringLiteral("Région");
    case FieldCount: break;
    }
    return QString();
}

QString headKey(const QString &head)
{
    const QString folded = ownerkey::fold(head);
    QString out;
    out.reserve(folded.size());
    for (QChar c : folded) {
        if (c.isLetterOrNumber())
            out += c;
    }
    return out;
}

QList<int> mapHeads(const QStringList &heads)
{
    // Known heads by field, as keys.
    static const QList<QStringList> known = {
        {"categorie", "cat", "categ", "classe", "numcat", "ncategorie", "numerodecategorie"},
        {"carte", "ncarte", "nodecarte", "numerodecarte", "numerocarte", "ndecarte", "numero",
         "no", "n", "num", "nocarte"},
        {"nom", "nometprenom", "nomprenom", "proprietaire", "exposant", "amateur", "eleveur"},
        {"localite", "ville", "commune", "lieu", "adresse"},
        {"pigeon", "bague", "nbague", "numerodebague", "numerobague", "ndebague", "bagues"},
        {"region", "reg", "nregion"},
    };
    QList<int> columns(FieldCount, -1);
    for (int i = 0; i < heads.size(); ++i) {
        const QString key = headKey(heads.at(i));
        for (int f = 0; f < FieldCount; ++f) {
            // A field already found keeps its column: with "Nom", "Ville", "Commune", Locality
            // stays at 1 and column 2 names nothing.
            if (columns[f] < 0 && known.at(f).contains(key)) {
                columns[f] = i;
                break;
            }
        }
    }
    return columns;
}

int categoryOf(const QString &cell)
{
    const QString t = cell.trimmed();
    bool number = false;
    const int index = t.toInt(&number);
    // A number is settled here: "-3" gives -1 without being compared with the names.
    if (number)
        return index >= 0 && index < categories::kCount ? index : -1;
    const QString key = headKey(t);
    // A cell such as "--" has no letter or digit left to compare.
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < categories::kCount; ++i) {
        if (headKey(categories::name(i)) == key)
            return i;
    }
    return -1;
}

} // namespace importcolumns
