// The show's settings in "exposition.ini": every key read back as stored,
// the defaults of a missing file or key, values refused with their French
// message, a file written by another station (Windows line ends, an
// unquoted comma) read again, the judges' array, the store's lock and kept
// copy, and the season of a year folder.

#include "core/data/backups.h"
#include "core/data/categorylock.h"
#include "core/data/categorynames.h"
#include "core/show/payments.h"
#include "core/year/showsettings.h"
#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// Gives each setting compared below a value other than its default, so that a key lost on the way
// shows as a difference. The texts hold accents, a comma and guillemets to try the encoding and
// quoting of the file. Amounts are in cents: 150 is written 1,50.
ShowSettings full()
{
    ShowSettings s;
    s.name = QStringLiteral("Exposition régionale de la Meuse");
    s.place = QStringLiteral("Salle des fêtes de Huy");
    s.dates = QStringLiteral("14 et 15 novembre 2026");
    s.club = QStringLiteral("Union colombophile hutoise, section « Mèuse »");
    s.season = 2026;
    s.entryFeeCents = 150;
    s.catalogueCents = 500;
    s.prizePercent = 25;
    s.bestCount = 3;
    s.judges = {{QStringLiteral("Jean Dupont"), {0, 1, 6}}, {QStringLiteral("Marie Lambert"), {12}}};
    return s;
}

} // namespace

// The slots that touch the disk each make their own QTemporaryDir, deleted at the end of the slot,
// so no settings file passes from one to the next and their order does not matter.
class TestShowSettings : public QObject {
    Q_OBJECT

private slots:
    void everyKeyReadBack();
    void missingFileAndKeys();
    void refusedValues_data();
    void refusedValues();
    void amounts_data();
    void amounts();
    void otherStationsFile();
    void storeKeepsCopyAndHonoursLock();
    void everySettingCleared();
    void judgesSizeBeyondTheFile();
    void judgesTyped_data();
    void judgesTyped();
    void season();
    void namedPipesNamedNotWaitedOn();
};

void TestShowSettings::everyKeyReadBack()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(showsettings::write(dir.path(), full(), &error), qPrintable(error));
    // The raw bytes are checked as well as the values read back, since a writer and a reader
    // sharing the same mistake would still agree with each other.
    const QByteArray bytes = readAll(showsettings::filePath(dir.path()));
    // UTF-8 as typed, not escaped.
    QVERIFY(bytes.contains("nom=Exposition r\xc3\xa9gionale de la Meuse"));
    // Both spellings are accepted because the reader takes an amount with or without quotes; what
    // matters is the comma and the two decimals.
    QVERIFY(bytes.contains("engagement=1,50") || bytes.contains("engagement=\"1,50\""));

    QStringList problems;
    const ShowSettings s = showsettings::read(dir.path(), &problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    const ShowSettings want = full();
    QCOMPARE(s.name, want.name);
    QCOMPARE(s.place, want.place);
    QCOMPARE(s.dates, want.dates);
    QCOMPARE(s.club, want.club);
    QCOMPARE(s.season, 2026);
    QCOMPARE(s.entryFeeCents, 150);
    QCOMPARE(s.catalogueCents, 500);
    QCOMPARE(s.prizePercent, 25);
    QCOMPARE(s.bestCount, 3);
    QCOMPARE(s.judges.size(), 2);
    QCOMPARE(s.judges.at(0).name, QStringLiteral("Jean Dupont"));
    QCOMPARE(s.judges.at(0).categories, QList<int>({0, 1, 6}));
    QCOMPARE(s.judges.at(1).categories, QList<int>({12}));
    // The judge is found through the category: 6 is in Jean Dupont's list, while nobody has 7,
    // which gives an empty name and no error.
    QCOMPARE(s.judgeOf(6), QStringLiteral("Jean Dupont"));
    QCOMPARE(s.judgeOf(7), QString());
    // The name makes the first line, the place and dates joined by a dash the second. The club,
    // though set, is not part of the heading.
    QCOMPARE(s.headingLines(),
             QStringList({want.name, QStringLiteral("Salle des fêtes de Huy — 14 et 15 novembre 2026")}));
}

void TestShowSettings::missingFileAndKeys()
{
    QTemporaryDir dir;
    QStringList problems;
    ShowSettings s = showsettings::read(dir.path(), &problems);
    // A folder without the file is an ordinary case: defaults come back and no problem is
    // reported.
    QVERIFY(problems.isEmpty());
    QVERIFY(s.headingLines().isEmpty());
    QCOMPARE(s.prizePercent, 0);
    QCOMPARE(s.bestCount, 0);
    QCOMPARE(s.entryFeeCents, 0);
    QVERIFY(!QFileInfo::exists(showsettings::filePath(dir.path()))); // reading makes nothing

    QVERIFY(writeAll(showsettings::filePath(dir.path()), "[exposition]\nlieu=Huy\n"));
    s = showsettings::read(dir.path(), &problems);
    QVERIFY(problems.isEmpty());
    // With only the place known the heading is a single line, with no empty line for the name and
    // no dash left hanging before missing dates.
    QCOMPARE(s.headingLines(), QStringList({QStringLiteral("Huy")}));
    QCOMPARE(s.season, 0);
    QCOMPARE(s.prizePercent, 0);
    QVERIFY(s.judges.isEmpty());
}

void TestShowSettings::refusedValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("message");
    // Each row spoils one value, and its message is a fragment looked for in the problem reported,
    // not the whole text.
    QTest::newRow("percent above 100") << QByteArray("[palmares]\nprimes=140\n")
                                       << QStringLiteral("La part primée « 140 » n'est pas un pourcentage");
    QTest::newRow("percent with sign") << QByteArray("[palmares]\nprimes=25%\n")
                                       << QStringLiteral("« 25% »");
    QTest::newRow("best count") << QByteArray("[palmares]\nmeilleurs=trois\n")
                                << QStringLiteral("Le nombre de meilleurs pigeons « trois »");
    QTest::newRow("amount") << QByteArray("[tarifs]\nengagement=1,5x\n")
                            << QStringLiteral("Le montant « 1,5x » de l'engagement");
    QTest::newRow("negative amount") << QByteArray("[tarifs]\ncatalogue=-5\n")
                                     << QStringLiteral("Le montant « -5 » de catalogue");
    QTest::newRow("season") << QByteArray("[exposition]\nsaison=26\n")
                            << QStringLiteral("La saison « 26 »");
    // Only 24 is refused, the categories running from 0 to 23; the 3 beside it is good. The
    // doubled backslash puts the array key 1\nom in the file, where a single one would make a line
    // feed.
    QTest::newRow("judge's category") << QByteArray("[juges]\nsize=1\n1\\nom=X\n1\\categories=3 24\n")
                                      << QStringLiteral("Juge 1 : « 24 » n'est pas un numéro de catégorie");
}

void TestShowSettings::refusedValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // A good name comes before the spoiled value to show that the rest of the file survives. In
    // the season row the section [exposition] therefore appears twice, and the name from the first
    // one must still be found.
    QVERIFY(writeAll(showsettings::filePath(dir.path()), "[exposition]\nnom=Expo\n" + ini));
    QStringList problems;
    const ShowSettings s = showsettings::read(dir.path(), &problems);
    // Exactly one problem: a bad value must not be reported twice, nor draw complaints about keys
    // that are simply absent.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(message), qPrintable(problems.first()));
    QVERIFY(problems.first().startsWith(QStringLiteral("exposition.ini : ")));
    // The value refused takes its default, the rest is kept.
    QCOMPARE(s.name, QStringLiteral("Expo"));
    QCOMPARE(s.prizePercent, 0);
    QCOMPARE(s.bestCount, 0);
    QCOMPARE(s.season, 0);
}

void TestShowSettings::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("comma") << QStringLiteral("1,50") << true << qint64(150);
    // A single decimal counts as tenths, so 1.5 is 150 cents and not 105.
    QTest::newRow("point") << QStringLiteral("1.5") << true << qint64(150);
    QTest::newRow("whole") << QStringLiteral("5") << true << qint64(500);
    QTest::newRow("euro sign") << QStringLiteral(" 2,25 €") << true << qint64(225);
    // A third decimal is refused, not rounded, so no amount is stored that differs from the one
    // typed.
    QTest::newRow("three decimals") << QStringLiteral("1,505") << false << qint64(0);
    // There is no thousands separator: with both a point and a comma the text is refused, since
    // either could be the decimal one.
    QTest::newRow("two separators") << QStringLiteral("1.000,50") << false << qint64(0);
    QTest::newRow("empty") << QString() << false << qint64(0);
}

void TestShowSettings::amounts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, cents);
    qint64 got = -1;
    QCOMPARE(showsettings::parseAmount(text, &got), ok);
    if (ok) {
        QCOMPARE(got, cents);
        // Formatting uses a comma and two decimals, so among the accepted rows only "1,50" comes
        // back as typed. The others must differ: "1.5" gives 1,50, "5" gives 5,00, and "2,25 €"
        // loses its sign. Any new accepted row has to fit this comparison.
        QCOMPARE(showsettings::formatAmount(got) == text.trimmed(), text == QStringLiteral("1,50"));
    }
    QCOMPARE(showsettings::formatAmount(950), QStringLiteral("9,50"));
    // In whole numbers -5 / 100 is 0, which has no sign, so the minus has to be written apart from
    // the euros.
    QCOMPARE(showsettings::formatAmount(-5), QStringLiteral("-0,05"));
}

void TestShowSettings::otherStationsFile()
{
    // Typed on a Windows station in a text editor: CR LF, an unquoted comma
    // in a text and in an amount, keys in another order, a comment.
    QTemporaryDir dir;
    // The first three bytes are the UTF-8 byte order mark, which must not spoil the first line.
    // The judges' size comes after the entries it counts, and "6,7 8" mixes the two separators
    // allowed between categories.
    QVERIFY(writeAll(showsettings::filePath(dir.path()),
                     "\xEF\xBB\xBF; r\xC3\xA9glages\r\n[palmares]\r\nmeilleurs=3\r\nprimes=10\r\n"
                     "[tarifs]\r\ncatalogue=5\r\nengagement=1,50\r\n"
                     "[exposition]\r\nnom=Grande exposition, Li\xC3\xA8ge\r\n"
                     "dates=14 et 15 novembre 2026\r\n"
                     "[juges]\r\n1\\nom=Andr\xC3\xA9 Lef\xC3\xA8vre\r\n1\\categories=6,7 8\r\nsize=1\r\n"));
    QStringList problems;
    const ShowSettings s = showsettings::read(dir.path(), &problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QCOMPARE(s.name, QStringLiteral("Grande exposition, Liège"));
    // The unquoted comma must stay a decimal comma: 1,50 gives 150 cents, not a list of 1 and 50.
    QCOMPARE(s.entryFeeCents, 150);
    QCOMPARE(s.catalogueCents, 500);
    QCOMPARE(s.prizePercent, 10);
    QCOMPARE(s.bestCount, 3);
    QCOMPARE(s.judges.size(), 1);
    QCOMPARE(s.judges.first().name, QStringLiteral("André Lefèvre"));
    QCOMPARE(s.judges.first().categories, QList<int>({6, 7, 8}));

    // Saved in Windows-1252 by an older editor: read as such.
    QTemporaryDir ansi;
    // The byte EA is ê in Windows-1252. Followed by a plain t it cannot be valid UTF-8, so the
    // file cannot be read as the one above was.
    QVERIFY(writeAll(showsettings::filePath(ansi.path()),
                     "[exposition]\r\nlieu=Salle des f\xEAtes de Huy\r\n"));
    QCOMPARE(showsettings::read(ansi.path(), &problems).place, QStringLiteral("Salle des fêtes de Huy"));

    // Stored here again, it reads the same.
    QString error;
    // The settings written here come from the hand-typed file, so this checks that the store's own
    // spelling of the same values means the same to the reader.
    QVERIFY2(showsettings::write(dir.path(), s, &error), qPrintable(error));
    const ShowSettings again = showsettings::read(dir.path(), &problems);
    QVERIFY(problems.isEmpty());
    QCOMPARE(again.name, s.name);
    QCOMPARE(again.judges.first().categories, s.judges.first().categories);
}

void TestShowSettings::storeKeepsCopyAndHonoursLock()
{
    QTemporaryDir dir;
    const QString path = showsettings::filePath(dir.path());
    QString error;
    ShowSettings s = full();
    QVERIFY2(showsettings::write(dir.path(), s, &error), qPrintable(error));
    const QByteArray first = readAll(path);
    s.prizePercent = 50;
    QVERIFY2(showsettings::write(dir.path(), s, &error), qPrintable(error));
    const QStringList kept = categoryfile::listBackups(categoryfile::backupFolderFor(path),
                                                       QStringLiteral("exposition.ini"));
    // Two writes leave one copy: the first had no earlier file to keep, the second kept the file
    // it replaced, byte for byte.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readAll(kept.first()), first);
    // A lock file left behind would have the next store refused as if another station were busy.
    QVERIFY(!QFileInfo::exists(CategoryLock::lockFilePath(path))); // released

    // Another station storing at this moment: refused, nothing changed.
    CategoryLock other;
    // A second lock object in the same process plays the other station. It holds the lock of the
    // very path the store uses, so the write below has to find it taken.
    QVERIFY(other.tryLock(path));
    const QByteArray before = readAll(path);
    s.prizePercent = 10;
    QVERIFY(!showsettings::write(dir.path(), s, &error));
    QVERIFY2(error.contains(QStringLiteral("en cours d'enregistrement")), qPrintable(error));
    QCOMPARE(readAll(path), before);
    other.unlock();

    // A folder where the lock cannot be made (gone, or read only): told in
    // the words of the settings, not of a category.
    const QString gone = QDir(dir.path()).filePath(QStringLiteral("parti"));
    QVERIFY(!showsettings::write(gone, s, &error));
    QVERIFY2(error.contains(QStringLiteral("exposition.ini.verrou")), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("catégorie"), Qt::CaseInsensitive), qPrintable(error));
}

void TestShowSettings::everySettingCleared()
{
    // The officer empties every field of the settings: stored, and read
    // back as the defaults.
    QTemporaryDir dir;
    QString error;
    QVERIFY2(showsettings::write(dir.path(), full(), &error), qPrintable(error));
    // Defaults are written over a full file on purpose: a store that only added or changed keys
    // would leave the old name or the two judges behind, and they would be read back below.
    QVERIFY2(showsettings::write(dir.path(), ShowSettings(), &error), qPrintable(error));
    QStringList problems;
    const ShowSettings s = showsettings::read(dir.path(), &problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QVERIFY(s.headingLines().isEmpty());
    QCOMPARE(s.season, 0);
    QCOMPARE(s.entryFeeCents, 0);
    QCOMPARE(s.prizePercent, 0);
    QVERIFY(s.judges.isEmpty());
}

void TestShowSettings::judgesSizeBeyondTheFile()
{
    // A size edited by hand far beyond the judges the file holds: read at
    // once, the judges that are there kept.
    QTemporaryDir dir;
    // The size is the largest 32-bit int, so a loop counting up to it would make over two thousand
    // million passes. Judge 2 is missing, which shows that a gap does not end the reading either.
    QVERIFY(writeAll(showsettings::filePath(dir.path()),
                     "[juges]\nsize=2147483647\n1\\nom=Jean Dupont\n1\\categories=3\n"
                     "3\\nom=Marie Lambert\n3\\categories=5\n"));
    // The list of problems is optional; here only the settings are wanted.
    const ShowSettings s = showsettings::read(dir.path());
    QCOMPARE(s.judges.size(), 2);
    QCOMPARE(s.judgeOf(3), QStringLiteral("Jean Dupont"));
    QCOMPARE(s.judgeOf(5), QStringLiteral("Marie Lambert"));
}

// The judges' table of the settings dialog: blank lines passed over, the
// judges kept in their order; a line without a name, categories that
// cannot be read, a category given twice refused with their message.
void TestShowSettings::judgesTyped_data()
{
    using Lines = QList<showsettings::JudgeLine>;
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("said");
    // Of four lines two are left: the first holds only blanks and the third nothing. The name
    // loses its outer blanks, and "6, 0 1" is sorted into 0, 1, 6.
    QTest::newRow("blank lines passed over")
        << Lines{{QString(), QStringLiteral("  ")}, {QStringLiteral(" Jean Dupont "), QStringLiteral("6, 0 1")},
                 {}, {QStringLiteral("Marie Lambert"), QStringLiteral("12")}}
        << true << QString();
    // A line with a category but a blank name is not passed over as empty. The number in the
    // message counts the lines as typed, from 1.
    QTest::newRow("no name") << Lines{{QStringLiteral("Jean Dupont"), QStringLiteral("1")},
                                      {QStringLiteral(" "), QStringLiteral("2")}}
                             << false << QStringLiteral("Le juge de la ligne 2 n'a pas de nom.");
    QTest::newRow("unreadable category")
        << Lines{{QStringLiteral("Jean Dupont"), QStringLiteral("1 24")}} << false
        << QStringLiteral("Jean Dupont : « 24 » n'est pas un numéro de catégorie (de 0 à 23).");
    // The clash lies between two judges, so the message names both, in table order, with the
    // category's number and name.
    QTest::newRow("a category given twice")
        << Lines{{QStringLiteral("Jean Dupont"), QStringLiteral("1 3")},
                 {QStringLiteral("Marie Lambert"), QStringLiteral("3")}}
        << false
        << QStringLiteral("La catégorie 3 (%1) est donnée à deux juges : Jean Dupont et Marie Lambert.")
               .arg(categories::name(3));
}

void TestShowSettings::judgesTyped()
{
    QFETCH(QList<showsettings::JudgeLine>, lines);
    QFETCH(bool, taken);
    QFETCH(QString, said);
    QList<ShowJudge> judges;
    QString error;
    QCOMPARE(showsettings::parseJudges(lines, &judges, &error), taken);
    // On success the error must still be empty, which is why the accepted row expects an empty
    // text.
    QCOMPARE(error, said);
    if (!taken)
        return;
    // These values belong to the one accepted row of the table. Another accepted row would need
    // its expected judges in a column of its own.
    QCOMPARE(judges.size(), 2);
    QCOMPARE(judges.at(0).name, QStringLiteral("Jean Dupont"));
    // The outer parentheses keep the commas inside the braces from being taken as separators
    // between the macro's arguments.
    QCOMPARE(judges.at(0).categories, (QList<int>{0, 1, 6}));
    QCOMPARE(judges.at(1).name, QStringLiteral("Marie Lambert"));
    QCOMPARE(judges.at(1).categories, (QList<int>{12}));
}

void TestShowSettings::season()
{
    QTemporaryDir dir;
    // With no settings file the season comes from the folder's name.
    QCOMPARE(showsettings::seasonFor(QStringLiteral("2027"), dir.path()), 2027);
    QVERIFY(writeAll(showsettings::filePath(dir.path()), "[exposition]\nsaison=2026\n"));
    // Once the file gives a season it wins over the folder's name: 2026, though the folder is
    // called 2027.
    QCOMPARE(showsettings::seasonFor(QStringLiteral("2027"), dir.path()), 2026);
}

// A named pipe under the show's file names (a share's oddity, another
// program's doing) is named as unreadable at once: every category's
// opening reads the season there, and would wait for ever.
void TestShowSettings::namedPipesNamedNotWaitedOn()
{
#ifdef Q_OS_WIN
    QSKIP("named pipes are not files in a folder on Windows");
#else
    QTemporaryDir dir;
    // Opening a pipe for reading normally blocks until some process opens it for writing. Nobody
    // does here, so a reader that simply opened the path would hang this test instead of failing
    // it.
    QVERIFY(::mkfifo(QFile::encodeName(showsettings::filePath(dir.path())).constData(), 0600) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(payments::filePath(dir.path())).constData(), 0600) == 0);
    QStringList problems;
    showsettings::read(dir.path(), &problems);
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(QStringLiteral("ne peuvent pas être lus")), qPrintable(problems.first()));
    // Settings that cannot be read count like missing ones for the season: the year of the
    // folder's name is used.
    QCOMPARE(showsettings::seasonFor(QStringLiteral("2026"), dir.path()), 2026);
    // Emptied first, so that the single problem counted below can only come from the payments.
    problems.clear();
    QVERIFY(payments::read(dir.path(), &problems).isEmpty());
    QCOMPARE(problems.size(), 1);
#endif
}

// The test needs no window, so it runs on a QCoreApplication without a display. The moc file is
// included because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestShowSettings)
#include "tst_showsettings.moc"
