/*
 * Turns the lines of a spreadsheet into new records at the end of a year's category files. The
 * title line or a given mapping tells the columns; every category is read first, so that cards and
 * rings already entered are known. Each line is then checked and its record appended in memory to
 * its category, whose lock is taken at the first line that gets that far. Files are written only
 * after the last line, one store for each category: a bad line is left out alone, a failed store
 * leaves out all its category's lines.
 */
#include "core/import/entryimport.h"

#include "core/data/categoryedit.h"
#include "core/data/categorynames.h"
#include "core/data/fiche.h"
#include "core/data/recordview.h"
#include "core/data/storerefusal.h"
#include "core/data/yearfiles.h"
#include "core/import/importcolumns.h"
#include "core/import/ownerspelling.h"
#include "core/register/registerbuilder.h"
#include "core/ring/ageclass.h"
#include "core/ring/ring.h"
#include "core/year/showsettings.h"
#include "core/import/spreadsheettext.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <map>
#include <memory>

using importcolumns::Field;

namespace {

// The working state of one category during a run. Once its lock has been tried, just one of edit,
// held and refused is set: edit while records can be added, the other two when its lines must be
// left aside.
struct Category {
    QString path;
    QByteArray bytes;         // its records, the new ones appended
    QSet<QString> cards;      // card numbers in use
    qulonglong highest = 0;   // highest whole card number
    int added = 0;
    // Filled only when the category is held or refused: the lines named as left aside at the end.
    QList<int> lines;         // lines of the file put into it
    std::map<int, QString> respelled; // by line: written with the register's spelling
    // A multimap, since one line can bring both a compacted ring and an age class note.
    std::multimap<int, QString> ringNotes; // by line: compact form, age class
    std::unique_ptr<CategoryEdit> edit; // held from its first line on
    bool held = false;
    QString refused;          // why it cannot be stored here (storerefusal)
    bool unreadable = false;
};

bool wholeNumber(const QString &text, qulonglong *value)
{
    // Eighteen digits at most: 999999999999999999 is far below the limit of 64 bits, so neither
    // the conversion nor the later highest + 1 can overflow.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *value = text.toULongLong();
    return true;
}

// The first character of a text the category files cannot store, or 0.
char16_t unstorable(const QString &text)
{
    for (QChar c : text) {
        if (!cp1252::canEncode(c.unicode()))
            return c.unicode();
    }
    return 0;
}

// Where a pigeon is entered, for the message that refuses it again:
// "SPORT VIEUX MÄLES, N° 13".
QString entryPlace(int index, const QString &card)
{
    return card.isEmpty() ? categories::name(index)
                          : QStringLiteral("%1, N° %2").arg(categories::name(index), card);
}

// The cell texts of existing records; rings: each ring's key and where it is.
void readExisting(Category &cat, int index, QHash<QString, QString> *rings)
{
    // Only adds to cards, highest and rings, so it can run again on newer bytes. A ring met twice
    // keeps the place of the last one read.
    for (qsizetype r = 0, count = RecordView::count(cat.bytes); r < count; ++r) {
        const RecordView record = RecordView::at(cat.bytes, r);
        const QString card = record.text(Column::Numero);
        if (!card.isEmpty()) {
            cat.cards.insert(card);
            qulonglong v = 0;
            if (wholeNumber(card, &v))
                cat.highest = std::max(cat.highest, v);
        }
        const QString ring = record.text(Column::Pigeon);
        if (!ring.isEmpty())
            rings->insert(rings::identityText(ring), entryPlace(index, card));
    }
}

} // namespace

// Returns early, with no file written, when the sheet is empty or its title line or mapping cannot
// be used. After that, a problem found costs only its line or its category, and the run goes on.
ImportResult EntryImport::run(const QByteArray &spreadsheet, const QString &yearFolder,
                              const ImportOptions &options)
{
    ImportResult result;
    const SpreadsheetText sheet = spreadsheet::read(spreadsheet);
    if (sheet.records.isEmpty()) {
        result.errors << QStringLiteral("Le fichier est vide.");
        return result;
    }
    const SpreadsheetRecord &head = sheet.records.first();
    if (!head.problem.isEmpty()) {
        result.errors << QStringLiteral("Ligne %1 (les titres des colonnes) : %2").arg(head.line).arg(head.problem);
        result.lines = int(sheet.records.size()) - 1;
        return result;
    }
    const QStringList &heads = head.fields;
    const ImportMapping mapping = options.mapping ? *options.mapping : ImportMapping::fromHeads(heads);
    const QString mappingProblem = mapping.problem(heads);
    if (!mappingProblem.isEmpty()) {
        result.errors << mappingProblem.split(QLatin1Char('\n'));
        // The hint about titles helps only when they were used to find the columns; a mapping
        // given by the caller did not need them.
        if (!options.mapping)
            result.errors << QStringLiteral("Les colonnes sont trouvées par les titres de la première "
                                            "ligne : « Catégorie », « Nom », « N° de carte », "
                                            "« Localité », « Pigeon », « Région ».");
    }
    const QList<int> columns = mapping.columns();
    result.lines = int(sheet.records.size()) - 1;
    if (!result.errors.isEmpty())
        return result;

    // cleanPath drops a trailing slash: for "/data/2026/" fileName alone would give an empty year;
    // cleaned, the path gives "2026".
    const QString year = options.year.isEmpty() ? QFileInfo(QDir::cleanPath(yearFolder)).fileName()
                                                : options.year;
    RegisterSnapshotPtr known = options.known;
    if (!known)
        known = RegisterBuilder().build(year, yearFolder);
    // The season the age classes are checked against.
    const int season = showsettings::seasonFor(year, yearFolder);

    const YearFiles files(yearFolder);
    // Every category of the year: its lock when lines go into it, and the
    // rings already entered anywhere.
    std::map<int, Category> cats;
    QHash<QString, QString> rings;
    for (int index = 0; index < categories::kCount; ++index) {
        Category cat;
        cat.path = files.path(index);
        QString error;
        // A missing file is no error: the category starts with no records. An unreadable one is
        // reported here once, and its lines are refused one by one below, while the other
        // categories go on.
        if (files.read(index, &cat.bytes, &error) == YearFiles::Outcome::Unreadable) {
            cat.unreadable = true;
            result.errors << files.unreadableText(index, error);
        }
        readExisting(cat, index, &rings);
        cats.emplace(index, std::move(cat));
    }

    const auto cell = [&](const SpreadsheetRecord &r, Field f) {
        const int c = columns.at(f);
        // An unmapped column (below zero) and a record too short to reach it both give an empty
        // text, as an empty cell does.
        return c >= 0 && c < r.fields.size() ? r.fields.at(c).trimmed() : QString();
    };
    for (qsizetype i = 1; i < sheet.records.size(); ++i) {
        const SpreadsheetRecord &r = sheet.records.at(i);
        // Only notes the reason; the caller must leave the line itself with continue.
        const auto skip = [&](const QString &why) {
            result.skipped << QStringLiteral("Ligne %1 : %2").arg(r.line).arg(why);
        };
        if (!r.problem.isEmpty()) {
            skip(r.problem);
            continue;
        }
        const QString categoryText = cell(r, importcolumns::Category);
        const int index = importcolumns::categoryOf(categoryText);
        if (index < 0) {
            skip(QStringLiteral("la catégorie « %1 » n'existe pas.").arg(shortened(categoryText)));
            continue;
        }
        Category &cat = cats.at(index);
        RowCells cells;
        cells[Column::Numero] = cell(r, importcolumns::Card);
        cells[Column::Nom] = cell(r, importcolumns::Name);
        cells[Column::Localite] = cell(r, importcolumns::Locality);
        cells[Column::Pigeon] = cell(r, importcolumns::Ring);
        cells[Column::Region] = cell(r, importcolumns::Region);
        if (cells[Column::Nom].isEmpty()) {
            skip(QStringLiteral("il n'y a pas de nom."));
            continue;
        }
        // The register's spelling, before the widths are checked: it fits.
        const OwnerSpelling owner = OwnerSpelling::of(*known, cells[Column::Nom], cells[Column::Localite]);
        QString respelled;
        if (owner.changed) {
            // The note needs the spelling as typed, so it is made before the cells are
            // overwritten.
            respelled = owner.note(r.line, cells[Column::Nom], cells[Column::Localite]);
            cells[Column::Nom] = owner.name;
            cells[Column::Localite] = owner.locality;
        }
        // A ring longer than the field, written in its compact form when
        // one fits (a text that fits is written as it is).
        QString compacted;
        if (cells[Column::Pigeon].size() > rings::kFieldWidth) {
            const rings::Fitted fitted = rings::fitToField(cells[Column::Pigeon]);
            // With any other outcome the long text stays as typed and goes on to the width check
            // below, which can refuse the line.
            if (fitted.how == rings::Fitted::How::Compact) {
                compacted = QStringLiteral("Ligne %1 : la bague « %2 » est écrite « %3 » (12 caractères au plus).")
                                .arg(r.line)
                                .arg(cells[Column::Pigeon], fitted.text);
                cells[Column::Pigeon] = fitted.text;
            }
        }
        QString problem;
        for (int c : {Column::Numero, Column::Nom, Column::Localite, Column::Pigeon}) {
            const QString name = importcolumns::fieldName(
                c == Column::Numero ? importcolumns::Card
                    : c == Column::Nom ? importcolumns::Name
                    : c == Column::Localite ? importcolumns::Locality : importcolumns::Ring);
            // Windows-1252 stores one byte a character, so a count of characters can be set
            // against the field's width. The first fault ends the loop: a line is refused for one
            // reason only.
            if (cells[c].size() > textWidth(c)) {
                problem = QStringLiteral("« %1 » (%2) a %3 caractères, %4 au plus.")
                              .arg(shortened(cells[c]), name)
                              .arg(cells[c].size())
                              .arg(textWidth(c));
                break;
            }
            if (const char16_t bad = unstorable(cells[c])) {
                problem = QStringLiteral("« %1 » (%2) contient « %3 », que les fichiers des "
                                         "catégories ne peuvent pas enregistrer.")
                              .arg(shortened(cells[c]), name, QString(QChar(bad)));
                break;
            }
        }
        if (problem.isEmpty() && !cells[Column::Region].isEmpty()) {
            // A whole number the record holds, written plainly.
            static const QRegularExpression whole(QStringLiteral("^[-+]?[0-9]{1,5}$"));
            const QString &text = cells[Column::Region];
            // toInt gives 0 for a text that is no number, so the pattern must match too. The range
            // is that of a signed 16-bit number: "32767" passes, while "40000" matches the pattern
            // and is still refused.
            const int region = text.toInt();
            if (!whole.match(text).hasMatch() || region < -32768 || region > 32767)
                problem = QStringLiteral("la région « %1 » n'est pas un nombre entier.")
                              .arg(shortened(cells[Column::Region]));
        }
        if (!problem.isEmpty()) {
            skip(problem);
            continue;
        }
        // Made from the ring as it will be stored, compacted or not, with the function
        // readExisting uses for its keys. Pigeons without a ring have no key and never count as
        // entered twice.
        const QString ringKey = cells[Column::Pigeon].isEmpty()
            ? QString()
            : rings::identityText(cells[Column::Pigeon]);
        if (const auto known = rings.constFind(ringKey); !ringKey.isEmpty() && known != rings.cend()) {
            skip(QStringLiteral("le pigeon « %1 » est déjà inscrit cette année (%2).")
                     .arg(cells[Column::Pigeon], *known));
            continue;
        }
        // Gaps are not filled: with cards 3, 7 and "12A" the highest whole number is 7 and the
        // next card 8. A category without any card starts at 1.
        if (cells[Column::Numero].isEmpty()) {
            // The next number, never cut to the record's width: cut, it
            // would be another number, perhaps one already given.
            const QString next = QString::number(cat.highest + 1);
            if (next.size() > textWidth(Column::Numero)) {
                skip(QStringLiteral("il n'y a pas de numéro de carte ; le suivant en %1, « %2 », ne tient pas "
                                    "dans les %3 caractères du numéro de carte.")
                         .arg(categories::name(index), next)
                         .arg(textWidth(Column::Numero)));
                continue;
            }
            cells[Column::Numero] = next;
        } else if (cat.cards.contains(cells[Column::Numero])) {
            skip(QStringLiteral("le numéro de carte « %1 » est déjà utilisé en %2.")
                     .arg(cells[Column::Numero], categories::name(index)));
            continue;
        }
        // Must come before the lock: the bytes in hand do not hold the file's records, and storing
        // them with new ones added would replace the file.
        if (cat.unreadable) {
            skip(QStringLiteral("le fichier de la catégorie %1 n'a pas pu être lu.")
                     .arg(categories::name(index)));
            continue;
        }
        // The category's lock, taken at its first line; then whether this
        // account can store the file at all, asked as the entry window asks
        // it: a read-only folder is refused before anything is tried.
        if (!cat.edit && !cat.held && cat.refused.isEmpty()) {
            cat.edit = std::make_unique<CategoryEdit>(cat.path);
            const bool locked = cat.edit->tryLock();
            // An empty reason covers two cases, a category that can be stored and one locked by
            // someone else; locked tells them apart.
            cat.refused = storerefusal::reason(cat.path, cat.edit->lock());
            if (!cat.refused.isEmpty()) {
                cat.edit.reset(); // given back, when it was taken
            } else if (!locked) {
                cat.held = true;
                result.held << QStringLiteral("%1 : %2").arg(categories::name(index), cat.edit->lock().errorText());
                cat.edit.reset();
            } else {
                // Read again under the lock: what was saved in between counts.
                QByteArray now;
                QString error;
                if (cat.edit->read(&now, &error) != YearFiles::Outcome::Unreadable && now != cat.bytes) {
                    cat.bytes = now;
                    readExisting(cat, index, &rings);
                }
            }
        }
        if (cat.held || !cat.refused.isEmpty()) {
            // Gathered rather than skipped one by one: the end of the run names these lines in one
            // message for the category.
            cat.lines << r.line;
            continue;
        }
        cells[Column::Points] = QString();
        FICHE f;
        if (!cellsToRecord(cells, &f)) {
            skip(QStringLiteral("la région « %1 » ne peut pas être enregistrée.").arg(cells[Column::Region]));
            continue;
        }
        QByteArray record(FICHE::kSize, '\0');
        encodeFiche(f, record.data());
        // In memory only; the file is written at the end. Cards, highest and rings are updated at
        // once so that later lines count this one: with highest at 41, two lines without a card
        // get 42 and 43.
        cat.bytes += record;
        cat.cards.insert(cells[Column::Numero]);
        qulonglong v = 0;
        if (wholeNumber(cells[Column::Numero], &v))
            cat.highest = std::max(cat.highest, v);
        if (!ringKey.isEmpty())
            rings.insert(ringKey, entryPlace(index, cells[Column::Numero]));
        if (!respelled.isEmpty())
            cat.respelled.emplace(r.line, respelled);
        if (!compacted.isEmpty())
            cat.ringNotes.emplace(r.line, compacted);
        // A note only: by now the record is added, and a ring that does not suit the age class
        // does not keep it out.
        const QString age = rings::ageClassNote(cells[Column::Pigeon], rings::ageClassOfCategory(index), season);
        if (!age.isEmpty()) {
            cat.ringNotes.emplace(r.line, QStringLiteral("Ligne %1 : %2, le pigeon « %3 » (N° %4) est inscrit en %5 tout de même.")
                                           .arg(r.line)
                                           .arg(age, cells[Column::Pigeon], cells[Column::Numero],
                                                categories::name(index)));
        }
        ++cat.added;
    }

    // Categories are visited in their own order, so these maps put the notes of several of them
    // back in the order of the sheet's lines. Notes of a category whose store fails never get
    // here.
    std::map<int, QString> respelled; // of the categories written, in line order
    std::multimap<int, QString> ringNotes;
    for (auto &[index, cat] : cats) {
        QStringList lines;
        for (int l : cat.lines)
            lines << QString::number(l);
        if (cat.held && !cat.lines.isEmpty()) {
            result.held << QStringLiteral("%1 : lignes laissées de côté : %2.")
                               .arg(categories::name(index), lines.join(QStringLiteral(", ")));
        }
        if (!cat.refused.isEmpty()) {
            result.errors << storerefusal::text(categories::name(index), cat.refused)
                    + QStringLiteral("\nLignes laissées de côté : %1.").arg(lines.join(QStringLiteral(", ")));
        }
        if (cat.added == 0 || !cat.edit)
            continue;
        QString error;
        // One store for all of the category's added lines: they are counted as imported together
        // or not at all. Every result but Failed counts as stored.
        if (cat.edit->store(cat.bytes, &error) != SaveResult::Failed) {
            result.imported += cat.added;
            respelled.insert(cat.respelled.begin(), cat.respelled.end());
            ringNotes.insert(cat.ringNotes.begin(), cat.ringNotes.end());
            result.written << QStringLiteral("%1 : %2 engagement(s) ajouté(s).")
                                  .arg(categories::name(index))
                                  .arg(cat.added);
        } else {
            result.errors << QStringLiteral("%1 : le fichier « %2 » n'a pas pu être écrit (%3) ; "
                                            "ses lignes ne sont pas importées.")
                                 .arg(categories::name(index), QDir::toNativeSeparators(cat.path), error);
        }
        // Given back after a failed store too, and before the next category is written, so another
        // station need not wait for the end of the run.
        cat.edit->unlock();
    }
    for (const auto &[line, note] : respelled)
        result.respelled << note;
    for (const auto &[line, note] : ringNotes)
        result.ringNotes << note;
    return result;
}

// Gives the cause when path could not be opened or read. The system's words are used only when
// something other than a folder lies there; a missing file and a folder have plainer words of
// their own.
QString EntryImport::unreadableCause(const QString &path, const QFileDevice &file)
{
    const QString cause = categoryfile::describeError(file); // before errno changes
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("le fichier n'existe pas");
    if (info.isDir())
        return QStringLiteral("c'est un dossier");
    return cause;
}
