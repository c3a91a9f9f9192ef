#include "core/register/harmonise.h"

#include "core/data/categorynames.h"
#include "core/data/categoryfile.h"
#include "core/data/backups.h"
#include "core/data/categorylock.h"
#include "core/data/fiche.h"
#include "core/register/ownerkey.h"
#include "core/register/spellinggroups.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr RecordField kName = kFields[Column::Nom];
constexpr RecordField kLocality = kFields[Column::Localite];

QString harmonisedCount(int count)
{
    return count == 1 ? QStringLiteral("1 fiche") : QStringLiteral("%1 fiches").arg(count);
}

} // namespace

Harmonisation::Harmonisation(const SpellingGroup &group, const QString &keepName,
                             const QString &keepLocality)
    : name(trimBlanks(keepName)), locality(trimBlanks(keepLocality))
{
    for (const SpellingGroupMember &m : group.members)
        keys.insert(m.key);
}

bool Harmonisation::applies(const QString &entryName, const QString &entryLocality) const
{
    const QString n = trimBlanks(entryName);
    const QString l = trimBlanks(entryLocality);
    if (n == name && l == locality)
        return false;
    return keys.contains(ownerkey::key(n, l));
}

int HarmoniseResult::entries() const
{
    int n = 0;
    for (const Done &d : stored)
        n += d.entries;
    return n;
}

QString HarmoniseResult::summary() const
{
    QStringList lines;
    if (stored.empty()) {
        lines << QStringLiteral("Aucune fiche n'a été réécrite dans les fichiers des catégories.");
    } else {
        QStringList parts;
        for (const Done &d : stored)
            parts << QStringLiteral("%1 (%2)").arg(categories::name(d.category), harmonisedCount(d.entries));
        lines << QStringLiteral("%1 réécrite%2 : %3.")
                     .arg(harmonisedCount(entries()), entries() > 1 ? QStringLiteral("s") : QString(),
                          parts.join(QStringLiteral(", ")));
    }
    for (const Done &d : changedOpen) {
        lines << QStringLiteral("Dans la fenêtre de saisie ouverte, %1 : %2 réécrite%3, à enregistrer par "
                                "« Menu » ; Ctrl+Z annule ce changement.")
                     .arg(categories::name(d.category), harmonisedCount(d.entries),
                          d.entries > 1 ? QStringLiteral("s") : QString());
    }
    if (!openHere.empty()) {
        QStringList names;
        for (int c : openHere)
            names << categories::name(c);
        lines << QStringLiteral("Dans la fenêtre de saisie ouverte : %1.").arg(names.join(QStringLiteral(", ")));
    }
    if (!skipped.isEmpty())
        lines << QStringLiteral("Non harmonisées :") << skipped;
    if (!failed.isEmpty())
        lines << QStringLiteral("Erreurs :") << failed;
    return lines.join(QLatin1Char('\n'));
}

HarmoniseResult harmonise(const QString &yearFolder, const Harmonisation &h,
                          const std::function<bool(int category)> &isOpenHere)
{
    HarmoniseResult result;
    const QDir dir(yearFolder);
    QByteArray nameBytes(kName.width, ' ');
    QByteArray localityBytes(kLocality.width, ' ');
    cp1252::encodeFitted(h.name, nameBytes.data(), kName.width);
    cp1252::encodeFitted(h.locality, localityBytes.data(), kLocality.width);

    for (int c = 0; c < categories::kCount; ++c) {
        const QString path = dir.filePath(categoryfile::fileName(c));
        const QString caption = categories::name(c);
        if (!QFileInfo(path).isFile())
            continue;
        if (isOpenHere && isOpenHere(c)) {
            result.openHere.push_back(c);
            continue;
        }
        CategoryLock lock;
        if (!lock.tryLock(path)) {
            if (lock.notCreated()) {
                result.failed << QStringLiteral("%1 : %2").arg(caption, lock.errorText());
            } else if (!lock.holder().known) {
                result.skipped << QStringLiteral("%1 : ouverte par un utilisateur inconnu.").arg(caption);
            } else {
                result.skipped << QStringLiteral("%1 : ouverte par %2.")
                                      .arg(caption, CategoryLock::describeHolder(lock.holder()));
            }
            continue;
        }
        // The whole file, a trailing piece shorter than a record included:
        // only the fields rewritten change.
        QFile file(path);
        QString refused;
        if (!categoryfile::openDataFile(file, QIODevice::ReadOnly, &refused)) {
            result.failed << QStringLiteral("%1 : le fichier « %2 » n'a pas pu être lu (%3).")
                                 .arg(caption, QDir::toNativeSeparators(path), refused);
            continue;
        }
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            result.failed << QStringLiteral("%1 : le fichier « %2 » n'a pas pu être lu (%3).")
                                 .arg(caption, QDir::toNativeSeparators(path),
                                      categoryfile::describeError(file));
            continue;
        }
        file.close();
        int changed = 0;
        const qsizetype records = bytes.size() / FICHE::kSize;
        for (qsizetype r = 0; r < records; ++r) {
            char *rec = bytes.data() + r * FICHE::kSize;
            const QString n = trimBlanks(cp1252::decode(rec + kName.offset, kName.width));
            const QString l = trimBlanks(cp1252::decode(rec + kLocality.offset, kLocality.width));
            if (!h.applies(n, l))
                continue;
            std::memcpy(rec + kName.offset, nameBytes.constData(), size_t(kName.width));
            std::memcpy(rec + kLocality.offset, localityBytes.constData(), size_t(kLocality.width));
            ++changed;
        }
        if (changed == 0)
            continue;
        QString error;
        if (CategoryStore::instance().save(path, bytes, {categoryfile::backupFolderFor(path)}, &error)
            == SaveResult::Failed) {
            result.failed << QStringLiteral("%1 : le fichier « %2 » n'a pas pu être enregistré (%3) ; "
                                            "il est resté tel qu'il était.")
                                 .arg(caption, QDir::toNativeSeparators(path), error);
            continue;
        }
        result.stored.push_back({c, changed});
    }
    return result;
}
