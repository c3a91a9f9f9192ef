#include "core/category/category.h"

#include "core/category/categorybytes.h"
#include "core/data/categoryfile.h"
#include "core/data/recovery.h"
#include "core/state/module1.h"
#include "core/text/textutil.h"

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

QString Category::folder() const
{
    return QFileInfo(m_path).absolutePath();
}

bool Category::lock(QString *refusal)
{
    if (m_lock.tryLock(m_path) || m_lock.notCreated())
        return true; // locked, or no lock file can be made: a folder nobody stores into
    *refusal = m_lock.errorText();
    return false;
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
    // Drop the leading rows without card number, keeping one data row.
    const std::vector<GridRow> &rows = m_rows.dataRows();
    int blank = 0;
    while (blank + 1 < static_cast<int>(rows.size()) && rows[static_cast<size_t>(blank)].isBlank(Column::Numero))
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

bool Category::recordsToStore(QByteArray *records, int *badRow) const
{
    qsizetype bad = -1;
    if (buildCategoryBytes(m_rows.dataRows(), records, &bad))
        return true;
    *badRow = static_cast<int>(bad) + 1;
    return false;
}

bool Category::store(const QByteArray &records, QString *error)
{
    return CategoryStore::instance().save(m_path, records, {categoryfile::backupFolderFor(m_path)}, error);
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
