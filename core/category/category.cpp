#include "core/category/category.h"

#include "core/category/categorybytes.h"
#include "core/data/categoryfile.h"
#include "core/data/recovery.h"
#include "core/journal/journal.h"
#include "core/journal/journalkeeper.h"
#include "core/state/module1.h"
#include "core/text/textutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstring>

namespace {

// The header texts and alignment of the six columns.
const char *const kFormat = ">  Numéro fiche|>            NOM et Prénom |>     Localité|>        Pigeons|>Région|>    points";

} // namespace

Category::Category(const QString &path)
    : m_path(path)
{
    m_rows.setDecimalSeparator(decimalSeparator(QLocale()));
    m_rows.setFormatString(QString::fromUtf8(kFormat));
    m_rows.setRows(2);
}

Category::~Category() = default;

QString Category::folder() const
{
    return QFileInfo(m_path).absolutePath();
}

bool Category::lock(QString *refusal)
{
    m_cannotStore.clear();
    if (m_lock.tryLock(m_path)) {
        // A lock file could be made; the file and its backups must be
        // writable by this account too, or "Menu" would be refused.
        m_cannotStore = categoryfile::whyCannotStore(m_path);
        return true;
    }
    if (m_lock.notCreated()) {
        // No lock file can be made: a folder nobody stores into.
        m_cannotStore = QStringLiteral("son dossier\n%1\nne peut pas être modifié.\n\n%2")
                            .arg(QDir::toNativeSeparators(folder()), m_lock.errorText());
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
    m_rows.setDataRows(rowsFromCategoryBytes(bytes, m_rows.decimalSeparator()));
    m_storedGeneration = m_rows.generation();
    return true;
}

Category::DiskState Category::diskState() const
{
    const QFileInfo info(m_path);
    if (!info.isFile())
        return DiskState::Gone;
    if (info.size() != m_loaded.size)
        return DiskState::Changed;
    // Same length: the records themselves decide, whatever the modification
    // time says. A change within the file system's time resolution (two
    // seconds on some shared folders) is seen, and a file written again with
    // the same bytes is no change to ask about.
    QFile file(m_path);
    QByteArray now;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !categoryfile::readRecordBytes(file, &now, &error)
        || now != m_loaded.recordBytes)
        return DiskState::Changed;
    return DiskState::Unchanged;
}

void Category::sortBy(int column)
{
    if (column == Column::Points) {
        // The ranking: by the points each row is stored with.
        m_rows.Sort(column, 2, SortRule::StoredPoints);
        return;
    }
    m_rows.Sort(column, 1);
    // Drop the leading rows whose every cell is blank, keeping one data
    // row. A row with any text (typed name first, its card number not yet
    // known) stays where the sort put it.
    const std::vector<GridRow> &rows = m_rows.dataRows();
    int blank = 0;
    while (blank + 1 < static_cast<int>(rows.size()) && !GridModel::hasText(rows[static_cast<size_t>(blank)]))
        ++blank;
    m_rows.RemoveItems(1, blank);
    m_rows.setRows(m_rows.Rows() + 1);
}

bool Category::typeCharacter(int row, int column, unsigned char code)
{
    return m_rows.appendByte(row, column, static_cast<char>(code));
}

void Category::eraseCharacter(int row, int column)
{
    m_rows.chopByte(row, column);
}

void Category::clearCells(int first, int last, int column)
{
    m_rows.setColumnText(first, last, column, QString());
}

void Category::copyOwner(int row)
{
    Module1::NOMCOPIE = m_rows.TextMatrix(row, Column::Nom);
    Module1::LOCCOPIE = m_rows.TextMatrix(row, Column::Localite);
}

void Category::pasteOwner(int first, int last)
{
    // An empty copy leaves the cells as they are.
    if (!Module1::NOMCOPIE.isEmpty())
        m_rows.setColumnText(first, last, Column::Nom, Module1::NOMCOPIE);
    if (!Module1::LOCCOPIE.isEmpty())
        m_rows.setColumnText(first, last, Column::Localite, Module1::LOCCOPIE);
    if (last == m_rows.Rows() - 1)
        m_rows.setRows(m_rows.Rows() + 1);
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

std::optional<Question> Category::replaceQuestion(const QString &caption) const
{
    // Something else changed the file since it was loaded, or took it away.
    switch (diskState()) {
    case DiskState::Unchanged:
        return std::nullopt;
    case DiskState::Changed:
        return questions::fileChanged(caption, m_path);
    case DiskState::Gone:
        return questions::fileGone(caption, m_path);
    }
    return std::nullopt;
}

std::optional<Question> Category::quitQuestion(const QString &caption) const
{
    if (!hasUnstoredChanges())
        return std::nullopt;
    return questions::quit(caption);
}

void Category::startJournal(const QString &caption)
{
    const QString path = journal::pathFor(m_path);
    if (path.isEmpty())
        return;
    m_journal = std::make_unique<JournalKeeper>(m_rows, path, m_path, caption);
    m_journal->setBase(m_loaded.size, m_loaded.recordBytes);
    m_journal->needsJournal = [this] { return hasUnstoredChanges(); };
}

void Category::stopJournal()
{
    m_journal.reset();
}

std::optional<questions::JournalFound> Category::journalFound(QString *unreadable) const
{
    const QString path = journal::pathFor(m_path);
    journal::Snapshot s;
    QString error;
    if (!journal::read(path, m_rows.decimalSeparator(), &s, &error)) {
        if (unreadable && !path.isEmpty() && QFileInfo::exists(path))
            *unreadable = error.isEmpty() ? QStringLiteral("contenu inattendu") : error;
        return std::nullopt;
    }
    questions::JournalFound found;
    found.rows = static_cast<qsizetype>(s.rows.size());
    found.written = s.written;
    found.fileChanged = s.baseSize != m_loaded.size || s.baseHash != journal::hashOf(m_loaded.recordBytes);
    return found;
}

bool Category::takeBackJournal(QString *error)
{
    journal::Snapshot s;
    if (!journal::read(journal::pathFor(m_path), m_rows.decimalSeparator(), &s, error)) {
        if (error->isEmpty())
            *error = QStringLiteral("le journal n'existe plus");
        return false;
    }
    s.rows.emplace_back(); // the blank row for a new entry
    m_rows.setDataRows(std::move(s.rows));
    return true;
}

bool Category::setJournalAside(const QString &caption, QString *movedTo, QString *error)
{
    return journal::setAside(journal::pathFor(m_path), caption, movedTo, error);
}

bool Category::flushJournal(QString *error)
{
    error->clear();
    if (!m_journal || !hasUnstoredChanges())
        return true;
    return m_journal->flushNow(error);
}

bool Category::recordsToStore(QByteArray *records, int *badRow) const
{
    qsizetype bad = -1;
    if (buildCategoryBytes(m_rows.dataRows(), records, &bad))
        return true;
    *badRow = static_cast<int>(bad) + 1;
    return false;
}

SaveResult Category::store(const QByteArray &records, QString *error)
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
    m_storedGeneration = m_rows.generation();
    if (m_journal) {
        if (result == SaveResult::Stored)
            m_journal->discard();
        m_journal->setBase(m_loaded.size, m_loaded.recordBytes);
    }
    return result;
}

RankingPage Category::rankingPage(const QString &caption) const
{
    return layoutRankingPage(
        caption, m_rows.Rows(), [this](int row, int col) { return m_rows.TextMatrix(row, col); });
}

bool Category::storeRecovery(const QByteArray &records, const QString &caption, QString *recoveryPath,
                             QString *error) const
{
    return recovery::writeRecoveryFile(records, m_path, caption, recoveryPath, error);
}
