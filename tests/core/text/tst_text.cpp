/*
 * Checks the helpers that trim, read, write, align and shorten text, and the conversion between
 * Unicode and code page 1252. A slot ending in _data fills a table, and Qt Test runs the slot of
 * the same name once per row, fetching the columns by name. The helpers are called with a leading
 * :: because inside the class the bare name would find the test slot instead. Writing and reading
 * meet in the round trip, which has to turn the French comma into a point before reading back.
 */
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <QTest>

#include <cmath>
#include <limits>

class TstText : public QObject {
    Q_OBJECT
private slots:
    void trimBlanks_data();
    void trimBlanks();
    void readNumber_data();
    void readNumber();
    void writeNumber_data();
    void writeNumber();
    void writeThenRead_data();
    void writeThenRead();
    void alignRight();
    void shortened_data();
    void shortened();
    void parseDisplayedNumber_data();
    void parseDisplayedNumber();
    void codePageAllBytes();
    void codePageSpecials();
    void codePageUnencodable();
};

void TstText::trimBlanks_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("spaces only") << "   " << "";
    QTest::newRow("both sides") << "  12  " << "12";
    QTest::newRow("inner kept") << " a b " << "a b";
    // A tab at the edge is no blank here, nor is the no-break space of the next row, so
    // QString::trimmed() could not stand in for this helper.
    QTest::newRow("tab kept") << "\t12 " << "\t12";
    QTest::newRow("nbsp kept") << QString::fromUtf8("\u00a0x") << QString::fromUtf8("\u00a0x");
}

void TstText::trimBlanks()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(::trimBlanks(in), out);
}

void TstText::readNumber_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("integer") << "7" << 7.0;
    QTest::newRow("blanks around") << " 7 " << 7.0;
    // White space between digits is skipped and does not end the number: 1, 2, 3 and 4 join into
    // 1234.
    QTest::newRow("blanks inside") << "1 2\t3\n4" << 1234.0;
    QTest::newRow("fraction") << "12.5" << 12.5;
    // Only the point starts a fraction. A comma ends the number, so the 7 is lost unless the
    // caller changes the comma first.
    QTest::newRow("stops at comma") << "3,7" << 3.0;
    QTest::newRow("negative") << "-2.5" << -2.5;
    QTest::newRow("plus") << "+4" << 4.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("letters after") << "12abc" << 12.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("exponent") << "1.5E+3" << 1500.0;
    QTest::newRow("exponent small e") << "2e-2" << 0.02;
    // An E without digits after it is dropped and the 3 before it stands.
    QTest::newRow("exponent without digits") << "3e" << 3.0;
    // Zeros in front of the exponent carry no weight: 0005 is 5, so a limit on the count of
    // exponent digits must not include them.
    QTest::newRow("exponent leading zeros") << "1e0005" << 1e5;
    QTest::newRow("exponent with zero inside") << "1e50" << 1e50;
    QTest::newRow("overflow") << "1e999" << std::numeric_limits<double>::infinity();
    QTest::newRow("negative overflow") << "-1e999" << -std::numeric_limits<double>::infinity();
    QTest::newRow("underflow") << "1e-999" << 0.0;
    // The exponent has more digits than an int can hold; it must end as infinity, not wrap round
    // to some small power.
    QTest::newRow("huge exponent") << "1e99999999999999999999999" << std::numeric_limits<double>::infinity();
    // 400 nines come to about 1e400, past the largest double (about 1.8e308), so digits alone can
    // overflow too.
    QTest::newRow("many digits") << QString(400, QLatin1Char('9')) << std::numeric_limits<double>::infinity();
}

void TstText::readNumber()
{
    QFETCH(QString, in);
    QFETCH(double, value);
    QCOMPARE(::readNumber(in), value);
    // The same text goes through the overload taking a pointer and a length. The rows are plain
    // ASCII, so Latin-1 loses nothing.
    const QByteArray latin = in.toLatin1();
    QCOMPARE(::readNumber(latin.constData(), latin.size()), value);
}

void TstText::writeNumber_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    for (const char *loc : {"fr_FR", "en_US"}) {
        const bool fr = QByteArray(loc) == "fr_FR";
        const QString sep = fr ? "," : ".";
        QTest::addRow("%s integral", loc) << loc << 13.0 << "13";
        QTest::addRow("%s fraction", loc) << loc << 12.5 << ("12" + sep + "5");
        QTest::addRow("%s negative", loc) << loc << -3.25 << ("-3" + sep + "25");
        QTest::addRow("%s zero", loc) << loc << 0.0 << "0";
        // The sign of minus zero is dropped, so a cell never shows "-0".
        QTest::addRow("%s minus zero", loc) << loc << -0.0 << "0";
        QTest::addRow("%s no thousands", loc) << loc << 1234567.0 << "1234567";
        // The sum is 0.30000000000000004 as a double; 15 significant digits round it to 0.3.
        QTest::addRow("%s 15 digits", loc) << loc << 0.1 + 0.2 << ("0" + sep + "3");
        QTest::addRow("%s large", loc) << loc << 1.5e20 << ("1" + sep + "5E+20");
        // The exponent has at least two digits, and without a fraction there is no separator, so
        // both locales give the same text.
        QTest::addRow("%s small", loc) << loc << 0.00001 << "1E-05";
        QTest::addRow("%s nan", loc) << loc << std::numeric_limits<double>::quiet_NaN() << "NaN";
        QTest::addRow("%s inf", loc) << loc << std::numeric_limits<double>::infinity() << "Inf";
    }
}

void TstText::writeNumber()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(::writeNumber(value, QLocale(locale)), text);
}

void TstText::writeThenRead_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("12.5") << 12.5;
    QTest::newRow("-0.001") << -0.001;
    QTest::newRow("1e300") << 1e300;
    QTest::newRow("denormal") << 4.9406564584124654e-324;
    QTest::newRow("123456789012345") << 123456789012345.0;
}

// What the grid shows, read the way the save reads it (comma to point), gives
// the value back to 15 significant digits.
void TstText::writeThenRead()
{
    QFETCH(double, value);
    QString shown = ::writeNumber(value, QLocale(QLocale::French));
    shown.replace(',', '.');
    const double back = ::readNumber(shown);
    // Rounding to 15 digits moves a value by at most 5e-15 of itself, within the 1e-14 allowed.
    // For the denormal the product underflows to zero, so that row must come back exactly.
    QVERIFY2(std::fabs(back - value) <= std::fabs(value) * 1e-14, qPrintable(shown));
}

void TstText::alignRight()
{
    QCOMPARE(::alignRight("1", 4), QString("   1"));
    // The width is a minimum: longer text comes back whole, not cut.
    QCOMPARE(::alignRight("12345", 4), QString("12345"));
    QCOMPARE(::alignRight("", 3), QString("   "));
}

void TstText::shortened_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("expected");
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("short, unchanged") << "Dupont" << 60 << "Dupont";
    QTest::newRow("exactly the length") << QString(60, 'x') << 60 << QString(60, 'x');
    // The limit counts the characters kept, without the ellipsis: 61 become 60 plus one.
    QTest::newRow("one too many") << QString(61, 'x') << 60 << QString(60, 'x') + ellipsis;
    QTest::newRow("ten million") << QString(10'000'000, 'A') << 60 << QString(60, 'A') + ellipsis;
    // A character outside the basic plane is kept whole or left out whole.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    // The clef takes two UTF-16 units, the third and fourth of the text. A cut at 3 would split
    // them, so it falls back to 2.
    QTest::newRow("not between a surrogate pair") << "ab" + clef + "cd" << 3 << "ab" + ellipsis;
    QTest::newRow("a pair kept whole") << "ab" + clef + "cd" << 4 << "ab" + clef + ellipsis;
}

void TstText::shortened()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QString, expected);
    QCOMPARE(::shortened(text, max), expected);
}

void TstText::parseDisplayedNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("fr comma") << "145,5" << "," << true << 145.5;
    QTest::newRow("fr point is text") << "145.5" << "," << false << 0.0;
    QTest::newRow("en point") << "145.5" << "." << true << 145.5;
    QTest::newRow("en comma is text") << "145,5" << "." << false << 0.0;
    QTest::newRow("blanks around") << " -3 " << "," << true << -3.0;
    QTest::newRow("exponent") << "1,5E+20" << "," << true << 1.5e20;
    QTest::newRow("letters") << "1a" << "," << false << 0.0;
    QTest::newRow("empty") << "" << "," << false << 0.0;
    QTest::newRow("blanks") << "  " << "," << false << 0.0;
    QTest::newRow("sign only") << "-" << "," << false << 0.0;
}

void TstText::parseDisplayedNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, sep);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    double v = 0;
    // The separator is the first character of sep, so a row must not leave it empty. The value is
    // compared only when the text is accepted; the 0.0 of refused rows is a filler.
    QCOMPARE(::parseDisplayedNumber(text, sep.at(0), &v), isNumber);
    if (isNumber)
        QCOMPARE(v, value);
}

void TstText::codePageAllBytes()
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = cp1252::decode(all.constData(), all.size());
    QCOMPARE(text.size(), 256);
    QCOMPARE(cp1252::encode(text), all);
}

void TstText::codePageSpecials()
{
    struct Case { int byte; char16_t ch; };
    // 0x81 has no printable character in the code page and maps to the control character of the
    // same number; without such pairs the trip over all 256 bytes would lose bytes.
    const Case cases[] = {{0x80, u'€'}, {0x9C, u'œ'}, {0x8C, u'Œ'}, {0x92, u'\u2019'},
                          {0x9F, u'Ÿ'}, {0xE9, u'é'}, {0xC4, u'Ä'}, {0x81, 0x81}};
    for (const Case &c : cases) {
        QCOMPARE(int(cp1252::toUnicode(uchar(c.byte))), int(c.ch));
        QCOMPARE(cp1252::code(c.ch), c.byte);
    }
}

void TstText::codePageUnencodable()
{
    // One byte per character, so the neighbouring fields never move.
    char field[6];
    // Four characters fill four bytes, a question mark for each one the code page lacks, and
    // spaces fill the last two. No terminating zero is written within the six, hence the explicit
    // length below.
    cp1252::encodeFitted(QString::fromUtf8("a\u0100b\u4e2d"), field, 6);
    QCOMPARE(QByteArray(field, 6), QByteArray("a?b?  "));
    QCOMPARE(cp1252::code(u'\u0100'), -1);
}

QTEST_GUILESS_MAIN(TstText)
#include "tst_text.moc"
