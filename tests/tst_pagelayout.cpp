/*
 * Checks a page layout function by turning its result into strings and comparing them with lines
 * worked out by hand. A Grid supplies cell texts through a callback and records each read, so the
 * tests check both what was laid out and which cells were consulted. The describe functions
 * flatten the returned lines into one string per line, which makes positions, blanks and line ends
 * visible in a failed comparison. The expected output begins with five fixed lines, kTopLines, and
 * the ranked entries follow from index 5. A second group of tests covers the rule that decides
 * which points text ends the listing.
 */
#include "core/print/pagelayout.h"

#include <QTest>

#include <cmath>

// Cells of a grid, rows 1.. as name, locality, pigeon, region, points (column
// 0, the card number, is filled with a marker that must never be printed).
using Rows = QList<QStringList>;
// Lets Rows be a column type for QTest::addColumn and QFETCH in the listing test.
Q_DECLARE_METATYPE(Rows)

namespace {

// A grid behind a textMatrix function that remembers which cells were read.
struct Grid {
    Rows data;
    QList<QPoint> reads; // (col, row)

    // Counts the header row as well, so a grid without entries reports 1 and the last valid row
    // number is rows() - 1.
    int rows() const { return int(data.size()) + 1; }

    std::function<QString(int, int)> textMatrix()
    {
        // The function captures this and writes to reads, so the Grid must stay alive, at the same
        // address, for as long as the function is used.
        return [this](int row, int col) {
            reads.append(QPoint(col, row));
            // The read is recorded before this check, so a read out of range still shows up in
            // reads. The check also has to come before data.at(), which requires a valid index.
            if (row < 1 || row > data.size() || col < 0 || col > 5)
                return QStringLiteral("<outside>");
            if (col == 0)
                return QStringLiteral("CARD%1").arg(row);
            // Row 1, column 1 is data[0][0]. value() gives an empty string where a row has fewer
            // than five cells.
            return data.at(row - 1).value(col - 1);
        };
    }
};

// One line as text: each item is its start in mm (two decimals), "@" in front
// when the position was set before it, "Z" for a zone step, the text quoted,
// and "$" after the item that ends the line.
QString describe(const PageLine &line)
{
    QStringList parts;
    for (const PageItem &item : line.items) {
        QString s = item.positioned ? QStringLiteral("@") : QString();
        // Two decimals hide small errors: 41.4867 shows as 41.49. workedExample therefore checks
        // the title's position again on the unrounded value.
        s += QString::number(item.xMm, 'f', 2);
        if (item.kind == PageItem::ZoneStep)
            s += QStringLiteral("Z");
        else
            s += QLatin1Char('"') + item.text + QLatin1Char('"');
        if (item.endsLine)
            s += QLatin1Char('$');
        parts << s;
    }
    // A line without items still gives its size and a blank, such as "12pt ", which is how the
    // empty lines appear in kTopLines.
    return QString::number(line.fontSizePt) + QStringLiteral("pt ") + parts.join(QLatin1Char(' '));
}

QStringList describe(const QList<PageLine> &lines)
{
    QStringList out;
    for (const PageLine &line : lines)
        out << describe(line);
    return out;
}

// The title contains the category, so only pages laid out for SPORT JEUNES MALES can be compared
// with this list. The six blanks before NOM put it at 6 * 2.54 = 15.24 mm, the place where names
// start in the entries.
const QStringList kTopLines = {
    QStringLiteral("14pt "),
    QStringLiteral("14pt 41.49Z 41.49\"CLASSEMENT SPORT JEUNES MALES\"$"),
    QStringLiteral("12pt "),
    QString::fromUtf8("12pt 0.00\"      NOM et Prénom\" @65.00\"Localité\" @120.00\"Pigeon\" "
                      "@152.00\" région  points \"$"),
    QStringLiteral("12pt "),
};

} // namespace

// Qt Test runs the private slots as tests, except those ending in _data, which supply the rows for
// the slot with the same name before the ending. Renaming one of a pair without the other breaks
// the link.
class TstPageLayout : public QObject {
    Q_OBJECT
private slots:
    void pitch();
    void workedExample();
    void listing_data();
    void listing();
    void rankOfFiveDigits();
    void stopTest_data();
    void stopTest();
};

void TstPageLayout::pitch()
{
    // A character is 0.6 of the font size wide: 0.6 * 12 = 7.2 points, and 7.2 * 25.4 / 72 = 2.54
    // mm.
    QVERIFY(std::abs(characterWidthMm(12) - 2.54) < 1e-9);
    QVERIFY(std::abs(characterWidthMm(14) - 2.9633) < 1e-3);
    // Fourteen characters of 2.9633 mm make 41.487 mm, within the tolerance of the rounded 41.5.
    QVERIFY(std::abs(zoneWidthMm(14) - 41.5) < 0.05);
}

// The category SPORT JEUNES MALES with a comma as decimal separator: three
// entries with points, then two with zero points.
void TstPageLayout::workedExample()
{
    Grid grid;
    grid.data = {
        {"NOM-A", "LIEU-A", "P-0001", "3", "145,5"},
        {"NOM-B", "LIEU-B", "P-0002", "12", "120"},
        {"NOM-C", "LIEU-A", "P-0003", "3", "120"},
        {"NOM-D", "LIEU-C", "P-0004", "7", "0"},
        {"NOM-E", "LIEU-B", "P-0005", "12", "0"},
    };
    const RankingPage page =
        layoutRankingPage(QStringLiteral("SPORT JEUNES MALES"), grid.rows(), grid.textMatrix(),
                          QLatin1Char(','));

    // Ranks are padded on the left to four characters and points to seven, so "145,5" gets two
    // blanks in front and "120" four.
    const QStringList expected = kTopLines + QStringList{
        "12pt 0.00\"   1\" 10.16\"  \" 15.24\"NOM-A\" @65.00\"LIEU-A\" @120.00\"P-0001\" "
        "@160.00\"3\" @168.00\"  145,5\"$",
        "12pt 0.00\"   2\" 10.16\"  \" 15.24\"NOM-B\" @65.00\"LIEU-B\" @120.00\"P-0002\" "
        "@160.00\"12\" @168.00\"    120\"$",
        "12pt 0.00\"   3\" 10.16\"  \" 15.24\"NOM-C\" @65.00\"LIEU-A\" @120.00\"P-0003\" "
        "@160.00\"3\" @168.00\"    120\"$",
    };
    QCOMPARE(describe(page.lines), expected);
    QCOMPARE(page.entries, 3);

    // The title starts one zone (14 characters at 14 points) from the edge.
    const PageItem &title = page.lines.at(1).items.at(1);
    QVERIFY(std::abs(title.xMm - 14 * 0.6 * 14 * 25.4 / 72) < 1e-9);

    // Neither the header row nor the card numbers are read, nor anything
    // after the row that ends the listing.
    for (const QPoint &read : grid.reads) {
        QVERIFY2(read.x() >= 1 && read.x() <= 5, qPrintable(QString::number(read.x())));
        // Row 4 has to be read because its zero is what ends the listing; row 5 must not be.
        QVERIFY2(read.y() >= 1 && read.y() <= 4, qPrintable(QString::number(read.y())));
    }
}

void TstPageLayout::listing_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("entryLines");

    const QChar comma(QLatin1Char(','));
    const QChar point(QLatin1Char('.'));

    // The row count passed is 1, the header alone, so the five top lines are the whole page.
    QTest::newRow("no data rows") << Rows{} << comma << QStringList{};

    // The second row has points, but the listing has already ended at the first.
    QTest::newRow("first row zero")
        << Rows{{"A", "L", "P", "1", "0"}, {"B", "L", "P", "1", "5"}} << comma << QStringList{};

    QTest::newRow("first row empty points")
        << Rows{{"A", "L", "P", "1", ""}, {"B", "L", "P", "1", "5"}} << comma << QStringList{};

    QTest::newRow("blanks-only points end the listing")
        << Rows{{"A", "L", "P", "1", "7"}, {"B", "L", "P", "1", "   "}, {"C", "L", "P", "1", "3"}}
        << comma
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"      7\"$"};

    QTest::newRow("zero written with a fraction")
        << Rows{{"A", "L", "P", "1", "7"}, {"B", "L", "P", "1", " 0,0 "}} << comma
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"      7\"$"};

    QTest::newRow("minus zero")
        << Rows{{"A", "L", "P", "1", "-0"}} << comma << QStringList{};

    QTest::newRow("equal points get consecutive ranks")
        << Rows{{"A", "L", "P", "1", "145,5"}, {"B", "L", "P", "1", "120"},
                {"C", "L", "P", "1", "120"}}
        << comma
        << QStringList{
               "12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
               "@160.00\"1\" @168.00\"  145,5\"$",
               "12pt 0.00\"   2\" 10.16\"  \" 15.24\"B\" @65.00\"L\" @120.00\"P\" "
               "@160.00\"1\" @168.00\"    120\"$",
               "12pt 0.00\"   3\" 10.16\"  \" 15.24\"C\" @65.00\"L\" @120.00\"P\" "
               "@160.00\"1\" @168.00\"    120\"$"};

    QTest::newRow("negative points after a zero row are not printed")
        << Rows{{"A", "L", "P", "1", "4"}, {"B", "L", "P", "1", "0"}, {"C", "L", "P", "1", "-2"}}
        << comma
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"      4\"$"};

    // The row with empty points ends the listing here, after -2,5 has been printed with rank 2.
    QTest::newRow("negative points without a zero row are printed")
        << Rows{{"A", "L", "P", "1", "4"}, {"C", "L", "P", "1", "-2,5"}, {"D", "", "", "", ""}}
        << comma
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"      4\"$",
                       "12pt 0.00\"   2\" 10.16\"  \" 15.24\"C\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"   -2,5\"$"};

    // 28 characters reach 15.24 + 28 * 2.54 = 86.36 mm; the locality still
    // starts at 65 mm.
    QTest::newRow("long name")
        << Rows{{"  DUPONT-LEFEBVRE Jean-Michel  ", "LIEU", "P", "1", "9"}} << comma
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"DUPONT-LEFEBVRE Jean-Michel\" "
                       "@65.00\"LIEU\" @120.00\"P\" @160.00\"1\" @168.00\"      9\"$"};

    // Five characters from 160 mm reach 172.7 mm, past the start of the points at 168 mm. Neither
    // text is shortened, and points longer than seven characters get no padding.
    QTest::newRow("long points and long region")
        << Rows{{"A", "L", "P", "12345", "123456,125"}} << comma
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"12345\" @168.00\"123456,125\"$"};

    // Empty texts still produce items, so each later item keeps its position. " 3 " is trimmed
    // first and then padded to seven characters.
    QTest::newRow("empty items keep their places")
        << Rows{{"", "  ", "", " ", " 3 "}} << comma
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"\" @65.00\"\" @120.00\"\" "
                       "@160.00\"\" @168.00\"      3\"$"};

    QTest::newRow("blank trimming keeps tabs and inner blanks")
        << Rows{{" A  B ", "\tL", "P ", " 1", " 12 "}} << comma
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A  B\" @65.00\"\tL\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"     12\"$"};

    // In ranking order: "12.5" typed with the keypad's point is 12,5 points
    // and prints as typed; "abs" is stored as 0 points and ends the listing.
    QTest::newRow("points as stored: keypad point counts, a text ends the listing")
        << Rows{{"B", "L", "P", "1", "12.5"}, {"C", "L", "P", "1", "8"},
                {"A", "L", "P", "1", "abs"}, {"D", "L", "P", "1", "3"}}
        << comma
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"B\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"   12.5\"$",
                       "12pt 0.00\"   2\" 10.16\"  \" 15.24\"C\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"      8\"$"};

    QTest::newRow("point as decimal separator")
        << Rows{{"A", "L", "P", "1", "12.5"}, {"B", "L", "P", "1", "0.0"}} << point
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"   12.5\"$"};
}

void TstPageLayout::listing()
{
    QFETCH(Rows, rows);
    QFETCH(QChar, separator);
    QFETCH(QStringList, entryLines);

    Grid grid;
    grid.data = rows;
    const RankingPage page = layoutRankingPage(QStringLiteral("SPORT JEUNES MALES"), grid.rows(),
                                               grid.textMatrix(), separator);
    const QStringList lines = describe(page.lines);
    QCOMPARE(lines.mid(0, 5), kTopLines);
    QCOMPARE(lines.mid(5), entryLines);
    QCOMPARE(page.entries, entryLines.size());
    // Catches reads of the header, the card numbers or a row past the end, which could otherwise
    // leave the printed lines unchanged.
    for (const QPoint &read : grid.reads)
        QVERIFY(read.x() >= 1 && read.y() >= 1 && read.y() < grid.rows());
}

// Ranks past 9999 are printed whole and push the name to the right.
void TstPageLayout::rankOfFiveDigits()
{
    Grid grid;
    // Points fall from 20000 to 10001, so the rows are in ranking order and none of them ends the
    // listing early.
    for (int i = 0; i < 10000; ++i)
        grid.data.append({"N", "L", "P", "1", QString::number(20000 - i)});
    grid.data.append({"LAST", "L", "P", "1", "1"});
    grid.data.append({"ZERO", "L", "P", "1", "0"});
    const RankingPage page =
        layoutRankingPage(QStringLiteral("X"), grid.rows(), grid.textMatrix(), QLatin1Char(','));
    QCOMPARE(page.entries, 10001);
    QCOMPARE(page.lines.size(), 5 + 10001);
    // Index 9998 after the five top lines is rank 9999, whose points are 20000 - 9998 = 10002. It
    // is the last rank that fits four characters.
    QCOMPARE(describe(page.lines.at(5 + 9998)),
             QStringLiteral("12pt 0.00\"9999\" 10.16\"  \" 15.24\"N\" @65.00\"L\" @120.00\"P\" "
                            "@160.00\"1\" @168.00\"  10002\"$"));
    // Five digits take 12.70 mm and the two blanks 5.08 mm, so the name starts at 17.78 mm instead
    // of 15.24. The items from the locality on have set positions and do not move.
    QCOMPARE(describe(page.lines.last()),
             QStringLiteral("12pt 0.00\"10001\" 12.70\"  \" 17.78\"LAST\" @65.00\"L\" "
                            "@120.00\"P\" @160.00\"1\" @168.00\"      1\"$"));
}

void TstPageLayout::stopTest_data()
{
    // The listing ends where the stored points are zero: the text read as
    // "Menu" stores it, whichever decimal separator was typed.
    QTest::addColumn<QString>("points");
    QTest::addColumn<bool>("ends");

    QTest::newRow("empty") << "" << true;
    QTest::newRow("blanks") << "    " << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("zero with fraction") << "0,000" << true;
    QTest::newRow("zero with exponent") << "0E+5" << true;
    // The test is for exactly zero: a tiny value must not be rounded down to it.
    QTest::newRow("small but not zero") << "1E-300" << false;
    QTest::newRow("positive") << "145,5" << false;
    QTest::newRow("keypad point") << "12.5" << false;
    // Reading that stopped at the point would give 0 and end the listing; 12.5 could not show
    // this, as 12 is not zero either.
    QTest::newRow("half with a point") << "0.5" << false;
    QTest::newRow("negative") << "-3" << false;
    QTest::newRow("text is stored as 0") << "abs" << true;
    QTest::newRow("not a number from a file") << "NaN" << true;
    QTest::newRow("infinity from a file") << "Inf" << true;
    QTest::newRow("tab is skipped by number reading") << "\t" << true;
    QTest::newRow("number then text") << "0 pts" << true;
    // The number at the start counts and the text after it is ignored, so this is 7 points,
    // whereas "0 pts" is 0.
    QTest::newRow("points then text") << "7 pts" << false;
}

void TstPageLayout::stopTest()
{
    QFETCH(QString, points);
    QFETCH(bool, ends);
    // Only the text is passed, without a separator, so comma and point must both be understood.
    QCOMPARE(endsListing(points), ends);
}

// This main function creates no application object, so the layout has to work without one.
QTEST_APPLESS_MAIN(TstPageLayout)
#include "tst_pagelayout.moc"
