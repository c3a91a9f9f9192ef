// The show's settings in the documents made before it: the name, place and
// dates heading the catalogue and the judging cards, the name on the
// labels, a judged category's cards carrying its judge; the judges' sheets
// (each judge's categories, card numbers and rings in order, never an
// owner, the warnings of a heavy load and of a category without judge);
// without settings, the documents as before.

#include "core/show/cardlayout.h"
#include "core/show/cataloguelayout.h"
#include "core/show/judgesheets.h"
#include "core/show/labellayout.h"
#include "core/show/labelsheet.h"
#include "core/show/showentries.h"
#include "pagetext.h"

#include <QtTest>

namespace {

// Card number, owner and ring are the only cells that vary; the tests look for these in the pages,
// or make sure the owner is absent.
ShowEntry entry(const QString &card, const char *name, const char *ring)
{
    return ShowEntry{RowCells{card, QString::fromUtf8(name), QStringLiteral("Liège"),
                              QString::fromUtf8(ring), QStringLiteral("3"), QStringLiteral("0")}};
}

// Three categories with 2, sportEntries and 1 entries, so 5 in all by default. The show's settings
// are left unset; tests that want them assign e.show afterwards.
ShowEntries year(int sportEntries = 2)
{
    ShowEntries e;
    e.year = QStringLiteral("2026");
    ShowCategory olympique{0, QStringLiteral("OLYMPIQUE MÄLES STANDARD"),
                           {entry("1", "Lefèvre Jean", "BE-26-1000001"),
                            entry("2", "Müller Anaïs", "CH-26-2")}};
    ShowCategory sport{6, QStringLiteral("SPORT VIEUX MÄLES"), {}};
    for (int i = 0; i < sportEntries; ++i)
        sport.entries << entry(QString::number(10 + i), "Dupont Éric", "NL-25-77");
    ShowCategory beaute{18, QStringLiteral("BEAUTE VIEUX MÄLES"), {entry("30", "Petit Luc", "B-24-9")}};
    e.categories = {olympique, sport, beaute};
    // Counted by hand: the 3 are two in the olympique and one in the beauté. It must follow the
    // lists above, since the tests expect e.total cards and labels.
    e.total = 3 + sportEntries;
    return e;
}

// The one judge has categories 0 and 6. Category 18 is left without a judge on purpose: the count
// of judge names on the cards and the expected warnings depend on it.
ShowSettings settings()
{
    ShowSettings s;
    s.name = QStringLiteral("Exposition régionale de la Meuse");
    s.place = QStringLiteral("Salle des fêtes de Huy");
    s.dates = QStringLiteral("14 et 15 novembre 2026");
    s.judges = {{QStringLiteral("Jean Juge"), {0, 6}}};
    return s;
}

// One string per printed text, in page order, so that count() tells how many times a text is
// printed over all the pages.
QStringList textsOf(const QList<SheetPage> &pages)
{
    QStringList out;
    for (const SheetPage &p : pages) {
        for (const SheetText &t : p.texts)
            out << t.text;
    }
    return out;
}

} // namespace

class TestShowHeadings : public QObject {
    Q_OBJECT

private slots:
    void catalogue();
    void cards();
    void labels();
    void withoutSettings();
    void judgeSheets();
    void judgeWarnings_data();
    void judgeWarnings();
};

// The heading has to be in every section, not just the first; place and dates share one line,
// joined by a dash.
void TestShowHeadings::catalogue()
{
    ShowEntries e = year();
    e.show = settings();
    const QList<CatalogueSection> sections = show::catalogueSections(e);
    QCOMPARE(sections.size(), 4);
    for (const CatalogueSection &section : sections) {
        const QStringList lines = linesOf(section.lines);
        QVERIFY(lines.contains(QStringLiteral("Exposition régionale de la Meuse")));
        QVERIFY(lines.contains(QStringLiteral("Salle des fêtes de Huy — 14 et 15 novembre 2026")));
    }
}

void TestShowHeadings::cards()
{
    ShowEntries e = year();
    e.show = settings();
    const QList<SheetPage> pages = show::cardPages(e, CardFormat::A6);
    const QStringList texts = textsOf(pages);
    // As many as there are entries: one heading for each card, not one for each page.
    QCOMPARE(texts.count(QStringLiteral("Exposition régionale de la Meuse")), e.total);
    QCOMPARE(texts.count(QStringLiteral("Salle des fêtes de Huy — 14 et 15 novembre 2026")), e.total);
    QVERIFY(!texts.contains(QStringLiteral("EXPOSITION 2026")));
    // The judge of the olympique and the sport (4 cards), none on the beauté.
    QCOMPARE(texts.count(QStringLiteral("Jean Juge")), 4);
    // Never an owner.
    for (const char *owner : {"Lefèvre Jean", "Müller Anaïs", "Dupont Éric", "Petit Luc"})
        QVERIFY(!texts.join(QLatin1Char('\n')).contains(QString::fromUtf8(owner)));
    // Every text stays within its card.
    const CardGrid grid = show::cardGrid(CardFormat::A6);
    for (const SheetPage &p : pages) {
        for (const SheetText &t : p.texts) {
            // Several cards may share a page, so the left edge of the text's own card is found by
            // rounding down to a whole number of card widths. With cards 100 mm wide, a text at
            // 130 mm belongs to the card starting at 100 and must end before 200 less the margin.
            const double left = std::floor(t.xMm / grid.widthMm) * grid.widthMm;
            // The 1e-6 mm lets a text that ends exactly on the margin pass despite floating-point
            // rounding.
            QVERIFY2(t.rightMm() <= left + grid.widthMm - show::kCardMarginMm + 1e-6, qPrintable(t.text));
        }
    }
}

void TestShowHeadings::labels()
{
    ShowEntries e = year();
    e.show = settings();
    LabelSheet sheet;
    QVERIFY(LabelSheet::byName(QStringLiteral("3x8"), &sheet));
    const QList<SheetPage> pages = show::labelPages(e, sheet, 1);
    QCOMPARE(textsOf(pages).count(QStringLiteral("Exposition régionale de la Meuse")), e.total);
    for (int i = 0; i < e.total; ++i) {
        const QRectF label = sheet.label(i);
        for (const SheetText &t : pages.first().texts) {
            // A text belongs to the label that holds its top left corner. Its height in points is
            // turned into millimetres, 72 points to 25.4 mm, so 12 points take about 4.23 mm, and
            // its bottom must not run over the label's edge.
            if (label.contains(QPointF(t.xMm, t.topMm)))
                QVERIFY2(t.topMm + t.sizePt * 25.4 / 72.0 <= label.bottom() + 1e-6, qPrintable(t.text));
        }
    }
}

// The year is used as built, with no settings: the cards fall back to "EXPOSITION 2026", the text
// that the cards test wants gone once the show has a name.
void TestShowHeadings::withoutSettings()
{
    const ShowEntries e = year();
    const QStringList cards = textsOf(show::cardPages(e, CardFormat::A5));
    QCOMPARE(cards.count(QStringLiteral("EXPOSITION 2026")), e.total);
    const QStringList first = linesOf(show::catalogueSections(e).first().lines);
    QVERIFY(first.contains(QStringLiteral("Catalogue 2026 - 2 engagé(s)")));
    LabelSheet sheet;
    QVERIFY(LabelSheet::byName(QStringLiteral("2x7"), &sheet));
    // Exactly three texts on each label, 15 for five entries: a show name, even an empty one,
    // added to the labels would change the count.
    QCOMPARE(textsOf(show::labelPages(e, sheet, 1)).size(), 3 * e.total);
}

// A second judge takes category 18, so every category is judged and no load is heavy: the first
// page must then have no "À vérifier".
void TestShowHeadings::judgeSheets()
{
    ShowEntries e = year();
    e.show = settings();
    e.show.judges << ShowJudge{QStringLiteral("Marie Lambert"), {18}};
    const QList<CatalogueSection> sections = show::judgeSections(e);
    QCOMPARE(sections.size(), 3); // the first page, then each judge
    const QString all = [&] {
        QStringList lines;
        for (const CatalogueSection &s : sections)
            lines << linesOf(s.lines);
        return lines.join(QLatin1Char('\n'));
    }();
    // Surnames alone, so that a name printed in part or in another order is found as well.
    for (const char *owner : {"Lefèvre", "Müller", "Dupont", "Petit"})
        QVERIFY2(!all.contains(QString::fromUtf8(owner)), owner);
    const QStringList jean = linesOf(sections.at(1).lines);
    QVERIFY(jean.contains(QStringLiteral("JUGE : Jean Juge")));
    QVERIFY(jean.contains(QStringLiteral("Exposition régionale de la Meuse")));
    QVERIFY(jean.contains(QStringLiteral("4 pigeons à juger")));
    // The categories in order, each with its count, then card and ring.
    const qsizetype olympique = jean.indexOf(QStringLiteral("OLYMPIQUE MÄLES STANDARD|2 engagé(s)"));
    const qsizetype sport = jean.indexOf(QStringLiteral("SPORT VIEUX MÄLES|2 engagé(s)"));
    // A line not found gives -1 and fails here, before the index is used below. Position 0 is
    // refused too, as the judge's own heading comes first.
    QVERIFY(olympique > 0 && sport > olympique);
    // One line stands between the category's heading and its first entry, hence + 2 for card 1 and
    // + 3 for card 2.
    QCOMPARE(jean.at(olympique + 2), QStringLiteral("1|BE-26-1000001|........"));
    QCOMPARE(jean.at(olympique + 3), QStringLiteral("2|CH-26-2|........"));
    QVERIFY(!jean.join(QLatin1Char('\n')).contains(QStringLiteral("BEAUTE")));
    const QStringList marie = linesOf(sections.at(2).lines);
    QVERIFY(marie.contains(QStringLiteral("30|B-24-9|........")));
    QVERIFY(!linesOf(sections.first().lines).contains(QStringLiteral("À vérifier")));
}

// The judge's load is the 2 of the olympique plus sportEntries: 78 makes 80, still without
// warning, and 79 makes 81, the first to be named. The lists are compared whole, so order counts:
// the warning about judges first, then the categories in the order of the year.
void TestShowHeadings::judgeWarnings_data()
{
    QTest::addColumn<int>("sportEntries");
    QTest::addColumn<bool>("judges");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("80 entries: the usual load") << 78 << true
                                               << QStringList{"BEAUTE VIEUX MÄLES (1 engagé(s)) n'a pas de juge."};
    QTest::newRow("81 entries") << 79 << true
                                << QStringList{"Jean Juge a 81 pigeons à juger, plus que les 80 habituels.",
                                               "BEAUTE VIEUX MÄLES (1 engagé(s)) n'a pas de juge."};
    QTest::newRow("no judge") << 2 << false
                              << QStringList{"Aucun juge n'est inscrit dans les réglages de l'exposition.",
                                             "OLYMPIQUE MÄLES STANDARD (2 engagé(s)) n'a pas de juge.",
                                             "SPORT VIEUX MÄLES (2 engagé(s)) n'a pas de juge.",
                                             "BEAUTE VIEUX MÄLES (1 engagé(s)) n'a pas de juge."};
}

void TestShowHeadings::judgeWarnings()
{
    QFETCH(int, sportEntries);
    QFETCH(bool, judges);
    QFETCH(QStringList, warnings);
    ShowEntries e = year(sportEntries);
    e.show = settings();
    // Only the judges go; name, place and dates stay, so the warnings come from the empty list and
    // not from missing settings.
    if (!judges)
        e.show.judges.clear();
    QCOMPARE(show::judgeWarnings(e), warnings);
    // On the first page too.
    const QStringList first = linesOf(show::judgeSections(e).first().lines);
    // Each warning is also printed on the first page as a line of its own, behind a dash.
    for (const QString &w : warnings)
        QVERIFY(first.contains(QStringLiteral("-|") + w));
}

// Only a QCoreApplication is started, so the layouts tested here have to place their texts without
// QFontMetrics or anything else that needs a QGuiApplication.
QTEST_GUILESS_MAIN(TestShowHeadings)
#include "tst_showheadings.moc"
