// Reading a spreadsheet of entries: its encoding, its separator, RFC 4180
// quoting, and its columns and categories found by their heads and names.

#include "core/import/importcolumns.h"
#include "core/import/spreadsheettext.h"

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
    void heads_data();
    void heads();
    void categories_data();
    void categories();
};

void TestImport::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    const QByteArray utf8 = QStringLiteral("Nom;Localité\nLefèvre Œuvre;Liège\n").toUtf8();
    QTest::newRow("UTF-8") << utf8 << "UTF-8";
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + utf8 << "UTF-8";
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
    QTest::newRow("tab") << "a\tb;x\tc\n1\t2;y\t3" << "\t" << QStringList{"1", "2;y", "3"};
    QTest::newRow("quoted separator and quotes")
        << "nom;lieu\n\"Dupont; \"\"Jo\"\" Éric\";Namur\n" << ";"
        << QStringList{"Dupont; \"Jo\" Éric", "Namur"};
    QTest::newRow("comma file, quoted comma") << "nom,lieu\n\"Dupont, Éric\",Namur" << ","
                                              << QStringList{"Dupont, Éric", "Namur"};
    QTest::newRow("separator in a quoted head is not counted")
        << "\"a;b;c\",d\n1,2" << "," << QStringList{"1", "2"};
    QTest::newRow("line break inside quotes") << "a;b\n\"un\r\ndeux\";x\n" << ";"
                                              << QStringList{"un\ndeux", "x"};
    QTest::newRow("empty fields kept") << "a;b;c\n;;3\n" << ";" << QStringList{"", "", "3"};
    QTest::newRow("single column") << "nom\nDupont\n" << ";" << QStringList{"Dupont"};
}

void TestImport::separatorsAndQuoting()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, second);
    const QChar sep = spreadsheet::detectSeparator(text);
    QCOMPARE(QString(sep), separator);
    const QList<SpreadsheetRecord> records = spreadsheet::parse(text, sep);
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
    QTest::addColumn<QList<int>>("columns");
    QTest::newRow("French with accents")
        << QStringList{"Catégorie", "N° de carte", "Nom", "Localité", "Pigeon", "Région"}
        << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("without accents, upper case, other order")
        << QStringList{"LOCALITE", "NOM", "CATEGORIE", "REGION", "BAGUE", "NUMERO"}
        << QList<int>{2, 5, 1, 0, 4, 3};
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
    QTest::newRow("index") << "23" << 23;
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

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
