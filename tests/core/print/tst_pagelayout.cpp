#include "core/print/pagelayout.h"

#include <QTest>

#include <algorithm>
#include <cmath>

// Cells of a grid, rows 1.. as name, locality, pigeon, region, points (column
// 0, the card number, is filled with a marker that must never be printed).
using Rows = QList<QStringList>;
Q_DECLARE_METATYPE(Rows)

namespace {

// A grid behind a textMatrix function that remembers which cells were read.
struct Grid {
    Rows data;
    QList<QPoint> reads; // (col, row)

    int rows() const { return int(data.size()) + 1; }

    std::function<QString(int, int)> textMatrix()
    {
        return [this](int row, int col) {
            reads.append(QPoint(col, row));
            if (row < 1 || row > data.size() || col < 0 || col > 5)
                return QStringLiteral("<outside>");
            if (col == 0)
                return QStringLiteral("CARD%1").arg(row);
            return data.at(row - 1).value(col - 1);
        };
    }
};

// One line as text: each item is its start in mm (two decimals), "@" in front
// when the position was set before it, "Z" for a zone step, the text quoted,
// and "$" after the item that ends the line. A continuation line of an entry
// has "+" before its items.
QString describe(const PageLine &line)
{
    QStringList parts;
    for (const PageItem &item : line.items) {
        QString s = item.positioned ? QStringLiteral("@") : QString();
        s += QString::number(item.xMm, 'f', 2);
        if (item.kind == PageItem::ZoneStep)
            s += QStringLiteral("Z");
        else
            s += QLatin1Char('"') + item.text + QLatin1Char('"');
        if (item.endsLine)
            s += QLatin1Char('$');
        parts << s;
    }
    return QString::number(line.fontSizePt) + QStringLiteral("pt ")
        + (line.continuesEntry ? QStringLiteral("+ ") : QString()) + parts.join(QLatin1Char(' '));
}

QStringList describe(const QList<PageLine> &lines)
{
    QStringList out;
    for (const PageLine &line : lines)
        out << describe(line);
    return out;
}

const QStringList kTopLines = {
    QStringLiteral("14pt "),
    QStringLiteral("14pt 41.49Z 41.49\"CLASSEMENT SPORT JEUNES MALES\"$"),
    QStringLiteral("12pt "),
    QString::fromUtf8("12pt 0.00\"      NOM et Prénom\" @65.00\"Localité\" @120.00\"Pigeon\" "
                      "@152.00\" région  points \"$"),
    QStringLiteral("12pt "),
};

// Lays out the rows and checks the lines after the heads, the entry count
// and that nothing outside the data rows was read.
void checkEntries(const Rows &rows, const QStringList &entryLines, int entries)
{
    Grid grid;
    grid.data = rows;
    const RankingPage page = layoutRankingPage(QStringLiteral("SPORT JEUNES MALES"), grid.rows(),
                                               grid.textMatrix());
    const QStringList lines = describe(page.lines);
    QCOMPARE(lines.mid(0, 5), kTopLines);
    QCOMPARE(lines.mid(5), entryLines);
    QCOMPARE(page.entries, entries);
    for (const QPoint &read : grid.reads)
        QVERIFY(read.x() >= 1 && read.y() >= 1 && read.y() < grid.rows());
}

} // namespace

class TstPageLayout : public QObject {
    Q_OBJECT
private slots:
    void pitch();
    void workedExample();
    void listing_data();
    void listing();
    void wrapping_data();
    void wrapping();
    void rankOfFiveDigits();
    void fiveDigitRankLeavesLessRoom_data();
    void fiveDigitRankLeavesLessRoom();
    void stopTest_data();
    void stopTest();
};

void TstPageLayout::pitch()
{
    QVERIFY(std::abs(characterWidthMm(12) - 2.54) < 1e-9);
    QVERIFY(std::abs(characterWidthMm(14) - 2.9633) < 1e-3);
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
        layoutRankingPage(QStringLiteral("SPORT JEUNES MALES"), grid.rows(), grid.textMatrix());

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
        QVERIFY2(read.y() >= 1 && read.y() <= 4, qPrintable(QString::number(read.y())));
    }
}

void TstPageLayout::listing_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("entryLines");


    QTest::newRow("no data rows") << Rows{} << QStringList{};

    QTest::newRow("first row zero")
        << Rows{{"A", "L", "P", "1", "0"}, {"B", "L", "P", "1", "5"}} << QStringList{};

    QTest::newRow("first row empty points")
        << Rows{{"A", "L", "P", "1", ""}, {"B", "L", "P", "1", "5"}} << QStringList{};

    QTest::newRow("blanks-only points end the listing")
        << Rows{{"A", "L", "P", "1", "7"}, {"B", "L", "P", "1", "   "}, {"C", "L", "P", "1", "3"}}
       
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"      7\"$"};

    QTest::newRow("zero written with a fraction")
        << Rows{{"A", "L", "P", "1", "7"}, {"B", "L", "P", "1", " 0,0 "}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"      7\"$"};

    QTest::newRow("minus zero")
        << Rows{{"A", "L", "P", "1", "-0"}} << QStringList{};

    QTest::newRow("equal points get consecutive ranks")
        << Rows{{"A", "L", "P", "1", "145,5"}, {"B", "L", "P", "1", "120"},
                {"C", "L", "P", "1", "120"}}
       
        << QStringList{
               "12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
               "@160.00\"1\" @168.00\"  145,5\"$",
               "12pt 0.00\"   2\" 10.16\"  \" 15.24\"B\" @65.00\"L\" @120.00\"P\" "
               "@160.00\"1\" @168.00\"    120\"$",
               "12pt 0.00\"   3\" 10.16\"  \" 15.24\"C\" @65.00\"L\" @120.00\"P\" "
               "@160.00\"1\" @168.00\"    120\"$"};

    QTest::newRow("negative points after a zero row are not printed")
        << Rows{{"A", "L", "P", "1", "4"}, {"B", "L", "P", "1", "0"}, {"C", "L", "P", "1", "-2"}}
       
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"      4\"$"};

    QTest::newRow("negative points without a zero row are printed")
        << Rows{{"A", "L", "P", "1", "4"}, {"C", "L", "P", "1", "-2,5"}, {"D", "", "", "", ""}}
       
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"      4\"$",
                       "12pt 0.00\"   2\" 10.16\"  \" 15.24\"C\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"   -2,5\"$"};

    // 27 characters would reach 15.24 + 27 * 2.54 = 83.82 mm, past the
    // locality at 65 mm: the name goes on below, in its column.
    QTest::newRow("long name")
        << Rows{{"  DUPONT-LEFEBVRE Jean-Michel  ", "LIEU", "P", "1", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"DUPONT-LEFEBVRE\" "
                       "@65.00\"LIEU\" @120.00\"P\" @160.00\"1\" @168.00\"      9\"$",
                       "12pt + @15.24\"Jean-Michel\"$"};

    // The points end the line and are never wrapped; the region has room
    // for 3 characters before them.
    QTest::newRow("long points and long region")
        << Rows{{"A", "L", "P", "12345", "123456,125"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"123\" @168.00\"123456,125\"$",
                       "12pt + @160.00\"45\"$"};

    QTest::newRow("empty items keep their places")
        << Rows{{"", "  ", "", " ", " 3 "}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"\" @65.00\"\" @120.00\"\" "
                       "@160.00\"\" @168.00\"      3\"$"};

    QTest::newRow("blank trimming keeps tabs and inner blanks")
        << Rows{{" A  B ", "\tL", "P ", " 1", " 12 "}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A  B\" @65.00\"\tL\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"     12\"$"};

    // In ranking order: "12.5" typed with the keypad's point is 12,5 points
    // and prints as typed; "abs" is stored as 0 points and ends the listing.
    QTest::newRow("points as stored: keypad point counts, a text ends the listing")
        << Rows{{"B", "L", "P", "1", "12.5"}, {"C", "L", "P", "1", "8"},
                {"A", "L", "P", "1", "abs"}, {"D", "L", "P", "1", "3"}}
       
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"B\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"   12.5\"$",
                       "12pt 0.00\"   2\" 10.16\"  \" 15.24\"C\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"      8\"$"};

    QTest::newRow("point as decimal separator")
        << Rows{{"A", "L", "P", "1", "12.5"}, {"B", "L", "P", "1", "0.0"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"A\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"1\" @168.00\"   12.5\"$"};
}

void TstPageLayout::listing()
{
    QFETCH(Rows, rows);
    QFETCH(QStringList, entryLines);

    const auto entries = std::count_if(entryLines.cbegin(), entryLines.cend(),
                                       [](const QString &l) { return !l.startsWith("12pt + "); });
    checkEntries(rows, entryLines, int(entries));
}

// Texts too long for their columns: a column runs from an item's start to
// the next item's start (name to 65 mm, locality to 120, pigeon to 160,
// region to 168), and n characters of 2.54 mm fit when start + n * 2.54 is
// at most the next start: 19 for a name at 15.24 mm, 21 for a locality, 15
// for a pigeon, 3 for a region.
void TstPageLayout::wrapping_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("entryLines");
    QTest::addColumn<int>("entries");

    QTest::newRow("texts that just fit: one line, as it always was")
        << Rows{{"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRSTU", "BE-23-123456789", "-32", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"ABCDEFGHIJKLMNOPQRS\" "
                       "@65.00\"ABCDEFGHIJKLMNOPQRSTU\" @120.00\"BE-23-123456789\" "
                       "@160.00\"-32\" @168.00\"      9\"$"}
        << 1;

    QTest::newRow("26-character name split at its last blank that fits")
        << Rows{{"VAN DEN BROECK Jean-Pierre", "LIEU", "P", "1", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"VAN DEN BROECK\" "
                       "@65.00\"LIEU\" @120.00\"P\" @160.00\"1\" @168.00\"      9\"$",
                       "12pt + @15.24\"Jean-Pierre\"$"}
        << 1;

    // The blanks at the break print on neither line.
    QTest::newRow("break at a run of blanks")
        << Rows{{"VAN DEN  BROECK  Jean-Pierre", "L", "P", "1", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"VAN DEN  BROECK\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"1\" @168.00\"      9\"$",
                       "12pt + @15.24\"Jean-Pierre\"$"}
        << 1;

    QTest::newRow("blank right after the last character that fits")
        << Rows{{"ABCDEFGHIJKLMNOPQRS TUVW", "L", "P", "1", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"ABCDEFGHIJKLMNOPQRS\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"1\" @168.00\"      9\"$",
                       "12pt + @15.24\"TUVW\"$"}
        << 1;

    // "ABCD EFGHIJKLMNOPQRST" would be 21 characters: the break is at the
    // blank before, and the rest is still too long for one more line.
    QTest::newRow("rest still too long goes on over more lines")
        << Rows{{"ABCD EFGHIJKLMNOPQRST UVW", "L", "P", "1", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"ABCD\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"1\" @168.00\"      9\"$",
                       "12pt + @15.24\"EFGHIJKLMNOPQRST\"$",
                       "12pt + @15.24\"UVW\"$"}
        << 1;

    QTest::newRow("name without blanks cut at the column's edge")
        << Rows{{"ABCDEFGHIJKLMNOPQRSTUVWXYZ12", "L", "P", "1", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"ABCDEFGHIJKLMNOPQRS\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"1\" @168.00\"      9\"$",
                       "12pt + @15.24\"TUVWXYZ12\"$"}
        << 1;

    QTest::newRow("cut keeps a combining accent with its letter")
        << Rows{{QString::fromUtf8("ABCDEFGHIJKLMNOPQRE\u0301TUV"), "L", "P", "1", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"ABCDEFGHIJKLMNOPQR\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"1\" @168.00\"      9\"$",
                       QString::fromUtf8("12pt + @15.24\"E\u0301TUV\"$")}
        << 1;

    QTest::newRow("cut keeps a surrogate pair whole")
        << Rows{{QString::fromUtf8("ABCDEFGHIJKLMNOPQR\U0001F54AXYZ"), "L", "P", "1", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"ABCDEFGHIJKLMNOPQR\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"1\" @168.00\"      9\"$",
                       QString::fromUtf8("12pt + @15.24\"\U0001F54AXYZ\"$")}
        << 1;

    QTest::newRow("locality too long for 65 to 120 mm")
        << Rows{{"N", "MONTIGNY-LE-TILLEUL SUR SAMBRE", "P", "1", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"N\" "
                       "@65.00\"MONTIGNY-LE-TILLEUL\" @120.00\"P\" @160.00\"1\" "
                       "@168.00\"      9\"$",
                       "12pt + @65.00\"SUR SAMBRE\"$"}
        << 1;

    QTest::newRow("long pigeon")
        << Rows{{"N", "L", "BE 23 1234567 FEM", "1", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"N\" @65.00\"L\" "
                       "@120.00\"BE 23 1234567\" @160.00\"1\" @168.00\"      9\"$",
                       "12pt + @120.00\"FEM\"$"}
        << 1;

    QTest::newRow("region of 6 characters reaches the points")
        << Rows{{"N", "L", "P", "-32768", "9"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"N\" @65.00\"L\" @120.00\"P\" "
                       "@160.00\"-32\" @168.00\"      9\"$",
                       "12pt + @160.00\"768\"$"}
        << 1;

    // Each continuation line holds the next part of every text still too
    // long, at its column; the rank and the points stay on the first line.
    QTest::newRow("several columns, each with its own number of lines")
        << Rows{{"VAN DEN BROECK Jean-Pierre", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ",
                 "P", "-32768", "145,5"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"VAN DEN BROECK\" "
                       "@65.00\"ABCDEFGHIJKLMNOPQRSTU\" @120.00\"P\" @160.00\"-32\" "
                       "@168.00\"  145,5\"$",
                       "12pt + @15.24\"Jean-Pierre\" @65.00\"VWXYZABCDEFGHIJKLMNOP\" "
                       "@160.00\"768\"$",
                       "12pt + @65.00\"QRSTUVWXYZ\"$"}
        << 1;

    QTest::newRow("entries count ranks, lines count printed lines")
        << Rows{{"VAN DEN BROECK Jean-Pierre", "L", "P", "1", "30"},
                {"NOM-B", "L", "P", "1", "20"},
                {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12", "L", "P", "-32768", "10"},
                {"NOM-D", "L", "P", "1", "0"}}
        << QStringList{"12pt 0.00\"   1\" 10.16\"  \" 15.24\"VAN DEN BROECK\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"1\" @168.00\"     30\"$",
                       "12pt + @15.24\"Jean-Pierre\"$",
                       "12pt 0.00\"   2\" 10.16\"  \" 15.24\"NOM-B\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"1\" @168.00\"     20\"$",
                       "12pt 0.00\"   3\" 10.16\"  \" 15.24\"ABCDEFGHIJKLMNOPQRS\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"-32\" @168.00\"     10\"$",
                       "12pt + @15.24\"TUVWXYZ12\" @160.00\"768\"$"}
        << 3;
}

void TstPageLayout::wrapping()
{
    QFETCH(Rows, rows);
    QFETCH(QStringList, entryLines);
    QFETCH(int, entries);
    checkEntries(rows, entryLines, entries);
}

// Ranks past 9999 are printed whole and push the name to the right.
void TstPageLayout::rankOfFiveDigits()
{
    Grid grid;
    for (int i = 0; i < 10000; ++i)
        grid.data.append({"N", "L", "P", "1", QString::number(20000 - i)});
    grid.data.append({"LAST", "L", "P", "1", "1"});
    grid.data.append({"ZERO", "L", "P", "1", "0"});
    const RankingPage page =
        layoutRankingPage(QStringLiteral("X"), grid.rows(), grid.textMatrix());
    QCOMPARE(page.entries, 10001);
    QCOMPARE(page.lines.size(), 5 + 10001);
    QCOMPARE(describe(page.lines.at(5 + 9998)),
             QStringLiteral("12pt 0.00\"9999\" 10.16\"  \" 15.24\"N\" @65.00\"L\" @120.00\"P\" "
                            "@160.00\"1\" @168.00\"  10002\"$"));
    QCOMPARE(describe(page.lines.last()),
             QStringLiteral("12pt 0.00\"10001\" 12.70\"  \" 17.78\"LAST\" @65.00\"L\" "
                            "@120.00\"P\" @160.00\"1\" @168.00\"      1\"$"));
}

// A rank of 5 digits pushes the name one character to the right (17.78 mm),
// leaving room for 18 characters instead of 19; its rest starts there too.
void TstPageLayout::fiveDigitRankLeavesLessRoom_data()
{
    QTest::addColumn<int>("rank");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lastLines");

    QTest::newRow("rank 9999, 19 characters fit")
        << 9999 << "ABCDEFGHIJKLMNOPQRS"
        << QStringList{"12pt 0.00\"9999\" 10.16\"  \" 15.24\"ABCDEFGHIJKLMNOPQRS\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"1\" @168.00\"      1\"$"};
    QTest::newRow("rank 10000, the 19th goes below")
        << 10000 << "ABCDEFGHIJKLMNOPQRS"
        << QStringList{"12pt 0.00\"10000\" 12.70\"  \" 17.78\"ABCDEFGHIJKLMNOPQR\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"1\" @168.00\"      1\"$",
                       "12pt + @17.78\"S\"$"};
    QTest::newRow("rank 10000, break at a blank")
        << 10000 << "VAN DEN BROECKER Jean"
        << QStringList{"12pt 0.00\"10000\" 12.70\"  \" 17.78\"VAN DEN BROECKER\" "
                       "@65.00\"L\" @120.00\"P\" @160.00\"1\" @168.00\"      1\"$",
                       "12pt + @17.78\"Jean\"$"};
}

void TstPageLayout::fiveDigitRankLeavesLessRoom()
{
    QFETCH(int, rank);
    QFETCH(QString, name);
    QFETCH(QStringList, lastLines);

    Grid grid;
    for (int i = 1; i < rank; ++i)
        grid.data.append({"N", "L", "P", "1", QString::number(20000 - i)});
    grid.data.append({name, "L", "P", "1", "1"});
    const RankingPage page =
        layoutRankingPage(QStringLiteral("X"), grid.rows(), grid.textMatrix());
    QCOMPARE(page.entries, rank);
    QCOMPARE(page.lines.size(), 5 + rank - 1 + lastLines.size());
    QCOMPARE(describe(page.lines.mid(5 + rank - 1)), lastLines);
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
    QTest::newRow("small but not zero") << "1E-300" << false;
    QTest::newRow("positive") << "145,5" << false;
    QTest::newRow("keypad point") << "12.5" << false;
    QTest::newRow("half with a point") << "0.5" << false;
    QTest::newRow("negative") << "-3" << false;
    QTest::newRow("text is stored as 0") << "abs" << true;
    QTest::newRow("not a number from a file") << "NaN" << true;
    QTest::newRow("infinity from a file") << "Inf" << true;
    QTest::newRow("tab is skipped by number reading") << "\t" << true;
    QTest::newRow("number then text") << "0 pts" << true;
    QTest::newRow("points then text") << "7 pts" << false;
}

void TstPageLayout::stopTest()
{
    QFETCH(QString, points);
    QFETCH(bool, ends);
    QCOMPARE(endsListing(points), ends);
}

QTEST_APPLESS_MAIN(TstPageLayout)
#include "tst_pagelayout.moc"
