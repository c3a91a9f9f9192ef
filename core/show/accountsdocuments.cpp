/*
 * Lays out a year's accounts as printable sections and writes them to disk as a CSV and a PDF.
 * AccountsDocuments::write checks the year folder, reads the accounts once and fills both files
 * from that same reading, so their figures agree. accountSections builds the PDF's content: the
 * overall list first, then a receipt per exhibitor, on columns fixed in millimetres. Failures are
 * collected in the result's errors, and a failure of one file does not keep the other from being
 * tried.
 */
#include "core/show/accountsdocuments.h"

#include "core/data/categoryfile.h"
#include "core/data/durablewrite.h"
#include "core/show/showdocuments.h"
#include "core/show/showpdf.h"
#include "core/year/yearfolder.h"

#include <QDir>
#include <QIODevice>

#include <cstdlib>

namespace {

constexpr int kAccountSize = 10;

// Each cell is a position in millimetres from the left and the text that starts there.
void accountLine(QList<PageLine> &lines, const QList<std::pair<double, QString>> &cells, int size = kAccountSize)
{
    lines.append(positionedLine(cells, size));
}

QString euros(qint64 cents)
{
    return showsettings::formatAmount(cents) + QStringLiteral(" €");
}

// An amount right-aligned to end near endMm.
std::pair<double, QString> amountAt(double endMm, qint64 cents)
{
    const QString text = euros(cents);
    // The width is the number of characters times one character's width, which supposes a
    // fixed-pitch font: "9,50 €" has 6 characters and starts 6 widths before endMm. The width is
    // taken at kAccountSize, so a line given another size would no longer end at endMm.
    return {endMm - text.size() * characterWidthMm(kAccountSize), text};
}

void appendAccountHeading(QList<PageLine> &lines, const Accounts &a)
{
    for (const QString &line : a.show.headingLines())
        accountLine(lines, {{0, line}});
    if (!a.show.club.isEmpty())
        accountLine(lines, {{0, a.show.club}});
}

// The words carry the sign of the balance, so the receipt can print the amount without a minus:
// −500 cents reads "Payé en trop" with 5,00 €.
QString balanceWord(qint64 balance)
{
    if (balance > 0)
        return QStringLiteral("Reste à payer");
    if (balance < 0)
        return QStringLiteral("Payé en trop");
    return QStringLiteral("Soldé");
}

} // namespace

namespace show {

QList<CatalogueSection> accountSections(const Accounts &a)
{
    QList<CatalogueSection> sections;
    CatalogueSection list;
    list.category = -1;
    // The lines are filled through this reference and the section is appended to sections, as a
    // copy, once it is complete. Lines added after that append would not be printed.
    QList<PageLine> &lines = list.lines;
    appendPageTitle(lines, QStringLiteral("COMPTES DES EXPOSANTS ") + a.year);
    lines.append(emptyPageLine(kAccountSize));
    appendAccountHeading(lines, a);
    accountLine(lines, {{0, QStringLiteral("Engagement : %1 par pigeon ; catalogue : %2 par exposant.")
                                .arg(euros(a.show.entryFeeCents), euros(a.show.catalogueCents))}});
    lines.append(emptyPageLine(kAccountSize));
    // The heads are placed by their left edge while the amounts below end at 140, 164 and 188 mm,
    // so moving a column means changing both.
    accountLine(lines, {{0, QStringLiteral("Exposant")}, {62, QStringLiteral("Localité")},
                       {107, QStringLiteral("Pig.")}, {124, QStringLiteral("Dû")},
                       {148, QStringLiteral("Payé")}, {170, QStringLiteral("Solde")}});
    lines.append(emptyPageLine(kAccountSize));
    for (const ExhibitorAccount &e : a.exhibitors) {
        // Name and locality are cut to 28 and 20 characters, as an account line does not wrap and
        // a longer text would run into the next column.
        accountLine(lines, {{0, e.name.left(28)}, {62, e.locality.left(20)},
                           {107, QString::number(e.pigeons)}, amountAt(140, e.dueCents),
                           amountAt(164, e.paidCents), amountAt(188, e.balanceCents())});
    }
    lines.append(emptyPageLine(kAccountSize));
    // The balance here is the sum of all balances, so money paid in excess by one exhibitor lowers
    // it.
    accountLine(lines, {{0, QStringLiteral("Totaux (%1 exposants)").arg(a.exhibitors.size())},
                       amountAt(140, a.dueCents), amountAt(164, a.paidCents),
                       amountAt(188, a.dueCents - a.paidCents)});

    lines.append(emptyPageLine(kAccountSize));
    accountLine(lines, {{0, QStringLiteral("Soldes impayés")}});
    int unpaid = 0;
    qint64 unpaidTotal = 0;
    for (const ExhibitorAccount &e : a.exhibitors) {
        // Settled and overpaid accounts are skipped, so this total can exceed the balance in the
        // totals line: balances of 10 € and −4 € give 6 € there and 10 € here.
        if (e.balanceCents() <= 0)
            continue;
        ++unpaid;
        unpaidTotal += e.balanceCents();
        accountLine(lines, {{0, e.name.left(28)}, {62, e.locality.left(20)}, amountAt(188, e.balanceCents())});
    }
    if (unpaid == 0)
        accountLine(lines, {{0, QStringLiteral("Aucun : tous les exposants ont payé.")}});
    else
        accountLine(lines, {{0, QStringLiteral("%1 exposant(s) doivent encore").arg(unpaid)},
                           amountAt(188, unpaidTotal)});
    // These payments are in none of the totals above, so they are listed apart, and the block is
    // left out when there are none.
    if (!a.unmatched.isEmpty()) {
        lines.append(emptyPageLine(kAccountSize));
        accountLine(lines, {{0, QStringLiteral("Paiements sans exposant de l'année (non comptés)")}});
        for (const Payment &p : a.unmatched) {
            accountLine(lines, {{0, p.date.toString(QStringLiteral("dd/MM/yyyy"))}, {24, p.name.left(28)},
                               {88, p.locality.left(20)}, amountAt(188, p.cents)});
        }
    }
    sections.append(list);

    // Receipts follow the order of the list, and an exhibitor whose balance is zero gets one too.
    for (const ExhibitorAccount &e : a.exhibitors) {
        CatalogueSection receipt;
        receipt.category = -1;
        QList<PageLine> &r = receipt.lines;
        appendPageTitle(r, QStringLiteral("REÇU"));
        r.append(emptyPageLine(kAccountSize));
        // The show's heading, its name standing in for the year's when set.
        if (a.show.name.isEmpty())
            accountLine(r, {{0, QStringLiteral("EXPOSITION ") + a.year}});
        appendAccountHeading(r, a);
        r.append(emptyPageLine(kAccountSize));
        accountLine(r, {{0, QStringLiteral("Exposant : ") + e.name}});
        if (!e.locality.isEmpty())
            accountLine(r, {{0, QStringLiteral("Localité : ") + e.locality}});
        r.append(emptyPageLine(kAccountSize));
        accountLine(r, {{0, QStringLiteral("Pigeons engagés")}});
        // compute raises a category's count and the exhibitor's total together for each pigeon, so
        // these lines add up to the total printed below them.
        for (const auto &[category, count] : e.byCategory)
            accountLine(r, {{5, category}, {110, QString::number(count)}});
        accountLine(r, {{5, QStringLiteral("Total")}, {110, QString::number(e.pigeons)}});
        r.append(emptyPageLine(kAccountSize));
        // This line and the catalogue repeat the two terms of the due as compute adds them: 3 ×
        // 2,50 € = 7,50 €, plus 4,00 € for the catalogue, gives the 11,50 € printed as "Dû". A
        // change to the fee rule must be made in both places.
        accountLine(r, {{0, QStringLiteral("Engagements : %1 × %2").arg(e.pigeons).arg(euros(a.show.entryFeeCents))},
                       amountAt(150, e.pigeons * a.show.entryFeeCents)});
        accountLine(r, {{0, QStringLiteral("Catalogue")}, amountAt(150, a.show.catalogueCents)});
        accountLine(r, {{0, QStringLiteral("Dû")}, amountAt(150, e.dueCents)});
        r.append(emptyPageLine(kAccountSize));
        accountLine(r, {{0, QStringLiteral("Paiements")}});
        if (e.payments.isEmpty())
            accountLine(r, {{5, QStringLiteral("aucun")}});
        for (const Payment &p : e.payments) {
            accountLine(r, {{5, p.date.toString(QStringLiteral("dd/MM/yyyy"))}, {30, p.means.left(30)},
                           amountAt(150, p.cents)});
        }
        accountLine(r, {{0, QStringLiteral("Payé")}, amountAt(150, e.paidCents)});
        r.append(emptyPageLine(kAccountSize));
        // std::abs goes with balanceWord, which already says in which direction the money is owed.
        accountLine(r, {{0, balanceWord(e.balanceCents())}, amountAt(150, std::abs(e.balanceCents()))});
        sections.append(receipt);
    }
    return sections;
}

} // namespace show

QString AccountsDocuments::fileName(const QString &year, const QString &extension)
{
    // The year passes through fileNameSafe because it becomes part of a file name; 2024 with "pdf"
    // gives comptes-2024.pdf.
    return QStringLiteral("comptes-%1.%2").arg(categoryfile::fileNameSafe(year), extension);
}

AccountsResult AccountsDocuments::write(const QString &year, const QString &yearFolder, const QString &outFolder)
{
    AccountsResult result;
    // An empty answer means that the folder was found; otherwise the text is the message to show
    // and nothing is read or written.
    if (const QString missing = missingYearFolder(year, yearFolder); !missing.isEmpty()) {
        result.errors << missing;
        return result;
    }
    const QString folder = ShowDocuments::outputFolder(yearFolder, outFolder);
    result.folder = QDir::toNativeSeparators(QDir(folder).absolutePath());
    const Accounts accounts = accounts::read(year, yearFolder);
    // Copied before the test for an empty list, so that when nothing is written the caller can
    // still see, for instance, that a category file could not be read.
    result.problems = accounts.problems;
    result.exhibitors = int(accounts.exhibitors.size());
    // Tested before the output folder is made, so a year without entries leaves no empty folder
    // behind.
    if (accounts.exhibitors.isEmpty()) {
        result.errors << QStringLiteral("Aucun engagement avec un numéro de carte n'a été trouvé pour "
                                        "l'année %1 : rien n'a été écrit.")
                             .arg(year);
        return result;
    }
    if (const QString refused = categoryfile::makeDocumentFolder(folder); !refused.isEmpty()) {
        result.errors << refused;
        return result;
    }
    const QDir dir(folder);
    // Writes one document and records either its path or an error. It returns nothing, so the PDF
    // is attempted even if the CSV failed; complete() then tells whether both were written.
    const auto put = [&](const QString &extension, const std::function<bool(QIODevice &)> &fill) {
        const QString path = dir.absoluteFilePath(fileName(year, extension));
        QString error;
        if (categoryfile::writeDocument(path, fill, &error)) {
            result.written << QDir::toNativeSeparators(path);
        } else {
            result.errors << QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2.")
                                 .arg(QDir::toNativeSeparators(path),
                                      error.isEmpty() ? QStringLiteral("erreur inconnue") : error);
        }
    };
    put(QStringLiteral("csv"), [&](QIODevice &device) {
        const QByteArray bytes = accounts::csv(accounts);
        // A short write, or −1 on error, differs from the size and so makes the document count as
        // failed.
        return device.write(bytes) == bytes.size();
    });
    put(QStringLiteral("pdf"), [&](QIODevice &device) {
        return show::writeSectionsPdf(device, QStringLiteral("Comptes des exposants ") + year,
                                      show::accountSections(accounts));
    });
    return result;
}
