// Not a test by itself: one account's program in tst_accounts, started
// under that account's user and group ids. It opens a category of the folder
// given in an entry window; every question gets its safe answer (or, with
// "consulter" last, "Consulter et imprimer" where offered) and every
// question and message goes to standard error (LoggedDialogs). Once open, it
// types one entry (card number, name, points) in the blank row at the end
// and chooses "Menu".
//
// With "--dans=<folder>" first and a year in place of the year folder, the
// year folder is the one the program enters (making it when missing) with
// <folder> as the folder of its year folders, as a portable copy there
// does.
//
// Exit status: 0 stored, 3 not opened, 4 opened but not stored, 2 usage.

#include "core/category/category.h"
#include "core/year/yearfolder.h"
#include "gui/entry/saisie.h"
#include "loggeddialogs.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <memory>

namespace {

// Opens a category to consult it when told it cannot be stored.
class ConsultingDialogs : public LoggedDialogs {
public:
    Question::Answer ask(QWidget *parent, const Question &q) override
    {
        const Question::Answer safe = LoggedDialogs::ask(parent, q);
        return q.offers(Question::Answer::Consult) ? Question::Answer::Consult : safe;
    }
};

void type(Category &category, int row, int column, const QByteArray &text)
{
    for (const char c : text)
        category.typeCharacter(row, column, static_cast<unsigned char>(c));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString base;
    if (argc > 1 && QByteArray(argv[1]).startsWith("--dans=")) {
        base = QString::fromLocal8Bit(argv[1] + 7);
        --argc;
        ++argv;
    }
    const bool consult = argc == 7 && QByteArray(argv[6]) == "consulter";
    if (argc != 6 && !consult) {
        std::fprintf(stderr, "usage: accounts_helper <year folder> <category> <card> <name> <points> [consulter]\n");
        return 2;
    }
    const std::unique_ptr<LoggedDialogs> dialogs =
        consult ? std::make_unique<ConsultingDialogs>() : std::make_unique<LoggedDialogs>();
    QString folder = QString::fromLocal8Bit(argv[1]);
    if (!base.isEmpty()) {
        setProgramFolderOverride(base);
        setProgramFolderWritableOverride(true);
        const QString year = folder;
        QString error;
        if (!enterYearFolder(year, &folder, &error)) {
            std::fprintf(stderr, "message: %s\n", error.toUtf8().constData());
            return 3;
        }
    }
    const int numcat = QByteArray(argv[2]).toInt();
    saisie w(numcat, QStringLiteral("CATEGORIE"), QDir(folder).filePath(QStringLiteral("fpigeons%1").arg(numcat)));
    if (!w.load())
        return 3;
    Category &category = *w.category();
    const int row = category.rows().Rows() - 1; // the blank row for a new entry
    type(category, row, Column::Numero, argv[3]);
    type(category, row, Column::Nom, argv[4]);
    type(category, row, Column::Points, argv[5]);
    return w.menuClick() ? 0 : 4;
}
