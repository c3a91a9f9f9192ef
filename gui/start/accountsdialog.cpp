/*
 * Shows the accounts of a year's exhibitors in a dialog, records and removes their payments, and
 * has the accounts and receipts written out as documents. The table rows follow the order of
 * m_accounts.exhibitors, so the current row number is the index by which chosen() finds the
 * account and the other methods work on it. A payment is stored or removed through the payments
 * functions and the accounts are then read afresh, so totals are not adjusted in the widgets.
 * Messages, questions and the opening of a document go through Dialogs::instance().
 */
#include "gui/start/accountsdialog.h"

#include "core/category/question.h"
#include "core/show/showquestions.h"
#include "core/show/accountsdocuments.h"
#include "gui/dialogs/dialogs.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The flags leave out editing, so a cell can be selected but not typed into. The item is made
// without an owner; the table takes it over in setItem.
QTableWidgetItem *cellItem(const QString &text, bool number = false)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// One line of the payment list, such as "05/03/2024 — ... € — espèces" for 5 March 2024. When the
// means is empty, its dash is left out too.
QString paymentText(const Payment &p)
{
    QString text = p.date.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" — ")
        + showsettings::formatAmount(p.cents) + QStringLiteral(" €");
    if (!p.means.isEmpty())
        text += QStringLiteral(" — ") + p.means;
    return text;
}

} // namespace

// Builds the widgets, wires them, then fills them with a first reload. The wiring gives a path by
// keyboard: type a name, Enter goes to the amount, Enter again adds the payment.
AccountsDialog::AccountsDialog(const QString &year, const QString &yearFolder, QWidget *parent)
    : QDialog(parent), m_year(year), m_yearFolder(yearFolder)
{
    setObjectName(QStringLiteral("comptes"));
    setWindowTitle(showquestions::accountsTitle(year));
    setAccessibleName(showquestions::accountsTitle(year));

    search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("chercher"));
    search->setAccessibleName(QStringLiteral("Chercher un exposant par son nom ou sa localité"));
    search->setPlaceholderText(QStringLiteral("nom ou localité"));
    // textEdited reports the user's typing but not text set by the program. When nothing matches,
    // the index is negative and the row chosen before stays chosen.
    connect(search, &QLineEdit::textEdited, this, [this](const QString &text) {
        const qsizetype i = accounts::find(m_accounts, text);
        if (i < 0)
            return;
        exhibitors->setCurrentCell(int(i), 0);
        exhibitors->scrollToItem(exhibitors->item(int(i), 0));
    });
    // Enter in the search goes on to the amount.
    connect(search, &QLineEdit::returnPressed, this, [this] { amount->setFocus(); });

    // The six columns, their labels and the six setItem calls in reload() must stay in the same
    // order.
    exhibitors = new QTableWidget(0, 6, this);
    exhibitors->setObjectName(QStringLiteral("exposants"));
    exhibitors->setAccessibleName(QStringLiteral("Exposants : dû, payé et solde"));
    exhibitors->setHorizontalHeaderLabels({QStringLiteral("Exposant"), QStringLiteral("Localité"),
                                           QStringLiteral("Pigeons"), QStringLiteral("Dû"),
                                           QStringLiteral("Payé"), QStringLiteral("Solde")});
    exhibitors->setSelectionBehavior(QAbstractItemView::SelectRows);
    exhibitors->setSelectionMode(QAbstractItemView::SingleSelection);
    exhibitors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    exhibitors->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Moving to another exhibitor refills the payment list. The signal's row and column are not
    // needed, since showPayments() asks chosen().
    connect(exhibitors, &QTableWidget::currentCellChanged, this, [this] { showPayments(); });

    paymentList = new QListWidget(this);
    paymentList->setObjectName(QStringLiteral("paiements"));
    paymentList->setAccessibleName(QStringLiteral("Paiements de l'exposant choisi"));

    date = new QDateEdit(QDate::currentDate(), this);
    date->setObjectName(QStringLiteral("date"));
    date->setAccessibleName(QStringLiteral("Date du paiement"));
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date->setCalendarPopup(true);
    amount = new QLineEdit(this);
    amount->setObjectName(QStringLiteral("montant"));
    amount->setAccessibleName(QStringLiteral("Montant du paiement, en euros"));
    amount->setPlaceholderText(QStringLiteral("9,50"));
    means = new QLineEdit(QStringLiteral("espèces"), this);
    means->setObjectName(QStringLiteral("moyen"));
    means->setAccessibleName(QStringLiteral("Moyen de paiement"));

    addPayment = new QPushButton(QStringLiteral("&Ajouter le paiement"), this);
    addPayment->setObjectName(QStringLiteral("ajouter"));
    addPayment->setAccessibleName(QStringLiteral("Ajouter le paiement à l'exposant choisi"));
    // In a dialog, Enter in a line edit also presses an auto-default button. With this off here
    // and on the other buttons, Enter in the search or the amount does just what its returnPressed
    // connection says.
    addPayment->setAutoDefault(false);
    removePayment = new QPushButton(QStringLiteral("&Retirer le paiement"), this);
    removePayment->setObjectName(QStringLiteral("retirer"));
    removePayment->setAccessibleName(QStringLiteral("Retirer le paiement choisi"));
    removePayment->setAutoDefault(false);
    writeDocuments = new QPushButton(QStringLiteral("&Écrire les comptes et les reçus"), this);
    writeDocuments->setObjectName(QStringLiteral("ecrire"));
    writeDocuments->setAccessibleName(QStringLiteral("Écrire les comptes et les reçus"));
    writeDocuments->setAutoDefault(false);
    connect(addPayment, &QPushButton::clicked, this, &AccountsDialog::add);
    connect(amount, &QLineEdit::returnPressed, this, &AccountsDialog::add);
    connect(removePayment, &QPushButton::clicked, this, &AccountsDialog::removeChosen);
    connect(writeDocuments, &QPushButton::clicked, this, &AccountsDialog::write);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(QStringLiteral("Fermer"));
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    auto *searchLabel = new QLabel(QStringLiteral("&Chercher :"), this);
    searchLabel->setBuddy(search);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search);
    layout->addLayout(searchRow);
    auto *listLabel = new QLabel(QStringLiteral("E&xposants :"), this);
    listLabel->setBuddy(exhibitors);
    layout->addWidget(listLabel);
    // The stretches 3 and 1 share the spare height: of 400 extra pixels, about 300 go to the
    // exhibitors and 100 to the payments.
    layout->addWidget(exhibitors, 3);
    auto *paidLabel = new QLabel(QStringLiteral("&Paiements de l'exposant :"), this);
    paidLabel->setBuddy(paymentList);
    layout->addWidget(paidLabel);
    layout->addWidget(paymentList, 1);
    auto *form = new QFormLayout;
    // The buddy makes the label's & letter a shortcut that moves the focus to the field.
    const auto row = [&](const QString &label, QWidget *w) {
        auto *l = new QLabel(label, this);
        l->setBuddy(w);
        form->addRow(l, w);
    };
    row(QStringLiteral("&Date :"), date);
    row(QStringLiteral("&Montant (€) :"), amount);
    row(QStringLiteral("Mo&yen :"), means);
    layout->addLayout(form);
    auto *actions = new QHBoxLayout;
    actions->addWidget(addPayment);
    actions->addWidget(removePayment);
    actions->addStretch();
    actions->addWidget(writeDocuments);
    layout->addLayout(actions);
    layout->addWidget(buttons);
    resize(720, 560);

    // Must come after all widgets are made: it fills the table, and the change of current cell
    // runs showPayments(), which uses paymentList.
    reload();
    if (!m_accounts.problems.isEmpty()) {
        // The dialog is not on screen yet during its construction, so the message belongs to the
        // parent window.
        Dialogs::instance().message(parent, m_accounts.problems.join(QLatin1Char('\n')), showquestions::accountsTitle(year),
                                    QMessageBox::Warning);
    }
}

// The account of the current row, or nullptr when no row is current (row -1) or the row lies
// outside the list. The pointer leads into m_accounts and must not be used after a reload(), which
// replaces that list.
const ExhibitorAccount *AccountsDialog::chosen() const
{
    const int row = exhibitors->currentRow();
    return row >= 0 && row < m_accounts.exhibitors.size() ? &m_accounts.exhibitors.at(row) : nullptr;
}

// Reads the accounts again and rebuilds the table, keeping the same exhibitor chosen even when its
// row has moved.
void AccountsDialog::reload()
{
    // The key is copied before m_accounts is replaced, because chosen() points into the old list.
    const QString key = chosen() ? chosen()->key : QString();
    m_accounts = accounts::read(m_year, m_yearFolder);
    exhibitors->setRowCount(0);
    // Starts at the first row, or -1 for an empty list. If the chosen exhibitor was in row 4 and
    // its key now turns up in row 6, keep becomes 6; if the key is gone, row 0 is chosen.
    int keep = m_accounts.exhibitors.isEmpty() ? -1 : 0;
    for (qsizetype i = 0; i < m_accounts.exhibitors.size(); ++i) {
        const ExhibitorAccount &e = m_accounts.exhibitors.at(i);
        const int row = exhibitors->rowCount();
        exhibitors->insertRow(row);
        exhibitors->setItem(row, 0, cellItem(e.name));
        exhibitors->setItem(row, 1, cellItem(e.locality));
        exhibitors->setItem(row, 2, cellItem(QString::number(e.pigeons), true));
        exhibitors->setItem(row, 3, cellItem(showsettings::formatAmount(e.dueCents), true));
        exhibitors->setItem(row, 4, cellItem(showsettings::formatAmount(e.paidCents), true));
        exhibitors->setItem(row, 5, cellItem(showsettings::formatAmount(e.balanceCents()), true));
        if (e.key == key)
            keep = row;
    }
    if (keep >= 0)
        exhibitors->setCurrentCell(keep, 0);
    // Called directly as well, since an empty table sets no current cell and the signal alone
    // could not be relied on to refresh the payments.
    showPayments();
}

// List rows follow the order of e->payments, which lets removeChosen() use the row as an index.
void AccountsDialog::showPayments()
{
    paymentList->clear();
    const ExhibitorAccount *e = chosen();
    if (!e)
        return;
    for (const Payment &p : e->payments)
        paymentList->addItem(paymentText(p));
    // The last payment of the list is chosen at first, so one just added at the end can be taken
    // back at once.
    if (paymentList->count() > 0)
        paymentList->setCurrentRow(paymentList->count() - 1);
}

// Nothing is stored until an exhibitor is chosen and the amount is understood. On any failure the
// typed amount stays in its field to be corrected or tried again.
void AccountsDialog::add()
{
    const ExhibitorAccount *e = chosen();
    if (!e) {
        Dialogs::instance().message(this, QStringLiteral("Choisissez d'abord l'exposant dans la liste."),
                                    showquestions::accountsTitle(m_year), QMessageBox::Warning);
        return;
    }
    Payment p;
    p.date = date->date();
    // The payment carries the exhibitor's name and locality, not the account's key.
    p.name = e->name;
    p.locality = e->locality;
    p.means = means->text().trimmed();
    QString error;
    if (!showquestions::paymentAmount(amount->text(), &p.cents, &error)) {
        Dialogs::instance().message(this, error, showquestions::accountsTitle(m_year), QMessageBox::Warning);
        amount->setFocus();
        return;
    }
    if (!payments::add(m_yearFolder, p, &error)) {
        Dialogs::instance().message(this, error, showquestions::accountsTitle(m_year), QMessageBox::Critical);
        return;
    }
    // Just the amount is emptied; date and means stay for the next payment.
    amount->clear();
    reload();
}

// Does nothing without a chosen payment, and asks before removing. Any answer other than
// RemovePayment leaves the payment in place.
void AccountsDialog::removeChosen()
{
    const ExhibitorAccount *e = chosen();
    const int row = paymentList->currentRow();
    if (!e || row < 0 || row >= e->payments.size())
        return;
    // A copy, so that the question and the removal work on the same payment whatever happens to
    // the list.
    const Payment p = e->payments.at(row);
    if (Dialogs::instance().ask(this, showquestions::removePayment(m_year, p, e->name))
        != Question::Answer::RemovePayment)
        return;
    QString error;
    if (!payments::remove(m_yearFolder, p, &error)) {
        Dialogs::instance().message(this, error, showquestions::accountsTitle(m_year), QMessageBox::Critical);
        // The accounts are read again after a failure too, so that the dialog shows what is stored
        // now rather than the list the removal started from.
        reload();
        return;
    }
    reload();
}

// Errors are told but do not end the method: documents that were written in spite of them are
// still looked through for a PDF to open.
void AccountsDialog::write()
{
    const AccountsResult result = AccountsDocuments::write(m_year, m_yearFolder);
    if (!result.errors.isEmpty()) {
        Dialogs::instance().message(this, result.errors.join(QLatin1Char('\n')), showquestions::accountsTitle(m_year),
                                    QMessageBox::Warning);
    }
    QString pdf;
    // With several PDFs in the result, the last one listed is opened.
    for (const QString &path : result.written) {
        if (path.endsWith(QStringLiteral(".pdf")))
            pdf = path;
    }
    if (pdf.isEmpty())
        return;
    // A document that opens is its own confirmation; the message naming the folder appears when it
    // could not be opened.
    if (!Dialogs::instance().openDocument(pdf)) {
        Dialogs::instance().message(this,
                                    QStringLiteral("Les comptes de l'année %1 ont été écrits.\nDossier :\n%2")
                                        .arg(m_year, result.folder),
                                    showquestions::accountsTitle(m_year), QMessageBox::Information);
    }
}
