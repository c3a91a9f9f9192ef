#include "core/platform/termination.h"

#include <QMetaObject>
#include <QObject>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
QObject *g_context = nullptr;
std::function<void()> *g_handler = nullptr;
} // namespace

#ifdef Q_OS_WIN

namespace {
BOOL WINAPI consoleEvent(DWORD type)
{
    if (type != CTRL_CLOSE_EVENT && type != CTRL_LOGOFF_EVENT && type != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    // This runs on a thread of its own: the handler runs on the program's
    // thread, and the system waits until it is done.
    QMetaObject::invokeMethod(g_context, [] { (*g_handler)(); }, Qt::BlockingQueuedConnection);
    return TRUE;
}
} // namespace

void onTerminationRequest(QObject *context, std::function<void()> handler)
{
    g_context = context;
    g_handler = new std::function<void()>(std::move(handler));
    SetConsoleCtrlHandler(consoleEvent, TRUE);
}

#else

namespace {
int g_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: one byte into a pipe that the
// event loop watches.
void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
} // namespace

void onTerminationRequest(QObject *context, std::function<void()> handler)
{
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    g_context = context;
    delete g_handler;
    g_handler = new std::function<void()>(std::move(handler));
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_pipe[0], &byte, 1);
        notifier->setEnabled(false); // once is enough: the program ends
        (*g_handler)();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

#endif

} // namespace platform
