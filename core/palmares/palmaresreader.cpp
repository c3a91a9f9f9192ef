#include "core/palmares/palmaresreader.h"

#include "core/ring/ageclass.h"
#include "core/ring/ring.h"
#include "core/year/showsettings.h"

#include "core/data/categorynames.h"
#include "core/rows/gridrow.h"
#include "core/rows/sortkey.h"
#include "core/data/categoryfile.h"
#include "core/data/yearfiles.h"
#include "core/print/pagelayout.h"
#include "core/register/ownerkey.h"
#include "core/register/spellinggroups.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"
#include "core/threads/backgroundwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Texts for a check line: "3 et 7", "3, 5 et 7"; at most a few, then "…".
QString textList(const QStringList &texts)
{
    constexpr int kShown = 10;
    QStringList shown = texts.mid(0, kShown);
    if (texts.size() > kShown)
        return shown.join(QStringLiteral(", ")) + QStringLiteral("…");
    if (shown.size() == 1)
        return shown.first();
    const QString last = shown.takeLast();
    return shown.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last;
}

// Record numbers for a check line, as textList (one more than it shows, so
// that it knows there are more).
QString recordList(const QList<int> &records)
{
    QStringList texts;
    for (int i = 0; i < records.size() && i <= 10; ++i)
        texts << QString::number(records.at(i));
    return textList(texts);
}

// Hashes the bytes of a text, for lookups by a view of them.
struct RecordBytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
};

// Groups records by a key, keeping the first text of each key. Most keys
// are met once: a key's records are only listed from its second one.
class Repeats {
public:
    explicit Repeats(qsizetype expected)
    {
        m_index.reserve(expected);
        m_first.reserve(size_t(expected));
    }
    // card: the record's card number, named beside it in the line (the
    // grid and the notes call an entry by it); empty when the key is the
    // card number itself.
    void add(const QString &key, const QString &text, int record, const QString &card = QString())
    {
        if (!card.isNull())
            m_cards.insert(record, card);
        auto it = m_index.constFind(key);
        if (it == m_index.cend()) {
            m_index.insert(key, int(m_first.size()));
            m_first.push_back({text, record});
            return;
        }
        const auto listed = m_listed.constFind(*it);
        if (listed == m_listed.cend()) {
            m_listed.insert(*it, int(m_repeated.size()));
            m_repeated.push_back({*it, {m_first[size_t(*it)].second, record}});
        } else {
            m_repeated[size_t(*listed)].second.append(record);
        }
    }

    // Lines of the checks for the keys found more than once, in the order
    // the first record of each was found.
    void addLines(const QString &category, const QString &what, const QString &verb,
                  QStringList *checks)
    {
        std::sort(m_repeated.begin(), m_repeated.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[id, records] : m_repeated) {
            QString where = QStringLiteral("fiches ") + recordList(records);
            if (!m_cards.isEmpty()) {
                QStringList cards;
                for (int record : records)
                    cards << m_cards.value(record);
                where = QStringLiteral("N° %1, %2").arg(textList(cards), where);
            }
            *checks << QStringLiteral("%1 : %2 « %3 » %4 %5 fois (%6).")
                           .arg(category, what, m_first[size_t(id)].first, verb)
                           .arg(records.size())
                           .arg(where);
        }
    }

private:
    QHash<QString, int> m_index;                // key -> its number, in order found
    std::vector<std::pair<QString, int>> m_first; // per key: its text, its first record
    QHash<int, int> m_listed;                   // key number -> its place in m_repeated
    std::vector<std::pair<int, QList<int>>> m_repeated;
    QHash<int, QString> m_cards; // record -> its card number, when named
};

} // namespace

namespace palmares {

PalmaresCategory readCategory(int index, const QByteArray &recordBytes, QStringList *checks, int season)
{
    PalmaresCategory cat;
    cat.index = index;
    cat.name = categories::name(index);

    const qsizetype count = recordBytes.size() / FICHE::kSize;
    QList<int> unnumbered;
    // The rows as the entry window loads them: cell texts made from the
    // records in place.
    const std::vector<GridRow> rows = GridRow::fromRecords(recordBytes, QLatin1Char(','), 0);

    // Names, localities, regions and points come back again and again in a
    // category: the entries share one copy of each text, found by its bytes
    // before any text is made.
    std::unordered_map<std::string, QString, RecordBytesHash, std::equal_to<>> shared;
    shared.reserve(size_t(count));
    const auto sharedCell = [&shared](const GridRow &row, int c) {
        GridRow::NumberBuffer buf;
        const QByteArrayView bytes = row.cellBytes(c, buf);
        const std::string_view view(bytes.data(), size_t(bytes.size()));
        auto it = shared.find(view);
        if (it == shared.end())
            it = shared.emplace(std::string(view), cp1252::decode(bytes.data(), bytes.size())).first;
        return it->second;
    };

    // The printout's order first, from the points texts alone: points as
    // stored, highest first, a stable sort. The entries are then made once,
    // in that order.
    std::vector<int> numbered; // rows with a card number, in file order
    numbered.reserve(size_t(count));
    std::vector<QString> points;
    points.reserve(size_t(count));
    std::vector<SortKey> keys;
    keys.reserve(size_t(count));
    for (qsizetype r = 0; r < count; ++r) {
        const GridRow &row = rows[size_t(r)];
        if (row.isEmpty(Column::Numero)) {
            unnumbered << int(r + 1);
            continue;
        }
        numbered.push_back(int(r));
        points.push_back(sharedCell(row, Column::Points));
        keys.push_back(SortKey::ofStoredPoints(points.back()));
    }
    const std::vector<int> order = sortOrder(keys, true);
    keys.clear();
    keys.shrink_to_fit();

    cat.entries.resize(qsizetype(order.size()));
    std::vector<int> rankOf(numbered.size()); // position in file order -> position in ranking
    PalmaresEntry *entry = cat.entries.data();
    for (size_t k = 0; k < order.size(); ++k, ++entry) {
        const size_t n = size_t(order[k]);
        rankOf[n] = int(k);
        const GridRow &row = rows[size_t(numbered[n])];
        entry->record = numbered[n] + 1;
        entry->cells[Column::Numero] = row.cell(Column::Numero);
        entry->cells[Column::Nom] = sharedCell(row, Column::Nom);
        entry->cells[Column::Localite] = sharedCell(row, Column::Localite);
        entry->cells[Column::Pigeon] = row.cell(Column::Pigeon);
        entry->cells[Column::Region] = sharedCell(row, Column::Region);
        entry->cells[Column::Points] = std::move(points[n]);
        entry->points = row.storedPoints(Column::Points);
    }
    points.clear();
    points.shrink_to_fit();

    // The printout lists the entries before the first without points.
    while (cat.listed < cat.entries.size()
           && !endsListing(cat.entries.at(cat.listed).cells[Column::Points])) {
        cat.entries[cat.listed].place = cat.listed + 1;
        ++cat.listed;
    }

    if (checks) {
        // Repeated card numbers and pigeons, found in file order.
        Repeats cards(qsizetype(numbered.size()));
        Repeats pigeons(qsizetype(numbered.size()));
        // Pigeons of another age class, in file order.
        std::vector<std::pair<int, QString>> ages;
        const rings::AgeClass ageClass = rings::ageClassOfCategory(index);
        for (int k : rankOf) {
            const PalmaresEntry &e = cat.entries.at(k);
            cards.add(e.cells[Column::Numero], e.cells[Column::Numero], e.record);
            const QString &pigeon = e.cells[Column::Pigeon];
            if (!pigeon.isEmpty()) {
                // One pigeon whatever the notation of its ring.
                pigeons.add(rings::identityText(pigeon), pigeon, e.record, e.cells[Column::Numero]);
                const QString age = rings::ageClassNote(pigeon, ageClass, season);
                if (!age.isEmpty()) {
                    ages.emplace_back(e.record, QStringLiteral("%1 : le pigeon « %2 » (N° %3, fiche %4) : %5.")
                                                    .arg(cat.name, pigeon, e.cells[Column::Numero])
                                                    .arg(e.record)
                                                    .arg(age));
                }
            }
        }
        cards.addLines(cat.name, QStringLiteral("le numéro de carte"), QStringLiteral("est utilisé"),
                       checks);
        pigeons.addLines(cat.name, QStringLiteral("le pigeon"), QStringLiteral("est inscrit"), checks);
        std::sort(ages.begin(), ages.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[record, line] : ages)
            *checks << line;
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
    return layoutRankingPage(
        category.name, int(category.listed) + 1,
        [&category](int row, int col) { return category.entries.at(row - 1).cells[col]; },
        [&category](int row) { return category.entries.at(row - 1).prize; });
}

QString unpublishedText(int index, const QString &path, const QString &error)
{
    return QStringLiteral("%1 : le fichier « %2 » n'a pas pu être lu (%3) ; la catégorie n'est pas publiée.")
        .arg(categories::name(index), QDir::toNativeSeparators(path), error);
}

PalmaresData readYear(const QString &year, const QString &yearFolder,
                      const std::function<void(int index)> &afterCategory)
{
    PalmaresData data;
    data.year = year;
    const QDir dir(yearFolder);
    data.show = showsettings::read(yearFolder, &data.showProblems);
    const int season = data.show.seasonOf(year);

    // The files are read here, one after the other; ranking and laying out
    // each category (most of the work) runs on the pool's threads and this
    // one, which reports each category done, in index order.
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
        QByteArray bytes;
        QString error;
        if (YearFiles::readPath(path, &bytes, &error) != YearFiles::Outcome::Read) {
            data.unreadable << unpublishedText(index, path, error);
            continue;
        }
        Job job;
        job.index = index;
        job.bytes = std::move(bytes);
        job.holder = YearFiles::holderOf(path);
        jobs.push_back(std::move(job));
        reportAfter[index] = int(jobs.size()) - 1;
    }

    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<size_t> next{0};
    std::exception_ptr failure; // the first job's exception, given again below
    // One job, taken by whichever thread comes first; false when none is
    // left.
    const auto takeOne = [&] {
        const size_t j = next++;
        if (j >= jobs.size())
            return false;
        Job &job = jobs[j];
        QStringList checks;
        PalmaresCategory cat;
        std::exception_ptr error;
        try {
            cat = readCategory(job.index, job.bytes, &checks, season);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        job.category = std::move(cat);
        job.checks = std::move(checks);
        job.bytes.clear();
        job.done = true;
        if (error && !failure)
            failure = error;
        finished.notify_all();
        return true;
    };
    // The pool's threads take the jobs, and so does this one while the
    // category to report next is not done: it never waits on a pool that
    // has no thread to spare.
    std::vector<background::Task<void>> helpers;
    const size_t workers = std::min<size_t>(size_t(background::threads()), jobs.size());
    for (size_t w = 1; w < workers; ++w)
        helpers.push_back(background::start([&] {
            while (takeOne()) {
            }
        }));
    for (int index = 0; index < categories::kCount; ++index) {
        const int needed = reportAfter[index];
        if (needed >= 0) {
            std::unique_lock<std::mutex> lock(mutex);
            while (!jobs[size_t(needed)].done) {
                lock.unlock();
                const bool took = takeOne();
                lock.lock();
                if (!took)
                    finished.wait(lock, [&] { return jobs[size_t(needed)].done; });
            }
        }
        if (afterCategory)
            afterCategory(index);
    }
    for (background::Task<void> &helper : helpers)
        helper.get();
    if (failure)
        std::rethrow_exception(failure);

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
    // Each exact spelling's owner key is made once, for the exhibitors'
    // ranking and the near spellings alike.
    QHash<std::pair<QString, QString>, int> bySpelling;
    for (PalmaresCategory &cat : data.categories) {
        for (PalmaresEntry &e : cat.entries) {
            const std::pair<QString, QString> exact(e.cells[Column::Nom], e.cells[Column::Localite]);
            const auto it = bySpelling.constFind(exact);
            if (it == bySpelling.cend()) {
                e.spelling = int(data.spellings.size());
                bySpelling.insert(exact, e.spelling);
                data.spellings.append({exact.first, exact.second,
                                       ownerkey::key(exact.first, exact.second), 1});
            } else {
                e.spelling = *it;
                ++data.spellings[*it].entries;
            }
        }
    }
    // The owners as SpellingTally counts them: in the order each is first
    // met, its spellings too; entries without name nor locality left out.
    std::vector<SpellingGroupMember> members;
    QHash<QString, size_t> byKey;
    for (const PalmaresSpelling &s : std::as_const(data.spellings)) {
        if (s.name.isEmpty() && s.locality.isEmpty())
            continue;
        auto it = byKey.constFind(s.key);
        if (it == byKey.cend()) {
            it = byKey.insert(s.key, members.size());
            members.push_back(SpellingGroupMember{s.key, {}, 0});
        }
        SpellingGroupMember &m = members[*it];
        m.entries += s.entries;
        m.spellings.push_back({s.name, s.locality, s.entries});
    }
    for (const SpellingGroup &group : nearSpellingGroups(members))
        data.checks << group.line();
    return data;
}

} // namespace palmares
