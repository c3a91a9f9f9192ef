#pragma once

#include <QObject>
#include <QPointer>

#include "gui/entry/saisie.h"

class depart;
class YearRegister;

// Ties the two windows together: the start window, shown first, and the
// entry window, created on a category click and destroyed by its "Menu".
class Program : public QObject {
    Q_OBJECT
public:
    Program();
    ~Program() override;

    depart *start() const { return m_start; }
    // The register of the working year's exhibitors and pigeons, read on a
    // thread of its own from the start (the start window does not wait).
    YearRegister *yearRegister() const { return m_register; }
    // The open entry window, or nullptr.
    saisie *entry() const { return m_entry; }

    // Shows the start window maximised.
    void show();

    // Opens the entry window on a category (what its button does): the file
    // of that category in the start window's year folder. Returns the
    // window, or nullptr when the category could not be loaded (the user has
    // been told).
    saisie *openCategory(int index);

    // "Quitter": with an entry window whose rows are not stored, asks
    // whether to store them first, to quit with them kept in the journal,
    // or to go back; then ends the program (QCoreApplication::exit) unless
    // the person went back or nothing could be kept. True when the program
    // is ending.
    bool quit();
    // The end of the session or a termination signal: the rows of an open
    // entry window that are not stored go into its journal at once. False
    // when the journal could not be written (told in a message when tell is
    // set; a program being ended by the system shows none).
    bool keepJournal(bool tell = true);
    // Makes the program keep the journal and end when the system asks it to
    // end (SIGTERM, SIGHUP) and keep it when the desktop session ends.
    void handleTermination();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void raiseEntry();
    void showStart();
    // The register follows the start window's year folder.
    void followYear();

    depart *m_start;
    YearRegister *m_register = nullptr;
    QString m_registerFolder;
    QPointer<saisie> m_entry;
};
