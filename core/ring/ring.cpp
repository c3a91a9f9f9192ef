#include "core/ring/ring.h"

#include "core/text/cp1252.h"

#include <algorithm>
#include <cstring>


namespace {

// What each byte is to a notation: a separator, a digit, a letter, or
// anything else (which makes the text no ring).
enum class Kind : unsigned char { Other, Separator, Digit, Letter };

constexpr std::array<Kind, 256> kKinds = [] {
    std::array<Kind, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (c == ' ' || c == '-' || c == '.' || c == '/')
            t[size_t(c)] = Kind::Separator;
        else if (c >= '0' && c <= '9')
            t[size_t(c)] = Kind::Digit;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            t[size_t(c)] = Kind::Letter;
    }
    return t;
}();

Kind kindOf(char c) { return kKinds[static_cast<unsigned char>(c)]; }

// One group of a notation: a run of letters or of digits.
struct Group {
    bool letters;
    std::string_view text;
};

constexpr int kMostGroups = 6;

std::string_view partOf(const char *from, size_t size) { return std::string_view(from, size); }

// The groups of letters and digits of s[b, e), which holds no blank at
// either end; false on any other character, on more groups than a ring
// has, and on a separator at either end. One pass, the class of each byte
// looked up once.
bool splitTrimmed(const char *s, size_t b, size_t e, Group *groups, int *count)
{
    if (b == e)
        return false;
    Kind prev = kindOf(s[b]);
    if (prev == Kind::Separator || prev == Kind::Other || kindOf(s[e - 1]) == Kind::Separator)
        return false;
    int n = 0;
    size_t start = b;
    for (size_t i = b + 1; i < e; ++i) {
        const Kind c = kindOf(s[i]);
        if (c == prev)
            continue;
        if (c == Kind::Other)
            return false;
        if (prev != Kind::Separator) {
            if (n == kMostGroups)
                return false;
            groups[n++] = Group{prev == Kind::Letter, partOf(s + start, i - start)};
        }
        start = i;
        prev = c;
    }
    // The text ends on a letter or a digit: its last group.
    if (n == kMostGroups)
        return false;
    groups[n++] = Group{prev == Kind::Letter, partOf(s + start, e - start)};
    *count = n;
    return true;
}

// The bounds [*b, *e) of s without the blanks around it.
void trimmedBounds(std::string_view s, size_t *b, size_t *e)
{
    *b = 0;
    *e = s.size();
    while (*b < *e && s[*b] == ' ')
        ++*b;
    while (*e > *b && s[*e - 1] == ' ')
        --*e;
}

// The same over a text that may have blanks around.
bool splitGroups(std::string_view s, Group *groups, int *count)
{
    size_t b, e;
    trimmedBounds(s, &b, &e);
    return splitTrimmed(s.data(), b, e, groups, count);
}

QString digits(std::string_view d) { return QString::fromLatin1(d.data(), qsizetype(d.size())); }

// A ring as read, its parts still in the text (no allocation): what the
// register's key is made from for every record.
struct Raw {
    char country[3] = {};
    int countryLength = 0; // two or three capitals
    int year = 0;
    std::string_view club;       // DV only
    std::string_view serialHead; // a region part before the serial
    std::string_view serial;
    bool dv() const { return countryLength == 2 && country[0] == 'D' && country[1] == 'V'; }
};

char capital(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The country of a group of letters: two or three letters as they are, the
// federations' one-letter forms, none for any other.
bool readCountry(std::string_view letters, Raw *r)
{
    if (letters.size() == 1) {
        const char *two = nullptr;
        switch (capital(letters[0])) {
        case 'B': two = "BE"; break;
        case 'F': two = "FR"; break;
        case 'N': two = "NL"; break;
        case 'D': two = "DV"; break;
        default: return false;
        }
        r->country[0] = two[0];
        r->country[1] = two[1];
        r->countryLength = 2;
        return true;
    }
    if (letters.size() > 3)
        return false;
    for (size_t i = 0; i < letters.size(); ++i)
        r->country[i] = capital(letters[i]);
    r->countryLength = int(letters.size());
    return true;
}

// A year group of digits: two, or four from 1900 to 2099.
bool readYear(std::string_view d, int *year)
{
    if (d.size() == 2) {
        *year = (d[0] - '0') * 10 + (d[1] - '0');
        return true;
    }
    if (d.size() == 4 && (d[0] == '1' ? d[1] == '9' : d[0] == '2' && d[1] == '0')) {
        *year = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
        return true;
    }
    return false;
}

bool serialOk(std::string_view d) { return d.size() >= 3 && d.size() <= 8; }
bool clubOk(std::string_view d) { return d.size() >= 3 && d.size() <= 5; }

// The ring of the groups of a notation.
bool readGroups(const Group *g, int n, Raw *r)
{
    // Country first.
    if (n >= 2 && g[0].letters) {
        if (!readCountry(g[0].text, r))
            return false;
        for (int i = 1; i < n; ++i) {
            if (g[i].letters)
                return false;
        }
        if (n == 2) {
            // Year and serial run together: two digits of year (a DV ring of
            // eleven digits or more starts with its club of five).
            const std::string_view d = g[1].text;
            size_t at = 0;
            if (r->dv() && d.size() >= 11) {
                r->club = partOf(d.data(), 5);
                at = 5;
            }
            if (d.size() < at + 2)
                return false;
            const std::string_view serial = partOf(d.data() + at + 2, d.size() - at - 2);
            if (!readYear(partOf(d.data() + at, 2), &r->year) || !serialOk(serial))
                return false;
            r->serial = serial;
            return true;
        }
        if (n == 3) {
            if (!readYear(g[1].text, &r->year) || !serialOk(g[2].text))
                return false;
            r->serial = g[2].text;
            return true;
        }
        if (n == 4) {
            if (r->dv()) {
                // DV-06543-26-1234: the club, the year, the serial.
                if (!clubOk(g[1].text) || !readYear(g[2].text, &r->year) || !serialOk(g[3].text))
                    return false;
                r->club = g[1].text;
                r->serial = g[3].text;
                return true;
            }
            // SK-2022-01002-783: the year, then a region part before the
            // serial, which is read as part of the serial.
            if (!readYear(g[1].text, &r->year) || g[2].text.size() > 6 || !serialOk(g[3].text))
                return false;
            r->serialHead = g[2].text;
            r->serial = g[3].text;
            return true;
        }
        return false;
    }
    // The old French order: serial, year, country (166548-98 F).
    if (n == 3 && !g[0].letters && !g[1].letters && g[2].letters) {
        if (!readCountry(g[2].text, r) || !serialOk(g[0].text) || !readYear(g[1].text, &r->year))
            return false;
        r->serial = g[0].text;
        return true;
    }
    return false;
}

bool readRaw(std::string_view s, Raw *r)
{
    Group g[kMostGroups];
    int n = 0;
    return splitGroups(s, g, &n) && readGroups(g, n, r);
}

// Appends digits without their leading zeros (one kept), then at least
// `least` digits again (zeros in front); false past `most`.
bool putNormal(std::string_view d, size_t least, size_t most, char *out, size_t *at)
{
    size_t first = 0;
    while (first + 1 < d.size() && d[first] == '0')
        ++first;
    const size_t kept = d.size() - first;
    const size_t width = std::max(kept, least);
    if (width > most)
        return false;
    for (size_t i = kept; i < width; ++i)
        out[(*at)++] = '0';
    for (size_t i = first; i < d.size(); ++i)
        out[(*at)++] = d[i];
    return true;
}

// The identity of a ring read, in at most 12 characters; false when it
// needs more.
bool identityOf(const Raw &r, rings::Key *key)
{
    char out[32];
    std::memset(out, ' ', sizeof out);
    size_t at = 0;
    const int yy = r.year % 100;
    if (!r.club.empty()) {
        out[at++] = 'D';
        if (!putNormal(r.club, 5, 5, out, &at))
            return false;
        out[at++] = char('0' + yy / 10);
        out[at++] = char('0' + yy % 10);
        if (!putNormal(r.serial, 4, 4, out, &at))
            return false;
    } else {
        if (r.dv()) {
            out[at++] = 'D';
        } else {
            for (int i = 0; i < r.countryLength; ++i)
                out[at++] = r.country[i];
        }
        out[at++] = char('0' + yy / 10);
        out[at++] = char('0' + yy % 10);
        std::string_view serial = r.serial;
        // A region part and the serial count as one number.
        char joined[16];
        if (!r.serialHead.empty()) {
            const size_t n = r.serialHead.size() + r.serial.size();
            if (n > sizeof joined)
                return false;
            size_t j = 0;
            for (char c : r.serialHead)
                joined[j++] = c;
            for (char c : r.serial)
                joined[j++] = c;
            serial = partOf(joined, n);
        }
        if (!putNormal(serial, 3, 16, out, &at))
            return false;
    }
    if (at > key->size())
        return false;
    std::memcpy(key->data(), out, key->size());
    return true;
}

// The key of the notations nearly every record holds, without splitting
// them into groups: a country of one to three letters (not DV), separators
// or none, then either a two-digit year, separators and the serial, or the
// year and serial run together ("BE26-1234567", "B-26-1234567",
// "FR 26-123456", "BE261234567"), at most 12 bytes, blank-trimmed. False
// for anything else, which readRaw() then reads: this gives the key it
// gives, or nothing.
bool commonRingKey(const char *p, size_t n, rings::Key *key)
{
    if (n > rings::kFieldWidth)
        return false;
    size_t i = 0;
    while (i < n && kindOf(p[i]) == Kind::Letter)
        ++i;
    char out[16];
    std::memset(out, ' ', sizeof out);
    size_t at = 0;
    if (i == 1) {
        switch (capital(p[0])) {
        case 'B': out[0] = 'B'; out[1] = 'E'; break;
        case 'F': out[0] = 'F'; out[1] = 'R'; break;
        case 'N': out[0] = 'N'; out[1] = 'L'; break;
        default: return false; // D is DV, the club's own reading
        }
        at = 2;
    } else if (i == 2 || i == 3) {
        for (size_t k = 0; k < i; ++k)
            out[k] = capital(p[k]);
        if (i == 2 && out[0] == 'D' && out[1] == 'V')
            return false;
        at = i;
    } else {
        return false;
    }
    while (i < n && kindOf(p[i]) == Kind::Separator)
        ++i;
    const size_t year = i;
    while (i < n && kindOf(p[i]) == Kind::Digit)
        ++i;
    size_t serial = 0;
    if (i == n) {
        // Year and serial run together.
        if (i - year < 2 + 3 || i - year > 2 + 8)
            return false;
        serial = year + 2;
    } else {
        if (i - year != 2)
            return false;
        const size_t afterYear = i;
        while (i < n && kindOf(p[i]) == Kind::Separator)
            ++i;
        if (i == afterYear)
            return false;
        serial = i;
        while (i < n && kindOf(p[i]) == Kind::Digit)
            ++i;
        if (i != n || n - serial < 3 || n - serial > 8)
            return false;
    }
    out[at++] = p[year];
    out[at++] = p[year + 1];
    size_t first = serial;
    while (first + 1 < n && p[first] == '0')
        ++first;
    const size_t kept = n - first;
    if (at + std::max<size_t>(kept, 3) > rings::kFieldWidth)
        return false;
    for (size_t k = kept; k < 3; ++k)
        out[at++] = '0';
    for (size_t k = first; k < n; ++k)
        out[at++] = p[k];
    std::memcpy(key->data(), out, key->size());
    return true;
}

// Leading zeros off, then at least `least` digits again.
QString normalDigits(const QString &d, int least)
{
    qsizetype i = 0;
    while (i + 1 < d.size() && d.at(i) == QLatin1Char('0'))
        ++i;
    QString out = d.mid(i);
    return out.rightJustified(least, QLatin1Char('0'));
}

QString twoDigits(int year) { return QString::number(year % 100).rightJustified(2, QLatin1Char('0')); }

} // namespace

int Ring::fullYear(int season) const
{
    if (year >= 100)
        return year;
    if (season <= 0)
        return 2000 + year;
    // The latest year of those two digits no later than the season after.
    int full = (season / 100) * 100 + year + 100;
    while (full > season + 1)
        full -= 100;
    return full;
}

QString Ring::compact() const
{
    if (!club.isEmpty()) {
        // The one-letter form leaves room for the club, the year and a
        // serial of four digits, all digits read back in that order.
        // Leading zeros of the serial beyond its four digits do not count.
        const QString four = normalDigits(serial, 4);
        if (four.size() > 4)
            return QString();
        return QStringLiteral("D") + normalDigits(club, 5) + twoDigits(year) + four;
    }
    // The serial as typed; when no form of it fits, without the leading
    // zeros that make no other ring (cut, the serial would be lost).
    for (const QString &digits : {serial, normalDigits(serial, 3)}) {
        const QString withHyphen = country + twoDigits(year) + QLatin1Char('-') + digits;
        if (withHyphen.size() <= rings::kFieldWidth)
            return withHyphen;
        const QString packed = country + twoDigits(year) + digits;
        if (packed.size() <= rings::kFieldWidth)
            return packed;
    }
    return QString();
}

bool Ring::sameRing(const Ring &other) const
{
    const auto normalCountry = [](const Ring &r) {
        return r.country == QLatin1String("DV") ? QStringLiteral("D") : r.country;
    };
    return normalCountry(*this) == normalCountry(other) && twoDigitYear() == other.twoDigitYear()
        && normalDigits(club, 5) == normalDigits(other.club, 5) && club.isEmpty() == other.club.isEmpty()
        && normalDigits(serial, 3) == normalDigits(other.serial, 3);
}

std::optional<Ring> Ring::parse(std::string_view s)
{
    Raw raw;
    if (!readRaw(s, &raw))
        return std::nullopt;
    Ring r;
    r.country = QString::fromLatin1(raw.country, raw.countryLength);
    r.year = raw.year;
    r.club = digits(raw.club);
    r.serial = digits(raw.serialHead) + digits(raw.serial);
    return r;
}

std::optional<Ring> Ring::parse(QStringView text)
{
    if (text.size() > 64)
        return std::nullopt;
    char buf[64];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80)
            return std::nullopt;
        buf[i] = char(c);
    }
    return parse(std::string_view(buf, size_t(text.size())));
}

namespace rings {

Fitted fitToField(const QString &typed)
{
    if (typed.size() <= kFieldWidth)
        return Fitted{Fitted::How::AsTyped, typed};
    if (const std::optional<Ring> r = Ring::parse(typed)) {
        const QString c = r->compact();
        if (!c.isEmpty())
            return Fitted{Fitted::How::Compact, c};
    }
    return Fitted{Fitted::How::Cut, typed.left(kFieldWidth)};
}

Key identity(std::string_view bytes)
{
    const char *s = bytes.data();
    size_t b, e;
    trimmedBounds(bytes, &b, &e);
    Key key;
    if (commonRingKey(s + b, e - b, &key))
        return key;
    Group g[kMostGroups];
    int n = 0;
    Raw raw;
    if (splitTrimmed(s, b, e, g, &n) && readGroups(g, n, &raw) && identityOf(raw, &key))
        return key;
    // Free text: folded, blank-filled.
    key.fill(' ');
    const std::array<char, 256> &fold = cp1252::caseFoldTable();
    const size_t kept = std::min(e - b, key.size());
    for (size_t i = 0; i < kept; ++i)
        key[i] = fold[static_cast<unsigned char>(s[b + i])];
    return key;
}

Key identity(const QString &text)
{
    const QByteArray bytes = cp1252::encode(text);
    return identity(std::string_view(bytes.constData(), size_t(bytes.size())));
}

QString keyText(const Key &key)
{
    qsizetype n = qsizetype(key.size());
    while (n > 0 && key[size_t(n - 1)] == ' ')
        --n;
    return cp1252::decode(key.data(), n);
}

QString identityText(const QString &text)
{
    return keyText(identity(text));
}

} // namespace rings
