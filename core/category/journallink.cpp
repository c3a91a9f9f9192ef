/*
 * Ties the rows of an open category to a journal on disk, from finding one left behind to removing
 * it. foundJournal() remembers the path looked up, and a successful takeBack() copies it to
 * m_takenBack, which keptPath() then prefers. takeBack() therefore comes before keepTakenBack(),
 * which moves a running keeper over to that path. Once start() has made a keeper, the document's
 * rowsChanged signal drives it; without one, flush(), stop() and discardKept() have nothing to do.
 */
#include "core/category/journallink.h"

#include "core/category/categorydocument.h"
#include "core/journal/journalkeeper.h"
#include "core/rows/categorybytes.h"

#include <QFileInfo>

#include <utility>

namespace {

// True when a journal's rows are what the file holds: its numbered rows
// stored as "Menu" stores them (ranked by points) give the file's records,
// and it holds no row with text but no card number (such a row is never
// stored, so the journal would still hold something the file does not).
bool journalIsStored(const std::vector<GridRow> &journalRows, const QByteArray &fileRecords, QChar separator)
{
    GridModel rows;
    rows.setCols(Column::Count);
    rows.setDecimalSeparator(separator);
    rows.setDataRows(journalRows);
    for (const GridRow &r : rows.dataRows())
        if (r.isBlank(Column::Numero) && GridModel::hasText(r))
            return false;
    // The comparison below is byte for byte, so the rows must be in stored order first: the same
    // entries in another order would count as not stored.
    rows.Sort(Column::Points, 2, SortRule::StoredPoints);
    QByteArray records;
    qsizetype bad = -1;
    return buildCategoryBytes(rows.dataRows(), &records, &bad) && records == fileRecords;
}

} // namespace

JournalLink::JournalLink(const QString &categoryPath)
    : m_categoryPath(categoryPath)
{
}

// Defined here, where JournalKeeper is a complete type: the header only declares it, and
// unique_ptr needs the full class to delete it.
JournalLink::~JournalLink() = default;

QString JournalLink::foundJournal() const
{
    // An empty result is remembered too, so a category without a journal is looked up once, until
    // setAside() or remove() resets the answer.
    if (!m_foundJournal)
        m_foundJournal = journal::find(m_categoryPath);
    return *m_foundJournal;
}

QString JournalLink::keptPath() const
{
    return m_takenBack.isEmpty() ? journal::pathFor(m_categoryPath) : m_takenBack;
}

void JournalLink::start(CategoryDocument &document, const QString &caption, const FileState &base,
                        std::function<bool()> needed)
{
    const QString path = keptPath();
    if (path.isEmpty())
        return;
    m_needed = std::move(needed);
    m_keeper = std::make_unique<JournalKeeper>(document.rows(), path, m_categoryPath, caption);
    m_keeper->setBase(base.size, base.recordBytes, base.hash);
    m_keeper->needsJournal = m_needed;
    // The keeper is the receiver, so Qt drops the connection when stop() or another start()
    // destroys it.
    QObject::connect(&document, &CategoryDocument::rowsChanged, m_keeper.get(), &JournalKeeper::rowsChanged);
}

void JournalLink::stop()
{
    m_keeper.reset();
}

void JournalLink::setBase(const FileState &base)
{
    if (m_keeper)
        m_keeper->setBase(base.size, base.recordBytes, base.hash);
}

std::optional<questions::JournalFound> JournalLink::found(const LoadedFile &loaded, QChar separator,
                                                          QString *unreadable) const
{
    const QString path = foundJournal();
    journal::Snapshot s;
    QString error;
    if (path.isEmpty() || !journal::read(path, separator, &s, &error)) {
        // Set only for a journal that exists and fails to read; when there is none, *unreadable is
        // left as it was.
        if (unreadable && !path.isEmpty() && QFileInfo::exists(path))
            *unreadable = error.isEmpty() ? QStringLiteral("contenu inattendu") : error;
        return std::nullopt;
    }
    questions::JournalFound found;
    found.rows = static_cast<qsizetype>(s.rows.size());
    found.written = s.written;
    // The size is compared as well as the hash because it also counts a trailing piece, which is
    // not among the whole records hashed.
    found.fileChanged = s.baseSize != loaded.size || s.baseHash != journal::hashOf(loaded.recordBytes);
    found.stored = found.fileChanged && journalIsStored(s.rows, loaded.recordBytes, separator);
    return found;
}

bool JournalLink::takeBack(QChar separator, journal::Snapshot *snapshot, QString *error)
{
    const QString path = foundJournal();
    error->clear();
    if (path.isEmpty() || !journal::read(path, separator, snapshot, error)) {
        if (error->isEmpty())
            *error = QStringLiteral("le journal n'existe plus");
        return false;
    }
    m_takenBack = path;
    return true;
}

void JournalLink::keepTakenBack(CategoryDocument &document, const FileState &base)
{
    if (!m_keeper)
        return;
    if (m_keeper->path() != m_takenBack) {
        // Kept so far under another name: the rows it held are gone from
        // the grid, and the journal taken back is the one kept from now on.
        const QString caption = m_keeper->caption();
        m_keeper->discard();
        // keptPath() now gives m_takenBack, so the new keeper opens on the journal taken back,
        // with the same needed test as before.
        start(document, caption, base, m_needed);
    } else {
        setBase(base);
    }
}

bool JournalLink::setAside(const QString &caption, journal::AsideReason reason, QString *movedTo, QString *error)
{
    const QString path = foundJournal();
    if (path.isEmpty()) {
        *error = QStringLiteral("le journal n'existe plus");
        return false;
    }
    if (!journal::setAside(path, caption, reason, movedTo, error))
        return false;
    // Looked for again when asked: another one may be there still.
    m_foundJournal.reset();
    // Otherwise keptPath() would go on naming the file just moved away.
    if (m_takenBack == path)
        m_takenBack.clear();
    return true;
}

bool JournalLink::flush(bool needed, QString *error)
{
    error->clear();
    // No keeper, or nothing to write, is a success here; keep() answers false in both cases and
    // says why.
    if (!m_keeper || !needed)
        return true;
    return m_keeper->flushNow(error);
}

bool JournalLink::keep(bool needed, QString *why)
{
    why->clear();
    if (!m_keeper) {
        *why = QStringLiteral("leur journal n'a pas pu être écrit : aucun dossier de données personnel "
                              "n'est connu");
        return false;
    }
    if (!needed) {
        *why = QStringLiteral("aucun journal n'en est gardé : ce sont les fiches chargées à l'ouverture");
        return false;
    }
    QString error;
    if (m_keeper->flushNow(&error))
        return true;
    *why = QStringLiteral("leur journal n'a pas pu être écrit : %1").arg(error);
    return false;
}

bool JournalLink::remove(QString *why)
{
    const bool removed =
        m_keeper ? m_keeper->discard(why)
                 : journal::remove(keptPath(), why);
    // Forgotten even when the removal failed, so that the next question looks at the disk again.
    m_foundJournal.reset();
    return removed;
}

void JournalLink::discardKept()
{
    if (m_keeper)
        m_keeper->discard();
}
