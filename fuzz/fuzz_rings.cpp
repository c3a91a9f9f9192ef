// The pigeon ring's notations over arbitrary texts (the bytes read as UTF-8
// and as Windows-1252, whole and line by line).
//
// A ring read has a compact form of at most 12 characters, when it has one,
// that reads again as the same ring with the same identity; the text and the
// byte readers agree. The pigeon field never gets more than 12 characters: a
// text that fits is kept as typed, a compact form is the ring's, and
// anything else is the text's start. A ring's key reads back as itself; a
// free text's key holds no capital (it never meets a ring's) and, when it
// does not read as a ring, folds to itself again.

#include "fuzzcheck.h"

#include "core/ring/ring.h"
#include "core/text/cp1252.h"

#include <QStringList>

#include <cstdint>
#include <string_view>

namespace {

QString keyShown(const rings::Key &key)
{
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

bool ringKey(const rings::Key &key)
{
    return key[0] >= 'A' && key[0] <= 'Z';
}

void checkKey(const rings::Key &key, const QString &from)
{
    const rings::Key again = rings::identity(rings::keyText(key));
    if (ringKey(key)) {
        FUZZ_CHECK_TEXT(again == key, keyShown(key), keyShown(again));
        FUZZ_CHECK_TEXT(rings::identity(std::string_view(key.data(), key.size())) == key, from, keyShown(key));
    } else {
        for (char c : key)
            FUZZ_CHECK_TEXT(!(c >= 'A' && c <= 'Z'), from, keyShown(key));
        // A free text cut to 12 characters may read as a ring then; when
        // it does not, its key is folded already.
        if (!ringKey(again))
            FUZZ_CHECK_TEXT(again == key, keyShown(key), keyShown(again));
    }
}

void checkText(const QString &text)
{
    const std::optional<Ring> ring = Ring::parse(text);
    const rings::Key key = rings::identity(text);
    checkKey(key, text);

    // The byte reader, over the text's Windows-1252 bytes.
    const QByteArray bytes = cp1252::encode(text);
    FUZZ_CHECK(rings::identity(std::string_view(bytes.constData(), size_t(bytes.size()))) == key);
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii && text.size() <= 64) {
        const std::optional<Ring> fromBytes = Ring::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
        FUZZ_CHECK_TEXT(fromBytes.has_value() == ring.has_value(), text, QString());
        if (ring)
            FUZZ_CHECK_TEXT(fromBytes->sameRing(*ring) && fromBytes->country == ring->country, text, QString());
    }

    if (ring) {
        FUZZ_CHECK_TEXT(ring->sameRing(*ring), text, QString());
        FUZZ_CHECK_TEXT(ring->country.size() >= 2 && ring->country.size() <= 3, text, ring->country);
        const QString compact = ring->compact();
        FUZZ_CHECK_TEXT(compact.size() <= rings::kFieldWidth, text, compact);
        // A ring whose identity fits has a form that fits.
        FUZZ_CHECK_TEXT(!ringKey(key) || !compact.isEmpty(), text, keyShown(key));
        if (!compact.isEmpty()) {
            const std::optional<Ring> back = Ring::parse(compact);
            FUZZ_CHECK_TEXT(back.has_value(), text, compact);
            FUZZ_CHECK_TEXT(back->sameRing(*ring), text, compact);
            FUZZ_CHECK_TEXT(back->compact() == compact, compact, back->compact());
            const rings::Key compactKey = rings::identity(compact);
            FUZZ_CHECK_TEXT(ringKey(compactKey), text, compact);
            FUZZ_CHECK_TEXT(compactKey == key, keyShown(key), keyShown(compactKey));
        }
    }

    const rings::Fitted fitted = rings::fitToField(text);
    FUZZ_CHECK_TEXT(fitted.text.size() <= rings::kFieldWidth, text, fitted.text);
    if (text.size() <= rings::kFieldWidth) {
        FUZZ_CHECK_TEXT(fitted.how == rings::Fitted::How::AsTyped && fitted.text == text, text, fitted.text);
    } else if (fitted.how == rings::Fitted::How::Compact) {
        FUZZ_CHECK_TEXT(ring && fitted.text == ring->compact(), text, fitted.text);
        FUZZ_CHECK_TEXT(rings::identity(fitted.text) == key, text, fitted.text);
    } else {
        FUZZ_CHECK_TEXT(fitted.how == rings::Fitted::How::Cut, text, fitted.text);
        FUZZ_CHECK_TEXT(!ring || ring->compact().isEmpty(), text, fitted.text);
        FUZZ_CHECK_TEXT(fitted.text == text.left(rings::kFieldWidth), text, fitted.text);
    }
}

void checkAll(const QString &text)
{
    checkText(text);
    if (text.contains(QLatin1Char('\n'))) {
        for (const QString &line : text.split(QLatin1Char('\n')))
            checkText(line);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const char *p = reinterpret_cast<const char *>(data);
    const qsizetype n = static_cast<qsizetype>(size);
    checkAll(QString::fromUtf8(p, n));
    checkAll(cp1252::decode(p, n));
    return 0;
}
