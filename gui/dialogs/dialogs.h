#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

// The modal dialogs the program shows. The windows reach them through
// Dialogs::instance(); tests install a scripted replacement that answers
// without a person.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Modal text input with prompt, title and default text. Returns the
    // confirmed text, or an empty text when the user cancels.
    virtual QString inputBox(QWidget *parent, const QString &prompt, const QString &title,
                             const QString &defaultText);

    // Modal message box with one OK button.
    virtual void message(QWidget *parent, const QString &text, const QString &title,
                         QMessageBox::Icon icon);

    // One button of a question: what it answers and its French text.
    struct Choice {
        QMessageBox::StandardButton button;
        QString text;
    };
    // Modal question with the given buttons, the first being the default.
    // Returns the button chosen; closing the box (Escape, the title bar)
    // answers the last one, which callers make the one that changes nothing.
    virtual QMessageBox::StandardButton ask(QWidget *parent, const QString &text, const QString &title,
                                            QMessageBox::Icon icon, const QList<Choice> &choices);

    static Dialogs &instance();
    // Installs a replacement (not owned); nullptr restores the real dialogs.
    static void setInstance(Dialogs *dialogs);
};
