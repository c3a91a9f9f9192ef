// Every question that can lose or replace entries: titled with the
// category, and its default button and its Escape answer are the answer
// that changes nothing. First as the core describes them, then once through
// the real message box, answered with Enter and with Escape.

#include "core/category/questions.h"
#include "gui/dialogs/dialogs.h"
#include "app/qtfrench.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using Answer = Question::Answer;
Q_DECLARE_METATYPE(Question)

namespace {

const QString kCaption = QString::fromUtf8("SPORT VIEUX MÄLES");

} // namespace

class TstQuestions : public QObject {
    Q_OBJECT
private slots:
    void safeAnswerChangesNothing_data();
    void safeAnswerChangesNothing();
    void realBoxAnswersSafe_data();
    void realBoxAnswersSafe();
    void unnumberedRowsNamed();
    void realInputBoxInFrench();
    void qtOwnTextsInFrench();
};

void TstQuestions::safeAnswerChangesNothing_data()
{
    QTest::addColumn<Question>("question");
    QTest::addColumn<Answer>("nothingChanged");
    const QString path = QStringLiteral("/club/2026/fpigeons6");
    QTest::newRow("rows without card number") << questions::unnumberedRows(kCaption, {{4, "DUPONT Jean", "Anvers"}})
                                              << Answer::Back;
    QTest::newRow("fewer entries than loaded") << questions::fewerEntries(kCaption, 3, 0) << Answer::Back;
    QTest::newRow("file changed by someone else") << questions::fileChanged(kCaption, path) << Answer::Back;
    questions::ChangedFile theirs;
    theirs.compared = true;
    theirs.missing = QStringList{"12", "15"};
    theirs.modified = QStringList{"4"};
    QTest::newRow("file changed, holding entries the grid lacks")
        << questions::fileChanged(kCaption, path, theirs) << Answer::Back;
    QTest::newRow("file gone") << questions::fileGone(kCaption, path) << Answer::Back;
    QTest::newRow("store failed") << questions::storeFailed(kCaption, path, "le disque est plein") << Answer::Back;
    QTest::newRow("Quitter with entries not stored") << questions::quit(kCaption) << Answer::Back;
    QTest::newRow("journal found at opening")
        << questions::journalFound(kCaption, {12, QDateTime::currentDateTime(), true}) << Answer::TakeBack;
    QTest::newRow("file that this account cannot write")
        << questions::cannotStore(kCaption, QString::fromUtf8("son fichier\n/club/2026/fpigeons6\nne peut pas être "
                                                              "modifié par votre compte (l'accès est refusé)."))
        << Answer::DontOpen;
}

void TstQuestions::safeAnswerChangesNothing()
{
    QFETCH(Question, question);
    QFETCH(Answer, nothingChanged);
    QCOMPARE(question.safe, nothingChanged);
    QVERIFY(question.offers(question.safe));
    QCOMPARE(question.title, kCaption);
    QVERIFY(question.choices.size() >= 2);
    // Every other answer is taken by a click or its access key.
    for (const Question::Choice &c : question.choices)
        QVERIFY2(c.text.count(QLatin1Char('&')) == 1, qPrintable(c.text));
}

void TstQuestions::realBoxAnswersSafe_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TstQuestions::realBoxAnswersSafe()
{
    QFETCH(int, key);
    questions::ChangedFile theirs;
    theirs.compared = true;
    theirs.missing = QStringList{"12"};
    for (const Question &q : {questions::fewerEntries(kCaption, 3, 0), questions::quit(kCaption),
                              questions::fileChanged(kCaption, "/club/2026/fpigeons6", theirs),
                              questions::cannotStore(kCaption, "y")}) {
        QString title;
        QString defaultText;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key(key));
        });
        const Answer a = Dialogs::instance().ask(nullptr, q);
        QCOMPARE(a, q.safe);
        QCOMPARE(title, kCaption);
        for (const Question::Choice &c : q.choices)
            if (c.answer == q.safe)
                QCOMPARE(defaultText, c.text);
    }
}

void TstQuestions::unnumberedRowsNamed()
{
    QList<questions::UnnumberedRow> rows;
    rows.append({3, QString::fromUtf8("DUPONT Jean"), QStringLiteral("Anvers")});
    rows.append({5, QString(), QString()});
    for (int i = 0; i < 12; ++i)
        rows.append({10 + i, QStringLiteral("N%1").arg(i), QString()});
    const QString text = questions::unnumberedRows(kCaption, rows).text;
    QVERIFY2(text.contains(QString::fromUtf8("ligne 3 : DUPONT Jean, Anvers")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("ligne 5 : (sans nom ni localité)")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("14 lignes n'ont pas de numéro")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("et 4 autres lignes")), qPrintable(text));
}

// The box that asks for a text (the working year): its buttons in French,
// Qt's own words being English where no translation is installed.
void TstQuestions::realInputBoxInFrench()
{
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        for (const QPushButton *b : box->findChildren<QPushButton *>())
            buttons << b->text().remove(QLatin1Char('&'));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    const QString typed = Dialogs::instance().inputBox(nullptr, QStringLiteral("Année :"),
                                                       QStringLiteral("Changement d'année"), QStringLiteral("2026"));
    QVERIFY(typed.isNull());
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Annuler"), QStringLiteral("OK")}));
}

// The dialogs Qt makes itself (a file dialog's buttons) speak French once
// its translation is installed, as the program does at its start. Linux
// finds it in Qt's folder (Debian's qt6-translations-l10n, which the run
// command and the package bring); the Windows folder carries its own
// beside the program, which a test program has not.
void TstQuestions::qtOwnTextsInFrench()
{
    if (!qtfrench::install(*QCoreApplication::instance())) {
#ifdef Q_OS_WIN
        QSKIP("the translation lies beside the installed program, not beside the tests");
#else
        QFAIL("qtbase_fr.qm not found in Qt's translations folder");
#endif
    }
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Voir dans :"));
}

QTEST_MAIN(TstQuestions)
#include "tst_questions.moc"
