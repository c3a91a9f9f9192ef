/*
 * Reads, checks and writes the show's settings, kept as an INI file in the year folder. read()
 * takes the file's bytes, lets QSettings parse the file or a UTF-8 copy of it, and passes numbers,
 * amounts and categories through the parse functions; a refused value becomes a French message and
 * the other values are still read. write() goes the other way: toIni() composes the bytes in a
 * temporary folder, and they are stored under a lock. Amounts are whole cents, and a number of 0
 * counts as not set, so it is not written.
 */
#include "core/year/showsettings.h"

#include "core/data/categorylock.h"
#include "core/data/categorynames.h"
#include "core/data/sidefile.h"
#include "core/text/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QString kFileName = QStringLiteral("exposition.ini");
const QString kSubject = QStringLiteral("Les réglages de l'exposition"); // in the messages

// A value as typed: QSettings reads an unquoted comma as a list separator,
// which a text or an amount typed by hand may hold.
QString textOf(const QVariant &value, const QString &separator)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(separator).trimmed();
    return value.toString().trimmed();
}

bool parseWhole(const QString &text, int low, int high, int *value)
{
    // Six digits at most, so toInt() cannot overflow. Signs and decimals are refused, leading
    // zeros are accepted, and *value is written only on success.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    if (!digits.match(text).hasMatch())
        return false;
    const int n = text.toInt();
    if (n < low || n > high)
        return false;
    *value = n;
    return true;
}

} // namespace

// Gives zero to two lines: the name, then place and dates. The dash appears only between two
// texts, so a place without dates stands alone.
QStringList ShowSettings::headingLines() const
{
    QStringList lines;
    if (!name.isEmpty())
        lines << name;
    QStringList second;
    if (!place.isEmpty())
        second << place;
    if (!dates.isEmpty())
        second << dates;
    if (!second.isEmpty())
        lines << second.join(QStringLiteral(" \u2014 "));
    return lines;
}

QString ShowSettings::shortHeading() const
{
    return name;
}

// The first judge in list order wins, and no judge gives an empty text. parseJudges() refuses a
// category given twice, but read() does not compare judges, so for a file edited by hand the order
// decides.
QString ShowSettings::judgeOf(int category) const
{
    for (const ShowJudge &judge : judges) {
        if (judge.categories.contains(category))
            return judge.name;
    }
    return QString();
}

int ShowSettings::seasonOf(const QString &year) const
{
    // A year that is not a number gives 0 here.
    return season > 0 ? season : year.toInt();
}

namespace showsettings {

QString filePath(const QString &yearFolder)
{
    return QDir(yearFolder).filePath(kFileName);
}

// Accepts one to seven digits, then optionally a comma or point with one or two decimals, and a
// euro sign at the end. There is no sign in the form, so the result is never negative. *cents is
// written only on success.
bool parseAmount(const QString &typed, qint64 *cents)
{
    QString text = typed.trimmed();
    if (text.endsWith(QStringLiteral("\u20ac")))
        text = text.chopped(1).trimmed();
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,7})(?:[.,]([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    // Filled on the right, because one decimal means tens of cents: "1,5 €" gives "1" and "5", the
    // "5" becomes "50", and the amount is 150 cents. Without decimals it becomes "00".
    QString decimals = m.captured(2);
    while (decimals.size() < 2)
        decimals += QLatin1Char('0');
    *cents = m.captured(1).toLongLong() * 100 + decimals.toLongLong();
    return true;
}

// Unlike parseAmount(), takes an empty field as 0. key serves only to name the amount in the
// message.
bool parseAmountField(const QString &key, const QString &text, qint64 *cents, QString *error)
{
    if (text.trimmed().isEmpty()) {
        *cents = 0;
        return true;
    }
    if (parseAmount(text, cents))
        return true;
    *error = QStringLiteral("Le montant « %1 » de %2 n'est pas un montant en euros "
                            "(par exemple 1,50).")
                 .arg(text, key);
    return false;
}

namespace {

// A whole number of low to high as typed in a field, 0 when left empty;
// otherwise false with message (whose %1 is the text as typed).
bool parseWholeField(const QString &text, int low, int high, int *value, const QString &message,
                     QString *error)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = 0;
        return true;
    }
    if (parseWhole(t, low, high, value))
        return true;
    *error = message.arg(text);
    return false;
}

} // namespace

bool parsePercent(const QString &text, int *percent, QString *error)
{
    return parseWholeField(text, 0, 100, percent,
                           QStringLiteral("La part primée « %1 » n'est pas un pourcentage entier de 0 à 100."),
                           error);
}

bool parseBestCount(const QString &text, int *count, QString *error)
{
    return parseWholeField(
        text, 0, 999, count,
        QStringLiteral("Le nombre de meilleurs pigeons « %1 » n'est pas un nombre entier de 0 à 999."), error);
}

// An empty field gives 0, below the range, and seasonOf() then falls back on the year. A typed 0
// is refused.
bool parseSeason(const QString &text, int *season, QString *error)
{
    return parseWholeField(
        text, 1900, 2999, season,
        QStringLiteral("La saison « %1 » n'est pas une année de quatre chiffres (par exemple 2026)."), error);
}

// Any run of blanks, commas and semicolons separates two numbers: "3, 1;3" gives 1 and 3, sorted
// and without the repeat. An empty text gives an empty list and succeeds; on failure *categories
// is left as it was.
bool parseCategories(const QString &text, QList<int> *categories, QString *error)
{
    QList<int> found;
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        int index = -1;
        if (!parseWhole(part, 0, categories::kCount - 1, &index)) {
            *error = QStringLiteral("« %1 » n'est pas un numéro de catégorie (de 0 à %2).")
                         .arg(part)
                         .arg(categories::kCount - 1);
            return false;
        }
        if (!found.contains(index))
            found << index;
    }
    std::sort(found.begin(), found.end());
    *categories = found;
    return true;
}

bool parseJudges(const QList<JudgeLine> &lines, QList<ShowJudge> *judges, QString *error)
{
    QList<ShowJudge> found;
    for (qsizetype line = 0; line < lines.size(); ++line) {
        const QString judge = lines.at(line).name.trimmed();
        const QString &cats = lines.at(line).categories;
        // A blank row is passed over but still counts, so the row number in a message matches the
        // list as given.
        if (judge.isEmpty() && cats.trimmed().isEmpty())
            continue;
        ShowJudge j;
        j.name = judge;
        if (judge.isEmpty()) {
            *error = QStringLiteral("Le juge de la ligne %1 n'a pas de nom.").arg(line + 1);
            return false;
        }
        // parseCategories() leaves its own message in *error, and the judge's name is then put
        // before it.
        if (!parseCategories(cats, &j.categories, error)) {
            *error = QStringLiteral("%1 : %2").arg(judge, *error);
            return false;
        }
        // Compared with the rows accepted so far, and added only afterwards. Two rows with the
        // same judge's name also clash if they share a category; a judge without categories
        // passes.
        for (const ShowJudge &other : found) {
            for (int c : j.categories) {
                if (other.categories.contains(c)) {
                    *error = QStringLiteral("La catégorie %1 (%2) est donnée à deux juges : %3 et %4.")
                                 .arg(c)
                                 .arg(categories::name(c), other.name, judge);
                    return false;
                }
            }
        }
        found << j;
    }
    *judges = found;
    return true;
}

// The sign is taken off first, as -50 / 100 is 0 and would lose it: -50 gives "-0,50", and 5 gives
// "0,05".
QString formatAmount(qint64 cents)
{
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 a = cents < 0 ? -cents : cents;
    return sign + QString::number(a / 100) + QLatin1Char(',')
        + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// A missing file and one that cannot be opened both give empty bytes; read() is the one that
// reports the difference.
QByteArray storedBytes(const QString &yearFolder)
{
    QFile file(filePath(yearFolder));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// problems and stored may be null. Messages are added to those already in problems, while stored
// is emptied first.
ShowSettings read(const QString &yearFolder, QStringList *problems, QByteArray *stored)
{
    if (stored)
        stored->clear();
    ShowSettings s;
    QStringList found;
    const QString path = filePath(yearFolder);
    // Each return goes through here, so that the messages found up to that point reach the caller.
    const auto done = [&] {
        if (problems)
            *problems << found;
        return s;
    };
    // A year without the file is no problem: the settings keep their starting values.
    if (!QFileInfo::exists(path))
        return done();
    QByteArray bytes;
    QString unread;
    if (!sidefile::read(path, kSubject, &bytes, &unread)) {
        found << unread;
        return done();
    }
    // The bytes as they are on disk, before any conversion to UTF-8.
    if (stored)
        *stored = bytes;
    // A file saved by hand in Windows-1252 (an older Notepad) is read as
    // such: QSettings reads UTF-8 alone, so it reads a UTF-8 copy.
    QTemporaryDir copyFolder;
    QString readPath = path;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works only when its result is turned into a QString, so the type must be spelled
    // out: with auto nothing would be decoded and hasError() would have nothing to tell.
    [[maybe_unused]] const QString checked = utf8(bytes);
    if (utf8.hasError() && copyFolder.isValid()) {
        readPath = copyFolder.filePath(kFileName);
        QFile copy(readPath);
        const QByteArray converted = cp1252::decode(bytes.constData(), bytes.size()).toUtf8();
        // flush() is tested too, since write() may only fill the file's buffer. If the copy fails,
        // the original is read rather than a partial copy.
        if (!copy.open(QIODevice::WriteOnly) || copy.write(converted) != converted.size() || !copy.flush())
            readPath = path;
        copy.close();
    }
    QSettings ini(readPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        found << QStringLiteral("Les réglages de l'exposition « %1 » ne sont pas un fichier INI lisible.")
                     .arg(QDir::toNativeSeparators(path));
        return done();
    }
    const auto text = [&](const char *key) {
        return textOf(ini.value(QLatin1String(key)), QStringLiteral(", "));
    };
    // For values with a strict form: an unquoted 1,50 arrives as "1" and "50" and must become
    // "1,50" again. Joined with a comma and a space, it would be refused as an amount.
    const auto raw = [&](const char *key) { return textOf(ini.value(QLatin1String(key)), QStringLiteral(",")); };
    s.name = text("exposition/nom");
    s.place = text("exposition/lieu");
    s.dates = text("exposition/dates");
    s.club = text("exposition/club");
    QString error;
    // A refused value leaves its field untouched, so the field keeps its starting value. The same
    // error text serves for each check, as it is copied into found at once.
    if (!parseSeason(raw("exposition/saison"), &s.season, &error))
        found << error;
    if (!parseAmountField(QStringLiteral("l'engagement"), raw("tarifs/engagement"), &s.entryFeeCents, &error))
        found << error;
    if (!parseAmountField(QStringLiteral("catalogue"), raw("tarifs/catalogue"), &s.catalogueCents, &error))
        found << error;
    if (!parsePercent(raw("palmares/primes"), &s.prizePercent, &error))
        found << error;
    if (!parseBestCount(raw("palmares/meilleurs"), &s.bestCount, &error))
        found << error;
    // The array's size as the file says it, but no further than the judges
    // it holds: a size typed by hand (2147483647) is no reason to look up
    // that many.
    int held = 0;
    ini.beginGroup(QStringLiteral("juges"));
    // QSettings keeps an array as groups numbered from 1. The highest number is taken, not how
    // many there are: with groups 1 and 3, held is 3, and the gap reads as a judge without a name.
    for (const QString &group : ini.childGroups()) {
        bool number = false;
        const int index = group.toInt(&number);
        if (number && index > held)
            held = index;
    }
    // The group must be closed first, or the array would be looked up inside itself, under
    // juges/juges.
    ini.endGroup();
    const int judges = std::min(ini.beginReadArray(QStringLiteral("juges")), held);
    for (int i = 0; i < judges; ++i) {
        // Indexes count from 0 but the groups in the file from 1, so i = 0 reads juges/1; the
        // message below gives the file's number.
        ini.setArrayIndex(i);
        ShowJudge judge;
        judge.name = textOf(ini.value(QStringLiteral("nom")), QStringLiteral(", "));
        if (!parseCategories(textOf(ini.value(QStringLiteral("categories")), QStringLiteral(",")),
                             &judge.categories, &error)) {
            found << QStringLiteral("Juge %1 : %2").arg(i + 1).arg(error);
        }
        // A judge without a name is left out. One whose categories were refused stays, with an
        // empty category list.
        if (!judge.name.isEmpty())
            s.judges << judge;
    }
    ini.endArray();
    if (!found.isEmpty()) {
        for (QString &line : found)
            line = QStringLiteral("exposition.ini : ") + line;
    }
    return done();
}

// Empty bytes mean failure, which is how write() recognises it.
QByteArray toIni(const ShowSettings &s)
{
    // QSettings writes the file as every station reads it; it is made in a
    // folder of its own, then stored whole into the year folder.
    QTemporaryDir dir;
    if (!dir.isValid())
        return QByteArray();
    const QString path = dir.filePath(kFileName);
    {
        // The inner block destroys the QSettings object before the file is read back.
        QSettings ini(path, QSettings::IniFormat);
        const auto put = [&](const char *key, const QString &value) {
            if (!value.isEmpty())
                ini.setValue(QLatin1String(key), value);
        };
        put("exposition/nom", s.name);
        put("exposition/lieu", s.place);
        put("exposition/dates", s.dates);
        put("exposition/club", s.club);
        // Values of 0 are left out here and below: a missing key reads as an empty text, which the
        // parse functions turn into 0 again.
        if (s.season > 0)
            put("exposition/saison", QString::number(s.season));
        // The amount holds a comma, so QSettings puts it in quotes and it reads back as one text.
        if (s.entryFeeCents > 0)
            put("tarifs/engagement", formatAmount(s.entryFeeCents));
        if (s.catalogueCents > 0)
            put("tarifs/catalogue", formatAmount(s.catalogueCents));
        if (s.prizePercent > 0)
            put("palmares/primes", QString::number(s.prizePercent));
        if (s.bestCount > 0)
            put("palmares/meilleurs", QString::number(s.bestCount));
        if (!s.judges.isEmpty()) {
            ini.beginWriteArray(QStringLiteral("juges"), int(s.judges.size()));
            for (qsizetype i = 0; i < s.judges.size(); ++i) {
                ini.setArrayIndex(int(i));
                ini.setValue(QStringLiteral("nom"), s.judges.at(i).name);
                QStringList indexes;
                for (int c : s.judges.at(i).categories)
                    indexes << QString::number(c);
                // Separated by blanks, which need no quotes and which parseCategories() splits on.
                ini.setValue(QStringLiteral("categories"), indexes.join(QLatin1Char(' ')));
            }
            ini.endArray();
        }
        // Writes the file now, so that status() can tell whether writing failed.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return QByteArray();
    }
    // Settings all cleared: QSettings makes no file for no key.
    QFile file(path);
    // A line feed stands for settings with nothing set, because empty bytes would be taken for a
    // failure and the cleared settings could not be saved.
    if (!file.exists())
        return QByteArrayLiteral("\n");
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    return bytes.isEmpty() ? QByteArrayLiteral("\n") : bytes;
}

bool write(const QString &yearFolder, const ShowSettings &settings, QString *error)
{
    // Composed before the lock is asked for, so a failure here leaves the year folder untouched.
    const QByteArray bytes = toIni(settings);
    if (bytes.isEmpty()) {
        *error = QStringLiteral("Les réglages de l'exposition n'ont pas pu être composés.");
        return false;
    }
    const QString path = filePath(yearFolder);
    CategoryLock lock;
    // store() runs only if the lock was obtained, and the lock object lives until it has returned.
    // *error comes from whichever step failed.
    return sidefile::lock(lock, path, kSubject, error) && sidefile::store(path, bytes, kSubject, error);
}

// Problems in the file are not reported here: with a season that is refused or a file that cannot
// be read, the result is the year itself.
int seasonFor(const QString &year, const QString &yearFolder)
{
    return read(yearFolder).seasonOf(year);
}

} // namespace showsettings
