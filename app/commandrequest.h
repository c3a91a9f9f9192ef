#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for, read from its arguments by
// QCommandLineParser, from one table of the program's options; the French
// help text. The actions themselves are in commandline.cpp.
namespace commandline {

// What the command line asks for: at most one document.
enum class Action { None, Palmares, Catalogue, Cards, Labels, Judges, Accounts, Import };

struct Request {
    bool help = false;
    bool version = false;
    Action action = Action::None;
    QString actionName; // as typed, for messages
    QString year;
    QString folder;
    QString format;     // --format (judging cards)
    QString sheet;      // --planche (labels)
    QString first;      // --debut (labels)
    QString file;       // the spreadsheet to import
    QString error; // French; set when the arguments are not understood
};

// The help text ("mervandes --help"), in French.
QString usage();

// The arguments (without the program's name) read; Request::error says,
// in French, what is not understood.
Request parse(const QStringList &args);

// Whether an argument's name ("--palmares", "--dossier" of "--dossier=x")
// is one of the program's options.
bool isOwnOption(const QString &name);

} // namespace commandline
