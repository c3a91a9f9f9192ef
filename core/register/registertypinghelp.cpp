#include "core/register/registertypinghelp.h"

#include "core/threads/backgroundwork.h"

#include "core/platform/allocator.h"
#include "core/ring/ageclass.h"
#include "core/register/entrychecks.h"
#include "core/register/registeroverlay.h"
#include "core/text/textutil.h"

#include <QFutureWatcher>
#include <QPromise>

RegisterTypingHelp::RegisterTypingHelp(std::function<RegisterSnapshotPtr()> snapshot, int category,
                                       int readInBackgroundFrom)
    : m_snapshot(std::move(snapshot))
    , m_category(category)
    , m_backgroundFrom(readInBackgroundFrom)
{
}

// A reading still under way is told to stop; it holds what it reads and
// gives its result to nobody.
RegisterTypingHelp::~RegisterTypingHelp()
{
    stopReading();
}

void RegisterTypingHelp::stopReading() const
{
    if (m_stop)
        m_stop->store(true);
    m_stop.reset();
    m_reading.reset();
}

QList<Completion> RegisterTypingHelp::complete(const GridModel &rows, int row, int column) const
{
    const RegisterSnapshotPtr snap = m_snapshot();
    QList<Completion> out;
    if (!snap || row < 1 || row >= rows.Rows())
        return out;
    const QString typed = trimBlanks(rows.TextMatrix(row, column));
    switch (column) {
    case Column::Nom: {
        if (typed.size() < 2)
            break;
        // Owners typed into other rows of this sitting are offered too; the
        // row being typed is not one of them.
        // While they are read, the register's counts alone.
        const RegisterOverlay *open = overlay(rows);
        for (int id : snap->completeOwners(typed, open, 8, open ? row - 1 : -1))
            out.append({snap->ownerShown(id, open),
                        {{Column::Nom, snap->ownerName(id, open)},
                         {Column::Localite, snap->ownerLocality(id, open)}},
                        Column::Pigeon});
        break;
    }
    case Column::Localite:
        if (typed.size() < 2)
            break;
        for (int id : snap->completeLocalities(typed, 8)) {
            const QString shown = snap->localities[size_t(id)].shown;
            out.append({shown, {{Column::Localite, shown}}, Column::Pigeon});
        }
        break;
    case Column::Pigeon: {
        // An old bird of this owner shown again.
        const int owner = snap->ownerOf(trimBlanks(rows.TextMatrix(row, Column::Nom)),
                                        trimBlanks(rows.TextMatrix(row, Column::Localite)));
        if (owner < 0)
            break;
        for (int id : snap->completeRings(owner, typed, 8)) {
            const QString shown = snap->ringAt(id).shown();
            out.append({shown, {{Column::Pigeon, shown}}, Column::Region});
        }
        break;
    }
    default:
        break;
    }
    // A line that would change nothing is no help.
    if (out.size() == 1 && out.front().cells.size() == 1 && out.front().cells.front().second == typed)
        out.clear();
    return out;
}

QString RegisterTypingHelp::remark(const GridModel &rows, int row, bool *mark) const
{
    *mark = false;
    if (row < 1 || row >= rows.Rows() || !GridModel::hasText(rows.dataRow(row)))
        return QString();
    // A ring of another age class than the category's: allowed (the
    // secretary decides), said and marked.
    const QString age = rings::ageClassNote(rows.dataRow(row).cell(Column::Pigeon),
                                            rings::ageClassOfCategory(m_category), m_season);
    QStringList lines;
    const RegisterSnapshotPtr snap = m_snapshot();
    // Nothing is said of the row against the others before the open rows
    // are known: a note then could claim a ring seen nowhere else that the
    // grid holds twice.
    const RegisterOverlay *open = snap ? overlay(rows) : nullptr;
    if (snap && open) {
        const RowNotes notes = checkRow(*snap, *open, row - 1);
        *mark = !notes.owner.isEmpty();
        lines = notes.lines();
    }
    if (!age.isEmpty()) {
        lines.prepend(age);
        *mark = true;
    }
    return lines.join(QStringLiteral(" · "));
}

const RegisterOverlay *RegisterTypingHelp::overlay(const GridModel &rows) const
{
    if (m_reading) {
        if (m_readingOf == &rows)
            return nullptr; // it comes
        stopReading(); // of rows no longer asked about
    }
    if (!m_indexed || m_overlay.readsAllToFollow(m_category, rows)) {
        if (rows.Rows() - 1 >= m_backgroundFrom) {
            startReading(rows);
            return nullptr;
        }
    }
    m_overlay.follow(m_category, rows);
    m_indexed = true;
    return &m_overlay;
}

void RegisterTypingHelp::startReading(const GridModel &rows) const
{
    m_indexed = false;
    // The rows as they are now: the file's bytes the loaded rows share (a
    // handle, no copy) and where each row's record lies, copies of the
    // rows typed into; should the rows come from more than one reading of
    // the file, a copy of every row (loaded rows share the file's bytes: a
    // copy of each row's handle, no text). The changes after this one are
    // taken from the rows' log once the reading is there.
    auto loaded = std::make_shared<GridModel::LoadedRecords>();
    std::shared_ptr<const std::vector<GridRow>> copy;
    if (!rows.loadedRecords(loaded.get()))
        copy = std::make_shared<const std::vector<GridRow>>(rows.dataRows());
    m_readingOf = &rows;
    m_readingAt = rows.changeCount();
    auto promise = std::make_shared<QPromise<OverlayPtr>>();
    m_reading = std::make_unique<QFutureWatcher<OverlayPtr>>();
    QObject::connect(m_reading.get(), &QFutureWatcherBase::finished, m_reading.get(), [this] { readingDone(); });
    m_reading->setFuture(promise->future());
    promise->start();
    const int category = m_category;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stop = stop;
    const RegisterSnapshotPtr names = m_snapshot();
    background::pool().start([promise, copy, loaded, category, stop, names] {
        auto read = copy ? std::make_shared<RegisterOverlay>(category, *copy)
                         : std::make_shared<RegisterOverlay>(category, *loaded, stop.get(), names.get());
        if (!stop->load())
            promise->addResult(std::move(read));
        promise->finish();
    });
}

void RegisterTypingHelp::readingDone() const
{
    if (!m_reading)
        return;
    QFutureWatcher<OverlayPtr> *done = m_reading.release();
    done->deleteLater();
    m_stop.reset();
    if (done->future().resultCount() == 0)
        return;
    const OverlayPtr read = done->result();
    m_overlay = std::move(*read);
    m_overlay.attach(*m_readingOf, m_readingAt);
    m_indexed = true;
    // The reading's working room and the overlay it replaced.
    platform::returnFreedMemory();
    if (answersChanged)
        answersChanged();
}
