#pragma once

#include <QString>

class QWidget;

// The start window's "Importer des engagements": asks for the spreadsheet
// (CSV or tab-separated text), shows its first lines with what each column
// is taken as (ImportPreviewDialog) for the person to change or cancel,
// imports its lines into the working year's categories (EntryImport::run
// decides everything) and tells in a message how many lines went into which
// category, which were written with the register's spelling and which were
// left out, with their line numbers. Returns true when every line was
// imported.
bool runImport(QWidget *parent, const QString &year, const QString &yearFolder);
