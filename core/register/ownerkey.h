#pragma once

#include <QString>
#include <QStringList>

// How an owner is recognised across categories and years: a name and a
// locality compared by their base letters, as the French collation compares
// them at its primary strength, so that case and accents do not tell two
// owners apart ("Lefèvre" at "Liège" and "LEFEVRE" at "LIEGE" are one).
// The exhibitors' ranking of the palmarès and the register of the year both
// use it.
namespace ownerkey {

// The base letters of a text: compatibility decomposition, combining marks
// dropped, the ligatures œ and æ spelled out, case folded ("ß" becomes
// "ss"). Blanks are left as they are.
QString fold(const QString &text);
// The same, made by normalising the whole text: fold() gives what this
// gives, character by character from a table for the characters of the
// records, and by this for any other text.
QString foldByNormalising(const QString &text);

// The key of an owner: fold(name), a line feed, fold(locality). The texts
// are taken as given (the grid's cells are already blank-trimmed).
QString key(const QString &name, const QString &locality);

// The words of a text: its runs of letters and digits ("Lefèvre-Dupont
// J." gives "Lefèvre", "Dupont", "J").
QStringList words(const QString &text);

} // namespace ownerkey
