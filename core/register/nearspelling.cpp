/*
 * Decides whether two differing owners look like one exhibitor typed two ways. nearKey() prepares
 * the folded texts once per owner, so that comparing many pairs costs little; mayBeNear() weeds
 * out pairs of one locality by letter counts, and near() gives the answer, going from whole-name
 * equalities to word-by-word edit distances. The texts must already be folded, since nothing here
 * ignores case or accents.
 */
#include "core/register/nearspelling.h"

#include "core/register/ownerkey.h"

#include <algorithm>
#include <vector>

namespace nearspelling {

NearKey nearKey(const QString &foldedName, const QString &foldedLocality)
{
    NearKey k;
    k.name = foldedName;
    k.locality = foldedLocality;
    k.words = ownerkey::words(foldedName);
    k.sortedWords = k.words;
    k.sortedWords.sort();
    k.letters = k.words.join(QString());
    k.wordSet = k.sortedWords.join(QLatin1Char(' '));
    for (const QChar c : std::as_const(k.letters)) {
        std::uint8_t &bin = k.histogram[c.unicode() & 31u];
        // Stops at 255, where one more would wrap to 0.
        if (bin < 255)
            ++bin;
    }
    return k;
}

bool mayBeNear(const NearKey &a, const NearKey &b)
{
    if (std::abs(int(a.letters.size() - b.letters.size())) > 2)
        return false;
    int differ = 0;
    for (size_t i = 0; i < a.histogram.size(); ++i)
        differ += std::abs(int(a.histogram[i]) - int(b.histogram[i]));
    // Replacing a letter can move two bins by one each, so two replacements give at most 4.
    return differ <= 4;
}

int editDistance(const QString &a, const QString &b, int max)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // The distance is at least the difference in length.
    if (std::abs(int(n - m)) > max)
        return max + 1;
    std::vector<int> prev(size_t(m + 1)), cur(size_t(m + 1));
    for (qsizetype j = 0; j <= m; ++j)
        prev[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        cur[0] = int(i);
        int best = cur[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const int sub = prev[size_t(j - 1)] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            cur[size_t(j)] = std::min({sub, prev[size_t(j)] + 1, cur[size_t(j - 1)] + 1});
            best = std::min(best, cur[size_t(j)]);
        }
        // Later rows cannot fall below the smallest value of this one, so the limit is already
        // passed.
        if (best > max)
            return max + 1;
        std::swap(prev, cur);
    }
    // After the last swap, prev holds the final row.
    return std::min(prev[size_t(m)], max + 1);
}

namespace {

// How many letters a word of this length may differ by.
int allowedIn(qsizetype length)
{
    if (length <= 3)
        return 0;
    return length < 8 ? 1 : 2;
}

// True when the longer word is the shorter one with a feminine ending.
bool feminineOf(const QString &a, const QString &b)
{
    // Equal lengths fail the startsWith() test unless the words are identical, which wordsClose()
    // has already passed over.
    const QString &shorter = a.size() < b.size() ? a : b;
    const QString &longer = a.size() < b.size() ? b : a;
    if (!longer.startsWith(shorter))
        return false;
    static const QStringList endings = {
        QStringLiteral("e"),  QStringLiteral("a"),   QStringLiteral("ne"),
        QStringLiteral("le"), QStringLiteral("te"),  QStringLiteral("ine"),
        QStringLiteral("tte"), QStringLiteral("ette"), QStringLiteral("elle")};
    return endings.contains(longer.mid(shorter.size()));
}

// The words side by side, each pair within its allowance, two letters in
// all, at least one word differing.
bool wordsClose(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    int total = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QString &x = a.at(i);
        const QString &y = b.at(i);
        if (x == y)
            continue;
        // The shorter word sets the allowance: "lefevre" (7) and "lefebvre" (8) may differ by 1,
        // and do.
        const int allowed = allowedIn(std::min(x.size(), y.size()));
        if (allowed == 0 || feminineOf(x, y))
            return false;
        const int d = editDistance(x, y, allowed);
        if (d > allowed)
            return false;
        total += d;
        // Three words each off by one letter make 3 and are refused.
        if (total > 2)
            return false;
    }
    return total > 0;
}

} // namespace

bool near(const NearKey &a, const NearKey &b)
{
    if (a.words.isEmpty() || b.words.isEmpty())
        return false;
    if (a.name == b.name && a.locality == b.locality)
        return false; // one owner
    // Must come before the locality test, which would refuse the same name at two places.
    if (a.wordSet == b.wordSet)
        return true; // same words: another order, or another locality
    if (a.locality != b.locality)
        return false;
    if (a.letters == b.letters)
        return true;
    // Words as typed are tried first because a typing error in a first letter can change the
    // sorted order; the sorted ones catch swapped names.
    return wordsClose(a.words, b.words) || wordsClose(a.sortedWords, b.sortedWords);
}

} // namespace nearspelling
