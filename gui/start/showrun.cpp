/*
 * Writes the show's documents and opens the dialogs that set the show up, one free function for
 * each menu choice. The document functions differ only in the ShowDocuments call they wrap in a
 * lambda; run() does the rest in a fixed order: year folder check, progress, writing, problems
 * told, document opened. The two dialog functions share only the folder check with them. Nothing
 * is kept between calls: a ShowResult carries the outcome from the writing to the messages.
 */
#include "gui/start/showrun.h"

#include "core/show/showdocuments.h"
#include "gui/dialogs/dialogs.h"
#include "gui/start/accountsdialog.h"
#include "gui/start/showsettingsdialog.h"

#include <QApplication>
#include <QProgressDialog>

namespace {

const QString kTitle = QStringLiteral("Avant l'exposition");

// The documents and dialogs of the show read files of the year folder: a
// year never typed has none to give them, which a message titled title says.
bool hasYearFolder(QWidget *parent, const QString &year, const QString &yearFolder, const QString &title)
{
    // An empty path is the mark of a year without folder; whether a path that is given exists on
    // disk is not looked at here.
    if (!yearFolder.isEmpty())
        return true;
    Dialogs::instance().message(parent,
                                QStringLiteral("L'année %1 n'a pas de dossier : aucune "
                                               "catégorie n'a été saisie.")
                                    .arg(year),
                                title, QMessageBox::Warning);
    return false;
}

// Calls write once, before returning, so the callers' lambdas may capture their arguments by
// reference. notes, when given, is read only after write has returned, which lets write fill it.
// The result is false without a year folder or a written document, otherwise what complete() says.
bool run(QWidget *parent, const QString &what, const QString &year, const QString &yearFolder,
         const std::function<ShowResult(const ShowDocuments::Progress &)> &write,
         const QStringList *notes = nullptr)
{
    if (!hasYearFolder(parent, year, yearFolder, kTitle))
        return false;
    QProgressDialog progress(QStringLiteral("%1 de l'année %2…").arg(what, year), QString(), 0, 1,
                             parent);
    progress.setWindowTitle(kTitle);
    progress.setAccessibleName(QStringLiteral("Progression"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setCancelButton(nullptr);
    // Reaching the maximum would otherwise hide and reset the dialog by itself; it stays until
    // close() below, even if write reports its last step before it has finished.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // The first value starts the clock for the half second of setMinimumDuration.
    progress.setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ShowResult result = write([&progress](int done, int total) {
        // Maximum first: the bar starts with a range of 0 to 1 and ignores a value outside it, so
        // a first report of 3 out of 24 would be lost the other way round.
        progress.setMaximum(total);
        progress.setValue(done);
    });
    // Put back before any message, which would otherwise show under the wait cursor; each override
    // needs its own restore.
    QApplication::restoreOverrideCursor();
    progress.close();

    // Problems don't rule out a document: with one unreadable category and a path in written, the
    // message lists the problem, then names the file written without it.
    const QStringList problems = result.unreadable + result.errors;
    QString text;
    if (!problems.isEmpty()) {
        text = problems.join(QLatin1Char('\n'));
        if (!result.written.isEmpty())
            text += QStringLiteral("\n\nLe document a été écrit avec les autres catégories :\n%1")
                        .arg(result.written);
    }
    // What the document's first page asks to check, told here too.
    if (notes && !notes->isEmpty() && !result.written.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("À vérifier :\n") + notes->join(QLatin1Char('\n'));
    }
    if (!text.isEmpty())
        Dialogs::instance().message(parent, text, kTitle, QMessageBox::Warning);
    // Checked after the message, so that the reasons are told even when there is no document to
    // open.
    if (result.written.isEmpty())
        return false;
    if (!Dialogs::instance().openDocument(result.written)) {
        Dialogs::instance().message(parent,
                                    QStringLiteral("%1 de l'année %2 : le document a été écrit.\n"
                                                   "Dossier :\n%3")
                                        .arg(what, year, result.folder),
                                    kTitle, QMessageBox::Information);
    }
    // A viewer that doesn't answer has no effect on the result, nor do the notes by themselves.
    return result.complete();
}

} // namespace

bool runCatalogue(QWidget *parent, const QString &year, const QString &yearFolder)
{
    return run(parent, QStringLiteral("Catalogue"), year, yearFolder,
               [&](const ShowDocuments::Progress &p) {
                   return ShowDocuments::catalogue(year, yearFolder, QString(), p);
               });
}

bool runCards(QWidget *parent, const QString &year, const QString &yearFolder, CardFormat format)
{
    return run(parent, QStringLiteral("Fiches de jugement"), year, yearFolder,
               [&](const ShowDocuments::Progress &p) {
                   return ShowDocuments::cards(year, yearFolder, format, QString(), p);
               });
}

bool runLabels(QWidget *parent, const QString &year, const QString &yearFolder,
               const LabelSheet &sheet, int firstLabel)
{
    return run(parent, QStringLiteral("Étiquettes"), year, yearFolder,
               [&](const ShowDocuments::Progress &p) {
                   return ShowDocuments::labels(year, yearFolder, sheet, firstLabel, QString(), p);
               });
}

bool runJudges(QWidget *parent, const QString &year, const QString &yearFolder)
{
    // Must outlive the call: the lambda fills it through the pointer while run() writes, then
    // run() reads it through notes.
    QStringList warnings;
    return run(
        parent, QStringLiteral("Feuilles des juges"), year, yearFolder,
        [&](const ShowDocuments::Progress &p) {
            return ShowDocuments::judges(year, yearFolder, QString(), p, &warnings);
        },
        &warnings);
}

void runShowSettings(QWidget *parent, const QString &year, const QString &yearFolder)
{
    if (!hasYearFolder(parent, year, yearFolder, QStringLiteral("Exposition")))
        return;
    // The result of exec() isn't needed, as the dialog stores the settings itself in accept().
    ShowSettingsDialog dialog(year, yearFolder, parent);
    dialog.exec();
}

void runAccounts(QWidget *parent, const QString &year, const QString &yearFolder)
{
    if (!hasYearFolder(parent, year, yearFolder, QStringLiteral("Comptes")))
        return;
    AccountsDialog dialog(year, yearFolder, parent);
    dialog.exec();
}
