#pragma once

#include "core/show/accounts.h"
#include "core/show/cataloguelayout.h"

#include <QList>
#include <QString>
#include <QStringList>

// The exhibitors' accounts as two files, each written in one step (the
// previous one stays until the new one is complete):
//   comptes-<year>.csv  Exposant;Localité;Pigeons;Dû;Payé;Solde, one line per
//                       exhibitor (accounts::csv)
//   comptes-<year>.pdf  the list with its totals, the unpaid balances and the
//                       payments naming no exhibitor, then one receipt per
//                       exhibitor from a new page: the show, the exhibitor,
//                       the pigeons by category, the due, the payments, the
//                       balance
// in the year folder's "exposition", or another folder. Both the dialog
// "Comptes…" and "mervandes --comptes" call AccountsDocuments::write.
struct AccountsResult {
    QString folder;       // native separators
    QStringList written;  // paths written (native separators)
    QStringList errors;   // French: what could not be done
    QStringList problems; // French: lines not read, payments naming no exhibitor
    int exhibitors = 0;

    bool complete() const { return errors.isEmpty() && written.size() == 2; }
};

namespace show {

// The PDF's sections: the list first, then each receipt.
QList<CatalogueSection> accountSections(const Accounts &accounts);

} // namespace show

class AccountsDocuments {
public:
    static AccountsResult write(const QString &year, const QString &yearFolder,
                                const QString &outFolder = QString());
    // "comptes-<year>.<extension>".
    static QString fileName(const QString &year, const QString &extension);
};
