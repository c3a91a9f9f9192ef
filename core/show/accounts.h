#pragma once

#include "core/show/payments.h"
#include "core/year/showsettings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The exhibitors' accounts of a year: for each exhibitor (the register's
// owner key: one exhibitor however spelled), the pigeons entered (records
// with a card number, all categories), the due (pigeons × the entry fee,
// plus the catalogue once), the payments and the balance (due − paid;
// below 0: paid too much).
struct ExhibitorAccount {
    QString key;      // ownerkey::key
    QString name;     // as first met (category order, then file order)
    QString locality;
    int pigeons = 0;
    QList<QPair<QString, int>> byCategory; // category name, pigeons; category order
    qint64 dueCents = 0;
    qint64 paidCents = 0;
    QList<Payment> payments; // the file's order

    qint64 balanceCents() const { return dueCents - paidCents; }
};

struct Accounts {
    QString year;
    ShowSettings show;
    QList<ExhibitorAccount> exhibitors; // by name and locality (French collation)
    QList<Payment> unmatched;            // payments naming no exhibitor of the year
    QStringList problems;                // French: files or lines that could not be read, unmatched payments
    qint64 dueCents = 0;
    qint64 paidCents = 0; // matched payments only
};

namespace accounts {

// The accounts from the year folder's category files, exposition.ini and
// paiements.csv.
Accounts read(const QString &year, const QString &yearFolder);

// The same from entries already read: the pigeons of each exhibitor, given
// as (name, locality, category name) per pigeon in category order.
struct Pigeon {
    QString name;
    QString locality;
    QString category;
};
Accounts compute(const QString &year, const ShowSettings &show, const QList<Pigeon> &pigeons,
                 const QList<Payment> &payments);

// The first exhibitor (an index into accounts.exhibitors) whose name or
// locality holds text, case and accents aside; -1 when none does or text
// is blank.
qsizetype find(const Accounts &accounts, const QString &text);

// The accounts as a spreadsheet: UTF-8 with a byte order mark, ';', CR LF,
// heads Exposant;Localité;Pigeons;Dû;Payé;Solde, amounts as «9,50».
QByteArray csv(const Accounts &accounts);

} // namespace accounts
