#pragma once

#include <QString>

#include <functional>

class QWidget;

// The start window's "Importer des engagements": asks for the spreadsheet
// (CSV or tab-separated text), shows its first lines with what each column
// is taken as (ImportPreviewDialog) for the person to change or cancel,
// imports its lines into the working year's categories (EntryImport::run
// decides everything) and tells in a message how many lines went into which
// category, which were written with the register's spelling and which were
// left out, with their line numbers; filesChanged (when set) is called once
// a line went into a file, so that the year's register reads it at once.
// Returns true when every line was imported.
bool runImport(QWidget *parent, const QString &year, const QString &yearFolder,
               const std::function<void()> &filesChanged = {});
