// Not a test by itself: the program side of tst_deadkeys, run on the X
// server that test starts, with the platform and input method it chooses.
// It opens category 0 of the folder given as its argument in an entry
// window, puts card number 1 on the first row and the cursor on its name
// cell, then says "ready" on standard output and waits for key presses from
// the X server. F12 ends the typing: it says "name [<text of the name cell>]"
// (UTF-8), stores with "Menu" and leaves, with status 0 when stored.
//
// Everything before F12 is the person's typing; F12 itself never reaches the
// grid. The X server hands the key presses over in order, so when F12
// arrives every key typed before it has been through the input method and
// the grid.

#include "core/data/fiche.h"
#include "gui/dialogs/dialogs.h"
#include "gui/entry/saisie.h"
#include "gui/grid/grid.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

// No person answers here: a message goes to standard error.
class LoggedDialogs : public Dialogs {
public:
    void message(QWidget *, const QString &text, const QString &, QMessageBox::Icon) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Catches F12 before anything else sees it.
class EndOfTyping : public QObject {
public:
    explicit EndOfTyping(saisie *w)
        : m_window(w)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F12) {
            if (event->type() == QEvent::KeyPress && !m_done) {
                m_done = true;
                QTimer::singleShot(0, m_window, [this] { finish(); });
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void finish()
    {
        Grid *g = m_window->current();
        say("name [" + g->TextMatrix(1, Column::Nom).toUtf8() + "]");
        const bool stored = m_window->menuClick();
        say(stored ? "stored" : "not stored");
        QCoreApplication::exit(stored ? 0 : 1);
    }

    saisie *m_window;
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: deadkeys_helper <folder holding fpigeons0>\n");
        return 2;
    }
    LoggedDialogs dialogs;
    Dialogs::setInstance(&dialogs);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The window deletes itself when it closes, after storing.
    QPointer<saisie> w =
        new saisie(0, QStringLiteral("CATEGORIE"), QDir(folder).filePath(QStringLiteral("fpigeons0")));
    if (!w->load())
        return 3;
    w->showStart = [] {};
    Grid *g = w->current();
    g->setTextMatrix(1, Column::Numero, QStringLiteral("1"));
    g->setRow(1);
    g->setCol(Column::Nom);

    EndOfTyping end(w);
    app.installEventFilter(&end);

    w->show();
    w->activateWindow();
    g->setFocus();

    // Ready once the window holds the X input focus and the grid the
    // keyboard focus: key presses sent from then on reach the grid.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, w, [&] {
        if (w->isActiveWindow() && QApplication::focusWidget() == g) {
            poll.stop();
            say("ready " + QGuiApplication::platformName().toUtf8());
        } else {
            w->activateWindow();
            g->setFocus();
        }
    });
    poll.start(50);
    const int status = app.exec();
    delete w;
    return status;
}
