#pragma once

#include "core/show/accounts.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// "Comptes…": the exhibitors of the working year with their due, paid and
// balance (core/show/accounts.h); the payments of the one chosen, a payment
// added for them or one removed, each stored at once into paiements.csv as
// one step (the exhibitor is the one chosen in the list, spelled as the
// year's entries spell them); "Écrire les comptes et les reçus" writes
// comptes-ANNÉE.csv and comptes-ANNÉE.pdf and opens the PDF. A search field
// chooses the exhibitor as a name or locality is typed (case and accents
// aside). Removing a
// payment asks first, keeping it by default.
class AccountsDialog : public QDialog {
    Q_OBJECT

public:
    AccountsDialog(const QString &year, const QString &yearFolder, QWidget *parent = nullptr);

    QLineEdit *search = nullptr; // chooses the first exhibitor whose name or locality holds the text
    QTableWidget *exhibitors = nullptr;
    QListWidget *paymentList = nullptr;
    QDateEdit *date = nullptr;
    QLineEdit *amount = nullptr;
    QLineEdit *means = nullptr;
    QPushButton *addPayment = nullptr;
    QPushButton *removePayment = nullptr;
    QPushButton *writeDocuments = nullptr;

private:
    void reload();
    void showPayments();
    void add();
    void removeChosen();
    void write();
    const ExhibitorAccount *chosen() const;

    QString m_year;
    QString m_yearFolder;
    Accounts m_accounts;
};
