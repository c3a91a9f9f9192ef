#pragma once

#include "core/register/registersnapshot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

// What the earlier years of a working year give every build of its
// register (registerbuilder.h): read once from their category files, or
// from the cache this file writes after such a reading, so that a later
// start of the program need not read twenty years again.
struct EarlierYears {
    // The size of an owner field: the name and the locality side by side,
    // as stored in a record.
    static constexpr std::size_t kFieldWidth = 48;
    using Field = std::array<char, kFieldWidth>;

    QStringList years; // ascending
    // Their spellings and rings; what they count is in fieldStats.
    std::vector<RegisterOwner> owners;
    // Every owner field met, by id (the order they were first met), with
    // its owner (-1: a field without name and locality) and spelling.
    std::vector<Field> fields;
    std::vector<std::pair<int, int>> fieldOwner;
    // The entries of each field (by id), and the last year of one.
    struct FieldStats {
        int count = 0;
        int lastYear = -1;
    };
    std::vector<FieldStats> fieldStats;
    std::shared_ptr<const RegisterRingTable> rings;
};

// Format: docs/formats.md#the-registers-cache
// The cache of the earlier years lies in the person's own cache folder, one
// file for a data folder and the state of its earlier years' files (the
// stamps: the builder's look at each file, as bytes): a file of another
// look is never read, and a file of any other program version or damaged
// is not taken (it is read again from the category files). The earlier
// years' category files are never written, nor is anything put beside them.
// The file is read whole into memory once, and its tables of rings and
// places are used where they lie in that copy, so that taking a cache costs
// little more than reading and checking it. It is read, never mapped: a
// cache changed or cut short by another program afterwards changes nothing
// for the program that took it. Only a regular file is read (without
// waiting on a named pipe or a device in its place), and no larger than a
// quarter of the memory; anything else is no cache, and the earlier years
// are read again from their category files.
namespace registercache {

// The cache file in cacheFolder for the earlier years (years) of
// dataFolder (the folder of the year folders) as stamped.
QString path(const QString &cacheFolder, const QString &dataFolder, const QStringList &years,
             const QByteArray &stamps);

// Writes the cache at path whole or not at all (written aside, then put in
// place), readable by its owner alone, and removes the caches no build will
// take again: of the same earlier years of the same data folder with other
// stamps, and any neither made nor taken for two months. False when it could not be written.
bool save(const QString &path, const QByteArray &stamps, const EarlierYears &earlier);

// The earlier years in the cache at path; null when there is none, or it
// is of other stamps, of another format, or damaged. A cache taken is
// marked as used (its time of change).
std::shared_ptr<const EarlierYears> load(const QString &path, const QByteArray &stamps);

} // namespace registercache
