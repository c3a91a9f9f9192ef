#pragma once

#include "core/register/registersnapshot.h"

#include <QHash>
#include <QString>

#include <memory>

// Reads the register of a working year (registersnapshot.h) from the disk:
// the 24 category files of the year folder and of every earlier year folder
// beside it (folders named by a year that sorts before it, as
// yearFoldersIn lists them). It only reads: no lock is taken, nothing is
// written, a lock file is not even looked at (a category held open is read
// as last stored).
//
// It remembers what it read. A later build reads again only what changed:
// the size or time of change of a category file of the working year (a
// store by this program or by another station), and all the earlier years
// when one of their files changed or another working year is asked for.
// Not thread-safe: one builder belongs to one thread at a time.
class RegisterBuilder {
public:
    // cacheFolder: where the earlier years are kept once read
    // (registercache.h), so that a builder of a later start of the program
    // reads only the working year's files; empty: no cache.
    explicit RegisterBuilder(const QString &cacheFolder = QString());
    ~RegisterBuilder();
    RegisterBuilder(const RegisterBuilder &) = delete;
    RegisterBuilder &operator=(const RegisterBuilder &) = delete;

    // The register of year whose folder is yearFolder (which may be missing:
    // a year not yet begun). *changed (when given) tells whether anything
    // was read again since the previous build; when nothing was, the
    // previous snapshot is returned.
    RegisterSnapshotPtr build(const QString &year, const QString &yearFolder, bool *changed = nullptr);

    // Whether a build would read anything again (one look at the size and
    // time of each file).
    bool outdated(const QString &year, const QString &yearFolder) const;

    // Writes the earlier years into the cache when the last build read them
    // from their category files (every one of them read), once; for the
    // builder's thread to do after the snapshot is handed on, as it takes a
    // moment for twenty years of full categories. True when written.
    bool saveCache();
    // Whether the last build that read the earlier years took them from
    // the cache.
    bool earlierFromCache() const;

    // French lines naming the files that could not be read at the last
    // build (they count as empty).
    QStringList unreadable() const;

private:
    struct State;
    std::unique_ptr<State> d;
};
