/*
 * Converts between UTF-16 text and Windows-1252 bytes, one code unit for one byte. toUnicode()
 * indexes the table of the high bytes and code() searches the same table the other way, so the two
 * stay each other's inverse. Decoding, encoding and the case-fold table are all built on this
 * pair.
 */
#include "core/text/cp1252.h"

#include <array>

namespace cp1252 {

namespace {

// Bytes 80 to 9F.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t toUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

int code(char16_t c)
{
    // U+0080 to U+009F are left to the table: U+0081 is found there and gives 81, but U+0080 gives
    // -1, because byte 80 is the euro sign.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

QString decode(const char *bytes, qsizetype n)
{
    QString out(n, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        d[i] = toUnicode(static_cast<unsigned char>(bytes[i]));
    return out;
}

static inline char encodeChar(char16_t c)
{
    const int k = code(c);
    return static_cast<char>(k >= 0 ? k : '?');
}

QByteArray encode(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = encodeChar(s[i]);
    return out;
}

// Writes exactly width bytes and no terminator: "ab" in a field of 4 gives "ab" and two spaces.
void encodeFitted(const QString &text, char *out, qsizetype width)
{
    const qsizetype n = std::min<qsizetype>(text.size(), width);
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = encodeChar(s[i]);
    for (qsizetype i = n; i < width; ++i)
        out[i] = ' ';
}

const std::array<char, 256> &caseFoldTable()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            // "Œ" (8C) folds to "œ" and gives 9C; "µ" (B5) folds to the Greek letter, which has no
            // code, and stays B5.
            const QChar folded = QChar(toUnicode(static_cast<unsigned char>(b))).toCaseFolded();
            const int c = code(folded.unicode());
            t[size_t(b)] = char(c >= 0 ? c : b);
        }
        return t;
    }();
    return table;
}

} // namespace cp1252
