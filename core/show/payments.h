#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The exhibitors' payments of a year, kept in "paiements.csv" in the year
// folder: UTF-8 with a byte order mark, fields separated by ';' and quoted
// as RFC 4180 says, lines ended by CR LF, one head line
//
//   Date;Exposant;Localité;Montant;Moyen
//   14/11/2026;Lefèvre Jean;Liège;9,50;espèces
//
// the date as dd/mm/yyyy, the exhibitor as typed (matched to the year's
// entries by the register's owner key, so that any spelling of one owner
// is that owner), the amount in euros with a decimal comma (a point is
// read too), the means of payment free text. Stored as the categories are:
// under the lock "paiements.csv.verrou", the file as it was kept in
// "sauvegardes", the new text written in one step.
struct Payment {
    QDate date;
    QString name;
    QString locality;
    qint64 cents = 0;
    QString means;

    bool operator==(const Payment &) const = default;
};

namespace payments {

// "paiements.csv" in yearFolder.
QString filePath(const QString &yearFolder);

// The payments of yearFolder; a missing file is none. Lines that cannot be
// read are left out and named in French in *problems (with their line).
QList<Payment> read(const QString &yearFolder, QStringList *problems = nullptr);

// The file's bytes for a list of payments, and back.
QByteArray toCsv(const QList<Payment> &list);
QList<Payment> fromCsv(const QByteArray &bytes, QStringList *problems = nullptr);

// Stores the whole list into yearFolder's file; false with a French
// message (the file as it was).
bool write(const QString &yearFolder, const QList<Payment> &list, QString *error);

// Adds one payment, or removes the first equal to it, as one store made on
// the file as it is now (another station's payments kept). False with a
// French message, nothing changed.
bool add(const QString &yearFolder, const Payment &payment, QString *error);
bool remove(const QString &yearFolder, const Payment &payment, QString *error);

} // namespace payments
