#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// The category files of one year folder, "fpigeons0" to "fpigeons23": what
// lies under each name, and their records read. Every reader of a year's
// files lists and reads them here, through categoryfile::openDataFile (a
// folder, a named pipe, a device or an oversized file is refused at once,
// never waited on); the records are then seen through RecordView, and a
// file is edited under its lock through CategoryEdit.
class YearFiles {
public:
    explicit YearFiles(const QString &folder) : m_folder(folder) {}

    // The path of the category's file in the folder.
    QString path(int category) const;
    // The category a file name names ("fpigeons6": 6), or -1.
    static int categoryOf(const QString &fileName);

    // What lies under a category's file name.
    struct State {
        enum class Kind {
            Missing, // nothing (never opened that year)
            File,    // a regular file, or a link to one
            Odd,     // a folder, a named pipe, a device...: no category
        };
        int category = -1;
        QString path;
        Kind kind = Kind::Missing;
        qint64 size = 0;
        QDateTime modified;
        bool isFile() const { return kind == Kind::File; }
        bool exists() const { return kind != Kind::Missing; }
    };
    State state(int category) const;
    // The 24 categories' states, in category order.
    std::vector<State> list() const;
    // Whether any category's file is there.
    bool anyFile() const;

    // Who holds the category's lock, for messages
    // (CategoryLock::describeHolder): "un utilisateur inconnu" when its lock
    // file cannot be read; empty when there is none, or when it is left by
    // a program of this computer that has ended.
    QString holder(int category) const;
    static QString holderOf(const QString &categoryPath);

    // What read gives.
    enum class Bytes {
        Records,   // the whole records: a trailing piece shorter than a record is left out
        WholeFile, // every byte, that trailing piece included (a rewrite in place keeps it)
    };
    enum class Outcome {
        Read,       // *bytes hold the file's
        Missing,    // no file there: *bytes empty, *error the system's words for it
        Unreadable, // refused or failed: *error tells why, in French
    };
    Outcome read(int category, QByteArray *bytes, QString *error, Bytes what = Bytes::Records) const;
    static Outcome readPath(const QString &path, QByteArray *bytes, QString *error,
                            Bytes what = Bytes::Records);

    // «<category> : le fichier « <path> » n'a pas pu être lu (<error>).»
    QString unreadableText(int category, const QString &error) const;

private:
    QString m_folder;
};
