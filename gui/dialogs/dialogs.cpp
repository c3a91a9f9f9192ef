#include "gui/dialogs/dialogs.h"

#include <QAbstractButton>
#include <QInputDialog>

namespace {
Dialogs *g_dialogs = nullptr;
}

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
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal,
                                               defaultText, &ok);
    return ok ? text : QString();
}

void Dialogs::message(QWidget *parent, const QString &text, const QString &title,
                      QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

QMessageBox::StandardButton Dialogs::ask(QWidget *parent, const QString &text, const QString &title,
                                         QMessageBox::Icon icon, const QList<Choice> &choices)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QAbstractButton *escape = nullptr;
    for (const Choice &c : choices) {
        box.addButton(c.button);
        QAbstractButton *b = box.button(c.button);
        b->setText(c.text);
        escape = b;
    }
    if (!choices.isEmpty())
        box.setDefaultButton(choices.first().button);
    box.setEscapeButton(escape);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (const Choice &c : choices)
        if (box.button(c.button) == clicked)
            return c.button;
    return choices.isEmpty() ? QMessageBox::NoButton : choices.last().button;
}
