/*
 * Drives the ring functions through Qt Test tables: a _data method declares columns and adds rows,
 * and the slot of the same name runs once a row and fetches the values by column name. The checks
 * climb from reading a notation, through fitting it to the record's width and comparing
 * identities, to the age class and full year worked out against a season. Later slots rest on the
 * first: they dereference what Ring::parse gives for their own inputs, so rows there must hold
 * rings that parse.
 */
#include "core/data/categorynames.h"
#include "core/ring/ageclass.h"
#include "core/ring/ring.h"
#include "core/register/registersnapshot.h"

#include <QTest>

// A pigeon's ring read from the notations secretaries type, its compact
// form in the record's 12 characters, its identity across notations and
// its age class.
class TstRings : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void fitToField_data();
    void fitToField();
    void identity_data();
    void identity();
    void identityReadBack();
    void ageClass_data();
    void ageClass();
    void fullYear_data();
    void fullYear();
};

namespace {
// Accented literals go through here so that their bytes are decoded as UTF-8, like the texts they
// are compared with.
QString u(const char *s) { return QString::fromUtf8(s); }
}

// The read column shows that the year stays as typed: 26 and 2026 give different texts here, and
// only identity makes them one. The club is filled for German rings alone; for the others it stays
// empty between its two bars.
void TstRings::parse_data()
{
    QTest::addColumn<QString>("text");
    // "" : no ring; otherwise country|year|club|serial
    QTest::addColumn<QString>("read");

    // Belgium: the federation's form and the ways it is typed.
    QTest::newRow("B-26-1234567") << "B-26-1234567" << "BE|26||1234567";
    QTest::newRow("BE 26-1234567") << "BE 26-1234567" << "BE|26||1234567";
    QTest::newRow("BE26-1234567") << "BE26-1234567" << "BE|26||1234567";
    QTest::newRow("BE-2026-1234567") << "BE-2026-1234567" << "BE|2026||1234567";
    QTest::newRow("be 2026 1234567, small letters") << "be 2026 1234567" << "BE|2026||1234567";
    QTest::newRow("B.26.1234567, dots") << "B.26.1234567" << "BE|26||1234567";
    QTest::newRow("B/26/1234567, slashes") << "B/26/1234567" << "BE|26||1234567";
    // With no separator, the nine digits split as a two-digit year and a seven-digit serial: 26,
    // then 1234567.
    QTest::newRow("BE261234567, nothing between") << "BE261234567" << "BE|26||1234567";
    QTest::newRow("blanks around") << "  B-26-1234567 " << "BE|26||1234567";
    QTest::newRow("BE - 26 - 1234567, separators doubled") << "BE - 26 - 1234567" << "BE|26||1234567";
    // The Netherlands.
    QTest::newRow("NL-26-1234567") << "NL-26-1234567" << "NL|26||1234567";
    QTest::newRow("NL26-1234567") << "NL26-1234567" << "NL|26||1234567";
    // The one-letter country is turned into its full code, so N reads as NL just as B reads as BE
    // and F as FR.
    QTest::newRow("N-26-1234567, one letter") << "N-26-1234567" << "NL|26||1234567";
    // France, the old order and the new.
    QTest::newRow("166548-98 F") << "166548-98 F" << "FR|98||166548";
    QTest::newRow("166548 98 F") << "166548 98 F" << "FR|98||166548";
    QTest::newRow("166548-98-FR") << "166548-98-FR" << "FR|98||166548";
    QTest::newRow("FR-26-123456") << "FR-26-123456" << "FR|26||123456";
    QTest::newRow("FR 2026-123456") << "FR 2026-123456" << "FR|2026||123456";
    QTest::newRow("F-26-123456") << "F-26-123456" << "FR|26||123456";
    // Germany: the club before the year.
    QTest::newRow("DV-06543-26-1234") << "DV-06543-26-1234" << "DV|26|06543|1234";
    QTest::newRow("DV 06543 2026 1234") << "DV 06543 2026 1234" << "DV|2026|06543|1234";
    QTest::newRow("D-06543-26-1234, one letter") << "D-06543-26-1234" << "DV|26|06543|1234";
    QTest::newRow("DV06543-26-123") << "DV06543-26-123" << "DV|26|06543|123";
    // Eleven digits after the D split by place: club 06543, year 26, serial 1234. This is what
    // fitToField stores for German rings, so it has to be readable again.
    QTest::newRow("D06543261234, its compact form") << "D06543261234" << "DV|26|06543|1234";
    // Others with a region part, three-letter codes.
    QTest::newRow("SK-2022-01002-783") << "SK-2022-01002-783" << "SK|2022||01002783";
    QTest::newRow("POR-26-1234567") << "POR-26-1234567" << "POR|26||1234567";
    // What is no ring stays free text.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("a name") << "BLEU ECAILLE" << "";
    QTest::newRow("digits only") << "1234567" << "";
    // Both numbers would be acceptable in the other order; only their places make this free text.
    QTest::newRow("year out of place") << "BE-1234567-26" << "";
    QTest::newRow("three-digit year") << "BE-202-1234567" << "";
    QTest::newRow("year of another century") << "BE-1826-1234567" << "";
    QTest::newRow("serial too short") << "BE-26-12" << "";
    QTest::newRow("an unknown one-letter country") << "X-26-1234567" << "";
    QTest::newRow("four letters") << "BELG-26-1234567" << "";
    QTest::newRow("a hyphen at the end") << "BE-26-1234567-" << "";
    QTest::newRow("another sign") << "BE_26_1234567" << "";
    QTest::newRow("an accent") << u("BÉ-26-1234567") << "";
    QTest::newRow("letters after the serial") << "BE-26-1234567 M" << "";
}

void TstRings::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    const std::optional<Ring> r = Ring::parse(text);
    // Joins the four parts so that one comparison covers them all and a failure shows the whole
    // reading. No ring gives a null QString, which compares equal to the empty text in the table.
    const QString got = r ? QStringLiteral("%1|%2|%3|%4").arg(r->country).arg(r->year).arg(r->club, r->serial)
                          : QString();
    QCOMPARE(got, read);
    // The record's bytes read the same.
    const QByteArray bytes = text.toLatin1();
    // The view takes its length from the byte array, so the parser is given a size and not a
    // terminated string.
    const std::optional<Ring> fromBytes = Ring::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    // A text with characters outside Latin-1 changes on the way to bytes and back, and then no
    // ring is expected from the bytes. É survives that trip, so the accent row expects no ring
    // because the text itself gives none.
    QCOMPARE(fromBytes.has_value(), r.has_value() && text == QString::fromLatin1(bytes));
}

void TstRings::fitToField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("stored");
    // The enum values travel as int, which a table column can hold and a failure can print without
    // registering the type.
    const int asTyped = int(rings::Fitted::How::AsTyped);
    const int compact = int(rings::Fitted::How::Compact);
    const int cut = int(rings::Fitted::How::Cut);
    QTest::newRow("fits: kept as typed") << "B-26-1234567" << asTyped << "B-26-1234567";
    QTest::newRow("fits exactly") << "BE26-1234567" << asTyped << "BE26-1234567";
    QTest::newRow("free text that fits") << "BLEU ECAILLE" << asTyped << "BLEU ECAILLE";
    // Typed, this is 15 characters. A two-digit year and a single hyphen bring it to 2 + 2 + 1 + 7
    // = 12, which just fits.
    QTest::newRow("BE-2026-1234567") << "BE-2026-1234567" << compact << "BE26-1234567";
    QTest::newRow("BE 2026 1234567") << "BE 2026 1234567" << compact << "BE26-1234567";
    QTest::newRow("NL-2026-1234567") << "NL-2026-1234567" << compact << "NL26-1234567";
    QTest::newRow("FR 2026-123456") << "FR 2026-123456" << compact << "FR26-123456";
    QTest::newRow("166548-2026 F") << "166548-2026 F" << compact << "FR26-166548";
    // With its hyphen POR26-1234567 would take 13 characters, so the hyphen goes as well: 3 + 2 +
    // 7 = 12.
    QTest::newRow("three letters: no hyphen") << "POR-2026-1234567" << compact << "POR261234567";
    QTest::newRow("a region part") << "SK-2022-01002-783" << compact << "SK2201002783";
    // DV, club, year and serial would take 2 + 5 + 2 + 4 = 13 characters even without hyphens; the
    // single D saves the one that is over.
    QTest::newRow("DV in its one-letter form") << "DV-06543-26-1234" << compact << "D06543261234";
    // The serial 123 is filled up to 0123, which keeps the form at eleven digits after the D, so
    // club, year and serial can be told apart by place alone.
    QTest::newRow("DV of a three-digit serial") << "DV-06543-26-123" << compact << "D06543260123";
    // Leading zeros make no other ring: left out rather than the serial cut.
    QTest::newRow("DV serial with a leading zero") << "DV-06543-26-01234" << compact << "D06543261234";
    // The eight-digit serial would make 3 + 2 + 8 = 13 characters; without its leading zero it is
    // 12.
    QTest::newRow("serial with leading zeros") << "POR-2026-01234567" << compact << "POR261234567";
    // BE26-0123456 is already 12 characters, so the zero has no need to go.
    QTest::newRow("leading zeros kept when they fit") << "BE-2026-0123456" << compact << "BE26-0123456";
    // No form fits: the first 12 characters, as a text.
    QTest::newRow("DV of a five-digit serial") << "DV-06543-26-12345" << cut << "DV-06543-26-";
    // The cut falls after the twelfth character, here by chance at the end of a word.
    QTest::newRow("free text too long") << "BLEU ECAILLE FONCE" << cut << "BLEU ECAILLE";
}

void TstRings::fitToField()
{
    QFETCH(QString, typed);
    QFETCH(int, how);
    QFETCH(QString, stored);
    const rings::Fitted fitted = rings::fitToField(typed);
    QCOMPARE(int(fitted.how), how);
    QCOMPARE(fitted.text, stored);
    QVERIFY(fitted.text.size() <= rings::kFieldWidth);
    // A compact form is the same ring.
    if (fitted.how == rings::Fitted::How::Compact) {
        const std::optional<Ring> back = Ring::parse(fitted.text);
        // QVERIFY leaves the slot when it fails, so back is dereferenced below only when it holds
        // a ring.
        QVERIFY(back);
        QVERIFY(back->sameRing(*Ring::parse(typed)));
        // Storing must not change which ring a record counts for: the compact text and the typed
        // one have to give the same key.
        QCOMPARE(rings::identity(fitted.text), rings::identity(typed));
    }
}

void TstRings::identity_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("B- and BE ") << "B-26-1234567" << "BE 26-1234567" << true;
    QTest::newRow("BE ring, four-digit year") << "BE26-1234567" << "BE-2026-1234567" << true;
    QTest::newRow("small letters") << "be26-1234567" << "BE26-1234567" << true;
    QTest::newRow("another serial") << "BE26-1234567" << "BE26-1234568" << false;
    QTest::newRow("another year") << "BE26-1234567" << "BE25-1234567" << false;
    QTest::newRow("another country") << "BE26-1234567" << "NL26-1234567" << false;
    // The key is made without a season, yet 98 and 1998 must meet in it, as must the two orders of
    // the parts.
    QTest::newRow("the old French order") << "166548-98 F" << "FR-1998-166548" << true;
    QTest::newRow("a leading zero of the serial") << "FR-26-012345" << "FR-26-12345" << true;
    QTest::newRow("D and DV") << "D-06543-26-1234" << "DV 06543 2026 1234" << true;
    QTest::newRow("DV and its compact form") << "DV-06543-26-1234" << "D06543261234" << true;
    // The club is part of a German ring's identity: the same year and serial under 06543 and 06544
    // are two rings.
    QTest::newRow("DV of another club") << "DV-06543-26-1234" << "DV-06544-26-1234" << false;
    QTest::newRow("free text, case folded") << "Bleu Ecaille" << "BLEU ECAILLE" << true;
    QTest::newRow("free text, blanks") << " bleu " << "bleu" << true;
    QTest::newRow("free text against a ring") << "be261234567" << "BE261234567" << true;
    QTest::newRow("free text is not a ring's key") << "x" << "X" << true;
}

void TstRings::identity()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // Compares the outcome with the column instead of requiring equality, so the same line also
    // proves that different rings get different keys.
    QCOMPARE(rings::identity(a) == rings::identity(b), same);
    // The register keys rings so.
    QCOMPARE(ringKey(a) == ringKey(b), same);
}

// The register keeps keys as text and asks again with that text: a key read
// back is itself, for rings and for free text alike.
void TstRings::identityReadBack()
{
    // Mixes rings, short and long serials, an accent and free text, some within 12 characters and
    // some beyond.
    const QStringList texts = {"B-26-1234567", "166548-98 F", "DV-06543-26-1234", "DV-06543-26-123",
                               "SK-2022-01002-783", "POR-26-1234567", "FR-26-012", "Bleu Écaille",
                               "DV-06543-26-12345", "BE-2026-12345678"};
    for (const QString &t : texts) {
        const rings::Key key = rings::identity(t);
        // The key's text is parsed afresh and must lead to the same key; otherwise a ring looked
        // up by its stored key would not be found.
        QCOMPARE(rings::identity(rings::keyText(key)), key);
        // Blank-filled bytes of a record, as the register reads them.
        QByteArray field = t.toLatin1().left(12);
        field = field.leftJustified(12, ' ');
        // Longer texts are left out because the field holds only their first 12 characters, which
        // is another text: DV-06543-26-123 would end after the second hyphen. The Latin-1 test
        // leaves out texts whose bytes would not read back the same.
        if (t.size() <= 12 && t == QString::fromLatin1(t.toLatin1()))
            QCOMPARE(rings::identity(std::string_view(field.constData(), 12)), key);
    }
    // The text of a key has one fixed spelling: full country code, two-digit year, no separators;
    // a German ring takes its D form.
    QCOMPARE(rings::keyText(rings::identity(QStringLiteral("B-26-1234567"))), QStringLiteral("BE261234567"));
    QCOMPARE(rings::keyText(rings::identity(QStringLiteral("DV-06543-26-1234"))), QStringLiteral("D06543261234"));
}

void TstRings::ageClass_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("ageClass");
    const int any = int(rings::AgeClass::Any);
    const int young = int(rings::AgeClass::Young);
    const int yearling = int(rings::AgeClass::Yearling);
    const int old = int(rings::AgeClass::Old);
    // Indexed by category: six that take any ring, then three runs of old, yearling and young with
    // two categories each. Category 10, for example, is the fifth of the first run and so young.
    // More entries than categories would not compile, while an added category would silently get
    // the zero value, so extend this list along with the categories.
    const int expected[categories::kCount] = {any,      any,      any,   any,   any,      any,
                                              old,      old,      yearling, yearling, young, young,
                                              old,      old,      yearling, yearling, young, young,
                                              old,      old,      yearling, yearling, young, young};
    for (int i = 0; i < categories::kCount; ++i)
        QTest::newRow(qPrintable(categories::name(i))) << i << expected[i];
}

// Every category against rings of the season, the season before, two
// before, older, and a season still to come.
void TstRings::ageClass()
{
    QFETCH(int, category);
    QFETCH(int, ageClass);
    const rings::AgeClass c = rings::ageClassOfCategory(category);
    QCOMPARE(int(c), ageClass);
    // Fixed, because the years in the cases and in the expected French texts below are written out
    // for it.
    const int season = 2026;
    struct Case {
        const char *ring;
        bool young, yearling, old;
    };
    const Case cases[] = {
        {"BE26-1234567", true, false, false},   // the season's
        {"BE-2025-1234567", false, true, false}, // the season before
        {"BE24-1234567", false, false, true},   // two before
        {"166548-98 F", false, false, true},    // older
        {"BE27-1234567", false, false, false},  // to come: no class takes it
    };
    for (const Case &k : cases) {
        const Ring r = *Ring::parse(QString::fromLatin1(k.ring));
        // Any accepts each of the cases, the season still to come included; the three flags matter
        // only for the other classes.
        const bool fits = c == rings::AgeClass::Any ? true
            : c == rings::AgeClass::Young           ? k.young
            : c == rings::AgeClass::Yearling        ? k.yearling
                                                    : k.old;
        QVERIFY2(rings::fitsAgeClass(r, c, season) == fits, k.ring);
        const QString note = rings::ageClassNote(QString::fromLatin1(k.ring), c, season);
        // The note and the yes-or-no answer must agree: it is empty exactly when the ring fits.
        QVERIFY2(note.isEmpty() == fits, qPrintable(note));
        if (!fits) {
            QVERIFY(note.startsWith(u("Classe d'âge : bague de %1").arg(r.fullYear(season))));
            // The years named follow from the season: 2026 itself for young, one less for
            // yearlings, two less and earlier for old.
            QVERIFY(note.contains(c == rings::AgeClass::Young      ? u("les bagues de 2026 (jeunes)")
                                  : c == rings::AgeClass::Yearling ? u("les bagues de 2025 (d'un an)")
                                                                   : u("les bagues de 2024 ou avant (vieux)")));
        }
    }
    // No season (a working year that is no number), free text: no word.
    QCOMPARE(rings::ageClassNote("BE27-1234567", c, 0), QString());
    QCOMPARE(rings::ageClassNote("BLEU", c, season), QString());
}

void TstRings::fullYear_data()
{
    QTest::addColumn<QString>("ring");
    QTest::addColumn<int>("season");
    QTest::addColumn<int>("year");
    QTest::newRow("two digits of this century") << "BE-26-1234567" << 2026 << 2026;
    QTest::newRow("the season after") << "BE-27-1234567" << 2026 << 2027;
    QTest::newRow("the last century") << "166548-98 F" << 2026 << 1998;
    // Two digits can mean one of a hundred years, the last being the season after: against 2026
    // that is 1928 to 2027, so 27 is 2027 but 28 is 1928.
    QTest::newRow("two seasons ahead read as a century back") << "BE-28-1234567" << 2026 << 1928;
    // A year typed with four digits is not moved into that span, even when it lies further ahead.
    QTest::newRow("four digits as typed") << "BE-2030-1234567" << 2026 << 2030;
    // The year after the season may open a new century: 00 against 1999 is 2000, not 1900.
    QTest::newRow("over the century") << "BE-00-1234567" << 1999 << 2000;
}

void TstRings::fullYear()
{
    QFETCH(QString, ring);
    QFETCH(int, season);
    QFETCH(int, year);
    QCOMPARE(Ring::parse(ring)->fullYear(season), year);
}

// Runs on a QCoreApplication, so no display is needed. The .moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstRings)
#include "tst_rings.moc"
