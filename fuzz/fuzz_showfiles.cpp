// The show's files of a year folder over arbitrary bytes: "exposition.ini"
// (the show's settings) and "paiements.csv" (the payments).
//
// Settings: the bytes stored as the year's file and read; what was read,
// written as the program writes it and read again, gives the same settings
// with no value refused, and writing those again gives the same bytes.
// Payments: the bytes read; what was read, written and read again, gives
// the same payments with no line refused, and the same bytes once more.
// Each value read is one the program could have written: amounts and
// percents in range, categories 0 to 23 ascending, dates valid, texts
// without blanks around them or line breaks in the payments.

#include "fuzzcheck.h"

#include "core/data/categorynames.h"
#include "core/show/payments.h"
#include "core/year/showsettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

QString settingsShown(const ShowSettings &s)
{
    QStringList parts{s.name, s.place, s.dates, s.club, QString::number(s.season),
                      QString::number(s.entryFeeCents), QString::number(s.catalogueCents),
                      QString::number(s.prizePercent), QString::number(s.bestCount)};
    for (const ShowJudge &j : s.judges) {
        QStringList c;
        for (int i : j.categories)
            c << QString::number(i);
        parts << j.name + QLatin1Char(':') + c.join(QLatin1Char(' '));
    }
    return parts.join(QLatin1Char('|'));
}

bool sameSettings(const ShowSettings &a, const ShowSettings &b)
{
    return settingsShown(a) == settingsShown(b) && a.judges.size() == b.judges.size();
}

// The settings of `bytes` stored as a year folder's file.
ShowSettings readSettings(const QByteArray &bytes, QStringList *problems)
{
    QTemporaryDir year;
    FUZZ_CHECK(year.isValid());
    QFile file(showsettings::filePath(year.path()));
    FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    return showsettings::read(year.path(), problems);
}

void checkTrimmed(const QString &text)
{
    FUZZ_CHECK_TEXT(text == text.trimmed(), text, text.trimmed());
}

void checkSettings(const QByteArray &bytes)
{
    QStringList problems;
    const ShowSettings first = readSettings(bytes, &problems);
    for (const QString &text : {first.name, first.place, first.dates, first.club})
        checkTrimmed(text);
    FUZZ_CHECK(first.season == 0 || (first.season >= 1900 && first.season <= 2999));
    FUZZ_CHECK(first.entryFeeCents >= 0 && first.catalogueCents >= 0);
    FUZZ_CHECK(first.prizePercent >= 0 && first.prizePercent <= 100);
    FUZZ_CHECK(first.bestCount >= 0 && first.bestCount <= 999);
    for (const ShowJudge &judge : first.judges) {
        FUZZ_CHECK(!judge.name.isEmpty());
        checkTrimmed(judge.name);
        for (qsizetype i = 0; i < judge.categories.size(); ++i) {
            FUZZ_CHECK(judge.categories.at(i) >= 0 && judge.categories.at(i) < categories::kCount);
            FUZZ_CHECK(i == 0 || judge.categories.at(i - 1) < judge.categories.at(i));
        }
    }

    const QByteArray written = showsettings::toIni(first);
    FUZZ_CHECK(!written.isEmpty());
    QStringList again;
    const ShowSettings second = readSettings(written, &again);
    FUZZ_CHECK_TEXT(again.isEmpty(), again.join(QLatin1Char('\n')), QString::fromUtf8(written));
    FUZZ_CHECK_TEXT(sameSettings(first, second), settingsShown(first), settingsShown(second));
    FUZZ_CHECK_TEXT(showsettings::toIni(second) == written, QString::fromUtf8(written),
                    QString::fromUtf8(showsettings::toIni(second)));
}

void checkPayments(const QByteArray &bytes)
{
    QStringList problems;
    const QList<Payment> first = payments::fromCsv(bytes, &problems);
    for (const Payment &p : first) {
        FUZZ_CHECK(p.date.isValid());
        FUZZ_CHECK(!p.name.isEmpty());
        FUZZ_CHECK(p.cents >= 0);
        for (const QString &text : {p.name, p.locality, p.means}) {
            checkTrimmed(text);
            FUZZ_CHECK(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')));
        }
    }
    const QByteArray written = payments::toCsv(first);
    QStringList again;
    const QList<Payment> second = payments::fromCsv(written, &again);
    FUZZ_CHECK_TEXT(again.isEmpty(), again.join(QLatin1Char('\n')), QString::fromUtf8(written));
    FUZZ_CHECK_TEXT(second == first, QString::fromUtf8(written), QString::fromUtf8(payments::toCsv(second)));
    FUZZ_CHECK(payments::toCsv(second) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkSettings(bytes);
    checkPayments(bytes);
    return 0;
}
