#include "core/print/rankingfont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>

// The font of the printed ranking and of the palmarès PDF: a fixed-pitch
// face, whichever faces the system has. The layout places each character at
// a fixed pitch; a proportional face would break words apart.
class TstRankingFont : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fixedPitchWhateverComesFirst_data();
    void fixedPitchWhateverComesFirst();
    void rankingFontIsFixedPitchBold();
};

namespace {

// Every character as wide as every other: what the layout counts on, beyond
// what the face says of itself.
void checkFixedPitch(const QFont &font)
{
    const QFontInfo info(font);
    QVERIFY2(info.fixedPitch(), qPrintable(info.family()));
    QVERIFY(info.bold());
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QLatin1Char('M'));
    QVERIFY(width > 0);
    for (const QChar c : QStringLiteral("il1.WÉmç ")) {
        QVERIFY2(qAbs(metrics.horizontalAdvance(c) - width) < 0.01,
                 qPrintable(QStringLiteral("%1 in %2").arg(c).arg(info.family())));
    }
}

// A proportional family the system has, when there is one.
QString proportionalFamily()
{
    const QStringList all = QFontDatabase::families();
    for (const QString &family : all) {
        if (!QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)
            && !QFontInfo(QFont(family)).fixedPitch())
            return family;
    }
    return {};
}

} // namespace

void TstRankingFont::fixedPitchWhateverComesFirst_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<bool>("needsProportional");
    QTest::newRow("Courier New absent")
        << QStringList{QStringLiteral("Courier New Absente Ici"), QStringLiteral("Autre Absente")} << false;
    QTest::newRow("a proportional face first")
        << QStringList{QString()} << true;
    QTest::newRow("a proportional face, then one missing")
        << QStringList{QString(), QStringLiteral("Courier New Absente Ici")} << true;
    QTest::newRow("nothing asked") << QStringList{} << false;
    QTest::newRow("the program's own list") << rankingFamilies() << false;
}

void TstRankingFont::fixedPitchWhateverComesFirst()
{
    QFETCH(QStringList, families);
    QFETCH(bool, needsProportional);
    if (needsProportional) {
        const QString proportional = proportionalFamily();
        if (proportional.isEmpty())
            QSKIP("no proportional face on this system");
        families[0] = proportional;
    }
    for (const int size : {10, 12, 14}) {
        const QFont font = fixedPitchFont(families, size);
        checkFixedPitch(font);
        QCOMPARE(QFontInfo(font).pointSize(), size);
    }
}

void TstRankingFont::initTestCase()
{
    // Qt's minimal platform (the Windows tests under Wine) has no font
    // database: no face there is fixed-pitch or anything else.
    if (QFontDatabase::families().isEmpty() || QFontInfo(rankingFont(10)).pointSize() <= 0)
        QSKIP("no font database on this platform (Qt's minimal platform)");
}

void TstRankingFont::rankingFontIsFixedPitchBold()
{
    const QFont font12 = rankingFont(12);
    checkFixedPitch(font12);
    QCOMPARE(QFontInfo(rankingFont(14)).family(), QFontInfo(font12).family());
}

QTEST_MAIN(TstRankingFont)
#include "tst_rankingfont.moc"
