#include "core/category/category.h"

#include "core/journal/journal.h"
#include "core/rows/categorybytes.h"
#include "core/state/module1.h"

Category::Category(const QString &path)
    : m_file(path)
    , m_journal(path)
{
    connect(&m_document, &CategoryDocument::rowsChanged, this, &Category::rowsChanged);
    // Undone back to the file's rows: no journal is kept of them, unless
    // the disk did not confirm the store that made them the file's.
    connect(&m_document, &CategoryDocument::backToStored, this, [this] {
        if (!m_storeUnconfirmed)
            m_journal.discardKept();
    });
}

Category::~Category()
{
    // Going without storing leaves the journal as it is.
    disconnect(&m_document, nullptr, this, nullptr);
}

bool Category::load(QString *error)
{
    QByteArray bytes;
    if (!m_file.load(&bytes, error))
        return false;
    m_document.setLoaded(rowsFromCategoryBytes(bytes, rows().decimalSeparator()));
    return true;
}

std::optional<rings::Fitted> Category::fitPigeon(int row)
{
    const GridModel &grid = rows();
    if (row < 1 || row >= grid.Rows() || grid.dataRow(row).cellSize(Column::Pigeon) <= rings::kFieldWidth)
        return std::nullopt;
    const rings::Fitted fitted = rings::fitToField(grid.TextMatrix(row, Column::Pigeon));
    setCells(row, {{Column::Pigeon, fitted.text}},
             fitted.how == rings::Fitted::How::Compact
                 ? QStringLiteral("Forme courte de la bague\nla forme courte de la bague")
                 : QStringLiteral("Pigeon coupé à 12 caractères\nla coupe du pigeon"));
    return fitted;
}

int Category::overlongPigeonRow() const
{
    const std::vector<GridRow> &data = rows().dataRows();
    for (size_t i = 0; i < data.size(); ++i) {
        // A loaded row holds its record's field: never longer.
        if (!data[i].record() && data[i].cellSize(Column::Pigeon) > rings::kFieldWidth)
            return int(i) + 1;
    }
    return 0;
}

void Category::copyOwner(int row)
{
    Module1::NOMCOPIE = rows().TextMatrix(row, Column::Nom);
    Module1::LOCCOPIE = rows().TextMatrix(row, Column::Localite);
}

void Category::pasteOwner(int first, int last)
{
    m_document.pasteOwner(first, last, Module1::NOMCOPIE, Module1::LOCCOPIE);
}

qsizetype Category::entriesToStore() const
{
    qsizetype n = 0;
    for (const GridRow &r : rows().dataRows())
        n += r.isBlank(Column::Numero) ? 0 : 1;
    return n;
}

QList<questions::UnnumberedRow> Category::unnumberedRows() const
{
    QList<questions::UnnumberedRow> out;
    const std::vector<GridRow> &data = rows().dataRows();
    for (size_t i = 0; i < data.size(); ++i) {
        const GridRow &r = data[i];
        if (r.isBlank(Column::Numero) && GridModel::hasText(r))
            out.append({static_cast<int>(i) + 1, r.cell(Column::Nom), r.cell(Column::Localite)});
    }
    return out;
}

std::optional<Question> Category::unnumberedQuestion(const QString &caption) const
{
    const QList<questions::UnnumberedRow> unnumbered = unnumberedRows();
    if (unnumbered.isEmpty())
        return std::nullopt;
    return questions::unnumberedRows(caption, unnumbered);
}

std::optional<Question> Category::replaceQuestion(const QString &caption, const DiskFile &disk,
                                                  const CategoryLock::Holder *takenBy) const
{
    return m_file.replaceQuestion(caption, rows().dataRows(), rows().decimalSeparator(), disk, takenBy);
}

Category::Added Category::addFromFile(const DiskFile &disk)
{
    Added out;
    if (!disk.read)
        return out;
    const QChar separator = rows().decimalSeparator();
    const FileComparison c = m_file.compare(rows().dataRows(), disk, separator);
    out.added = c.missingCards;
    out.modified = c.modifiedCards;
    // That file is now what "Menu" expects, and the journal's base.
    m_file.takeTheirs(disk);
    m_journal.setBase(m_file.reference());
    if (c.missing.empty())
        return out;
    // The rows share the file's bytes, as loaded rows do.
    const std::vector<GridRow> fileRows = GridRow::fromRecords(disk.recordBytes, separator, 0);
    std::vector<GridRow> added;
    added.reserve(c.missing.size());
    for (const qsizetype i : c.missing)
        added.push_back(fileRows[static_cast<size_t>(i)]);
    out.firstRow = m_document.addTheirEntries(std::move(added));
    return out;
}

std::optional<Question> Category::quitQuestion(const QString &caption) const
{
    if (!hasUnstoredChanges())
        return std::nullopt;
    return questions::quit(caption);
}

void Category::startJournal(const QString &caption)
{
    m_journal.start(m_document, caption, m_file.reference(), [this] { return m_document.hasUnstoredChanges(); });
}

bool Category::takeBackJournal(QString *error)
{
    journal::Snapshot s;
    if (!m_journal.takeBack(rows().decimalSeparator(), &s, error))
        return false;
    // Typed over another state of the file: "Menu" must find that state, or
    // ask before replacing what was stored since. The next journal keeps it.
    const LoadedFile &file = loaded();
    if (s.baseSize != file.size || s.baseHash != journal::hashOf(file.recordBytes))
        m_file.takeJournalBase(s.baseSize, s.baseHash);
    s.rows.emplace_back(); // the blank row for a new entry
    m_document.setUnstored(std::move(s.rows));
    m_journal.keepTakenBack(m_document, m_file.reference());
    return true;
}

bool Category::recordsToStore(QByteArray *records, int *badRow) const
{
    qsizetype bad = -1;
    if (buildCategoryBytes(rows().dataRows(), records, &bad))
        return true;
    *badRow = static_cast<int>(bad) + 1;
    return false;
}

SaveResult Category::store(const QByteArray &records, QString *error, QString *journalLeft)
{
    const SaveResult result = m_file.store(records, error);
    if (result == SaveResult::Failed)
        return SaveResult::Failed;
    if (result == SaveResult::Unconfirmed) {
        // Kept up to the last row typed, while the rows still count as not
        // stored; a failure here changes nothing more (the file holds them).
        QString journalError;
        flushJournal(&journalError);
    }
    m_storeUnconfirmed = result == SaveResult::Unconfirmed;
    m_document.setStored();
    // The journal goes once the file holds its rows for sure.
    if (result == SaveResult::Stored) {
        QString why;
        if (!m_journal.remove(&why) && journalLeft)
            *journalLeft = why;
    }
    m_journal.setBase(m_file.reference());
    return result;
}

RankingPage Category::rankingPage(const QString &caption) const
{
    return layoutRankingPage(caption, rows().Rows(),
                             [this](int row, int col) { return rows().TextMatrix(row, col); });
}
