#pragma once

class QCoreApplication;

// Qt's own texts in French: the buttons and labels of the dialogs Qt makes
// itself (a file dialog, a message box's standard buttons, an input box).
// The program's texts are French already; Qt's are English unless its
// translation, "qtbase_fr.qm", is installed. It is looked for in the folder
// "translations" beside the program (the Windows folder carries it), then
// in Qt's own folder of translations (Debian's qt6-translations-l10n).
namespace qtfrench {

// Installs the translation into app; false when none was found (Qt's
// texts stay English, nothing else changes).
bool install(QCoreApplication &app);

} // namespace qtfrench
