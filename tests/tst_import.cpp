// Reading a spreadsheet of entries: its encoding, its separator, RFC 4180
// quoting, and its columns and categories found by their heads and names.

#include "core/data/categoryfile.h"
#include "core/data/backups.h"
#include "core/data/categorylock.h"
#include "core/data/fiche.h"
#include "core/import/entryimport.h"
#include "core/import/importcolumns.h"
#include "filebytes.h"
#include "core/import/spreadsheettext.h"

#include <QTemporaryDir>
#include <QtTest>

using importcolumns::Field;

// Tests the import from raw bytes to stored category files. The table-driven tests take the stages
// one at a time: decoding, choice of separator, parsing, matching heads to fields, and matching a
// cell to a category. Two more pass one shared sheet to EntryImport::run in a temporary year
// folder, once with the categories free and once with one locked, then compare the report with the
// records found on disk. Those two lay down and read back category files through record and rows.
class TestImport : public QObject {
    Q_OBJECT

private slots:
    void encodings_data();
    void encodings();
    void separatorsAndQuoting_data();
    void separatorsAndQuoting();
    void lineNumbers();
    void heads_data();
    void heads();
    void categories_data();
    void categories();
    void importChecksAndWrites();
    void heldCategoryUntouched();

private:
    static QByteArray record(const RowCells &cells);
    static QList<RowCells> rows(const QString &path);
};

// Gives the fixed-size bytes of one stored entry, so that a test can lay down a category file
// without going through the importer.
QByteArray TestImport::record(const RowCells &cells)
{
    FICHE f;
    cellsToRecord(cells, &f);
    QByteArray bytes(FICHE::kSize, '\0');
    encodeFiche(f, bytes.data());
    return bytes;
}

// Decodes a category file back into cells. A file that cannot be opened gives an empty list, so
// the callers' size checks fail before a row is read.
QList<RowCells> TestImport::rows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QList<RowCells> out;
    // Stops after the last whole record: a shorter tail is left out, not decoded past the end of
    // the bytes.
    for (qsizetype at = 0; at + FICHE::kSize <= bytes.size(); at += FICHE::kSize)
        out << recordToCells(decodeFiche(bytes.constData() + at), QLatin1Char(','));
    return out;
}

// A year with one entry in SPORT VIEUX MÄLES (index 6): card 10, ring BE-100.
static const char *const kSheet =
    "Catégorie;N° de carte;Nom;Localité;Pigeon;Région\r\n"
    "SPORT VIEUX MÄLES;;\"Dupont; \"\"Jo\"\"\";Namur;BE-200;3\r\n"   // 2: card 11
    "sport vieux males;10;Autre;Spa;BE-300;1\r\n"                     // 3: card used
    "POULES NAINES;1;Autre;Spa;;\r\n"                                 // 4: no such category
    "0;5;Vandenbroucke-Delacroix José-Marie;Spa;BE-500;1\r\n"         // 5: name too long
    "0;6;Zoé;Spa;be-100;2\r\n"                                        // 6: ring entered
    "0;7;Zoé;Spa;BE-700;2\r\n"                                        // 7: imported
    "0;8;;Spa;BE-800;\r\n"                                            // 8: no name
    "0;;Zoé;Spa;BE-900;2,5\r\n"                                       // 9: region not whole
    "6;;Łukasz;Spa;BE-901;2\r\n"                                      // 10: not storable
    "6;;Martin;Spa;BE-200;2\r\n";                                     // 11: ring twice in file

void TestImport::importChecksAndWrites()
{
    QTemporaryDir dir;
    const QString sport = dir.filePath(categoryfile::fileName(6));
    const QByteArray existing = record({"10", "Petit Luc", "Spa", "BE-100", "4", "120"});
    QVERIFY(writeAll(sport, existing));

    const ImportResult r = EntryImport::run(QString::fromUtf8(kSheet).toUtf8(), dir.path());
    QCOMPARE(r.lines, 10);
    QVERIFY2(r.imported == 2, qPrintable(r.skipped.join('\n')));
    QVERIFY(!r.complete());
    QStringList lines;
    for (const QString &s : r.skipped)
        lines << s.section(QLatin1Char(' '), 1, 1);
    QCOMPARE(lines, QStringList({"3", "4", "5", "6", "8", "9", "10", "11"}));
    QVERIFY2(r.skipped.at(0).contains(QStringLiteral("numéro de carte « 10 » est déjà utilisé")), qPrintable(r.skipped.at(0)));
    QVERIFY2(r.skipped.at(2).contains(QStringLiteral("a 34 caractères, 28 au plus")), qPrintable(r.skipped.at(2)));
    QVERIFY2(r.skipped.at(3).contains(QStringLiteral("déjà inscrit")), qPrintable(r.skipped.at(3)));

    const QList<RowCells> sportRows = rows(sport);
    QCOMPARE(sportRows.size(), 2);
    QCOMPARE(sportRows.at(0)[Column::Numero], QStringLiteral("10"));
    // Cards 1 to 9 are unused as well, yet the blank cell gets 11, the number after the existing
    // 10.
    QCOMPARE(sportRows.at(1)[Column::Numero], QStringLiteral("11")); // the next free one
    QCOMPARE(sportRows.at(1)[Column::Nom], QStringLiteral("Dupont; \"Jo\""));
    QCOMPARE(sportRows.at(1)[Column::Pigeon], QStringLiteral("BE-200"));
    QCOMPARE(sportRows.at(1)[Column::Region], QStringLiteral("3"));
    // The sheet has no points column, so the new entry starts at 0.
    QCOMPARE(sportRows.at(1)[Column::Points], QStringLiteral("0"));
    const QList<RowCells> olympic = rows(dir.filePath(categoryfile::fileName(0)));
    QCOMPARE(olympic.size(), 1);
    QCOMPARE(olympic.at(0)[Column::Numero], QStringLiteral("7"));
    // The replaced file kept in the backup folder; no lock left.
    const QStringList kept = categoryfile::listBackups(categoryfile::backupFolderFor(sport),
                                                       categoryfile::fileName(6));
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readAll(kept.first()), existing);
    QVERIFY(!QFileInfo::exists(CategoryLock::lockFilePath(sport)));
}

void TestImport::heldCategoryUntouched()
{
    QTemporaryDir dir;
    const QString sport = dir.filePath(categoryfile::fileName(6));
    const QByteArray existing = record({"10", "Petit Luc", "Spa", "BE-100", "4", "120"});
    QVERIFY(writeAll(sport, existing));
    // An entry window holds SPORT VIEUX MÄLES.
    CategoryLock window;
    // Taken before the import and held until the end of the test, so the whole run meets a locked
    // category.
    QVERIFY(window.tryLock(sport));

    const ImportResult r = EntryImport::run(QString::fromUtf8(kSheet).toUtf8(), dir.path());
    QCOMPARE(r.imported, 1); // OLYMPIQUE MÄLES STANDARD: line 7 only
    QVERIFY2(r.held.join('\n').contains(QStringLiteral("SPORT VIEUX MÄLES : lignes laissées de côté : 2, 11.")),
             qPrintable(r.held.join('\n')));
    QCOMPARE(readAll(sport), existing);
    // An untouched category must not gain a backup either, since no save took place.
    QVERIFY(categoryfile::listBackups(categoryfile::backupFolderFor(sport), categoryfile::fileName(6)).isEmpty());
    QCOMPARE(rows(dir.filePath(categoryfile::fileName(0))).size(), 1);
}

void TestImport::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    const QByteArray utf8 = QStringLiteral("Nom;Localité\nLefèvre Œuvre;Liège\n").toUtf8();
    QTest::newRow("UTF-8") << utf8 << "UTF-8";
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + utf8 << "UTF-8";
    // Not valid UTF-8: E9 announces continuation bytes but a line feed follows. 8C tells
    // Windows-1252 from Latin-1, where it is a control code and not Œ.
    QTest::newRow("Windows-1252") << QByteArray("Nom;Localit\xE9\nLef\xE8vre \x8Cuvre;Li\xE8ge\n")
                                  << "Windows-1252";
}

void TestImport::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    const SpreadsheetText t = spreadsheet::read(bytes);
    QCOMPARE(t.encoding, encoding);
    QCOMPARE(t.records.size(), 2);
    QCOMPARE(t.records.at(0).fields, QStringList({"Nom", "Localité"})); // no BOM left in the head
    QCOMPARE(t.records.at(1).fields, QStringList({"Lefèvre Œuvre", "Liège"}));
}

void TestImport::separatorsAndQuoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("second");
    QTest::newRow("semicolon") << "a;b;c\n1;2;3\n" << ";" << QStringList{"1", "2", "3"};
    QTest::newRow("comma") << "a,b,c\r\n1,2,3\r\n" << "," << QStringList{"1", "2", "3"};
    // Two tabs against one semicolon in the head: tab wins, and "2;y" stays one field. The last
    // line has no line end and must still be read.
    QTest::newRow("tab") << "a\tb;x\tc\n1\t2;y\t3" << "\t" << QStringList{"1", "2;y", "3"};
    QTest::newRow("quoted separator and quotes")
        << "nom;lieu\n\"Dupont; \"\"Jo\"\" Éric\";Namur\n" << ";"
        << QStringList{"Dupont; \"Jo\" Éric", "Namur"};
    QTest::newRow("comma file, quoted comma") << "nom,lieu\n\"Dupont, Éric\",Namur" << ","
                                              << QStringList{"Dupont, Éric", "Namur"};
    // Counting inside the quotes would give two semicolons against one comma. Outside them there
    // is one comma and no semicolon.
    QTest::newRow("separator in a quoted head is not counted")
        << "\"a;b;c\",d\n1,2" << "," << QStringList{"1", "2"};
    // The CRLF inside the quotes comes out as a single line feed.
    QTest::newRow("line break inside quotes") << "a;b\n\"un\r\ndeux\";x\n" << ";"
                                              << QStringList{"un\ndeux", "x"};
    QTest::newRow("empty fields kept") << "a;b;c\n;;3\n" << ";" << QStringList{"", "", "3"};
    // With no separator in the head to count, the semicolon is the fallback.
    QTest::newRow("single column") << "nom\nDupont\n" << ";" << QStringList{"Dupont"};
}

void TestImport::separatorsAndQuoting()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, second);
    // Parsing uses the detected separator, as a wrong guess would also spoil the fields.
    const QChar sep = spreadsheet::detectSeparator(text);
    QCOMPARE(QString(sep), separator);
    const QList<SpreadsheetRecord> records = spreadsheet::parse(text, sep);
    // Two records whether or not the text ends with a line break: a final one adds no empty
    // record.
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).fields, second);
}

void TestImport::lineNumbers()
{
    // Blank lines are skipped but counted; a quoted line break counts too.
    const QString text = QStringLiteral("a;b\n\n1;\"x\ny\"\n;\n2;z\n");
    const QList<SpreadsheetRecord> records = spreadsheet::parse(text, QLatin1Char(';'));
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0).line, 1);
    QCOMPARE(records.at(1).line, 3);
    QCOMPARE(records.at(2).line, 6);
    QCOMPARE(records.at(2).fields, QStringList({"2", "z"}));
}

void TestImport::heads_data()
{
    QTest::addColumn<QStringList>("heads");
    // One entry per field, in the order category, card, name, locality, pigeon, region: the
    // position of its head in the sheet, or -1 when absent.
    QTest::addColumn<QList<int>>("columns");
    QTest::newRow("French with accents")
        << QStringList{"Catégorie", "N° de carte", "Nom", "Localité", "Pigeon", "Région"}
        << QList<int>{0, 1, 2, 3, 4, 5};
    // CATEGORIE is at position 2 and NUMERO at 5, so the list begins 2, 5. BAGUE is accepted for
    // the pigeon field.
    QTest::newRow("without accents, upper case, other order")
        << QStringList{"LOCALITE", "NOM", "CATEGORIE", "REGION", "BAGUE", "NUMERO"}
        << QList<int>{2, 5, 1, 0, 4, 3};
    // "Propriétaire" serves as the name, at position 1. The unknown heads at 0 and 4 are passed
    // over, and the three fields without a head give -1.
    QTest::newRow("form export, extra columns")
        << QStringList{"Horodateur", "Propriétaire", "Numéro de carte", "Catégorie", "Commentaire"}
        << QList<int>{3, 2, 1, -1, -1, -1};
}

void TestImport::heads()
{
    QFETCH(QStringList, heads);
    QFETCH(QList<int>, columns);
    QCOMPARE(importcolumns::mapHeads(heads), columns);
}

void TestImport::categories_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("index");
    QTest::newRow("caption") << "SPORT VIEUX MÄLES" << 6;
    QTest::newRow("caption, lower case, no accent") << " sport vieux males " << 6;
    // 23 is the last valid index, as the next row shows with 24.
    QTest::newRow("index") << "23" << 23;
    QTest::newRow("index out of range") << "24" << -1;
    QTest::newRow("unknown") << "POULES NAINES" << -1;
    // An empty cell must give -1 and not pass for 0, which is a real category.
    QTest::newRow("empty") << "" << -1;
}

void TestImport::categories()
{
    QFETCH(QString, cell);
    QFETCH(int, index);
    QCOMPARE(importcolumns::categoryOf(cell), index);
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
