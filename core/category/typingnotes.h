#pragma once

#include "core/ring/ring.h"

#include <QString>

// What the status line says while a text cell is typed and when it is left,
// so that nothing is cut without a word: the field's width in the record
// and what it will keep.
namespace typingnotes {

// While typing into column: text is the cell's text now, refused that the
// last key was not taken (the cell already as long as it takes). Empty when
// there is nothing to say (the text fits). The pigeon is told what it will
// be written as when the cell is left.
QString whileTyping(int column, const QString &text, bool refused);

// When the pigeon cell was left: what its typed text was written as
// (empty when it was kept as typed).
QString whenLeft(const QString &typed, const rings::Fitted &fitted);

} // namespace typingnotes
