/*
 * Reads the year's exhibitors, shows them in a modal dialog and answers each harmonise request by
 * asking, rewriting, reporting and reading again. The local data and the dialog's copy are renewed
 * together, so the indexes the dialog sends fit both.
 */
#include "gui/start/exhibitorsrun.h"

#include "core/category/yearharmonise.h"
#include "core/register/spellinggroups.h"
#include "gui/dialogs/dialogs.h"
#include "gui/start/exhibitorsdialog.h"

#include <QApplication>

void runExhibitors(QWidget *parent, const QString &year, const QString &yearFolder,
                   const std::function<Category *()> &openCategory,
                   const std::function<void()> &filesChanged)
{
    const QString title = QStringLiteral("Exposants");
    if (yearFolder.isEmpty()) {
        Dialogs::instance().message(parent,
                                    QStringLiteral("L'année %1 n'a pas de dossier : aucune "
                                                   "catégorie n'a été saisie.")
                                        .arg(year),
                                    title, QMessageBox::Warning);
        return;
    }
    // Calling an empty std::function throws, so an unset callback counts as no open category.
    const auto open = [&openCategory]() -> Category * { return openCategory ? openCategory() : nullptr; };
    // Asks for the open category at each reading instead of keeping a pointer. Override cursors
    // stack, so each one set needs its restore.
    const auto read = [&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        YearExhibitors data = yearharmonise::exhibitors(yearFolder, open());
        QApplication::restoreOverrideCursor();
        return data;
    };
    YearExhibitors data = read();
    ExhibitorsDialog dialog(parent);
    dialog.setData(year, data);
    // The lambda holds references to locals of this function; they stay valid because exec()
    // returns only once the dialog is closed.
    QObject::connect(&dialog, &ExhibitorsDialog::harmoniseRequested, &dialog, [&](int g, int s) {
        // Both are copies, so they do not depend on data, which is replaced at the end of this
        // handler.
        const SpellingGroup group = data.groups.at(size_t(g));
        const SpellingGroupMember::Spelling kept = group.spellings().at(size_t(s));
        const Question question = yearharmonise::question(year, group, kept.name, kept.locality,
                                                          yearharmonise::openIndex(open(), yearFolder) >= 0);
        if (Dialogs::instance().ask(&dialog, question) != Question::Answer::Harmonise)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const HarmoniseResult result =
            yearharmonise::apply(yearFolder, Harmonisation(group, kept.name, kept.locality), open());
        QApplication::restoreOverrideCursor();
        // One stored result is enough to notify, even if others were skipped or failed.
        if (!result.stored.empty() && filesChanged)
            filesChanged();
        const bool complete = result.skipped.isEmpty() && result.failed.isEmpty();
        Dialogs::instance().message(&dialog, result.summary(), question.title,
                                    complete ? QMessageBox::Information : QMessageBox::Warning);
        // The year is read again after a partial result too, so the dialog shows what was really
        // written.
        data = read();
        dialog.setData(year, data);
    });
    dialog.exec();
}
