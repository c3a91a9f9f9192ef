// One shared fixture for Linux and Windows: the entries of
// fixtures/store/entries.txt typed into category 6, stored with "Menu",
// give exactly the bytes of fixtures/store/fpigeons6, which the Linux
// program stored; those of window-entries.txt give fpigeons-fenetre, which
// scripts/windows-test.sh also gets from the Windows program's own window. The same test runs in the Windows build under Wine, so the
// two programs store the same file for the same entries (accents in the
// Windows code page, the decimal comma, padding and the ranking order).
//
// MERVANDES_WRITE_FIXTURE=1 writes the stored files anew instead of comparing (on
// Linux, after a deliberate change of the file format).

#include "entryfixture.h"
#include "testpath.h"

#include <QFile>
#include <QTextStream>

class TstStoreFixture : public QObject {
    Q_OBJECT
private slots:
    void storedBytesMatchTheSharedFixture_data();
    void storedBytesMatchTheSharedFixture();
};

namespace {

QList<QStringList> fixtureRows(const QString &name)
{
    QFile f(testPath(STORE_FIXTURE) + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> rows;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        rows << QString::fromUtf8(line).split(QLatin1Char('|'));
    }
    return rows;
}

// Where two files first differ, for the failure message.
QString firstDifference(const QByteArray &got, const QByteArray &want)
{
    qsizetype i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return QStringLiteral("%1 bytes stored, %2 expected; first difference at byte %3 (record %4):\n"
                          "stored   %5\nexpected %6")
        .arg(got.size())
        .arg(want.size())
        .arg(i)
        .arg(i / 80 + 1)
        .arg(QString::fromLatin1(got.mid(i / 80 * 80, 80).toHex(' ')),
             QString::fromLatin1(want.mid(i / 80 * 80, 80).toHex(' ')));
}

} // namespace

void TstStoreFixture::storedBytesMatchTheSharedFixture_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("stored");
    QTest::newRow("typed entries") << "entries.txt" << "fpigeons6";
    QTest::newRow("typed on the window") << "window-entries.txt" << "fpigeons-fenetre";
}

void TstStoreFixture::storedBytesMatchTheSharedFixture()
{
    QFETCH(QString, entries);
    QFETCH(QString, stored);
    const QList<QStringList> rows = fixtureRows(entries);
    QVERIFY(rows.size() >= 4);
    EntryFixture fx;
    QPointer<saisie> w = fx.open(6);
    Grid *g = w->current();
    for (const QStringList &cells : rows)
        typeRow(g, cells);
    QVERIFY(w->menuClick());
    QVERIFY(fx.dialogs.messages.isEmpty());
    const QByteArray written = fx.readFile(6);

    const QString expectedPath = testPath(STORE_FIXTURE) + QLatin1Char('/') + stored;
    if (qEnvironmentVariableIntValue("MERVANDES_WRITE_FIXTURE") == 1) {
        QFile out(expectedPath);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(written), written.size());
        QSKIP("fixture written");
    }
    QFile expectedFile(expectedPath);
    QVERIFY2(expectedFile.open(QIODevice::ReadOnly), qPrintable(expectedPath));
    const QByteArray expected = expectedFile.readAll();
    QVERIFY2(written == expected, qPrintable(firstDifference(written, expected)));

    // Opened again and stored without a change: still the same bytes.
    QVERIFY(fx.open(6)->menuClick());
    const QByteArray again = fx.readFile(6);
    QVERIFY2(again == expected, qPrintable(firstDifference(again, expected)));
}

QTEST_MAIN(TstStoreFixture)
#include "tst_storefixture.moc"
