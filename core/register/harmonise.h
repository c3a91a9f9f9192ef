#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct SpellingGroup;

// One spelling for an exhibitor: every entry of the working year whose
// owner is one of a group of near spellings (spellinggroups.h) is rewritten
// with the spelling the secretary keeps.
struct Harmonisation {
    QSet<QString> keys; // the owner keys of the group
    QString name;       // the spelling kept
    QString locality;

    Harmonisation() = default;
    Harmonisation(const SpellingGroup &group, const QString &keepName, const QString &keepLocality);

    // Whether an entry of this name and locality (blank-trimmed) is to be
    // rewritten: its owner is in the group and it is spelled otherwise.
    bool applies(const QString &name, const QString &locality) const;
};

// What harmonising did, category by category.
struct HarmoniseResult {
    struct Done {
        int category = 0;
        int entries = 0; // entries rewritten
    };
    std::vector<Done> stored;
    // Categories open in this program's own entry window: not touched on
    // the disk, for the open session to rewrite in its rows (with its
    // journal and its undo) before they are stored.
    std::vector<int> openHere;
    // Categories open in this program whose rows were then rewritten in the
    // entry window (one step of its history, its journal following): they
    // are stored by its "Menu".
    std::vector<Done> changedOpen;
    // French lines: categories held by another station or computer (and
    // who holds them), and files that could not be read or stored.
    QStringList skipped;
    QStringList failed;

    int entries() const;
    // A French summary of a few lines: what was stored, what was rewritten
    // in the entry window, what was not and why. The open categories left
    // untouched are named as left to the entry window.
    QString summary() const;
};

// Rewrites the entries of every category file of yearFolder that the
// harmonisation applies to, one category after the other, each as "Menu"
// stores it: the category's lock taken (a category held elsewhere is
// skipped and named), the file read, only the name and locality fields of
// the entries concerned replaced (every other byte as it was), the replaced
// file kept in the backup folder and the new one written durably
// (CategoryStore::save), the lock given back. A category where nothing
// changes is not written. isOpenHere(index), when given, names the
// categories open in this program, which are left to it (openHere).
HarmoniseResult harmonise(const QString &yearFolder, const Harmonisation &harmonisation,
                          const std::function<bool(int category)> &isOpenHere = {});
