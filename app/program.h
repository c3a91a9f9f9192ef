#pragma once

#include <QObject>
#include <QPointer>

#include "gui/entry/saisie.h"

class depart;

// Ties the two windows together: the start window, shown first, and the
// entry window, created on a category click and destroyed by its "Menu".
class Program : public QObject {
    Q_OBJECT
public:
    Program();
    ~Program() override;

    depart *start() const { return m_start; }
    // The open entry window, or nullptr.
    saisie *entry() const { return m_entry; }

    // Shows the start window maximised.
    void show();

    // Opens the entry window on a category (what its button does): the file
    // of that category in the start window's year folder. Returns the
    // window, or nullptr when the category could not be loaded (the user has
    // been told).
    saisie *openCategory(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void raiseEntry();
    void showStart();

    depart *m_start;
    QPointer<saisie> m_entry;
};
