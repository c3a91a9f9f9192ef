// Number reading and number writing of arbitrary texts and values.
//
// Reading: the text and byte versions agree, nothing reads as NaN, and a
// text the sort takes for a number is stored as that number. Writing: the
// first eight bytes as a double (any bit pattern); what is shown for a
// finite value reads back as a finite value that shows the same, and the
// texts shown for NaN and the infinities are stored as 0.

#include "fuzzcheck.h"

#include "core/data/fiche.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkText(const QString &text)
{
    const double points = pointsValue(text);
    FUZZ_CHECK(!std::isnan(points));
    const double region = regionValue(text);
    FUZZ_CHECK(!std::isnan(region));
    FUZZ_CHECK(region == std::nearbyint(region));

    // A cell the sort takes for a number (in the form number writing gives)
    // is stored as the value it was sorted by.
    for (QChar sep : {QLatin1Char(','), QLatin1Char('.')}) {
        double shown = 0.0;
        if (parseDisplayedNumber(text, sep, &shown)) {
            FUZZ_CHECK(!std::isnan(shown));
            FUZZ_CHECK_TEXT(pointsValue(text) == shown, text, writeNumber(shown, QLatin1Char('.')));
        }
    }
}

void checkValue(double value)
{
    for (QChar sep : {QLatin1Char(','), QLatin1Char('.')}) {
        const QString shown = writeNumber(value, sep);
        FUZZ_CHECK(!shown.isEmpty());
        if (std::isnan(value)) {
            FUZZ_CHECK(shown == QLatin1String("NaN"));
        } else if (std::isinf(value)) {
            FUZZ_CHECK(shown == QLatin1String(value > 0 ? "Inf" : "-Inf"));
        } else {
            // General decimal form: an optional minus, at most 15 significant
            // digits, the separator, an exponent; nothing else.
            int significant = 0;
            bool inMantissa = true;
            QString mantissa;
            for (QChar ch : shown) {
                const ushort u = ch.unicode();
                if (u == 'E')
                    inMantissa = false;
                else if (u >= '0' && u <= '9')
                    significant += (inMantissa && (significant > 0 || u != '0')) ? 1 : 0;
                else
                    FUZZ_CHECK_TEXT(ch == sep || u == '-' || u == '+', shown, QString(ch));
                if (inMantissa)
                    mantissa += ch;
            }
            FUZZ_CHECK_TEXT(significant >= 1 || value == 0.0, shown, QString());
            FUZZ_CHECK_TEXT(significant <= 15, shown, QString());
            // No trailing zeros after the separator, no separator alone.
            if (mantissa.contains(sep))
                FUZZ_CHECK_TEXT(!mantissa.endsWith(QLatin1Char('0')) && !mantissa.endsWith(sep),
                                shown, QString());

            // Shown, read back as the sort and the save read it, shown again.
            double back = 0.0;
            FUZZ_CHECK_TEXT(parseDisplayedNumber(shown, sep, &back), shown, QString());
            FUZZ_CHECK_TEXT(std::isfinite(back), shown, QString());
            FUZZ_CHECK_TEXT(writeNumber(back, sep) == shown, shown, writeNumber(back, sep));
            FUZZ_CHECK(pointsValue(shown) == back);
            if (value == 0.0)
                FUZZ_CHECK(sameBits(back, 0.0));
        }
        // Non-finite values: their texts hold no leading number.
        if (!std::isfinite(value))
            FUZZ_CHECK(sameBits(pointsValue(shown), 0.0));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *p = reinterpret_cast<const char *>(data);
    const qsizetype n = static_cast<qsizetype>(size);

    // The bytes as a Windows-1252 text (what a cell can hold): the text and
    // the byte readers agree to the bit.
    const QString text = cp1252::decode(p, n);
    const double fromText = readNumber(text);
    const double fromBytes = readNumber(p, n);
    FUZZ_CHECK(!std::isnan(fromText));
    FUZZ_CHECK(sameBits(fromText, fromBytes));
    checkText(text);

    // The bytes as UTF-16: characters no cell can hold must not disturb it.
    QString wide(n / 2, Qt::Uninitialized);
    std::memcpy(wide.data(), data, static_cast<size_t>(n / 2) * 2);
    FUZZ_CHECK(!std::isnan(readNumber(wide)));
    checkText(wide);

    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        checkValue(value);
    }
    return 0;
}
