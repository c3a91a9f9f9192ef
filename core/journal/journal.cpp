/*
 * Stores the unsaved rows of a category in a journal file outside the year folder, and finds them
 * again after a stop. Rows go through encode and writeDurably to the disk, and come back through
 * find, read and decode, which accepts a journal whose closing hash and row count agree. A
 * journal's name is derived from the category file's path, and the path is also written in its
 * header, so that a journal made under another path to the same file can still be matched. A
 * journal ends by being removed or set aside under a new name.
 */
#include "core/journal/journal.h"

#include "core/data/categoryfile.h"
#include "core/data/durablewrite.h"
#include "core/data/recovery.h"
#include "core/platform/filesync.h"
#include "core/platform/universalpath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace journal {

namespace {

// Written by encode and compared whole by decode and recordedPath: a change here makes the
// journals already on disk unreadable.
const QByteArray kFirstLine = "MERVANDES journal 1";
constexpr int kHashSize = 20; // SHA-1

QString failed(const QString &reason)
{
    return QStringLiteral("le journal n'a pas pu être écrit (%1)").arg(reason);
}

void putLength(QByteArray &out, qsizetype n)
{
    // Four bytes in a fixed order, whatever the machine's own: a length of 5 is stored as 05 00 00
    // 00.
    char b[4];
    qToLittleEndian<quint32>(static_cast<quint32>(n), b);
    out.append(b, 4);
}

} // namespace

QString folder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("journal"));
}

namespace {

// The canonical path of the file (see fileKey), in its own case.
QString canonicalOf(const QString &categoryPath)
{
    const QFileInfo info(categoryPath);
    QString path = info.canonicalFilePath();
    if (path.isEmpty()) {
        // Not made yet (or a link to nothing): the folder it goes into.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        // For a category file not made yet, links in its folder are still resolved, so the
        // journal's name stays the same once the file exists. With no such folder either, the
        // absolute path as given is used.
        path = folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
    }
    return platform::universalPath(path);
}

QString foldedKey(const QString &path)
{
#ifdef Q_OS_WIN
    // Two spellings of a path that differ in case are one file on Windows and must give one key.
    // The folding serves the key alone; journalName receives the path in its own case for the
    // readable part.
    return path.toCaseFolded();
#else
    return path;
#endif
}

constexpr Qt::CaseSensitivity kNameCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

// "<year folder>-<file>-", what a journal's name starts with.
QString namePrefix(const QString &categoryPath)
{
    const QFileInfo category(categoryPath);
    return QFileInfo(category.absolutePath()).fileName() + QLatin1Char('-') + category.fileName()
         + QLatin1Char('-');
}

QString journalName(const QString &namedAfter, const QString &keyed)
{
    // The readable prefix holds just the last folder and the file name, so a/2024/X and b/2024/X
    // share it. Eight hexadecimal digits of the hash of the full path tell them apart.
    const QByteArray key = QCryptographicHash::hash(keyed.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return namePrefix(namedAfter) + QString::fromLatin1(key) + QStringLiteral(".journal");
}

// True when name is prefix, 8 hexadecimal digits and ".journal".
bool isJournalName(const QString &name, const QString &prefix)
{
    const QString suffix = QStringLiteral(".journal");
    // With the length fixed first, the eight characters between prefix and suffix are exactly the
    // key. Its digits are accepted in lower case, as toHex writes them.
    if (name.size() != prefix.size() + 8 + suffix.size() || !name.startsWith(prefix, kNameCase)
        || !name.endsWith(suffix, Qt::CaseInsensitive))
        return false;
    const QStringView key = QStringView(name).mid(prefix.size(), 8);
    return std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

} // namespace

// Resolves links, so that a link and its target give the same key. Paths are to be compared
// through this and not as text.
QString fileKey(const QString &categoryPath)
{
    return foldedKey(canonicalOf(categoryPath));
}

QString pathFor(const QString &categoryPath)
{
    const QString where = folder();
    if (where.isEmpty())
        return QString();
    return QDir(where).filePath(journalName(canonicalOf(categoryPath), fileKey(categoryPath)));
}

QString pathAsWrittenFor(const QString &categoryPath)
{
    const QString where = folder();
    if (where.isEmpty())
        return QString();
    const QString written = QFileInfo(categoryPath).absoluteFilePath();
    // No link is resolved and no case folded here, unlike pathFor; the two names differ whenever
    // the path is not already in canonical form.
    return QDir(where).filePath(journalName(written, written));
}

// Tries the two names that can be computed first, and lists the folder when neither exists. Empty
// means no journal was found, or that there is no folder to look in.
QString find(const QString &categoryPath)
{
    const QString where = folder();
    if (where.isEmpty())
        return QString();
    const QString own = pathFor(categoryPath);
    if (QFileInfo::exists(own))
        return own;
    const QString written = pathAsWrittenFor(categoryPath);
    if (QFileInfo::exists(written))
        return written;
    // Written through another way to the file: by a version that keyed the
    // journal on the path as written, the folder then reached as it is no
    // longer (a link since removed or added, a share mounted elsewhere).
    // Its name starts as this category's, by either of its names.
    QStringList prefixes{namePrefix(canonicalOf(categoryPath))};
    if (const QString other = namePrefix(QFileInfo(categoryPath).absoluteFilePath());
        prefixes.indexOf(other) < 0)
        prefixes << other;
    const QString key = fileKey(categoryPath);
    const QDir dir(where);
    for (const QString &name : dir.entryList({QStringLiteral("*.journal")}, QDir::Files, QDir::Name)) {
        // Names are filtered before a file is opened, so journals of other categories are not
        // read.
        if (std::none_of(prefixes.begin(), prefixes.end(),
                         [&name](const QString &prefix) { return isJournalName(name, prefix); }))
            continue;
        const QString path = dir.filePath(name);
        const QString recorded = recordedPath(path);
        // The recorded path decides, not the key in the name, which was made from another spelling
        // of the path. A relative path is refused because it would be resolved against the current
        // folder and could match by accident.
        if (!recorded.isEmpty() && QDir::isAbsolutePath(recorded) && fileKey(recorded) == key)
            return path;
    }
    return QString();
}

QString recordedPath(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The header's first lines, the path among them; never more than a few
    // kilobytes read, whatever the file holds.
    constexpr qint64 kLongest = 4096;
    if (file.readLine(kLongest) != kFirstLine + '\n')
        return QString();
    // At most 16 lines are tried. A line cut at kLongest has no line end, and an empty line closes
    // the header; both give an empty path.
    for (int line = 0; line < 16; ++line) {
        QByteArray raw = file.readLine(kLongest);
        if (!raw.endsWith('\n') || raw == "\n")
            return QString();
        raw.chop(1);
        if (raw.startsWith("chemin="))
            return QString::fromUtf8(raw.mid(7));
    }
    return QString();
}

QByteArray hashOf(const QByteArray &recordBytes)
{
    return QCryptographicHash::hash(recordBytes, QCryptographicHash::Sha1);
}

QByteArray encode(const Snapshot &s)
{
    QByteArray out;
    // Line breaks in a value become spaces: a header line ends at the first one, and two in a row
    // would end the whole header early for decode.
    const auto line = [&out](const char *key, const QString &value) {
        QString clean = value;
        clean.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        out += key + QByteArray("=") + clean.toUtf8() + '\n';
    };
    // An estimate for reserve: 256 bytes for the header, then each row by its kind. Too low a
    // figure costs a reallocation, not a wrong result.
    qsizetype size = 256;
    for (const GridRow &r : s.rows)
        size += r.record() ? 1 + FICHE::kSize : 1 + 4 * GridRow::kCells + 64;
    out.reserve(size);
    out += kFirstLine + '\n';
    line("chemin", s.categoryPath);
    line("categorie", s.caption);
    line("ecrit", s.written.toUTC().toString(Qt::ISODateWithMs));
    line("fichier-longueur", QString::number(s.baseSize));
    line("fichier-sha1", QString::fromLatin1(s.baseHash.toHex()));
    line("lignes", QString::number(s.rows.size()));
    out += '\n';
    GridRow::NumberBuffer buf;
    for (const GridRow &r : s.rows) {
        // A row that still has its record is stored byte for byte after 'R', at a fixed size.
        // Other rows follow 'T' as cells, each preceded by its length, so a cell may hold any byte
        // without escaping.
        if (const char *record = r.record()) {
            out += 'R';
            out.append(record, FICHE::kSize);
            continue;
        }
        out += 'T';
        for (int c = 0; c < GridRow::kCells; ++c) {
            // The view may point into buf, so it is appended before the next cell uses buf again.
            const QByteArrayView cell = r.cellBytes(c, buf);
            putLength(out, cell.size());
            out.append(cell.data(), cell.size());
        }
    }
    // Covers everything before it, first line included, and must stay the last thing appended:
    // decode takes the final 20 bytes as the hash.
    out += QCryptographicHash::hash(out, QCryptographicHash::Sha1);
    return out;
}

// Use s only when this returns true: a failure after the header has been read can leave it with
// part of the rows. The separator is not stored in the journal, so the caller has to supply it.
bool decode(const QByteArray &bytes, QChar sep, Snapshot *s, QString *error)
{
    const QString damaged = QStringLiteral("le journal est incomplet ou abîmé");
    if (bytes.size() < kHashSize || !bytes.startsWith(kFirstLine + '\n')) {
        *error = damaged;
        return false;
    }
    const QByteArrayView body(bytes.constData(), bytes.size() - kHashSize);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha1) != bytes.right(kHashSize)) {
        *error = damaged;
        return false;
    }
    const qsizetype headerEnd = bytes.indexOf("\n\n");
    // The blank line must lie before the hash; two line breaks found among the hash's own bytes do
    // not count as a header end.
    if (headerEnd < 0 || headerEnd + 2 > body.size()) {
        *error = damaged;
        return false;
    }
    *s = Snapshot();
    // Without a "lignes" line this stays -1, which no number of rows equals, and the last check
    // refuses the journal.
    qint64 count = -1;
    for (const QByteArray &raw : bytes.left(headerEnd).split('\n').mid(1)) {
        const qsizetype eq = raw.indexOf('=');
        // Lines without a key are skipped, and keys not listed below are ignored without an error.
        if (eq <= 0)
            continue;
        const QByteArray key = raw.left(eq);
        const QString value = QString::fromUtf8(raw.mid(eq + 1));
        if (key == "chemin")
            s->categoryPath = value;
        else if (key == "categorie")
            s->caption = value;
        else if (key == "ecrit")
            s->written = QDateTime::fromString(value, Qt::ISODateWithMs);
        else if (key == "fichier-longueur")
            s->baseSize = value.toLongLong();
        else if (key == "fichier-sha1")
            s->baseHash = QByteArray::fromHex(value.toLatin1());
        else if (key == "lignes")
            count = value.toLongLong();
    }
    const char *p = bytes.constData() + headerEnd + 2;
    const char *end = body.data() + body.size();
    while (p < end) {
        // An 'R' with fewer bytes left than a record falls through to the next test, is not 'T'
        // there, and is reported as damaged.
        if (*p == 'R' && end - p >= 1 + FICHE::kSize) {
            GridRow row;
            row.assignFromRecord(p + 1, sep);
            s->rows.push_back(std::move(row));
            p += 1 + FICHE::kSize;
            continue;
        }
        if (*p != 'T') {
            *error = damaged;
            return false;
        }
        ++p;
        std::array<QByteArrayView, GridRow::kCells> cells;
        for (int c = 0; c < GridRow::kCells; ++c) {
            if (end - p < 4) {
                *error = damaged;
                return false;
            }
            const quint32 n = qFromLittleEndian<quint32>(p);
            p += 4;
            // Compares what is left with n instead of computing p + n, which could run past the
            // address range for a length near 4 GB. With 3 bytes left, a length of 5 is refused.
            if (quint64(end - p) < n) {
                *error = damaged;
                return false;
            }
            cells[static_cast<size_t>(c)] = QByteArrayView(p, n);
            p += n;
        }
        s->rows.push_back(GridRow::fromCells(cells));
    }
    if (count != static_cast<qint64>(s->rows.size())) {
        *error = damaged;
        return false;
    }
    return true;
}

QString notProtectedText(const QString &error, const QDateTime &lastGood)
{
    const QString since = lastGood.isValid()
        ? QStringLiteral("depuis %1").arg(lastGood.toString(QStringLiteral("HH:mm:ss")))
        : QStringLiteral("depuis l'ouverture de la catégorie");
    return QStringLiteral("Attention : les fiches saisies ou modifiées %1 ne sont pas protégées contre un arrêt "
                          "du programme, %2. « Menu » les enregistre toujours ; le journal est réessayé.")
        .arg(since, error);
}

namespace {
// Guards injectedFailure, so that it may be set on one thread while another writes a journal.
std::mutex failureMutex;
QString injectedFailure;
} // namespace

namespace testing {
void setWriteFailure(const QString &reason)
{
    std::lock_guard lock(failureMutex);
    injectedFailure = reason;
}
} // namespace testing

bool writeDurably(const QString &path, const QByteArray &bytes, QString *error)
{
    {
        // Held for this test alone and released before the disk is touched, so a slow write does
        // not block setWriteFailure.
        std::lock_guard lock(failureMutex);
        if (!injectedFailure.isEmpty()) {
            *error = failed(injectedFailure);
            return false;
        }
    }
    const QString where = QFileInfo(path).absolutePath();
    // mkpath tells only success or failure, so the cause is taken from errno. It is cleared first
    // to keep an older error out of the message, and EACCES is used when nothing was set.
    errno = 0;
    if (!QDir().mkpath(where)) {
        *error = failed(categoryfile::describeErrno(errno ? errno : EACCES));
        return false;
    }
    QString why;
    if (!categoryfile::writeDurably(path, bytes, &why)) {
        *error = failed(why);
        return false;
    }
    return true;
}

bool read(const QString &path, QChar sep, Snapshot *snapshot, QString *error)
{
    // An empty error together with false means there is no journal; with a text, there is one that
    // could not be opened or decoded.
    error->clear();
    QFile file(path);
    if (!file.exists())
        return false;
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = categoryfile::describeError(file);
        return false;
    }
    return decode(file.readAll(), sep, snapshot, error);
}

bool remove(const QString &path, QString *error)
{
    QFile file(path);
    // A file that is not there counts as removed. Otherwise up to five attempts are made, with
    // waits of 20, 40, 80 and 160 ms between them, 300 ms in all, during which the calling thread
    // is blocked.
    for (int attempt = 0; file.exists(); ++attempt) {
        if (file.remove()) {
            int code = 0;
            // The code is not looked at: the file is already gone, so a folder that cannot be
            // synced does not turn the removal into a failure.
            platform::syncFolder(QFileInfo(path).absolutePath(), &code);
            return true;
        }
        if (attempt == 4) {
            if (error)
                *error = categoryfile::describeError(file);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 << attempt));
    }
    return true;
}

bool setAside(const QString &path, const QString &caption, AsideReason reason, QString *movedTo,
              QString *error)
{
    const QString where = recovery::folder();
    errno = 0;
    if (where.isEmpty() || !QDir().mkpath(where)) {
        *error = QStringLiteral("le dossier de récupération n'a pas pu être créé (%1)")
                     .arg(categoryfile::describeErrno(errno ? errno : EACCES));
        return false;
    }
    // "<year folder>-<file>" without the journal's key.
    QString name = QFileInfo(path).completeBaseName();
    // completeBaseName drops just ".journal", and the cut at the last dash drops the key:
    // 2024-X.DAT-1a2b3c4d.journal becomes 2024-X.DAT.
    name = name.left(name.lastIndexOf(QLatin1Char('-')));
    const QString base = QDir(where).filePath(name + QLatin1Char(' ') + categoryfile::nameTimeStamp());
    QString target = base + QStringLiteral(".journal");
    // Two journals set aside at the same time stamp must not collide: the second gets "-2" before
    // its suffix, the third "-3".
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".journal");
    // Renamed within one data folder; copied where the two folders lie on
    // different disks.
    if (!QFile::rename(path, target)) {
        // When this fails too, the function returns before the source is removed, so the journal
        // keeps its place and name.
        if (!QFile::copy(path, target)) {
            *error = QStringLiteral("le journal n'a pas pu être déplacé dans\n%1").arg(QDir::toNativeSeparators(where));
            return false;
        }
        QFile::remove(path);
    }
    int code = 0;
    // Both folders have changed, one gaining a name and the other losing one, so both are synced;
    // the result of either does not alter the outcome.
    platform::syncFolder(where, &code);
    platform::syncFolder(QFileInfo(path).absolutePath(), &code);
    *movedTo = target;
    {
        const QString when = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy à HH:mm:ss"));
        QString why;
        switch (reason) {
        case AsideReason::OpenedStored:
            why = QStringLiteral("mis de côté le %1 quand la catégorie a été ouverte sur son fichier enregistré.")
                      .arg(when);
            break;
        case AsideReason::Unreadable:
            why = QStringLiteral("mis de côté le %1 parce qu'il ne se relisait pas en entier.").arg(when);
            break;
        case AsideReason::AlreadyStored:
            why = QStringLiteral("mis de côté le %1 parce que ses fiches étaient déjà celles du fichier "
                                 "de la catégorie (enregistrées avant un arrêt du programme).")
                      .arg(when);
            break;
        }
        // The note has to give the old name: the new one has a space and a time stamp after the
        // file name, which isJournalName does not match, so find would pass over it. All four
        // texts go in with one arg call, so a "%3" in a caption is left alone.
        const QString note =
            QStringLiteral("Journal des fiches saisies dans la catégorie « %1 » et non enregistrées, "
                           "%2\n\n"
                           "Pour le faire proposer de nouveau, remettez-le dans le dossier\n%3\n"
                           "sous le nom\n%4\npuis ouvrez la catégorie.\n")
                .arg(caption, why, QDir::toNativeSeparators(QFileInfo(path).absolutePath()),
                     QFileInfo(path).fileName());
        // A help only: a note that cannot be written is left out whole,
        // never left short.
        QString noteError;
        categoryfile::writeDocument(target + QStringLiteral(".txt"), note.toUtf8(), &noteError);
    }
    return true;
}

} // namespace journal
