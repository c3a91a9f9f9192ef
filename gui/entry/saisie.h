#pragma once

#include "core/category/question.h"
#include "core/data/categorynames.h"
#include "core/category/session.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class Category;
class CompletionList;
class TypingHelp;
class Grid;
class QAction;
class QLabel;
class QTimer;
class RowMarker;

// The entry window: the grid of one category of the working year, where the
// entries are typed, sorted, printed and stored. Its only way out is "Menu",
// which stores the entries and brings back the start window.
//
// The window wires events, menus and dialogs to the open Category, which
// holds the rows and the rules; the grid of the category shows its rows.
class saisie : public QMainWindow, private SessionPrompter {
    Q_OBJECT
public:
    // numcat is the category's index, caption its button's caption and path
    // the full path of its file in the year folder.
    saisie(int numcat, const QString &caption, const QString &path, QWidget *parent = nullptr);
    ~saisie() override;

    // The loading: reads the category file into the grid. Returns false,
    // after telling the user, when the file cannot be created, opened or
    // read.
    bool load();

    Grid *Grid1(int index) const { return m_grids[static_cast<size_t>(index)]; }
    // The grid of the current category.
    Grid *current() const { return Grid1(m_numcat); }
    // The open category (after a successful load).
    Category *category() const { return m_category; }

    // Event handlers of the 24 grids (they work on the current grid).
    void KeyPress(short &KeyAscii);
    void KeyDown(short &KeyCode, short Shift);
    void Click();

    // Sorts the current grid by its current column: points highest first;
    // any other column ascending, then the leading rows without card number
    // are dropped and one blank row is added.
    void TRIER();

    // Menu commands.
    // "Menu": store and return. False when nothing was stored: the window
    // stays open, unless the user chose to leave with the entries put into a
    // recovery file.
    bool menuClick();
    void prinClick();      // "Impression"
    void ajClick();        // "Ajouter une ligne"
    void copyClick();      // "Copier"
    void pasteClick();     // "Co&ller"
    void aideClick();      // "?"
    // "Annuler" (Ctrl+Z) and "Rétablir" (Ctrl+Y, Ctrl+Maj+Z), as their menu
    // entries do; a beep when there is no step.
    void undoClick();
    void redoClick();

    QAction *menu = nullptr;
    QAction *prin = nullptr;
    QAction *aj = nullptr;
    QAction *mnuEditCopy = nullptr;
    QAction *Paste = nullptr;
    QAction *AIDE = nullptr;
    // Made from the category's undo stack once it is open.
    QAction *annuler = nullptr;
    QAction *retablir = nullptr;

    // The foot of the window: what is said about the row under the cursor,
    // and the mark that stays while the journal cannot be written.
    QLabel *statusLine() const { return m_statusLine; }
    CompletionList *completionList() const { return m_completions; }
    // Where completions and the status line's notes come from (the year's
    // register); none: no help.
    void setTypingHelp(std::unique_ptr<TypingHelp> help);
    // The help's source changed (a newer register of the year): the marks
    // of the rows in sight and the status line are asked again.
    void typingHelpChanged();
    QLabel *journalMark() const { return m_journalMark; }
    // The category's lock looked at again (every 30 seconds while the window
    // is open): the mark in the window's foot shows while another program
    // holds it, and goes once it is this program's again.
    void checkLock();
    QLabel *lockMark() const { return m_lockMark; }

    // Called when the entry window has stored its entries and closes, to show
    // the start window again.
    std::function<void()> showStart;
    // Called by the help to hide the start window.
    std::function<void()> hideStart;

protected:
    // The session's questions and messages, through the dialogs.
    Question::Answer ask(const Question &question) override;
    void tell(const Notice &notice) override;
    void fitGrid();
    // "Annuler" and "Rétablir" made from the open category's undo stack.
    void makeUndoActions();
    // The completions for the cell being typed into, and accepting one.
    void offerCompletions();
    void acceptCompletion();
    // What the status line says about the row under the cursor, after what
    // typing the current cell gives (a text cut, a ring's compact form).
    void updateStatus();
    // The pigeon cell of row left: a text longer than its field written as
    // it is stored (Category::fitPigeon), said on the status line. True
    // when what the status line says of it changed.
    bool fitPigeon(int row);
    // Before a command: the current cell, when a pigeon cell, is left.
    void leavePigeonCell();
    // After an undo or a redo: the cursor into a pigeon cell given back
    // longer than its field.
    void showOverlongPigeon();
    // The marks of the rows in sight (an exhibitor close to a known one),
    // asked again delayMs after the last change, so that typing does not
    // wait for them.
    void scheduleMarks(int delayMs);
    void refreshMarks();
    // The journal's writes failing, or working again.
    void showJournalFailure(const QString &error);
    void hideJournalFailure();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int m_numcat;
    QString m_caption;
    QString m_path;
    std::unique_ptr<CategorySession> m_session;
    Category *m_category = nullptr; // the session's
    std::array<Grid *, categories::kCount> m_grids{};
    QLabel *m_statusLine = nullptr;
    CompletionList *m_completions = nullptr;
    std::unique_ptr<TypingHelp> m_help;
    int m_statusRow = -1;
    QString m_typingNote; // what typing the current cell gives
    std::unique_ptr<RowMarker> m_marker;
    QTimer *m_markTimer = nullptr;
    // The marks' timer continues a refresh begun (rows left to ask): a
    // change to the rows puts it off like a new one.
    bool m_marksContinue = false;
    QLabel *m_journalMark = nullptr;
    QLabel *m_lockMark = nullptr;
    QTimer *m_lockTimer = nullptr;
    bool m_closing = false;
};
