#include "core/palmares/palmaresreader.h"

#include "core/data/categorynames.h"
#include "core/rows/gridrow.h"
#include "core/rows/sortkey.h"
#include "core/data/categoryfile.h"
#include "core/data/categorylock.h"
#include "core/print/pagelayout.h"
#include "core/register/spellinggroups.h"
#include "core/text/textutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Record numbers for a check line: "3 et 7", "3, 5 et 7"; at most a few,
// then "…".
QString recordList(const QList<int> &records)
{
    constexpr int kShown = 10;
    QStringList shown;
    for (int i = 0; i < records.size() && i < kShown; ++i)
        shown << QString::number(records.at(i));
    if (records.size() > kShown)
        return shown.join(QStringLiteral(", ")) + QStringLiteral("…");
    if (shown.size() == 1)
        return shown.first();
    const QString last = shown.takeLast();
    return shown.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last;
}

// Lines of the checks for texts found more than once: key -> records, in
// the order the first of each was found.
void addRepeats(const QString &category, const QList<QPair<QString, QList<int>>> &found,
                const QString &what, const QString &verb, QStringList *checks)
{
    for (const auto &[text, records] : found) {
        if (records.size() < 2)
            continue;
        *checks << QStringLiteral("%1 : %2 « %3 » %4 %5 fois (fiches %6).")
                       .arg(category, what, text, verb)
                       .arg(records.size())
                       .arg(recordList(records));
    }
}

// Groups records by a key, keeping the first text of each key.
class Repeats {
public:
    explicit Repeats(qsizetype expected) { m_index.reserve(expected); }
    void add(const QString &key, const QString &text, int record)
    {
        auto it = m_index.constFind(key);
        if (it == m_index.cend()) {
            m_index.insert(key, m_found.size());
            m_found.append({text, {record}});
        } else {
            m_found[*it].second.append(record);
        }
    }
    const QList<QPair<QString, QList<int>>> &found() const { return m_found; }

private:
    QHash<QString, qsizetype> m_index;
    QList<QPair<QString, QList<int>>> m_found;
};

} // namespace

namespace palmares {

PalmaresCategory readCategory(int index, const QByteArray &recordBytes, QStringList *checks)
{
    PalmaresCategory cat;
    cat.index = index;
    cat.name = categories::name(index);

    const qsizetype count = recordBytes.size() / FICHE::kSize;
    QList<PalmaresEntry> entries;
    entries.reserve(count);
    QList<int> unnumbered;
    Repeats cards(count);
    Repeats pigeons(count);
    QSet<QString> shared;
    // The rows as the entry window loads them: cell texts made from the
    // records in place.
    const std::vector<GridRow> rows = GridRow::fromRecords(recordBytes, QLatin1Char(','), 0);
    for (qsizetype r = 0; r < count; ++r) {
        const GridRow &row = rows[size_t(r)];
        PalmaresEntry entry;
        entry.record = int(r + 1);
        if (row.isEmpty(Column::Numero)) {
            unnumbered << entry.record;
            continue;
        }
        for (int c = 0; c < Column::Count; ++c)
            entry.cells[c] = row.cell(c);
        // Names, localities, regions and points come back again and again
        // in a category: the entries share one copy of each text.
        for (int c : {Column::Nom, Column::Localite, Column::Region, Column::Points}) {
            const auto known = shared.constFind(entry.cells[c]);
            if (known != shared.cend())
                entry.cells[c] = *known;
            else
                shared.insert(entry.cells[c]);
        }
        entry.points = row.storedPoints(Column::Points);
        cards.add(entry.cells[Column::Numero], entry.cells[Column::Numero], entry.record);
        const QString &pigeon = entry.cells[Column::Pigeon];
        if (!pigeon.isEmpty())
            pigeons.add(pigeon.toCaseFolded(), pigeon, entry.record);
        entries.append(std::move(entry));
    }

    // The printout's order: points as stored, highest first, a stable sort.
    std::vector<SortKey> keys;
    keys.reserve(entries.size());
    for (const PalmaresEntry &e : entries)
        keys.push_back(SortKey::ofStoredPoints(e.cells[Column::Points]));
    const std::vector<int> order = sortOrder(keys, true);
    cat.entries.reserve(entries.size());
    for (int i : order)
        cat.entries.append(std::move(entries[i]));

    // The printout lists the entries before the first without points.
    while (cat.listed < cat.entries.size()
           && !endsListing(cat.entries.at(cat.listed).cells[Column::Points])) {
        cat.entries[cat.listed].place = cat.listed + 1;
        ++cat.listed;
    }

    if (checks) {
        addRepeats(cat.name, cards.found(), QStringLiteral("le numéro de carte"),
                   QStringLiteral("est utilisé"), checks);
        addRepeats(cat.name, pigeons.found(), QStringLiteral("le pigeon"),
                   QStringLiteral("est inscrit"), checks);
        if (!unnumbered.isEmpty()) {
            *checks << (unnumbered.size() == 1
                            ? QStringLiteral("%1 : une fiche sans numéro de carte (fiche %2) "
                                             "n'est pas publiée.")
                                  .arg(cat.name, recordList(unnumbered))
                            : QStringLiteral("%1 : %2 fiches sans numéro de carte (fiches %3) "
                                             "ne sont pas publiées.")
                                  .arg(cat.name)
                                  .arg(unnumbered.size())
                                  .arg(recordList(unnumbered)));
        }
    }
    return cat;
}

RankingPage rankingPage(const PalmaresCategory &category)
{
    return layoutRankingPage(category.name, int(category.listed) + 1, [&category](int row, int col) {
        return category.entries.at(row - 1).cells[col];
    });
}

QString lockHolder(const QString &categoryPath)
{
    QFile file(CategoryLock::lockFilePath(categoryPath));
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("un utilisateur inconnu");
    const CategoryLock::Holder holder = CategoryLock::parse(file.read(64 * 1024));
    if (!holder.known || holder.user.isEmpty())
        return QStringLiteral("un utilisateur inconnu");
    if (CategoryLock::isStale(holder))
        return QString();
    return CategoryLock::describeHolder(holder);
}

PalmaresData readYear(const QString &year, const QString &yearFolder,
                      const std::function<void(int index)> &afterCategory)
{
    PalmaresData data;
    data.year = year;
    const QDir dir(yearFolder);

    // The files are read here, one after the other; ranking and laying out
    // each category (most of the work) runs on worker threads, while this
    // thread reports each category done, in index order.
    struct Job {
        int index = 0;
        QByteArray bytes;
        QString holder;
        PalmaresCategory category;
        QStringList checks;
        bool done = false;
    };
    std::vector<Job> jobs;
    std::vector<int> reportAfter(categories::kCount, -1); // index -> last job needed
    for (int index = 0; index < categories::kCount; ++index) {
        const QString path = dir.filePath(categoryfile::fileName(index));
        const QFileInfo info(path);
        reportAfter[index] = int(jobs.size()) - 1;
        if (!info.exists())
            continue; // never opened in that year
        const QString name = categories::name(index);
        const QString shown = QDir::toNativeSeparators(path);
        QFile file(path);
        QByteArray bytes;
        QString error;
        if (info.isDir()) {
            error = QStringLiteral("un dossier porte ce nom");
        } else if (!file.open(QIODevice::ReadOnly)) {
            error = categoryfile::describeError(file);
        } else if (!categoryfile::readRecordBytes(file, &bytes, &error)) {
            error = categoryfile::describeError(file);
        }
        if (!error.isEmpty()) {
            data.unreadable << QStringLiteral("%1 : le fichier « %2 » n'a pas pu être lu (%3) ; "
                                              "la catégorie n'est pas publiée.")
                                   .arg(name, shown, error);
            continue;
        }
        Job job;
        job.index = index;
        job.bytes = std::move(bytes);
        job.holder = lockHolder(path);
        jobs.push_back(std::move(job));
        reportAfter[index] = int(jobs.size()) - 1;
    }

    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t j = next++; j < jobs.size(); j = next++) {
            Job &job = jobs[j];
            QStringList checks;
            PalmaresCategory cat = readCategory(job.index, job.bytes, &checks);
            std::lock_guard<std::mutex> lock(mutex);
            job.category = std::move(cat);
            job.checks = std::move(checks);
            job.bytes.clear();
            job.done = true;
            finished.notify_all();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min<size_t>(cores, jobs.size());
    std::vector<std::thread> threads;
    if (workers > 1) {
        for (size_t w = 0; w < workers; ++w)
            threads.emplace_back(work);
    }

    // With one worker, this thread does the work itself, at the first
    // category to report.
    for (int index = 0; index < categories::kCount; ++index) {
        const int needed = reportAfter[index];
        if (needed >= 0) {
            if (workers <= 1) {
                work();
            } else {
                std::unique_lock<std::mutex> lock(mutex);
                finished.wait(lock, [&] { return jobs[size_t(needed)].done; });
            }
        }
        if (afterCategory)
            afterCategory(index);
    }
    for (std::thread &t : threads)
        t.join();

    for (Job &job : jobs) {
        PalmaresCategory &cat = job.category;
        cat.holder = job.holder;
        data.checks += job.checks;
        if (!cat.holder.isEmpty()) {
            data.holders << QStringLiteral("%1 : la catégorie est ouverte par %2 ; le palmarès "
                                           "reprend les fiches enregistrées.")
                                .arg(cat.name, cat.holder);
        }
        data.categories.append(std::move(cat));
    }

    // One exhibitor typed in near spellings splits his points in the
    // exhibitors' ranking: each group on one line.
    SpellingTally tally;
    for (const PalmaresCategory &cat : std::as_const(data.categories)) {
        for (const PalmaresEntry &e : cat.entries)
            tally.add(e.cells[Column::Nom], e.cells[Column::Localite]);
    }
    for (const SpellingGroup &group : nearSpellingGroups(tally.members()))
        data.checks << group.line();
    return data;
}

} // namespace palmares
