#pragma once

#include "core/palmares/palmaresdata.h"

#include <QByteArray>

class QIODevice;

// The palmarès as a spreadsheet that a French spreadsheet program opens
// directly: UTF-8 with a byte order mark, fields separated by ';', numbers
// with a decimal comma, fields quoted as RFC 4180 says (between double
// quotes when they hold a ';', a double quote, a line break or leading or
// trailing blanks, a double quote written twice), lines ended by CR LF.
//
// A header line, then one line per ranked entry (those each category's
// printout lists), category after category: year, category index,
// category, place, card number, name, locality, pigeon, region, points as
// stored, and when the show sets a share of prize winners (exposition.ini's
// "primes"), a last column «Primé» holding «oui» or nothing. The card
// number, name, locality and pigeon are text: one that a
// spreadsheet would take for a formula (beginning with '=', '+', '-', '@',
// a tab or a carriage return) is written after a "'", which the
// spreadsheet shows as text; region and points stay numbers.
namespace palmares {

QByteArray csv(const PalmaresData &data);
// The same written to device as it is made; false when the device refused
// bytes.
bool writeCsv(QIODevice &device, const PalmaresData &data);

// One field, quoted when it needs to be.
QString csvField(const QString &text);
// A text field: guarded with a leading "'" when a spreadsheet would run it
// as a formula, then quoted when it needs to be.
QString csvTextField(const QString &text);

} // namespace palmares
