#include "core/ring/ring.h"

#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <algorithm>


namespace {

// One group of a notation: a run of letters or of digits.
struct Group {
    bool letters = false;
    std::string_view text;
};

constexpr int kMostGroups = 6;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isSeparator(char c) { return c == ' ' || c == '-' || c == '.' || c == '/'; }

// The groups of letters and digits; false on any other character, on more
// groups than a ring has, and on a separator at either end.
bool splitGroups(std::string_view s, Group *groups, int *count)
{
    *count = 0;
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    size_t end = s.size();
    while (end > i && s[end - 1] == ' ')
        --end;
    if (i == end || isSeparator(s[i]) || isSeparator(s[end - 1]))
        return false;
    while (i < end) {
        const char c = s[i];
        if (isSeparator(c)) {
            ++i;
            continue;
        }
        if (!isDigit(c) && !isLetter(c))
            return false;
        const bool letters = isLetter(c);
        size_t j = i;
        while (j < end && (letters ? isLetter(s[j]) : isDigit(s[j])))
            ++j;
        if (*count == kMostGroups)
            return false;
        groups[(*count)++] = Group{letters, s.substr(i, j - i)};
        i = j;
    }
    return true;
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

// A year group: two digits, or four from 1900 to 2099.
bool readYear(std::string_view d, int *year)
{
    if (d.size() == 2) {
        *year = (d[0] - '0') * 10 + (d[1] - '0');
        return true;
    }
    if (d.size() == 4 && (d.substr(0, 2) == "19" || d.substr(0, 2) == "20")) {
        *year = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
        return true;
    }
    return false;
}

bool serialOk(std::string_view d) { return d.size() >= 3 && d.size() <= 8; }
bool clubOk(std::string_view d) { return d.size() >= 3 && d.size() <= 5; }

bool readRaw(std::string_view s, Raw *r)
{
    Group g[kMostGroups];
    int n = 0;
    if (!splitGroups(s, g, &n))
        return false;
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
                r->club = d.substr(0, 5);
                at = 5;
            }
            if (d.size() < at + 2 || !readYear(d.substr(at, 2), &r->year) || !serialOk(d.substr(at + 2)))
                return false;
            r->serial = d.substr(at + 2);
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

// Appends digits without their leading zeros, then at least `least` digits
// again (zeros in front); false past `most`.
bool putNormal(std::string_view head, std::string_view tail, size_t least, size_t most, char *out, size_t *at)
{
    char all[16];
    size_t n = 0;
    for (std::string_view part : {head, tail}) {
        for (char c : part) {
            if (n == sizeof all)
                return false;
            all[n++] = c;
        }
    }
    size_t first = 0;
    while (first + 1 < n && all[first] == '0')
        ++first;
    const size_t kept = n - first;
    const size_t width = std::max(kept, least);
    if (width > most)
        return false;
    for (size_t i = kept; i < width; ++i)
        out[(*at)++] = '0';
    for (size_t i = first; i < n; ++i)
        out[(*at)++] = all[i];
    return true;
}

// The identity of a ring read, in at most 12 characters; false when it
// needs more.
bool identityOf(const Raw &r, rings::Key *key)
{
    char out[32];
    size_t at = 0;
    const int yy = r.year % 100;
    if (!r.club.empty()) {
        out[at++] = 'D';
        if (!putNormal(r.club, {}, 5, 5, out, &at))
            return false;
        out[at++] = char('0' + yy / 10);
        out[at++] = char('0' + yy % 10);
        if (!putNormal(r.serial, {}, 4, 4, out, &at))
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
        if (!putNormal(r.serialHead, r.serial, 3, 16, out, &at))
            return false;
    }
    if (at > key->size())
        return false;
    key->fill(' ');
    std::copy(out, out + at, key->begin());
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
    const QByteArrayView blank = trimBlankBytes(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    const std::string_view trimmed(blank.data(), size_t(blank.size()));
    Key key;
    key.fill(' ');
    // A ring holds digits: a text without one is free text at once.
    bool digit = false;
    for (char c : trimmed) {
        if (isDigit(c)) {
            digit = true;
            break;
        }
    }
    Raw raw;
    if (digit && readRaw(trimmed, &raw) && identityOf(raw, &key))
        return key;
    const std::array<char, 256> &fold = cp1252::caseFoldTable();
    for (size_t i = 0; i < trimmed.size() && i < key.size(); ++i)
        key[i] = fold[static_cast<unsigned char>(trimmed[i])];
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

} // namespace rings
