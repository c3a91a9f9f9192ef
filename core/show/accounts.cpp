/*
 * Works out what each exhibitor of a year owes and has paid, finds one by text and writes them all
 * as CSV. read gathers the pigeons, the show's settings and the payments from the year folder and
 * hands them to compute, which opens no file itself. compute groups the pigeons by owner key, then
 * adds the fees, then matches the payments, and sorts last. What could not be read does not stop
 * the work: it is told in problems beside the figures.
 */
#include "core/show/accounts.h"

#include "core/data/categorynames.h"
#include "core/data/recordview.h"
#include "core/data/yearfiles.h"
#include "core/palmares/palmarescsv.h"
#include "core/register/ownerkey.h"
#include "core/rows/sortkey.h"

#include <QCollator>
#include <QDir>
#include <QHash>

#include <algorithm>

namespace accounts {

Accounts compute(const QString &year, const ShowSettings &show, const QList<Pigeon> &pigeons,
                 const QList<Payment> &payments)
{
    Accounts out;
    out.year = year;
    out.show = show;
    // Holds positions in out.exhibitors, not pointers, since appending an exhibitor can move the
    // others in memory. The positions hold good until the sort at the end.
    QHash<QString, qsizetype> byKey;
    for (const Pigeon &p : pigeons) {
        const QString key = ownerkey::key(p.name, p.locality);
        auto it = byKey.constFind(key);
        qsizetype at;
        if (it == byKey.cend()) {
            at = out.exhibitors.size();
            ExhibitorAccount account;
            account.key = key;
            account.name = p.name;
            account.locality = p.locality;
            out.exhibitors << account;
            byKey.insert(key, at);
        } else {
            at = *it;
        }
        ExhibitorAccount &a = out.exhibitors[at];
        ++a.pigeons;
        // The category is compared with the last one counted, so an exhibitor's pigeons must come
        // grouped by category: A, A, B gives A 2 and B 1, while A, B, A would give A twice.
        if (!a.byCategory.isEmpty() && a.byCategory.last().first == p.category)
            ++a.byCategory.last().second;
        else
            a.byCategory.append({p.category, 1});
    }
    for (ExhibitorAccount &a : out.exhibitors) {
        // The catalogue is charged once per exhibitor, whatever the number of pigeons: 3 pigeons
        // at 250 cents and a catalogue at 400 make 3 × 250 + 400 = 1150 cents.
        a.dueCents = a.pigeons * show.entryFeeCents + show.catalogueCents;
        out.dueCents += a.dueCents;
    }
    for (const Payment &p : payments) {
        // The payment goes through the same key as the pigeons, so the two need not be spelled
        // alike. Without a match it is kept in unmatched and reported, and stays out of both paid
        // totals.
        auto it = byKey.constFind(ownerkey::key(p.name, p.locality));
        if (it == byKey.cend()) {
            out.unmatched << p;
            // The five texts are replaced in a single arg call, so a name that itself holds "%1"
            // is printed as it is and not filled in by a later text.
            out.problems << QStringLiteral("Le paiement du %1 de %2 € au nom de « %3 »%4 ne correspond à "
                                           "aucun exposant de l'année %5.")
                                .arg(p.date.toString(QStringLiteral("dd/MM/yyyy")),
                                     showsettings::formatAmount(p.cents), p.name,
                                     p.locality.isEmpty() ? QString()
                                                          : QStringLiteral(" (%1)").arg(p.locality),
                                     year);
            continue;
        }
        ExhibitorAccount &a = out.exhibitors[*it];
        a.payments << p;
        a.paidCents += p.cents;
        out.paidCents += p.cents;
    }
    const QCollator &collator = frenchCollator();
    // Sorting has to wait until the payments are matched, because it makes the positions in byKey
    // stale. Exhibitors that compare equal on both fields keep the order in which they were first
    // met.
    std::stable_sort(out.exhibitors.begin(), out.exhibitors.end(),
                     [&collator](const ExhibitorAccount &a, const ExhibitorAccount &b) {
                         const int c = collator.compare(a.name, b.name);
                         return c != 0 ? c < 0 : collator.compare(a.locality, b.locality) < 0;
                     });
    return out;
}

Accounts read(const QString &year, const QString &yearFolder)
{
    // The pigeons are the entries the palmarès publishes: the records with
    // a card number, category by category in file order.
    const YearFiles files(yearFolder);
    QStringList problems;
    QList<Pigeon> pigeons;
    for (const YearFiles::State &state : files.list()) {
        if (!state.exists())
            continue; // never opened in that year
        QByteArray bytes;
        QString error;
        if (files.read(state.category, &bytes, &error) != YearFiles::Outcome::Read) {
            // Its entries are missing from the fees due: told as such.
            problems << QStringLiteral("%1 : le fichier « %2 » n'a pas pu être lu (%3) ; ses engagements ne "
                                       "sont pas comptés.")
                            .arg(categories::name(state.category), QDir::toNativeSeparators(state.path), error);
            continue;
        }
        const QString category = categories::name(state.category);
        for (qsizetype r = 0, count = RecordView::count(bytes); r < count; ++r) {
            const RecordView record = RecordView::at(bytes, r);
            // A record without a card number is left out here, so it costs no fee and does not by
            // itself create an account.
            if (!record.text(Column::Numero).isEmpty())
                pigeons << Pigeon{record.text(Column::Nom), record.text(Column::Localite), category};
        }
    }
    const ShowSettings show = showsettings::read(yearFolder, &problems);
    const QList<Payment> paid = payments::read(yearFolder, &problems);
    Accounts out = compute(year, show, pigeons, paid);
    // Problems met while reading come first, then the unmatched payments found by compute.
    out.problems = problems + out.problems;
    return out;
}

qsizetype find(const Accounts &accounts, const QString &text)
{
    const QString wanted = ownerkey::fold(text.trimmed());
    // An empty text is contained in any string, so without this test a blank search would return
    // the first exhibitor.
    if (wanted.isEmpty())
        return -1;
    for (qsizetype i = 0; i < accounts.exhibitors.size(); ++i) {
        const ExhibitorAccount &e = accounts.exhibitors.at(i);
        if (ownerkey::fold(e.name).contains(wanted) || ownerkey::fold(e.locality).contains(wanted))
            return i;
    }
    return -1;
}

QByteArray csv(const Accounts &a)
{
    // The leading U+FEFF becomes the UTF-8 byte order mark in toUtf8, by which spreadsheets
    // recognise the encoding and show the accents properly.
    QString text = QStringLiteral("\uFEFFExposant;Localité;Pigeons;Dû;Payé;Solde\r\n");
    for (const ExhibitorAccount &e : a.exhibitors) {
        // Name and locality are free text and go through csvTextField; the amounts can be written
        // bare because their decimal comma does not clash with the ';' separator.
        text += palmares::csvTextField(e.name) + QLatin1Char(';') + palmares::csvTextField(e.locality)
            + QLatin1Char(';') + QString::number(e.pigeons) + QLatin1Char(';')
            + showsettings::formatAmount(e.dueCents) + QLatin1Char(';')
            + showsettings::formatAmount(e.paidCents) + QLatin1Char(';')
            + showsettings::formatAmount(e.balanceCents()) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

} // namespace accounts
