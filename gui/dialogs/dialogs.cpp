/*
 * Shows the program's modal boxes with Qt's stock dialogs, behind one process-wide object that can
 * be swapped. Callers fetch it from instance(), and because the methods that show something are
 * virtual, an installed replacement answers in their place. The modal calls return only after the
 * box has closed, with the result already turned into a plain value; openDocument() just hands the
 * file to the desktop.
 */
#include "gui/dialogs/dialogs.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QUrl>

namespace {

// Null means no replacement is installed, so instance() falls back to the real object.
Dialogs *g_dialogs = nullptr;

QMessageBox::Icon messageIcon(Question::Icon icon)
{
    switch (icon) {
    case Question::Icon::Information:
        return QMessageBox::Information;
    case Question::Icon::Question:
        return QMessageBox::Question;
    case Question::Icon::Warning:
        return QMessageBox::Warning;
    case Question::Icon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Dialogs &Dialogs::instance()
{
    static Dialogs real;
    return g_dialogs ? *g_dialogs : real;
}

void Dialogs::setInstance(Dialogs *dialogs)
{
    g_dialogs = dialogs;
}

QString Dialogs::inputBox(QWidget *parent, const QString &prompt, const QString &title,
                          const QString &defaultText)
{
    // Qt's own button texts are English unless a translation is loaded.
    QInputDialog box(parent);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Annuler"));
    box.setAccessibleName(title);
    // Confirming an empty field and cancelling both give an empty text, so isEmpty() does not tell
    // them apart.
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

QString Dialogs::chooseFile(QWidget *parent, const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

void Dialogs::message(QWidget *parent, const QString &text, const QString &title,
                      QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

Question::Answer Dialogs::ask(QWidget *parent, const Question &question)
{
    QMessageBox box(messageIcon(question.icon), question.title, question.text, QMessageBox::NoButton, parent);
    box.setAccessibleName(question.title);
    // Pairs each button with its answer, because the box reports the click only as a button
    // pointer.
    QList<QPair<QAbstractButton *, Question::Answer>> buttons;
    QAbstractButton *safe = nullptr;
    for (const Question::Choice &c : question.choices) {
        // The safe answer closes the box the way "Cancel" does; the others
        // act.
        QPushButton *b = box.addButton(c.text, c.answer == question.safe ? QMessageBox::RejectRole
                                                                         : QMessageBox::AcceptRole);
        // Drops the mnemonic marker from the spoken name: "&Oui" is read as "Oui".
        b->setAccessibleName(QString(c.text).remove(QLatin1Char('&')));
        buttons.append({b, c.answer});
        if (c.answer == question.safe)
            safe = b;
    }
    if (safe) {
        box.setDefaultButton(qobject_cast<QPushButton *>(safe));
        box.setEscapeButton(safe);
    }
    box.exec();
    for (const auto &[button, answer] : buttons)
        if (button == box.clickedButton())
            return answer;
    // Reached when the clicked button is none of those listed, as with an empty list of choices,
    // where Qt supplies its own OK button.
    return question.safe;
}

bool Dialogs::openDocument(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
