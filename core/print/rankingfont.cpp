#include "core/print/rankingfont.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace {

QFont boldAt(const QStringList &families, int pointSize)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(true);
    font.setPointSize(pointSize);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

QStringList rankingFamilies()
{
    return {QStringLiteral("Courier New"),     QStringLiteral("Liberation Mono"),
            QStringLiteral("Cousine"),         QStringLiteral("Courier"),
            QStringLiteral("Nimbus Mono PS"),  QStringLiteral("DejaVu Sans Mono"),
            QStringLiteral("Lucida Console"),  QStringLiteral("Consolas"),
            QStringLiteral("monospace")};
}

QFont rankingFont(int pointSize)
{
    return fixedPitchFont(rankingFamilies(), pointSize);
}

QFont fixedPitchFont(const QStringList &families, int pointSize)
{
    // A family the system lacks would be replaced by any face: only a family
    // it has (or an alias it resolves, such as fontconfig's "monospace"),
    // found of fixed pitch, is taken.
    for (const QString &family : families) {
        if (!QFontDatabase::hasFamily(family))
            continue;
        QFont font = boldAt({family}, pointSize);
        if (QFontInfo(font).fixedPitch())
            return font;
    }
    QFont font = boldAt({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()}, pointSize);
    if (QFontInfo(font).fixedPitch())
        return font;
    const QStringList all = QFontDatabase::families();
    for (const QString &family : all) {
        if (QFontDatabase::isPrivateFamily(family) || !QFontDatabase::isFixedPitch(family))
            continue;
        QFont candidate = boldAt({family}, pointSize);
        if (QFontInfo(candidate).fixedPitch())
            return candidate;
    }
    // No fixed-pitch face at all: the first family asked for, as it comes.
    return boldAt(families, pointSize);
}
