/*
 * Looks an owner up in the register by trimmed name and locality, and takes the registered pair
 * when one is found. The note puts the typed spelling beside the adopted one, so it is meaningful
 * after a lookup that set changed.
 */
#include "core/import/ownerspelling.h"

#include "core/register/registersnapshot.h"
#include "core/text/textutil.h"

OwnerSpelling OwnerSpelling::of(const RegisterSnapshot &known, const QString &name, const QString &locality)
{
    OwnerSpelling s;
    s.name = trimBlanks(name);
    s.locality = trimBlanks(locality);
    const int id = known.ownerOf(s.name, s.locality);
    if (id < 0)
        return s;
    const RegisterOwner &owner = known.owners[size_t(id)];
    // Compared before s is overwritten; afterwards the two sides would be equal.
    s.changed = owner.name() != s.name || owner.locality() != s.locality;
    s.name = owner.name();
    s.locality = owner.locality();
    return s;
}

namespace {

QString spellingShown(const QString &name, const QString &locality)
{
    return locality.isEmpty() ? shortened(name) : shortened(name) + QStringLiteral(" — ") + shortened(locality);
}

} // namespace

QString OwnerSpelling::note(int line, const QString &typedName, const QString &typedLocality) const
{
    // The two texts go in with one arg call, so a "%3" typed in a name stays as typed.
    return QStringLiteral("Ligne %1 : « %2 » écrit « %3 », comme au registre.")
        .arg(line)
        .arg(spellingShown(trimBlanks(typedName), trimBlanks(typedLocality)),
             spellingShown(name, locality));
}
