#include "app/program.h"

#include "gui/entry/saisie.h"
#include "gui/start/depart.h"

#include "core/data/categoryfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

Program::Program()
    : m_start(new depart)
{
    // Closing the start window while an entry window is open leaves the
    // program running; "Menu" shows the start window again.
    m_start->setAttribute(Qt::WA_QuitOnClose, false);
    m_start->entryOpen = [this] { return !m_entry.isNull(); };
    connect(m_start, &depart::categoryChosen, this, [this](int index) { openCategory(index); });
    connect(m_start, &depart::entryRaiseRequested, this, &Program::raiseEntry);
    m_start->installEventFilter(this);
}

bool Program::eventFilter(QObject *watched, QEvent *event)
{
    // The start window's own close box ends the program unless an entry
    // window is open; then the start window only hides until "Menu".
    if (watched == m_start && event->type() == QEvent::Close && m_entry.isNull())
        QCoreApplication::exit(0);
    return QObject::eventFilter(watched, event);
}

Program::~Program()
{
    delete m_entry.data();
    delete m_start;
}

void Program::show()
{
    m_start->showMaximized();
}

saisie *Program::openCategory(int index)
{
    if (m_entry) {
        raiseEntry();
        return m_entry;
    }
    const QString path = QDir(m_start->categoryFolder()).filePath(categoryfile::fileName(index));
    auto *window = new saisie(index, m_start->caption(index), path);
    window->showStart = [this] {
        // The window is closing and deletes itself; it is no longer the
        // open entry window.
        m_entry = nullptr;
        showStart();
    };
    window->hideStart = [this] { m_start->hide(); };
    if (!window->load()) {
        delete window;
        return nullptr;
    }
    m_entry = window;
    window->showMaximized();
    window->activateWindow();
    return window;
}

void Program::raiseEntry()
{
    if (!m_entry)
        return;
    m_entry->raise();
    m_entry->activateWindow();
}

void Program::showStart()
{
    if (m_start->isHidden())
        m_start->show();
    m_start->raise();
    m_start->activateWindow();
}
