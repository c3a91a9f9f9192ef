#pragma once

#include "core/data/categorynames.h"

#include <QMainWindow>
#include <QString>

#include <functional>

class Category;
class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QPushButton;

// Converts a length in twips (1/1440 inch) to pixels at the given logical
// resolution in dots per inch.
int twipsToPixels(int twips, qreal dpi);

// The start window: the working year in Label1, one button per category
// (Command1(0) to Command1(23)) and the menu entries "Changer l'année",
// "Avant l'exposition" (the catalogue, judging cards and cage labels of the
// working year), "Exposants" (the year's exhibitors and its near spellings,
// harmonised), "Palmarès" (the palmarès of the working year) and
// "Quitter". Whoever shows it shows it maximised.
//
// Creating it runs its load step: Module1::ANNEE becomes the year of the
// system date and MODIFAN enters that year's folder.
//
// A category click sets Module1::NUMCAT and emits categoryChosen(index); the
// program answers by showing the entry window. The entry window works on the
// grid and the file of NUMCAT, so NUMCAT must only change while no entry
// window is open: when entryOpen is set and returns true, a click leaves
// NUMCAT as it is and emits entryRaiseRequested() instead of categoryChosen.
class depart : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int CategoryCount = categories::kCount;

    explicit depart(QWidget *parent = nullptr);
    ~depart() override;

    QPushButton *Command1(int i) const;
    QLabel *Label1() const;

    // The caption of button i: the category's name everywhere in the program.
    QString caption(int i) const;
    // The same captions without a window.
    static QString categoryCaption(int i);

    // Shows ANNEE and enters its year folder. When the folder cannot be
    // created or entered, tells the user and keeps the year, the label and
    // the current folder of the last year that succeeded (at the first load,
    // with no such year, the label shows ANNEE and the current folder stays).
    void MODIFAN();

    // The year folder in force (native separators), empty while no year
    // folder could be entered.
    QString yearFolder() const;
    // The folder the category files are opened in: the year folder in force,
    // or, while none could be entered, the folder the program was started in
    // (which the message of MODIFAN names).
    QString categoryFolder() const;

    // Menu entries "Changer l'année", "Avant l'exposition" (a menu: the
    // catalogue, the judging cards in A6 or A5, the cage labels, the import
    // of entries from a spreadsheet), "Exposants", "Palmarès"
    // and "Quitter".
    QAction *an = nullptr;
    QMenu *avant = nullptr;
    QAction *exposition = nullptr;
    QAction *catalogue = nullptr;
    QAction *fichesA6 = nullptr;
    QAction *fichesA5 = nullptr;
    QAction *etiquettes = nullptr;
    QAction *juges = nullptr;
    QAction *comptes = nullptr;
    QAction *importer = nullptr;
    QAction *exposants = nullptr;
    QAction *palm = nullptr;
    QAction *quitte = nullptr;

    // Tells whether an entry window is open (see the class comment).
    std::function<bool()> entryOpen;
    // The category open in the entry window, or nullptr: "Exposants"
    // counts its rows instead of its file, and "Harmoniser" rewrites them
    // there.
    std::function<Category *()> openCategory;
    // Called when "Harmoniser" or an import wrote files of the year.
    std::function<void()> yearFilesChanged;
    // Ends the program on "Quitter"; by default QCoreApplication::exit(0),
    // which asks no window to close. Tests replace it.
    std::function<void()> quitHook;

signals:
    // A category was chosen: Module1::NUMCAT is now index.
    void categoryChosen(int index);
    // A category button was clicked while the entry window is open.
    void entryRaiseRequested();

private:
    void changeYear();
    void categoryClicked(int index);
    void showYear();

    QLabel *m_label = nullptr;
    QPushButton *m_buttons[CategoryCount] = {};
    QButtonGroup *m_group = nullptr;
    QString m_year;       // last year whose folder was entered
    QString m_yearFolder; // and that folder
    QString m_startFolder; // the current folder when the window was made
};
