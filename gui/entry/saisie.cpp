#include "gui/entry/saisie.h"

#include "core/category/category.h"
#include "core/category/questions.h"
#include "core/data/categoryfile.h"
#include "core/state/module1.h"
#include "core/text/textutil.h"
#include "gui/dialogs/dialogs.h"
#include "gui/grid/grid.h"
#include "gui/print/rankingprinter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMenuBar>

#include <cmath>

saisie::saisie(int numcat, const QString &caption, const QString &path, QWidget *parent)
    : QMainWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_numcat(std::clamp(numcat, 0, 23))
    , m_caption(caption)
    , m_path(path)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("TRAITEMENTS DES MERVANDES"));

    auto *central = new QWidget(this);
    setCentralWidget(central);
    central->installEventFilter(this); // the grid follows the client area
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

saisie::~saisie()
{
    // The category goes before the grids: the grid lets go of its rows.
    current()->setGridModel(nullptr);
}

bool saisie::load()
{
    // 1 and 2. The file's name; the category file is the one at m_path.
    Module1::FICHIER = categoryfile::fileName(m_numcat);
    // 3. The caption of the chosen category button.
    setWindowTitle(m_caption);
    // 4. Only the current grid is shown.
    for (Grid *g : m_grids)
        g->hide();
    Grid *g = current();
    g->show();
    g->setFocus();
    // 5 to 7. The category's file, created empty when missing.
    auto category = std::make_unique<Category>(m_path);
    QString error;
    if (!category->lock(&error)) {
        // Another copy of the program holds it: no entry window.
        Dialogs::instance().message(this, error, m_caption, QMessageBox::Warning);
        return false;
    }
    if (const QString why = category->cannotStore(); !why.isEmpty()) {
        // Said before any typing: nothing can be stored here.
        const Question q = questions::cannotStore(m_caption, why);
        if (Dialogs::instance().ask(this, q) != Question::Answer::Consult)
            return false;
        category->setReadOnly(true);
    }
    if (!category->load(&error)) {
        Dialogs::instance().message(
            this,
            QStringLiteral("Impossible d'ouvrir le fichier de la catégorie « %1 » :\n%2\n\n%3")
                .arg(windowTitle(), QDir::toNativeSeparators(m_path), error),
            m_caption, QMessageBox::Critical);
        return false;
    }
    if (!offerJournal(*category))
        return false;
    category->startJournal(m_caption);
    m_category = std::move(category);
    // 8, 9 and 11. The category's rows, one per whole record and one blank
    // row, under the column heads; then the widths.
    g->setGridModel(&m_category->rows());
    g->setColWidth(Column::Nom, 3500);
    g->setColWidth(Column::Localite, 3000);
    g->setColWidth(Column::Pigeon, 2000);
    g->setColWidth(Column::Points, 2000);
    // 10. The grid fills the window below its menu bar, and follows its
    // size (resizeEvent): under a desktop panel the last rows and the lower
    // scroll arrow stay in sight.
    fitGrid();
    return true;
}

void saisie::fitGrid()
{
    if (QWidget *client = centralWidget())
        current()->setGeometry(client->rect());
}

bool saisie::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        fitGrid();
    return QMainWindow::eventFilter(watched, event);
}

void saisie::KeyPress(short &k)
{
    Grid *g = current();
    if (k == 8)
        m_category->eraseCharacter(g->Row(), g->Col());
    if (k > 27 && k <= 255 && !m_category->typeCharacter(g->Row(), g->Col(), static_cast<unsigned char>(k)))
        QApplication::beep(); // the field is full: what is shown is what is stored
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
    m_category->clearCells(g->Row(), g->RowSel(), g->Col());
}

void saisie::Click()
{
    Grid *g = current();
    if (g->RowSel() == g->Rows() - 1 && g->Row() == 1)
        TRIER();
}

void saisie::TRIER()
{
    m_category->sortBy(current()->Col());
}

bool saisie::menuClick()
{
    current()->setCol(Column::Points);
    TRIER();

    QByteArray records;
    int bad = 0;
    if (!m_category->recordsToStore(&records, &bad)) {
        const GridModel &rows = m_category->rows();
        Dialogs::instance().message(
            this,
            QStringLiteral("Les fiches n'ont pas été enregistrées.\n\n"
                           "La région « %1 » de la fiche « %2 » n'est pas un numéro de région "
                           "valable (de -32768 à 32767). Corrigez-la puis choisissez de nouveau « Menu ».")
                .arg(rows.TextMatrix(bad, Column::Region), trimBlanks(rows.TextMatrix(bad, Column::Numero))),
            m_caption, QMessageBox::Warning);
        return false;
    }
    if (m_category->readOnly()) {
        // Opened to consult: nothing is stored; what was typed goes into a
        // recovery file.
        if (m_category->hasUnstoredChanges())
            rescue(records);
        else
            leave();
        return false;
    }
    const qsizetype storing = records.size() / FICHE::kSize;
    if (!agreed(m_category->unnumberedQuestion(m_caption))
        || !agreed(m_category->fewerEntriesQuestion(m_caption, storing))
        || !agreed(m_category->replaceQuestion(m_caption)))
        return false;
    return storeOrRescue(records);
}

bool saisie::agreed(const std::optional<Question> &question)
{
    return !question || Dialogs::instance().ask(this, *question) != question->safe;
}

bool saisie::offerJournal(Category &category)
{
    QString error;
    const std::optional<questions::JournalFound> found = category.journalFound(&error);
    if (!error.isEmpty()) {
        // Neither offered nor written over: put aside for someone to look at.
        QString movedTo, asideError;
        if (!category.setJournalAside(m_caption, &movedTo, &asideError)) {
            Dialogs::instance().message(
                this,
                QStringLiteral("Le journal des fiches non enregistrées de cette catégorie est illisible (%1) "
                               "et n'a pas pu être mis de côté (%2). La catégorie n'est pas ouverte.")
                    .arg(error, asideError),
                m_caption, QMessageBox::Warning);
            return false;
        }
        Dialogs::instance().message(
            this,
            QStringLiteral("Le journal des fiches non enregistrées de cette catégorie est illisible (%1) : "
                           "il n'est pas repris, il a été mis de côté dans le fichier :\n%2")
                .arg(error, QDir::toNativeSeparators(movedTo)),
            m_caption, QMessageBox::Warning);
        return true;
    }
    if (!found)
        return true;
    if (Dialogs::instance().ask(this, questions::journalFound(m_caption, *found)) == Question::Answer::TakeBack) {
        if (category.takeBackJournal(&error))
            return true;
        Dialogs::instance().message(
            this, QStringLiteral("Les fiches du journal n'ont pas pu être reprises (%1).").arg(error), m_caption,
            QMessageBox::Warning);
        return false;
    }
    QString movedTo;
    if (!category.setJournalAside(m_caption, &movedTo, &error)) {
        // Never deleted: without a place to put it aside the category stays
        // closed, and the journal is offered again next time.
        Dialogs::instance().message(
            this,
            QStringLiteral("Le journal des fiches non enregistrées n'a pas pu être mis de côté (%1). "
                           "La catégorie n'est pas ouverte.")
                .arg(error),
            m_caption, QMessageBox::Warning);
        return false;
    }
    Dialogs::instance().message(this,
                                QStringLiteral("Les fiches non enregistrées ont été mises de côté dans le "
                                               "fichier :\n%1")
                                    .arg(QDir::toNativeSeparators(movedTo)),
                                m_caption, QMessageBox::Information);
    return true;
}

bool saisie::storeOrRescue(const QByteArray &records)
{
    QString error;
    SaveResult result = SaveResult::Failed;
    while ((result = m_category->store(records, &error)) == SaveResult::Failed) {
        switch (Dialogs::instance().ask(this, questions::storeFailed(m_caption, m_path, error))) {
        case Question::Answer::Retry:
            continue;
        case Question::Answer::LeaveUnstored:
            rescue(records);
            return false;
        default:
            return false;
        }
    }
    if (result == SaveResult::Unconfirmed) {
        // The file holds the entries: told as they are, then left as after
        // any store.
        Dialogs::instance().message(
            this,
            QStringLiteral("Les fiches ont été enregistrées dans le fichier\n%1\nmais le disque n'a pas "
                           "confirmé qu'elles y sont écrites pour de bon (%2).\n\n"
                           "Si l'ordinateur s'arrêtait brusquement avant que le disque ait tout écrit, le "
                           "fichier pourrait revenir à son état précédent : les fiches saisies restent donc "
                           "aussi dans le journal de votre dossier personnel. Si elles manquaient alors au "
                           "fichier, elles seraient proposées à la prochaine ouverture de la catégorie.")
                .arg(QDir::toNativeSeparators(m_path), error),
            m_caption, QMessageBox::Warning);
    }
    leave();
    return true;
}

void saisie::rescue(const QByteArray &records)
{
    QString saved;
    QString why;
    if (!m_category->storeRecovery(records, windowTitle(), &saved, &why)) {
        Dialogs::instance().message(
            this,
            QStringLiteral("Les fiches n'ont pas pu être mises à l'abri non plus (%1).\n\n"
                           "Rien n'est perdu : la fenêtre reste ouverte avec tout ce qui a été saisi.")
                .arg(why),
            m_caption, QMessageBox::Critical);
        return;
    }
    Dialogs::instance().message(
        this,
        QStringLiteral("Les fiches de la catégorie « %1 » n'ont pas été enregistrées dans son "
                       "fichier. Elles ont été mises à l'abri dans le fichier :\n%2\n\n"
                       "Pour les reprendre, copiez ce fichier à la place de\n%3")
            .arg(windowTitle(), QDir::toNativeSeparators(saved), QDir::toNativeSeparators(m_path)),
        m_caption, QMessageBox::Information);
    leave();
}

void saisie::leave()
{
    // Rows left without being stored (a recovery file, a category opened
    // to consult) stay in the journal too, offered at the next opening.
    QString journalError;
    m_category->flushJournal(&journalError);
    // The category is given back at once, not when the window is deleted,
    // so that it can be opened again straight away.
    m_category->unlock();
    m_closing = true;
    close();
    if (showStart)
        showStart();
}

void saisie::prinClick()
{
    current()->setCol(Column::Points);
    TRIER();
    // The PDF written when there is no printer goes beside the category
    // file, in its year folder.
    printRanking(this, m_category->rankingPage(windowTitle()), windowTitle(), m_category->folder());
}

void saisie::ajClick()
{
    Grid *g = current();
    g->setRows(g->Rows() + 1);
}

void saisie::copyClick()
{
    m_category->copyOwner(current()->Row());
}

void saisie::pasteClick()
{
    // Rows Row to RowSel, none when drawn upwards.
    Grid *g = current();
    m_category->pasteOwner(g->Row(), g->RowSel());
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
