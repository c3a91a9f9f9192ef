// The documents made before the show as page data: the catalogue's order
// and exhibitors, the judging cards' places and cut marks, the label
// sheets' grids and the first label of a sheet partly used.

#include "core/show/cardlayout.h"
#include "core/show/cataloguelayout.h"
#include "core/show/labellayout.h"
#include "core/show/labelsheet.h"
#include "core/show/showentries.h"
#include "pagetext.h"

#include <QtTest>

namespace {

// Builds one entry row from plain literals. The cells are told apart by position only, in the
// order card, name, locality, ring, region, so two swapped arguments still compile. The literals
// hold accents, hence fromUtf8 for the first five cells; the sixth is fixed at "0".
ShowEntry entry(const char *card, const char *name, const char *locality, const char *ring,
                const char *region = "3")
{
    return ShowEntry{RowCells{QString::fromUtf8(card), QString::fromUtf8(name),
                              QString::fromUtf8(locality), QString::fromUtf8(ring),
                              QString::fromUtf8(region), QStringLiteral("0")}};
}

// Two categories; one owner written two ways; card numbers already in order.
ShowEntries twoCategories()
{
    ShowEntries e;
    e.year = QStringLiteral("2026");
    // The owner of card 1 comes back on cards 10 and 3, once in capitals without accents and once
    // in the other category without accents, which gives the merging test something to join. Cards
    // 2 and 4 have owners of their own.
    e.categories = {
        {0, QStringLiteral("OLYMPIQUE MÄLES STANDARD"),
         {entry("1", "Lefèvre Jean", "Liège", "BE-001"), entry("2", "Müller Anaïs", "Genève", "CH-002"),
          entry("10", "LEFEVRE JEAN", "LIEGE", "BE-010")}},
        {6, QStringLiteral("SPORT VIEUX MÄLES"),
         {entry("3", "Lefevre Jean", "Liege", "BE-100"), entry("4", "Dupont Éric", "Namur", "BE-101")}},
    };
    // Set by hand and not counted from the lists: 3 + 2 = 5. Change it with the entries, since
    // cardPlacesAndNoOwner works out its expected page count from it.
    e.total = 5;
    return e;
}

// Takes the height of a text from its type size, points to millimetres times 1.2 for the line. At
// 48 points that is 48 × 25.4 / 72 × 1.2 = 20.32 mm, so a number that starts 28 mm down a card
// ends at 48.32 mm, above the next text at 52 mm. The 1e-9 lets a text lie exactly on an edge
// despite rounding.
bool inside(const QRectF &outer, const SheetText &t)
{
    const double height = t.sizePt * 25.4 / 72.0 * 1.2;
    return t.xMm >= outer.left() - 1e-9 && t.rightMm() <= outer.right() + 1e-9
        && t.topMm >= outer.top() - 1e-9 && t.topMm + height <= outer.bottom() + 1e-9;
}

} // namespace

// Qt Test calls each private slot as a test, and runs a test that has a namesake ending in _data
// once per row of that table. QFETCH finds a column by its name and type, so both must agree
// between the two functions. The tests share no state; each builds its entries afresh.
class TestShowLayout : public QObject {
    Q_OBJECT

private slots:
    void cardNumberOrder_data();
    void cardNumberOrder();
    void catalogueSections();
    void exhibitorsMergedAcrossSpellings();
    void cardPlacesAndNoOwner_data();
    void cardPlacesAndNoOwner();
    void cutMarks_data();
    void cutMarks();
    void labelSheets_data();
    void labelSheets();
    void firstLabelHonoured_data();
    void firstLabelHonoured();
    void sizeFitsWidth();
    void judgeNameInsideItsBox_data();
    void judgeNameInsideItsBox();
};

void TestShowLayout::cardNumberOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("before");
    // Compared as text, "10" would come before "9"; this row fails if the comparison ever stops
    // reading digits as a number.
    QTest::newRow("numbers by value") << "9" << "10" << true;
    QTest::newRow("not the reverse") << "10" << "9" << false;
    QTest::newRow("leading zero") << "007" << "8" << true;
    // A card is not before itself. An order that said true both ways for equal numbers could not
    // be used for sorting.
    QTest::newRow("equal") << "5" << "5" << false;
    QTest::newRow("numbers before texts") << "999" << "A1" << true;
    QTest::newRow("texts by text") << "A2" << "B1" << true;
    // "12B" is not a number as a whole, so it counts as a text and goes after 13, although its
    // leading digits are smaller.
    QTest::newRow("text after numbers") << "12B" << "13" << false;
}

void TestShowLayout::cardNumberOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, before);
    QCOMPARE(show::cardBefore(a, b), before);
}

void TestShowLayout::catalogueSections()
{
    const QList<CatalogueSection> sections = show::catalogueSections(twoCategories());
    // Two categories give three sections: the exhibitors' list comes last and carries -1 in place
    // of a category number.
    QCOMPARE(sections.size(), 3);
    QCOMPARE(sections.at(0).category, 0);
    QCOMPARE(sections.at(1).category, 6);
    QCOMPARE(sections.at(2).category, -1);

    const QStringList first = linesOf(sections.at(0).lines);
    // Each line is compared as its items joined by a bar, blank lines included, so the spacing of
    // the page is tested too. The count in the heading is that of this category, 3, and not the
    // total of 5.
    QCOMPARE(first, QStringList({
                        QString(),
                        QStringLiteral("OLYMPIQUE MÄLES STANDARD"),
                        QString(),
                        QStringLiteral("Catalogue 2026 - 3 engagé(s)"),
                        QString(),
                        QStringLiteral("Carte|NOM et Prénom|Localité|Bague"),
                        QString(),
                        QStringLiteral("1|Lefèvre Jean|Liège|BE-001"),
                        QStringLiteral("2|Müller Anaïs|Genève|CH-002"),
                        QStringLiteral("10|LEFEVRE JEAN|LIEGE|BE-010"),
                    }));
    // Columns at their places; no points anywhere.
    const PageLine &row = sections.at(0).lines.at(7);
    QCOMPARE(row.items.size(), 4);
    QCOMPARE(row.items.at(0).xMm, show::kCatCardMm);
    QCOMPARE(row.items.at(1).xMm, show::kCatNameMm);
    QCOMPARE(row.items.at(2).xMm, show::kCatLocalityMm);
    QCOMPARE(row.items.at(3).xMm, show::kCatRingMm);
    // The last item must close its line, so that whatever is added next starts on a new one.
    QVERIFY(row.items.last().endsLine);
}

void TestShowLayout::exhibitorsMergedAcrossSpellings()
{
    const QList<CatalogueExhibitor> list = show::catalogueExhibitors(twoCategories());
    // Five entries but three owners: cards 1, 10 and 3 fall together because case and accents are
    // ignored in both name and locality.
    QCOMPARE(list.size(), 3);
    // French collation: Dupont, Lefèvre, Müller; the first spelling met is shown.
    QCOMPARE(list.at(0).name, QStringLiteral("Dupont Éric"));
    QCOMPARE(list.at(0).cards, QStringList{QStringLiteral("SPORT VIEUX MÄLES : 4")});
    QCOMPARE(list.at(1).name, QStringLiteral("Lefèvre Jean"));
    QCOMPARE(list.at(1).locality, QStringLiteral("Liège"));
    QCOMPARE(list.at(1).cards, QStringList({QStringLiteral("OLYMPIQUE MÄLES STANDARD : 1, 10"),
                                            QStringLiteral("SPORT VIEUX MÄLES : 3")}));
    QCOMPARE(list.at(2).name, QStringLiteral("Müller Anaïs"));

    // In the section, each category of an owner on a line of its own.
    const QStringList lines = linesOf(show::catalogueSections(twoCategories()).last().lines);
    // indexOf gives -1 when the line is missing. The check stops the test there and prints the
    // whole section, before the next line is read from that index.
    const qsizetype at = lines.indexOf(QStringLiteral("Lefèvre Jean|Liège|OLYMPIQUE MÄLES STANDARD : 1, 10"));
    QVERIFY2(at > 0, qPrintable(lines.join(QLatin1Char('\n'))));
    // The owner's second category stands alone on its line: name and locality are not repeated.
    QCOMPARE(lines.at(at + 1), QStringLiteral("SPORT VIEUX MÄLES : 3"));
}

void TestShowLayout::cardPlacesAndNoOwner_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<double>("width");
    // Both formats divide an A4 sheet of 210 × 297 mm: A6 in two columns and two rows of 105 ×
    // 148.5, A5 in one column and two rows of 210 × 148.5. The format travels through the table as
    // an int and is cast back in the test.
    QTest::newRow("A6") << int(CardFormat::A6) << 4 << 105.0;
    QTest::newRow("A5") << int(CardFormat::A5) << 2 << 210.0;
}

void TestShowLayout::cardPlacesAndNoOwner()
{
    QFETCH(int, format);
    QFETCH(int, perPage);
    QFETCH(double, width);
    const ShowEntries entries = twoCategories();
    const QList<SheetPage> pages = show::cardPages(entries, CardFormat(format));
    // Division rounded up, so a last page partly filled still counts: 5 cards make (5 + 3) / 4 = 2
    // pages in A6 and (5 + 1) / 2 = 3 in A5.
    QCOMPARE(pages.size(), (entries.total + perPage - 1) / perPage);
    const CardGrid grid = show::cardGrid(CardFormat(format));
    QCOMPARE(grid.widthMm, width);
    QCOMPARE(grid.heightMm, 148.5);

    // The fourth card (category SPORT, card 3): its texts at their places in
    // its cell, in order.
    const int slot = 3 % perPage;
    // Index 3 is the fourth card. In A6 it is slot 3 of page 0, column 1 and row 1, so its cell
    // starts at 105, 148.5. In A5 it is slot 1 of page 1, column 0 and row 1, so its cell starts
    // at 0, 148.5.
    const SheetPage &page = pages.at(3 / perPage);
    const double left = (slot % grid.columns) * grid.widthMm + show::kCardMarginMm;
    const double top = (slot / grid.columns) * grid.heightMm;
    constexpr int kTexts = 9;
    // Texts lie in one flat list, nine to a card, and a card is found by its slot alone: slot 3
    // owns texts 27 to 35. A text added to the card layout or left out shifts the cards after it,
    // so the multiple of nine is checked before the list is cut.
    QCOMPARE(page.texts.size() % kTexts, 0);
    const QList<SheetText> card = page.texts.mid(slot * kTexts, kTexts);
    const QList<QPair<double, QString>> expected = {
        {8, "EXPOSITION 2026"}, {14, "SPORT VIEUX MÄLES"}, {24, "Carte n°"}, {28, "3"},
        {52, "Bague : BE-100"}, {58, "Région : 3"}, {68, "Points"}, {95, "Nom du juge"},
        {116, "Signature du juge"}};
    for (int i = 0; i < expected.size(); ++i) {
        const SheetText &t = card.at(i);
        QCOMPARE(t.text, expected.at(i).second);
        QCOMPARE(t.xMm, left);
        QCOMPARE(t.topMm, top + expected.at(i).first);
    }
    QCOMPARE(card.at(3).sizePt, 48); // the card number, large
    // Three boxes per card, each inside its card.
    QCOMPARE(page.boxes.size(), (page.texts.size() / kTexts) * 3);
    const QRectF cell((slot % grid.columns) * grid.widthMm, top, grid.widthMm, grid.heightMm);
    for (int b = slot * 3; b < slot * 3 + 3; ++b)
        QVERIFY(cell.contains(page.boxes.at(b)));
    for (const SheetText &t : card)
        QVERIFY2(inside(cell, t), qPrintable(t.text));

    // Judging is anonymous: no owner's name or locality on any card.
    for (const SheetPage &p : pages) {
        for (const SheetText &t : p.texts) {
            // contains() minds case and accents, hence the variants. "Lef" stops before the accent
            // and so catches both the accented and the plain spelling.
            for (const char *owner : {"Lef", "LEF", "Müller", "Dupont", "Liège", "LIEGE", "Namur"})
                QVERIFY2(!t.text.contains(QString::fromUtf8(owner)), qPrintable(t.text));
        }
    }
}

void TestShowLayout::cutMarks_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QList<QLineF>>("marks");
    // The cuts run at x = 105 and y = 148.5. Edge marks are 3 mm long and start 4 mm from the
    // paper's edge (293 = 297 - 4, 206 = 210 - 4), and a cross of 6 mm marks the centre. The lists
    // are compared in order, so the order of the marks counts.
    QTest::newRow("A6, 2 by 2") << int(CardFormat::A6)
                                << QList<QLineF>{{105, 4, 105, 7},     {105, 290, 105, 293},
                                                 {4, 148.5, 7, 148.5}, {203, 148.5, 206, 148.5},
                                                 {102, 148.5, 108, 148.5}, {105, 145.5, 105, 151.5}};
    // One column has no upright cut, which leaves just the two side marks and no cross.
    QTest::newRow("A5, 1 by 2") << int(CardFormat::A5)
                                << QList<QLineF>{{4, 148.5, 7, 148.5}, {203, 148.5, 206, 148.5}};
}

void TestShowLayout::cutMarks()
{
    QFETCH(int, format);
    QFETCH(QList<QLineF>, marks);
    QCOMPARE(show::cutMarks(show::cardGrid(CardFormat(format))), marks);
    // Every page carries them, and no mark enters a card's texts or boxes.
    const QList<SheetPage> pages = show::cardPages(twoCategories(), CardFormat(format));
    for (const SheetPage &page : pages) {
        QCOMPARE(page.rules, marks);
        for (const QLineF &m : marks) {
            // A level or upright line makes a rectangle without height or width, and intersects()
            // is false for such a rectangle wherever it lies. The 0.1 mm added on each side gives
            // it an area, without which this check could not fail.
            const QRectF markBox = QRectF(m.p1(), m.p2()).normalized().adjusted(-0.1, -0.1, 0.1, 0.1);
            for (const QRectF &box : page.boxes)
                QVERIFY(!box.intersects(markBox));
        }
    }
}

void TestShowLayout::labelSheets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<QRectF>("first");
    QTest::addColumn<QRectF>("last");
    // Last label = margin + steps: 2 × 70 = 140 and 0.5 + 7 × 37 = 259.5. The top margin is half
    // of what the rows leave free, (297 - 8 × 37) / 2 = 0.5.
    QTest::newRow("3x8") << "3x8" << 24 << QRectF(0, 0.5, 70, 37) << QRectF(140, 259.5, 70, 37);
    // A capital X must be accepted in the name, and the multiplication sign in the row below.
    QTest::newRow("3x7") << "3X7" << 21 << QRectF(0, 0.45, 70, 42.3) << QRectF(140, 254.25, 70, 42.3);
    // The one sheet here with a gap between columns: they step by 106.25 - 4.65 = 101.6 mm while a
    // label is 99.1 wide, so 2.5 mm stay free.
    QTest::newRow("2x7") << "2×7" << 14 << QRectF(4.65, 15.15, 99.1, 38.1)
                         << QRectF(106.25, 243.75, 99.1, 38.1);
}

void TestShowLayout::labelSheets()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QRectF, first);
    QFETCH(QRectF, last);
    LabelSheet sheet;
    QVERIFY(LabelSheet::byName(name, &sheet));
    QCOMPARE(sheet.perSheet(), count);
    // Places such as 0.45 + 6 × 42.3 are not exact in binary, so edges are compared within a
    // millionth of a millimetre.
    const auto near = [](const QRectF &a, const QRectF &b) {
        return std::abs(a.left() - b.left()) < 1e-6 && std::abs(a.top() - b.top()) < 1e-6
            && std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
    };
    QVERIFY(near(sheet.label(0), first));
    QVERIFY(near(sheet.label(count - 1), last));
    // The sheet is symmetrical: as much paper right and below as left and above.
    const QRectF end = sheet.label(count - 1);
    QVERIFY(std::abs((210 - end.right()) - sheet.leftMm) < 1e-6);
    QVERIFY(std::abs((297 - end.bottom()) - sheet.topMm) < 1e-6);
    // Labels never overlap, and every text stays inside its label.
    const QList<SheetPage> pages = show::labelPages(twoCategories(), sheet, 1);
    QCOMPARE(pages.size(), 1);
    // Three texts per label and five entries; the smallest sheet holds 14, so one page is enough
    // for each row.
    QCOMPARE(pages.first().texts.size(), 5 * 3);
    for (int i = 0; i < 5; ++i) {
        for (int t = 0; t < 3; ++t)
            QVERIFY2(inside(sheet.label(i), pages.first().texts.at(i * 3 + t)),
                     qPrintable(pages.first().texts.at(i * 3 + t).text));
        // Labels that only touch, as at x = 70 on the 3x8 sheet, share an edge but no area, and
        // that does not count as overlapping.
        QVERIFY(!sheet.label(i).intersected(sheet.label(i + 1)).isValid()
                || sheet.label(i).intersected(sheet.label(i + 1)).isEmpty());
    }
    QVERIFY(!LabelSheet::byName(QStringLiteral("4x10"), &sheet));
}

void TestShowLayout::firstLabelHonoured_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("firstLabel");
    QTest::addColumn<int>("pages");
    QTest::newRow("3x8 from 1") << "3x8" << 1 << 1;
    // Labels 20 to 24 take the five entries exactly: a sheet filled to its last label must not
    // open an empty second one. From 21, the next row, the fifth entry goes over.
    QTest::newRow("3x8 from 20") << "3x8" << 20 << 1;
    QTest::newRow("3x8 from 21: two sheets") << "3x8" << 21 << 2;
    QTest::newRow("2x7 from 14: two sheets") << "2x7" << 14 << 2;
}

void TestShowLayout::firstLabelHonoured()
{
    QFETCH(QString, name);
    QFETCH(int, firstLabel);
    QFETCH(int, pages);
    LabelSheet sheet;
    QVERIFY(LabelSheet::byName(name, &sheet));
    const QList<SheetPage> laid = show::labelPages(twoCategories(), sheet, firstLabel);
    QCOMPARE(laid.size(), pages);
    // Labels follow each other from the first one, then from the top of the
    // next sheet; in category then card order.
    const QStringList cards = {"1", "2", "10", "3", "4"};
    // firstLabel counts from 1 as the user does, position from 0 as label() does.
    int position = firstLabel - 1;
    int page = 0;
    int onPage = 0;
    for (const QString &card : cards) {
        // The change of sheet is made before a label is read and not after one is filled, so a
        // last card on the last label asks for no further page.
        if (position == sheet.perSheet()) {
            position = 0;
            ++page;
            onPage = 0;
        }
        // Skipped labels put no texts on the page, so the text index follows onPage and not
        // position: starting from label 21, label index 20 holds texts 0 to 2. The card number is
        // the first of the three.
        const SheetText &t = laid.at(page).texts.at(onPage * 3);
        QCOMPARE(t.text, card);
        QVERIFY(inside(sheet.label(position), t));
        ++position;
        ++onPage;
    }
}

void TestShowLayout::sizeFitsWidth()
{
    // The last two arguments are the largest and smallest size. Two characters at 48 points take
    // 20.32 mm, far less than 100, so the largest size is kept.
    QCOMPARE(fittingSize(QStringLiteral("12"), 100, 48, 8), 48);
    // 10 characters at 0.6 em in 64 mm: 30 points fit (63.5 mm), 31 do not.
    QCOMPARE(fittingSize(QStringLiteral("0123456789"), 64, 48, 8), 30);
    // The smallest size wins over the width: 200 characters at 8 points would need about 339 mm,
    // yet 8 is returned and the text runs past the 64 mm.
    QCOMPARE(fittingSize(QString(200, QLatin1Char('x')), 64, 48, 8), 8);
}


void TestShowLayout::judgeNameInsideItsBox_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("judge");
    QTest::newRow("A6 short") << int(CardFormat::A6) << QStringLiteral("Jean Dupont");
    // 45 characters on the narrower card, 105 mm against 210 for A5, to try the width where it is
    // tightest.
    QTest::newRow("A6 long") << int(CardFormat::A6)
                             << QStringLiteral("Marie-Christine de la Fontaine-Marchal de Huy");
    QTest::newRow("A5 short") << int(CardFormat::A5) << QStringLiteral("Jean Dupont");
}

// The judge's name is written in the box «Nom du juge», clear of its edges
// (the box's line would otherwise run through its first letter).
void TestShowLayout::judgeNameInsideItsBox()
{
    QFETCH(int, format);
    QFETCH(QString, judge);
    SheetPage page;
    const CardGrid grid = show::cardGrid(CardFormat(format));
    // The owner's cells are left empty, so the search below can meet the judge's name only where
    // it was written as such.
    const RowCells cells{QStringLiteral("3"), QString(), QString(), QStringLiteral("BE26-1234567"),
                         QStringLiteral("3"), QString()};
    show::layoutCard(page, 0, 0, grid, QStringLiteral("2026"), QStringLiteral("SPORT VIEUX MÄLES"), cells, {},
                     judge);
    // The name is looked for as one whole text: if the layout wrapped or shortened it, nothing
    // would be found and the next check fails.
    const auto named = std::find_if(page.texts.cbegin(), page.texts.cend(),
                                    [&](const SheetText &t) { return t.text == judge; });
    QVERIFY(named != page.texts.cend());
    QCOMPARE(page.boxes.size(), 3);
    const QRectF box = page.boxes.at(1); // points, the judge's name, the signature
    QVERIFY2(inside(box, *named), qPrintable(judge));
    // inside() accepts a text lying on the edge itself; this asks for a full millimetre of
    // clearance on the left, and the next check the same on the right. A failure prints the
    // clearance found.
    QVERIFY2(named->xMm >= box.left() + 1.0, qPrintable(QString::number(named->xMm - box.left())));
    QVERIFY2(named->rightMm() <= box.right() - 1.0, qPrintable(QString::number(box.right() - named->rightMm())));
}

// The layouts are plain data, so the test runs with a core application and needs no display. The
// class is declared in a .cpp, hence the moc output included below.
QTEST_GUILESS_MAIN(TestShowLayout)
#include "tst_showlayout.moc"
