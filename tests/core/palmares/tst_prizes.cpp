// The show's rules in the palmarès: the prize winners of each category (the
// share rounded up, ties at the cut included, entries without points never),
// the exhibitors' ranking on their best pigeons and its count of prizes, and
// the show's heading and prize marks in the spreadsheet, the web page and
// the PDF's pages; without settings the files keep their form.

#include "core/data/categoryfile.h"
#include "core/palmares/exhibitorranking.h"
#include "core/palmares/palmares.h"
#include "core/palmares/palmarescsv.h"
#include "core/palmares/palmareshtml.h"
#include "core/palmares/palmarespdf.h"
#include "core/palmares/palmaresreader.h"
#include "core/palmares/prizes.h"
#include "core/year/showsettings.h"
#include "filebytes.h"
#include "palmaresfixture.h"

#include <QTemporaryDir>
#include <QTest>

namespace fx = palmaresfixture;

namespace {

// A category of entries whose points are given in ranking order ("0": an
// entry without points), card numbers 1, 2, ...
PalmaresCategory categoryOf(const QStringList &points)
{
    QList<QByteArray> keep; // the rows point into these texts
    QList<fx::Row> rows;
    for (qsizetype i = 0; i < points.size(); ++i) {
        keep << QByteArray::number(i + 1) << points.at(i).toUtf8();
    }
    for (qsizetype i = 0; i < points.size(); ++i)
        rows.append({keep.at(2 * i).constData(), "Nom", "Lieu", "BE-1", "1", keep.at(2 * i + 1).constData()});
    QStringList checks;
    return palmares::readCategory(3, fx::records(rows), &checks);
}

QString marks(const PalmaresCategory &cat)
{
    QString out;
    for (const PalmaresEntry &e : cat.entries)
        out += e.prize ? QLatin1Char('P') : QLatin1Char('.');
    return out;
}

QStringList allText(const QList<PageLine> &lines)
{
    QStringList out;
    for (const PageLine &line : lines) {
        QString text;
        for (const PageItem &item : line.items)
            text += item.text;
        out << text;
    }
    return out;
}

bool writeSettings(const QString &folder, const QByteArray &ini)
{
    return writeAll(showsettings::filePath(folder), ini);
}

} // namespace

class TestPrizes : public QObject {
    Q_OBJECT

private slots:
    void cut_data();
    void cut();
    void marked_data();
    void marked();
    void bestPigeons_data();
    void bestPigeons();
    void documents();
    void withoutSettings();
};

void TestPrizes::cut_data()
{
    QTest::addColumn<int>("ranked");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("cut");
    const int quarter[] = {1, 1, 1, 1, 2, 2, 2, 2, 3};
    for (int n = 1; n <= 9; ++n)
        QTest::addRow("25 %% of %d", n) << n << 25 << quarter[n - 1];
    QTest::newRow("10 % of 9") << 9 << 10 << 1;
    QTest::newRow("10 % of 10") << 10 << 10 << 1;
    QTest::newRow("10 % of 11") << 11 << 10 << 2;
    QTest::newRow("100 %") << 7 << 100 << 7;
    QTest::newRow("0 %") << 7 << 0 << 0;
    QTest::newRow("no entry") << 0 << 25 << 0;
}

void TestPrizes::cut()
{
    QFETCH(int, ranked);
    QFETCH(int, percent);
    QFETCH(int, cut);
    QCOMPARE(palmares::prizeCut(ranked, percent), cut);
}

void TestPrizes::marked_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no tie") << "100 90 80 70 60" << 25 << "PP...";
    QTest::newRow("tie across the cut") << "100 90 90 90 80 70 60 50" << 25 << "PPPP....";
    QTest::newRow("tie before the cut") << "100 100 90 80" << 25 << "PP..";
    QTest::newRow("all tied") << "90 90 90 90" << 25 << "PPPP";
    QTest::newRow("entries without points not counted") << "100 90 0 0 0 0 0 0" << 25 << "P.......";
    QTest::newRow("without points never") << "100 90 0 0" << 100 << "PP..";
    QTest::newRow("nothing ranked") << "0 0" << 50 << "..";
    QTest::newRow("decimal points") << "95,5 95,5 95,25 94" << 50 << "PP..";
    QTest::newRow("no share") << "100 90" << 0 << "..";
}

void TestPrizes::marked()
{
    QFETCH(QString, points);
    QFETCH(int, percent);
    QFETCH(QString, expected);
    PalmaresCategory cat = categoryOf(points.split(QLatin1Char(' ')));
    QCOMPARE(cat.entries.size(), expected.size());
    const int count = palmares::markPrizes(cat, percent);
    QCOMPARE(marks(cat), expected);
    QCOMPARE(count, int(expected.count(QLatin1Char('P'))));

    // The PDF's page marks the same ranks.
    const QStringList page = allText(palmares::rankingPage(cat).lines);
    for (int place = 1; place <= cat.listed; ++place) {
        const QString start = QStringLiteral("%1").arg(place, 4);
        const bool prize = expected.at(place - 1) == QLatin1Char('P');
        bool found = false;
        for (const QString &line : page) {
            if (line.startsWith(start + (prize ? QStringLiteral("* ") : QStringLiteral("  "))))
                found = true;
        }
        QVERIFY2(found, qPrintable(QStringLiteral("place %1").arg(place)));
    }
}

void TestPrizes::bestPigeons_data()
{
    QTest::addColumn<int>("best");
    QTest::addColumn<QStringList>("order"); // name and total
    // Lefèvre: 120 + 80; Petit: 50 + 150; Müller: 145,5 + 0.
    QTest::newRow("all pigeons") << 0
                                 << QStringList{"Lefèvre Jean 200", "Petit Luc 200", "Müller Anaïs 145.5",
                                                "Dupont Éric 120", QString::fromUtf8(fx::longName()) + " 80",
                                                "Zoé Ébène 0"};
    QTest::newRow("best one") << 1
                              << QStringList{"Petit Luc 150", "Müller Anaïs 145.5", "Lefèvre Jean 120",
                                             "Dupont Éric 120", QString::fromUtf8(fx::longName()) + " 80",
                                             "Zoé Ébène 0"};
    QTest::newRow("more than entered") << 5 << QStringList{"Lefèvre Jean 200", "Petit Luc 200",
                                                            "Müller Anaïs 145.5", "Dupont Éric 120",
                                                            QString::fromUtf8(fx::longName()) + " 80",
                                                            "Zoé Ébène 0"};
}

void TestPrizes::bestPigeons()
{
    QFETCH(int, best);
    QFETCH(QStringList, order);
    QTemporaryDir dir;
    QVERIFY(fx::writeYear(dir.path()));
    PalmaresData data = palmares::readYear(QStringLiteral("2026"), dir.path());
    for (PalmaresCategory &cat : data.categories)
        palmares::markPrizes(cat, 50);
    const QList<ExhibitorLine> lines = rankExhibitors(data.categories, data.spellings, best);
    QStringList got;
    for (const ExhibitorLine &line : lines)
        got << line.name + QLatin1Char(' ') + QString::number(line.total);
    QCOMPARE(got, order);
    // Every pigeon still counts as entered; prizes: 50 % of 4 ranked in the
    // olympique (145,5, 120 and the 120 tied), of 2 in the sport (80 and the
    // 80 tied), of 1 in the beauté.
    for (const ExhibitorLine &line : lines) {
        if (line.name == QStringLiteral("Lefèvre Jean")) {
            QCOMPARE(line.entered, 2);
            QCOMPARE(line.prizes, 2);
        }
        if (line.name == QStringLiteral("Petit Luc"))
            QCOMPARE(line.prizes, 1);
        if (line.name == QStringLiteral("Zoé Ébène"))
            QCOMPARE(line.prizes, 0);
    }
    const QStringList pdf = allText(palmares::exhibitorLines(QStringLiteral("2026"), lines, best, true));
    QCOMPARE(pdf.join(QLatin1Char('\n')).contains(QStringLiteral("meilleurs pigeons")) || pdf.contains(QStringLiteral("sur le meilleur pigeon")), best > 0);
    if (best == 1)
        QVERIFY(pdf.contains(QStringLiteral("sur le meilleur pigeon")));
    QCOMPARE(exhibitorRule(3), QStringLiteral("sur les 3 meilleurs pigeons"));
}

void TestPrizes::documents()
{
    QTemporaryDir dir;
    QVERIFY(fx::writeYear(dir.path()));
    QVERIFY(writeSettings(dir.path(), "[exposition]\nnom=Exposition r\xc3\xa9gionale de la Meuse\n"
                                      "lieu=Salle des f\xc3\xaates de Huy\ndates=14 et 15 novembre 2026\n"
                                      "[palmares]\nprimes=25\nmeilleurs=3\n"));
    const QString out = QDir(dir.path()).filePath(QStringLiteral("palmares"));
    const PalmaresResult result = Palmares::write(QStringLiteral("2026"), dir.path(), out);
    QVERIFY2(result.complete(), qPrintable(result.errors.join(QLatin1Char('\n'))));

    const QString csv = QString::fromUtf8(readAll(QDir(out).filePath(Palmares::fileName("2026", "csv"))));
    const QStringList rows = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(rows.first().endsWith(QStringLiteral(";Points;Primé")));
    // Olympique: 4 ranked (the entry of 0 points is not), 25 %: 1 taken;
    // sport: 2 ranked, 1 taken and the other tied with it.
    QVERIFY2(rows.at(1).endsWith(QStringLiteral(";145,5;oui")), qPrintable(rows.join(QLatin1Char('\n'))));
    QVERIFY(rows.at(2).endsWith(QStringLiteral(";120;")));
    QVERIFY(rows.at(4).endsWith(QStringLiteral(";50;")));
    QVERIFY(rows.at(5).endsWith(QStringLiteral(";80;oui")));
    QVERIFY(rows.at(6).endsWith(QStringLiteral(";80;oui")));
    for (const QString &row : rows)
        QCOMPARE(row.count(QLatin1Char(';')), 10);

    const QString html = QString::fromUtf8(readAll(QDir(out).filePath(Palmares::fileName("2026", "html"))));
    QVERIFY(html.contains(QStringLiteral("<p class=\"show\">Exposition régionale de la Meuse</p>")));
    QVERIFY(html.contains(QStringLiteral("<p class=\"show\">Salle des fêtes de Huy — 14 et 15 novembre 2026</p>")));
    QVERIFY(html.contains(QStringLiteral("<td class=\"n\">1 <strong>primé</strong></td>")));
    QVERIFY(html.contains(QStringLiteral("Classement des amateurs 2026, sur les 3 meilleurs pigeons")));
    QVERIFY(html.contains(QStringLiteral("Pigeons primés")));

    PalmaresData data = palmares::readYear(QStringLiteral("2026"), dir.path());
    data.show = showsettings::read(dir.path());
    const QStringList heading = allText(palmares::headingLines(data));
    QVERIFY(heading.contains(QStringLiteral("Exposition régionale de la Meuse")));
    QVERIFY(heading.contains(QStringLiteral("Salle des fêtes de Huy — 14 et 15 novembre 2026")));
    QVERIFY(heading.join(QLatin1Char('\n')).contains(QStringLiteral("les 25 % premiers")));
}

// No exposition.ini: the spreadsheet has its ten columns, the web page no
// prize and no rule, the first page only the year.
void TestPrizes::withoutSettings()
{
    QTemporaryDir dir;
    QVERIFY(fx::writeYear(dir.path()));
    PalmaresData data = palmares::readYear(QStringLiteral("2026"), dir.path());
    data.show = showsettings::read(dir.path());
    const QString csv = QString::fromUtf8(palmares::csv(data));
    QVERIFY(csv.contains(QStringLiteral(";Points\r\n")));
    QVERIFY(!csv.contains(QStringLiteral("Primé")));
    const QList<ExhibitorLine> lines = rankExhibitors(data.categories, data.spellings, data.show.bestCount);
    const QString html = QString::fromUtf8(palmares::html(data, lines, {}));
    QVERIFY(!html.contains(QStringLiteral("primé")));
    QVERIFY(!html.contains(QStringLiteral("class=\"show\"")));
    const QStringList heading = allText(palmares::headingLines(data));
    QCOMPARE(heading.join(QString()).trimmed(), QStringLiteral("PALMARÈS 2026"));
}

QTEST_MAIN(TestPrizes)
#include "tst_prizes.moc"
