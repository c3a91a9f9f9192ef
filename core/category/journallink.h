#pragma once

#include "core/category/fileguard.h"
#include "core/category/questions.h"
#include "core/journal/journal.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CategoryDocument;
class JournalKeeper;

// The link between an open category and its journal: the rows kept in the
// per-user data folder while they differ from the file (JournalKeeper,
// which follows the document's rowsChanged()), the journal an earlier run
// left (looked for once, offered, taken back or set aside) and its removal
// once the file holds the rows.
class JournalLink {
public:
    explicit JournalLink(const QString &categoryPath);
    ~JournalLink();
    JournalLink(const JournalLink &) = delete;
    JournalLink &operator=(const JournalLink &) = delete;

    // Starts keeping the journal of the document's rows, typed over base,
    // into the journal taken back or else the category's own; needed tells
    // whether the rows differ from the file. Nothing without a per-user
    // data folder.
    void start(CategoryDocument &document, const QString &caption, const FileState &base,
               std::function<bool()> needed);
    void stop();
    JournalKeeper *keeper() const { return m_keeper.get(); }
    // The file state the journal's rows are typed over, from now on.
    void setBase(const FileState &base);

    // The journal of Category::journalFound, against the file loaded.
    std::optional<questions::JournalFound> found(const LoadedFile &loaded, QChar separator,
                                                 QString *unreadable) const;
    // Reads that journal's rows into *snapshot; it is then the journal kept.
    bool takeBack(QChar separator, journal::Snapshot *snapshot, QString *error);
    // After the document took the rows taken back: the keeper writes into
    // that journal from now on, over base.
    void keepTakenBack(CategoryDocument &document, const FileState &base);
    bool setAside(const QString &caption, journal::AsideReason reason, QString *movedTo, QString *error);

    // Category::flushJournal and keepInJournal; needed as in start().
    bool flush(bool needed, QString *error);
    bool keep(bool needed, QString *why);
    // The rows are stored for sure: the journal goes (also one taken back
    // without a keeper of its own). False with why when it stays.
    bool remove(QString *why);
    // The rows are the file's again (an undo): the journal the keeper wrote
    // of them goes; the keeper writes it again at the next change.
    void discardKept();

private:
    // The journal of this category there is (empty: none), looked for at
    // the first question, and again after one is set aside or stored.
    QString foundJournal() const;
    // The journal the rows are kept in: the one taken back, whatever its
    // name (never a second one), else the category's own.
    QString keptPath() const;

    QString m_categoryPath;
    std::unique_ptr<JournalKeeper> m_keeper;
    std::function<bool()> m_needed;
    mutable std::optional<QString> m_foundJournal;
    // The journal taken back, which the keeper writes from then on.
    QString m_takenBack;
};
