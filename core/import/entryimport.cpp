#include "core/import/entryimport.h"

#include "core/data/categorynames.h"
#include "core/data/categoryfile.h"
#include "core/data/backups.h"
#include "core/data/categorylock.h"
#include "core/data/fiche.h"
#include "core/import/importcolumns.h"
#include "core/import/ownerspelling.h"
#include "core/register/registerbuilder.h"
#include "core/import/spreadsheettext.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <map>
#include <memory>

using importcolumns::Field;

namespace {

struct Category {
    QString path;
    QByteArray bytes;         // its records, the new ones appended
    QSet<QString> cards;      // card numbers in use
    qulonglong highest = 0;   // highest whole card number
    int added = 0;
    QList<int> lines;         // lines of the file put into it
    std::map<int, QString> respelled; // by line: written with the register's spelling
    std::unique_ptr<CategoryLock> lock;
    bool held = false;
    bool unreadable = false;
};

bool wholeNumber(const QString &text, qulonglong *value)
{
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

// The cell texts of existing records.
void readExisting(Category &cat, QSet<QString> *rings)
{
    const qsizetype count = cat.bytes.size() / FICHE::kSize;
    for (qsizetype r = 0; r < count; ++r) {
        const FICHE f = decodeFiche(cat.bytes.constData() + r * FICHE::kSize);
        const QString card = trimBlanks(f.NUMERO);
        if (!card.isEmpty()) {
            cat.cards.insert(card);
            qulonglong v = 0;
            if (wholeNumber(card, &v))
                cat.highest = std::max(cat.highest, v);
        }
        const QString ring = trimBlanks(f.PIGEON);
        if (!ring.isEmpty())
            rings->insert(ring.toCaseFolded());
    }
}

bool readFile(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    categoryfile::Refused refused = categoryfile::Refused::None;
    if (!categoryfile::openDataFile(file, QIODevice::ReadOnly, error, &refused)) {
        if (refused != categoryfile::Refused::Missing)
            return false;
        error->clear();
        return true; // never opened: empty
    }
    if (!categoryfile::readRecordBytes(file, bytes, error)) {
        *error = categoryfile::describeError(file);
        return false;
    }
    return true;
}

} // namespace

ImportResult EntryImport::run(const QByteArray &spreadsheet, const QString &yearFolder,
                              const ImportOptions &options)
{
    ImportResult result;
    const SpreadsheetText sheet = spreadsheet::read(spreadsheet);
    if (sheet.records.isEmpty()) {
        result.errors << QStringLiteral("Le fichier est vide.");
        return result;
    }
    const QStringList &heads = sheet.records.first().fields;
    const ImportMapping mapping = options.mapping ? *options.mapping : ImportMapping::fromHeads(heads);
    const QString mappingProblem = mapping.problem(heads);
    if (!mappingProblem.isEmpty()) {
        result.errors << mappingProblem.split(QLatin1Char('\n'));
        if (!options.mapping)
            result.errors << QStringLiteral("Les colonnes sont trouvées par les titres de la première "
                                            "ligne : « Catégorie », « Nom », « N° de carte », "
                                            "« Localité », « Pigeon », « Région ».");
    }
    const QList<int> columns = mapping.columns();
    result.lines = int(sheet.records.size()) - 1;
    if (!result.errors.isEmpty())
        return result;

    RegisterSnapshotPtr known = options.known;
    if (!known) {
        const QString year = options.year.isEmpty() ? QFileInfo(QDir::cleanPath(yearFolder)).fileName()
                                                    : options.year;
        known = RegisterBuilder().build(year, yearFolder);
    }

    const QDir dir(yearFolder);
    // Every category of the year: its lock when lines go into it, and the
    // rings already entered anywhere.
    std::map<int, Category> cats;
    QSet<QString> rings;
    for (int index = 0; index < categories::kCount; ++index) {
        Category cat;
        cat.path = dir.filePath(categoryfile::fileName(index));
        QString error;
        if (!readFile(cat.path, &cat.bytes, &error)) {
            cat.unreadable = true;
            result.errors << QStringLiteral("%1 : le fichier « %2 » n'a pas pu être lu (%3).")
                                 .arg(categories::name(index), QDir::toNativeSeparators(cat.path), error);
        }
        readExisting(cat, &rings);
        cats.emplace(index, std::move(cat));
    }

    const auto cell = [&](const SpreadsheetRecord &r, Field f) {
        const int c = columns.at(f);
        return c >= 0 && c < r.fields.size() ? r.fields.at(c).trimmed() : QString();
    };
    for (qsizetype i = 1; i < sheet.records.size(); ++i) {
        const SpreadsheetRecord &r = sheet.records.at(i);
        const auto skip = [&](const QString &why) {
            result.skipped << QStringLiteral("Ligne %1 : %2").arg(r.line).arg(why);
        };
        const QString categoryText = cell(r, importcolumns::Category);
        const int index = importcolumns::categoryOf(categoryText);
        if (index < 0) {
            skip(QStringLiteral("la catégorie « %1 » n'existe pas.").arg(categoryText));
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
            respelled = owner.note(r.line, cells[Column::Nom], cells[Column::Localite]);
            cells[Column::Nom] = owner.name;
            cells[Column::Localite] = owner.locality;
        }
        QString problem;
        for (int c : {Column::Numero, Column::Nom, Column::Localite, Column::Pigeon}) {
            const QString name = importcolumns::fieldName(
                c == Column::Numero ? importcolumns::Card
                    : c == Column::Nom ? importcolumns::Name
                    : c == Column::Localite ? importcolumns::Locality : importcolumns::Ring);
            if (cells[c].size() > textWidth(c)) {
                problem = QStringLiteral("« %1 » (%2) a %3 caractères, %4 au plus.")
                              .arg(cells[c], name)
                              .arg(cells[c].size())
                              .arg(textWidth(c));
                break;
            }
            if (const char16_t bad = unstorable(cells[c])) {
                problem = QStringLiteral("« %1 » (%2) contient « %3 », que les fichiers des "
                                         "catégories ne peuvent pas enregistrer.")
                              .arg(cells[c], name, QString(QChar(bad)));
                break;
            }
        }
        if (problem.isEmpty() && !cells[Column::Region].isEmpty()) {
            // A whole number the record holds, written plainly.
            static const QRegularExpression whole(QStringLiteral("^[-+]?[0-9]{1,5}$"));
            const QString &text = cells[Column::Region];
            const int region = text.toInt();
            if (!whole.match(text).hasMatch() || region < -32768 || region > 32767)
                problem = QStringLiteral("la région « %1 » n'est pas un nombre entier.")
                              .arg(cells[Column::Region]);
        }
        if (!problem.isEmpty()) {
            skip(problem);
            continue;
        }
        const QString ringKey = cells[Column::Pigeon].toCaseFolded();
        if (!ringKey.isEmpty() && rings.contains(ringKey)) {
            skip(QStringLiteral("le pigeon « %1 » est déjà inscrit cette année.").arg(cells[Column::Pigeon]));
            continue;
        }
        if (cells[Column::Numero].isEmpty()) {
            cells[Column::Numero] = QString::number(cat.highest + 1);
        } else if (cat.cards.contains(cells[Column::Numero])) {
            skip(QStringLiteral("le numéro de carte « %1 » est déjà utilisé en %2.")
                     .arg(cells[Column::Numero], categories::name(index)));
            continue;
        }
        if (cat.unreadable) {
            skip(QStringLiteral("le fichier de la catégorie %1 n'a pas pu être lu.")
                     .arg(categories::name(index)));
            continue;
        }
        // The category's lock, taken at its first line.
        if (!cat.lock && !cat.held) {
            cat.lock = std::make_unique<CategoryLock>();
            if (!cat.lock->tryLock(cat.path)) {
                cat.held = true;
                result.held << QStringLiteral("%1 : %2").arg(categories::name(index), cat.lock->errorText());
                cat.lock.reset();
            } else {
                // Read again under the lock: what was saved in between counts.
                QByteArray now;
                QString error;
                if (readFile(cat.path, &now, &error) && now != cat.bytes) {
                    cat.bytes = now;
                    readExisting(cat, &rings);
                }
            }
        }
        if (cat.held) {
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
        cat.bytes += record;
        cat.cards.insert(cells[Column::Numero]);
        qulonglong v = 0;
        if (wholeNumber(cells[Column::Numero], &v))
            cat.highest = std::max(cat.highest, v);
        if (!ringKey.isEmpty())
            rings.insert(ringKey);
        if (!respelled.isEmpty())
            cat.respelled.emplace(r.line, respelled);
        ++cat.added;
    }

    std::map<int, QString> respelled; // of the categories written, in line order
    for (auto &[index, cat] : cats) {
        if (cat.held && !cat.lines.isEmpty()) {
            QStringList lines;
            for (int l : cat.lines)
                lines << QString::number(l);
            result.held << QStringLiteral("%1 : lignes laissées de côté : %2.")
                               .arg(categories::name(index), lines.join(QStringLiteral(", ")));
        }
        if (cat.added == 0 || !cat.lock)
            continue;
        QString error;
        SaveOptions saveOptions;
        saveOptions.backupFolder = categoryfile::backupFolderFor(cat.path);
        if (CategoryStore::instance().save(cat.path, cat.bytes, saveOptions, &error) != SaveResult::Failed) {
            result.imported += cat.added;
            respelled.insert(cat.respelled.begin(), cat.respelled.end());
            result.written << QStringLiteral("%1 : %2 engagement(s) ajouté(s).")
                                  .arg(categories::name(index))
                                  .arg(cat.added);
        } else {
            result.errors << QStringLiteral("%1 : le fichier « %2 » n'a pas pu être écrit (%3) ; "
                                            "ses lignes ne sont pas importées.")
                                 .arg(categories::name(index), QDir::toNativeSeparators(cat.path), error);
        }
        cat.lock->unlock();
    }
    for (const auto &[line, note] : respelled)
        result.respelled << note;
    return result;
}
