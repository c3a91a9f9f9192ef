/*
 * Keeps a year's payments in one CSV file, converting between Payment values and bytes and storing
 * the result under a lock. Reading for display takes no lock here and returns the lines it
 * understands, reporting the others. A change by add or remove takes the lock first, reads the
 * file as it stands, alters the list and stores it whole, and it gives up if even one line cannot
 * be read. Functions that store need a valid error pointer.
 */
#include "core/show/payments.h"

#include "core/data/categorylock.h"
#include "core/data/sidefile.h"
#include "core/import/spreadsheettext.h"
#include "core/palmares/palmarescsv.h"
#include "core/year/showsettings.h"

#include <QDir>

namespace {

const QString kFileName = QStringLiteral("paiements.csv");
// The column order is shared by toCsv, which writes the fields in it, and fromCsv, which reads
// them by position; the three must change together.
const QString kHead = QStringLiteral("Date;Exposant;Localité;Montant;Moyen");
const QString kSubject = QStringLiteral("Les paiements");

bool lockFile(CategoryLock &lock, const QString &path, QString *error)
{
    return sidefile::lock(lock, path, kSubject, error);
}

bool store(const QString &path, const QList<Payment> &list, QString *error)
{
    return sidefile::store(path, payments::toCsv(list), kSubject, error);
}

// Reads the file while its lock is held; false when it cannot be read.
bool readLocked(const QString &path, QList<Payment> *list, QString *error)
{
    QByteArray bytes;
    if (!sidefile::read(path, kSubject, &bytes, error))
        return false;
    // The list is filled with the readable lines even when this returns false, so callers must not
    // store it then.
    QStringList problems;
    *list = payments::fromCsv(bytes, &problems);
    if (!problems.isEmpty()) {
        // Storing would drop the lines that cannot be read.
        *error = problems.join(QLatin1Char('\n'))
            + QStringLiteral("\nLes paiements ne sont pas enregistrés tant que ces lignes ne sont pas "
                             "corrigées dans « %1 ».")
                  .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace

namespace payments {

QString filePath(const QString &yearFolder)
{
    return QDir(yearFolder).filePath(kFileName);
}

// The texts go through csvTextField, so that a ';' typed in a name does not shift the columns
// after it.
QByteArray toCsv(const QList<Payment> &list)
{
    QString text = QStringLiteral("\uFEFF") + kHead + QStringLiteral("\r\n");
    for (const Payment &p : list) {
        text += p.date.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(';')
            + palmares::csvTextField(p.name) + QLatin1Char(';') + palmares::csvTextField(p.locality)
            + QLatin1Char(';') + showsettings::formatAmount(p.cents) + QLatin1Char(';')
            + palmares::csvTextField(p.means) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QList<Payment> fromCsv(const QByteArray &bytes, QStringList *problems)
{
    QList<Payment> list;
    const QString text = spreadsheet::decode(bytes);
    const QList<SpreadsheetRecord> records = spreadsheet::parse(text, QLatin1Char(';'));
    // Without a problems list a refused line is dropped silently, which is why readLocked passes
    // one before anything is stored.
    const auto refuse = [&](int line, const QString &why) {
        if (problems)
            *problems << QStringLiteral("paiements.csv, ligne %1 : %2").arg(line).arg(why);
    };
    for (qsizetype i = 0; i < records.size(); ++i) {
        const SpreadsheetRecord &r = records.at(i);
        // Only the first record can be the head. A file without one loses nothing, as its first
        // record is then read as a payment.
        if (i == 0 && r.fields.value(0).trimmed().compare(QStringLiteral("Date"), Qt::CaseInsensitive) == 0)
            continue;
        if (!r.problem.isEmpty()) {
            refuse(r.line, r.problem);
            continue;
        }
        // Four fields are enough: the means of payment may be absent and is then empty.
        if (r.fields.size() < 4) {
            refuse(r.line, QStringLiteral("il manque des colonnes (Date;Exposant;Localité;Montant;Moyen)."));
            continue;
        }
        Payment p;
        p.date = QDate::fromString(r.fields.at(0).trimmed(), QStringLiteral("dd/MM/yyyy"));
        // The day comes before the month here as well: 5/3/2026 is 5 March. The last form tried is
        // 2026-03-05.
        if (!p.date.isValid())
            p.date = QDate::fromString(r.fields.at(0).trimmed(), QStringLiteral("d/M/yyyy"));
        if (!p.date.isValid())
            p.date = QDate::fromString(r.fields.at(0).trimmed(), Qt::ISODate);
        if (!p.date.isValid()) {
            refuse(r.line, QStringLiteral("la date « %1 » n'est pas une date (jj/mm/aaaa).").arg(r.fields.at(0)));
            continue;
        }
        // A text the file's writer guarded against formulas keeps its "'".
        const auto text_ = [](const QString &field) {
            // The apostrophe goes only when =, +, - or @ follows it: '-5 becomes -5, while 'abc
            // stays as it is.
            const QString t = field.trimmed();
            return t.size() > 1 && t.front() == QLatin1Char('\'') && QStringView(u"=+-@").contains(t.at(1))
                ? t.mid(1)
                : t;
        };
        p.name = text_(r.fields.at(1));
        p.locality = text_(r.fields.at(2));
        if (p.name.isEmpty()) {
            refuse(r.line, QStringLiteral("l'exposant n'est pas nommé."));
            continue;
        }
        if (!showsettings::parseAmount(r.fields.at(3), &p.cents)) {
            refuse(r.line, QStringLiteral("le montant « %1 » n'est pas un montant en euros.").arg(r.fields.at(3)));
            continue;
        }
        p.means = text_(r.fields.value(4));
        list << p;
    }
    return list;
}

// An unreadable file gives an empty list, just as a file without payments does; only problems
// tells them apart.
QList<Payment> read(const QString &yearFolder, QStringList *problems)
{
    QByteArray bytes;
    QString error;
    if (!sidefile::read(filePath(yearFolder), kSubject, &bytes, &error)) {
        if (problems)
            *problems << error;
        return {};
    }
    return fromCsv(bytes, problems);
}

// Replaces the file without reading it first, so the list must hold every payment to be kept. To
// change a single payment use add or remove, which start from the file's current content.
bool write(const QString &yearFolder, const QList<Payment> &list, QString *error)
{
    const QString path = filePath(yearFolder);
    CategoryLock lock;
    return lockFile(lock, path, error) && store(path, list, error);
}

bool add(const QString &yearFolder, const Payment &payment, QString *error)
{
    const QString path = filePath(yearFolder);
    CategoryLock lock;
    QList<Payment> list;
    // The order matters: reading before the lock is held would let another station store in
    // between, and its payment would be lost by the store below.
    if (!lockFile(lock, path, error) || !readLocked(path, &list, error))
        return false;
    list << payment;
    return store(path, list, error);
}

bool remove(const QString &yearFolder, const Payment &payment, QString *error)
{
    const QString path = filePath(yearFolder);
    CategoryLock lock;
    QList<Payment> list;
    if (!lockFile(lock, path, error) || !readLocked(path, &list, error))
        return false;
    // All five fields must be equal, as fromCsv gives them: a name with spaces around it is not
    // found, because the texts read are trimmed. Of two identical payments only the first goes.
    const qsizetype at = list.indexOf(payment);
    if (at < 0) {
        *error = QStringLiteral("Ce paiement n'est plus dans le fichier des paiements : un autre poste "
                                "l'a peut-être déjà retiré.");
        return false;
    }
    list.removeAt(at);
    return store(path, list, error);
}

} // namespace payments
