#pragma once

#include "core/show/cardlayout.h"
#include "core/show/labelsheet.h"

#include <QString>

class QWidget;

// The start window's menu "Avant l'exposition": writes the catalogue, the
// judging cards or the cage labels of the working year (ShowDocuments
// decides everything), with a progress dialog when the work takes longer
// than half a second; then opens the PDF in the desktop's viewer, or names
// its folder in a message when no viewer answers. What could not be read or
// written is told in a message. Each returns true when everything was
// written.
bool runCatalogue(QWidget *parent, const QString &year, const QString &yearFolder);
bool runCards(QWidget *parent, const QString &year, const QString &yearFolder, CardFormat format);
// The judges' sheets; the warnings of their first page (a judge loaded
// beyond the usual, a category without judge) are told too.
bool runJudges(QWidget *parent, const QString &year, const QString &yearFolder);
bool runLabels(QWidget *parent, const QString &year, const QString &yearFolder,
               const LabelSheet &sheet, int firstLabel);
// "Exposition…" and "Comptes…": their dialog on the working year, or a
// message when the year has no folder yet.
void runShowSettings(QWidget *parent, const QString &year, const QString &yearFolder);
void runAccounts(QWidget *parent, const QString &year, const QString &yearFolder);
