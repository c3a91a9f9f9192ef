/*
 * Two macros test a condition inside the fuzz targets and, when it is false, print the file, line
 * and condition to stderr before aborting. The text variant also prints two strings,
 * percent-encoded as UTF-8 so that control characters and non-ASCII text stay readable. Unlike
 * assert, neither depends on NDEBUG.
 */
#pragma once

// A failed check is a finding: it aborts, and libFuzzer keeps the input.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// The do/while (0) makes the macro one statement, so it can stand unbraced under an if or before
// an else. The condition is evaluated once.
#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// Same as FUZZ_CHECK, naming the texts involved.
#define FUZZ_CHECK_TEXT(cond, a, b)                                                        \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n  [%s]\n  [%s]\n", __FILE__,    \
                         __LINE__, #cond, QString(a).toUtf8().toPercentEncoding(" ,.-+").constData(),     \
                         QString(b).toUtf8().toPercentEncoding(" ,.-+").constData());             \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)
