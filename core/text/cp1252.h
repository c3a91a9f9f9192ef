#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// Windows-1252, the code page of the category files.
//
// Decoding maps all 256 bytes: 00-7F and A0-FF to the same code points,
// 80-9F to the Windows-1252 characters ("€" is 80, "œ" is 9C), and the five
// bytes the code page leaves undefined (81, 8D, 8F, 90, 9D) to the control
// characters of the same value, so that any byte read from a file comes back
// unchanged when written again.
//
// Encoding a character the code page cannot hold gives one '?' byte: one
// character always gives one byte, so a field never grows or shifts its
// neighbours. The grid refuses such characters at typing time, so in practice
// only texts from outside the program can meet this rule.
namespace cp1252 {

// The code of a character in Windows-1252, or -1 when it has none.
int code(char16_t c);

inline bool canEncode(char16_t c) { return code(c) >= 0; }

// The character of a byte.
char16_t toUnicode(unsigned char byte);

QString decode(const char *bytes, qsizetype n);
QByteArray encode(const QString &text);

// Encodes into a fixed-width field: the text is cut to width characters or
// filled with spaces on the right.
void encodeFitted(const QString &text, char *out, qsizetype width);

// Each byte's case-folded byte ("É" to "é", "A" to "a"), made once; a byte
// whose folded character the code page cannot hold stays itself.
const std::array<char, 256> &caseFoldTable();

} // namespace cp1252
