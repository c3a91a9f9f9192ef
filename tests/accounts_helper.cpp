// Not a test by itself: one account's program in tst_accounts, started
// under that account's user and group ids. It opens a category of the folder
// given in an entry window; every question gets its safe answer and every
// question and message goes to standard error (LoggedDialogs). Once open, it
// types one entry (card number, name, points) in the blank row at the end
// and chooses "Menu".
//
// Exit status: 0 stored, 3 not opened, 4 opened but not stored, 2 usage.

#include "core/category/category.h"
#include "gui/entry/saisie.h"
#include "loggeddialogs.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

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
    if (argc != 6) {
        std::fprintf(stderr, "usage: accounts_helper <year folder> <category> <card> <name> <points>\n");
        return 2;
    }
    LoggedDialogs dialogs;
    const QString folder = QString::fromLocal8Bit(argv[1]);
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
