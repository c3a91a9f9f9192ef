// The exhibitors' accounts: the fees due per exhibitor (pigeons with a card
// number in every category, one exhibitor however spelled), the payments of
// paiements.csv matched through the register's owner key, an exhibitor
// without payment, a payment naming nobody of the year, the file's form and
// its refusals, one payment added or removed per store, and the two files
// written with their receipts.

#include "core/data/categorynames.h"
#include "core/print/pagelayout.h"
#include "core/show/accounts.h"
#include "core/show/accountsdocuments.h"
#include "core/show/payments.h"
#include "core/show/showquestions.h"
#include "core/year/showsettings.h"
#include "pagetext.h"
#include "filebytes.h"
#include "palmaresfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace fx = palmaresfixture;

namespace {

const ExhibitorAccount *find(const Accounts &a, const QString &name)
{
    for (const ExhibitorAccount &e : a.exhibitors) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

Payment payment(const char *date, const char *name, const char *locality, qint64 cents,
                const char *means = "espèces")
{
    return Payment{QDate::fromString(QLatin1String(date), QStringLiteral("dd/MM/yyyy")), QString::fromUtf8(name),
                   QString::fromUtf8(locality), cents, QString::fromUtf8(means)};
}

} // namespace

class TestExhibitorAccounts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void feesAndPayments();
    void withoutSettings();
    void unreadableCategory();
    void paymentsFile();
    void refusedLines();
    void quoteLeftOpenNamed();
    void addAndRemove();
    void documents();
    void listShowsFieldsWhole();
    void searchedByNameOrLocality();
    void paymentAmounts_data();
    void paymentAmounts();
    void questionsSafeByDefault();

private:
    // A new folder for each test function.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path(); }
};

void TestExhibitorAccounts::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(fx::writeYear(folder()));
    QVERIFY(writeAll(showsettings::filePath(folder()),
                     "[exposition]\nnom=Exposition de Huy\n[tarifs]\nengagement=1,50\ncatalogue=5\n"));
}

void TestExhibitorAccounts::feesAndPayments()
{
    QString error;
    // Paid under another spelling of the same exhibitor; one paid twice in
    // part; one payment for someone who entered nothing this year.
    QVERIFY2(payments::write(folder(),
                            {payment("14/11/2026", "LEFEVRE jean", "Liege", 800),
                             payment("14/11/2026", "Müller Anaïs", "Genève", 500, "chèque"),
                             payment("15/11/2026", "muller anais", "GENEVE", 150),
                             payment("15/11/2026", "Inconnu Paul", "Nulle part", 300)},
                            &error),
            qPrintable(error));
    const Accounts a = accounts::read(QStringLiteral("2026"), folder());
    QCOMPARE(a.exhibitors.size(), 6); // the row without card number is no pigeon
    const ExhibitorAccount *lefevre = find(a, QStringLiteral("Lefèvre Jean"));
    QVERIFY(lefevre);
    QCOMPARE(lefevre->pigeons, 2); // one in the olympique, one spelled LEFEVRE JEAN in the sport
    QCOMPARE(lefevre->byCategory.size(), 2);
    QCOMPARE(lefevre->dueCents, 2 * 150 + 500);
    QCOMPARE(lefevre->paidCents, 800);
    QCOMPARE(lefevre->balanceCents(), 0);
    const ExhibitorAccount *muller = find(a, QStringLiteral("Müller Anaïs"));
    QCOMPARE(muller->payments.size(), 2);
    QCOMPARE(muller->balanceCents(), 800 - 650);
    // Without payment: the whole due.
    const ExhibitorAccount *dupont = find(a, QStringLiteral("Dupont Éric"));
    QCOMPARE(dupont->pigeons, 1);
    QCOMPARE(dupont->paidCents, 0);
    QCOMPARE(dupont->balanceCents(), 650);
    // The unknown payment is named, counted for nobody.
    QCOMPARE(a.unmatched.size(), 1);
    QCOMPARE(a.problems.size(), 1);
    QVERIFY2(a.problems.first().contains(QStringLiteral("« Inconnu Paul » (Nulle part)")), qPrintable(a.problems.first()));
    QVERIFY(a.problems.first().contains(QStringLiteral("3,00 €")));
    QCOMPARE(a.paidCents, 800 + 650);
    QCOMPARE(a.dueCents, 9 * 150 + 6 * 500);

    const QByteArray bytes = accounts::csv(a);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "Exposant;"));
    const QStringList csv = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(csv.first(), QStringLiteral("Exposant;Localité;Pigeons;Dû;Payé;Solde"));
    QVERIFY(csv.contains(QStringLiteral("Dupont Éric;Namur;1;6,50;0,00;6,50")));
    QVERIFY(csv.contains(QStringLiteral("Lefèvre Jean;Liège;2;8,00;8,00;0,00")));
    QCOMPARE(csv.size(), 7);
}

void TestExhibitorAccounts::withoutSettings()
{
    QFile::remove(showsettings::filePath(folder()));
    const Accounts a = accounts::read(QStringLiteral("2026"), folder());
    QCOMPARE(a.dueCents, 0);
    QCOMPARE(a.exhibitors.size(), 6);
    QVERIFY(a.problems.isEmpty());
}

// A folder under a category's name: named, the other categories counted.
void TestExhibitorAccounts::unreadableCategory()
{
    const QString path = QDir(folder()).filePath(categoryfile::fileName(18));
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    const Accounts whole = [this] {
        QTemporaryDir other;
        fx::writeYear(other.path());
        return accounts::read(QStringLiteral("2026"), other.path());
    }();
    const Accounts a = accounts::read(QStringLiteral("2026"), folder());
    QCOMPARE(a.problems.size(), 1);
    QVERIFY2(a.problems.first().startsWith(QStringLiteral("%1 : le fichier « %2 » n'a pas pu être lu (un dossier")
                                               .arg(categories::name(18), QDir::toNativeSeparators(path))),
             qPrintable(a.problems.first()));
    QVERIFY2(a.problems.first().endsWith(QStringLiteral("ses engagements ne sont pas comptés.")),
             qPrintable(a.problems.first()));
    int pigeons = 0;
    for (const ExhibitorAccount &e : a.exhibitors)
        pigeons += e.pigeons;
    int all = 0;
    for (const ExhibitorAccount &e : whole.exhibitors)
        all += e.pigeons;
    QCOMPARE(pigeons, all - int(fx::records(fx::beaute()).size() / FICHE::kSize));
}

void TestExhibitorAccounts::paymentsFile()
{
    const QList<Payment> list = {payment("01/11/2026", "=Formule", "Liège; centre", 950, "virement \"urgent\""),
                                 payment("02/11/2026", "Petit Luc", "Spa", 5)};
    const QByteArray bytes = payments::toCsv(list);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "Date;Exposant;Localit\xC3\xA9;Montant;Moyen\r\n"));
    QVERIFY(bytes.contains("02/11/2026;Petit Luc;Spa;0,05;esp\xC3\xA8" "ces\r\n"));
    QVERIFY(bytes.contains("'=Formule;\"Li\xC3\xA8ge; centre\";9,50;\"virement \"\"urgent\"\"\""));
    QStringList problems;
    QCOMPARE(payments::fromCsv(bytes, &problems), list);
    QVERIFY(problems.isEmpty());
    // Typed in a spreadsheet elsewhere: no byte order mark, a point, LF.
    const QList<Payment> typed =
        payments::fromCsv("Date;Exposant;Localit\xC3\xA9;Montant;Moyen\n3/11/2026;Petit Luc;Spa;2.5;\n", &problems);
    QCOMPARE(typed.size(), 1);
    QCOMPARE(typed.first().cents, 250);
    QCOMPARE(typed.first().date, QDate(2026, 11, 3));
}

void TestExhibitorAccounts::refusedLines()
{
    QStringList problems;
    const QList<Payment> list = payments::fromCsv("Date;Exposant;Localit\xC3\xA9;Montant;Moyen\r\n"
                                                  "14/11/2026;Petit Luc;Spa;9,50;esp\xC3\xA8" "ces\r\n"
                                                  "31/02/2026;Petit Luc;Spa;9,50;\r\n"
                                                  "14/11/2026;Petit Luc;Spa;neuf;\r\n"
                                                  "14/11/2026;;Spa;1;\r\n"
                                                  "14/11/2026;Petit Luc\r\n",
                                                  &problems);
    QCOMPARE(list.size(), 1);
    QCOMPARE(problems.size(), 4);
    QVERIFY(problems.at(0).startsWith(QStringLiteral("paiements.csv, ligne 3 : la date « 31/02/2026 »")));
    QVERIFY(problems.at(1).contains(QStringLiteral("ligne 4 : le montant « neuf »")));
    QVERIFY(problems.at(2).contains(QStringLiteral("ligne 5 : l'exposant n'est pas nommé")));
    QVERIFY(problems.at(3).contains(QStringLiteral("ligne 6 : il manque des colonnes")));
}

// A quote left open on a line: that line refused for what it is, the next
// one read.
void TestExhibitorAccounts::quoteLeftOpenNamed()
{
    QStringList problems;
    const QList<Payment> list = payments::fromCsv("Date;Exposant;Localit\xC3\xA9;Montant;Moyen\r\n"
                                                  "14/11/2026;\"Petit Luc;Spa;9,50;\r\n"
                                                  "15/11/2026;Grand Paul;Huy;3;\r\n",
                                                  &problems);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().name, QStringLiteral("Grand Paul"));
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(QStringLiteral("ligne 2 : des guillemets ouverts")), qPrintable(problems.first()));
}

void TestExhibitorAccounts::addAndRemove()
{
    QString error;
    const Payment first = payment("14/11/2026", "Petit Luc", "Spa", 800);
    const Payment second = payment("15/11/2026", "Dupont Éric", "Namur", 650);
    QVERIFY2(payments::add(folder(), first, &error), qPrintable(error));
    // Another station adds one meanwhile: kept by the next store here.
    QList<Payment> there = payments::read(folder());
    there << second;
    QVERIFY(payments::write(folder(), there, &error));
    QVERIFY(payments::add(folder(), first, &error)); // paid twice: two lines
    QCOMPARE(payments::read(folder()).size(), 3);
    QVERIFY(payments::remove(folder(), first, &error));
    QCOMPARE(payments::read(folder()), QList<Payment>({second, first}));
    QVERIFY(payments::remove(folder(), second, &error));
    QVERIFY(!payments::remove(folder(), second, &error));
    QVERIFY(error.contains(QStringLiteral("n'est plus dans le fichier")));

    // A line that cannot be read: nothing stored, so that it is not lost.
    const QString path = payments::filePath(folder());
    QByteArray bytes = readAll(path) + "14/11/2026;Petit Luc;Spa;huit;\r\n";
    QVERIFY(writeAll(path, bytes));
    QVERIFY(!payments::add(folder(), second, &error));
    QVERIFY2(error.contains(QStringLiteral("ne sont pas enregistrés")), qPrintable(error));
    QCOMPARE(readAll(path), bytes);

    // A folder where the lock cannot be made (gone, or read only): told in
    // the words of the payments, not of a category.
    const QString gone = QDir(folder()).filePath(QStringLiteral("parti"));
    QVERIFY(!payments::add(gone, second, &error));
    QVERIFY2(error.contains(QStringLiteral("paiements")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("paiements.csv.verrou")), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("catégorie"), Qt::CaseInsensitive), qPrintable(error));
}

void TestExhibitorAccounts::documents()
{
    QString error;
    QVERIFY(payments::write(folder(), {payment("14/11/2026", "Petit Luc", "Spa", 800)}, &error));
    const QString out = QDir(folder()).filePath(QStringLiteral("sortie"));
    const AccountsResult result = AccountsDocuments::write(QStringLiteral("2026"), folder(), out);
    QVERIFY2(result.complete(), qPrintable(result.errors.join(QLatin1Char('\n'))));
    QCOMPARE(result.written.size(), 2);
    QVERIFY(readAll(QDir(out).filePath(QStringLiteral("comptes-2026.pdf"))).startsWith("%PDF"));
    QVERIFY(readAll(QDir(out).filePath(QStringLiteral("comptes-2026.csv"))).contains("Petit Luc;Spa;2;8,00;8,00;0,00"));

    const Accounts a = accounts::read(QStringLiteral("2026"), folder());
    const QList<CatalogueSection> sections = show::accountSections(a);
    QCOMPARE(sections.size(), 1 + a.exhibitors.size());
    const QStringList list = linesOf(sections.first().lines);
    QVERIFY(list.contains(QStringLiteral("Exposition de Huy")));
    QVERIFY(list.contains(QStringLiteral("Soldes impayés")));
    QVERIFY(list.contains(QStringLiteral("5 exposant(s) doivent encore|35,50 €")));
    // Petit Luc's receipt: the show, the pigeons by category, the due, the
    // payment, the balance.
    QStringList receipt;
    for (const CatalogueSection &s : sections) {
        const QStringList lines = linesOf(s.lines);
        if (lines.contains(QStringLiteral("Exposant : Petit Luc")))
            receipt = lines;
    }
    QVERIFY(receipt.contains(QStringLiteral("Exposition de Huy")));
    QVERIFY(receipt.contains(QStringLiteral("OLYMPIQUE MÄLES STANDARD|1")));
    QVERIFY(receipt.contains(QStringLiteral("BEAUTE VIEUX MÄLES|1")));
    QVERIFY(receipt.contains(QStringLiteral("Dû|8,00 €")));
    QVERIFY(receipt.contains(QStringLiteral("14/11/2026|espèces|8,00 €")));
    QVERIFY(receipt.contains(QStringLiteral("Soldé|0,00 €")));
}

// The list of the accounts shows an exhibitor's name and locality as long
// as their fields hold them (28 and 20 characters), each clear of the next
// column, in the list, the unpaid balances and the payments naming nobody.
void TestExhibitorAccounts::listShowsFieldsWhole()
{
    Accounts a;
    a.year = QStringLiteral("2026");
    ExhibitorAccount e;
    e.name = QStringLiteral("DE LA FONTAINE-MARCHAL Jean-");
    e.locality = QStringLiteral("Saint-Georges-sur-Me");
    e.pigeons = 999;
    e.dueCents = 99999999;
    a.exhibitors << e;
    a.dueCents = e.dueCents;
    a.unmatched << payment("14/11/2026", "DE LA FONTAINE-MARCHAL Jean-", "Saint-Georges-sur-Me", 800);
    const QList<PageLine> lines = show::accountSections(a).first().lines;
    int found = 0;
    for (const PageLine &line : lines) {
        const auto where = std::find_if(line.items.cbegin(), line.items.cend(),
                                        [&](const PageItem &i) { return i.text.startsWith(QStringLiteral("Saint")); });
        if (where == line.items.cend())
            continue;
        ++found;
        QCOMPARE(where->text, e.locality);
        for (int i = 0; i + 1 < line.items.size(); ++i) {
            const PageItem &item = line.items.at(i);
            const double right = item.xMm + item.text.size() * characterWidthMm(line.fontSizePt);
            QVERIFY2(right < line.items.at(i + 1).xMm,
                     qPrintable(QStringLiteral("« %1 » ends at %2 mm, « %3 » starts at %4 mm")
                                    .arg(item.text).arg(right).arg(line.items.at(i + 1).text)
                                    .arg(line.items.at(i + 1).xMm)));
        }
    }
    QCOMPARE(found, 3); // the list, the unpaid balances, the payment naming nobody
}

// The accounts window's search: part of a name or of a locality, case and
// accents aside, gives the first exhibitor holding it; a blank search or
// one nobody holds gives none.
void TestExhibitorAccounts::searchedByNameOrLocality()
{
    const Accounts a = accounts::read(QStringLiteral("2026"), folder());
    const auto at = [&a](qsizetype i) -> const ExhibitorAccount * { return i < 0 ? nullptr : &a.exhibitors.at(i); };
    QCOMPARE(at(accounts::find(a, QStringLiteral("muller"))), find(a, QStringLiteral("Müller Anaïs")));
    QCOMPARE(at(accounts::find(a, QStringLiteral(" GENEVE "))), find(a, QStringLiteral("Müller Anaïs")));
    QCOMPARE(at(accounts::find(a, QStringLiteral("éRIC"))), find(a, QStringLiteral("Dupont Éric")));
    QCOMPARE(accounts::find(a, QStringLiteral("  ")), qsizetype(-1));
    QCOMPARE(accounts::find(a, QStringLiteral("Personne")), qsizetype(-1));
}

// The amount of a payment as typed in "Comptes…": euros above 0.
void TestExhibitorAccounts::paymentAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("cents"); // -1: refused
    QTest::newRow("comma") << QStringLiteral("9,50") << qint64(950);
    QTest::newRow("point") << QStringLiteral("12.5") << qint64(1250);
    QTest::newRow("whole") << QStringLiteral("30") << qint64(3000);
    QTest::newRow("zero") << QStringLiteral("0") << qint64(-1);
    QTest::newRow("zero with cents") << QStringLiteral("0,00") << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("words") << QStringLiteral("neuf") << qint64(-1);
}

void TestExhibitorAccounts::paymentAmounts()
{
    QFETCH(QString, typed);
    QFETCH(qint64, cents);
    qint64 got = -1;
    QString error;
    const bool ok = showquestions::paymentAmount(typed, &got, &error);
    QCOMPARE(ok, cents >= 0);
    if (ok)
        QCOMPARE(got, cents);
    else
        QVERIFY2(error.contains(QStringLiteral("« %1 »").arg(typed)) && error.contains(QStringLiteral("au-dessus de 0")),
                 qPrintable(error));
}

// Each question of the show's dialogs names the year, offers its answer
// beside the safe one, and the safe one changes nothing.
void TestExhibitorAccounts::questionsSafeByDefault()
{
    Payment p;
    p.date = QDate(2026, 11, 14);
    p.cents = 950;
    const struct {
        Question question;
        Question::Answer other;
    } cases[] = {
        {showquestions::replaceSettings(QStringLiteral("2026")), Question::Answer::Replace},
        {showquestions::discardSettings(QStringLiteral("2026")), Question::Answer::Discard},
        {showquestions::removePayment(QStringLiteral("2026"), p, QStringLiteral("DUPONT")),
         Question::Answer::RemovePayment},
    };
    for (const auto &c : cases) {
        QVERIFY2(c.question.title.endsWith(QStringLiteral(" 2026")), qPrintable(c.question.title));
        QCOMPARE(c.question.safe, Question::Answer::Back);
        QVERIFY(c.question.offers(Question::Answer::Back));
        QVERIFY(c.question.offers(c.other));
    }
    QCOMPARE(cases[2].question.text, QStringLiteral("Retirer le paiement du 14/11/2026 de 9,50 € de DUPONT ?"));
}

QTEST_MAIN(TestExhibitorAccounts)
#include "tst_exhibitoraccounts.moc"
