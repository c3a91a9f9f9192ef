#pragma once

namespace platform {

// For the command line of a windowed program: on Windows a program built
// for windows starts without standard output or error, so what it prints
// from a command prompt is lost. Where either is missing, the console of
// the program that started it (cmd.exe, PowerShell) is joined and given
// UTF-8 text; redirections made by the caller are kept. Nothing to do on
// POSIX systems.
void joinParentConsole();

} // namespace platform
