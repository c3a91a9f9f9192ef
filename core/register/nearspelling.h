#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// When two owners that are not the same (their owner keys differ) are
// likely one exhibitor typed two ways:
//   - the same words of the name, in any order, and another locality
//     ("Lefèvre Jean" at Liège and at Liège-Angleur);
//   - the same words in another order at the same locality ("Jean
//     Lefèvre" and "Lefèvre Jean");
//   - the same letters, spaced or punctuated otherwise, at the same
//     locality ("Van Damme", "Vandamme");
//   - at the same locality, names of as many words where the words differ
//     by a few letters (edit distance, folded): none in a word of up to 3
//     letters (initials, "Luc" and "Léa" are other people), at most one in
//     a word of 4 to 7, two from 8 on, two in all; a word that only adds a
//     feminine ending to the other ("Jean"/"Jeanne", "Paul"/"Paula",
//     "Louis"/"Louise", "Daniel"/"Danielle") is another person.
// "Martin Paul" and "Martin Pauline" of one town stay apart.
namespace nearspelling {

// What the comparison of an owner needs, made once: the folded name and
// locality (ownerkey::fold) and their words.
struct NearKey {
    QString name;     // folded
    QString locality; // folded
    QStringList words;
    QStringList sortedWords;
    QString letters; // the words run together
    QString wordSet; // the sorted words joined by one space
    // The letters counted in 32 bins (by their code's last five bits), for
    // a quick test that two names may be near at all.
    std::array<std::uint8_t, 32> histogram{};
};

NearKey nearKey(const QString &foldedName, const QString &foldedLocality);

// Whether two owners are near in the sense above; false for the same owner
// (same folded name and locality) and for names without a letter or digit.
bool near(const NearKey &a, const NearKey &b);

// A quick test that b may be near a at the same locality: near(a, b) there
// implies it, and most pairs of other names fail it. Of their letters
// (run together, in any order), the counts differ by at most 4 in all and
// the lengths by at most 2, which a distance of 2 between the words side by
// side (or sorted) implies.
bool mayBeNear(const NearKey &a, const NearKey &b);

// The Levenshtein distance of two texts, or max + 1 when it is larger.
int editDistance(const QString &a, const QString &b, int max);

} // namespace nearspelling
