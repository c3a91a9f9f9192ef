#pragma once

#include <QString>

class RegisterSnapshot;

// An owner of a line to import as the register of the year spells it: when
// the line's name and locality give the owner key (ownerkey.h) of a known
// exhibitor of the year or of an earlier year, the registered spelling (the
// one most often typed) replaces the line's, so that an exhibitor keeps one
// spelling across categories and years ("LEFEVRE jean" at "LIEGE" becomes
// "Lefèvre Jean" at "Liège"). Otherwise the line's own spelling stays.
struct OwnerSpelling {
    QString name;
    QString locality;
    bool changed = false; // the registered spelling differs from the line's

    // name and locality are taken blank-trimmed.
    static OwnerSpelling of(const RegisterSnapshot &known, const QString &name, const QString &locality);

    // The French note of a changed spelling, for the import's report, from
    // the line's number and its spelling as typed: «Ligne 7 : « LEFEVRE
    // jean — LIEGE » écrit « Lefèvre Jean — Liège », comme au registre.»
    QString note(int line, const QString &typedName, const QString &typedLocality) const;
};
