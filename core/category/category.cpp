#include "core/category/category.h"

#include "core/rows/categorybytes.h"
#include "core/data/categoryfile.h"
#include "core/data/storerefusal.h"
#include "core/data/backups.h"
#include "core/data/recovery.h"
#include "core/journal/journal.h"
#include "core/journal/journalkeeper.h"
#include "core/register/harmonise.h"
#include "core/state/module1.h"
#include "core/text/textutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cstring>

namespace {

// The header texts and alignment of the six columns.
const char *const kFormat = ">  Numéro fiche|>            NOM et Prénom |>     Localité|>        Pigeons|>Région|>    points";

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
    rows.Sort(Column::Points, 2, SortRule::StoredPoints);
    QByteArray records;
    qsizetype bad = -1;
    return buildCategoryBytes(rows.dataRows(), &records, &bad) && records == fileRecords;
}

} // namespace

Category::Category(const QString &path)
    : m_path(path)
{
    m_rows.setDecimalSeparator(decimalSeparator(QLocale()));
    m_rows.setFormatString(QString::fromUtf8(kFormat));
    m_rows.setRows(2);
    // The one stream of changes: whatever changed the rows, commands here
    // or an undo, it is told once, as the rows tell it.
    connect(&m_rows, &GridModel::contentChanged, this, [this] {
        const auto [first, last] = m_rows.lastEdit();
        emit rowsChanged(first, last);
    });
}

Category::~Category() = default;

QString Category::folder() const
{
    return QFileInfo(m_path).absolutePath();
}

bool Category::lock(QString *refusal)
{
    m_cannotStore.clear();
    // A lock file made: the file and its backups must be writable by this
    // account too, or "Menu" would be refused. No lock file can be made: a
    // folder nobody stores into; the category opens without one.
    if (m_lock.tryLock(m_path) || m_lock.notCreated()) {
        m_cannotStore = storerefusal::reason(m_path, m_lock);
        return true;
    }
    *refusal = m_lock.errorText();
    return false;
}

void Category::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (readOnly)
        m_lock.unlock();
}

bool Category::load(QString *error)
{
    QByteArray bytes;
    if (!CategoryStore::instance().load(m_path, &bytes, error))
        return false;
    const QFileInfo info(m_path);
    m_loaded.size = info.size();
    m_loaded.modified = info.lastModified();
    m_loaded.records = bytes.size() / FICHE::kSize;
    m_loaded.recordBytes = bytes;
    m_reference = {m_loaded.size, bytes, QByteArray()};
    m_mergeBase.reset();
    m_rows.setDataRows(rowsFromCategoryBytes(bytes, m_rows.decimalSeparator()));
    m_storedGeneration = m_rows.generation();
    m_history.clear();
    return true;
}

Category::DiskFile Category::onDisk() const
{
    DiskFile disk;
    const QFileInfo info(m_path);
    if (!info.isFile()) {
        disk.state = DiskState::Gone;
        return disk;
    }
    disk.size = info.size();
    // The records themselves decide, whatever the modification time says. A
    // change within the file system's time resolution (two seconds on some
    // shared folders) is seen, and a file written again with the same bytes
    // is no change to ask about.
    QFile file(m_path);
    QString error;
    disk.read = categoryfile::openDataFile(file, QIODevice::ReadOnly, &error)
             && categoryfile::readRecordBytes(file, &disk.recordBytes, &error);
    if (!disk.read) {
        disk.recordBytes.clear();
        disk.state = DiskState::Changed;
        return disk;
    }
    const bool same = disk.size == m_reference.size
                   && (m_reference.hash.isEmpty() ? disk.recordBytes == m_reference.recordBytes
                                                  : journal::hashOf(disk.recordBytes) == m_reference.hash);
    disk.state = same ? DiskState::Unchanged : DiskState::Changed;
    return disk;
}

std::vector<GridRow> Category::rowsCopy(int first, int last) const
{
    first = std::max(first, 1);
    last = std::min(last, m_rows.Rows() - 1);
    if (first > last)
        return {};
    const auto &rows = m_rows.dataRows();
    return std::vector<GridRow>(rows.begin() + (first - 1), rows.begin() + last);
}

void Category::recordReplaced(int first, std::vector<GridRow> before, size_t nowCount)
{
    m_history.record(EditHistory::Replace{
        first, std::move(before), rowsCopy(first, first + static_cast<int>(nowCount) - 1)});
}

void Category::sortBy(int column)
{
    m_history.begin();
    if (column == Column::Points) {
        // The ranking: by the points each row is stored with.
        if (std::vector<int> order = m_rows.Sort(column, 2, SortRule::StoredPoints); !order.empty())
            m_history.record(EditHistory::Reorder{std::move(order)});
        m_history.close();
        return;
    }
    if (std::vector<int> order = m_rows.Sort(column, 1); !order.empty())
        m_history.record(EditHistory::Reorder{std::move(order)});
    // Drop the leading rows whose every cell is blank, keeping one data
    // row. A row with any text (typed name first, its card number not yet
    // known) stays where the sort put it.
    const std::vector<GridRow> &rows = m_rows.dataRows();
    int blank = 0;
    while (blank + 1 < static_cast<int>(rows.size()) && !GridModel::hasText(rows[static_cast<size_t>(blank)]))
        ++blank;
    if (blank > 0) {
        std::vector<GridRow> dropped = rowsCopy(1, blank);
        m_rows.RemoveItems(1, blank);
        m_history.record(EditHistory::Replace{1, std::move(dropped), {}});
    }
    const int end = m_rows.Rows();
    m_rows.setRows(end + 1);
    m_history.record(EditHistory::Replace{end, {}, rowsCopy(end, end)});
    m_history.close();
}

bool Category::typeCharacter(int row, int column, unsigned char code)
{
    if (row < 1 || row >= m_rows.Rows())
        return false;
    GridRow before = m_rows.dataRow(row);
    if (!m_rows.appendByte(row, column, static_cast<char>(code)))
        return false;
    if (!m_history.continuesTyping(row, column))
        m_history.begin(row, column);
    m_history.record(EditHistory::Replace{row, {std::move(before)}, rowsCopy(row, row)});
    return true;
}

void Category::eraseCharacter(int row, int column)
{
    if (row < 1 || row >= m_rows.Rows() || m_rows.dataRow(row).isEmpty(column))
        return;
    GridRow before = m_rows.dataRow(row);
    m_rows.chopByte(row, column);
    if (!m_history.continuesTyping(row, column))
        m_history.begin(row, column);
    m_history.record(EditHistory::Replace{row, {std::move(before)}, rowsCopy(row, row)});
}

std::optional<rings::Fitted> Category::fitPigeon(int row)
{
    if (row < 1 || row >= m_rows.Rows() || m_rows.dataRow(row).cellSize(Column::Pigeon) <= rings::kFieldWidth)
        return std::nullopt;
    const rings::Fitted fitted = rings::fitToField(m_rows.TextMatrix(row, Column::Pigeon));
    std::vector<GridRow> before = rowsCopy(row, row);
    m_history.begin();
    m_rows.setTextMatrix(row, Column::Pigeon, fitted.text);
    recordReplaced(row, std::move(before), 1);
    m_history.close();
    return fitted;
}

int Category::overlongPigeonRow() const
{
    const std::vector<GridRow> &rows = m_rows.dataRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // A loaded row holds its record's field: never longer.
        if (!rows[i].record() && rows[i].cellSize(Column::Pigeon) > rings::kFieldWidth)
            return int(i) + 1;
    }
    return 0;
}

void Category::clearCells(int first, int last, int column)
{
    std::vector<GridRow> before = rowsCopy(first, last);
    if (before.empty() || column < 0 || column >= m_rows.Cols())
        return;
    const size_t count = before.size();
    m_history.begin();
    m_rows.setColumnText(first, last, column, QString());
    recordReplaced(std::max(first, 1), std::move(before), count);
    m_history.close();
}

void Category::setCells(int row, const QList<std::pair<int, QString>> &cells)
{
    if (row < 1 || row >= m_rows.Rows() || cells.isEmpty())
        return;
    std::vector<GridRow> before = rowsCopy(row, row);
    m_history.begin();
    for (const auto &[column, text] : cells)
        m_rows.setTextMatrix(row, column, text);
    recordReplaced(row, std::move(before), 1);
    m_history.close();
}

void Category::growRows(int rows)
{
    const int end = m_rows.Rows();
    if (rows <= end)
        return;
    m_rows.setRows(rows);
    // Joins the characters typed just before (Enter walks on from them).
    m_history.record(EditHistory::Replace{end, {}, rowsCopy(end, rows - 1)});
}

void Category::addRow()
{
    m_history.begin();
    growRows(m_rows.Rows() + 1);
    m_history.close();
}

int Category::harmonise(const Harmonisation &h)
{
    const std::vector<GridRow> &rows = m_rows.dataRows();
    int first = 0;
    int last = 0;
    int count = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!h.applies(rows[i].cell(Column::Nom), rows[i].cell(Column::Localite)))
            continue;
        const int row = static_cast<int>(i) + 1;
        if (count++ == 0)
            first = row;
        last = row;
    }
    if (count == 0)
        return 0;
    // The rows from the first rewritten to the last replaced at once: one
    // change told, one step; the rows between keep what they are (a loaded
    // row stays the record it was read from).
    std::vector<GridRow> before = rowsCopy(first, last);
    std::vector<GridRow> after = before;
    for (GridRow &r : after) {
        if (h.applies(r.cell(Column::Nom), r.cell(Column::Localite))) {
            r.setCell(Column::Nom, h.name);
            r.setCell(Column::Localite, h.locality);
        }
    }
    m_history.begin();
    m_rows.replaceRows(first, last - first + 1, after);
    m_history.record(EditHistory::Replace{first, std::move(before), std::move(after)});
    m_history.close();
    return count;
}

bool Category::undo()
{
    return m_history.undo(m_rows);
}

bool Category::redo()
{
    return m_history.redo(m_rows);
}

void Category::copyOwner(int row)
{
    Module1::NOMCOPIE = m_rows.TextMatrix(row, Column::Nom);
    Module1::LOCCOPIE = m_rows.TextMatrix(row, Column::Localite);
}

void Category::pasteOwner(int first, int last)
{
    m_history.begin();
    std::vector<GridRow> before = rowsCopy(first, last);
    const size_t count = before.size();
    // An empty copy leaves the cells as they are.
    if (!Module1::NOMCOPIE.isEmpty())
        m_rows.setColumnText(first, last, Column::Nom, Module1::NOMCOPIE);
    if (!Module1::LOCCOPIE.isEmpty())
        m_rows.setColumnText(first, last, Column::Localite, Module1::LOCCOPIE);
    if (count > 0 && (!Module1::NOMCOPIE.isEmpty() || !Module1::LOCCOPIE.isEmpty()))
        recordReplaced(std::max(first, 1), std::move(before), count);
    if (last == m_rows.Rows() - 1)
        growRows(m_rows.Rows() + 1);
    m_history.close();
}

qsizetype Category::entriesToStore() const
{
    qsizetype n = 0;
    for (const GridRow &r : m_rows.dataRows())
        n += r.isBlank(Column::Numero) ? 0 : 1;
    return n;
}

QList<questions::UnnumberedRow> Category::unnumberedRows() const
{
    QList<questions::UnnumberedRow> out;
    const std::vector<GridRow> &rows = m_rows.dataRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const GridRow &r = rows[i];
        if (r.isBlank(Column::Numero) && GridModel::hasText(r))
            out.append({static_cast<int>(i) + 1, r.cell(Column::Nom), r.cell(Column::Localite)});
    }
    return out;
}

std::optional<Question> Category::unnumberedQuestion(const QString &caption) const
{
    const QList<questions::UnnumberedRow> rows = unnumberedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return questions::unnumberedRows(caption, rows);
}

std::optional<Question> Category::fewerEntriesQuestion(const QString &caption, qsizetype storing) const
{
    // A slip (a column emptied) must not empty the file without a word.
    if (storing >= m_loaded.records)
        return std::nullopt;
    return questions::fewerEntries(caption, m_loaded.records, storing);
}

FileComparison Category::compareWithDisk(const DiskFile &disk) const
{
    // Against the state the rows were typed over, or, after entries were
    // added from a file that has not changed since, the state before it.
    const FileState &base = disk.state == DiskState::Unchanged && m_mergeBase ? *m_mergeBase : m_reference;
    return compareWithFile(m_rows.dataRows(), disk.recordBytes,
                           base.hash.isEmpty() ? std::optional<QByteArray>(base.recordBytes) : std::nullopt,
                           m_rows.decimalSeparator());
}

std::optional<Question> Category::replaceQuestion(const QString &caption, const DiskFile &disk,
                                                  const CategoryLock::Holder *takenBy) const
{
    // Something else changed the file since it was loaded, or took it away.
    if (disk.state == DiskState::Gone)
        return questions::fileGone(caption, m_path);
    questions::ChangedFile what;
    what.changed = disk.state == DiskState::Changed;
    if (disk.read && (what.changed || m_mergeBase)) {
        const FileComparison c = compareWithDisk(disk);
        // The file whose entries were added, unchanged since: asked again
        // only when the grid lost some of them.
        if (!what.changed && !c.missing.empty())
            what.changed = true;
        what.compared = what.changed;
        what.missing = c.missingCards;
        what.modified = c.modifiedCards;
    }
    if (takenBy) {
        what.holder = questions::otherHolder(*takenBy);
        what.lockPath = lockFilePath();
    } else if (!what.changed) {
        return std::nullopt;
    }
    return questions::fileChanged(caption, m_path, what);
}

Category::Added Category::addFromFile(const DiskFile &disk)
{
    Added out;
    if (!disk.read)
        return out;
    const FileComparison c = compareWithDisk(disk);
    out.added = c.missingCards;
    out.modified = c.modifiedCards;
    // That file is now what "Menu" expects, and the journal's base; what
    // it is compared against stays the state the rows came from.
    if (disk.state == DiskState::Changed)
        m_mergeBase = m_reference;
    m_reference = {disk.size, disk.recordBytes, QByteArray()};
    if (m_journal)
        m_journal->setBase(m_reference.size, m_reference.recordBytes);
    if (c.missing.empty())
        return out;
    // The rows share the file's bytes, as loaded rows do.
    const std::vector<GridRow> fileRows = GridRow::fromRecords(disk.recordBytes, m_rows.decimalSeparator(), 0);
    std::vector<GridRow> added;
    added.reserve(c.missing.size());
    for (const qsizetype i : c.missing)
        added.push_back(fileRows[static_cast<size_t>(i)]);
    // After the last row with text, ahead of the blank rows at the end.
    const std::vector<GridRow> &rows = m_rows.dataRows();
    int at = static_cast<int>(rows.size());
    while (at > 0 && !GridModel::hasText(rows[static_cast<size_t>(at - 1)]))
        --at;
    const int first = at + 1;
    const int count = static_cast<int>(added.size());
    m_history.begin();
    m_rows.replaceRows(first, 0, added);
    m_history.record(EditHistory::Replace{first, {}, std::move(added)});
    if (first + count == m_rows.Rows())
        growRows(m_rows.Rows() + 1); // a blank row for the next entry
    m_history.close();
    out.firstRow = first;
    return out;
}

CategoryLock::Check Category::keepLock(CategoryLock::Holder *holder)
{
    return m_lock.restore(holder);
}

std::optional<Question> Category::quitQuestion(const QString &caption) const
{
    if (!hasUnstoredChanges())
        return std::nullopt;
    return questions::quit(caption);
}

QString Category::foundJournal() const
{
    if (!m_foundJournal)
        m_foundJournal = journal::find(m_path);
    return *m_foundJournal;
}

void Category::startJournal(const QString &caption)
{
    // Into the journal taken back, whatever its name: never a second one.
    const QString path = m_takenBackJournal.isEmpty() ? journal::pathFor(m_path) : m_takenBackJournal;
    if (path.isEmpty())
        return;
    m_journal = std::make_unique<JournalKeeper>(m_rows, path, m_path, caption);
    m_journal->setBase(m_reference.size, m_reference.recordBytes, m_reference.hash);
    m_journal->needsJournal = [this] { return hasUnstoredChanges(); };
    connect(this, &Category::rowsChanged, m_journal.get(), &JournalKeeper::rowsChanged);
}

void Category::stopJournal()
{
    m_journal.reset();
}

std::optional<questions::JournalFound> Category::journalFound(QString *unreadable) const
{
    const QString path = foundJournal();
    journal::Snapshot s;
    QString error;
    if (path.isEmpty() || !journal::read(path, m_rows.decimalSeparator(), &s, &error)) {
        if (unreadable && !path.isEmpty() && QFileInfo::exists(path))
            *unreadable = error.isEmpty() ? QStringLiteral("contenu inattendu") : error;
        return std::nullopt;
    }
    questions::JournalFound found;
    found.rows = static_cast<qsizetype>(s.rows.size());
    found.written = s.written;
    found.fileChanged = s.baseSize != m_loaded.size || s.baseHash != journal::hashOf(m_loaded.recordBytes);
    found.stored = found.fileChanged && journalIsStored(s.rows, m_loaded.recordBytes, m_rows.decimalSeparator());
    return found;
}

bool Category::takeBackJournal(QString *error)
{
    const QString path = foundJournal();
    journal::Snapshot s;
    error->clear();
    if (path.isEmpty() || !journal::read(path, m_rows.decimalSeparator(), &s, error)) {
        if (error->isEmpty())
            *error = QStringLiteral("le journal n'existe plus");
        return false;
    }
    m_takenBackJournal = path;
    // Typed over another state of the file: "Menu" must find that state, or
    // ask before replacing what was stored since. The next journal keeps it.
    if (s.baseSize != m_loaded.size || s.baseHash != journal::hashOf(m_loaded.recordBytes))
        m_reference = {s.baseSize, QByteArray(), s.baseHash};
    s.rows.emplace_back(); // the blank row for a new entry
    m_rows.setDataRows(std::move(s.rows));
    m_history.clear();
    if (m_journal && m_journal->path() != path) {
        // Kept so far under another name: the rows it held are gone from
        // the grid, and the journal taken back is the one kept from now on.
        const QString caption = m_journal->caption();
        m_journal->discard();
        startJournal(caption);
    } else if (m_journal) {
        m_journal->setBase(m_reference.size, m_reference.recordBytes, m_reference.hash);
    }
    return true;
}

bool Category::setJournalAside(const QString &caption, journal::AsideReason reason, QString *movedTo,
                               QString *error)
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
    if (m_takenBackJournal == path)
        m_takenBackJournal.clear();
    return true;
}

bool Category::flushJournal(QString *error)
{
    error->clear();
    if (!m_journal || !hasUnstoredChanges())
        return true;
    return m_journal->flushNow(error);
}

bool Category::keepInJournal(QString *why)
{
    why->clear();
    if (!m_journal) {
        *why = QStringLiteral("leur journal n'a pas pu être écrit : aucun dossier de données personnel "
                              "n'est connu");
        return false;
    }
    if (!hasUnstoredChanges()) {
        *why = QStringLiteral("aucun journal n'en est gardé : ce sont les fiches chargées à l'ouverture");
        return false;
    }
    QString error;
    if (m_journal->flushNow(&error))
        return true;
    *why = QStringLiteral("leur journal n'a pas pu être écrit : %1").arg(error);
    return false;
}

bool Category::recordsToStore(QByteArray *records, int *badRow) const
{
    qsizetype bad = -1;
    if (buildCategoryBytes(m_rows.dataRows(), records, &bad))
        return true;
    *badRow = static_cast<int>(bad) + 1;
    return false;
}

SaveResult Category::store(const QByteArray &records, QString *error, QString *journalLeft)
{
    const SaveResult result =
        CategoryStore::instance().save(m_path, records, {categoryfile::backupFolderFor(m_path)}, error);
    if (result == SaveResult::Failed)
        return SaveResult::Failed;
    if (result == SaveResult::Unconfirmed && m_journal) {
        // Kept up to the last row typed, while the rows still count as not
        // stored; a failure here changes nothing more (the file holds them).
        QString journalError;
        flushJournal(&journalError);
    }
    // The file is now what the rows are.
    const QFileInfo info(m_path);
    m_loaded.size = info.size();
    m_loaded.modified = info.lastModified();
    m_loaded.records = records.size() / FICHE::kSize;
    m_loaded.recordBytes = records;
    m_reference = {m_loaded.size, records, QByteArray()};
    m_mergeBase.reset();
    m_storedGeneration = m_rows.generation();
    // The journal goes once the file holds its rows for sure (also one
    // taken back without a keeper of its own).
    if (result == SaveResult::Stored) {
        QString why;
        const bool removed = m_journal ? m_journal->discard(&why)
                                       : journal::remove(m_takenBackJournal.isEmpty() ? journal::pathFor(m_path)
                                                                                      : m_takenBackJournal,
                                                         &why);
        if (!removed && journalLeft)
            *journalLeft = why;
        m_foundJournal.reset();
    }
    if (m_journal)
        m_journal->setBase(m_reference.size, m_reference.recordBytes);
    return result;
}

RankingPage Category::rankingPage(const QString &caption) const
{
    return layoutRankingPage(
        caption, m_rows.Rows(), [this](int row, int col) { return m_rows.TextMatrix(row, col); });
}

bool Category::storeRecovery(const QByteArray &records, const QString &caption, recovery::Journal journal,
                             QString *recoveryPath, QString *error) const
{
    return recovery::writeRecoveryFile(records, m_path, caption, journal, recoveryPath, error);
}
