#include "core/register/ownerkey.h"

#include <array>

namespace ownerkey {

namespace {

// Each step of the folding (the ligatures spelled out, the compatibility
// decomposition, the marks dropped, the case folding) works on each
// character alone, so a text folds as its characters fold one by one: the
// fold of every character of Latin-1 and the Latin extensions (which hold
// every letter of the records but a few signs) is made once.
constexpr char16_t kTabled = 0x250;

const std::array<QString, kTabled> &foldTable()
{
    static const std::array<QString, kTabled> table = [] {
        std::array<QString, kTabled> t;
        for (char16_t u = 0; u < kTabled; ++u)
            t[u] = foldByNormalising(QString(QChar(u)));
        return t;
    }();
    return table;
}

} // namespace

QString fold(const QString &text)
{
    bool plain = true;
    bool tabled = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= 'A' && u <= 'Z'))
            plain = false;
        if (u >= kTabled) {
            tabled = false;
            break;
        }
    }
    if (plain)
        return text; // ASCII without capitals: already folded
    if (!tabled)
        return foldByNormalising(text);
    const std::array<QString, kTabled> &table = foldTable();
    QString out;
    out.reserve(text.size() + 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 && !(u >= 'A' && u <= 'Z'))
            out.append(c);
        else
            out.append(table[u]);
    }
    return out;
}

// QCollator (Qt 6.4) offers no strength below "case insensitive" (accents
// still count) and no key that a hash can hold, so the base letters are
// found here.
QString foldByNormalising(const QString &text)
{
    QString spelled = text;
    spelled.replace(QChar(0x0153), QLatin1String("oe")).replace(QChar(0x0152), QLatin1String("OE"));
    spelled.replace(QChar(0x00E6), QLatin1String("ae")).replace(QChar(0x00C6), QLatin1String("AE"));
    const QString decomposed = spelled.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining
            || cat == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

QString key(const QString &name, const QString &locality)
{
    return fold(name) + QLatin1Char('\n') + fold(locality);
}

QStringList words(const QString &text)
{
    QStringList out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && text.at(i).isLetterOrNumber();
        if (inWord && start < 0) {
            start = i;
        } else if (!inWord && start >= 0) {
            out << text.mid(start, i - start);
            start = -1;
        }
    }
    return out;
}

} // namespace ownerkey
