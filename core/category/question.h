#pragma once

#include <QList>
#include <QString>

// A question the program asks before it does something that could lose or
// replace entries. The core decides what is asked, which answers are
// offered and which one is safe; a window only shows it (gui/dialogs).
//
// The safe answer is the one that changes nothing: it is the default button
// (what Enter answers) and what Escape or closing the box answers, so a
// habitual key never stores, replaces or discards. The other answers are
// taken by a click or their access key ("&").
struct Question {
    enum class Answer {
        Store,         // store the entries as they are
        Replace,       // replace a file changed by someone else
        AddTheirs,     // add to the grid the entries another station stored
        Back,          // go back to the grid, nothing changed
        Retry,         // try the failed store again
        LeaveUnstored, // leave, the entries put in a recovery file
        TakeBack,      // take back the entries of a journal
        OpenStored,    // open the stored file, the journal put aside
        Consult,       // open a category that cannot be stored
        DontOpen,      // leave the category closed
        StoreAndQuit,  // what "Menu" does, then the end of the program
        QuitUnstored,  // end the program, the journal kept
        Harmonise,     // rewrite an exhibitor's other spellings in the year
        KeepSpellings, // leave every spelling as it is
        Discard,       // close a settings dialog, its changes dropped
        RemovePayment, // remove an exhibitor's payment from the year's payments
    };
    enum class Icon { Information, Question, Warning, Critical };
    struct Choice {
        Answer answer;
        QString text; // the button's text, "&" before the access key
    };

    QString title; // the category's caption, never only the program's name
    QString text;
    Icon icon = Icon::Question;
    QList<Choice> choices;
    Answer safe = Answer::Back;

    bool offers(Answer a) const
    {
        for (const Choice &c : choices)
            if (c.answer == a)
                return true;
        return false;
    }
};
