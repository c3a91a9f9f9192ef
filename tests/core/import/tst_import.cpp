// Reading a spreadsheet of entries: its encoding, its separator, RFC 4180
// quoting, and its columns and categories found by their heads and names.

#include "core/data/categoryfile.h"
#include "core/data/backups.h"
#include "core/data/categorylock.h"
#include "core/data/fiche.h"
#include "core/import/entryimport.h"
#include "core/import/importcolumns.h"
#include "core/import/importmapping.h"
#include "core/import/ownerspelling.h"
#include "core/register/registerbuilder.h"
#include "filebytes.h"
#include "core/import/spreadsheettext.h"
#include "records.h"
#include "registerfixture.h"

#include <QTemporaryDir>
#include <QtTest>

using importcolumns::Field;

class TestImport : public QObject {
    Q_OBJECT

private slots:
    void encodings_data();
    void encodings();
    void separatorsAndQuoting_data();
    void separatorsAndQuoting();
    void lineNumbers();
    void openQuoteRefusesItsLineOnly_data();
    void openQuoteRefusesItsLineOnly();
    void openQuoteLineNamedOthersImported();
    void cardNumbersNeverCut_data();
    void cardNumbersNeverCut();
    void longTextsShortenedInMessages();
    void heads_data();
    void heads();
    void categories_data();
    void categories();
    void importChecksAndWrites();
    void heldCategoryUntouched();
    void mappingChecked_data();
    void mappingChecked();
    void importsWithChosenMapping_data();
    void importsWithChosenMapping();
    void ownerSpelling_data();
    void ownerSpelling();
    void importWritesRegisteredSpelling();
    void importReadsRings();

private:
    static QByteArray record(const RowCells &cells);
    static QList<RowCells> rows(const QString &path);
};

// Rings read as the entry window reads them: a ring typed in full written
// in its compact form, the same pigeon in another notation refused, a ring
// of another age class imported and named, a ring no form of which fits
// left out as any text too long.
void TestImport::importReadsRings()
{
    QTemporaryDir dir;
    const QString year = dir.filePath("2026");
    QVERIFY(QDir().mkpath(year));
    // Stored in category 6 with blanks in the ring: the last sheet line writes the same pigeon as
    // BE-2024-7777777 in another category and must still be matched to it.
    QVERIFY(writeAll(QDir(year).filePath(categoryfile::fileName(6)),
                     record({"10", "Petit Luc", "Spa", "B 24 7777777", "4", "120"})));
    const QByteArray sheet = QString::fromUtf8(
        "Catégorie;N° de carte;Nom;Localité;Pigeon;Région\r\n"
        "SPORT JEUNES MALES;1;Martin;Spa;BE-2026-1234567;1\r\n"     // 2: compact form
        "SPORT JEUNES MALES;2;Martin;Spa;B-26-1234567;1\r\n"        // 3: the same pigeon
        "SPORT JEUNES MALES;3;Martin;Spa;BE24-7654321;1\r\n"        // 4: two seasons old
        "SPORT JEUNES MALES;4;Martin;Spa;DV-06543-26-12345;1\r\n"   // 5: no form fits
        "OLYMPIQUE MÄLES STANDARD;5;Martin;Spa;BE24-7654322;1\r\n"  // 6: any age
        "OLYMPIQUE MÄLES STANDARD;6;Martin;Spa;BE-2024-7777777;1\r\n") // 7: in another file
                                .toUtf8();
    // The year goes in with the options; the age note expected below measures the ring of 2024
    // against 2026.
    const ImportResult r = EntryImport::run(sheet, year, ImportOptions{{}, {}, "2026"});
    QCOMPARE(r.imported, 3);
    // The messages start with "Ligne 3 : ", so the second word is the line number.
    QStringList skipped;
    for (const QString &line : r.skipped)
        skipped << line.section(QLatin1Char(' '), 1, 1);
    QCOMPARE(skipped, QStringList({"3", "5", "7"}));
    // Named where it already is: its category and card number, that of a
    // line of this sheet or of a stored entry.
    QCOMPARE(r.skipped.at(0), QString::fromUtf8("Ligne 3 : le pigeon « B-26-1234567 » est déjà inscrit cette année "
                                                "(SPORT JEUNES MALES, N° 1)."));
    // DV-06543-26-12345 has 17 characters and no compact form, so it meets the plain width check
    // of 12.
    QVERIFY2(r.skipped.at(1).contains(QString::fromUtf8("a 17 caractères, 12 au plus")), qPrintable(r.skipped.at(1)));
    QCOMPARE(r.skipped.at(2), QString::fromUtf8("Ligne 7 : le pigeon « BE24-7777777 » est déjà inscrit cette année "
                                                "(SPORT VIEUX MÄLES, N° 10)."));
    const QStringList notes = {
        QString::fromUtf8("Ligne 2 : la bague « BE-2026-1234567 » est écrite « BE26-1234567 » (12 caractères au plus)."),
        QString::fromUtf8("Ligne 4 : Classe d'âge : bague de 2024, la catégorie prend les bagues de 2026 (jeunes), "
                          "le pigeon « BE24-7654321 » (N° 3) est inscrit en SPORT JEUNES MALES tout de même."),
    };
    QCOMPARE(r.ringNotes, notes);
    const QList<RowCells> young = rows(QDir(year).filePath(categoryfile::fileName(10)));
    QCOMPARE(young.size(), 2);
    QCOMPARE(young.at(0)[Column::Pigeon], QStringLiteral("BE26-1234567"));
    QCOMPARE(young.at(1)[Column::Pigeon], QStringLiteral("BE24-7654321"));
}

// One stored record from its cells, in column order; several joined end to end make a category
// file.
QByteArray TestImport::record(const RowCells &cells)
{
    return encodedRecord(cells);
}

// Reads a category file back as cells. A file that cannot be opened gives an empty list, the same
// as an empty file, so a test that cares must check that the file exists.
QList<RowCells> TestImport::rows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QList<RowCells> out;
    // Steps by whole records; a piece shorter than a record at the end is left out rather than
    // decoded past the buffer.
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
    // The category was typed "sport vieux males": it had to be matched to category 6 before card
    // 10 could be found in use there.
    QVERIFY2(r.skipped.at(0).contains(QStringLiteral("numéro de carte « 10 » est déjà utilisé")), qPrintable(r.skipped.at(0)));
    // "Vandenbroucke-Delacroix José-Marie" has 34 characters. It is refused whole, not cut to the
    // 28 of the field.
    QVERIFY2(r.skipped.at(2).contains(QStringLiteral("a 34 caractères, 28 au plus")), qPrintable(r.skipped.at(2)));
    // "be-100" is meant for category 0 and BE-100 stands in category 6: rings are compared without
    // regard to case and across categories.
    QVERIFY2(r.skipped.at(3).contains(QStringLiteral("déjà inscrit")), qPrintable(r.skipped.at(3)));

    const QList<RowCells> sportRows = rows(sport);
    QCOMPARE(sportRows.size(), 2);
    QCOMPARE(sportRows.at(0)[Column::Numero], QStringLiteral("10"));
    // The line had no card number: the highest in the category is 10, so it gets 11.
    QCOMPARE(sportRows.at(1)[Column::Numero], QStringLiteral("11")); // the next free one
    QCOMPARE(sportRows.at(1)[Column::Nom], QStringLiteral("Dupont; \"Jo\""));
    QCOMPARE(sportRows.at(1)[Column::Pigeon], QStringLiteral("BE-200"));
    QCOMPARE(sportRows.at(1)[Column::Region], QStringLiteral("3"));
    // The sheet has no points column; a new entry starts at 0.
    QCOMPARE(sportRows.at(1)[Column::Points], QStringLiteral("0"));
    const QList<RowCells> olympic = rows(dir.filePath(categoryfile::fileName(0)));
    QCOMPARE(olympic.size(), 1);
    QCOMPARE(olympic.at(0)[Column::Numero], QStringLiteral("7"));
    // The replaced file kept in the backup folder; no lock left.
    const QStringList kept = categoryfile::listBackups(categoryfile::backupFolderFor(sport),
                                                       categoryfile::fileName(6));
    // One backup for the whole run, with the bytes from before the import.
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
    // Taken before the run and held until the end of the test; the import must respect it even
    // inside the same process.
    QVERIFY(window.tryLock(sport));

    const ImportResult r = EntryImport::run(QString::fromUtf8(kSheet).toUtf8(), dir.path());
    QCOMPARE(r.imported, 1); // OLYMPIQUE MÄLES STANDARD: line 7 only
    QVERIFY2(r.held.join('\n').contains(QStringLiteral("SPORT VIEUX MÄLES : lignes laissées de côté : 2, 11.")),
             qPrintable(r.held.join('\n')));
    // Nothing was replaced, so the bytes are the same and there is no backup either.
    QCOMPARE(readAll(sport), existing);
    QVERIFY(categoryfile::listBackups(categoryfile::backupFolderFor(sport), categoryfile::fileName(6)).isEmpty());
    QCOMPARE(rows(dir.filePath(categoryfile::fileName(0))).size(), 1);
}

void TestImport::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    // "Œ" is there on purpose: Windows-1252 has it at 0x8C, where Latin-1 has a control character.
    const QByteArray utf8 = QStringLiteral("Nom;Localité\nLefèvre Œuvre;Liège\n").toUtf8();
    QTest::newRow("UTF-8") << utf8 << "UTF-8";
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + utf8 << "UTF-8";
    // The byte 0xE9 before a line end is not valid UTF-8, which tells this text from the two rows
    // above. A hex escape runs on over hex digits, so the letter after it must not be one of a to
    // f.
    QTest::newRow("Windows-1252") << QByteArray("Nom;Localit\xE9\nLef\xE8vre \x8Cuvre;Li\xE8ge\n")
                                  << "Windows-1252";
}

void TestImport::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    const SpreadsheetText t = spreadsheet::read(bytes);
    QCOMPARE(t.encoding, encoding);
    // The line end after the last row does not open a third, empty record.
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
    // Two tabs against one semicolon in the head: the more frequent one wins, and the semicolons
    // stay as text.
    QTest::newRow("tab") << "a\tb;x\tc\n1\t2;y\t3" << "\t" << QStringList{"1", "2;y", "3"};
    // Inside quotes the separator is text, and two quotes in a row stand for one.
    QTest::newRow("quoted separator and quotes")
        << "nom;lieu\n\"Dupont; \"\"Jo\"\" Éric\";Namur\n" << ";"
        << QStringList{"Dupont; \"Jo\" Éric", "Namur"};
    QTest::newRow("comma file, quoted comma") << "nom,lieu\n\"Dupont, Éric\",Namur" << ","
                                              << QStringList{"Dupont, Éric", "Namur"};
    // Counting every character would give two semicolons against one comma; those inside quotes do
    // not count, so the comma wins.
    QTest::newRow("separator in a quoted head is not counted")
        << "\"a;b;c\",d\n1,2" << "," << QStringList{"1", "2"};
    // An empty field keeps its place, otherwise "3" would slide into the first column.
    QTest::newRow("empty fields kept") << "a;b;c\n;;3\n" << ";" << QStringList{"", "", "3"};
    // No separator to count: the semicolon is the default.
    QTest::newRow("single column") << "nom\nDupont\n" << ";" << QStringList{"Dupont"};
}

void TestImport::separatorsAndQuoting()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, second);
    // The separator found is the one given to parse(), so a row checks both steps together.
    const QChar sep = spreadsheet::detectSeparator(text);
    QCOMPARE(QString(sep), separator);
    const QList<SpreadsheetRecord> records = spreadsheet::parse(text, sep);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).fields, second);
}

void TestImport::lineNumbers()
{
    // Blank lines are skipped but counted; each line is a record of its own.
    const QString text = QStringLiteral("a;b\n\n1;x\r\n;\r2;z\n");
    const QList<SpreadsheetRecord> records = spreadsheet::parse(text, QLatin1Char(';'));
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0).line, 1);
    QCOMPARE(records.at(1).line, 3);
    QCOMPARE(records.at(2).line, 5);
    QCOMPARE(records.at(2).fields, QStringList({"2", "z"}));
}

void TestImport::openQuoteRefusesItsLineOnly_data()
{
    // Each record: its line, then its fields, or "!" when it cannot be read.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("records");
    QTest::newRow("a quote left open")
        << "a;b;c\n0;\"Jean;Q1\n0;Paul;Q2\n0;Luc;Q3\n"
        << QStringList{"1 a|b|c", "2 !", "3 0|Paul|Q2", "4 0|Luc|Q3"};
    QTest::newRow("a line break inside quotes, CR LF")
        << "a;b\r\n\"un\r\ndeux\";x\r\n3;y\r\n"
        << QStringList{"1 a|b", "2 !", "3 deux\"|x", "4 3|y"};
    QTest::newRow("a line break inside quotes, CR alone")
        << "a;b\r\"un\rdeux\";x\r" << QStringList{"1 a|b", "2 !", "3 deux\"|x"};
    // The end of the text closes the line as a line end would, so the open quote is still told.
    QTest::newRow("the last line, no line end") << "a;b\n1;\"x" << QStringList{"1 a|b", "2 !"};
    QTest::newRow("closed quotes, doubled quotes")
        << "a;b\n\"x;\"\"y\"\"\";z\n" << QStringList{"1 a|b", "2 x;\"y\"|z"};
}

void TestImport::openQuoteRefusesItsLineOnly()
{
    QFETCH(QString, text);
    QFETCH(QStringList, records);
    QStringList read;
    for (const SpreadsheetRecord &r : spreadsheet::parse(text, QLatin1Char(';'))) {
        // A record has either fields or a problem, not both and not neither.
        QVERIFY(r.problem.isEmpty() != r.fields.isEmpty());
        read << QString::number(r.line) + QLatin1Char(' ')
                + (r.problem.isEmpty() ? r.fields.join(QLatin1Char('|')) : QStringLiteral("!"));
    }
    QCOMPARE(read, records);
}

void TestImport::openQuoteLineNamedOthersImported()
{
    QTemporaryDir dir;
    const QByteArray sheet = "Catégorie;Nom;Localité\n0;\"Jean;Q1\n0;Paul;Q2\n0;Luc;Q3\n";
    const ImportResult r = EntryImport::run(sheet, dir.path());
    // The refused line is counted as well: 3 lines, 2 imported, 1 skipped.
    QCOMPARE(r.lines, 3); // the file's lines, the head excepted
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.skipped.size(), 1);
    QVERIFY2(r.skipped.first().startsWith(QStringLiteral("Ligne 2 : des guillemets ouverts")),
             qPrintable(r.skipped.first()));
    const QList<RowCells> stored = rows(dir.filePath(categoryfile::fileName(0)));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0)[Column::Nom], QStringLiteral("Paul"));
    QCOMPARE(stored.at(1)[Column::Nom], QStringLiteral("Luc"));

    // The head line itself unreadable: nothing is imported, and it is said.
    const ImportResult head = EntryImport::run("\"Catégorie;Nom\n0;Paul\n", dir.path());
    // Without a head no column can be found, so this is an error of the whole file and not a
    // skipped line.
    QCOMPARE(head.imported, 0);
    QVERIFY2(head.errors.join('\n').contains(QStringLiteral("Ligne 1 (les titres des colonnes) : des guillemets")),
             qPrintable(head.errors.join('\n')));
}

void TestImport::cardNumbersNeverCut_data()
{
    // The highest card numbers of the category, the lines without a card
    // number, and the numbers they get (empty: the line is refused).
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QStringList>("given");
    // 9999999998 is followed by 9999999999, the last that fits ten characters. The next would be
    // 10000000000, eleven characters: cut to ten it would be a wrong number, so the line is
    // refused. These values do not fit a 32-bit integer.
    QTest::newRow("the last ten-digit number, then none")
        << QStringList{"9999999998"} << 2 << QStringList{"9999999999", ""};
    // The next number comes after the highest one, which is already the last: both lines are
    // refused, though lower numbers are unused.
    QTest::newRow("no number left at all")
        << QStringList{"9999999998", "9999999999"} << 2 << QStringList{"", ""};
    QTest::newRow("far from the end") << QStringList{"41"} << 2 << QStringList{"42", "43"};
}

void TestImport::cardNumbersNeverCut()
{
    QFETCH(QStringList, existing);
    QFETCH(int, lines);
    QFETCH(QStringList, given);
    QTemporaryDir dir;
    const QString path = dir.filePath(categoryfile::fileName(0));
    QByteArray bytes;
    // Each stored entry has a ring of its own, BE-0 then BE-1, so that only the card numbers are
    // at stake.
    for (int i = 0; i < existing.size(); ++i)
        bytes += record({existing.at(i), "Ancien", "Spa", QStringLiteral("BE-%1").arg(i), "1", "10"});
    QVERIFY(writeAll(path, bytes));
    QByteArray sheet = "Catégorie;N° de carte;Nom;Localité\n";
    for (int i = 0; i < lines; ++i)
        sheet += "0;;Nouveau " + QByteArray::number(i) + ";Spa\n";

    const ImportResult r = EntryImport::run(sheet, dir.path());
    QCOMPARE(r.lines, lines);
    QStringList stored;
    // New records are added after the stored ones; skipping as many as there were leaves those of
    // the import.
    for (const RowCells &row : rows(path).mid(existing.size()))
        stored << row[Column::Numero];
    QStringList expected;
    QStringList refused;
    for (int i = 0; i < given.size(); ++i) {
        if (given.at(i).isEmpty())
            refused << QString::number(i + 2);
        else
            expected << given.at(i);
    }
    QCOMPARE(stored, expected);
    QCOMPARE(r.imported, int(expected.size()));
    QStringList named;
    for (const QString &s : r.skipped) {
        named << s.section(QLatin1Char(' '), 1, 1);
        QVERIFY2(s.contains(QStringLiteral("ne tient pas dans les 10 caractères du numéro de carte")),
                 qPrintable(s));
    }
    QCOMPARE(named, refused);
    // A run is complete when no line was refused, as in the row starting from 41.
    QCOMPARE(r.complete(), refused.isEmpty());
}

void TestImport::longTextsShortenedInMessages()
{
    // A cell of ten million characters (too long for any field), named.
    QTemporaryDir dir;
    // Used once as a name and once as a category, the two places where a cell's text is repeated
    // in a message.
    const QByteArray huge(10'000'000, 'A');
    const QByteArray sheet = "Catégorie;Nom;Localité\n0;" + huge + ";Spa\n" + huge + ";Paul;Spa\n";
    const ImportResult r = EntryImport::run(sheet, dir.path());
    QCOMPARE(r.skipped.size(), 2);
    // The first 60 characters and an ellipsis. The length told beside it remains the real one,
    // 10000000.
    const QString cut = QString(60, QLatin1Char('A')) + QChar(0x2026);
    QCOMPARE(r.skipped.at(0), QStringLiteral("Ligne 2 : « %1 » (NOM et Prénom) a 10000000 caractères, 28 au plus.").arg(cut));
    QCOMPARE(r.skipped.at(1), QStringLiteral("Ligne 3 : la catégorie « %1 » n'existe pas.").arg(cut));
}

void TestImport::heads_data()
{
    QTest::addColumn<QStringList>("heads");
    // One place per field, in the order category, card number, name, locality, ring, region; the
    // value is the column it was found in, from 0, or -1 when there is none.
    QTest::addColumn<QList<int>>("columns");
    QTest::newRow("French with accents")
        << QStringList{"Catégorie", "N° de carte", "Nom", "Localité", "Pigeon", "Région"}
        << QList<int>{0, 1, 2, 3, 4, 5};
    // "LOCALITE" is column 0 and stands fourth in the list, "CATEGORIE" is column 2 and stands
    // first. "BAGUE" is accepted for the ring.
    QTest::newRow("without accents, upper case, other order")
        << QStringList{"LOCALITE", "NOM", "CATEGORIE", "REGION", "BAGUE", "NUMERO"}
        << QList<int>{2, 5, 1, 0, 4, 3};
    // "Propriétaire" is accepted for the name. The heads not recognised take no field, and the
    // fields without a head stay at -1.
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
    // Blanks around, case and accents do not count when a caption is compared.
    QTest::newRow("caption, lower case, no accent") << " sport vieux males " << 6;
    QTest::newRow("index") << "23" << 23;
    // Categories go from 0 to 23; a number past them is refused like an unknown name.
    QTest::newRow("index out of range") << "24" << -1;
    QTest::newRow("unknown") << "POULES NAINES" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestImport::categories()
{
    QFETCH(QString, cell);
    QFETCH(int, index);
    QCOMPARE(importcolumns::categoryOf(cell), index);
}

void TestImport::mappingChecked_data()
{
    // What each column is taken as (-1: ignored), the sheet's heads; the
    // problem told, and the column found for each field.
    QTest::addColumn<QList<int>>("fields");
    // The two lists are the inverse of each other: "fields" goes from column to field, "columns"
    // from field to column. In the first row column 5 holds field 4, so place 4 of the result
    // holds 5.
    QTest::addColumn<QStringList>("heads");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QList<int>>("columns");
    const QStringList heads{"Catégorie", "Nom", "Propriétaire", "Ville", "", "Bague"};
    QTest::newRow("as the heads name them")
        << QList<int>{0, 2, -1, 3, -1, 4} << heads << "" << QList<int>{0, -1, 1, 3, 5, -1};
    // Category and name are enough. The name is taken from column 2 although column 1 is headed
    // "Nom": the choice prevails over the heads.
    QTest::newRow("only the required fields") << QList<int>{0, -1, 2, -1, -1, -1} << heads << ""
                                              << QList<int>{0, -1, 2, -1, -1, -1};
    QTest::newRow("no category") << QList<int>{-1, 2, -1, 3, -1, 4} << heads
                                 << "Il n'y a pas de colonne « Catégorie »." << QList<int>{-1, -1, 1, 3, 5, -1};
    // Each missing field has its own line, so the person sees both at once.
    QTest::newRow("nothing chosen") << QList<int>{-1, -1, -1, -1, -1, -1} << heads
                                    << "Il n'y a pas de colonne « Catégorie ».\n"
                                       "Il n'y a pas de colonne « NOM et Prénom »."
                                    << QList<int>{-1, -1, -1, -1, -1, -1};
    // The problem is told, yet columns() still answers: field 2 stays with column 1, the first
    // that took it.
    QTest::newRow("name taken twice, the first column kept")
        << QList<int>{0, 2, 2, 3, -1, 4} << heads
        << "« NOM et Prénom » est choisi pour plusieurs colonnes : « Nom » et « Propriétaire »."
        << QList<int>{0, -1, 1, 3, 5, -1};
    // A column is named by its head, or by its number counted from 1 when it has none: index 4 is
    // told as "la colonne 5".
    QTest::newRow("three columns, one without head")
        << QList<int>{0, 2, 4, -1, 4, 4} << heads
        << "« Pigeon » est choisi pour plusieurs colonnes : « Propriétaire », la colonne 5 et « Bague »."
        << QList<int>{0, -1, 1, -1, 2, -1};
    // Eight columns for six heads: indexes 6 and 7 have no head to look up and are told as columns
    // 7 and 8.
    QTest::newRow("a column past the heads")
        << QList<int>{0, 2, -1, -1, -1, -1, 3, 3} << heads
        << "« Localité » est choisi pour plusieurs colonnes : la colonne 7 et la colonne 8."
        << QList<int>{0, -1, 1, 6, -1, -1};
}

void TestImport::mappingChecked()
{
    QFETCH(QList<int>, fields);
    QFETCH(QStringList, heads);
    QFETCH(QString, problem);
    QFETCH(QList<int>, columns);
    // As wide as the row's list, which may be more than there are heads.
    ImportMapping mapping(int(fields.size()));
    for (int c = 0; c < fields.size(); ++c)
        mapping.setField(c, fields.at(c));
    QCOMPARE(mapping.problem(heads), problem);
    QCOMPARE(mapping.columns(), columns);
    // What the heads name alone, over as many columns as the sheet has.
    const ImportMapping found = ImportMapping::fromHeads(heads, 8);
    // The sheet may have rows longer than its head: the two extra columns exist in the mapping but
    // are ignored, and do not change what the heads give.
    QCOMPARE(found.columnCount(), 8);
    QCOMPARE(found.columns(), importcolumns::mapHeads(heads));
    QCOMPARE(found.field(7), ImportMapping::kIgnored);
}

void TestImport::importsWithChosenMapping_data()
{
    // A form's export whose "Numéro" is the ring and whose "Remarque" holds
    // the locality: the heads alone take "Numéro" as the card number.
    QTest::addColumn<QList<int>>("fields"); // empty: as the heads name them
    QTest::addColumn<int>("imported");
    QTest::addColumn<QStringList>("written"); // card, name, locality, ring of the row
    QTest::addColumn<QString>("error");
    // Shows why a choice is needed: the ring "BE-77" lands in the card number, and the locality is
    // lost as "Remarque" is no known head.
    QTest::newRow("as the heads name them")
        << QList<int>{} << 1 << QStringList{"BE-77", "Abel", "", ""} << "";
    // The column "Numéro" is now the ring, so there is no card column, and the first entry of an
    // empty category gets card 1.
    QTest::newRow("ring and locality chosen")
        << QList<int>{0, 2, 4, 3} << 1 << QStringList{"1", "Abel", "Spa", "BE-77"} << "";
    QTest::newRow("locality ignored")
        << QList<int>{0, 2, 4, -1} << 1 << QStringList{"1", "Abel", "", "BE-77"} << "";
    // A doubled field stops the whole import before anything is written, rather than picking one
    // of the two columns.
    QTest::newRow("name twice: nothing imported")
        << QList<int>{0, 2, 2, 3} << 0 << QStringList{}
        << "« NOM et Prénom » est choisi pour plusieurs colonnes : « Nom » et « Numéro ».";
}

void TestImport::importsWithChosenMapping()
{
    QFETCH(QList<int>, fields);
    QFETCH(int, imported);
    QFETCH(QStringList, written);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QByteArray sheet = QStringLiteral("Catégorie;Nom;Numéro;Remarque\n3;Abel;BE-77;Spa\n").toUtf8();
    ImportOptions options;
    // With no mapping set in the options, run() goes by the heads.
    if (!fields.isEmpty()) {
        ImportMapping mapping(int(fields.size()));
        for (int c = 0; c < fields.size(); ++c)
            mapping.setField(c, fields.at(c));
        options.mapping = mapping;
    }
    const ImportResult r = EntryImport::run(sheet, dir.path(), options);
    QCOMPARE(r.imported, imported);
    QCOMPARE(r.errors.join('\n'), error);
    const QList<RowCells> written3 = rows(dir.filePath(categoryfile::fileName(3)));
    if (written.isEmpty()) {
        QVERIFY(written3.isEmpty());
        // rows() is also empty for a missing file; this checks that the refused import did not
        // create one.
        QVERIFY(!QFileInfo::exists(dir.filePath(categoryfile::fileName(3))));
        return;
    }
    QCOMPARE(written3.size(), 1);
    // The parentheses around the list are needed: the preprocessor would take the commas inside
    // the braces for those of the macro's arguments.
    QCOMPARE((QStringList{written3.at(0)[Column::Numero], written3.at(0)[Column::Nom],
                          written3.at(0)[Column::Localite], written3.at(0)[Column::Pigeon]}),
             written);
}

void TestImport::ownerSpelling_data()
{
    // The register of 2026 (registerfixture.h): 2025 read as an earlier
    // year, 2027 not. The line's owner, and the spelling written.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("locality");
    QTest::addColumn<QString>("writtenName");
    QTest::addColumn<QString>("writtenLocality");
    // False both when the owner is already spelled as registered and when no owner is found; the
    // text is then kept as typed.
    QTest::addColumn<bool>("changed");
    QTest::newRow("registered spelling") << "Lefèvre Jean" << "Liège" << "Lefèvre Jean" << "Liège" << false;
    QTest::newRow("capitals, no accents: the most frequent spelling")
        << "LEFEVRE JEAN" << "LIEGE" << "Lefèvre Jean" << "Liège" << true;
    QTest::newRow("mixed case, blanks around")
        << "  lefevre JEAN " << " liège" << "Lefèvre Jean" << "Liège" << true;
    // The name and the locality are looked for as a pair: LEFEVRE JEAN of Liège must not lend his
    // locality to this one.
    QTest::newRow("another locality is another owner")
        << "LEFEVRE JEAN" << "LIEGE-ANGLEUR" << "Lefèvre Jean" << "Liege-Angleur" << true;
    // No near matches: one letter more leads to the other registered owner, not to the more common
    // "Lefèvre".
    QTest::newRow("a letter more is another owner")
        << "LEFEBVRE JEAN" << "Liège" << "Lefèbvre Jean" << "Liège" << true;
    QTest::newRow("word order is another owner") << "JEAN LEFEVRE" << "liege" << "Jean Lefèvre" << "Liège" << true;
    QTest::newRow("seen in an earlier year only") << "marchal luc" << "HUY" << "Marchal Luc" << "Huy" << true;
    QTest::newRow("a name that starts another is not it")
        << "MARTIN PAUL" << "SPA" << "Martin Paul" << "Spa" << true;
    // Known in 2027 alone, which the register of 2026 does not read, so the capitals stay.
    QTest::newRow("a later year is not read")
        << "FUTUR EXPOSANT" << "Spa" << "FUTUR EXPOSANT" << "Spa" << false;
    // Without a locality the owner is not certain, so the name is left as typed even though it is
    // registered.
    QTest::newRow("no locality") << "LEFEVRE JEAN" << "" << "LEFEVRE JEAN" << "" << false;
    QTest::newRow("unknown owner") << "Nouveau Venu" << "Spa" << "Nouveau Venu" << "Spa" << false;
}

void TestImport::ownerSpelling()
{
    QFETCH(QString, name);
    QFETCH(QString, locality);
    QFETCH(QString, writtenName);
    QFETCH(QString, writtenLocality);
    QFETCH(bool, changed);
    QTemporaryDir dir;
    QVERIFY(registerfixture::write(dir.path()));
    // Built from the files just written; the folder of 2026 sits beside those of the other years.
    const RegisterSnapshotPtr known = RegisterBuilder().build("2026", dir.filePath("2026"));
    const OwnerSpelling s = OwnerSpelling::of(*known, name, locality);
    QCOMPARE(s.name, writtenName);
    QCOMPARE(s.locality, writtenLocality);
    QCOMPARE(s.changed, changed);
}

void TestImport::importWritesRegisteredSpelling()
{
    QTemporaryDir dir;
    QVERIFY(registerfixture::write(dir.path()));
    // A registered name of the full 28 characters holding "œ": typed with
    // "oe", it is one character too long, but it is that owner.
    const QString coeur = QStringLiteral("Cœurdevey-Vandenbroucke José");
    // Guards the test itself: with a shorter name the "oe" spelling would fit the field, and the
    // case would prove nothing.
    QCOMPARE(coeur.size(), 28);
    QVERIFY(writeAll(dir.filePath("2025/" + categoryfile::fileName(3)),
                     record({"1", coeur, "Spa", "BE-2025-800", "1", "10"})));
    const QString year = dir.filePath("2026");
    const QByteArray sheet = QStringLiteral(
        "Catégorie;Carte;Nom;Localité;Pigeon\n"
        "0;;LEFEVRE jean;LIEGE;BE-9001\n"                        // 2: respelled
        "6;;JEAN LEFEVRE;liege;BE-9002\n"                        // 3: respelled
        "0;;Lefèvre Jean;Liège;BE-9003\n"                        // 4: as registered
        "0;;COEURDEVEY-VANDENBROUCKE JOSE;SPA;BE-9004\n"         // 5: respelled, fits
        "0;;MARCHAL LUC;HUY;be-2026-400\n"                       // 6: ring entered: out
        "0;;Nouveau Venu;Spa;BE-9006\n")                         // 7: unknown, as typed
                                  .toUtf8();
    const ImportResult r = EntryImport::run(sheet, year, ImportOptions{{}, {}, "2026"});
    QCOMPARE(r.imported, 5);
    QCOMPARE(r.skipped.size(), 1);
    QVERIFY2(r.skipped.first().startsWith("Ligne 6 :"), qPrintable(r.skipped.first()));
    // In line order, whatever the category.
    QCOMPARE(r.respelled,
             QStringList({"Ligne 2 : « LEFEVRE jean — LIEGE » écrit « Lefèvre Jean — Liège », comme au registre.",
                          "Ligne 3 : « JEAN LEFEVRE — liege » écrit « Jean Lefèvre — Liège », comme au registre.",
                          "Ligne 5 : « COEURDEVEY-VANDENBROUCKE JOSE — SPA » écrit « " + coeur
                              + " — Spa », comme au registre."}));
    QVERIFY(r.complete() == false);

    QStringList owners;
    for (int category : {0, 6}) {
        const QList<RowCells> all = rows(QDir(year).filePath(categoryfile::fileName(category)));
        // Skips the entries the fixture already has in 2026, five in category 0 and three in
        // category 6; these counts must follow the fixture if it changes.
        for (const RowCells &c : all.mid(category == 0 ? 5 : 3))
            owners << c[Column::Nom] + " — " + c[Column::Localite];
    }
    QCOMPARE(owners, QStringList({"Lefèvre Jean — Liège", "Lefèvre Jean — Liège", coeur + " — Spa",
                                  "Nouveau Venu — Spa", "Jean Lefèvre — Liège"}));
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
