#include "gui/entry/saisie.h"

#include "gui/dialogs/dialogs.h"
#include "core/state/module1.h"
#include "core/data/categoryfile.h"
#include "core/category/categorybytes.h"
#include "gui/grid/grid.h"
#include "gui/print/rankingprinter.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>

#include <cmath>

namespace {

const char *const kFormat = ">  Numéro fiche|>            NOM et Prénom |>     Localité|>        Pigeons|>Région|>    points";

int screenTwips(int pixels, qreal dpi)
{
    return static_cast<int>(std::lround(pixels * 1440.0 / dpi));
}

} // namespace

saisie::saisie(std::function<QString(int)> captionOf, QWidget *parent)
    : QMainWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_captionOf(std::move(captionOf))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("TRAITEMENTS DES MERVANDES"));

    auto *central = new QWidget(this);
    setCentralWidget(central);
    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    resize(std::lround(11505 * dpiX / 1440.0), std::lround(8655 * dpiY / 1440.0));

    QWidget *previous = nullptr;
    for (int i = 0; i < 24; ++i) {
        Grid *g = new Grid(central);
        g->setObjectName(QStringLiteral("Grid1_%1").arg(i));
        g->setGeometry(0, 0, std::lround(9000 * dpiX / 1440.0), std::lround(2715 * dpiY / 1440.0));
        g->hide();
        connect(g, &Grid::Click, this, &saisie::Click);
        connect(g, &Grid::KeyDown, this, &saisie::KeyDown);
        connect(g, &Grid::KeyPress, this, &saisie::KeyPress);
        if (previous)
            setTabOrder(previous, g);
        previous = g;
        m_grids[static_cast<size_t>(i)] = g;
    }

    QMenuBar *bar = menuBar();
    menu = bar->addAction(QStringLiteral("Menu"));
    prin = bar->addAction(QStringLiteral("Impression"));
    aj = bar->addAction(QStringLiteral("Ajouter une ligne"));
    mnuEditCopy = bar->addAction(QStringLiteral("Copier"));
    Paste = bar->addAction(QStringLiteral("Co&ller"));
    AIDE = bar->addAction(QStringLiteral("?"));
    connect(menu, &QAction::triggered, this, [this] { menuClick(); });
    connect(prin, &QAction::triggered, this, &saisie::prinClick);
    connect(aj, &QAction::triggered, this, &saisie::ajClick);
    connect(mnuEditCopy, &QAction::triggered, this, &saisie::copyClick);
    connect(Paste, &QAction::triggered, this, &saisie::pasteClick);
    connect(AIDE, &QAction::triggered, this, &saisie::aideClick);
}

Grid *saisie::current() const
{
    return Grid1(std::clamp(Module1::NUMCAT, 0, 23));
}

bool saisie::load()
{
    // 1. Close the open category file: the slot forgets it.
    Module1::OPENFILE.clear();
    // 2. The file's name.
    const int numcat = std::clamp(Module1::NUMCAT, 0, 23);
    Module1::FICHIER = categoryfile::fileName(numcat);
    // 3. The caption of the chosen category button.
    setWindowTitle(m_captionOf ? m_captionOf(numcat) : QString());
    // 4. Only the current grid is shown.
    for (Grid *g : m_grids)
        g->hide();
    Grid *g = current();
    g->show();
    g->setFocus();
    // 5. The header row and one blank row.
    g->setRows(2);
    // 6. Open the file in the current folder, created empty when missing.
    const QString path = QDir::current().absoluteFilePath(Module1::FICHIER);
    QByteArray bytes;
    QString error;
    if (!CategoryStore::instance().load(path, &bytes, &error)) {
        Dialogs::instance().message(
            this,
            QStringLiteral("Impossible d'ouvrir le fichier de la catégorie « %1 » :\n%2\n\n%3")
                .arg(windowTitle(), QDir::toNativeSeparators(path), error),
            QStringLiteral("MERVANDES"), QMessageBox::Critical);
        return false;
    }
    // 8 and 9. Columns, their heads and widths.
    g->setFormatString(QString::fromUtf8(kFormat));
    g->setColWidth(1, 3500);
    g->setColWidth(2, 3000);
    g->setColWidth(3, 2000);
    g->setColWidth(5, 2000);
    // 10. The grid fills the screen but for a margin.
    if (const QScreen *s = screen()) {
        const QRect geo = s->geometry();
        g->setWidthTwips(screenTwips(geo.width(), logicalDpiX()) - 150);
        g->setHeightTwips(screenTwips(geo.height(), logicalDpiY()) - 1000);
    }
    // 7 and 11. One row per whole record, then one blank row.
    GridModel *model = g->gridModel();
    model->setDataRows(rowsFromCategoryBytes(bytes, model->decimalSeparator()));
    // 12. The file stays the open category file.
    Module1::OPENFILE = path;
    return true;
}

void saisie::KeyPress(short &k)
{
    Grid *g = current();
    if (!g->Text().isEmpty() && k == 8)
        g->setText(g->Text().chopped(1));
    if (k > 27 && k <= 255)
        g->setText(g->Text() + QChar(cp1252::toUnicode(static_cast<unsigned char>(k))));
    if (k == 13) {
        k = 0;
        const int c = g->Col();
        if (c < g->Cols() - 1) {
            g->setCol(c + 1);
        } else {
            const int r = g->Row() + 1;
            if (r + 2 > g->Rows())
                g->setRows(r + 2);
            g->setRow(r);
            g->setCol(0);
        }
    }
}

void saisie::KeyDown(short &k, short)
{
    if (k != 46 && k != 27)
        return;
    // Rows Row to RowSel of the current column, read once; nothing when the
    // selection was drawn upwards.
    Grid *g = current();
    g->gridModel()->setColumnText(g->Row(), g->RowSel(), g->Col(), QString());
}

void saisie::Click()
{
    Grid *g = current();
    if (g->RowSel() == g->Rows() - 1 && g->Row() == 1)
        TRIER();
}

void saisie::TRIER()
{
    Grid *g = current();
    if (g->Col() == 5) {
        g->setSort(2);
        return;
    }
    g->setSort(1);
    // Drop the leading rows without card number, keeping at least one row.
    const std::vector<GridRow> &rows = g->gridModel()->dataRows();
    int blank = 0;
    while (blank + 1 < static_cast<int>(rows.size()) && rows[static_cast<size_t>(blank)].isBlank(0))
        ++blank;
    g->RemoveItems(1, blank);
    g->setRows(g->Rows() + 1);
}

bool saisie::menuClick()
{
    Grid *g = current();
    g->setCol(5);
    TRIER();

    QByteArray bytes;
    qsizetype bad = -1;
    const std::vector<GridRow> &rows = g->gridModel()->dataRows();
    if (!buildCategoryBytes(rows, &bytes, &bad)) {
        const GridRow &r = rows[static_cast<size_t>(bad)];
        Dialogs::instance().message(
            this,
            QStringLiteral("Les fiches n'ont pas été enregistrées.\n\n"
                           "La région « %1 » de la fiche « %2 » n'est pas un numéro de région "
                           "valable (de -32768 à 32767). Corrigez-la puis choisissez de nouveau « Menu ».")
                .arg(r.cell(4), trimBlanks(r.cell(0))),
            QStringLiteral("MERVANDES"), QMessageBox::Warning);
        return false;
    }
    QString error;
    const QString path = Module1::OPENFILE;
    if (path.isEmpty() || !CategoryStore::instance().save(path, bytes, {categoryfile::backupFolderFor(path)}, &error)) {
        Dialogs::instance().message(
            this,
            QStringLiteral("Les fiches n'ont pas été enregistrées dans le fichier\n%1\n(%2).\n\n"
                           "Rien n'est perdu : la fenêtre reste ouverte avec tout ce qui a été saisi. "
                           "Corrigez la cause puis choisissez de nouveau « Menu ».")
                .arg(QDir::toNativeSeparators(path), error.isEmpty() ? QStringLiteral("aucun fichier ouvert") : error),
            QStringLiteral("MERVANDES"), QMessageBox::Warning);
        return false;
    }
    m_closing = true;
    close();
    if (showStart)
        showStart();
    return true;
}

void saisie::prinClick()
{
    Grid *g = current();
    g->setCol(5);
    TRIER();
    // The PDF written when there is no printer goes beside the category
    // file, in its year folder.
    const QString folder = Module1::OPENFILE.isEmpty() ? QDir::currentPath()
                                                       : QFileInfo(Module1::OPENFILE).absolutePath();
    printRanking(this, windowTitle(), g->Rows(),
                 [g](int row, int col) { return g->TextMatrix(row, col); },
                 g->gridModel()->decimalSeparator(), folder);
}

void saisie::ajClick()
{
    Grid *g = current();
    g->setRows(g->Rows() + 1);
}

void saisie::copyClick()
{
    Grid *g = current();
    const int r = g->Row();
    Module1::NOMCOPIE = g->TextMatrix(r, 1);
    Module1::LOCCOPIE = g->TextMatrix(r, 2);
}

void saisie::pasteClick()
{
    Grid *g = current();
    const int first = g->Row();
    const int last = g->RowSel();
    // Rows Row to RowSel, none when drawn upwards; an empty copy leaves the
    // cells as they are.
    if (!Module1::NOMCOPIE.isEmpty())
        g->gridModel()->setColumnText(first, last, 1, Module1::NOMCOPIE);
    if (!Module1::LOCCOPIE.isEmpty())
        g->gridModel()->setColumnText(first, last, 2, Module1::LOCCOPIE);
    if (last == g->Rows() - 1)
        g->setRows(g->Rows() + 1);
}

void saisie::aideClick()
{
    if (hideStart)
        hideStart();
    const QString text = QStringLiteral(
        "Pour trier cliquez sur la case en haut de la colonne.\n"
        "Pour un nouvel amateur écrivez son nom et sa localité pour le 1er pigeon\n"
        "ajouter autant de lignes que de pigeons, sélectionnez la ligne du nom et cliquez sur copier\n"
        "sélectionnez toutes les lignes ajoutées et cliquez sur coller");
    Dialogs::instance().message(this, text, QStringLiteral("CLASSEMENT"), QMessageBox::Information);
}

void saisie::closeEvent(QCloseEvent *event)
{
    // "Menu" is the only way out: a close request from the window manager
    // (Alt+F4 and the like) is refused.
    if (m_closing)
        event->accept();
    else
        event->ignore();
}
