/*
 * Runs Palmares::write under a modal progress dialog fed by a callback, then turns the
 * PalmaresResult into what the user sees. Problems and written files are judged separately, so a
 * partial result is both reported as a warning and opened. The returned value comes from the
 * result, not from whether a viewer opened.
 */
#include "gui/start/palmaresrun.h"

#include "core/palmares/palmares.h"
#include "gui/dialogs/dialogs.h"

#include <QApplication>
#include <QProgressDialog>

namespace {

const QString kTitle = QStringLiteral("Palmarès");

} // namespace

bool runPalmares(QWidget *parent, const QString &year, const QString &yearFolder)
{
    if (yearFolder.isEmpty()) {
        Dialogs::instance().message(parent,
                                    QStringLiteral("L'année %1 n'a pas de dossier : il n'y a pas "
                                                   "de palmarès à écrire.")
                                        .arg(year),
                                    kTitle, QMessageBox::Warning);
        return false;
    }

    QProgressDialog progress(QStringLiteral("Palmarès de l'année %1…").arg(year), QString(), 0, 1,
                             parent);
    progress.setWindowTitle(kTitle);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setCancelButton(nullptr);
    // Without these two settings the dialog would reset and hide itself as soon as the value
    // reached the maximum; here close() ends it.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PalmaresResult result =
        Palmares::write(year, yearFolder, QString(), [&progress](int done, int total) {
            // The maximum goes first: the range starts as 0 to 1, and a value such as 3 of 10
            // would fall outside it and be ignored.
            progress.setMaximum(total);
            progress.setValue(done);
        });
    // Restored before any message, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    progress.close();

    const QString folderLine = QStringLiteral("Dossier du palmarès :\n%1").arg(result.folder);
    QStringList problems = result.unreadable + result.errors;
    if (!problems.isEmpty()) {
        QString text = problems.join(QLatin1Char('\n'));
        if (!result.written.isEmpty())
            text += QStringLiteral("\n\nLes autres fichiers ont été écrits.\n") + folderLine;
        Dialogs::instance().message(parent, text, kTitle, QMessageBox::Warning);
    }
    // Also guards the first() below, which needs at least one entry.
    if (result.written.isEmpty())
        return false;

    const QString pdf = result.written.first();
    // The first written file is opened only if its name ends in ".pdf"; otherwise the test stops
    // there and the message names the folder instead.
    if (!pdf.endsWith(QLatin1String(".pdf")) || !Dialogs::instance().openDocument(pdf)) {
        QString text = QStringLiteral("Le palmarès de l'année %1 a été écrit.\n").arg(year) + folderLine;
        // Both lists count towards one figure: 2 checks and 1 holder announce 3 points.
        const int toCheck = int(result.checks.size() + result.holders.size());
        if (toCheck > 0)
            text += QStringLiteral("\n\nLa page « À vérifier » du PDF signale %1 point(s) à "
                                   "regarder avant de publier.")
                        .arg(toCheck);
        Dialogs::instance().message(parent, text, kTitle, QMessageBox::Information);
    }
    return result.complete();
}
