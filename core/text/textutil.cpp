#include "core/text/textutil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>

QString frenchDateTime(const QDateTime &moment)
{
    const QLocale french(QLocale::French, QLocale::France);
    const QDateTime local = moment.toLocalTime();
    return QStringLiteral("%1 à %2")
        .arg(french.toString(local.date(), QStringLiteral("d MMMM yyyy")),
             local.time().toString(QStringLiteral("HH:mm")));
}

QByteArrayView trimBlankBytes(QByteArrayView bytes)
{
    qsizetype b = 0;
    qsizetype e = bytes.size();
    while (b < e && bytes[b] == ' ')
        ++b;
    while (e > b && bytes[e - 1] == ' ')
        --e;
    return bytes.sliced(b, e - b);
}

QString trimBlanks(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    if (b == 0 && e == s.size())
        return s;
    return s.mid(b, e - b);
}

namespace {

inline bool skipped(unsigned c) { return c == ' ' || c == '\t' || c == '\n'; }

// Collects the leading number of a character sequence into buf as plain
// ASCII (blanks removed), ready for strtod. Works on any sequence of code
// units whose values are compared with ASCII.
template <typename Ch>
std::string collectNumber(const Ch *p, qsizetype n)
{
    std::string buf;
    qsizetype i = 0;
    auto next = [&]() -> int {
        while (i < n && skipped(static_cast<unsigned>(p[i])))
            ++i;
        return i < n ? static_cast<int>(static_cast<unsigned>(p[i])) : -1;
    };
    int c = next();
    if (c == '+' || c == '-') {
        buf.push_back(static_cast<char>(c));
        ++i;
        c = next();
    }
    bool digits = false;
    while (c >= '0' && c <= '9') {
        buf.push_back(static_cast<char>(c));
        digits = true;
        ++i;
        c = next();
    }
    if (c == '.') {
        buf.push_back('.');
        ++i;
        c = next();
        while (c >= '0' && c <= '9') {
            buf.push_back(static_cast<char>(c));
            digits = true;
            ++i;
            c = next();
        }
    }
    if (!digits)
        return std::string();
    if (c == 'e' || c == 'E') {
        // Taken only when at least one exponent digit follows.
        const qsizetype save = i;
        std::string exp = "e";
        ++i;
        c = next();
        if (c == '+' || c == '-') {
            exp.push_back(static_cast<char>(c));
            ++i;
            c = next();
        }
        bool expDigits = false;
        bool significant = false;
        while (c >= '0' && c <= '9') {
            // Leading zeros dropped, and the exponent kept short: the value
            // is infinite or zero long before 12 digits.
            significant = significant || c != '0';
            if (significant && exp.size() < 12)
                exp.push_back(static_cast<char>(c));
            expDigits = true;
            ++i;
            c = next();
        }
        if (expDigits) {
            if (!significant)
                exp.push_back('0');
            buf += exp;
        }
        else
            i = save;
    }
    return buf;
}

// Locale-independent conversion (strtod would follow LC_NUMERIC, which Qt
// sets from the environment). Out-of-range values give infinity or zero with
// their sign, as strtod would.
double toDouble(const std::string &buf)
{
    if (buf.empty())
        return 0.0;
    const char *b = buf.data();
    const char *e = b + buf.size();
    const bool negative = *b == '-';
    if (*b == '+' || *b == '-')
        ++b;
    double v = 0.0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the exponent's sign and size.
        const auto epos = buf.find_first_of("eE");
        long long mantExp = 0;
        const std::string mant = buf.substr(0, epos);
        const auto dot = mant.find('.');
        const auto firstNonZero = mant.find_first_not_of("+-0.");
        if (firstNonZero != std::string::npos) {
            const auto intEnd = dot == std::string::npos ? mant.size() : dot;
            mantExp = firstNonZero < intEnd ? static_cast<long long>(intEnd - firstNonZero)
                                            : -static_cast<long long>(firstNonZero - intEnd);
        }
        long long ex = 0;
        if (epos != std::string::npos)
            ex = std::clamp(std::strtoll(buf.c_str() + epos + 1, nullptr, 10), -1000000000LL, 1000000000LL);
        v = (ex + mantExp > 0) ? HUGE_VAL : 0.0;
        // Number writing shows the largest doubles, rounded to 15 digits, as
        // up to 1.79769313486232E+308, a hair above the largest double. Such
        // a text reads as the largest double, so that what is shown for any
        // finite value reads back finite and shows the same again.
        // Compared digit by digit: long double is no wider than double on
        // every system (nor read by every from_chars).
        if (v == HUGE_VAL && ex + mantExp == 309) {
            std::string digits;
            for (const char c : mant) {
                if (c >= '0' && c <= '9' && !(digits.empty() && c == '0'))
                    digits += c;
            }
            while (!digits.empty() && digits.back() == '0')
                digits.pop_back();
            std::string limit = "179769313486232";
            const size_t width = std::max(digits.size(), limit.size());
            digits.resize(width, '0');
            limit.resize(width, '0');
            if (digits <= limit)
                v = DBL_MAX;
        }
    }
    return negative ? -v : v;
}

} // namespace

double readNumber(const QString &s)
{
    return toDouble(collectNumber(s.utf16(), s.size()));
}

double readNumber(const char *p, qsizetype n)
{
    return toDouble(collectNumber(reinterpret_cast<const unsigned char *>(p), n));
}

QChar decimalSeparator(const QLocale &locale)
{
    const QString dp = locale.decimalPoint();
    return dp.isEmpty() ? QLatin1Char('.') : dp.at(0);
}

qsizetype writeNumberAscii(double value, char *out)
{
    auto put = [out](const char *text, qsizetype n) {
        std::memcpy(out, text, static_cast<size_t>(n));
        return n;
    };
    if (std::isnan(value))
        return put("NaN", 3);
    if (std::isinf(value))
        return value > 0 ? put("Inf", 3) : put("-Inf", 4);
    if (value == 0.0)
        return put("0", 1); // also for -0
    const auto r = std::to_chars(out, out + kNumberTextRoom, value, std::chars_format::general, 15);
    for (char *q = out; q < r.ptr; ++q)
        if (*q == 'e')
            *q = 'E';
    return r.ptr - out;
}

QString writeNumber(double value, QChar sep)
{
    char buf[kNumberTextRoom];
    QString out = QString::fromLatin1(buf, writeNumberAscii(value, buf));
    if (sep != QLatin1Char('.'))
        out.replace(QLatin1Char('.'), sep);
    return out;
}

QString writeNumber(double value, const QLocale &locale)
{
    return writeNumber(value, decimalSeparator(locale));
}

QString shortened(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype cut = maxChars;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString alignRight(const QString &s, int n)
{
    if (s.size() >= n)
        return s;
    return QString(n - s.size(), QLatin1Char(' ')) + s;
}

namespace {

// The displayed-number test over any sequence of code units whose values are
// compared with ASCII; isSep tells the decimal separator.
template <typename Unit, typename IsSep>
bool parseDisplayed(const Unit *p, qsizetype n, IsSep isSep, double *value)
{
    // Blank trimming.
    qsizetype i = 0;
    while (i < n && static_cast<unsigned>(p[i]) == ' ')
        ++i;
    while (n > i && static_cast<unsigned>(p[n - 1]) == ' ')
        --n;
    if (i == n)
        return false;
    auto at = [&](qsizetype k) { return static_cast<unsigned>(p[k]); };
    auto digit = [&](qsizetype k) { return at(k) >= '0' && at(k) <= '9'; };
    std::string buf;
    if (at(i) == '-' || at(i) == '+')
        buf.push_back(static_cast<char>(at(i++)));
    bool digits = false;
    while (i < n && digit(i)) {
        buf.push_back(static_cast<char>(at(i++)));
        digits = true;
    }
    if (i < n && isSep(p[i])) {
        buf.push_back('.');
        ++i;
        while (i < n && digit(i)) {
            buf.push_back(static_cast<char>(at(i++)));
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < n && (at(i) == 'E' || at(i) == 'e')) {
        buf.push_back('e');
        ++i;
        if (i < n && (at(i) == '-' || at(i) == '+'))
            buf.push_back(static_cast<char>(at(i++)));
        bool expDigits = false;
        while (i < n && digit(i)) {
            buf.push_back(static_cast<char>(at(i)));
            ++i;
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    if (i != n)
        return false;
    if (value)
        *value = toDouble(buf);
    return true;
}

} // namespace

bool parseDisplayedNumber(const QString &s, QChar sep, double *value)
{
    const char16_t sepUnit = sep.unicode();
    return parseDisplayed(s.utf16(), s.size(), [sepUnit](char16_t u) { return u == sepUnit; }, value);
}

bool parseDisplayedNumber(const char *p, qsizetype n, int sepCode, double *value)
{
    return parseDisplayed(reinterpret_cast<const unsigned char *>(p), n,
                          [sepCode](unsigned char b) { return static_cast<int>(b) == sepCode; }, value);
}
