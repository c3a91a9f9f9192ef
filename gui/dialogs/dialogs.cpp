#include "gui/dialogs/dialogs.h"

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
