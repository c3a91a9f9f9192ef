#pragma once

#include <QMainWindow>

#include <array>
#include <functional>

class Grid;
class QAction;

// The entry window: the grid of one category of the working year, where the
// entries are typed, sorted, printed and stored. Its only way out is "Menu",
// which stores the entries and brings back the start window.
class saisie : public QMainWindow {
    Q_OBJECT
public:
    // captionOf gives the caption of category button i of the start window.
    explicit saisie(std::function<QString(int)> captionOf, QWidget *parent = nullptr);

    // The loading: reads the category Module1::NUMCAT from its file in the
    // current folder into the grid. Returns false, after telling the user,
    // when the file cannot be created, opened or read.
    bool load();

    Grid *Grid1(int index) const { return m_grids[static_cast<size_t>(index)]; }
    // The grid of the current category.
    Grid *current() const;

    // Event handlers of the 24 grids (they work on the current grid).
    void KeyPress(short &KeyAscii);
    void KeyDown(short &KeyCode, short Shift);
    void Click();

    // Sorts the current grid by its current column: points highest first;
    // any other column ascending, then the leading rows without card number
    // are dropped and one blank row is added.
    void TRIER();

    // Menu commands.
    bool menuClick();      // "Menu": store and return; false when nothing was stored
    void prinClick();      // "Impression"
    void ajClick();        // "Ajouter une ligne"
    void copyClick();      // "Copier"
    void pasteClick();     // "Co&ller"
    void aideClick();      // "?"

    QAction *menu = nullptr;
    QAction *prin = nullptr;
    QAction *aj = nullptr;
    QAction *mnuEditCopy = nullptr;
    QAction *Paste = nullptr;
    QAction *AIDE = nullptr;

    // Called when the entry window has stored its entries and closes, to show
    // the start window again.
    std::function<void()> showStart;
    // Called by the help to hide the start window.
    std::function<void()> hideStart;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<QString(int)> m_captionOf;
    std::array<Grid *, 24> m_grids{};
    bool m_closing = false;
};
