#include "app/program.h"

#include "gui/entry/saisie.h"
#include "gui/start/depart.h"

#include "core/category/category.h"
#include "core/data/categoryfile.h"
#include "core/register/registertypinghelp.h"
#include "core/register/yearregister.h"
#include "core/year/showsettings.h"
#include "core/state/module1.h"
#include "gui/dialogs/dialogs.h"

#include "core/platform/termination.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QStandardPaths>
#include <QDir>
#include <QEvent>

Program::Program()
    : m_start(new depart)
{
    // Closing the start window while an entry window is open leaves the
    // program running; "Menu" shows the start window again.
    m_start->setAttribute(Qt::WA_QuitOnClose, false);
    m_start->entryOpen = [this] { return !m_entry.isNull(); };
    m_start->quitHook = [this] { quit(); };
    connect(m_start, &depart::categoryChosen, this, [this](int index) { openCategory(index); });
    connect(m_start, &depart::entryRaiseRequested, this, &Program::raiseEntry);
    m_start->installEventFilter(this);
    // The earlier years' register is kept in the person's own cache folder
    // (never beside the shared year folders), so that a later start reads
    // only the working year's files.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    m_register = new YearRegister(cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("registre")), this);
    // Another station's store is noticed by the size and time of its file.
    m_register->setPolling(15000);
    // A newer register: the open grid's marks and status line asked again.
    connect(m_register, &YearRegister::snapshotReady, this, [this] {
        if (m_entry)
            m_entry->typingHelpChanged();
    });
    // "Exposants" and "Harmoniser" count and rewrite the open category in
    // its rows; the register reads the files harmonised.
    m_start->openCategory = [this]() -> Category * { return m_entry ? m_entry->category() : nullptr; };
    m_start->yearFilesChanged = [this] { m_register->refresh(); };
}

void Program::followYear()
{
    const QString folder = m_start->categoryFolder();
    if (folder == m_registerFolder)
        return;
    m_registerFolder = folder;
    m_register->setYear(Module1::ANNEE, folder);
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
    followYear();
}

saisie *Program::openCategory(int index)
{
    if (m_entry) {
        raiseEntry();
        return m_entry;
    }
    const QString path = QDir(m_start->categoryFolder()).filePath(categoryfile::fileName(index));
    followYear();
    auto *window = new saisie(index, m_start->caption(index), path);
    YearRegister *reg = m_register;
    auto help = std::make_unique<RegisterTypingHelp>([reg] { return reg->snapshot(); }, index);
    // The rings' years checked against the category's age class.
    help->setSeason(showsettings::seasonFor(Module1::ANNEE, m_start->categoryFolder()));
    window->setTypingHelp(std::move(help));
    window->showStart = [this] {
        // The window is closing and deletes itself; it is no longer the
        // open entry window.
        m_entry = nullptr;
        m_register->refresh(); // what was stored counts at once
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

bool Program::quit()
{
    if (m_entry && m_entry->category()) {
        const std::optional<Question> q = m_entry->category()->quitQuestion(m_entry->windowTitle());
        if (q) {
            raiseEntry();
            switch (Dialogs::instance().ask(m_entry, *q)) {
            case Question::Answer::StoreAndQuit:
                // What "Menu" does; the window is gone once it has stored
                // (or put the rows into a recovery file).
                m_entry->menuClick();
                if (m_entry)
                    return false;
                break;
            case Question::Answer::QuitUnstored:
                if (!keepJournal())
                    return false;
                break;
            default:
                return false;
            }
        }
    }
    QCoreApplication::exit(0);
    return true;
}

bool Program::keepJournal(bool tell)
{
    if (!m_entry || !m_entry->category())
        return true;
    QString error;
    if (m_entry->category()->flushJournal(&error))
        return true;
    if (!tell)
        return false;
    Dialogs::instance().message(m_entry,
                                QStringLiteral("Les fiches non enregistrées n'ont pas pu être gardées : %1.\n\n"
                                               "Le programme reste ouvert ; choisissez « Menu » pour les "
                                               "enregistrer.")
                                    .arg(error),
                                m_entry->windowTitle(), QMessageBox::Critical);
    return false;
}

void Program::handleTermination()
{
    platform::onTerminationRequest(this, [this] {
        keepJournal(false);
        QCoreApplication::exit(0);
    });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Logout or shutdown: the session may end the program without
        // another word.
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { keepJournal(false); });
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { keepJournal(false); });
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
