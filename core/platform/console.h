#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// The command line of a windowed program, on a console or redirected.
namespace platform {

// For the command line of a windowed program: on Windows a program built
// for windows starts without standard output or error, so what it prints
// from a command prompt is lost. Where either is missing, the console of
// the program that started it (cmd.exe, PowerShell) is joined; redirections
// made by the caller are kept. Nothing to do on POSIX systems.
void joinParentConsole();

// The program's arguments after its own name, as typed. On Windows they are
// read as wide strings from the command line (GetCommandLineW,
// CommandLineToArgvW): the narrow argv holds them in the ANSI code page, in
// which a path with a letter outside it (a Polish or Czech name, on a
// French Windows) is mangled. On POSIX systems argv, whose bytes are UTF-8.
QStringList commandLineArguments(int argc, char **argv);

// The first of those arguments that no text can hold as typed (POSIX: its
// bytes are not valid UTF-8, a folder named by an older system), with
// U+FFFD in place of the bytes; an empty text when every one can. A folder
// or file named by it would be another one. Windows: always empty.
QString unreadableArgument(int argc, char **argv);

// Writes text to stream (stdout or stderr). On a Windows console as wide
// characters (WriteConsoleW), which it shows whatever its code page, left
// as it was; redirected to a file or a pipe, and on POSIX systems, as UTF-8
// bytes.
void writeText(std::FILE *stream, const QString &text);

} // namespace platform
