/*
 * Checks the yearly results from end to end: a small year of category files goes in, and the
 * ranking, the exhibitors' totals, the best pigeons and the written PDF, CSV and HTML are compared
 * with expected values written out here. Some tests stop at the data from palmares::readYear or
 * readCategory; others call Palmares::write and read the files back through a PDF word reader,
 * python3, tidy and chromium. They share one temporary folder, whose year folder is deleted and
 * written anew before a test runs, so a test may alter or remove category files freely. Expected
 * figures depend on the rows of palmaresfixture, so a change there must be followed here.
 */
#include "core/data/categorynames.h"
#include "core/data/categoryfile.h"
#include "core/data/categorylock.h"
#include "core/palmares/bestpigeons.h"
#include "core/palmares/exhibitorranking.h"
#include "core/palmares/palmares.h"
#include "core/palmares/palmarescsv.h"
#include "core/palmares/palmarespdf.h"
#include "core/palmares/palmaresreader.h"
#include "core/register/ownerkey.h"
#include "core/register/spellinggroups.h"
#include "palmaresfixture.h"
#include "printcheck.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace printcheck;
namespace fx = palmaresfixture;

namespace {

// Names the year folder and goes into the output file names. Many expected texts spell 2026 out,
// and the rings of the age class test count from it, so another value here needs those changed as
// well.
const QString kYear = QStringLiteral("2026");

// Every file below a folder with a digest of its bytes and its time of
// change, to see that nothing was touched.
QMap<QString, QString> snapshot(const QString &folder)
{
    // A QMap is sorted by its keys, here the relative paths, so two snapshots compare equal
    // whatever order the folder iterator delivers the entries in.
    QMap<QString, QString> files;
    // Folders and hidden entries are taken too: a new empty folder or a hidden lock file would
    // otherwise go unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // A folder is recorded as present and no more. Its own time of change moves when something
        // is added inside it, which would be a difference without a changed file.
        QString what = info.isDir() ? QStringLiteral("dir") : QString();
        if (info.isFile()) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            what = QString::fromLatin1(
                QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
            // The time stands beside the digest because a file rewritten with the same bytes keeps
            // its digest; the time is what betrays the rewrite.
            what += QLatin1Char(' ') + QString::number(info.lastModified().toMSecsSinceEpoch());
        }
        files.insert(QDir(folder).relativeFilePath(path), what);
    }
    return files;
}

// Runs a program; returns its exit code (-1 when it did not run to its end).
int runTool(const QString &program, const QStringList &args, QByteArray *out = nullptr,
            QByteArray *err = nullptr, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    // A program that is not installed ends here as -1 after at most ten seconds, so a missing tool
    // fails a test that expects 0 instead of passing unseen.
    if (!p.waitForStarted(10000))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        // Past the time limit the program is killed and then waited for, so that the QProcess is
        // not destroyed while its child is still running.
        p.kill();
        p.waitForFinished();
        return -1;
    }
    // The output is handed over whatever the exit code, so a caller can put the tool's own error
    // text in its failure message. On the early returns above the caller's arrays stay as they
    // were.
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    // After a crash the exit code has no meaning, so a crash is reported as -1 like a program that
    // could not start.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// One word expected on a PDF line. xMm counts from the left margin, while the words read back
// count from further left by that margin; checkLine takes the difference off.
struct Expect {
    QString text;
    double xMm;
};

// Checks the words of one line, left to right: their texts and where each
// starts, in mm from the left edge of the printable area.
void checkLine(const QList<Word> &line, const QList<Expect> &expected, double leftMm,
               const char *what)
{
    // The texts are compared as whole lists before the positions. Once they are equal the two
    // lists have the same length, which is what makes expected.at(i) valid in the loop below.
    QStringList got;
    for (const Word &w : line)
        got << w.text;
    QStringList want;
    for (const Expect &e : expected)
        want << e.text;
    // A failed QVERIFY2 returns from this helper alone: the test is marked as failed, but the
    // calling test goes on to its next line. That is why the messages carry the caller's label in
    // "what".
    QVERIFY2(got == want, qPrintable(QStringLiteral("%1: got \"%2\", expected \"%3\"")
                                          .arg(QLatin1String(what), got.join(QLatin1Char(' ')),
                                               want.join(QLatin1Char(' ')))));
    for (qsizetype i = 0; i < line.size(); ++i) {
        // The position is compared within kTolerance and not exactly, since both sides come out of
        // conversions between points and millimetres.
        const double x = line.at(i).x0 - leftMm;
        QVERIFY2(std::abs(x - expected.at(i).xMm) <= kTolerance,
                 qPrintable(QStringLiteral("%1: \"%2\" at %3 mm, expected %4 mm")
                                .arg(QLatin1String(what), line.at(i).text)
                                .arg(x)
                                .arg(expected.at(i).xMm)));
    }
}

// Joins a line's words with single blanks, so the width of the gaps is lost: a text made here
// proves the words and their order, and positions need checkLine or a look at x0 and x1.
QString lineText(const QList<Word> &line)
{
    QStringList words;
    for (const Word &w : line)
        words << w.text;
    return words.join(QLatin1Char(' '));
}

// The exhibitors' lines as one text each: place, ex aequo, who, entries
// entered and placed, total, best place.
QStringList shownLines(const QList<ExhibitorLine> &lines)
{
    // For example "1 Dubois/Spa 3/2 15 best 1" is first place, three pigeons entered of which two
    // placed, 15 points in total and a first place as the best. A shared place shows as "1=". One
    // text per exhibitor lets a whole ranking be compared, and a failure read, at once.
    QStringList out;
    for (const ExhibitorLine &l : lines)
        out << QStringLiteral("%1%2 %3/%4 %5/%6 %7 best %8")
               .arg(l.place)
               .arg(l.exAequo ? "=" : "")
               .arg(l.name, l.locality)
               .arg(l.entered)
               .arg(l.placed)
               .arg(l.total)
               .arg(l.bestPlace);
    return out;
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row, and init is called before each test
// function and again before each such row.
class TestPalmares : public QObject {
    Q_OBJECT

private slots:
    // Not a test itself: when a check in it fails, QtTest does not run the test function that was
    // to follow.
    void init();

    void categoriesRankedAsPrinted();
    void exhibitorsRanking();
    void exhibitorsMatchedAtPrimaryStrength();
    void ownersFromTheYearsSpellings_data();
    void ownersFromTheYearsSpellings();
    void bestPigeonPerFamily();
    void checksToLookAt();
    void repeatsInFileOrder();
    void ringsAcrossNotationsAndAgeClass();
    void seasonFromTheShowSettings();

    void pdfPagesReadBack();
    void csvReadBackByCsvReader();
    void csvQuoting_data();
    void csvQuoting();
    void csvFormulasStayText_data();
    void csvFormulasStayText();
    void htmlValidAndRendered();
    void htmlValidForAnEmptyYear();
    void progressStepByStep();

    void readsOnly();
    void unreadableCategoryNamed();
    void holderNamed();
    void replacesPreviousPalmares();
    void yearWithoutFolder();

private:
    // Lives as long as the test object and is deleted with it. What a test puts beside the year
    // folder, such as "site/résultats", stays until then, because init clears the year folder
    // alone.
    QTemporaryDir m_dir;
    QString yearFolder() const { return m_dir.filePath(kYear); }
    // Where Palmares::write puts its files when it is given no folder. It lies inside the year
    // folder, so init removes the previous test's output together with the category files.
    QString outFolder() const { return QDir(yearFolder()).filePath(QStringLiteral("palmares")); }
    // Builds the path through Palmares::fileName, so the tests follow the program's naming;
    // readsOnly is the test that spells the three names out.
    QString out(const QString &ext) const
    {
        return QDir(outFolder()).filePath(Palmares::fileName(kYear, ext));
    }
};

void TestPalmares::init()
{
    QVERIFY(m_dir.isValid());
    // Takes away whatever the previous test left: replaced or missing category files, a lock file,
    // show settings, a folder standing in a category file's place, and the output. Without it the
    // tests would depend on their order.
    QDir(yearFolder()).removeRecursively();
    QVERIFY(fx::writeYear(yearFolder()));
}

// Each category's published entries in the order and places of its
// printout: points as stored, equal points in file order, the listing
// ending at the first entry without points, rows without card number left
// out.
void TestPalmares::categoriesRankedAsPrinted()
{
    const PalmaresData data = palmares::readYear(kYear, yearFolder());
    // Checked before the loop below, which uses the same position in both lists.
    QCOMPARE(data.categories.size(), 3);
    QVERIFY(data.unreadable.isEmpty());

    // Place 0 marks an entry that is kept but not placed. The records count the rows of the file
    // from 1, rows without card number included: OLYMPIQUE gives 2, 1, 3, 5, 6 because record 4
    // has no card number. Records 1 and 3 both have 120 points and stay in file order, yet get the
    // places 2 and 3 and do not share one.
    struct Want {
        int index;
        QStringList names; // ranking order
        QList<int> places;
        QList<int> records;
    };
    const QList<Want> wants = {
        {0,
         {"Müller Anaïs", "Lefèvre Jean", "Dupont Éric", "Petit Luc", "Zoé Ébène"},
         {1, 2, 3, 4, 0},
         {2, 1, 3, 5, 6}},
        {6, {"LEFEVRE JEAN", fx::longName()}, {1, 2}, {1, 2}},
        {18, {"Petit Luc", "Müller Anaïs"}, {1, 0}, {1, 2}},
    };
    for (qsizetype c = 0; c < wants.size(); ++c) {
        const Want &want = wants.at(c);
        const PalmaresCategory &cat = data.categories.at(c);
        QCOMPARE(cat.index, want.index);
        QCOMPARE(cat.name, categories::name(want.index));
        QStringList names;
        QList<int> places, records;
        for (const PalmaresEntry &e : cat.entries) {
            names << e.cells[Column::Nom];
            places << e.place;
            records << e.record;
        }
        QCOMPARE(names, want.names);
        QCOMPARE(places, want.places);
        QCOMPARE(records, want.records);
        // The page is the printout's own: the same lines as "Impression"
        // lays out for these rows.
        const RankingPage printed = layoutRankingPage(
            cat.name, int(cat.entries.size()) + 1,
            [&](int row, int col) { return cat.entries.at(row - 1).cells[col]; });
        // The count kept by the reader must be the count of lines laid out. In OLYMPIQUE both are
        // 4 although the category holds 5 entries.
        QCOMPARE(cat.listed, printed.entries);
        const RankingPage page = palmares::rankingPage(cat);
        QCOMPARE(page.entries, printed.entries);
        QCOMPARE(page.lines.size(), printed.lines.size());
    }
    // The cell keeps its text with the decimal comma; the number used for adding up is held apart,
    // in the entry's points.
    QCOMPARE(data.categories.at(0).entries.at(0).cells[Column::Points], QStringLiteral("145,5"));
}

// Totals run across the categories: Lefèvre Jean has 120 in OLYMPIQUE and 80 in SPORT, where he is
// written LEFEVRE JEAN, which makes 200, and Petit Luc reaches 200 with 50 and 150. Müller Anaïs
// has two pigeons entered but one placed, so her total stays 145.5. An exhibitor with nothing
// placed is still listed, with total and best place 0.
void TestPalmares::exhibitorsRanking()
{
    const PalmaresData data = palmares::readYear(kYear, yearFolder());
    const QList<ExhibitorLine> lines = rankExhibitors(data.categories);

    struct Want {
        int place;
        bool exAequo;
        QString name;
        int entered, placed;
        double total;
        int best;
    };
    // After two exhibitors in first place the next one is third, not second. The merged owner is
    // shown as written in the first category, "Lefèvre Jean".
    const QList<Want> wants = {
        // Equal totals share the place; the tie is then ordered by name.
        {1, true, "Lefèvre Jean", 2, 2, 200, 1},
        {1, true, "Petit Luc", 2, 2, 200, 1},
        {3, false, "Müller Anaïs", 2, 1, 145.5, 1},
        {4, false, "Dupont Éric", 1, 1, 120, 3},
        {5, false, fx::longName(), 1, 1, 80, 2},
        {6, false, "Zoé Ébène", 1, 0, 0, 0},
    };
    QCOMPARE(lines.size(), wants.size());
    for (qsizetype i = 0; i < wants.size(); ++i) {
        const ExhibitorLine &l = lines.at(i);
        const Want &w = wants.at(i);
        // Row number and name go into the failure messages, since the checks below would otherwise
        // not say which line differs.
        const QByteArray where = QByteArray::number(i) + " " + l.name.toUtf8();
        QVERIFY2(l.name == w.name, where.constData());
        QVERIFY2(l.place == w.place && l.exAequo == w.exAequo, where.constData());
        QVERIFY2(l.entered == w.entered && l.placed == w.placed, where.constData());
        // The totals are compared exactly, which holds because whole numbers and halves such as
        // 145.5 have an exact double value.
        QVERIFY2(l.total == w.total && l.bestPlace == w.best, where.constData());
    }
}

// One owner whatever the case, accents and blanks; another locality or
// another name is another owner. Pigeons placed break ties of totals.
void TestPalmares::exhibitorsMatchedAtPrimaryStrength()
{
    // Makes an entry by hand, without a file or the reader. The points are set as a number and the
    // Points cell is left empty, so the totals checked here can come from the number alone. Place
    // 0 with 0 points stands for a pigeon entered but not placed.
    auto entry = [](const QString &nom, const QString &loc, double points, int place) {
        PalmaresEntry e;
        e.cells[Column::Numero] = QStringLiteral("1");
        e.cells[Column::Nom] = nom;
        e.cells[Column::Localite] = loc;
        e.points = points;
        e.place = place;
        return e;
    };
    // Worked through with the second category: Dubois has 0, 10 and 5, so 15 from three entered
    // and two placed. Œuvray Hélène and OEUVRAY HELENE are one owner with 10 and 3. Martin of Spa
    // keeps 10 over two entries, and Martin of Huy is someone else with 5.
    PalmaresCategory a;
    a.index = 0;
    a.entries = {entry("Œuvray Hélène", "Liège", 10, 1), entry("Martin", "Spa", 10, 2),
                 entry("Martin", "Huy", 5, 3), entry("Dubois", "Spa", 0, 0)};
    PalmaresCategory b;
    b.index = 6;
    b.entries = {entry("OEUVRAY HELENE", "LIEGE", 3, 1), entry("martin", "spa", 0, 0),
                 entry("Dubois", "Spa", 10, 1), entry("Dubois", "Spa", 5, 2)};
    const QStringList got = shownLines(rankExhibitors({a, b}));
    const QStringList want = {
        QStringLiteral("1 Dubois/Spa 3/2 15 best 1"),
        QStringLiteral("2 Œuvray Hélène/Liège 2/2 13 best 1"),
        QStringLiteral("3 Martin/Spa 2/1 10 best 2"),
        QStringLiteral("4 Martin/Huy 1/1 5 best 3"),
    };
    QCOMPARE(got, want);

    // Equal totals: the one with more pigeons placed comes first, same place.
    PalmaresCategory c;
    c.entries = {entry("Alpha", "A", 10, 1), entry("Beta", "B", 6, 2), entry("Beta", "B", 4, 3)};
    const QList<ExhibitorLine> tie = rankExhibitors({c});
    // By name Alpha would come first, and both have 10 points. Beta leads because its 10 is made
    // of two placed pigeons, 6 and 4, so this shows that the number placed is looked at before the
    // name.
    QCOMPARE(tie.at(0).name, QStringLiteral("Beta"));
    QCOMPARE(tie.at(0).place, 1);
    QCOMPARE(tie.at(1).place, 1);
    QVERIFY(tie.at(0).exAequo && tie.at(1).exAequo);
}

// The year's reading makes each exact spelling's owner key once: the
// exhibitors' ranking and the near spellings made from those keys are what
// each entry's own texts give.
void TestPalmares::ownersFromTheYearsSpellings_data()
{
    // The rows of "first" are written as category 3 and those of "second" as category 9. Within a
    // row the cells are card number, name, locality, ring, region and points.
    QTest::addColumn<QList<fx::Row>>("first");
    QTest::addColumn<QList<fx::Row>>("second");
    QTest::addColumn<int>("groups"); // groups of near spellings
    // Spellings that differ by case and accents alone have the same owner key, so they are one
    // owner and not a near spelling: no group is expected.
    QTest::newRow("case and accents, across categories")
        << QList<fx::Row>{{"1", "Lefèvre Jean", "Liège", "BE-1", "1", "10"},
                          {"2", "LEFEVRE JEAN", "LIEGE", "BE-2", "1", "20"},
                          {"3", "Martin Luc", "Spa", "BE-3", "1", "20"}}
        << QList<fx::Row>{{"1", "lefevre jean", "liege", "BE-4", "1", "5"},
                          {"2", "Martin Luc", "Spa", "BE-5", "1", "15"}}
        << 0;
    // Lefèvre, Lefèbvre and Lefèbre are one letter apart from one another and come out as one
    // group. LEFÈVRE adds no owner of its own, and the rows with 0 or few points see to it that
    // entries are counted whether or not they are placed.
    QTest::newRow("near spellings, counted per spelling")
        << QList<fx::Row>{{"1", "Lefèvre Jean", "Liège", "BE-1", "1", "10"},
                          {"2", "Lefèbvre Jean", "Liège", "BE-2", "1", "10"},
                          {"3", "Lefèvre Jean", "Liège", "BE-3", "1", "0"},
                          {"4", "Lefèbre Jean", "Liège", "BE-4", "1", "8"}}
        << QList<fx::Row>{{"1", "Lefèbvre Jean", "Liège", "BE-5", "1", "10"},
                          {"2", "LEFÈVRE Jean", "Liège", "BE-6", "1", "3"},
                          {"3", "Lefèvre Jean", "Liège", "BE-7", "1", "1"}}
        << 1;
    // Empty texts must pass through the keys as well. Dubois and Duboi, both without locality,
    // form the one group; DUBOIS is the same owner as Dubois.
    QTest::newRow("no name, no locality, or one of them")
        << QList<fx::Row>{{"1", "", "", "BE-1", "1", "10"},
                          {"2", "Dubois", "", "BE-2", "1", "10"},
                          {"3", "", "Spa", "BE-3", "1", "4"},
                          {"4", "Duboi", "", "BE-4", "1", "0"}}
        << QList<fx::Row>{{"1", "", "", "BE-5", "1", "2"}, {"2", "DUBOIS", "", "BE-6", "1", "1"}}
        << 1;
}

void TestPalmares::ownersFromTheYearsSpellings()
{
    QFETCH(QList<fx::Row>, first);
    QFETCH(QList<fx::Row>, second);
    QFETCH(int, groups);
    const QDir dir(yearFolder());
    // The fixture's own category files go first, so that the year holds the two categories of the
    // data row and nothing else adds to the spellings.
    for (const QString &name : dir.entryList(QDir::Files))
        QVERIFY(QFile::remove(dir.filePath(name)));
    QVERIFY(writeAll(dir.filePath(categoryfile::fileName(3)), fx::records(first)));
    QVERIFY(writeAll(dir.filePath(categoryfile::fileName(9)), fx::records(second)));
    const PalmaresData data = palmares::readYear(kYear, yearFolder());
    QCOMPARE(data.categories.size(), 2);

    // Every entry names the spelling of its own texts, counted once each.
    int entries = 0;
    for (const PalmaresCategory &cat : data.categories) {
        for (const PalmaresEntry &e : cat.entries) {
            // The range is checked before the index is used: a wrong index should fail the test
            // here and not stop the program in at().
            QVERIFY(e.spelling >= 0 && e.spelling < data.spellings.size());
            const PalmaresSpelling &s = data.spellings.at(e.spelling);
            QCOMPARE(s.name, e.cells[Column::Nom]);
            QCOMPARE(s.locality, e.cells[Column::Localite]);
            // The key stored once for the spelling must be the one computed afresh from its two
            // texts; the ranking below relies on the stored one.
            QCOMPARE(s.key, ownerkey::key(s.name, s.locality));
            ++entries;
        }
    }
    // The counts added up must give the number of entries, which catches an entry counted twice or
    // left out.
    int counted = 0;
    for (const PalmaresSpelling &s : data.spellings)
        counted += s.entries;
    QCOMPARE(counted, entries);

    // The ranking through the spellings is the ranking from the entries'
    // texts.
    const auto shown = shownLines;
    // The first call is given the year's spellings with their ready keys, the second has the
    // entries' texts alone. Both must give the same lines in the same order.
    QCOMPARE(shown(rankExhibitors(data.categories, data.spellings)),
             shown(rankExhibitors(data.categories)));

    // The near spellings are those of the entries tallied one by one.
    SpellingTally tally;
    // The expected groups are built the long way, from the entries' texts and without the
    // spellings the reader collected.
    for (const PalmaresCategory &cat : data.categories) {
        for (const PalmaresEntry &e : cat.entries)
            tally.add(e.cells[Column::Nom], e.cells[Column::Localite]);
    }
    QStringList want;
    for (const SpellingGroup &group : nearSpellingGroups(tally.members()))
        want << group.line();
    QStringList got;
    // The checks of a year also hold messages of other kinds, so the near spellings are picked out
    // by the words they begin with.
    for (const QString &check : data.checks) {
        if (check.startsWith(QStringLiteral("Orthographes proches")))
            got << check;
    }
    QCOMPARE(got, want);
    // The comparison above would also hold with both lists empty. The number from the data row
    // makes sure that groups are found where there should be some.
    QCOMPARE(got.size(), groups);
}

// Each of the four families gets an entry, also one without a placed pigeon: ALAIRE comes out as
// "ALAIRE: " with nothing after it. The best is decided by points and not by place, so places 1
// and 2 of SPORT, both with 80 points, are named together.
void TestPalmares::bestPigeonPerFamily()
{
    const PalmaresData data = palmares::readYear(kYear, yearFolder());
    const QList<FamilyBest> best = bestPigeons(data.categories);
    QCOMPARE(best.size(), 4);
    QStringList got;
    for (const FamilyBest &f : best) {
        QStringList pigeons;
        for (const BestPigeon &p : f.pigeons)
            pigeons << QStringLiteral("%1 #%2 %3 %4")
                           .arg(p.categoryName)
                           .arg(p.entry.place)
                           .arg(p.entry.cells[Column::Pigeon], p.entry.cells[Column::Points]);
        got << f.family + QStringLiteral(": ") + pigeons.join(QStringLiteral(" | "));
    }
    const QStringList want = {
        QStringLiteral("OLYMPIQUE: OLYMPIQUE MÄLES STANDARD #1 CH-002 145,5"),
        // Equal points: both are the family's best.
        QStringLiteral("SPORT: SPORT VIEUX MÄLES #1 BE-100 80 | SPORT VIEUX MÄLES #2 BE-101 80"),
        QStringLiteral("ALAIRE: "),
        QStringLiteral("BEAUTE: BEAUTE VIEUX MÄLES #1 BE-200 150"),
    };
    QCOMPARE(got, want);
}

// The fixture holds one case of each kind, and the messages come in a fixed order: repeated card
// numbers, repeated pigeons, then rows without card number. The pigeon of record 5 is written
// "be-001" in the file and still counts as BE-001, the spelling of its first record being shown.
// Records are numbered with the unpublished row included, so record 5 follows the missing card of
// record 4.
void TestPalmares::checksToLookAt()
{
    const PalmaresData data = palmares::readYear(kYear, yearFolder());
    const QStringList want = {
        QStringLiteral("OLYMPIQUE MÄLES STANDARD : le numéro de carte « 2 » est utilisé 2 fois "
                       "(fiches 2 et 3)."),
        QStringLiteral("OLYMPIQUE MÄLES STANDARD : le pigeon « BE-001 » est inscrit 2 fois "
                       "(N° 1 et 5, fiches 1 et 5)."),
        QStringLiteral("OLYMPIQUE MÄLES STANDARD : une fiche sans numéro de carte (fiche 4) "
                       "n'est pas publiée."),
    };
    QCOMPARE(data.checks, want);
    // No lock file lies in the fixture's folder, so no category is reported as open elsewhere.
    QVERIFY(data.holders.isEmpty());
    // The row without card number is published nowhere.
    for (const PalmaresCategory &cat : data.categories)
        for (const PalmaresEntry &e : cat.entries)
            QVERIFY(e.cells[Column::Nom] != QStringLiteral("Sans Carte"));
}

// Card numbers and pigeons used more than once: each named in the order its
// first record comes in the file, its records in file order, whatever the
// ranking (here the reverse of the file) and the order of the repeats.
void TestPalmares::repeatsInFileOrder()
{
    // The points rise from 1 to 5 down the file, so the ranking is its exact reverse and messages
    // built in ranking order would be found out. Card 7 and pigeon BE-1 begin in record 1, card 5
    // and pigeon BE-2 in record 2, while the repeat of 5 shows up before the repeat of 7.
    const QList<fx::Row> rows = {
        {"7", "Alpha", "Spa", "BE-1", "1", "1"},
        {"5", "Beta", "Spa", "BE-2", "1", "2"},
        {"5", "Gamma", "Spa", "be-1", "1", "3"},
        {"7", "Delta", "Spa", "BE-3", "1", "4"},
        {"7", "Epsilon", "Spa", "BE-2", "1", "5"},
    };
    QStringList checks;
    // readCategory takes the bytes of a file directly, so no folder is needed. Without a season it
    // adds no age class lines, which leaves the repeats alone in the list.
    const PalmaresCategory cat = palmares::readCategory(0, fx::records(rows), &checks);
    QList<int> ranked;
    for (const PalmaresEntry &e : cat.entries)
        ranked << e.record;
    // The parentheses are needed: without them the macro would take the commas between the braces
    // as separators of its own arguments.
    QCOMPARE(ranked, (QList<int>{5, 4, 3, 2, 1}));
    // Card numbers come before pigeons, and in both parts the first record decides: 7 before 5,
    // BE-1 before BE-2. In the pigeon lines the card numbers follow the records, so BE-1 reads "N°
    // 7 et 5" for records 1 and 3.
    const QStringList want = {
        QStringLiteral("OLYMPIQUE MÄLES STANDARD : le numéro de carte « 7 » est utilisé 3 fois "
                       "(fiches 1, 4 et 5)."),
        QStringLiteral("OLYMPIQUE MÄLES STANDARD : le numéro de carte « 5 » est utilisé 2 fois "
                       "(fiches 2 et 3)."),
        QStringLiteral("OLYMPIQUE MÄLES STANDARD : le pigeon « BE-1 » est inscrit 2 fois "
                       "(N° 7 et 5, fiches 1 et 3)."),
        QStringLiteral("OLYMPIQUE MÄLES STANDARD : le pigeon « BE-2 » est inscrit 2 fois "
                       "(N° 5 et 7, fiches 2 et 5)."),
    };
    QCOMPARE(checks, want);
}

// One pigeon whatever the notation of its ring; a ring of another age
// class than the category's, named with its card number (all published).
void TestPalmares::ringsAcrossNotationsAndAgeClass()
{
    // B-26-1234567 and BE26-1234567 are one ring, and 1234568 is another although it differs by
    // one digit. 2024 is too old for the young birds of 2026 and 2027 lies ahead. BLEU shows no
    // year and so brings no age class message.
    const QList<fx::Row> rows = {
        {"11", "Alpha", "Spa", "B-26-1234567", "1", "9"},
        {"12", "Beta", "Spa", "BE26-1234567", "1", "8"},
        {"13", "Gamma", "Spa", "BE26-1234568", "1", "7"},
        {"14", "Delta", "Spa", "BE24-7654321", "1", "6"},
        {"15", "Epsilon", "Spa", "BE27-1111111", "1", "5"},
        {"16", "Zeta", "Spa", "BLEU", "1", "4"},
    };
    QStringList checks;
    // SPORT JEUNES MALES in the season 2026.
    const PalmaresCategory cat = palmares::readCategory(10, fx::records(rows), &checks, 2026);
    // None of the messages keeps an entry out: six rows with points give six listed lines.
    QCOMPARE(cat.listed, 6);
    const QStringList want = {
        // Named by their card numbers, as the grid and the note call them,
        // the records beside.
        QStringLiteral("SPORT JEUNES MALES : le pigeon « B-26-1234567 » est inscrit 2 fois "
                       "(N° 11 et 12, fiches 1 et 2)."),
        QStringLiteral("SPORT JEUNES MALES : le pigeon « BE24-7654321 » (N° 14, fiche 4) : Classe d'âge : "
                       "bague de 2024, la catégorie prend les bagues de 2026 (jeunes)."),
        QStringLiteral("SPORT JEUNES MALES : le pigeon « BE27-1111111 » (N° 15, fiche 5) : Classe d'âge : "
                       "bague de 2027, une année à venir, la catégorie prend les bagues de 2026 (jeunes)."),
    };
    QCOMPARE(checks, want);
    // The OLYMPIQUE categories take every age; without a season nothing is
    // checked.
    checks.clear();
    // The one line left in both calls is the pigeon entered twice, which depends neither on the
    // category nor on the season.
    palmares::readCategory(0, fx::records(rows), &checks, 2026);
    QCOMPARE(checks.size(), 1);
    checks.clear();
    palmares::readCategory(10, fx::records(rows), &checks);
    QCOMPARE(checks.size(), 1);
}

// The year's show settings name the season the age classes count from: a
// show held early in a year judges the season before.
void TestPalmares::seasonFromTheShowSettings()
{
    const QDir dir(yearFolder());
    for (const QString &name : dir.entryList(QDir::Files))
        QVERIFY(QFile::remove(dir.filePath(name)));
    const int working = kYear.toInt();
    // For 2026 this gives BE25-1234567. The padding keeps two digits where the year ends in a
    // small number: 2005 has to give 05 and not 5.
    const QByteArray ring = "BE" + QByteArray::number((working - 1) % 100).rightJustified(2, '0') + "-1234567";
    // SPORT JEUNES MALES: a ring of the year before the working year.
    QVERIFY(writeAll(dir.filePath(categoryfile::fileName(10)),
                     fx::records({{"21", "Alpha", "Spa", ring.constData(), "1", "9"}})));
    // Reads the year again on each call, so the second call sees the settings file written in
    // between.
    const auto ageChecks = [&] {
        int n = 0;
        for (const QString &line : palmares::readYear(kYear, yearFolder()).checks)
            n += line.contains(QStringLiteral("Classe d'âge")) ? 1 : 0;
        return n;
    };
    // Without a settings file the season is the working year itself, so a ring of 2025 does not
    // fit the young birds of 2026 and one line is expected.
    QCOMPARE(ageChecks(), 1);
    // With 2025 as the season the same ring has the right age and the line disappears, though the
    // category file was not touched.
    QVERIFY(writeAll(dir.filePath(QStringLiteral("exposition.ini")),
                     "[exposition]\nsaison=" + QByteArray::number(working - 1) + "\n"));
    QCOMPARE(ageChecks(), 0);
}

// The PDF read back: each category's page at the printout's positions, the
// first page's page numbers where the parts really start, the summaries in
// their order.
void TestPalmares::pdfPagesReadBack()
{
    const PalmaresResult result = Palmares::write(kYear, yearFolder());
    QVERIFY2(result.complete(), qPrintable(result.errors.join('\n')));
    QCOMPARE(result.written.first(), QDir::toNativeSeparators(out(QStringLiteral("pdf"))));

    int pages = 0;
    const QList<Word> words = readWords(out(QStringLiteral("pdf")), &pages);
    // The contents page, three categories and three summaries, each fitting on one page.
    QCOMPARE(pages, 7);
    // The margins are kept in points, while words are measured in millimetres from the page's
    // edge.
    const double left = palmares::kMarginLeftPt * kMmPerPt;
    const double top = palmares::kMarginTopPt * kMmPerPt;
    // The expected positions are built from character widths: p12 is the width of one character at
    // 12 points, and t is the titles' indent of 14 characters at 14 points.
    const double p12 = pitchMm(12);
    const double t = 14 * pitchMm(14);

    // Page 1: the title, the categories with their pages, the summaries.
    const QList<QList<Word>> contents = linesOf(words, 0);
    QStringList contentText;
    for (const auto &l : contents)
        contentText << lineText(l);
    // The page numbers must be those where the parts really stand: the contents page is 1, so the
    // first category is on 2 and the summaries follow the third category from 5 on. "5 4 2" means
    // five entered, four placed, page 2.
    const QStringList wantContents = {
        QStringLiteral("PALMARÈS 2026"),
        QStringLiteral("Catégorie Engagés Classés Page"),
        QStringLiteral("OLYMPIQUE MÄLES STANDARD 5 4 2"),
        QStringLiteral("SPORT VIEUX MÄLES 2 2 3"),
        QStringLiteral("BEAUTE VIEUX MÄLES 2 1 4"),
        QStringLiteral("Classement des amateurs 5"),
        QStringLiteral("Meilleurs pigeons 6"),
        QStringLiteral("À vérifier 7"),
    };
    QCOMPARE(contentText, wantContents);
    QVERIFY(std::abs(contents.first().first().x0 - left - t) <= kTolerance);

    // Pages 2 to 4: each category as its printout lays it out.
    const QList<Expect> heads = {{"NOM", 6 * p12},        {"et", 10 * p12},
                                 {"Prénom", 13 * p12},    {"Localité", 65},
                                 {"Pigeon", 120},         {"région", 152 + p12},
                                 {"points", 152 + 9 * p12}};
    // Points are set flush right in a field of seven characters that begins at 168 mm: "145,5" has
    // five characters and starts two widths in, "50" starts five in. strlen counts bytes, which
    // suits because digits and the comma take one byte each.
    const auto points = [&](const char *text) {
        return Expect{text, 168 + (7 - int(strlen(text))) * p12};
    };
    {
        const QList<QList<Word>> l = linesOf(words, 1);
        // Title, headings and four entries. The fifth entry has no points and is not printed. The
        // number is checked first because the lines below are taken by index.
        QCOMPARE(l.size(), 6);
        // The title's words are placed by counting characters at 14 points: CLASSEMENT and a blank
        // take 11, OLYMPIQUE and a blank bring it to 21, MÄLES and a blank to 27.
        checkLine(l[0], {{"CLASSEMENT", t}, {"OLYMPIQUE", t + 11 * pitchMm(14)},
                         {"MÄLES", t + 21 * pitchMm(14)}, {"STANDARD", t + 27 * pitchMm(14)}},
                  left, "olympique title");
        checkLine(l[1], heads, left, "olympique heads");
        checkLine(l[2], {{"1", 3 * p12}, {"Müller", 6 * p12}, {"Anaïs", 13 * p12}, {"Genève", 65},
                         {"CH-002", 120}, {"5", 160}, points("145,5")},
                  left, "olympique 1");
        checkLine(l[3], {{"2", 3 * p12}, {"Lefèvre", 6 * p12}, {"Jean", 14 * p12}, {"Liège", 65},
                         {"BE-001", 120}, {"3", 160}, points("120")},
                  left, "olympique 2");
        checkLine(l[4], {{"3", 3 * p12}, {"Dupont", 6 * p12}, {"Éric", 13 * p12}, {"Namur", 65},
                         {"BE-003", 120}, {"1", 160}, points("120")},
                  left, "olympique 3");
        checkLine(l[5], {{"4", 3 * p12}, {"Petit", 6 * p12}, {"Luc", 12 * p12}, {"Spa", 65},
                         {"be-001", 120}, {"2", 160}, points("50")},
                  left, "olympique 4");
        QVERIFY(l[0].first().y0 - top > 14 * kMmPerPt * 0.9); // after the empty 14-point line
    }
    {
        // The long name wraps within its column onto a continuation line.
        const QList<QList<Word>> l = linesOf(words, 2);
        // Two entries take three lines here, besides the title and the headings, since the second
        // entry needs a continuation.
        QCOMPARE(l.size(), 5);
        checkLine(l[2], {{"1", 3 * p12}, {"LEFEVRE", 6 * p12}, {"JEAN", 14 * p12}, {"LIEGE", 65},
                         {"BE-100", 120}, {"3", 160}, points("80")},
                  left, "sport 1");
        // The name is cut after 19 characters, in the middle of a word. "Sint-Pieters-Leeuw" has
        // 18 characters, so the "1" that belongs to the locality starts 19 widths after it.
        checkLine(l[3], {{"2", 3 * p12}, {"Vandenbroucke-Delac", 6 * p12},
                         {"Sint-Pieters-Leeuw", 65}, {"1", 65 + 19 * p12}, {"BE-101", 120},
                         {"3", 160}, points("80")},
                  left, "sport 2");
        // The rest of the name starts again at the name column, 6 widths in; "roix" and a blank
        // take 5, which puts "José" at 11. The other columns are empty on this line.
        checkLine(l[4], {{"roix", 6 * p12}, {"José", 11 * p12}}, left, "sport 2, continued");
    }
    {
        // The listing stops at the first entry without points.
        const QList<QList<Word>> l = linesOf(words, 3);
        // One entry line is left, because the other entry of the category has no points.
        QCOMPARE(l.size(), 3);
        checkLine(l[2], {{"1", 3 * p12}, {"Petit", 6 * p12}, {"Luc", 12 * p12}, {"Spa", 65},
                         {"BE-200", 120}, {"4", 160}, points("150")},
                  left, "beaute 1");
    }

    // Pages 5 to 7: the summaries, in their order.
    const auto pageText = [&](int page) {
        QStringList lines;
        for (const auto &l : linesOf(words, page))
            lines << lineText(l);
        return lines;
    };
    const QStringList exhibitors = pageText(4);
    QCOMPARE(exhibitors.first(), QStringLiteral("CLASSEMENT DES AMATEURS 2026"));
    // The numbers at the end are entered, placed, total and best place. The first 1 after
    // Sint-Pieters-Leeuw is still part of the locality. Zoé Ébène ends with "1 0 0" because a best
    // place of 0 is left blank.
    const QStringList wantExhibitors = {
        QStringLiteral("1 ex aequo Lefèvre Jean Liège 2 2 200 1"),
        QStringLiteral("1 ex aequo Petit Luc Spa 2 2 200 1"),
        QStringLiteral("3 Müller Anaïs Genève 2 1 145,5 1"),
        QStringLiteral("4 Dupont Éric Namur 1 1 120 3"),
        QStringLiteral("5 Vandenbroucke-Delacroix José Sint-Pieters-Leeuw 1 1 1 80 2"),
        QStringLiteral("6 Zoé Ébène Ostende 1 0 0"),
    };
    // Compares the last lines of the page, so the number of heading lines above the ranking does
    // not matter here.
    QCOMPARE(exhibitors.mid(exhibitors.size() - wantExhibitors.size()), wantExhibitors);
    // A whole blank between "ex aequo" and the name, so that the name reads
    // as a word of its own («1 ex aequo Lefèvre», not «1 ex aequoLefèvre»).
    int exAequo = 0;
    for (const QList<Word> &line : linesOf(words, 4)) {
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            if (line.at(i).text != QLatin1String("aequo"))
                continue;
            ++exAequo;
            // The gap runs from the right edge of "aequo" to the left edge of the next word and
            // must reach nine tenths of a character at 10 points. The text comparison above cannot
            // show this, since lineText puts in blanks of its own.
            const double gap = line.at(i + 1).x0 - line.at(i).x1;
            QVERIFY2(gap >= 0.9 * pitchMm(10),
                     qPrintable(QStringLiteral("%1: %2 mm between \"aequo\" and the name")
                                    .arg(lineText(line))
                                    .arg(gap)));
        }
    }
    // Two exhibitors share the first place. Without this count the loop would also pass if it
    // found no "aequo" at all.
    QCOMPARE(exAequo, 2);

    const QStringList best = pageText(5);
    QCOMPARE(best.first(), QStringLiteral("MEILLEURS PIGEONS 2026"));
    QVERIFY2(best.contains(QStringLiteral("ALAIRE aucun pigeon classé")), qPrintable(best.join('\n')));
    // Greater than 0 covers two faults at once: a line that is missing gives -1, and 0 would be
    // the title's place.
    QVERIFY(best.indexOf(QRegularExpression("^OLYMPIQUE OLYMPIQUE .*Müller Anaïs CH-002 145,5$")) > 0);
    QVERIFY(best.indexOf(QRegularExpression("^BEAUTE BEAUTE .*Petit Luc BE-200 150$")) > 0);

    const QStringList checks = pageText(6);
    QCOMPARE(checks.first(), QStringLiteral("À VÉRIFIER"));
    // The lines are joined with blanks first, so that the sentence is found even where the page
    // breaks it between two words.
    QVERIFY(checks.join(' ').contains(QStringLiteral("le numéro de carte « 2 » est utilisé 2 fois")));
}

// The CSV read back by Python's csv module as a French spreadsheet would
// read it: byte order mark, ';', decimal comma, one line per ranked entry.
void TestPalmares::csvReadBackByCsvReader()
{
    const PalmaresResult result = Palmares::write(kYear, yearFolder());
    QVERIFY(result.complete());
    QFile f(out(QStringLiteral("csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(3) == QByteArray("\xEF\xBB\xBF"));

    // newline='' hands the line ends to the csv module unchanged, utf-8-sig takes the byte order
    // mark off so that it does not stick to "Année", and strict=True turns bad quoting into an
    // error and so into an exit code other than 0. JSON carries the fields back without a second
    // separator to worry about.
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
        "    print(json.dumps(list(csv.reader(f, delimiter=';', strict=True))))\n");
    QByteArray stdoutBytes, stderrBytes;
    QCOMPARE(runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, f.fileName()},
                     &stdoutBytes, &stderrBytes),
             0);
    const QJsonArray rows = QJsonDocument::fromJson(stdoutBytes).array();
    QStringList got;
    for (const auto &row : rows) {
        QStringList fields;
        for (const auto &field : row.toArray())
            fields << field.toString();
        got << fields.join(QLatin1Char('|'));
    }
    // Entries without a place have no line: Zoé Ébène is missing from OLYMPIQUE and Müller Anaïs
    // from BEAUTE. The long name stands whole, since the wrapping belongs to the PDF.
    const QStringList want = {
        QStringLiteral("Année|Index|Catégorie|Place|Numéro|Nom|Localité|Pigeon|Région|Points"),
        QStringLiteral("2026|0|OLYMPIQUE MÄLES STANDARD|1|2|Müller Anaïs|Genève|CH-002|5|145,5"),
        QStringLiteral("2026|0|OLYMPIQUE MÄLES STANDARD|2|1|Lefèvre Jean|Liège|BE-001|3|120"),
        QStringLiteral("2026|0|OLYMPIQUE MÄLES STANDARD|3|2|Dupont Éric|Namur|BE-003|1|120"),
        QStringLiteral("2026|0|OLYMPIQUE MÄLES STANDARD|4|5|Petit Luc|Spa|be-001|2|50"),
        QStringLiteral("2026|6|SPORT VIEUX MÄLES|1|10|LEFEVRE JEAN|LIEGE|BE-100|3|80"),
        QStringLiteral("2026|6|SPORT VIEUX MÄLES|2|11|Vandenbroucke-Delacroix José|"
                       "Sint-Pieters-Leeuw 1|BE-101|3|80"),
        QStringLiteral("2026|18|BEAUTE VIEUX MÄLES|1|20|Petit Luc|Spa|BE-200|4|150"),
    };
    QCOMPARE(got, want);
}

// A field is quoted when it holds the separator, a quote or either line end character, and quotes
// inside it are doubled: Le "Roi" becomes "Le ""Roi""". A comma needs no quotes because the
// separator is ';', which keeps 12,5 a plain number.
void TestPalmares::csvQuoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Dupont" << "Dupont";
    QTest::newRow("separator") << "A;B" << "\"A;B\"";
    QTest::newRow("quote") << "Le \"Roi\"" << "\"Le \"\"Roi\"\"\"";
    QTest::newRow("line feed") << "A\nB" << "\"A\nB\"";
    QTest::newRow("carriage return") << "A\rB" << "\"A\rB\"";
    QTest::newRow("comma stays") << "12,5" << "12,5";
}

void TestPalmares::csvQuoting()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(palmares::csvField(text), field);
}

// A text a spreadsheet would run as a formula is written as text in the
// four text columns; region and points stay numbers, a negative one too.
void TestPalmares::csvFormulasStayText_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    // An apostrophe is put before a text that begins with one of = + - @, a tab or a carriage
    // return. The first character decides, so "A-1" and "Dupont-Durand" stay as they are.
    QTest::newRow("a formula as name") << int(Column::Nom) << "=1+1" << "'=1+1";
    QTest::newRow("a minus as card number") << int(Column::Numero) << "-2" << "'-2";
    QTest::newRow("an at sign as locality") << int(Column::Localite) << "@x" << "'@x";
    QTest::newRow("a plus as pigeon") << int(Column::Pigeon) << "+33" << "'+33";
    QTest::newRow("a tab first") << int(Column::Nom) << "\tA" << "'\tA";
    // The apostrophe belongs to the text and comes before the quoting, so it ends up inside the
    // quotes. Put outside, it would make the quotes part of the field.
    QTest::newRow("a carriage return first, quoted too") << int(Column::Localite) << "\rA" << "\"'\rA\"";
    QTest::newRow("a formula with a separator, quoted too") << int(Column::Nom) << "=A;B" << "\"'=A;B\"";
    QTest::newRow("a plain name") << int(Column::Nom) << "Dupont-Durand" << "Dupont-Durand";
    QTest::newRow("a minus inside a name") << int(Column::Nom) << "A-1" << "A-1";
    QTest::newRow("negative points stay a number") << int(Column::Points) << "-2" << "-2";
    QTest::newRow("negative decimal points") << int(Column::Points) << "-2,5" << "-2,5";
    QTest::newRow("negative region stays a number") << int(Column::Region) << "-1" << "-1";
}

void TestPalmares::csvFormulasStayText()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, field);
    PalmaresEntry entry;
    // The entry needs a place, because entries without one are left out of the CSV and there would
    // be no line to compare.
    entry.place = 1;
    entry.cells = RowCells{QStringLiteral("7"), QStringLiteral("Nom"), QStringLiteral("Lieu"),
                           QStringLiteral("BE-7"), QStringLiteral("3"), QStringLiteral("12,5")};
    // One cell is replaced and the rest keep plain values, so a difference in the result points to
    // the column under test.
    entry.cells[column] = text;
    PalmaresCategory category;
    category.index = 6;
    category.name = QStringLiteral("SPORT");
    category.entries = {entry};
    PalmaresData data;
    data.year = kYear;
    data.categories = {category};
    QStringList fields = {QStringLiteral("2026"), QStringLiteral("6"), QStringLiteral("SPORT"),
                          QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("Nom"),
                          QStringLiteral("Lieu"), QStringLiteral("BE-7"), QStringLiteral("3"),
                          QStringLiteral("12,5")};
    // Year, index, category and place stand before the cells of the row, hence the 4: the name is
    // cell 1 and field 5.
    fields[4 + column] = field;
    // The whole output is compared byte by byte: the byte order mark, the headings, and a carriage
    // return with line feed after both lines, the last one included.
    const QByteArray want = QByteArray("\xEF\xBB\xBF")
        + "Année;Index;Catégorie;Place;Numéro;Nom;Localité;Pigeon;Région;Points\r\n"
        + fields.join(QLatin1Char(';')).toUtf8() + "\r\n";
    QCOMPARE(palmares::csv(data), want);
}

// The web page passes tidy's HTML5 checks without a warning, and a real
// browser shows each table's rows.
void TestPalmares::htmlValidAndRendered()
{
    // A name with markup characters, escaped in the page.
    QVERIFY(writeAll(QDir(yearFolder()).filePath(categoryfile::fileName(12)),
                     fx::records({{"30", "<b>Tom & \"Jo\"</b>", "L'Île", "P<1>", "1", "7"}})));
    const PalmaresResult result = Palmares::write(kYear, yearFolder());
    QVERIFY(result.complete());
    const QString html = out(QStringLiteral("html"));

    QByteArray tidyOut, tidyErr;
    const int tidy = runTool(QStringLiteral("tidy"), {QStringLiteral("-q"), QStringLiteral("-e"),
                                                      QStringLiteral("-utf8"), html},
                             &tidyOut, &tidyErr);
    QVERIFY2(tidy == 0, tidyErr.constData()); // 1: warnings, 2: errors, -1: no tidy

    QFile f(html);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(f.readAll());
    QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
    QVERIFY(page.contains(QStringLiteral("<html lang=\"fr\">")));
    // The page must stand on its own: no script, and no web address of any kind, so that it opens
    // the same without a connection.
    QVERIFY(!page.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    QVERIFY(!page.contains(QStringLiteral("http"), Qt::CaseInsensitive));
    QVERIFY(!page.contains(QStringLiteral("<b>Tom")));

    // A missing browser fails the test with a hint and does not skip it, so the rendering cannot
    // go unchecked unnoticed.
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    QVERIFY2(!browser.isEmpty(), "chromium is not installed (scripts/setup.sh test)");
    // The browser gets an empty profile of its own, so neither the settings nor a running session
    // of the user comes into play; the folder disappears at the end of the test.
    QTemporaryDir profile;
    QByteArray dom, err;
    // --dump-dom prints the document as the browser built it after parsing, so badly nested markup
    // would show up as changed tables. Starting a browser can be slow, hence the longer limit of
    // two minutes.
    const int rc = runTool(browser,
                           {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                            QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                            QStringLiteral("--user-data-dir=") + profile.path(),
                            QStringLiteral("--dump-dom"), QUrl::fromLocalFile(html).toString()},
                           &dom, &err, 120000);
    QVERIFY2(rc == 0, err.constData());
    const QString rendered = QString::fromUtf8(dom);
    // Each table's body rows as the browser built them.
    static const QRegularExpression tableRe(
        QStringLiteral("<caption>(.*?)</caption>.*?<tbody>(.*?)</tbody>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rowRe(QStringLiteral("<tr>(.*?)</tr>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // Allows attributes on a cell, unlike the row pattern, which expects a bare tr. Here the dot
    // does not match a line end, so a cell's text has to stand on one line to be found.
    static const QRegularExpression cellRe(QStringLiteral("<td[^>]*>(.*?)</td>"));
    QStringList tables;
    for (auto t = tableRe.globalMatch(rendered); t.hasNext();) {
        const auto m = t.next();
        QStringList rows;
        for (auto r = rowRe.globalMatch(m.captured(2)); r.hasNext();) {
            QStringList cells;
            for (auto c = cellRe.globalMatch(r.next().captured(1)); c.hasNext();)
                cells << c.next().captured(1);
            rows << cells.join(QLatin1Char('|'));
        }
        tables << m.captured(1) + QStringLiteral(": ") + rows.join(QStringLiteral(" / "));
    }
    // Four categories with the one added above, the exhibitors' ranking and the best pigeons.
    QCOMPARE(tables.size(), 6);
    QCOMPARE(tables.at(0),
             QStringLiteral("CLASSEMENT OLYMPIQUE MÄLES STANDARD: 1|Müller Anaïs|Genève|CH-002|5|145,5"
                            " / 2|Lefèvre Jean|Liège|BE-001|3|120 / 3|Dupont Éric|Namur|BE-003|1|120"
                            " / 4|Petit Luc|Spa|be-001|2|50"));
    QCOMPARE(tables.at(1),
             QStringLiteral("CLASSEMENT SPORT VIEUX MÄLES: 1|LEFEVRE JEAN|LIEGE|BE-100|3|80"
                            " / 2|Vandenbroucke-Delacroix José|Sint-Pieters-Leeuw 1|BE-101|3|80"));
    // The browser writes <, > and & of a text back as entities and leaves quotes alone. Seeing the
    // entities here proves that the name arrived as text and made no bold element.
    QCOMPARE(tables.at(2), QStringLiteral("CLASSEMENT ALAIRE VIEUX MÄLES: "
                                          "1|&lt;b&gt;Tom &amp; \"Jo\"&lt;/b&gt;|L'Île|P&lt;1&gt;|1|7"));
    QCOMPARE(tables.at(3), QStringLiteral("CLASSEMENT BEAUTE VIEUX MÄLES: 1|Petit Luc|Spa|BE-200|4|150"));
    QVERIFY2(tables.at(4).startsWith(QStringLiteral("Classement des amateurs 2026: "
                                                    "1 ex aequo|Lefèvre Jean|Liège|2|2|200|1 / "
                                                    "1 ex aequo|Petit Luc|Spa|2|2|200|1 / ")),
             qPrintable(tables.at(4)));
    // ALAIRE has its pigeon in this year.
    QVERIFY2(tables.at(5).contains(QStringLiteral("ALAIRE|ALAIRE VIEUX MÄLES|1|")), qPrintable(tables.at(5)));
}

// A year whose only category file is empty: every table still has a row.
void TestPalmares::htmlValidForAnEmptyYear()
{
    // These are the three category files of the fixture; with them gone, the empty file written
    // next is the whole year.
    for (int i : {0, 6, 18})
        QVERIFY(QFile::remove(QDir(yearFolder()).filePath(categoryfile::fileName(i))));
    QVERIFY(writeAll(QDir(yearFolder()).filePath(categoryfile::fileName(3)), QByteArray()));
    const PalmaresResult result = Palmares::write(kYear, yearFolder());
    QVERIFY(result.complete());
    // An empty file is neither an error nor a published category: the palmarès is complete and
    // counts none.
    QCOMPARE(result.categories, 0);
    QByteArray tidyOut, tidyErr;
    QCOMPARE(runTool(QStringLiteral("tidy"), {QStringLiteral("-q"), QStringLiteral("-e"),
                                              QStringLiteral("-utf8"), out(QStringLiteral("html"))},
                     &tidyOut, &tidyErr),
             0);
    int pages = 0;
    const QList<Word> words = readWords(out(QStringLiteral("pdf")), &pages);
    QCOMPARE(pages, 4); // the first page and the three summaries
}

// The progress a window shows: every step once, in order, up to the total.
void TestPalmares::progressStepByStep()
{
    QList<int> steps;
    // If the callback were never called, this would stay -1 and both lists would be empty and
    // equal; the last check of the test then fails, because -1 is not above kCount.
    int last = -1;
    const PalmaresResult result =
        Palmares::write(kYear, yearFolder(), QString(), [&](int done, int total) {
            steps << done;
            last = total;
        });
    QVERIFY(result.complete());
    // The steps start at 0, before anything is done, and end with the total itself, so a total of
    // n means n + 1 calls.
    QList<int> want;
    for (int i = 0; i <= last; ++i)
        want << i;
    QCOMPARE(steps, want);
    QVERIFY(last > categories::kCount); // a step per category, then the files
}

// Nothing in the year folder changes but the palmarès folder: no category
// file written, created, locked or backed up.
void TestPalmares::readsOnly()
{
    const QMap<QString, QString> before = snapshot(yearFolder());
    QTest::qWait(20); // a later time of change would show
    const PalmaresResult result = Palmares::write(kYear, yearFolder());
    QVERIFY(result.complete());
    QMap<QString, QString> after = snapshot(yearFolder());
    for (auto it = after.begin(); it != after.end();) {
        // Drops the folder itself and what lies in it. The slash in the second test keeps a
        // neighbour whose name merely begins with "palmares" in the comparison.
        if (it.key() == QLatin1String("palmares") || it.key().startsWith(QLatin1String("palmares/")))
            it = after.erase(it);
        else
            ++it;
    }
    QCOMPARE(after, before);
    // The exact list, hidden files included, shows that nothing temporary stays behind. entryList
    // sorts by name, which gives the order csv, html, pdf.
    QCOMPARE(QDir(outFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"palmares-2026.csv", "palmares-2026.html", "palmares-2026.pdf"}));
}

// A category file that cannot be read is named; the others are published.
void TestPalmares::unreadableCategoryNamed()
{
    const QString sport = QDir(yearFolder()).filePath(categoryfile::fileName(6));
    QVERIFY(QFile::remove(sport));
    QVERIFY(QDir().mkdir(sport)); // read as a file, it fails even for root
    const PalmaresResult result = Palmares::write(kYear, yearFolder());
    // One unreadable category makes the result incomplete, yet the three files are still written
    // with the other two categories.
    QVERIFY(!result.complete());
    QCOMPARE(result.written.size(), 3);
    QCOMPARE(result.unreadable.size(), 1);
    QVERIFY(result.unreadable.first().startsWith(QStringLiteral("SPORT VIEUX MÄLES : le fichier « ")));
    QVERIFY(result.unreadable.first().contains(QDir::toNativeSeparators(sport)));
    QCOMPARE(result.categories, 2);

    const QList<Word> words = readWords(out(QStringLiteral("pdf")));
    QStringList all;
    for (const Word &w : words)
        all << w.text;
    const QString text = all.join(' ');
    // The PDF carries the message in place of the category: OLYMPIQUE and BEAUTE have their page,
    // SPORT has none but is named with its file.
    QVERIFY(text.contains(QStringLiteral("CLASSEMENT OLYMPIQUE")));
    QVERIFY(text.contains(QStringLiteral("CLASSEMENT BEAUTE")));
    QVERIFY(!text.contains(QStringLiteral("CLASSEMENT SPORT")));
    QVERIFY(text.contains(QStringLiteral("SPORT VIEUX MÄLES : le fichier")));
}

// A category held open elsewhere is published from its stored file, and
// the palmarès names the holder.
void TestPalmares::holderNamed()
{
    // Plays another person's open category by writing the lock file directly, in the format
    // CategoryLock itself produces.
    CategoryLock::Holder holder;
    holder.user = QStringLiteral("Jeanne");
    holder.machine = QStringLiteral("club-secretariat");
    holder.machineId = QStringLiteral("another-computer");
    holder.since = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
    holder.pid = 4242;
    holder.known = true;
    const QString path = QDir(yearFolder()).filePath(categoryfile::fileName(6));
    QVERIFY(writeAll(CategoryLock::lockFilePath(path), CategoryLock::format(holder)));
    // The bytes are kept to show afterwards that the palmarès neither removed nor rewrote the
    // lock. The lambda runs at once, and its file is closed again before the palmarès is written.
    const QByteArray lockBefore = [&] {
        QFile f(CategoryLock::lockFilePath(path));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    const PalmaresResult result = Palmares::write(kYear, yearFolder());
    // A category open elsewhere is a notice and not an error, so the result still counts as
    // complete.
    QVERIFY(result.complete());
    QCOMPARE(result.holders.size(), 1);
    QCOMPARE(result.holders.first(),
             QStringLiteral("SPORT VIEUX MÄLES : la catégorie est ouverte par Jeanne sur "
                            "l'ordinateur club-secretariat depuis le 14 décembre 2026 à 09:30 ; "
                            "le palmarès reprend les fiches enregistrées."));
    // Published all the same, and the lock left as it was.
    const PalmaresData data = palmares::readYear(kYear, yearFolder());
    // The categories come in the order of their index, so position 1 is SPORT VIEUX MÄLES, after
    // OLYMPIQUE, with both of its entries.
    QCOMPARE(data.categories.at(1).entries.size(), 2);
    QFile lock(CategoryLock::lockFilePath(path));
    QVERIFY(lock.open(QIODevice::ReadOnly));
    QCOMPARE(lock.readAll(), lockBefore);

    const QList<Word> words = readWords(out(QStringLiteral("pdf")));
    QStringList all;
    for (const Word &w : words)
        all << w.text;
    QVERIFY(all.join(' ').contains(QStringLiteral("ouverte par Jeanne sur l'ordinateur")));
}

// A second palmarès replaces the first, leaving no temporary file.
void TestPalmares::replacesPreviousPalmares()
{
    QVERIFY(Palmares::write(kYear, yearFolder()).complete());
    // The same pigeon under a new name: the first palmarès had BE-200 with Petit Luc, so the two
    // runs can be told apart in the CSV.
    QVERIFY(writeAll(QDir(yearFolder()).filePath(categoryfile::fileName(18)),
                     fx::records({{"20", "Nouveau Nom", "Spa", "BE-200", "4", "150"}})));
    const PalmaresResult again = Palmares::write(kYear, yearFolder());
    QVERIFY(again.complete());
    QFile f(out(QStringLiteral("csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(f.readAll());
    QVERIFY(csv.contains(QStringLiteral("Nouveau Nom")));
    // Found once, the ring shows that the new file took the old one's place; lines added to the
    // old file would give two.
    QCOMPARE(csv.count(QStringLiteral("BE-200")), 1);
    QCOMPARE(QDir(outFolder()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // Into another folder, created on the way.
    const QString other = m_dir.filePath(QStringLiteral("site/résultats"));
    const PalmaresResult elsewhere = Palmares::write(kYear, yearFolder(), other);
    QVERIFY(elsewhere.complete());
    QCOMPARE(elsewhere.written.size(), 3);
    for (const QString &p : elsewhere.written)
        QVERIFY(QFileInfo(p).absolutePath() == QFileInfo(other).absoluteFilePath());
}

// A year that does not exist gives a single error and no files. The last check matters most: the
// missing year folder must not be created on the way to its palmarès folder.
void TestPalmares::yearWithoutFolder()
{
    const PalmaresResult result = Palmares::write(QStringLiteral("2031"), m_dir.filePath("2031"));
    QVERIFY(!result.complete());
    QVERIFY(result.written.isEmpty());
    QCOMPARE(result.errors.size(), 1);
    QVERIFY(result.errors.first().startsWith(QStringLiteral("Le dossier de l'année 2031 n'existe pas")));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("2031")));
}

// Supplies the main function that runs the slots of the class. The moc file has to be included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPalmares)
#include "tst_palmares.moc"
