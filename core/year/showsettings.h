#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The show's own settings for a year, kept in "exposition.ini" in the year
// folder: UTF-8 text in the INI form QSettings writes, read by every
// station sharing the folder. A missing file or key leaves the program as
// it is without settings: no heading beyond the year, no fee, no prize
// marked, every pigeon counted in the exhibitors' ranking.
//
//   [exposition]
//   nom=Exposition régionale de la Meuse
//   lieu=Salle des fêtes de Huy
//   dates=14 et 15 novembre 2026
//   club=Union colombophile hutoise
//   saison=2026                 ; the racing season the rings' years count from
//   [tarifs]
//   engagement=1,50             ; per pigeon entered; decimal comma or point
//   catalogue=5,00              ; once per exhibitor
//   [palmares]
//   primes=25                   ; percent of each category's ranked entries
//   meilleurs=3                 ; exhibitors ranked on their best 3 pigeons
//   [juges]
//   size=2
//   1\nom=Jean Dupont
//   1\categories=0 1 6          ; category indexes, as in fpigeons0..fpigeons23
//   2\nom=Marie Lambert
//   2\categories=12 13
//
// A value that cannot be read (a percent of 140, an amount of "1,5x") is
// refused: it takes its default and the reading names it in French.
struct ShowJudge {
    QString name;
    QList<int> categories; // category indexes 0 to 23, ascending
};

struct ShowSettings {
    QString name;   // nom
    QString place;  // lieu
    QString dates;  // dates, as the show writes them
    QString club;   // club
    int season = 0; // saison; 0: the working year
    qint64 entryFeeCents = 0;  // tarifs/engagement, per pigeon
    qint64 catalogueCents = 0; // tarifs/catalogue, once per exhibitor
    int prizePercent = 0;      // palmares/primes; 0: no prize marked
    int bestCount = 0;         // palmares/meilleurs; 0: all pigeons count
    QList<ShowJudge> judges;

    // The lines that head the show's documents: the name, then the place
    // and the dates joined by " — "; empty when none is set.
    QStringList headingLines() const;
    // The name alone, for small spaces (labels); empty when not set.
    QString shortHeading() const;
    // The judge of a category, empty when none is set (the first judge
    // named for it).
    QString judgeOf(int category) const;
    // The racing season: season, or the working year (year as a number)
    // when none is set.
    int seasonOf(const QString &year) const;
};

namespace showsettings {

// "exposition.ini" in yearFolder.
QString filePath(const QString &yearFolder);

// Reads the settings of yearFolder. A missing file gives the defaults and
// no message. A file that cannot be read, or values that are refused, give
// French messages in *problems (when given); what could be read is kept.
// *stored (when given): the file's bytes as read (empty: none), to be
// compared with storedBytes() later.
ShowSettings read(const QString &yearFolder, QStringList *problems = nullptr, QByteArray *stored = nullptr);

// The file's bytes as they are now (empty when there is none or it cannot
// be read): whether another station stored the settings since they were
// read.
QByteArray storedBytes(const QString &yearFolder);

// The checks a value must pass, with the French message of a refusal. The
// texts are as typed (a dialog's fields, the file's values).
bool parseAmount(const QString &text, qint64 *cents);
bool parsePercent(const QString &text, int *percent, QString *error);
bool parseBestCount(const QString &text, int *count, QString *error);
bool parseSeason(const QString &text, int *season, QString *error);
bool parseAmountField(const QString &key, const QString &text, qint64 *cents, QString *error);
// A judge's categories as written in the file: indexes separated by
// blanks or commas (a semicolon starts a comment in an INI file).
bool parseCategories(const QString &text, QList<int> *categories, QString *error);
// The judges as typed in a table, one line a judge: its name, then its
// categories as parseCategories() reads them. A line left blank is passed
// over; a line without a name, with categories that cannot be read, or
// giving a category a judge above already has is refused.
struct JudgeLine {
    QString name;
    QString categories;
};
bool parseJudges(const QList<JudgeLine> &lines, QList<ShowJudge> *judges, QString *error);
// An amount of cents written with a decimal comma: "1,50".
QString formatAmount(qint64 cents);

// The settings as the file holds them (UTF-8 INI text).
QByteArray toIni(const ShowSettings &settings);

// Stores the settings into yearFolder's file as the categories are stored:
// under the lock "exposition.ini.verrou" (refused while another station
// holds it), the file as it was kept in "sauvegardes", the new text written
// in one step that survives a power cut. False with a French message.
bool write(const QString &yearFolder, const ShowSettings &settings, QString *error);

// The racing season of a year folder: the season its settings name, or
// the working year (year as a number) when none is set.
int seasonFor(const QString &year, const QString &yearFolder);

} // namespace showsettings
