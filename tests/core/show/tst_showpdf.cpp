// The catalogue, the judging cards and the cage labels written as PDF from
// a small year and read back by poppler (pdftotext -bbox): the catalogue's
// order and pages, each card's texts at their places in millimetres, each
// label's texts inside its label on every sheet, from the first label asked.

#include "core/show/cardlayout.h"
#include "core/show/labelsheet.h"
#include "core/show/showdocuments.h"
#include "core/show/showpdf.h"
#include "palmaresfixture.h"
#include "printcheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace fx = palmaresfixture;
using printcheck::Word;

namespace {

// In millimetres, like the word boxes it is applied to.
constexpr double kTol = printcheck::kTolerance;

// The entries of the fixture year in category then card-number order:
// category, card, ring. The record without card number is left out; the
// two cards "2" keep their file order.
struct Card {
    QString category;
    QString card;
    QString ring;
};

// Written out by hand, so it must be changed together with the fixture. Its nine rows give the
// page and label counts below. The ring "be-001" stays in small letters, which shows that rings
// are printed as entered.
QList<Card> fixtureCards()
{
    return {
        {"OLYMPIQUE MÄLES STANDARD", "1", "BE-001"}, {"OLYMPIQUE MÄLES STANDARD", "2", "CH-002"},
        {"OLYMPIQUE MÄLES STANDARD", "2", "BE-003"}, {"OLYMPIQUE MÄLES STANDARD", "5", "be-001"},
        {"OLYMPIQUE MÄLES STANDARD", "6", "BE-006"}, {"SPORT VIEUX MÄLES", "10", "BE-100"},
        {"SPORT VIEUX MÄLES", "11", "BE-101"},       {"BEAUTE VIEUX MÄLES", "20", "BE-200"},
        {"BEAUTE VIEUX MÄLES", "21", "CH-201"},
    };
}

// poppler gives single words, so a phrase such as a category can only be found once they are
// joined by spaces again, in the order they were read.
QString allText(const QList<Word> &words)
{
    QStringList t;
    for (const Word &w : words)
        t << w.text;
    return t.join(QLatin1Char(' '));
}

// The whole box of the word must lie in the rectangle, give or take kTol. A word that crosses an
// edge by more than that belongs to neither side.
bool within(const QRectF &r, const Word &w)
{
    return w.x0 >= r.left() - kTol && w.x1 <= r.right() + kTol && w.y0 >= r.top() - kTol
        && w.y1 <= r.bottom() + kTol;
}

} // namespace

// The tests share one fixture year, written once. Only the catalogue is written into it; cards and
// labels go to folders of their own, because catalogueOrderAndPages requires its PDF to be the one
// file in the year's output folder.
class TestShowPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueOrderAndPages();
    void cardsAtTheirPlaces_data();
    void cardsAtTheirPlaces();
    void labelsInsideTheirLabels_data();
    void labelsInsideTheirLabels();
    void nothingWrittenWithoutEntries();
    void labelsFirstOutOfRange();

private:
    // Owns the folder that m_year points into and removes it with the test object.
    QTemporaryDir m_dir;
    QString m_year;
};

void TestShowPdf::initTestCase()
{
    // When a check fails in initTestCase, Qt Test runs none of the tests, so no later test meets a
    // half-written year.
    QVERIFY(m_dir.isValid());
    m_year = m_dir.filePath(QStringLiteral("2026"));
    QVERIFY(fx::writeYear(m_year));
}

void TestShowPdf::catalogueOrderAndPages()
{
    // No output folder is given here, so the PDF goes to "exposition" inside the year's folder;
    // the path reported back is absolute.
    const ShowResult r = ShowDocuments::catalogue(QStringLiteral("2026"), m_year);
    QVERIFY2(r.complete(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    QCOMPARE(r.written, QDir(m_year).absoluteFilePath(QStringLiteral("exposition/catalogue-2026.pdf")));
    QCOMPARE(r.categories, 3);
    QCOMPARE(r.entries, 9);
    // Nothing but the PDF is written; the category files stay as they were.
    QCOMPARE(QDir(m_year + QStringLiteral("/exposition")).entryList(QDir::Files),
             QStringList{QStringLiteral("catalogue-2026.pdf")});

    int pages = 0;
    const QList<Word> words = printcheck::readWords(r.written, &pages);
    QCOMPARE(pages, 4); // three categories, then the exhibitors
    // The margin is kept in points, while the words read back and the column places are in
    // millimetres.
    const double left = show::kCatalogueMarginLeftPt * printcheck::kMmPerPt;
    const QList<QStringList> cardsByPage = {{"1", "2", "2", "5", "6"}, {"10", "11"}, {"20", "21"}};
    const QStringList captions = {"OLYMPIQUE", "SPORT", "BEAUTE"};
    for (int page = 0; page < 3; ++page) {
        const QList<QList<Word>> lines = printcheck::linesOf(words, page);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first().first().text, captions.at(page));
        // The card numbers in the first column, top to bottom, after the heads.
        QStringList cards;
        // Set once the line of column heads is met. Until then a word at the first column's place,
        // such as a title, is not taken for a card number.
        bool heads = false;
        for (const QList<Word> &line : lines) {
            const Word &w = line.first();
            heads = heads || w.text == QStringLiteral("Carte");
            // The flag is raised just before this check, so "Carte" itself is collected as the
            // first item; mid(1) below drops it again.
            if (heads && std::abs(w.x0 - left - show::kCatCardMm) <= kTol)
                cards << w.text;
        }
        // This comes before first() on purpose: with nothing collected, mid(1) is empty and the
        // comparison fails here, before an empty list is asked for its first item.
        QCOMPARE(cards.mid(1), cardsByPage.at(page));
        QCOMPARE(cards.first(), QStringLiteral("Carte"));
    }
    const QString text = allText(words);
    QVERIFY(!text.contains(QStringLiteral("145,5"))); // no points
    QVERIFY(!text.contains(QStringLiteral("Sans")));  // no card number: not listed
    const QList<QList<Word>> last = printcheck::linesOf(words, 3);
    QCOMPARE(last.first().first().text, QStringLiteral("LISTE"));
    // The line right after the title must already be the column heads.
    QVERIFY(allText(last.mid(1).first()).contains(QStringLiteral("NOM et Prénom")));
}

void TestShowPdf::cardsAtTheirPlaces_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("A6") << int(CardFormat::A6);
    QTest::newRow("A5") << int(CardFormat::A5);
}

void TestShowPdf::cardsAtTheirPlaces()
{
    QFETCH(int, format);
    QTemporaryDir out;
    const ShowResult r = ShowDocuments::cards(QStringLiteral("2026"), m_year, CardFormat(format), out.path());
    QVERIFY2(r.complete(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    QVERIFY(r.written.endsWith(QStringLiteral("/fiches-2026.pdf")));
    const CardGrid grid = show::cardGrid(CardFormat(format));
    const int perPage = grid.columns * grid.rows;
    const QList<Card> cards = fixtureCards();
    int pages = 0;
    const QList<Word> words = printcheck::readWords(r.written, &pages);
    // Nine cards, rounded up to whole pages: (9 + 3) / 4 = 3 in A6, (9 + 1) / 2 = 5 in A5.
    QCOMPARE(pages, int((cards.size() + perPage - 1) / perPage));

    for (int i = 0; i < cards.size(); ++i) {
        const int page = i / perPage;
        const int slot = i % perPage;
        // Cards fill a row from left to right, then the next row. Card index 6 in A6 is on page 1
        // in slot 2, so column 0 and row 1, and its cell starts at 0, 148.5.
        const QRectF cell((slot % grid.columns) * grid.widthMm, (slot / grid.columns) * grid.heightMm,
                          grid.widthMm, grid.heightMm);
        QList<Word> in;
        for (const Word &w : words) {
            if (w.page == page && within(cell, w))
                in << w;
        }
        // Names the index as well as the number, since two cards are numbered 2.
        const QString where = QStringLiteral("card %1 (%2)").arg(i).arg(cards.at(i).card);
        // Each item at its millimetre place: the left edge of the card's
        // margin, its top within a millimetre of its line's top.
        const double x = cell.left() + show::kCardMarginMm;
        // Only the first word of each text is looked for, as words come back one by one; section()
        // takes it from the category. The heights are measured from the top of the cell.
        const QList<QPair<double, QString>> expected = {
            {8, "EXPOSITION"}, {14, cards.at(i).category.section(' ', 0, 0)}, {24, "Carte"},
            {28, cards.at(i).card}, {52, "Bague"}, {58, "Région"}, {68, "Points"},
            {95, "Nom"}, {116, "Signature"}};
        for (const auto &item : expected) {
            // Named copies: clang 14 captures no structured binding.
            const double top = item.first;
            const QString text = item.second;
            const auto it = std::find_if(in.cbegin(), in.cend(), [&](const Word &w) {
                // The left edge is asked for besides the text, so the same word further along a
                // line, or in the neighbouring column, does not match.
                return w.text == text && std::abs(w.x0 - x) <= kTol;
            });
            QVERIFY2(it != in.cend(), qPrintable(where + " " + text + ": " + allText(in)));
            QVERIFY2(std::abs(it->y0 - (cell.top() + top)) <= 1.0,
                     qPrintable(QStringLiteral("%1 %2 at %3").arg(where, text).arg(it->y0 - cell.top())));
        }
        QVERIFY2(allText(in).contains(cards.at(i).ring), qPrintable(where));
        QVERIFY2(allText(in).contains(QStringLiteral("2026")), qPrintable(where));
        // The card number in large type: 48 points, 0.6 em a character.
        const auto number = std::find_if(in.cbegin(), in.cend(), [&](const Word &w) {
            return w.text == cards.at(i).card && std::abs(w.x0 - x) <= kTol;
        });
        // At 48 points a character takes 0.6 × 48 = 28.8 points, or 10.16 mm, so "10" must be
        // 20.32 mm wide. The iterator can be used unchecked: the loop above has already found the
        // same word with the same conditions.
        QVERIFY(std::abs((number->x1 - number->x0) - cards.at(i).card.size() * printcheck::pitchMm(48)) <= kTol);
    }
    // Anonymous: no owner's name on any card.
    const QString text = allText(words);
    for (const char *owner : {"Lefèvre", "Müller", "Dupont", "Petit", "Liège", "Genève"})
        QVERIFY2(!text.contains(QString::fromUtf8(owner)), owner);
}

void TestShowPdf::labelsInsideTheirLabels_data()
{
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<int>("firstLabel");
    QTest::addColumn<int>("pages");
    QTest::newRow("3x8 from 1") << "3x8" << 1 << 1;
    // Nine labels from the fifth fill 5 to 13 of 21, so one sheet is enough.
    QTest::newRow("3x7 from 5") << "3x7" << 5 << 1;
    // Labels 9 to 14 take six cards, and the other three start again at the top of a second sheet.
    QTest::newRow("2x7 from 9: onto a second sheet") << "2x7" << 9 << 2;
}

void TestShowPdf::labelsInsideTheirLabels()
{
    QFETCH(QString, sheetName);
    QFETCH(int, firstLabel);
    QFETCH(int, pages);
    LabelSheet sheet;
    QVERIFY(LabelSheet::byName(sheetName, &sheet));
    QTemporaryDir out;
    const ShowResult r = ShowDocuments::labels(QStringLiteral("2026"), m_year, sheet, firstLabel, out.path());
    QVERIFY2(r.complete(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    QVERIFY(r.written.endsWith(QStringLiteral("/etiquettes-2026.pdf")));
    int read = 0;
    const QList<Word> words = printcheck::readWords(r.written, &read);
    QCOMPARE(read, pages);

    // Every word inside one label; the labels used are those from the
    // first one asked, in order.
    QMap<QPair<int, int>, QList<Word>> byLabel; // (page, position) -> words
    for (const Word &w : words) {
        int found = -1;
        // Stops at the first label that holds the word, so a word is never counted twice where the
        // tolerance makes touching labels overlap.
        for (int p = 0; p < sheet.perSheet() && found < 0; ++p) {
            if (within(sheet.label(p), w))
                found = p;
        }
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("%1 at %2,%3").arg(w.text).arg(w.x0).arg(w.y0)));
        byLabel[{w.page, found}].append(w);
    }
    const QList<Card> cards = fixtureCards();
    // As many labels in use as there are cards. Since the loop below finds words on each expected
    // label, none can have been printed on a skipped one.
    QCOMPARE(byLabel.size(), cards.size());
    int page = 0;
    int position = firstLabel - 1;
    for (const Card &card : cards) {
        // Wraps before reading, so the page number grows only when another card follows.
        if (position == sheet.perSheet()) {
            ++page;
            position = 0;
        }
        // value() gives an empty list for a label without words and adds nothing to the map; the
        // check after it must stay ahead of first().
        const QList<Word> in = byLabel.value({page, position});
        const QString where = QStringLiteral("label %1 of sheet %2").arg(position + 1).arg(page + 1);
        QVERIFY2(!in.isEmpty(), qPrintable(where));
        QCOMPARE(in.first().text, card.card); // the top word: the card number, large
        // The height in millimetres tells the large number from the small lines: 8 mm is nearly 23
        // points.
        QVERIFY(in.first().y1 - in.first().y0 > 8.0);
        QVERIFY2(allText(in).contains(card.category), qPrintable(where + ": " + allText(in)));
        QVERIFY2(allText(in).contains(QStringLiteral("Bague : ") + card.ring), qPrintable(where));
        ++position;
    }
}

void TestShowPdf::nothingWrittenWithoutEntries()
{
    QTemporaryDir dir;
    const QString year = dir.filePath(QStringLiteral("2027"));
    // The year's folder exists but is empty, which is reported as having no entries. A folder that
    // does not exist, tried at the end, has a message of its own.
    QVERIFY(QDir().mkpath(year));
    const ShowResult r = ShowDocuments::catalogue(QStringLiteral("2027"), year);
    QVERIFY(!r.complete());
    QVERIFY(r.written.isEmpty());
    QVERIFY2(r.errors.join(' ').contains(QStringLiteral("Aucun engagement")), qPrintable(r.errors.join(' ')));
    // Not even the output folder may be left behind by a run that has nothing to write.
    QVERIFY(!QFileInfo::exists(year + QStringLiteral("/exposition")));

    const ShowResult none = ShowDocuments::cards(QStringLiteral("2031"), dir.filePath(QStringLiteral("2031")),
                                                 CardFormat::A6);
    QVERIFY(none.written.isEmpty());
    QVERIFY(none.errors.join(' ').contains(QStringLiteral("n'existe pas")));
}

void TestShowPdf::labelsFirstOutOfRange()
{
    LabelSheet sheet;
    QVERIFY(LabelSheet::byName(QStringLiteral("2x7"), &sheet));
    QTemporaryDir out;
    // The nearest values on either side of the allowed range, for a sheet of 2 × 7 = 14 labels
    // counted from 1.
    for (int first : {0, 15}) {
        const ShowResult r = ShowDocuments::labels(QStringLiteral("2026"), m_year, sheet, first, out.path());
        QVERIFY(r.written.isEmpty());
        // The message names the limit of the chosen sheet, so 14 here comes from the 2x7 grid.
        QVERIFY(r.errors.join(' ').contains(QStringLiteral("entre 1 et 14")));
    }
    // Looked at after both attempts: the refusal must come before any file is created.
    QVERIFY(QDir(out.path()).isEmpty());
}

// Unlike the guiless main of the layout test, this one sets up a GUI application when Qt Gui is
// linked.
QTEST_MAIN(TestShowPdf)
#include "tst_showpdf.moc"
