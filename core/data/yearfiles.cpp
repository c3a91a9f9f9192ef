/*
 * Maps category numbers to file names in one folder, and looks at, reads or names the lock holder
 * of each. Reading goes through readPath, which has the file opened by categoryfile::openDataFile
 * and reports one of three outcomes. Nothing is cached: each call asks the disk again, so two
 * calls may differ when another station writes in between.
 */
#include "core/data/yearfiles.h"

#include "core/data/categoryfile.h"
#include "core/data/categorylock.h"
#include "core/data/categorynames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <new>

QString YearFiles::path(int category) const
{
    return QDir(m_folder).filePath(categoryfile::fileName(category));
}

// The match is exact: a name such as "fpigeons06" gives -1, as no category's file name is written
// so.
int YearFiles::categoryOf(const QString &fileName)
{
    for (int c = 0; c < categories::kCount; ++c) {
        if (fileName == categoryfile::fileName(c))
            return c;
    }
    return -1;
}

YearFiles::State YearFiles::state(int category) const
{
    State s;
    s.category = category;
    s.path = path(category);
    const QFileInfo info(s.path);
    if (!info.exists())
        return s;
    s.kind = info.isFile() ? State::Kind::File : State::Kind::Odd;
    // Only a regular file gets a size; a folder or a pipe keeps 0 but still has its date.
    if (s.isFile())
        s.size = info.size();
    s.modified = info.lastModified();
    return s;
}

std::vector<YearFiles::State> YearFiles::list() const
{
    std::vector<State> out;
    out.reserve(categories::kCount);
    for (int c = 0; c < categories::kCount; ++c)
        out.push_back(state(c));
    return out;
}

bool YearFiles::anyFile() const
{
    for (int c = 0; c < categories::kCount; ++c) {
        if (QFileInfo(path(c)).isFile())
            return true;
    }
    return false;
}

QString YearFiles::holder(int category) const
{
    return holderOf(path(category));
}

QString YearFiles::holderOf(const QString &categoryPath)
{
    QFile file(CategoryLock::lockFilePath(categoryPath));
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("un utilisateur inconnu");
    // The limit of 65,536 bytes keeps a huge file under the lock's name from being loaded whole.
    const CategoryLock::Holder holder = CategoryLock::parse(file.read(64 * 1024));
    if (!holder.known || holder.user.isEmpty())
        return QStringLiteral("un utilisateur inconnu");
    if (CategoryLock::isStale(holder))
        return QString();
    return CategoryLock::describeHolder(holder);
}

YearFiles::Outcome YearFiles::read(int category, QByteArray *bytes, QString *error, Bytes what) const
{
    return readPath(path(category), bytes, error, what);
}

YearFiles::Outcome YearFiles::readPath(const QString &path, QByteArray *bytes, QString *error, Bytes what)
{
    bytes->clear();
    error->clear();
    QFile file(path);
    categoryfile::Refused refused = categoryfile::Refused::None;
    if (!categoryfile::openDataFile(file, QIODevice::ReadOnly, error, &refused)) {
        // Missing is told apart from the other refusals so that callers can treat a category
        // without a file as empty.
        return refused == categoryfile::Refused::Missing ? Outcome::Missing : Outcome::Unreadable;
    }
    if (what == Bytes::Records) {
        if (!categoryfile::readRecordBytes(file, bytes, error)) {
            // The device's own cause when it has one; the memory's otherwise.
            if (file.error() != QFileDevice::NoError)
                *error = categoryfile::describeError(file);
            return Outcome::Unreadable;
        }
        return Outcome::Read;
    }
    try {
        *bytes = file.readAll();
    } catch (const std::bad_alloc &) {
        QByteArray().swap(*bytes);
        *error = categoryfile::describeErrno(ENOMEM);
        return Outcome::Unreadable;
    }
    // readAll returns what it got before a failure, so only the device's error tells a cut read
    // from a whole one; the partial bytes are dropped.
    if (file.error() != QFileDevice::NoError) {
        bytes->clear();
        *error = categoryfile::describeError(file);
        return Outcome::Unreadable;
    }
    return Outcome::Read;
}

QString YearFiles::unreadableText(int category, const QString &error) const
{
    return QStringLiteral("%1 : le fichier « %2 » n'a pas pu être lu (%3).")
        .arg(categories::name(category), QDir::toNativeSeparators(path(category)), error);
}
