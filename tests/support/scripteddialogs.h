#pragma once

#include "gui/dialogs/dialogs.h"

#include <QStringList>

// Dialogs answered by the test: inputBox takes the next scripted answer
// (empty text, as a cancel, when none is left) and every message is
// recorded instead of shown. Installs itself for its lifetime.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString text;
        QString title;
        QMessageBox::Icon icon;
    };

    ScriptedDialogs() { Dialogs::setInstance(this); }
    ~ScriptedDialogs() override { Dialogs::setInstance(nullptr); }

    QStringList answers;          // next answers of inputBox, first first
    QStringList inputTitles;      // title of each inputBox shown
    QStringList inputDefaults;    // default text of each inputBox shown
    QList<Shown> messages;        // every message box shown
    QList<Shown> questions;       // every question asked
    QList<Question> asked;        // the same questions, whole
    // Next answers of ask, first first; with none left a question gets its
    // safe answer, the one that changes nothing (as Enter and Escape do).
    QList<Question::Answer> choices;
    int maxInputs = 100;          // guard against a dialog that never ends
    QStringList files;            // next answers of chooseFile (none: cancel)
    QStringList opened;           // documents given to the desktop's viewer
    bool viewerAnswers = true;    // whether a viewer takes them

    QString chooseFile(QWidget *, const QString &, const QString &) override
    {
        return files.isEmpty() ? QString() : files.takeFirst();
    }

    QString inputBox(QWidget *, const QString &, const QString &title,
                     const QString &defaultText) override
    {
        inputTitles << title;
        inputDefaults << defaultText;
        if (inputTitles.size() > maxInputs)
            qFatal("input dialog shown more than %d times", maxInputs);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    void message(QWidget *, const QString &text, const QString &title,
                 QMessageBox::Icon icon) override
    {
        messages.append({text, title, icon});
    }

    bool openDocument(const QString &path) override
    {
        opened << path;
        return viewerAnswers;
    }

    Question::Answer ask(QWidget *, const Question &q) override
    {
        static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Question,
                                                  QMessageBox::Warning, QMessageBox::Critical};
        questions.append({q.text, q.title, icons[int(q.icon)]});
        asked.append(q);
        if (questions.size() > maxInputs)
            qFatal("question asked more than %d times", maxInputs);
        const Question::Answer answer = choices.isEmpty() ? q.safe : choices.takeFirst();
        if (!q.offers(answer))
            qFatal("scripted answer not among the buttons offered: %s", qPrintable(q.text));
        return answer;
    }
};
