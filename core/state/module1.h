#pragma once

#include <QString>

// The state both windows share for the whole run.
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
    // The open-file slot: full path of the category file the entry window
    // loaded, so that its save goes back to that file even after a change of
    // year. Empty when no category has been opened.
    static inline QString OPENFILE;
};
