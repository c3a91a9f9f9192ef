#include "core/category/session.h"

#include "core/category/category.h"
#include "core/category/questions.h"
#include "core/data/fiche.h"
#include "core/text/textutil.h"

#include <QDir>

// The prompter is kept by reference, so it must outlive the session. No Category exists until
// open().
CategorySession::CategorySession(const QString &path, const QString &caption, SessionPrompter &prompter)
    : m_path(path)
    , m_caption(caption)
    , m_prompter(prompter)
{
}

// Defined here, where Category is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
CategorySession::~CategorySession() = default;

void CategorySession::tell(const QString &text, Question::Icon icon)
{
    m_prompter.tell({m_caption, text, icon});
}

// No question counts as agreement and shows nothing. So does any answer other than the question's
// safe one, so a question with three choices would have two that go on.
bool CategorySession::agreed(const std::optional<Question> &question)
{
    return !question || m_prompter.ask(*question) != question->safe;
}

bool CategorySession::open()
{
    // Held in a local until it has loaded: an early return destroys it and leaves m_category
    // untouched.
    auto category = std::make_unique<Category>(m_path);
    QString error;
    if (!category->lock(&error)) {
        // Another copy of the program holds it.
        tell(error, Question::Icon::Warning);
        return false;
    }
    // An empty reason means the category can be stored. Otherwise any answer but Consult ends the
    // opening.
    if (const QString why = category->cannotStore(); !why.isEmpty()) {
        // Said before any typing: nothing can be stored here.
        if (m_prompter.ask(questions::cannotStore(m_caption, why)) != Question::Answer::Consult)
            return false;
        // menu() reads this flag later to send typed rows to a recovery file instead of the
        // category's own file.
        category->setReadOnly(true);
    }
    if (!category->load(&error)) {
        tell(QStringLiteral("Impossible d'ouvrir le fichier de la catégorie « %1 » :\n%2\n\n%3")
                 .arg(m_caption, QDir::toNativeSeparators(m_path), error),
             Question::Icon::Critical);
        return false;
    }
    // Moved before the journal is looked at, because offerJournal() works through m_category.
    m_category = std::move(category);
    if (!offerJournal()) {
        // Dropped again so that category() returns null after a refused opening.
        m_category.reset();
        return false;
    }
    // Comes only once offerJournal() has settled what an earlier run left behind.
    m_category->startJournal(m_caption);
    return true;
}

// True means the opening may go on, whether there was no journal, it was put aside or its rows
// were taken back. False means the journal could be neither taken back nor put aside, and the user
// has been told why.
bool CategorySession::offerJournal()
{
    Category &category = *m_category;
    QString error;
    const std::optional<questions::JournalFound> found = category.journalFound(&error);
    // Tested before the optional, so that a journal that cannot be read does not pass for no
    // journal at all.
    if (!error.isEmpty()) {
        // Neither offered nor written over: put aside for someone to look at.
        QString movedTo, asideError;
        if (!category.setJournalAside(m_caption, journal::AsideReason::Unreadable, &movedTo, &asideError)) {
            tell(QStringLiteral("Le journal des fiches non enregistrées de cette catégorie est illisible (%1) "
                                "et n'a pas pu être mis de côté (%2). La catégorie n'est pas ouverte.")
                     .arg(error, asideError),
                 Question::Icon::Warning);
            return false;
        }
        tell(QStringLiteral("Le journal des fiches non enregistrées de cette catégorie est illisible (%1) : "
                            "il n'est pas repris, il a été mis de côté dans le fichier :\n%2")
                 .arg(error, QDir::toNativeSeparators(movedTo)),
             Question::Icon::Warning);
        return true;
    }
    if (!found)
        return true;
    if (found->stored) {
        // Stored here before a crash or a failed removal: nothing to offer,
        // and it is put aside rather than deleted. Should that fail, it is
        // offered as any other journal.
        QString movedTo;
        if (category.setJournalAside(m_caption, journal::AsideReason::AlreadyStored, &movedTo, &error))
            return true;
    }
    // Any answer other than TakeBack goes on to put the journal aside below, so declining still
    // keeps the rows in a file.
    if (m_prompter.ask(questions::journalFound(m_caption, *found)) == Question::Answer::TakeBack) {
        if (category.takeBackJournal(&error))
            return true;
        // The opening stops here: going on would start a journal while the old rows are neither in
        // the grid nor put aside.
        tell(QStringLiteral("Les fiches du journal n'ont pas pu être reprises (%1).").arg(error),
             Question::Icon::Warning);
        return false;
    }
    QString movedTo;
    if (!category.setJournalAside(m_caption, journal::AsideReason::OpenedStored, &movedTo, &error)) {
        // Never deleted: without a place to put it aside the category stays
        // closed, and the journal is offered again next time.
        tell(QStringLiteral("Le journal des fiches non enregistrées n'a pas pu être mis de côté (%1). "
                            "La catégorie n'est pas ouverte.")
                 .arg(error),
             Question::Icon::Warning);
        return false;
    }
    tell(QStringLiteral("Les fiches non enregistrées ont été mises de côté dans le fichier :\n%1")
             .arg(QDir::toNativeSeparators(movedTo)),
         Question::Icon::Information);
    return true;
}

QString CategorySession::checkLock()
{
    if (!m_category || m_category->readOnly())
        return QString();
    CategoryLock::Holder holder;
    if (m_category->keepLock(&holder) != CategoryLock::Check::TakenOver)
        return QString();
    return questions::lockLostMark(holder);
}

CategorySession::MenuOutcome CategorySession::menu()
{
    Category &category = *m_category;
    // The lock first: deleted meanwhile, it is made again; taken by another
    // program, the store is asked as over a changed file, never done in
    // silence.
    CategoryLock::Holder takenBy;
    const bool lockTaken =
        !category.readOnly() && category.keepLock(&takenBy) == CategoryLock::Check::TakenOver;
    category.rank();
    QByteArray records;
    int bad = 0;
    if (!category.recordsToStore(&records, &bad)) {
        const GridModel &rows = category.rows();
        tell(QStringLiteral("Les fiches n'ont pas été enregistrées.\n\n"
                            "La région « %1 » de la fiche « %2 » n'est pas un numéro de région "
                            "valable (de -32768 à 32767). Corrigez-la puis choisissez de nouveau « Menu ».")
                 .arg(rows.TextMatrix(bad, Column::Region), trimBlanks(rows.TextMatrix(bad, Column::Numero))),
             Question::Icon::Warning);
        return MenuOutcome::Stayed;
    }
    if (category.readOnly()) {
        // Opened to consult: nothing is stored; what was typed goes into a
        // recovery file.
        if (category.hasUnstoredChanges())
            return rescue(records);
        leave();
        return MenuOutcome::Left;
    }
    const qsizetype storing = records.size() / FICHE::kSize;
    if (!agreed(category.unnumberedQuestion(m_caption))
        || !agreed(category.fewerEntriesQuestion(m_caption, storing)))
        return MenuOutcome::Stayed;
    // The file read once: the question and the entries added from it are of
    // the same bytes.
    const Category::DiskFile disk = category.onDisk();
    if (const std::optional<Question> q = category.replaceQuestion(m_caption, disk, lockTaken ? &takenBy : nullptr)) {
        const Question::Answer answer = m_prompter.ask(*q);
        if (answer == Question::Answer::AddTheirs) {
            // Into the grid as one step, not stored: the person looks at
            // them, then "Menu" again.
            const Category::Added added = category.addFromFile(disk);
            m_firstAdded = added.firstRow;
            tell(questions::theirsAdded(added.added, added.modified), Question::Icon::Information);
            return MenuOutcome::Added;
        }
        if (answer == q->safe)
            return MenuOutcome::Stayed;
    }
    return storeOrRescue(records);
}

// Tries the same records until they are stored or the user gives up. Only Failed keeps the loop
// going; Unconfirmed leaves it and still ends as Stored.
CategorySession::MenuOutcome CategorySession::storeOrRescue(const QByteArray &records)
{
    QString error;
    QString journalLeft;
    SaveResult result = SaveResult::Failed;
    while ((result = m_category->store(records, &error, &journalLeft)) == SaveResult::Failed) {
        switch (m_prompter.ask(questions::storeFailed(m_caption, m_path, error))) {
        case Question::Answer::Retry:
            // Applies to the while loop, not the switch: its condition runs again, which calls
            // store() again.
            continue;
        case Question::Answer::LeaveUnstored:
            return rescue(records);
        default:
            return MenuOutcome::Stayed;
        }
    }
    if (result == SaveResult::Unconfirmed) {
        // The file holds the entries: told as they are, then left as after
        // any store.
        tell(QStringLiteral("Les fiches ont été enregistrées dans le fichier\n%1\nmais le disque n'a pas "
                            "confirmé qu'elles y sont écrites pour de bon (%2).\n\n"
                            "Si l'ordinateur s'arrêtait brusquement avant que le disque ait tout écrit, le "
                            "fichier pourrait revenir à son état précédent : les fiches saisies restent donc "
                            "aussi dans le journal de votre dossier personnel. Si elles manquaient alors au "
                            "fichier, elles seraient proposées à la prochaine ouverture de la catégorie.")
                 .arg(QDir::toNativeSeparators(m_path), error),
             Question::Icon::Warning);
    }
    // Kept apart from error because the entries themselves were stored: a journal left behind adds
    // a message but does not change the outcome.
    if (!journalLeft.isEmpty())
        tell(QStringLiteral("Les fiches ont été enregistrées, mais leur journal n'a pas pu être supprimé (%1). "
                            "Il sera reconnu comme enregistré et mis de côté à la prochaine ouverture de la "
                            "catégorie.")
                 .arg(journalLeft),
             Question::Icon::Information);
    leave();
    return MenuOutcome::Stored;
}

CategorySession::MenuOutcome CategorySession::rescue(const QByteArray &records)
{
    // The journal first: when it holds the rows, the next opening offers
    // them over the lock, the question about a file changed meanwhile and
    // the backups, and the recovery file is a spare copy only. Copying that
    // file over the category file would pass all of them by.
    QString noJournal;
    const bool inJournal = m_category->keepInJournal(&noJournal);
    QString saved;
    QString why;
    if (!m_category->storeRecovery(records, m_caption,
                                   inJournal ? recovery::Journal::Kept : recovery::Journal::NotKept, &saved,
                                   &why)) {
        tell(QStringLiteral("Les fiches n'ont pas pu être mises à l'abri non plus (%1).\n\n"
                            "Rien n'est perdu : la fenêtre reste ouverte avec tout ce qui a été saisi.")
                 .arg(why),
             Question::Icon::Critical);
        return MenuOutcome::Stayed;
    }
    if (inJournal) {
        tell(QStringLiteral("Les fiches de la catégorie « %1 » n'ont pas été enregistrées dans son "
                            "fichier. Elles restent dans le journal des fiches non enregistrées et seront "
                            "proposées à la prochaine ouverture de la catégorie : « Reprendre les fiches "
                            "saisies », puis « Menu » pour les enregistrer.\n\n"
                            "Elles ont aussi été mises à l'abri, comme copie de secours, dans le fichier :\n%2")
                 .arg(m_caption, QDir::toNativeSeparators(saved)),
             Question::Icon::Information);
    } else {
        tell(QStringLiteral("Les fiches de la catégorie « %1 » n'ont pas été enregistrées dans son "
                            "fichier, et le journal des fiches non enregistrées ne les garde pas pour la "
                            "prochaine ouverture de la catégorie (%4). Elles ont été mises à l'abri dans le fichier :\n%2\n\n"
                            "Pour les reprendre, mettez d'abord de côté le fichier actuel de la catégorie\n%3\n"
                            "en le copiant sous un autre nom, et vérifiez qu'aucun autre poste ne l'a "
                            "enregistré depuis : ses fiches seraient perdues. Copiez ensuite le fichier mis "
                            "à l'abri à la place de\n%3")
                 .arg(m_caption, QDir::toNativeSeparators(saved), QDir::toNativeSeparators(m_path), noJournal),
             Question::Icon::Warning);
    }
    // The journal was written just now: the category is given back.
    m_category->unlock();
    return MenuOutcome::Left;
}

// The Category object outlives this call: category() still returns it, although its lock has been
// given up.
void CategorySession::leave()
{
    // Rows left without being stored (a recovery file, a category opened
    // to consult) stay in the journal too, offered at the next opening.
    QString journalError;
    // Flushed before unlock(), while no other opening can yet take the category and look for its
    // journal.
    m_category->flushJournal(&journalError);
    // The category is given back at once, not when the window goes, so
    // that it can be opened again straight away.
    m_category->unlock();
}
