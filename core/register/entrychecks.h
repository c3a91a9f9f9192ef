#pragma once

#include <QString>
#include <QStringList>

class RegisterOverlay;
class RegisterSnapshot;

// What the status line of the entry window says about one row of the open
// category, against the register and the open rows (whose rows stand for
// that category's file). Nothing here refuses or changes a row.
//
// "fiche N" is the palmarès' sense of the word: the entry's record number,
// which is its row in the grid (from 1) for a row of the open category and
// its place in the file (the row it shows at when opened) for another
// category. The known-ring note names the entry by its card number instead,
// the «Numéro fiche» people know it by.
struct RowNotes {
    // «Pigeon déjà engagé : CATÉGORIE, N° 11»: the same pigeon (its ring's
    // identity, whatever the notation: rings::identity) in another row of
    // the open category or in a stored category of the working year. The
    // open category's rows come first.
    QString ring;
    int ringCategory = -1;
    int ringFiche = 0;
    QString ringCard; // that entry's card number

    // «Numéro de carte déjà utilisé : fiche N»: the row's card number in
    // another row of the open category (the first other one).
    QString card;
    int cardFiche = 0;

    // «Exposant proche : Nom — Localité (N fiches)»: an owner near the
    // row's (nearspelling.h), of the open rows or of the register; of
    // several, the one with most entries in the working year, then in all.
    // N counts its entries of the working year, or, for an owner not seen
    // this year, of all years read ("N fiches en 2024", the last year).
    QString owner;
    QString nearName;
    QString nearLocality;

    bool any() const { return !ring.isEmpty() || !card.isEmpty() || !owner.isEmpty(); }
    // The lines to show, in this order: ring, card, owner.
    QStringList lines() const;
};

// The notes for row (from 0) of the open rows. The snapshot may be empty
// (still building): the open rows alone are checked then.
RowNotes checkRow(const RegisterSnapshot &snapshot, const RegisterOverlay &open, int row);
