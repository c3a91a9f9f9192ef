// One shared fixture for Linux and Windows: the entries of
// fixtures/store/entries.txt typed into category 6, stored with "Menu",
// give exactly the bytes of fixtures/store/fpigeons6, which the Linux
// program stored. The same test runs in the Windows build under Wine, so the
// two programs store the same file for the same entries (accents in the
// Windows code page, the decimal comma, padding and the ranking order).
//
// MERVANDES_WRITE_FIXTURE=1 writes fpigeons6 anew instead of comparing (on
// Linux, after a deliberate change of the file format).

#include "entryfixture.h"

#include <QFile>
#include <QTextStream>

class TstStoreFixture : public QObject {
    Q_OBJECT
private slots:
    void storedBytesMatchTheSharedFixture();
};

namespace {

QList<QStringList> fixtureRows()
{
    QFile f(QStringLiteral(STORE_FIXTURE "/entries.txt"));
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

void TstStoreFixture::storedBytesMatchTheSharedFixture()
{
    const QList<QStringList> rows = fixtureRows();
    QCOMPARE(rows.size(), 6);
    EntryFixture fx;
    QPointer<saisie> w = fx.open(6);
    Grid *g = w->current();
    for (const QStringList &cells : rows)
        typeRow(g, cells);
    QVERIFY(w->menuClick());
    QVERIFY(fx.dialogs.messages.isEmpty());
    const QByteArray stored = fx.readFile(6);

    const QString expectedPath = QStringLiteral(STORE_FIXTURE "/fpigeons6");
    if (qEnvironmentVariableIntValue("MERVANDES_WRITE_FIXTURE") == 1) {
        QFile out(expectedPath);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(stored), stored.size());
        QSKIP("fixtures/store/fpigeons6 written");
    }
    QFile expectedFile(expectedPath);
    QVERIFY2(expectedFile.open(QIODevice::ReadOnly), qPrintable(expectedPath));
    const QByteArray expected = expectedFile.readAll();
    QVERIFY2(stored == expected, qPrintable(firstDifference(stored, expected)));

    // Opened again and stored without a change: still the same bytes.
    QVERIFY(fx.open(6)->menuClick());
    const QByteArray again = fx.readFile(6);
    QVERIFY2(again == expected, qPrintable(firstDifference(again, expected)));
}

QTEST_MAIN(TstStoreFixture)
#include "tst_storefixture.moc"
