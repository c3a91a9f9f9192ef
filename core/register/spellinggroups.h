#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class RegisterOverlay;
class RegisterSnapshot;

// The groups of near spellings of a year: owners that are not the same
// (their owner keys differ) but near in the sense of nearspelling.h, put
// together when any two of them are near (a chain "Lefèvre" ~ "Lefèbvre" ~
// "Lefèbre" makes one group).

// One owner of a group with the exact spellings typed for it.
struct SpellingGroupMember {
    struct Spelling {
        QString name;
        QString locality;
        int count = 0; // entries of the year under this exact spelling
    };
    QString key;       // ownerkey::key
    std::vector<Spelling> spellings; // most entries first
    int entries = 0;   // all its spellings
};

struct SpellingGroup {
    std::vector<SpellingGroupMember> members; // most entries first

    // Every exact spelling of the group, most entries first.
    std::vector<SpellingGroupMember::Spelling> spellings() const;
    // One French line naming every spelling with its locality and entries:
    // «Orthographes proches d'un exposant : « Lefèvre Jean » (Liège,
    // 12 fiches), « Lefèbvre Jean » (Liège, 1 fiche).»
    QString line() const;
};

// Groups of near owners among owners; a member's key must be unique. The
// groups come with most entries first, their members too.
std::vector<SpellingGroup> nearSpellingGroups(const std::vector<SpellingGroupMember> &owners);

// The groups of the working year of a snapshot: its owners with entries in
// the working year, the open category's rows counting instead of its file
// when overlay is given.
std::vector<SpellingGroup> nearSpellingGroups(const RegisterSnapshot &snapshot,
                                              const RegisterOverlay *overlay = nullptr);

// The members of a year from its entries (name and locality as typed,
// blank-trimmed): what the palmarès checks.
class SpellingTally {
public:
    void add(const QString &name, const QString &locality, int count = 1);
    std::vector<SpellingGroupMember> members() const;

private:
    std::vector<SpellingGroupMember> m_members;
    QHash<QString, int> m_byKey;
};
