#pragma once

#include <QString>

// What is truly program-wide, for the whole run: the working year, the
// chosen category and the copy held between categories. No file path is
// made from it: the open category gets the path of its file from the start
// window's year folder.
struct Module1 {
    // The working year, normally four digits; set at start from the system
    // date and changed by "Changer l'année".
    static inline QString ANNEE;
    // The chosen category index, 0 to 23.
    static inline int NUMCAT = 0;
    // The bare name of the category file last opened ("fpigeons" + index).
    static inline QString FICHIER;
    // Owner name and locality held by "Copier", kept across categories.
    static inline QString NOMCOPIE;
    static inline QString LOCCOPIE;
};
