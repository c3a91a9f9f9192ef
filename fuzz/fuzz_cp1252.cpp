// Windows-1252 both ways. Every byte decodes to one character and encodes
// back to itself; any UTF-16 text encodes to one byte per code unit, '?' for
// what the code page cannot hold; a fitted field is the fitted text encoded;
// a grid row keeps what it is given, as the code page can hold it.
//
// Input: the bytes, read once as Windows-1252 and once as UTF-16.

#include "fuzzcheck.h"

#include "core/data/fiche.h"
#include "core/rows/gridrow.h"
#include "core/text/cp1252.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *p = reinterpret_cast<const char *>(data);
    const qsizetype n = static_cast<qsizetype>(size);

    // Bytes to text and back.
    const QString text = cp1252::decode(p, n);
    FUZZ_CHECK(text.size() == n);
    FUZZ_CHECK(cp1252::encode(text) == QByteArray(p, n));
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = data[i];
        FUZZ_CHECK(text.at(i).unicode() == cp1252::toUnicode(b));
        FUZZ_CHECK(cp1252::code(cp1252::toUnicode(b)) == b);
    }

    // UTF-16 to bytes.
    QString wide(n / 2, Qt::Uninitialized);
    std::memcpy(wide.data(), data, static_cast<size_t>(n / 2) * 2);
    const QByteArray bytes = cp1252::encode(wide);
    FUZZ_CHECK(bytes.size() == wide.size());
    QString readable; // the text as the code page keeps it
    for (qsizetype i = 0; i < wide.size(); ++i) {
        const char16_t c = wide.at(i).unicode();
        const unsigned char b = static_cast<unsigned char>(bytes.at(i));
        if (cp1252::canEncode(c)) {
            FUZZ_CHECK(cp1252::code(c) == b);
            FUZZ_CHECK(cp1252::toUnicode(b) == c);
        } else {
            FUZZ_CHECK(b == '?');
        }
        readable += QChar(cp1252::toUnicode(b));
    }
    FUZZ_CHECK(cp1252::decode(bytes.constData(), bytes.size()) == readable);

    // Fixed-width fields, at every width of the record and a few more.
    for (int width : {0, 1, 2, FICHE::kNumeroWidth, FICHE::kPigeonWidth, FICHE::kLocaliteWidth,
                      FICHE::kNomWidth, 40}) {
        char field[48];
        std::memset(field, 0x55, sizeof field);
        cp1252::encodeFitted(wide, field, width);
        FUZZ_CHECK(std::memcmp(field, cp1252::encode(fitText(wide, width)).constData(), width) == 0);
        FUZZ_CHECK(static_cast<unsigned char>(field[width]) == 0x55); // nothing past the field
    }

    // A grid row: the six cells hold pieces of both texts, set in any order
    // and over one another.
    GridRow row;
    QString expected[GridRow::kCells];
    for (int k = 0; k < 2 * GridRow::kCells; ++k) {
        const int c = (k * 5 + (n ? data[k % n] : 0)) % GridRow::kCells;
        const QString piece = (k % 2 ? wide : text).mid(k * 3, 7 + k);
        row.setCell(c, piece);
        // A text cell keeps no more than its field holds.
        const int width = textWidth(c);
        const qsizetype kept = width >= 0 ? std::min<qsizetype>(piece.size(), width) : piece.size();
        expected[c] = cp1252::decode(cp1252::encode(piece).constData(), kept);
        for (int d = 0; d < GridRow::kCells; ++d)
            FUZZ_CHECK_TEXT(row.cell(d) == expected[d], row.cell(d), expected[d]);
    }
    return 0;
}
