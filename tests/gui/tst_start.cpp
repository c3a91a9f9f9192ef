/*
 * Tests how the folder of a working year is chosen, created and entered, and how the start window
 * depart uses it. Building a depart already does the work: it takes the current year, enters that
 * year's folder and reports through the dialog seam, so folders and overrides have to be prepared
 * before the window is made. A test then triggers actions or clicks buttons and compares the
 * label, the folders on disk and the recorded dialogs. The state involved belongs to the whole
 * process: the current folder, Module1::ANNEE and NUMCAT, the program folder overrides and, in
 * some tests, XDG_DATA_HOME. It is set up before each test and put back after it.
 */
#include "core/state/module1.h"
#include "scripteddialogs.h"
#include "gui/start/depart.h"
#include "core/year/yearfolder.h"
#include "platformskip.h"

#include <QAction>
#include <QButtonGroup>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QMenu>
#include <QtTest>

namespace {

// Four digits, the same length that the year dialog accepts.
QString thisYear()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy"));
}

// Resolves symbolic links, so that two spellings of one folder compare equal, as when the
// temporary folder is reached through a link. A path that does not exist gives an empty string, so
// it suits folders that are there.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Points XDG_DATA_HOME, and so the user's data folder, into a folder of the
// test for its lifetime.
class DataHome {
public:
    // Keeps the old value and also whether there was one, because qgetenv returns an empty array
    // both for an unset variable and for an empty one.
    explicit DataHome(const QString &folder)
        : m_old(qgetenv("XDG_DATA_HOME")), m_had(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        // The variable belongs to the process, so this must happen before the data folder is asked
        // for.
        qputenv("XDG_DATA_HOME", folder.toLocal8Bit());
    }
    // Runs on each way out of a test, also when a failed check returns early.
    ~DataHome()
    {
        if (m_had)
            qputenv("XDG_DATA_HOME", m_old);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // The user's data folder that the program uses.
    static QString userFolder()
    {
        // Worked out anew at each call, so it gives the test's folder only while a DataHome is
        // alive.
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Creates each entry below the folder: a name ending in '/' is a folder,
// any other an empty file (its folders created on the way).
bool makeEntries(const QString &folder, const QStringList &entries)
{
    // Stops at the first entry that fails and leaves the earlier ones in place. "2025/fpigeons3"
    // gives the folder 2025 with an empty file in it, "2025/fpigeons3/" gives two folders.
    for (const QString &entry : entries) {
        const QString path = QDir(folder).filePath(entry);
        if (entry.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        // mkpath also succeeds when the folder is already there, so several entries can share one
        // year.
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        // Opening for writing is enough to create the file; it is closed at the end of each turn.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

} // namespace

// The first group of tests calls the year folder functions directly, the second goes through a
// depart window. Both work in a temporary program folder, so no real years are touched.
class TestStart : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Year folder
    void safeYearText_data();
    void safeYearText();
    void baseFolderIsProgramFolderWhenWritable();
    void baseFolderFallsBackWhenProgramFolderCannotBeWritten_data();
    void baseFolderFallsBackWhenProgramFolderCannotBeWritten();
    void enterCreatesOneLevelAndEntersIt();
    void enterExistingFolderKeepsItsFiles();
    void enterCreatesOnlyOneLevel();
    void enterRefusesUnsafeYear();
    void yearFoldersFound_data();
    void yearFoldersFound();
    void sharedProgramFolder_data();
    void sharedProgramFolder();
    void installedProgramFolderNeverReceivesYears();

    // Start window
    void windowAndLabel();
    void categoryButtons_data();
    void categoryButtons();
    void tabOrderFollowsIndex();
    void loadStepCreatesAndEntersYearFolder();
    void loadStepEntersExistingFolderSilently();
    void loadStepFailureIsReported();
    void loadStepReadsSharedYearsInPlace();
    void yearDialog_data();
    void yearDialog();
    void confirmingDefaultChangesNothing();
    void refusedYearKeepsState_data();
    void refusedYearKeepsState();
    void categoryClickSetsNumcat();
    void categoryClickWhileEntryOpen();
    void quitCallsHook();

private:
    // Checks that year, label, folder in force and current folder are those
    // of the given year folder.
    void checkYearInForce(const depart &w, const QString &year, const QString &folder);

    // The folder the process was in before the test. Entering a year changes it, and cleanup goes
    // back to it.
    QString m_startFolder;
    // Holds what a test writes; resetting it deletes the folder with its content.
    std::unique_ptr<QTemporaryDir> m_tmp;
    // Answers every dialog, so that no test can wait for a person.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    QString m_program; // program folder used by the test
};

void TestStart::init()
{
    m_startFolder = QDir::currentPath();
    // The dialogs are scripted before a window can exist, because building a depart may already
    // show a message.
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_program = m_tmp->filePath(QStringLiteral("prog"));
    QVERIFY(QDir().mkdir(m_program));
    setProgramFolderOverride(m_program);
    // Forces the answer "can be written", so the tests do not depend on a probe of the disk. Tests
    // about the probe itself take this back with std::nullopt.
    setProgramFolderWritableOverride(true);
    // Cleared so that a year or category left by an earlier test cannot pass for a result of this
    // one.
    Module1::ANNEE.clear();
    Module1::NUMCAT = 0;
}

void TestStart::cleanup()
{
    // The current folder must be left before m_tmp is deleted: a test usually ends inside it, and
    // Windows does not remove a folder that is in use as the current one.
    QDir::setCurrent(m_startFolder);
    setProgramFolderOverride(QString());
    // std::nullopt means no forced answer, which is different from false.
    setProgramFolderWritableOverride(std::nullopt);
    m_tmp.reset();
    m_dialogs.reset();
}

// The four places that hold the year have to agree. A failed comparison ends this helper and marks
// the test as failed, but the calling test goes on with its next line.
void TestStart::checkYearInForce(const depart &w, const QString &year, const QString &folder)
{
    QCOMPARE(Module1::ANNEE, year);
    QCOMPARE(w.Label1()->text(), year);
    QCOMPARE(w.yearFolder(), QDir::toNativeSeparators(folder));
    // Compared in canonical form because the system may report the current folder with its links
    // resolved.
    QCOMPARE(canonical(QDir::currentPath()), canonical(folder));
}

// ---------------------------------------------------------------- year folder

void TestStart::safeYearText_data()
{
    // Several refused rows, such as "../x" and "a/b1", have exactly four characters, so a check of
    // the length would let them through; the text itself must be judged.
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("safe");
    QTest::newRow("digits") << "2025" << true;
    QTest::newRow("letters") << "abcd" << true;
    QTest::newRow("blanks") << "20 5" << true;
    QTest::newRow("accent") << QStringLiteral("é202") << true;
    QTest::newRow("leading dots") << "..25" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("parent path") << "../x" << false;
    QTest::newRow("slash") << "a/b1" << false;
    QTest::newRow("backslash") << "a\\b1" << false;
    // Put together from parts because a plain C string would end at the NUL and the row would test
    // "ab".
    QTest::newRow("nul") << QString(QStringLiteral("ab") + QChar(0) + QStringLiteral("c")) << false;
#ifdef Q_OS_WIN
    // Names Windows cannot keep as typed.
    QTest::newRow("four blanks") << "    " << false;
    // Windows drops a dot at the end, so "202." would become the folder "202".
    QTest::newRow("trailing dot") << "202." << false;
    QTest::newRow("colon") << "20:5" << false;
    QTest::newRow("question mark") << "20?5" << false;
    // Device names are reserved there whatever their case. "COMA" below shows that the first three
    // letters alone do not make a name a device.
    QTest::newRow("device") << "COM1" << false;
    QTest::newRow("device, lower case") << "lpt9" << false;
    QTest::newRow("like a device") << "COMA" << true;
#else
    QTest::newRow("four blanks") << "    " << true;
#endif
}

void TestStart::safeYearText()
{
    QFETCH(QString, year);
    QFETCH(bool, safe);
    QCOMPARE(isSafeYearText(year), safe);
}

void TestStart::baseFolderIsProgramFolderWhenWritable()
{
    // A real probe, no forced answer: the temporary folder can be written.
    setProgramFolderWritableOverride(std::nullopt);
    QCOMPARE(baseFolder(), m_program);
    // Hidden entries are listed as well, so a hidden probe file left behind would be seen.
    QCOMPARE(QDir(m_program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList()); // the probe left nothing behind
}

// Two ways to the same outcome: a probe that really fails, and a forced answer for a folder that
// could in fact be written.
void TestStart::baseFolderFallsBackWhenProgramFolderCannotBeWritten_data()
{
    QTest::addColumn<bool>("forced");
    QTest::newRow("probe fails") << false;
    QTest::newRow("forced read-only") << true;
}

void TestStart::baseFolderFallsBackWhenProgramFolderCannotBeWritten()
{
    SKIP_ON_WINDOWS("the data folder is moved with XDG_DATA_HOME, which Windows does not read");
    QFETCH(bool, forced);
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_tmp->filePath(QStringLiteral("data")).toLocal8Bit());
    // The guard puts the variable back at each return, including the one a failed check makes.
    auto restore = qScopeGuard([&] {
        if (hadDataHome)
            qputenv("XDG_DATA_HOME", oldDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    });

    if (forced) {
        setProgramFolderWritableOverride(false);
    } else {
        // Even with every right, nothing can be written below a regular file.
        QFile file(m_tmp->filePath(QStringLiteral("file")));
        // The file has to exist as a regular file: a path that goes through it cannot be created,
        // even by root, whereas a folder without write permission would not stop root.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        setProgramFolderOverride(file.fileName() + QStringLiteral("/prog"));
        setProgramFolderWritableOverride(std::nullopt);
    }

    const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Checked before anything is created, so a system that ignores the variable fails here and the
    // real data folder stays as it is.
    QVERIFY(expected.startsWith(m_tmp->filePath(QStringLiteral("data"))));
    QCOMPARE(baseFolder(), expected);
    // baseFolder() has made the folder itself. This is needed, because entering a year creates one
    // level and would fail if the base were missing.
    QVERIFY(QFileInfo(expected).isDir());

    QString folder, error;
    // The rest of the path works from the fallback folder too: the year is created in it and
    // entered.
    QVERIFY2(enterYearFolder(QStringLiteral("2024"), &folder, &error), qPrintable(error));
    QCOMPARE(folder, QDir::toNativeSeparators(expected + QStringLiteral("/2024")));
    QCOMPARE(canonical(QDir::currentPath()), canonical(folder));
}

void TestStart::enterCreatesOneLevelAndEntersIt()
{
    QString folder, error;
    // On success the folder is returned with native separators, the process is moved into it and
    // error stays empty.
    QVERIFY2(enterYearFolder(QStringLiteral("2025"), &folder, &error), qPrintable(error));
    const QString expected = m_program + QStringLiteral("/2025");
    QCOMPARE(folder, QDir::toNativeSeparators(expected));
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(canonical(QDir::currentPath()), canonical(expected));
    QVERIFY(error.isEmpty());
}

void TestStart::enterExistingFolderKeepsItsFiles()
{
    const QString existing = m_program + QStringLiteral("/2025");
    QVERIFY(QDir().mkdir(existing));
    QFile file(existing + QStringLiteral("/fpigeons3"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The count is compared so that a short write cannot later look like a file changed by
    // entering the year.
    QCOMPARE(file.write(QByteArray(80, 'x')), 80);
    file.close();

    QString folder, error;
    QVERIFY2(enterYearFolder(QStringLiteral("2025"), &folder, &error), qPrintable(error));
    QCOMPARE(canonical(QDir::currentPath()), canonical(existing));
    // The relative name is resolved from the current folder, so this shows both that the year was
    // entered and that its file kept its 80 bytes.
    QCOMPARE(QFileInfo(QStringLiteral("fpigeons3")).size(), 80);
}

void TestStart::enterCreatesOnlyOneLevel()
{
    // The program folder itself is missing: it is not created on the way.
    const QString missing = m_tmp->filePath(QStringLiteral("missing"));
    setProgramFolderOverride(missing);
    const QString before = QDir::currentPath();

    QString folder, error;
    QVERIFY(!enterYearFolder(QStringLiteral("2025"), &folder, &error));
    // The folder is filled in even on failure, so that the caller and the error text can name what
    // could not be made.
    QCOMPARE(folder, QDir::toNativeSeparators(missing + QStringLiteral("/2025")));
    QVERIFY(error.contains(folder));
    QVERIFY(!QFileInfo::exists(missing));
    // A failed attempt must leave the process where it was, since files are then opened relative
    // to the current folder.
    QCOMPARE(QDir::currentPath(), before);
}

void TestStart::enterRefusesUnsafeYear()
{
    const QString before = QDir::currentPath();
    QString error;
    // No folder is asked for here, and nullptr is accepted in its place.
    QVERIFY(!enterYearFolder(QStringLiteral("../x"), nullptr, &error));
    QVERIFY(!error.isEmpty());
    // From the program folder "../x" leads to x beside it, so that is where a folder would have
    // appeared.
    QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("x"))));
    QCOMPARE(QDir::currentPath(), before);
    // ".." would name the folder above the program folder, which exists.
    QVERIFY(!enterYearFolder(QStringLiteral(".."), nullptr, &error));
    QCOMPARE(QDir::currentPath(), before);
}

void TestStart::yearFoldersFound_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("years");

    // A folder counts as a year when its name has four characters and it holds at least one
    // category file, fpigeons0 to fpigeons23.
    QTest::newRow("first category") << QStringList{"2025/fpigeons0"} << QStringList{"2025"};
    QTest::newRow("last category") << QStringList{"2025/fpigeons23"} << QStringList{"2025"};
    // Four near misses: a number one too high, another file, the name without a number, and an
    // empty folder.
    QTest::newRow("no category file")
        << QStringList{"2025/fpigeons24", "2024/notes", "2023/fpigeons", "2022/"} << QStringList{};
    // The name fits but it is a folder, and a category file has to be a file.
    QTest::newRow("category name on a folder") << QStringList{"2025/fpigeons3/"} << QStringList{};
    QTest::newRow("a file named like a year") << QStringList{"2025"} << QStringList{};
    QTest::newRow("names not of 4 characters")
        << QStringList{"20255/fpigeons1", "202/fpigeons1", "app/fpigeons1"} << QStringList{};
#ifdef Q_OS_WIN // no name of blanks alone there
    QTest::newRow("4 characters, not digits")
        << QStringList{QStringLiteral("été1/fpigeons3")} << QStringList{QStringLiteral("été1")};
#else
    // Four blanks are a valid year here and sort before letters, so they come first in the
    // expected list.
    QTest::newRow("4 characters, not digits")
        << QStringList{QStringLiteral("été1/fpigeons3"), "    /fpigeons7"}
        << QStringList{"    ", QStringLiteral("été1")};
#endif
    // The expected order is that of the names, not of creation: 2025 is made first and listed
    // second.
    QTest::newRow("sorted, among other entries")
        << QStringList{"2025/fpigeons0", "2019/fpigeons5", "abcd/fpigeons12", "mervandes",
                       "lib/"}
        << QStringList{"2019", "2025", "abcd"};
}

void TestStart::yearFoldersFound()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, years);
    QVERIFY(makeEntries(m_program, entries));
    QCOMPARE(yearFoldersIn(m_program), years);
}

void TestStart::sharedProgramFolder_data()
{
    // The year is 2025. "shared" are the year folders the program folder
    // holds; "userCopy" is a 2025 folder in the user's data folder.
    QTest::addColumn<bool>("programWritable");
    QTest::addColumn<QStringList>("shared");
    QTest::addColumn<bool>("userCopy");
    QTest::addColumn<bool>("inProgram");
    QTest::addColumn<bool>("notice");

    const QStringList both{"2024", "2025"};
    const QStringList older{"2023", "2024"};
    // Two rules run through the rows. The program folder is used when it can be written or already
    // holds years, otherwise the user's folder is. The notice comes when the program folder is
    // used and the user's folder has a copy of the same year.
    QTest::newRow("portable") << true << QStringList{} << false << true << false;
    QTest::newRow("portable with its years") << true << both << false << true << false;
    QTest::newRow("installed, nothing shared") << false << QStringList{} << false << false << false;
    QTest::newRow("installed, the user's own years") << false << QStringList{} << true << false << false;
    // Read where they are, whether they can be written or not: no second
    // set of files starts elsewhere.
    QTest::newRow("shared read-only") << false << both << false << true << false;
    // Years that are there decide for the whole program folder, even though 2025 is not among
    // them: the new year joins the older ones.
    QTest::newRow("shared read-only, the year is missing") << false << older << false << true << false;
    // The user's copy is not used, and the person is told so.
    QTest::newRow("shared read-only, the user has a copy") << false << both << true << true << true;
    QTest::newRow("portable, the user has a copy") << true << both << true << true << true;
}

void TestStart::sharedProgramFolder()
{
    SKIP_ON_WINDOWS("the data folder is moved with XDG_DATA_HOME, which Windows does not read");
    QFETCH(bool, programWritable);
    QFETCH(QStringList, shared);
    QFETCH(bool, userCopy);
    QFETCH(bool, inProgram);
    QFETCH(bool, notice);

    // Must come before userFolder() below, which would otherwise give the real data folder of the
    // person running the test.
    DataHome home(m_tmp->filePath(QStringLiteral("data")));
    const QString user = DataHome::userFolder();
    const QString year = QStringLiteral("2025");
    setProgramFolderWritableOverride(programWritable);
    for (const QString &y : shared)
        QVERIFY(makeEntries(m_program, {y + QStringLiteral("/fpigeons4")}));
    if (userCopy)
        QVERIFY(makeEntries(user, {year + QStringLiteral("/fpigeons4")}));

    // Asked before the year is entered, because entering creates the folder and would change what
    // is found.
    const YearFolderPlace place = yearFolderPlace(year);
    QCOMPARE(place.base, inProgram ? m_program : user);
    QVERIFY(place.problem.isEmpty());
    // Without a year given, the base has to be the same, or two parts of the program would read
    // different folders.
    QCOMPARE(baseFolder(), place.base);
    QCOMPARE(!place.notice.isEmpty(), notice);
    if (notice) {
        // Where the years are read, and which copy is not used.
        for (const QString &text : {QDir::toNativeSeparators(m_program + QLatin1Char('/') + year),
                                    QDir::toNativeSeparators(user + QLatin1Char('/') + year)})
            QVERIFY2(place.notice.contains(text), qPrintable(place.notice));
    }

    // Entering the year goes there and gives the same notice.
    QString folder, error, told = QStringLiteral("stale");
    // The forced "read-only" is just an answer; the temporary folder itself accepts new folders.
    // That is why a missing year can be created in the row with 2023 and 2024.
    QVERIFY2(enterYearFolder(year, &folder, &error, &told), qPrintable(error));
    QCOMPARE(folder, QDir::toNativeSeparators(place.base + QLatin1Char('/') + year));
    QCOMPARE(canonical(QDir::currentPath()), canonical(folder));
    QCOMPARE(existingYearFolder(year), place.base + QLatin1Char('/') + year);
    QCOMPARE(told, place.notice);
    // When the years live in the user's folder, the program folder must not have gained one.
    if (!inProgram)
        QCOMPARE(QFileInfo::exists(m_program + QLatin1Char('/') + year), shared.contains(year));
    // The unused copy is left in place, neither moved nor deleted.
    if (userCopy)
        QVERIFY(QFileInfo(user + QLatin1Char('/') + year + QStringLiteral("/fpigeons4")).isFile());
}

void TestStart::installedProgramFolderNeverReceivesYears()
{
#ifdef Q_OS_WIN
    // The installer's uninstaller beside the program marks its folder; a
    // portable copy has none and keeps its years beside it.
    setProgramFolderWritableOverride(std::nullopt);
    QCOMPARE(installedProgramFolder(), QString());
    QCOMPARE(baseFolder(), m_program);
    QFile uninstaller(QDir(m_program).filePath(QStringLiteral("uninstall.exe")));
    // An empty file will do, as its presence is what counts.
    QVERIFY(uninstaller.open(QIODevice::WriteOnly));
    uninstaller.close();
    QCOMPARE(installedProgramFolder(), m_program);
    QVERIFY(baseFolder() != m_program);
    QVERIFY(yearFolderPlace(QStringLiteral("2025")).base != m_program);
    // %APPDATA%\<program>
    QCOMPARE(baseFolder(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // The part below is for the other systems, where a fixed folder is known as the installed one.
    return;
#endif
    // Even for a user who can write there (root, /usr/bin), and without
    // writing anything into it.
    const QString installed = installedProgramFolder();
    QVERIFY(!installed.isEmpty());
    // Without the folder there is nothing to tell apart, so the test is skipped and not counted as
    // passed.
    if (!QFileInfo(installed).isDir())
        QSKIP("the installed program folder does not exist on this machine");
    DataHome home(m_tmp->filePath(QStringLiteral("data")));
    setProgramFolderOverride(installed);
    // Takes back the forced answer from init, so that the choice is made by the program's own
    // rule.
    setProgramFolderWritableOverride(std::nullopt);
    QCOMPARE(baseFolder(), DataHome::userFolder());
    QCOMPARE(yearFolderPlace(QStringLiteral("2025")).base, DataHome::userFolder());
}

// --------------------------------------------------------------- start window

void TestStart::windowAndLabel()
{
    SKIP_UNDER_WINE("without a window manager the client area may lose a pixel");
    depart w;
    QCOMPARE(w.windowTitle(), QStringLiteral("MERVANDES"));

    // Four of the five are plain actions that work at one click; the second opens the menu, which
    // the loop below checks by comparing each action with the menu's own.
    const QList<QAction *> actions = w.menuBar()->actions();
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions.at(0), w.an);
    QCOMPARE(actions.at(1), w.avant->menuAction());
    QCOMPARE(actions.at(2), w.exposants);
    QCOMPARE(actions.at(3), w.palm);
    QCOMPARE(actions.at(4), w.quitte);
    QCOMPARE(w.an->text(), QStringLiteral("Changer l'année"));
    QCOMPARE(w.avant->title(), QStringLiteral("Avant l'exposition"));
    QCOMPARE(w.exposants->text(), QStringLiteral("Exposants"));
    QCOMPARE(w.palm->text(), QStringLiteral("Palmarès"));
    QCOMPARE(w.quitte->text(), QStringLiteral("Quitter"));
    for (QAction *a : actions) {
        QCOMPARE(bool(a->menu()), a == w.avant->menuAction());
        QVERIFY(a->shortcut().isEmpty());
    }
    QList<QAction *> entries;
    for (QAction *a : w.avant->actions()) {
        if (!a->isSeparator())
            entries << a;
    }
    QCOMPARE(entries, QList<QAction *>({w.exposition, w.catalogue, w.fichesA6, w.fichesA5, w.etiquettes,
                                        w.juges, w.comptes, w.importer}));

    // Positions are given in twips, 1440 to the inch, and converted with the resolution of each
    // direction. At 96 dpi the label's left edge, 4200 twips, is 4200 * 96 / 1440 = 280 pixels.
    const qreal dx = w.logicalDpiX();
    const qreal dy = w.logicalDpiY();
    QLabel *label = w.Label1();
    QCOMPARE(label->parentWidget(), w.centralWidget());
    QCOMPARE(label->text(), thisYear());
    QCOMPARE(label->pos(), QPoint(twipsToPixels(4200, dx), twipsToPixels(0, dy)));
    // The label takes the size its text needs, so it has to change with the year; yearDialog
    // checks this again after a change.
    QCOMPARE(label->size(), label->sizeHint());
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    // QFont gives back the family that was asked for, so this holds on a machine without that
    // font.
    QCOMPARE(label->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(label->font().pointSizeF(), 13.5);
    QVERIFY(label->font().bold());

    // Restored size: the design client area.
    w.show();
    // The sizes are final only once the window is really on the screen, so the client area is
    // measured after this wait. At 96 dpi it is 679 by 520 pixels.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.centralWidget()->size(),
             QSize(twipsToPixels(10185, dx), twipsToPixels(7800, dy)));
}

void TestStart::categoryButtons_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");

    // Compared with the drawn pixels later, so these have to be the exact values.
    const QColor yellow(255, 255, 0), cyan(0, 255, 255), green(128, 255, 128);
    // The place in this list is the category index, which a click puts into Module1::NUMCAT, so
    // the order must not be changed to match the screen. Index 0 is at the top of the right column
    // and index 6 at the top of the left one. The rows are 709 twips apart except the last step,
    // 7450 to 8160, which is 710; the positions are therefore written out and not calculated.
    const struct {
        const char *caption;
        QColor colour;
        int left, top;
    } rows[] = {
        {"OLYMPIQUE MÄLES STANDARD", yellow, 5040, 360},
        {"OLYMPIQUE FEMELLES STANDARD", yellow, 5040, 1069},
        {"OLYMPIQUE CATEGORIE A", yellow, 5040, 1778},
        {"OLYMPIQUE CATEGORIE B", yellow, 5040, 2487},
        {"OLYMPIQUE CATEGORIE C", yellow, 5040, 3196},
        {"OLYMPIQUE CATEGORIE D", yellow, 5040, 3905},
        {"SPORT VIEUX MÄLES", cyan, 420, 360},
        {"SPORT VIELLES FEMELLES", cyan, 420, 1069},
        {"SPORT MALES D'UN AN", cyan, 420, 1778},
        {"SPORT FEMELLES D'UN AN", cyan, 420, 2487},
        {"SPORT JEUNES MALES", cyan, 420, 3196},
        {"SPORT JEUNES FEMELLES", cyan, 420, 3905},
        {"ALAIRE VIEUX MÄLES", green, 420, 4614},
        {"ALAIRE VIELLES FEMELLES", green, 420, 5323},
        {"ALAIRE MALES D'UN AN", green, 420, 6032},
        {"ALAIRE FEMELLES D'UN AN", green, 420, 6741},
        {"ALAIRE JEUNES MALES", green, 420, 7450},
        {"ALAIRE JEUNES FEMELLES", green, 420, 8160},
        {"BEAUTE VIEUX MÄLES", cyan, 5040, 4614},
        {"BEAUTE VIELLES FEMELLES", cyan, 5040, 5323},
        {"BEAUTE MALES D'UN AN", cyan, 5040, 6032},
        {"BEAUTE FEMELLES D'UN AN", cyan, 5040, 6741},
        {"BEAUTE JEUNES MALES", cyan, 5040, 7450},
        {"BEAUTE JEUNES FEMELLES", cyan, 5040, 8160},
    };
    int i = 0;
    for (const auto &row : rows) {
        // The captions are UTF-8 in the source, and the conversion keeps the "Ä" that some of them
        // contain.
        QTest::addRow("%d", i) << i << QString::fromUtf8(row.caption) << row.colour << row.left
                               << row.top;
        ++i;
    }
}

void TestStart::categoryButtons()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);
    QFETCH(int, left);
    QFETCH(int, top);

    depart w;
    QPushButton *button = w.Command1(index);
    QVERIFY(button);
    // The caption can be had from the button, from the window and, without a window, from the
    // static function; the three have to agree.
    QCOMPARE(button->text(), caption);
    QCOMPARE(w.caption(index), caption);
    QCOMPARE(depart::categoryCaption(index), caption);

    const qreal dx = w.logicalDpiX();
    const qreal dy = w.logicalDpiY();
    QCOMPARE(button->parentWidget(), w.centralWidget());
    // At 96 dpi each button is 3975 twips = 265 pixels wide and 435 twips = 29 pixels high.
    QCOMPARE(button->geometry(), QRect(twipsToPixels(left, dx), twipsToPixels(top, dy),
                                       twipsToPixels(3975, dx), twipsToPixels(435, dy)));
    QCOMPARE(button->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(button->font().pointSizeF(), 9.75);
    QVERIFY(button->font().bold());
    QCOMPARE(button->group()->id(button), index);
    // Comparing with the group of button 0 in each row shows that the buttons share one group,
    // whose ids are the category indexes.
    QCOMPARE(button->group(), w.Command1(0)->group());

    // Drawn filled with its back colour: beside the centred text, on both sides.
    const QImage image = button->grab().toImage();
    const int mid = image.height() / 2;
    // Far enough in to miss the border and far enough out to miss the text: for a width of 265 the
    // margin is 8, so pixels 8 and 256 are read at half height.
    const int margin = image.width() / 30;
    QCOMPARE(QColor(image.pixel(margin, mid)), colour);
    QCOMPARE(QColor(image.pixel(image.width() - 1 - margin, mid)), colour);
}

void TestStart::tabOrderFollowsIndex()
{
    depart w;
    // Stops one before the end, because each turn compares a button with the one after it.
    for (int i = 0; i + 1 < depart::CategoryCount; ++i) {
        QWidget *next = w.Command1(i)->nextInFocusChain();
        // The focus chain also holds widgets that Tab passes over, so these are skipped before
        // comparing.
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        QCOMPARE(next, w.Command1(i + 1));
    }
}

void TestStart::loadStepCreatesAndEntersYearFolder()
{
    ScriptedDialogs &dialogs = *m_dialogs;
    // A year that cannot be the current one, to show that the window sets the year itself and does
    // not keep what it finds.
    Module1::ANNEE = QStringLiteral("1999");
    depart w;
    checkYearInForce(w, thisYear(), m_program + QLatin1Char('/') + thisYear());
    QVERIFY(dialogs.messages.isEmpty());
    // Starting with the current year asks nothing; the question comes from the menu.
    QVERIFY(dialogs.inputTitles.isEmpty());
}

void TestStart::loadStepEntersExistingFolderSilently()
{
    ScriptedDialogs &dialogs = *m_dialogs;
    const QString existing = m_program + QLatin1Char('/') + thisYear();
    QVERIFY(QDir().mkdir(existing));
    QFile file(existing + QStringLiteral("/fpigeons0"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A file with content, so that a folder created afresh or a file emptied on entry would show
    // in the size below.
    QCOMPARE(file.write(QByteArray(160, ' ')), 160);
    file.close();

    depart w;
    checkYearInForce(w, thisYear(), existing);
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(QFileInfo(QStringLiteral("fpigeons0")).size(), 160);
}

void TestStart::loadStepFailureIsReported()
{
    // Nothing can be created below a regular file, whatever the rights.
    ScriptedDialogs &dialogs = *m_dialogs;
    QFile file(m_tmp->filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString program = file.fileName() + QStringLiteral("/prog");
    // Set before the window is built, since it is the building that tries to enter the year.
    setProgramFolderOverride(program);
    const QString before = QDir::currentPath();

    depart w;
    // The year is still set and shown although its folder failed; the empty yearFolder() is what
    // tells that no folder is in force.
    QCOMPARE(Module1::ANNEE, thisYear());
    QCOMPARE(w.Label1()->text(), thisYear());
    QCOMPARE(w.yearFolder(), QString());
    QCOMPARE(QDir::currentPath(), before);
    // One warning, which names the folder that was tried.
    QCOMPARE(dialogs.messages.size(), 1);
    const auto &shown = dialogs.messages.first();
    QVERIFY2(shown.text.contains(QDir::toNativeSeparators(program + QLatin1Char('/') + thisYear())),
             qPrintable(shown.text));
    QCOMPARE(shown.icon, QMessageBox::Warning);
}

void TestStart::loadStepReadsSharedYearsInPlace()
{
    SKIP_ON_WINDOWS("the data folder is moved with XDG_DATA_HOME, which Windows does not read");
    // A read-only club folder beside the program, holding this year; the
    // user's own folder holds a copy of it too.
    ScriptedDialogs &dialogs = *m_dialogs;
    // The copy below is made in userFolder(), so the data folder has to be moved first.
    DataHome home(m_tmp->filePath(QStringLiteral("data")));
    QVERIFY(makeEntries(m_program, {thisYear() + QStringLiteral("/fpigeons0")}));
    QVERIFY(makeEntries(DataHome::userFolder(), {thisYear() + QStringLiteral("/fpigeons0")}));
    // From here on the program folder counts as read-only, but its year is found and read there
    // and not in the user's copy.
    setProgramFolderWritableOverride(false);
    const QString folder = m_program + QLatin1Char('/') + thisYear();
    const QString copy = DataHome::userFolder() + QLatin1Char('/') + thisYear();

    depart w;
    checkYearInForce(w, thisYear(), folder);
    QCOMPARE(dialogs.messages.size(), 1);
    const auto &shown = dialogs.messages.first();
    // Information and not a warning: the year was entered, and the person is merely told which
    // copy is left unused.
    QCOMPARE(shown.icon, QMessageBox::Information);
    QCOMPARE(shown.title, QStringLiteral("MERVANDES"));
    QVERIFY2(shown.text.contains(QDir::toNativeSeparators(copy)), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(QStringLiteral("ne sont pas utilisés")), qPrintable(shown.text));
}

void TestStart::yearDialog_data()
{
    QTest::addColumn<QStringList>("answers");
    // How many times the question is expected, which is one for each answer used.
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("year");

    const QString previous = QString::number(QDate::currentDate().year() - 1);
    QTest::newRow("previous year") << QStringList{previous} << 1 << previous;
    QTest::newRow("four letters") << QStringList{"abcd"} << 1 << "abcd";
#ifndef Q_OS_WIN // refused there: Windows would drop the blanks
    QTest::newRow("four blanks") << QStringList{"    "} << 1 << "    ";
#endif
    // The texts of 2, 5 and 1 characters and the two empty ones, which stand for a cancel, bring
    // the question back without a message. The sixth answer, "2019", is taken.
    QTest::newRow("wrong lengths and cancel come back")
        << QStringList{"20", "20255", "", "", "a", "2019"} << 6 << "2019";
    // The length is counted in characters: "été1" has four, although it takes six bytes in UTF-8.
    QTest::newRow("accented") << QStringList{QStringLiteral("été1")} << 1 << QStringLiteral("été1");
}

void TestStart::yearDialog()
{
    QFETCH(QStringList, answers);
    QFETCH(int, shown);
    QFETCH(QString, year);

    ScriptedDialogs &dialogs = *m_dialogs;
    depart w;
    const QString firstFolder = w.yearFolder();
    dialogs.answers = answers;
    w.an->trigger();

    QCOMPARE(dialogs.inputTitles.size(), shown);
    // QStringList(shown, text) repeats the text, so with six questions six equal titles are
    // expected. The blank at the end is part of the title.
    QCOMPARE(dialogs.inputTitles, QStringList(shown, QStringLiteral("Changement d'année ")));
    // Each repeat offers the year in force again, not the text just refused.
    QCOMPARE(dialogs.inputDefaults, QStringList(shown, thisYear()));
    QVERIFY(dialogs.messages.isEmpty());
    checkYearInForce(w, year, m_program + QLatin1Char('/') + year);
    QVERIFY(QFileInfo(firstFolder).isDir()); // beside the other year folders
    // The left edge stays where it was while the width follows the new text.
    QCOMPARE(w.Label1()->pos().x(), twipsToPixels(4200, w.logicalDpiX()));
    QCOMPARE(w.Label1()->size(), w.Label1()->sizeHint());
}

void TestStart::confirmingDefaultChangesNothing()
{
    ScriptedDialogs &dialogs = *m_dialogs;
    depart w;
    const QString folder = w.yearFolder();
    // The current folder is not entered again: leave it elsewhere.
    QVERIFY(QDir::setCurrent(m_tmp->path()));
    QVERIFY(QDir(folder).removeRecursively()); // nor created again

    dialogs.answers = QStringList{thisYear()};
    w.an->trigger();
    QCOMPARE(dialogs.inputTitles.size(), 1);
    QCOMPARE(Module1::ANNEE, thisYear());
    QCOMPARE(w.Label1()->text(), thisYear());
    QCOMPARE(canonical(QDir::currentPath()), canonical(m_tmp->path()));
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(dialogs.messages.isEmpty());
}

void TestStart::refusedYearKeepsState_data()
{
    // Each answer has four characters, so it passes the check of the length and is refused for
    // another reason, this time with a message.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("programBelowFile");

    QTest::newRow("parent path") << "../x" << false;
    QTest::newRow("slash") << "a/b1" << false;
    QTest::newRow("backslash") << "a\\b1" << false;
    QTest::newRow("nul") << QString(QStringLiteral("ab") + QChar(0) + QStringLiteral("c")) << false;
    QTest::newRow("cannot be created") << "2019" << true;
    // The name is valid, but a file already has it, so no folder can be made or entered.
    QTest::newRow("a file of that name") << "fich" << false;
}

void TestStart::refusedYearKeepsState()
{
    QFETCH(QString, answer);
    QFETCH(bool, programBelowFile);

    ScriptedDialogs &dialogs = *m_dialogs;
    depart w;
    const QString year = thisYear();
    const QString folder = m_program + QLatin1Char('/') + year;
    // Confirms the starting state, so that the same check after the refusal means that nothing
    // changed.
    checkYearInForce(w, year, folder);
    const QSize labelSize = w.Label1()->size();

    QString attempted = m_program + QLatin1Char('/') + answer;
    if (programBelowFile) {
        QFile file(m_tmp->filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The program folder is changed after the window was built: the window has a good year in
        // force, and the next attempt is the one that fails.
        setProgramFolderOverride(file.fileName() + QStringLiteral("/prog"));
        attempted = file.fileName() + QStringLiteral("/prog/") + answer;
    }
    if (answer == QLatin1String("fich")) {
        QFile file(attempted);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
    }
    // Listed after the file "fich" is made, so that it belongs to both lists and just a new entry
    // would make them differ.
    const QStringList programEntries =
        QDir(m_program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    dialogs.answers = QStringList{answer};
    w.an->trigger();

    // Unlike a wrong length, a refusal ends the dialog: one question and one message.
    QCOMPARE(dialogs.inputTitles.size(), 1);
    QCOMPARE(dialogs.messages.size(), 1);
    const auto &shown = dialogs.messages.first();
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QVERIFY2(shown.text.contains(year), qPrintable(shown.text)); // the year kept
    // Only a safe name is turned into a path, so the path is expected in the message just for
    // those rows.
    if (isSafeYearText(answer))
        QVERIFY2(shown.text.contains(QDir::toNativeSeparators(attempted)), qPrintable(shown.text));

    checkYearInForce(w, year, folder);
    QCOMPARE(w.Label1()->size(), labelSize);
    QCOMPARE(QDir(m_program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             programEntries);
    // Where "../x" would have ended up, outside the folder listed above.
    QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("x"))));

    // The dialog still works after a refusal.
    setProgramFolderOverride(m_program);
    dialogs.answers = QStringList{QStringLiteral("2019")};
    w.an->trigger();
    // The year offered is the one kept, which shows that the refused text was not remembered as
    // the year.
    QCOMPARE(dialogs.inputDefaults.last(), year);
    checkYearInForce(w, QStringLiteral("2019"), m_program + QStringLiteral("/2019"));
}

void TestStart::categoryClickSetsNumcat()
{
    depart w;
    QSignalSpy chosen(&w, &depart::categoryChosen);
    QSignalSpy raised(&w, &depart::entryRaiseRequested);
    // Starts with 6 because init sets NUMCAT to 0: a first click on 0 would prove nothing. The
    // lowest and highest index, 0 and 23, are among them.
    for (int i : {6, 0, 23, 12, 7}) {
        // Cleared each time, so the count of 1 below belongs to this click.
        chosen.clear();
        w.Command1(i)->click();
        QCOMPARE(Module1::NUMCAT, i);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toInt(), i);
    }
    // No entryOpen function is set in this test, and the window then acts as if no entry were
    // open.
    QCOMPARE(raised.size(), 0);
}

void TestStart::categoryClickWhileEntryOpen()
{
    depart w;
    bool open = false;
    // The lambda refers to the local variable, so the test can open and close the entry between
    // clicks; the window has to ask again at each one.
    w.entryOpen = [&open] { return open; };
    QSignalSpy chosen(&w, &depart::categoryChosen);
    QSignalSpy raised(&w, &depart::entryRaiseRequested);

    w.Command1(7)->click();
    QCOMPARE(Module1::NUMCAT, 7);
    QCOMPARE(chosen.size(), 1);

    open = true;
    w.Command1(3)->click();
    // While an entry is open, the click on 3 must not change the category under it: NUMCAT stays 7
    // and the open entry is asked to come to the front.
    QCOMPARE(Module1::NUMCAT, 7);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(raised.size(), 1);

    open = false;
    // The same button works again once the entry is closed, so the refused click left nothing
    // locked.
    w.Command1(3)->click();
    QCOMPARE(Module1::NUMCAT, 3);
    QCOMPARE(chosen.size(), 2);
}

void TestStart::quitCallsHook()
{
    ScriptedDialogs &dialogs = *m_dialogs;
    depart w;
    int calls = 0;
    // The hook stands in for ending the program, so the test can count the call and go on.
    w.quitHook = [&calls] { ++calls; };
    w.quitte->trigger();
    QCOMPARE(calls, 1);
    // The window asks nothing of its own before it calls the hook.
    QVERIFY(dialogs.inputTitles.isEmpty());
    QVERIFY(dialogs.messages.isEmpty());
}

// Supplies main() with a widget application, which the windows and buttons here need.
QTEST_MAIN(TestStart)
#include "tst_start.moc"
