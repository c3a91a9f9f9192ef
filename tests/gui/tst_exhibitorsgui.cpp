// "Exposants" from the start window while a category is open in the entry
// window: its rows of an exhibitor close to a known one are marked in the
// grid; the dialog lists the group of near spellings, "Harmoniser" asks
// first (its safe answer changes nothing), then rewrites the other
// category's file and the open rows (taken back by "Annuler"), and the
// dialog and the marks follow.

#include "core/register/yearregister.h"
#include "entryfixture.h"
#include "filebytes.h"
#include "gui/start/exhibitorsdialog.h"
#include "platformskip.h"
#include "registerfixture.h"

#include <QAction>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>

namespace fx = registerfixture;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

ExhibitorsDialog *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<ExhibitorsDialog *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

// What the dialog showed, seen from inside it.
struct Seen {
    bool found = false;
    QStringList spellings;
    int defaultSpelling = -1;
    int questionsAfterSafeAnswer = -1;
    int groupsAfter = -1;
    bool harmoniserEnabledAfter = true;
    QStringList exhibitorsAfter; // "name|locality|total"
};

} // namespace

class TstExhibitorsGui : public QObject {
    Q_OBJECT
private slots:
    void harmoniseWithACategoryOpen();
};

void TstExhibitorsGui::harmoniseWithACategoryOpen()
{
    SKIP_ON_WINDOWS("the data folder is moved with XDG_DATA_HOME, which Windows does not read");
    EntryFixture f;
    f.writeFile(0, palmaresfixture::records(fx::y2026cat0()));
    // Opened as a category of any age (OLYMPIQUE FEMELLES STANDARD): its
    // rings are marked for the owners alone, not for their age class.
    f.writeFile(1, palmaresfixture::records(fx::y2026cat6()));
    const QByteArray before1 = f.readFile(1);
    YearRegister *reg = f.program->yearRegister();
    reg->refresh();
    reg->waitForIdle();
    QTRY_VERIFY(!reg->snapshot()->empty());

    // Category 1 open: "Jean Lefèvre" (Liège) and "Lefèvre Jean"
    // (Liege-Angleur) are close to "Lefèvre Jean" (Liège) of category 0.
    saisie *w = f.open(1);
    QVERIFY(w);
    Grid *g = w->current();
    GridModel *rows = g->gridModel();
    QTRY_VERIFY(!rows->rowNotes().isEmpty());
    QVERIFY2(rows->rowNote(1).contains(u("Exposant proche : Lefèvre Jean — Liège")), qPrintable(rows->rowNote(1)));
    QVERIFY(!rows->rowNote(2).isEmpty());
    QVERIFY(rows->rowNote(3).isEmpty()); // Dubois Marie
    QCOMPARE(rows->index(0, Column::Points).data(Qt::AccessibleDescriptionRole).toString(), rows->rowNote(1));
    // Drawn: the bar at the left edge of a marked row, not of the others.
    const QImage shot = g->viewport()->grab().toImage();
    const auto leftEdge = [&](int row) {
        const QRect cell = g->visualRect(rows->index(row - 1, 0));
        return shot.pixelColor(cell.left() + 1, cell.center().y());
    };
    QCOMPARE(leftEdge(1), QColor(200, 100, 0));
    QVERIFY(leftEdge(3) != QColor(200, 100, 0));

    Seen seen;
    QTimer::singleShot(0, [&] {
        ExhibitorsDialog *d = shownDialog();
        if (!d)
            return;
        seen.found = true;
        QCOMPARE(d->groups->count(), 1);
        for (int i = 0; i < d->spellings->count(); ++i)
            seen.spellings << d->spellings->item(i)->text();
        seen.defaultSpelling = d->currentSpelling();
        // Asked first; the safe answer (no scripted choice) changes nothing.
        d->harmoniser->click();
        seen.questionsAfterSafeAnswer = f.dialogs.questions.size();
        // The secretary keeps another spelling than the most used one.
        for (int i = 0; i < d->spellings->count(); ++i) {
            if (d->spellings->item(i)->text().startsWith(u("Jean Lefèvre — Liège")))
                d->spellings->setCurrentRow(i);
        }
        f.dialogs.choices = {Question::Answer::Harmonise};
        d->harmoniser->click();
        seen.groupsAfter = d->groups->count();
        seen.harmoniserEnabledAfter = d->harmoniser->isEnabled();
        for (int r = 0; r < d->exhibitors->rowCount(); ++r) {
            seen.exhibitorsAfter << QStringLiteral("%1|%2|%3")
                                        .arg(d->exhibitors->item(r, 0)->text(), d->exhibitors->item(r, 1)->text(),
                                             d->exhibitors->item(r, 3)->text());
        }
        d->fermer->click();
    });
    QCOMPARE(f.program->start()->exposants->text(), u("Exposants"));
    f.program->start()->exposants->trigger();
    QVERIFY(seen.found);

    QCOMPARE(seen.spellings,
             QStringList({u("Lefèvre Jean — Liège (2 fiches)"), u("Jean Lefèvre — Liège (1 fiche)"),
                          u("Lefèbvre Jean — Liège (1 fiche)"), u("Lefèvre Jean — Liege-Angleur (1 fiche)")}));
    QCOMPARE(seen.defaultSpelling, 0);
    QCOMPARE(seen.questionsAfterSafeAnswer, 1);
    QCOMPARE(f.dialogs.questions.size(), 2);
    const Question &asked = f.dialogs.asked.first();
    QCOMPARE(asked.title, u("Harmoniser « Lefèvre Jean » (Liège)"));
    QCOMPARE(asked.safe, Question::Answer::KeepSpellings);
    QVERIFY2(asked.text.contains(u("« Lefèbvre Jean » (Liège), 1 fiche"))
                 && asked.text.contains(u("Dans la catégorie ouverte dans la fenêtre de saisie")),
             qPrintable(asked.text));
    QCOMPARE(f.dialogs.asked.last().title, u("Harmoniser « Jean Lefèvre » (Liège)"));
    // One summary, once done.
    QCOMPARE(f.dialogs.messages.size(), 1);
    const QString summary = f.dialogs.messages.first().text;
    QVERIFY2(summary.contains(categories::name(0) + u(" (3 fiches)"))
                 && summary.contains(u("Dans la fenêtre de saisie ouverte, %1 : 1 fiche réécrite").arg(categories::name(1))),
             qPrintable(summary));

    // Category 0 stored with the spelling kept; the open category's file
    // untouched, its rows rewritten.
    QList<fx::Row> cat0 = fx::y2026cat0();
    cat0[0].nom = cat0[1].nom = cat0[4].nom = "Jean Lefèvre";
    QCOMPARE(f.readFile(0), palmaresfixture::records(cat0));
    QCOMPARE(f.readFile(1), before1);
    QCOMPARE(g->TextMatrix(2, Column::Nom), u("Jean Lefèvre"));
    QCOMPARE(g->TextMatrix(2, Column::Localite), u("Liège"));
    QCOMPARE(seen.groupsAfter, 0);
    QVERIFY(!seen.harmoniserEnabledAfter);
    QVERIFY2(seen.exhibitorsAfter.contains(u("Jean Lefèvre|Liège|5")), qPrintable(seen.exhibitorsAfter.join(", ")));

    // The register read again: no exhibitor close to another now.
    QTRY_VERIFY2(rows->rowNotes().isEmpty(), qPrintable(QStringList(rows->rowNotes().values()).join(", ")));

    // "Annuler" takes the open rows' harmonisation back in one step.
    w->annuler->trigger();
    QCOMPARE(g->TextMatrix(2, Column::Nom), u("Lefèvre Jean"));
    QCOMPARE(g->TextMatrix(2, Column::Localite), u("Liege-Angleur"));
    QCOMPARE(g->TextMatrix(1, Column::Nom), u("Jean Lefèvre"));
}

QTEST_MAIN(TstExhibitorsGui)
#include "tst_exhibitorsgui.moc"
