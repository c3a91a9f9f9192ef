#pragma once

#include "core/state/module1.h"
#include "app/program.h"
#include "core/data/fiche.h"
#include "gui/entry/saisie.h"
#include "gui/grid/grid.h"
#include "filebytes.h"
#include "records.h"
#include "scripteddialogs.h"
#include "gui/start/depart.h"
#include "core/year/yearfolder.h"

#include <QDir>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A program on a temporary program folder, with scripted dialogs, in a
// locale whose decimal separator is a comma. The year folder of the current
// year is the current folder.
struct EntryFixture {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    QString oldCwd = QDir::currentPath();
    QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    std::unique_ptr<Program> program;

    explicit EntryFixture(const QLocale &locale = QLocale(QLocale::French, QLocale::France))
    {
        QLocale::setDefault(locale);
        // Journals and recovery files go into the test's own data folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("donnees"))));
        setProgramFolderOverride(dir.path());
        setProgramFolderWritableOverride(true);
        Module1::NOMCOPIE.clear();
        Module1::LOCCOPIE.clear();
        program = std::make_unique<Program>();
        program->show();
    }

    ~EntryFixture()
    {
        program.reset();
        setProgramFolderOverride(QString());
        setProgramFolderWritableOverride(std::nullopt);
        QDir::setCurrent(oldCwd);
        QLocale::setDefault(QLocale::c());
        if (oldDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldDataHome);
    }

    QString yearFolder() const { return program->start()->yearFolder(); }
    QString categoryPath(int numcat) const
    {
        return QDir(yearFolder()).filePath(QStringLiteral("fpigeons%1").arg(numcat));
    }

    void writeFile(int numcat, const QByteArray &bytes) const
    {
        QVERIFY(writeAll(categoryPath(numcat), bytes));
    }

    QByteArray readFile(int numcat) const
    {
        QFile f(categoryPath(numcat));
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }

    // Opens a category as its button does.
    saisie *open(int numcat)
    {
        program->start()->Command1(numcat)->click();
        return program->entry();
    }
};

// Types a text as key presses, one character each (QTest::keyClicks knows
// ASCII only).
inline void typeText(QWidget *w, const QString &text)
{
    for (QChar ch : text) {
        const int key = ch.unicode() < 128 ? QKeySequence(QString(ch))[0].key() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Fills a grid row with six texts.
inline void fillRow(Grid *g, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        g->setTextMatrix(row, c, cells[c]);
}

// Types a whole row with the Enter walk, starting on the current cell
// (column 0 of the row to fill).
inline void typeRow(Grid *g, const QStringList &cells)
{
    for (const QString &cell : cells) {
        typeText(g, cell);
        QTest::keyClick(g, Qt::Key_Return);
    }
}

// The six texts of a grid row.
inline QStringList rowCells(Grid *g, int row)
{
    QStringList out;
    for (int c = 0; c < 6; ++c)
        out << g->TextMatrix(row, c);
    return out;
}
