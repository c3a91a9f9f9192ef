#pragma once

#include "core/category/question.h"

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

    // Modal question, as the core describes it: its buttons in order, the
    // safe answer as the default button and as the answer of Escape and of
    // closing the box. Returns the answer chosen.
    virtual Question::Answer ask(QWidget *parent, const Question &question);

    // Asks for a file to open: its path, or an empty text when the user
    // cancels. filter as QFileDialog takes it.
    virtual QString chooseFile(QWidget *parent, const QString &title, const QString &filter);

    // Opens a document in the desktop's viewer for its type, without
    // waiting for it. False when no viewer answers.
    virtual bool openDocument(const QString &path);

    static Dialogs &instance();
    // Installs a replacement (not owned); nullptr restores the real dialogs.
    static void setInstance(Dialogs *dialogs);
};
