#pragma once

#include <functional>

class QObject;

// The system asking the program to end: SIGTERM and SIGHUP (a kill, the
// terminal or the session going away) on Linux; the console's close, logoff
// and shutdown events on Windows (a windowed program's logoff and shutdown
// also reach Qt's session manager). The handler runs on the thread of
// context, from its event loop, as an ordinary event: it may write files and
// end the program.
namespace platform {

void onTerminationRequest(QObject *context, std::function<void()> handler);

} // namespace platform
