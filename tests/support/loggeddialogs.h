#pragma once

#include "gui/dialogs/dialogs.h"

#include <cstdio>

// The dialogs of a helper process that no person answers: a message goes to
// standard error, a question gets its safe answer (the one that changes
// nothing). Installs itself for its lifetime.
class LoggedDialogs : public Dialogs {
public:
    LoggedDialogs() { Dialogs::setInstance(this); }
    ~LoggedDialogs() override { Dialogs::setInstance(nullptr); }

    void message(QWidget *, const QString &text, const QString &, QMessageBox::Icon) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }

    Question::Answer ask(QWidget *, const Question &q) override
    {
        std::fprintf(stderr, "question: %s\n", qPrintable(q.text));
        return q.safe;
    }
};
