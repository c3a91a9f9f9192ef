#pragma once

#include "core/category/question.h"

#include <QString>

#include <memory>

class Category;

// A message the program gives without asking anything.
struct Notice {
    QString title; // the category's caption
    QString text;
    Question::Icon icon = Question::Icon::Information;
};

// Shows the questions and messages of a session: the entry window through
// its dialogs, or a test that answers by script.
class SessionPrompter {
public:
    virtual ~SessionPrompter() = default;
    virtual Question::Answer ask(const Question &question) = 0;
    virtual void tell(const Notice &notice) = 0;
};

// One opening of a category, from its lock to "Menu": the steps that decide
// what is asked and what is safe, whoever shows them. The entry window only
// wires its keys and menus to the open category and shows what the session
// asks.
class CategorySession {
public:
    CategorySession(const QString &path, const QString &caption, SessionPrompter &prompter);
    ~CategorySession();
    CategorySession(const CategorySession &) = delete;
    CategorySession &operator=(const CategorySession &) = delete;

    // The opening: the lock (refused when another copy holds the category),
    // the question when nothing can be stored here, the loading, a journal
    // left by an earlier run offered back (or put aside), then the journal
    // kept from now on. False, after telling why, when the category is not
    // to be opened.
    bool open();
    Category *category() const { return m_category.get(); }
    const QString &caption() const { return m_caption; }

    // What "Menu" came to.
    enum class MenuOutcome {
        Stayed, // back to the grid, nothing lost (an answer, a failure)
        Stored, // stored: the window closes
        Left,   // left without storing, the rows in a recovery file (or
                // nothing typed in a category opened to consult)
        Added,  // back to the grid with another station's entries added, not
                // stored (firstAdded() is the first of them)
    };
    // "Menu": ranks the rows, asks what must be asked (rows without card
    // number, fewer entries than loaded, a file changed meanwhile), stores
    // them (try again, back to the grid, or a recovery file when it fails)
    // and gives the category back once it is left.
    MenuOutcome menu();
    // After MenuOutcome::Added: the first row added.
    int firstAdded() const { return m_firstAdded; }

    // The lock looked at while the window is open (every few seconds): a
    // lock file deleted is made again; when another program holds the
    // category now, the French text of the mark the window shows (empty
    // while the lock is this program's, or none is held).
    QString checkLock();

private:
    bool offerJournal();
    bool agreed(const std::optional<Question> &question);
    MenuOutcome storeOrRescue(const QByteArray &records);
    MenuOutcome rescue(const QByteArray &records);
    void leave();
    void tell(const QString &text, Question::Icon icon);

    QString m_path;
    QString m_caption;
    SessionPrompter &m_prompter;
    std::unique_ptr<Category> m_category;
    int m_firstAdded = 0;
};
