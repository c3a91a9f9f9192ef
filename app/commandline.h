#pragma once

// The command line of the program:
//   mervandes --palmares [ANNÉE] [--dossier DOSSIER]
//   mervandes --catalogue [ANNÉE] [--dossier DOSSIER]
//   mervandes --fiches [ANNÉE] [--format A6|A5] [--dossier DOSSIER]
//   mervandes --etiquettes [ANNÉE] --planche 3x8|3x7|2x7 [--debut N] [--dossier DOSSIER]
//   mervandes --juges [ANNÉE] [--dossier DOSSIER]
//   mervandes --comptes [ANNÉE] [--dossier DOSSIER]
//   mervandes --help
//   mervandes --version
// It opens no window and needs no display. The catalogue, the judging cards
// and the labels write one PDF each (ShowDocuments) and tell what they did
// as the palmarès does. The palmarès writes the paths of
// the files it wrote on standard output, one a line, and its French
// messages on standard error; its exit status is 0 only when everything was
// written (the three files, every category file read), 1 otherwise, 2 for
// arguments it does not understand.
//
// Without any of these arguments the program starts its windows as always.
namespace commandline {

// Whether the arguments ask for the command line rather than the windows.
bool wanted(int argc, char **argv);

// Runs the command line; returns the exit status. Makes the application
// object it needs (a QGuiApplication on the offscreen platform, for the
// fonts of the PDF) unless one exists.
int run(int argc, char **argv);

} // namespace commandline
