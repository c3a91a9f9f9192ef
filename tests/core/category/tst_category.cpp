// The open category without any window: loading from the path it is given,
// the sort rules, the rows stored, typing, owner copy and paste, the
// ranking page, and noticing that the file changed on disk.

#include "core/category/category.h"
#include "core/data/fiche.h"
#include "core/state/module1.h"
#include "filebytes.h"
#include "records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <utime.h>

namespace {

// Sets a file's modification time back to what it was.
void restoreTime(const QString &path, const QDateTime &when)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// The card numbers of the data rows, blank ones as "".
QStringList cards(const Category &c)
{
    QStringList out;
    for (int r = 1; r < c.rows().Rows(); ++r)
        out << c.rows().TextMatrix(r, Column::Numero);
    return out;
}

} // namespace

class TstCategory : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadsTheFileItIsGiven();
    void sortRules_data();
    void sortRules();
    void storesRowsWithCardNumber();
    void typingWorksOnBytes();
    void ownerCopyAndPaste();
    void rankingPageReadsTheRows();
    void changedOnDisk_data();
    void changedOnDisk();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
};

void TstCategory::init()
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    m_dir = std::make_unique<QTemporaryDir>();
    m_oldCwd = QDir::currentPath();
    Module1::NOMCOPIE.clear();
    Module1::LOCCOPIE.clear();
}

void TstCategory::cleanup()
{
    QDir::setCurrent(m_oldCwd);
    m_dir.reset();
    QLocale::setDefault(QLocale::c());
}

void TstCategory::loadsTheFileItIsGiven()
{
    // A file of the same name in the current folder is not the one loaded.
    const QString year = m_dir->filePath("2026");
    QVERIFY(QDir().mkpath(year));
    QVERIFY(writeAll(m_dir->filePath("fpigeons6"), record("DECOY")));
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString path = QDir(year).filePath("fpigeons6");
    QVERIFY(writeAll(path,
                     record("A1", "NOM", "LIEU", "P", "3", "12,5") + record("B2") + QByteArray(40, 'x')));

    Category c(path);
    QString error;
    QVERIFY(c.load(&error));
    QCOMPARE(c.path(), path);
    QCOMPARE(c.folder(), QFileInfo(year).absoluteFilePath());
    QCOMPARE(cards(c), (QStringList{"A1", "B2", ""}));
    QCOMPARE(c.rows().TextMatrix(1, Column::Points), QString("12,5"));
    QCOMPARE(c.loaded().size, 200);
    QCOMPARE(c.loaded().records, 2);
    QCOMPARE(c.loaded().modified, QFileInfo(path).lastModified());

    // A missing file is created empty; a folder in its place is refused.
    Category fresh(QDir(year).filePath("fpigeons7"));
    QVERIFY(fresh.load(&error));
    QCOMPARE(fresh.rows().Rows(), 2);
    QVERIFY(QFileInfo(QDir(year).filePath("fpigeons7")).isFile());
    QVERIFY(QDir(year).mkdir("fpigeons8"));
    Category folder(QDir(year).filePath("fpigeons8"));
    QVERIFY(!folder.load(&error));
    QVERIFY(!error.isEmpty());
}

void TstCategory::sortRules_data()
{
    QTest::addColumn<QList<QStringList>>("rows"); // card, name, points
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("expected");    // cards after the sort

    const QList<QStringList> mixed = {{"3", "Zoé", "120"}, {"", "Sans carte", "500"},
                                      {"1", "Albert", "145,5"}, {"2", "Marc", ""}};
    // Points: highest first, empty last, nothing dropped or added.
    QTest::newRow("points") << mixed << int(Column::Points) << QStringList{"", "1", "3", "2"};
    // Any other column: ascending, the leading rows whose every cell is
    // blank dropped, one blank row added. A row typed without card number
    // keeps its sorted place, first or not.
    QTest::newRow("card keeps a row without card that comes first")
        << mixed << int(Column::Numero) << QStringList{"", "1", "2", "3", ""};
    QTest::newRow("name keeps a row without card that is not first")
        << mixed << int(Column::Nom) << QStringList{"1", "2", "", "3", ""};
    // The ranking reads each points text as "Menu" stores it: "12.5" typed
    // with the keypad's point is 12,5; a text without a number, or blanks,
    // is 0; an empty cell comes last.
    QTest::newRow("points as stored")
        << QList<QStringList>{{"1", "A", "12.5"}, {"2", "B", "145,5"}, {"3", "C", "abs"},
                              {"4", "D", "120"}, {"5", "E", ""}, {"6", "F", "  "}, {"7", "G", "-3"}}
        << int(Column::Points) << QStringList{"2", "4", "1", "3", "6", "7", "5"};
    // Names in French order: accents, then case, only break ties.
    QTest::newRow("French collation")
        << QList<QStringList>{{"1", "Zoé", ""}, {"2", "Étienne", ""}, {"3", "DUPRÉ", ""},
                              {"4", "Eric", ""}, {"5", "dupré", ""}, {"6", "DUPRE", ""},
                              {"7", "émile", ""}, {"8", "Dupont", ""}, {"9", "12", ""}}
        << int(Column::Nom) << QStringList{"9", "8", "6", "5", "3", "7", "4", "2", "1", ""};
    QTest::newRow("all blank keeps one row, then adds one")
        << QList<QStringList>{{"", "", ""}, {"", "", ""}} << int(Column::Nom) << QStringList{"", ""};
}

void TstCategory::sortRules()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(int, column);
    QFETCH(QStringList, expected);
    Category c(m_dir->filePath("fpigeons0"));
    GridModel &m = c.rows();
    m.setRows(static_cast<int>(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r) {
        m.setTextMatrix(r + 1, Column::Numero, rows[r][0]);
        m.setTextMatrix(r + 1, Column::Nom, rows[r][1]);
        m.setTextMatrix(r + 1, Column::Points, rows[r][2]);
    }
    c.sortBy(column);
    QCOMPARE(cards(c), expected);
}

void TstCategory::storesRowsWithCardNumber()
{
    Category c(m_dir->filePath("fpigeons0"));
    GridModel &m = c.rows();
    m.setRows(5);
    m.setTextMatrix(1, Column::Numero, "A1");
    m.setTextMatrix(2, Column::Nom, "sans carte");
    m.setTextMatrix(3, Column::Numero, "  ");
    m.setTextMatrix(4, Column::Numero, "B2");
    m.setTextMatrix(4, Column::Points, "7,5");
    QCOMPARE(c.entriesToStore(), 2);
    QByteArray records;
    int bad = 0;
    QVERIFY(c.recordsToStore(&records, &bad));
    QCOMPARE(records, record("A1") + record("B2", {}, {}, {}, {}, "7.5"));

    m.setTextMatrix(4, Column::Region, "40000");
    QVERIFY(!c.recordsToStore(&records, &bad));
    QCOMPARE(bad, 4);
}

void TstCategory::typingWorksOnBytes()
{
    Category c(m_dir->filePath("fpigeons0"));
    c.eraseCharacter(1, Column::Nom); // nothing to take off
    QCOMPARE(c.rows().TextMatrix(1, Column::Nom), QString());
    const unsigned char codes[] = {'B', 'e', 'n', 'o', 0xEE /* î */, 't', 0x80 /* € */};
    for (unsigned char code : codes)
        c.typeCharacter(1, Column::Nom, code);
    QCOMPARE(c.rows().TextMatrix(1, Column::Nom), QString("Benoît€"));
    c.eraseCharacter(1, Column::Nom);
    QCOMPARE(c.rows().TextMatrix(1, Column::Nom), QString("Benoît"));
}

void TstCategory::ownerCopyAndPaste()
{
    Category c(m_dir->filePath("fpigeons0"));
    GridModel &m = c.rows();
    m.setRows(5);
    m.setTextMatrix(1, Column::Nom, "DUPRÉ Jean");
    m.setTextMatrix(1, Column::Localite, "Namur");
    m.setTextMatrix(3, Column::Nom, "autre");
    c.copyOwner(1);
    QCOMPARE(Module1::NOMCOPIE, QString("DUPRÉ Jean"));
    c.pasteOwner(2, 3); // not to the last row: no row added
    QCOMPARE(m.Rows(), 5);
    QCOMPARE(m.TextMatrix(3, Column::Nom), QString("DUPRÉ Jean"));
    QCOMPARE(m.TextMatrix(3, Column::Localite), QString("Namur"));
    c.pasteOwner(4, 4); // to the last row: one row added
    QCOMPARE(m.Rows(), 6);
    c.pasteOwner(3, 2); // drawn upwards: nothing
    QCOMPARE(m.Rows(), 6);
}

void TstCategory::rankingPageReadsTheRows()
{
    Category c(m_dir->filePath("fpigeons0"));
    GridModel &m = c.rows();
    m.setRows(4);
    for (int r = 1; r <= 3; ++r) {
        m.setTextMatrix(r, Column::Numero, QString::number(r));
        m.setTextMatrix(r, Column::Nom, QStringLiteral("NOM-%1").arg(r));
    }
    m.setTextMatrix(1, Column::Points, "0");
    m.setTextMatrix(2, Column::Points, "120");
    m.setTextMatrix(3, Column::Points, "145,5");
    c.rank();
    const RankingPage page = c.rankingPage("SPORT JEUNES MALES");
    QCOMPARE(page.entries, 2);
    QCOMPARE(page.lines[5].items[2].text, QString("NOM-3"));
    QCOMPARE(page.lines[6].items[2].text, QString("NOM-2"));
}

void TstCategory::changedOnDisk_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("changed");
    QTest::newRow("untouched") << "none" << false;
    QTest::newRow("written again, same bytes") << "touch" << false;
    QTest::newRow("record added") << "append" << true;
    QTest::newRow("same length and time, other bytes") << "rewrite" << true;
    QTest::newRow("removed") << "remove" << true;
    QTest::newRow("replaced by a folder") << "folder" << true;
}

void TstCategory::changedOnDisk()
{
    QFETCH(QString, change);
    QFETCH(bool, changed);
    const QString path = m_dir->filePath("fpigeons4");
    QVERIFY(writeAll(path, record("A1", "NOM") + record("B2")));
    const QDateTime time = QFileInfo(path).lastModified().addSecs(-60);
    restoreTime(path, time);
    Category c(path);
    QString error;
    QVERIFY(c.load(&error));

    if (change == "touch") {
        QVERIFY(writeAll(path, record("A1", "NOM") + record("B2")));
    } else if (change == "append") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write(record("C3"));
    } else if (change == "rewrite") {
        QVERIFY(writeAll(path, record("A1", "NOX") + record("B2")));
        restoreTime(path, time);
        QCOMPARE(QFileInfo(path).lastModified(), c.loaded().modified);
    } else if (change == "remove") {
        QVERIFY(QFile::remove(path));
    } else if (change == "folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    }
    QCOMPARE(c.changedOnDisk(), changed);
}

QTEST_GUILESS_MAIN(TstCategory)
#include "tst_category.moc"
