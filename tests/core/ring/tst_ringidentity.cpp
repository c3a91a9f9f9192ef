#include "core/ring/ring.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

// The identity of a pigeon's field (the register's key of every record)
// and the ring read from a record's bytes, against the reader they had
// before they were made fast: the same key and the same ring for every
// notation secretaries type, every odd one, and a few hundred thousand
// fields made from them by a fixed-seed generator.
class TstRingIdentity : public QObject {
    Q_OBJECT
private slots:
    void notations_data();
    void notations();
    void shapes();
    void mutations();
};

// The reader as it was, kept here only to compare with: a run of groups
// split as views, then the key made from them.
namespace reference {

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

rings::Key identity(std::string_view bytes)
{
    const QByteArrayView blank = trimBlankBytes(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    const std::string_view trimmed(blank.data(), size_t(blank.size()));
    rings::Key key;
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

// A ring read from bytes as Ring::parse gives it: "country|year|club|serial",
// empty when it is no ring.
std::string parse(std::string_view s)
{
    Raw raw;
    if (!readRaw(s, &raw))
        return {};
    return std::string(raw.country, size_t(raw.countryLength)) + '|' + std::to_string(raw.year) + '|'
        + std::string(raw.club) + '|' + std::string(raw.serialHead) + std::string(raw.serial);
}

} // namespace reference

namespace {

std::string parsed(std::string_view s)
{
    const std::optional<Ring> r = Ring::parse(s);
    if (!r)
        return {};
    return r->country.toStdString() + '|' + std::to_string(r->year) + '|' + r->club.toStdString() + '|'
        + r->serial.toStdString();
}

// The bytes shown with anything outside printable ASCII escaped, for a
// failure's message.
QByteArray shown(std::string_view s)
{
    QByteArray out = "\"";
    for (char c : s) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f && c != '"' && c != '\\')
            out += c;
        else
            out += "\\x" + QByteArray::number(b, 16).rightJustified(2, '0');
    }
    return out + '"';
}

QByteArray keyShown(const rings::Key &key) { return shown(std::string_view(key.data(), key.size())); }

// What a field of the given bytes is, as the register reads it: trimmed on
// the left, blank-filled to 12 bytes (cut past them).
std::string asField(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && s[b] == ' ')
        ++b;
    std::string f(s.substr(b, 12));
    f.resize(12, ' ');
    return f;
}

// The first difference between the reader and the reference over s, as a
// message; empty when they agree on the key and on the ring.
QByteArray difference(std::string_view s)
{
    const rings::Key now = rings::identity(s);
    const rings::Key before = reference::identity(s);
    if (now != before)
        return "key of " + shown(s) + ": " + keyShown(now) + ", before " + keyShown(before);
    const std::string ring = parsed(s);
    const std::string ringBefore = reference::parse(s);
    if (ring != ringBefore)
        return "ring of " + shown(s) + ": \"" + QByteArray::fromStdString(ring) + "\", before \""
            + QByteArray::fromStdString(ringBefore) + '"';
    return {};
}

// The text as it is, as a record's field, and with blanks around.
QByteArray differenceInForms(std::string_view s)
{
    for (const std::string &form : {std::string(s), asField(s), "  " + std::string(s) + "   "}) {
        const QByteArray d = difference(form);
        if (!d.isEmpty())
            return d;
    }
    return {};
}

// Whether the reference reads a ring whose key fits (its key holds
// capitals), for the generator's own check that it makes all kinds.
bool ringKey(std::string_view s)
{
    const rings::Key k = reference::identity(s);
    return k[0] >= 'A' && k[0] <= 'Z';
}

// The notations of the ring tests, those of a club's files and odd ones.
const char *const kNotations[] = {
    // Belgium, the Netherlands, France, Germany, others.
    "B-26-1234567", "BE 26-1234567", "BE26-1234567", "BE-2026-1234567", "be 2026 1234567", "B.26.1234567",
    "B/26/1234567", "BE261234567", "  B-26-1234567 ", "BE - 26 - 1234567", "NL-26-1234567", "NL26-1234567",
    "N-26-1234567", "166548-98 F", "166548 98 F", "166548-98-FR", "FR-26-123456", "FR 2026-123456",
    "F-26-123456", "DV-06543-26-1234", "DV 06543 2026 1234", "D-06543-26-1234", "DV06543-26-123",
    "D06543261234", "SK-2022-01002-783", "POR-26-1234567",
    // No ring.
    "", "BLEU ECAILLE", "1234567", "BE-1234567-26", "BE-202-1234567", "BE-1826-1234567", "BE-26-12",
    "X-26-1234567", "BELG-26-1234567", "BE-26-1234567-", "BE_26_1234567", "B\xc9-26-1234567",
    "BE-26-1234567 M",
    // A club's fields.
    "FR26-123456", "FR 26-123456", "NL 26-1234567", "B 26-1234567", "F 26-12345", "BE25-0012345",
    "BE-2026-1234", "FR2026-12345", "166548-2026 F", "0166548-98 F",
    // Small letters, mixed case.
    "be26-1234567", "b-26-1234567", "nL26-1234567", "f-26-123456", "dv-06543-26-1234", "d06543261234",
    "por-26-1234567", "sk-2022-01002-783", "166548-98 f",
    // Leading zeros.
    "BE26-0000000", "BE26-0000001", "BE26-000", "BE26-0001", "FR-26-012", "FR-26-0012", "BE-00-1234567",
    "D00000000000", "D00000260000", "DV-00001-26-0001", "DV-06543-26-01234", "DV-06543-26-00001234",
    "POR-2026-01234567", "SK-2022-000000-0000001", "000166548-98 F",
    // Three letters, one letter of no federation.
    "ESP-26-123456", "ESP26-1234567", "POR261234567", "POR-26-12345678", "GB-26-A12345", "GB26A12345",
    "I-26-123456", "D-26-1234567", "DV-26-1234567", "DV26-1234567", "D26-1234567",
    // German club rings.
    "DV-0654-26-1234", "DV-065-26-1234", "DV-06-26-1234", "DV-065432-26-1234", "DV-06543-2026-1234",
    "DV-06543-26-12345", "DV-06543-26-123456789", "DV0654326123", "DV065432612345", "DV06543261234567",
    "DV065432612345678", "D0654326123", "D065432612", "D-06543-26-0123",
    // Region parts.
    "SK-22-1002-783", "SK-22-1234567-783", "SK-22-123456-78", "SK-22-0-123",
    "BE-26-1-2-3", "BE-26-12-34-56", "CZ-2022-000-0001", "SK-1922-01002-78345678",
    // Twelve characters and about.
    "BE26-12345678", "BE2612345678", "POR26-1234567", "POR26-123456",
    "FR-2026-1234", "B-26-12345678", "NL-26-123456789", "BE26-123456789", "BE-26-1234567X",
    // Blanks, separators.
    " ", "            ", "-", "--", "-BE-26-1234567", "BE--26--1234567", "BE.-/ 26 /.-1234567",
    "BE  26  1234567", "BE26 1234567 ", "B E-26-1234567", "BE-2-6-1234567", "BE26-", "26-1234567",
    "BE", "B", "1", "12", "BE-26", "BE 26 123",
    // Bytes outside ASCII, signs, controls.
    "BE-26-1234567\xe9", "\xc9""BE-26-1234567", "BE\xa0""26-1234567", "BE\t26-1234567",
    "\x80\x81\x82", "Bleu \xc9""caill\xe9", "BE+26+1234567", "BE,26,1234567",
    "BE26-1234567\n", "\xff\xfe", "Bl 26", "bleu 2",
    // Free texts with digits.
    "BLEU 2", "ECAILLE 26", "No 12", "2026", "ROUGE 1234567", "1 2 3", "A1B2C3", "12-34-56-78",
    "166548-98", "166548-98 FRA", "166548-98 X", "166548 98", "16-98 F", "166548-1998 F",
    "123456789-98 F", "166548-98 F 2",
};

// Real notations whose bytes the generator changes.
const char *const kSeeds[] = {
    "BE26-1234567", "B-26-1234567", "NL26-1234567", "FR 2026-123456", "FR26-123456", "166548-98 F",
    "DV-06543-26-1234", "D06543261234", "SK-2022-01002-783", "POR-26-1234567", "BE261234567",
    "BE-2026-0123456", "BLEU ECAILLE", "N 26 1234567", "DV06543-26-123",
};

// The bytes the generator puts in: those that make rings, and others.
constexpr char kBytes[] = "0123456789000 --./BbEeFfNnLlDdVvRrXxPpOoSsKk_+,\t\xe9\xc9\xa0\x80\xff";

} // namespace

void TstRingIdentity::notations_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const char *n : kNotations)
        QTest::newRow(shown(n).constData()) << QByteArray(n);
    // The notation with a byte 0 inside (the C string above stops there).
    QTest::newRow("a byte 0 inside") << QByteArray("BE-26-123\0""4567", 14);
}

// Every notation, as it is, as a record's 12 bytes and with blanks around:
// the key and the ring as before.
void TstRingIdentity::notations()
{
    QFETCH(QByteArray, bytes);
    const QByteArray d = differenceInForms(std::string_view(bytes.constData(), size_t(bytes.size())));
    QVERIFY2(d.isEmpty(), d.constData());
}

// Every combination of a few forms of each part of a ring: the country,
// what separates it from the year, the year, what comes before the serial,
// the serial and what ends the text.
void TstRingIdentity::shapes()
{
    const char *const countries[] = {"", "B", "b", "F", "N", "D", "d", "X", "BE", "be", "DV", "dV", "NL",
                                     "POR", "por", "BELG", "166548-"};
    const char *const afterCountry[] = {"", "-", " ", " - ", ".", "_"};
    const char *const years[] = {"", "2", "26", "00", "026", "2026", "1926", "1826", "06543-26", "0654326"};
    const char *const beforeSerial[] = {"", "-", "/", "--", " ", "1-", "x"};
    const char *const serials[] = {"", "12", "123", "0123", "000", "0", "1234567", "12345678", "123456789",
                                   "00000001", "01002-783", "0000000000"};
    const char *const ends[] = {"", " F", "-FR", "-", " ", "x", "\xe9"};
    for (const char *c : countries) {
        for (const char *a : afterCountry) {
            for (const char *y : years) {
                for (const char *b : beforeSerial) {
                    for (const char *s : serials) {
                        for (const char *e : ends) {
                            const std::string text = std::string(c) + a + y + b + s + e;
                            const QByteArray d = differenceInForms(text);
                            if (!d.isEmpty())
                                QFAIL(d.constData());
                        }
                    }
                }
            }
        }
    }
}

// Fields made from real notations by a fixed-seed generator: bytes
// changed, put in, taken out, swapped, the case turned, the text cut or
// run past 12 bytes; and a share of bytes drawn at random.
void TstRingIdentity::mutations()
{
    std::mt19937 rng(20260102u);
    const auto below = [&rng](size_t n) { return size_t(rng() % n); };
    const size_t kinds = sizeof kBytes - 1;
    int ringFields = 0;
    int freeTexts = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string s;
        if (below(20) == 0) {
            s.resize(below(15));
            for (char &c : s)
                c = kBytes[below(kinds)];
        } else {
            s = kSeeds[below(std::size(kSeeds))];
            for (size_t m = 1 + below(3); m > 0; --m) {
                const size_t at = s.empty() ? 0 : below(s.size());
                switch (below(7)) {
                case 0:
                    if (!s.empty())
                        s[at] = kBytes[below(kinds)];
                    break;
                case 1: s.insert(s.begin() + std::ptrdiff_t(at), kBytes[below(kinds)]); break;
                case 2:
                    if (!s.empty())
                        s.erase(at, 1);
                    break;
                case 3:
                    if (at + 1 < s.size())
                        std::swap(s[at], s[at + 1]);
                    break;
                case 4:
                    for (char &c : s) {
                        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                            c = char(c ^ 0x20);
                    }
                    break;
                case 5: s.resize(below(s.size() + 1)); break;
                default: s.insert(s.begin() + std::ptrdiff_t(at), below(2) ? '0' : ' '); break;
                }
            }
        }
        const QByteArray d = differenceInForms(s);
        if (!d.isEmpty())
            QFAIL(d.constData());
        (ringKey(asField(s)) ? ringFields : freeTexts) += 1;
    }
    // The generator makes rings and free texts alike.
    QVERIFY2(ringFields > 30000 && freeTexts > 30000,
             qPrintable(QStringLiteral("%1 rings, %2 free texts").arg(ringFields).arg(freeTexts)));
}

QTEST_GUILESS_MAIN(TstRingIdentity)
#include "tst_ringidentity.moc"
