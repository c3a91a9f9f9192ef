#pragma once

#include <QString>

class QWidget;

// The start window's "Importer des engagements": asks for the spreadsheet
// (CSV or tab-separated text), imports its lines into the working year's
// categories (EntryImport::run decides everything) and tells in a message
// how many lines went into which category and which were left out, with
// their line numbers. Returns true when every line was imported.
bool runImport(QWidget *parent, const QString &year, const QString &yearFolder);
