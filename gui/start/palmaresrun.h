#pragma once

#include <QString>

class QWidget;

// The start window's "Palmarès": writes the palmarès of the working year
// into its year folder (Palmares::write decides everything), with a
// progress dialog when the work takes longer than half a second; then opens
// the PDF in the desktop's viewer, or names the folder in a message when no
// viewer answers. What could not be read or written is told in a message.
// Returns true when everything was written.
bool runPalmares(QWidget *parent, const QString &year, const QString &yearFolder);
