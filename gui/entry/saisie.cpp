#include "gui/entry/saisie.h"

#include "core/category/category.h"
#include "core/category/questions.h"
#include "core/category/typingnotes.h"
#include "core/rows/completion.h"
#include "core/rows/rowmarker.h"
#include "core/category/session.h"
#include "core/data/categoryfile.h"
#include "core/journal/journalkeeper.h"
#include "core/state/module1.h"
#include "core/text/textutil.h"
#include "gui/dialogs/dialogs.h"
#include "gui/entry/completionlist.h"
#include "gui/grid/grid.h"
#include "gui/print/rankingprinter.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace {

// Names a label of the foot: its accessible name while it says nothing, and
// its description all along.
void nameFootLabel(QLabel *label, const QString &name)
{
    label->setAccessibleName(name);
    label->setAccessibleDescription(name);
    label->setProperty("footName", name);
}

// A mark at the window's foot that says, without a box that would take the
// keys being typed, that something no longer protects the rows (hidden
// until then).
QLabel *footMark(QMainWindow *window, const QString &objectName, const QString &accessibleName)
{
    auto *mark = new QLabel(window);
    mark->setObjectName(objectName);
    nameFootLabel(mark, accessibleName);
    mark->setTextFormat(Qt::PlainText);
    mark->setWordWrap(true);
    mark->setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; }"));
    mark->hide();
    window->statusBar()->addPermanentWidget(mark, 2);
    return mark;
}

// Shows a text on a label of the foot so that a screen reader reads it:
// the text is the label's accessible name (its change announced), its own
// name (nameFootLabel) while it says nothing.
void setFootText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text.isEmpty() ? label->property("footName").toString() : text);
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

// Shows text in a foot mark, read out by a screen reader as an alert; an
// empty text hides it.
void setFootMark(QLabel *mark, const QString &text)
{
    setFootText(mark, text);
    mark->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        QAccessibleEvent alert(mark, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

} // namespace

saisie::saisie(int numcat, const QString &caption, const QString &path, QWidget *parent)
    : QMainWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_numcat(std::clamp(numcat, 0, categories::kCount - 1))
    , m_caption(caption)
    , m_path(path)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("TRAITEMENTS DES MERVANDES"));

    auto *central = new QWidget(this);
    setCentralWidget(central);
    central->installEventFilter(this); // the grid follows the client area
    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    resize(std::lround(11505 * dpiX / 1440.0), std::lround(8655 * dpiY / 1440.0));

    QWidget *previous = nullptr;
    for (int i = 0; i < categories::kCount; ++i) {
        Grid *g = new Grid(central);
        g->setObjectName(QStringLiteral("Grid1_%1").arg(i));
        g->setGeometry(0, 0, std::lround(9000 * dpiX / 1440.0), std::lround(2715 * dpiY / 1440.0));
        g->hide();
        connect(g, &Grid::Click, this, &saisie::Click);
        connect(g, &Grid::KeyDown, this, &saisie::KeyDown);
        connect(g, &Grid::KeyPress, this, &saisie::KeyPress);
        if (previous)
            setTabOrder(previous, g);
        previous = g;
        m_grids[static_cast<size_t>(i)] = g;
    }

    QMenuBar *bar = menuBar();
    menu = bar->addAction(QStringLiteral("Menu"));
    prin = bar->addAction(QStringLiteral("Impression"));
    aj = bar->addAction(QStringLiteral("Ajouter une ligne"));
    mnuEditCopy = bar->addAction(QStringLiteral("Copier"));
    Paste = bar->addAction(QStringLiteral("Co&ller"));
    // "Annuler" and "Rétablir" come between "Coller" and "?" once the
    // category is open: they are made from its undo stack (load()).
    AIDE = bar->addAction(QStringLiteral("?"));
    connect(menu, &QAction::triggered, this, [this] { menuClick(); });
    connect(prin, &QAction::triggered, this, &saisie::prinClick);
    connect(aj, &QAction::triggered, this, &saisie::ajClick);
    connect(mnuEditCopy, &QAction::triggered, this, &saisie::copyClick);
    connect(Paste, &QAction::triggered, this, &saisie::pasteClick);
    connect(AIDE, &QAction::triggered, this, &saisie::aideClick);

    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statut"));
    nameFootLabel(m_statusLine, QStringLiteral("Ligne d'état"));
    m_statusLine->setTextFormat(Qt::PlainText);
    // A long text (a cut told, then the row's notes) goes on to a second
    // line rather than past the window's edge.
    m_statusLine->setWordWrap(true);
    statusBar()->addWidget(m_statusLine, 1);
    m_completions = new CompletionList(central);
    m_journalMark = footMark(this, QStringLiteral("journal"), QStringLiteral("État du journal"));
    m_lockMark = footMark(this, QStringLiteral("verrou"), QStringLiteral("État du verrou"));
    m_lockTimer = new QTimer(this);
    m_lockTimer->setInterval(30 * 1000);
    connect(m_lockTimer, &QTimer::timeout, this, &saisie::checkLock);
    m_markTimer = new QTimer(this);
    m_markTimer->setSingleShot(true);
    connect(m_markTimer, &QTimer::timeout, this, &saisie::refreshMarks);
}

void saisie::setTypingHelp(std::unique_ptr<TypingHelp> help)
{
    m_help = std::move(help);
    if (m_help)
        m_help->answersChanged = [this] { typingHelpChanged(); };
    if (m_marker)
        m_marker->setHelp(m_help.get());
    scheduleMarks(0);
}

void saisie::typingHelpChanged()
{
    if (m_marker)
        m_marker->invalidate();
    m_statusRow = -1;
    scheduleMarks(0);
}

void saisie::scheduleMarks(int delayMs)
{
    if (m_markTimer->isActive() && !m_marksContinue)
        delayMs = std::min(delayMs, m_markTimer->remainingTime());
    m_marksContinue = false;
    m_markTimer->start(std::max(delayMs, 0));
}

void saisie::refreshMarks()
{
    if (!m_marker)
        return;
    // At most a screenful: a grid not laid out yet may say every row.
    constexpr int kMostInSight = 200;
    // A few rows at a time, the next ones at the next turn of the event
    // loop: a key typed meanwhile waits for a few rows' notes at most (the
    // first notes of a large category read cold from memory).
    constexpr int kRowsAtATime = 8;
    const auto [first, last] = current()->rowsInSight();
    if (m_marker->refresh(first, std::min(last, first + kMostInSight - 1), kRowsAtATime) == kRowsAtATime) {
        scheduleMarks(0);
        m_marksContinue = true;
    }
    updateStatus();
}

void saisie::offerCompletions()
{
    Grid *g = current();
    const int col = g->Col();
    if (!m_help || (col != Column::Nom && col != Column::Localite && col != Column::Pigeon)) {
        m_completions->close();
        return;
    }
    const QRect cell = g->visualRect(g->model()->index(g->Row() - 1, col));
    const QPoint at = g->viewport()->mapTo(centralWidget(), cell.topLeft());
    m_completions->offer(m_help->complete(m_category->rows(), g->Row(), col), QRect(at, cell.size()));
}

void saisie::acceptCompletion()
{
    const Completion *chosen = m_completions->chosen();
    if (!chosen)
        return;
    // Through the same path as typing: one step of the history, the journal.
    Grid *g = current();
    const Completion line = *chosen;
    m_completions->close();
    m_category->setCells(g->Row(), line.cells);
    if (line.nextColumn >= 0)
        g->setCol(line.nextColumn);
    m_statusRow = -1;
    updateStatus();
}

void saisie::updateStatus()
{
    if (!m_category)
        return;
    bool mark = false;
    const QString remark = m_help ? m_help->remark(m_category->rows(), current()->Row(), &mark) : QString();
    // What typing the cell gives first (a cut, a ring's compact form), then
    // what is known of the row.
    QStringList lines;
    if (!m_typingNote.isEmpty())
        lines << m_typingNote;
    if (!remark.isEmpty())
        lines << remark;
    const QString text = lines.join(QStringLiteral(" · "));
    if (text == m_statusLine->text())
        return;
    m_statusLine->setStyleSheet(mark || !m_typingNote.isEmpty()
                                    ? QStringLiteral("QLabel { color: #a05000; font-weight: bold; }")
                                    : QString());
    setFootText(m_statusLine, text);
}

void saisie::showJournalFailure(const QString &error)
{
    // Told once, in the window's foot, without taking the focus from the
    // grid (a question now would catch the keys being typed); it stays
    // until a journal is written again.
    const JournalKeeper *keeper = m_category ? m_category->journal() : nullptr;
    setFootMark(m_journalMark, journal::notProtectedText(error, keeper ? keeper->lastGoodWrite() : QDateTime()));
}

void saisie::hideJournalFailure()
{
    setFootMark(m_journalMark, QString());
}

void saisie::checkLock()
{
    if (!m_session)
        return;
    // Said in the foot, never by a box that would catch the keys being
    // typed; "Menu" asks before storing over the other program's work.
    const QString text = m_session->checkLock();
    if (text != m_lockMark->text())
        setFootMark(m_lockMark, text);
}

saisie::~saisie()
{
    // The category goes before the grids: the grid lets go of its rows.
    current()->setGridModel(nullptr);
}

bool saisie::load()
{
    // 1 and 2. The file's name; the category file is the one at m_path.
    Module1::FICHIER = categoryfile::fileName(m_numcat);
    // 3. The caption of the chosen category button.
    setWindowTitle(m_caption);
    // 4. Only the current grid is shown.
    for (Grid *g : m_grids)
        g->hide();
    Grid *g = current();
    g->show();
    g->setFocus();
    // 5 to 7. The category's file, created empty when missing, opened by
    // its session (the lock, the questions, a journal offered back).
    m_session = std::make_unique<CategorySession>(m_path, m_caption, static_cast<SessionPrompter &>(*this));
    if (!m_session->open())
        return false;
    m_category = m_session->category();
    makeUndoActions();
    m_lockTimer->start();
    if (JournalKeeper *keeper = m_category->journal()) {
        connect(keeper, &JournalKeeper::writeFailed, this, &saisie::showJournalFailure);
        connect(keeper, &JournalKeeper::writeRecovered, this, &saisie::hideJournalFailure);
    }
    // 8, 9 and 11. The category's rows, one per whole record and one blank
    // row, under the column heads; then the widths.
    g->setGridModel(&m_category->rows());
    // The rows in sight are marked when their exhibitor is close to a
    // known one: asked again once typing pauses, at once when rows moved,
    // came or went, and for the rows scrolled into sight.
    m_marker = std::make_unique<RowMarker>(m_category->rows());
    m_marker->setHelp(m_help.get());
    connect(m_category, &Category::rowsChanged, this,
            [this](int first, int) { scheduleMarks(first == 0 ? 0 : 300); });
    connect(g, &Grid::rowsInSightChanged, this, [this] { scheduleMarks(0); });
    scheduleMarks(0);
    // The status line follows the row under the cursor; the list of
    // completions goes when the cursor leaves its cell.
    connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                const bool moved = now.row() != before.row() || now.column() != before.column();
                if (moved)
                    m_completions->close();
                // The pigeon cell left: its ring written as it is stored.
                bool told = false;
                if (moved && before.isValid() && before.column() == Column::Pigeon) {
                    told = fitPigeon(before.row() + 1);
                } else if (moved) {
                    told = !m_typingNote.isEmpty();
                    m_typingNote.clear();
                }
                if (now.row() != m_statusRow || told) {
                    m_statusRow = now.row();
                    updateStatus();
                }
            });
    g->setColWidth(Column::Nom, 3500);
    g->setColWidth(Column::Localite, 3000);
    g->setColWidth(Column::Pigeon, 2000);
    g->setColWidth(Column::Points, 2000);
    // 10. The grid fills the window below its menu bar, and follows its
    // size (resizeEvent): under a desktop panel the last rows and the lower
    // scroll arrow stay in sight.
    fitGrid();
    // A journal taken back may hold a ring typed in full, its cell not yet
    // left: the cursor goes there, so that leaving it writes its form.
    showOverlongPigeon();
    return true;
}

void saisie::fitGrid()
{
    if (QWidget *client = centralWidget())
        current()->setGeometry(client->rect());
}

bool saisie::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        fitGrid();
    return QMainWindow::eventFilter(watched, event);
}

void saisie::KeyPress(short &k)
{
    Grid *g = current();
    if (k == 13 && m_completions->isOpen() && m_completions->chosen()) {
        k = 0;
        acceptCompletion();
        return;
    }
    if (k == 8)
        m_category->eraseCharacter(g->Row(), g->Col());
    bool refused = false;
    if (k > 27 && k <= 255 && !m_category->typeCharacter(g->Row(), g->Col(), static_cast<unsigned char>(k))) {
        refused = true;
        QApplication::beep(); // the field is full: the status line says what is kept
    }
    if (k == 8 || (k > 27 && k <= 255)) {
        offerCompletions();
        // The field's width and what it keeps, while the text is longer.
        const QString note = typingnotes::whileTyping(g->Col(), m_category->rows().TextMatrix(g->Row(), g->Col()),
                                                      refused);
        if (note != m_typingNote) {
            m_typingNote = note;
            updateStatus();
        }
    }
    if (k == 13) {
        m_completions->close();
        updateStatus();
        k = 0;
        const int c = g->Col();
        if (c < g->Cols() - 1) {
            g->setCol(c + 1);
        } else {
            const int r = g->Row() + 1;
            m_category->growRows(r + 2);
            g->setRow(r);
            g->setCol(0);
        }
    }
}

void saisie::KeyDown(short &k, short)
{
    if (m_completions->isOpen()) {
        switch (k) {
        case 40: // Down
        case 38: // Up
            m_completions->move(k == 40 ? 1 : -1);
            k = 0;
            return;
        case 27: // Échap: the list goes, the text typed stays
            m_completions->close();
            k = 0;
            return;
        case 9: // Tab accepts the line chosen
            if (m_completions->chosen()) {
                acceptCompletion();
                k = 0;
                return;
            }
            m_completions->close();
            break;
        default:
            break;
        }
    }
    if (k != 46 && k != 27)
        return;
    // Rows Row to RowSel of the current column, read once; nothing when the
    // selection was drawn upwards.
    Grid *g = current();
    m_category->clearCells(g->Row(), g->RowSel(), g->Col());
    if (!m_typingNote.isEmpty()) {
        m_typingNote.clear(); // nothing left to cut
        updateStatus();
    }
}

bool saisie::fitPigeon(int row)
{
    if (!m_category)
        return false;
    const QString typed = m_category->rows().TextMatrix(row, Column::Pigeon);
    const std::optional<rings::Fitted> fitted = m_category->fitPigeon(row);
    const QString note = fitted ? typingnotes::whenLeft(typed, *fitted) : QString();
    const bool changed = note != m_typingNote;
    m_typingNote = note;
    return changed;
}

void saisie::leavePigeonCell()
{
    Grid *g = current();
    if (g->Col() == Column::Pigeon && fitPigeon(g->Row()))
        updateStatus();
}

void saisie::showOverlongPigeon()
{
    // An undo or a redo gave back a ring typed in full: the cursor goes
    // into its cell, so that leaving it writes its compact form again.
    const int row = m_category->overlongPigeonRow();
    if (row == 0)
        return;
    Grid *g = current();
    g->setRow(row);
    g->setCol(Column::Pigeon);
    m_typingNote = typingnotes::whileTyping(Column::Pigeon, m_category->rows().TextMatrix(row, Column::Pigeon), false);
}

void saisie::Click()
{
    Grid *g = current();
    if (g->RowSel() == g->Rows() - 1 && g->Row() == 1) {
        leavePigeonCell();
        TRIER();
    }
}

void saisie::TRIER()
{
    m_category->sortBy(current()->Col());
}

bool saisie::menuClick()
{
    leavePigeonCell();
    // Stored in ranking order: the points column becomes the current one.
    current()->setCol(Column::Points);
    const CategorySession::MenuOutcome outcome = m_session->menu();
    checkLock(); // looked at by "Menu" just now
    if (outcome == CategorySession::MenuOutcome::Added) {
        // Back to the grid, the other station's entries in sight.
        Grid *g = current();
        g->setRow(m_session->firstAdded());
        g->setCol(Column::Numero);
        g->scrollTo(g->model()->index(g->Row() - 1, Column::Numero), QAbstractItemView::PositionAtTop);
        return false;
    }
    if (outcome == CategorySession::MenuOutcome::Stayed)
        return false;
    m_closing = true;
    close();
    if (showStart)
        showStart();
    return outcome == CategorySession::MenuOutcome::Stored;
}

Question::Answer saisie::ask(const Question &question)
{
    return Dialogs::instance().ask(this, question);
}

void saisie::tell(const Notice &notice)
{
    static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Question, QMessageBox::Warning,
                                              QMessageBox::Critical};
    Dialogs::instance().message(this, notice.text, notice.title, icons[static_cast<int>(notice.icon)]);
}

void saisie::prinClick()
{
    leavePigeonCell();
    current()->setCol(Column::Points);
    TRIER();
    // The PDF written when there is no printer goes beside the category
    // file, in its year folder.
    printRanking(this, m_category->rankingPage(windowTitle()), windowTitle(), m_category->folder());
}

void saisie::ajClick()
{
    leavePigeonCell();
    m_category->addRow();
}

void saisie::makeUndoActions()
{
    // Made by the category's undo stack: enabled while there is a step to
    // take back or do again, and named for it («Annuler la saisie»).
    QUndoStack *stack = m_category->undoStack();
    delete annuler;
    delete retablir;
    annuler = stack->createUndoAction(this, QStringLiteral("&Annuler"));
    annuler->setShortcut(QKeySequence::Undo);
    annuler->setToolTip(QStringLiteral("Annuler la dernière modification (Ctrl+Z)"));
    retablir = stack->createRedoAction(this, QStringLiteral("&Rétablir"));
    retablir->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    retablir->setToolTip(QStringLiteral("Rétablir la modification annulée (Ctrl+Y)"));
    menuBar()->insertActions(AIDE, {annuler, retablir});
    // Through the category, as every change to the rows: the list of
    // completions goes first, the status line follows the rows after.
    disconnect(annuler, &QAction::triggered, stack, &QUndoStack::undo);
    disconnect(retablir, &QAction::triggered, stack, &QUndoStack::redo);
    connect(annuler, &QAction::triggered, this, &saisie::undoClick);
    connect(retablir, &QAction::triggered, this, &saisie::redoClick);
}

void saisie::undoClick()
{
    m_completions->close();
    if (!m_category->undo())
        QApplication::beep();
    showOverlongPigeon();
    updateStatus();
}

void saisie::redoClick()
{
    m_completions->close();
    if (!m_category->redo())
        QApplication::beep();
    showOverlongPigeon();
    updateStatus();
}

void saisie::copyClick()
{
    leavePigeonCell();
    m_category->copyOwner(current()->Row());
}

void saisie::pasteClick()
{
    leavePigeonCell();
    // Rows Row to RowSel, none when drawn upwards.
    Grid *g = current();
    m_category->pasteOwner(g->Row(), g->RowSel());
}

void saisie::aideClick()
{
    if (hideStart)
        hideStart();
    const QString text = QStringLiteral(
        "Pour trier cliquez sur la case en haut de la colonne.\n"
        "Pour un nouvel amateur écrivez son nom et sa localité pour le 1er pigeon\n"
        "ajouter autant de lignes que de pigeons, sélectionnez la ligne du nom et cliquez sur copier\n"
        "sélectionnez toutes les lignes ajoutées et cliquez sur coller");
    Dialogs::instance().message(this, text, QStringLiteral("CLASSEMENT"), QMessageBox::Information);
}

void saisie::closeEvent(QCloseEvent *event)
{
    // "Menu" is the only way out: a close request from the window manager
    // (Alt+F4 and the like) is refused.
    if (m_closing)
        event->accept();
    else
        event->ignore();
}
