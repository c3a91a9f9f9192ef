#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>

// A pigeon's ring as the federations number it: a country code, the year of
// birth and a serial number; for the German federation (DV) the club number
// comes before the year as well.
//
// Read from the notations secretaries type (parse()): the country first
// ("B-26-1234567", "BE 26-1234567", "BE26-1234567", "BE-2026-1234567",
// "NL.26.1234567", "DV-06543-26-1234", "SK-2022-01002-783") or the old
// French order, serial first ("166548-98 F"). Groups are separated by
// blanks, hyphens, dots, slashes or nothing; case does not matter. A
// one-letter country is the federation's own: B is BE, F is FR, N is NL, D
// is DV. A text that reads as none of these is no ring: it stays the free
// text it is.
struct Ring {
    QString country;  // two or three capitals, after the one-letter forms
    int year = 0;     // as typed: two digits (26) or four (2026)
    QString club;     // DV only: the club number, as typed (digits)
    QString serial;   // digits as typed (a region part joined in front)

    // The year's last two digits.
    int twoDigitYear() const { return year % 100; }
    // The year in full: four digits as typed, or the two digits placed in
    // the century that puts them no later than the season after `season`.
    int fullYear(int season) const;

    // The ring in the record's 12 characters, keeping what makes it this
    // ring (see compact()); empty when no such form fits.
    QString compact() const;

    // Country, two-digit year, club and serial (leading zeros of the serial
    // do not count): two notations of the same ring are equal.
    bool sameRing(const Ring &other) const;

    // Reads a notation (blank-trimmed first); nothing when it is no ring.
    static std::optional<Ring> parse(QStringView text);
    // The same over Windows-1252 bytes (a record's field); a byte outside
    // ASCII makes it no ring.
    static std::optional<Ring> parse(std::string_view bytes);
};

namespace rings {

// The record's field for the pigeon: 12 characters.
constexpr int kFieldWidth = 12;

// What the pigeon cell's text becomes in the record's 12 characters:
// kept as typed when it fits; a longer ring in its compact form
// ("BE-2026-1234567" -> "BE26-1234567"); otherwise (free text, or a ring
// no form of which fits) its first 12 characters.
struct Fitted {
    enum class How { AsTyped, Compact, Cut };
    How how = How::AsTyped;
    QString text;
};
Fitted fitToField(const QString &typed);

// The identity of a pigeon cell's text in 12 bytes, the key by which the
// register, the known-ring notes, the palmarès and the import compare
// pigeons. For a ring: its country, two-digit year, club and serial in
// capitals, packed ("BE261234567"; "B-26-1234567", "BE 26-1234567" and
// "BE26-1234567" give the same); read back, it gives itself. For free text
// (and a ring whose identity needs more than 12 characters): the text
// blank-trimmed and case folded, as Windows-1252 filled with spaces.
// A ring's key holds capitals, a folded text none: they never meet.
using Key = std::array<char, 12>;
Key identity(const QString &text);
// The same for a field's Windows-1252 bytes (any length, blanks around
// allowed).
Key identity(std::string_view bytes);
// The key as text (trailing blanks dropped), for keys kept as text.
QString keyText(const Key &key);
// The identity of a cell's text as text: keyText(identity(text)).
QString identityText(const QString &text);

} // namespace rings
