/*
 * Builds the start window with its menus and coloured category buttons, and keeps the working year
 * together with its folder. The shared Module1::ANNEE holds the year being tried, while m_year and
 * m_yearFolder hold the last one whose folder was entered. A year chosen in the menu goes through
 * changeYear to MODIFAN, which either adopts it or puts the earlier one back. The menu actions
 * look up year and folder when triggered and hand them to the run functions. A button click ends
 * in categoryClicked, which sets Module1::NUMCAT and signals the choice unless an entry window is
 * open.
 */
#include "gui/start/depart.h"

#include "gui/dialogs/dialogs.h"
#include "gui/start/exhibitorsrun.h"
#include "gui/start/importrun.h"
#include "gui/start/labelsdialog.h"
#include "gui/start/palmaresrun.h"
#include "gui/start/showrun.h"
#include "core/data/categorynames.h"
#include "core/state/module1.h"
#include "core/year/yearfolder.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

#include <cmath>

namespace {

// Colour and place of each button; its caption is the category's name.
struct CategoryButton {
    QRgb colour;
    int left;
    int top;
};

constexpr QRgb Yellow = qRgb(255, 255, 0);
constexpr QRgb Cyan = qRgb(0, 255, 255);
constexpr QRgb LightGreen = qRgb(128, 255, 128);

constexpr int LeftColumn = 420;
constexpr int RightColumn = 5040;
// In twips: the rows are 709 apart, 710 before the last, which with ButtonHeight 435 leaves a gap
// of 274 between two buttons.
constexpr int Tops[12] = {360, 1069, 1778, 2487, 3196, 3905, 4614, 5323, 6032, 6741, 7450, 8160};

// The position in this table is the category index: entry i is painted under categories::name(i)
// and its button answers with id i, so moving a line gives its colour and place to another
// category. A list shorter than CategoryCount would still compile and leave zeros, that is, black
// buttons in the top left corner.
const CategoryButton Categories[depart::CategoryCount] = {
    {Yellow, RightColumn, Tops[0]},
    {Yellow, RightColumn, Tops[1]},
    {Yellow, RightColumn, Tops[2]},
    {Yellow, RightColumn, Tops[3]},
    {Yellow, RightColumn, Tops[4]},
    {Yellow, RightColumn, Tops[5]},
    {Cyan, LeftColumn, Tops[0]},
    {Cyan, LeftColumn, Tops[1]},
    {Cyan, LeftColumn, Tops[2]},
    {Cyan, LeftColumn, Tops[3]},
    {Cyan, LeftColumn, Tops[4]},
    {Cyan, LeftColumn, Tops[5]},
    {LightGreen, LeftColumn, Tops[6]},
    {LightGreen, LeftColumn, Tops[7]},
    {LightGreen, LeftColumn, Tops[8]},
    {LightGreen, LeftColumn, Tops[9]},
    {LightGreen, LeftColumn, Tops[10]},
    {LightGreen, LeftColumn, Tops[11]},
    {Cyan, RightColumn, Tops[6]},
    {Cyan, RightColumn, Tops[7]},
    {Cyan, RightColumn, Tops[8]},
    {Cyan, RightColumn, Tops[9]},
    {Cyan, RightColumn, Tops[10]},
    {Cyan, RightColumn, Tops[11]},
};

constexpr int ButtonWidth = 3975;
constexpr int ButtonHeight = 435;
constexpr int LabelLeft = 4200;
constexpr int LabelTop = 0;
constexpr int LabelWidth = 960;
constexpr int LabelHeight = 360;
constexpr int ClientWidth = 10185;
constexpr int ClientHeight = 7800;

const QString WindowCaption = QStringLiteral("MERVANDES");
const QString YearDialogTitle = QStringLiteral("Changement d'année ");

// Drawn filled with its colour whatever the widget style; the outset border
// keeps it looking like a push button.
QString buttonStyle(QRgb rgb)
{
    const QColor c(rgb);
    const QString colour = QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
    return QStringLiteral("QPushButton { background-color: %1; border: 2px outset rgb(160, 160, 160); }"
                          "QPushButton:pressed { border-style: inset; }")
        .arg(colour);
}

QFont boldFont(qreal points)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // The sizes used here have fractions (9.75 and 13.5), which setPointSize, taking an int, would
    // lose.
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

} // namespace

int twipsToPixels(int twips, qreal dpi)
{
    // At 96 dpi a ButtonWidth of 3975 twips gives 265 pixels, and a top of 1069 gives 71.27, so
    // 71. lround takes the nearest pixel where a plain cast would cut the fraction off.
    return int(std::lround(twips * dpi / 1440.0));
}

// Builds the widgets first and runs the load step last, because MODIFAN writes into the label and
// may show a message. The function members other than quitHook are still empty then; the connected
// lambdas read them through this when an action is triggered, so they can be assigned after
// construction.
depart::depart(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("depart"));
    setWindowTitle(WindowCaption);
    quitHook = [] { QCoreApplication::exit(0); };

    const qreal dpiX = logicalDpiX();
    const qreal dpiY = logicalDpiY();
    auto x = [dpiX](int twips) { return twipsToPixels(twips, dpiX); };
    auto y = [dpiY](int twips) { return twipsToPixels(twips, dpiY); };

    an = menuBar()->addAction(QStringLiteral("Changer l'année"));
    an->setObjectName(QStringLiteral("an"));
    avant = menuBar()->addMenu(QStringLiteral("Avant l'exposition"));
    avant->setObjectName(QStringLiteral("avant"));
    avant->setAccessibleName(QStringLiteral("Avant l'exposition"));
    exposition = avant->addAction(QStringLiteral("Exposition…"));
    exposition->setObjectName(QStringLiteral("exposition"));
    exposition->setToolTip(QStringLiteral("Le nom, le lieu, les dates, les tarifs, les prix et les juges de "
                                          "l'exposition"));
    avant->addSeparator();
    catalogue = avant->addAction(QStringLiteral("Catalogue"));
    catalogue->setObjectName(QStringLiteral("catalogue"));
    fichesA6 = avant->addAction(QStringLiteral("Fiches de jugement A6 (4 par page)"));
    fichesA6->setObjectName(QStringLiteral("fichesA6"));
    fichesA5 = avant->addAction(QStringLiteral("Fiches de jugement A5 (2 par page)"));
    fichesA5->setObjectName(QStringLiteral("fichesA5"));
    etiquettes = avant->addAction(QStringLiteral("Étiquettes des cages…"));
    etiquettes->setObjectName(QStringLiteral("etiquettes"));
    juges = avant->addAction(QStringLiteral("Feuilles des juges"));
    juges->setObjectName(QStringLiteral("juges"));
    avant->addSeparator();
    comptes = avant->addAction(QStringLiteral("Comptes…"));
    comptes->setObjectName(QStringLiteral("comptes"));
    comptes->setToolTip(QStringLiteral("Le dû, les paiements et le solde de chaque exposant, les reçus"));
    avant->addSeparator();
    importer = avant->addAction(QStringLiteral("Importer des engagements…"));
    importer->setObjectName(QStringLiteral("importer"));
    exposants = menuBar()->addAction(QStringLiteral("Exposants"));
    exposants->setObjectName(QStringLiteral("exposants"));
    exposants->setToolTip(QStringLiteral("Les exposants de l'année et leurs orthographes proches, à harmoniser"));
    palm = menuBar()->addAction(QStringLiteral("Palmarès"));
    palm->setObjectName(QStringLiteral("palm"));
    quitte = menuBar()->addAction(QStringLiteral("Quitter"));
    quitte->setObjectName(QStringLiteral("quitte"));
    connect(an, &QAction::triggered, this, &depart::changeYear);
    connect(palm, &QAction::triggered, this, [this] {
        runPalmares(this, m_yearFolder.isEmpty() ? Module1::ANNEE : m_year, m_yearFolder);
    });
    // While no folder could be entered m_year is null, so ANNEE stands in. Calling this inside the
    // slots, rather than keeping its result here, makes them follow a later change of year.
    const auto workingYear = [this] {
        return m_yearFolder.isEmpty() ? Module1::ANNEE : m_year;
    };
    connect(catalogue, &QAction::triggered, this,
            [this, workingYear] { runCatalogue(this, workingYear(), m_yearFolder); });
    connect(fichesA6, &QAction::triggered, this, [this, workingYear] {
        runCards(this, workingYear(), m_yearFolder, CardFormat::A6);
    });
    connect(fichesA5, &QAction::triggered, this, [this, workingYear] {
        runCards(this, workingYear(), m_yearFolder, CardFormat::A5);
    });
    connect(etiquettes, &QAction::triggered, this, [this, workingYear] {
        LabelsDialog dialog(this);
        // The sheet and the first label are read while the dialog still exists; cancelling it
        // starts nothing.
        if (dialog.exec() == QDialog::Accepted)
            runLabels(this, workingYear(), m_yearFolder, dialog.sheet(), dialog.firstLabel());
    });
    connect(exposition, &QAction::triggered, this,
            [this, workingYear] { runShowSettings(this, workingYear(), m_yearFolder); });
    connect(comptes, &QAction::triggered, this,
            [this, workingYear] { runAccounts(this, workingYear(), m_yearFolder); });
    connect(juges, &QAction::triggered, this,
            [this, workingYear] { runJudges(this, workingYear(), m_yearFolder); });
    connect(importer, &QAction::triggered, this,
            [this, workingYear] { runImport(this, workingYear(), m_yearFolder, yearFilesChanged); });
    connect(exposants, &QAction::triggered, this, [this, workingYear] {
        runExhibitors(this, workingYear(), m_yearFolder, openCategory, yearFilesChanged);
    });
    connect(quitte, &QAction::triggered, this, [this] {
        // Calling an empty std::function throws, so with the hook cleared "Quitter" does nothing.
        if (quitHook)
            quitHook();
    });

    // Controls at fixed positions, never rearranged when the window is resized.
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    m_label = new QLabel(client);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(boldFont(13.5));
    m_label->setGeometry(x(LabelLeft), y(LabelTop), x(LabelWidth), y(LabelHeight));

    m_group = new QButtonGroup(this);
    for (int i = 0; i < CategoryCount; ++i) {
        const CategoryButton &cat = Categories[i];
        auto *button = new QPushButton(categories::name(i), client);
        button->setObjectName(QStringLiteral("Command1_%1").arg(i));
        button->setFont(boldFont(9.75));
        button->setAutoDefault(false);
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, QColor(cat.colour));
        button->setPalette(palette);
        button->setAutoFillBackground(true);
        button->setStyleSheet(buttonStyle(cat.colour));
        button->setGeometry(x(cat.left), y(cat.top), x(ButtonWidth), y(ButtonHeight));
        // The id given here is what idClicked passes to categoryClicked, and so the value NUMCAT
        // takes.
        m_group->addButton(button, i);
        m_buttons[i] = button;
        if (i > 0)
            QWidget::setTabOrder(m_buttons[i - 1], button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &depart::categoryClicked);

    // Restored size: the design client area below the menu bar.
    resize(x(ClientWidth), y(ClientHeight) + menuBar()->sizeHint().height());

    // Load step.
    m_startFolder = QDir::currentPath();
    // The start folder and ANNEE must both be set before MODIFAN: it tries the folder of ANNEE and
    // names the start folder when that fails.
    Module1::ANNEE = QDate::currentDate().toString(QStringLiteral("yyyy"));
    MODIFAN();
}

depart::~depart() = default;

QPushButton *depart::Command1(int i) const
{
    // An index outside 0 to CategoryCount - 1 gives nullptr, which caption() turns into an empty
    // text.
    return (i >= 0 && i < CategoryCount) ? m_buttons[i] : nullptr;
}

QLabel *depart::Label1() const
{
    return m_label;
}

QString depart::caption(int i) const
{
    const QPushButton *button = Command1(i);
    return button ? button->text() : QString();
}

QString depart::categoryCaption(int i)
{
    return categories::name(i);
}

QString depart::yearFolder() const
{
    return m_yearFolder;
}

QString depart::categoryFolder() const
{
    return m_yearFolder.isEmpty() ? m_startFolder : m_yearFolder;
}

void depart::showYear()
{
    // Sizes itself to its text, keeping its left edge.
    m_label->setText(Module1::ANNEE);
    m_label->adjustSize();
}

void depart::MODIFAN()
{
    QString folder;
    QString error;
    QString notice;
    // m_year and m_yearFolder change here together and on success alone, so the two stay a pair
    // whatever ANNEE becomes afterwards.
    if (enterYearFolder(Module1::ANNEE, &folder, &error, &notice)) {
        m_year = Module1::ANNEE;
        m_yearFolder = folder;
        showYear();
        if (!notice.isEmpty())
            Dialogs::instance().message(this, notice, WindowCaption, QMessageBox::Information);
        return;
    }

    QString text = error;
    // A null m_year means that no year has succeeded yet; ANNEE then keeps the failed year and
    // m_yearFolder stays empty, which sends categoryFolder() to the start folder. Otherwise ANNEE
    // goes back before showYear reads it: with 2024 in force and 2025 failing, ANNEE and the label
    // return to 2024, whose folder m_yearFolder still holds.
    if (!m_year.isNull()) {
        text += QStringLiteral("\nL'année de travail reste %1.").arg(m_year);
        Module1::ANNEE = m_year;
    } else {
        text += QStringLiteral("\nLes fichiers des catégories seront ouverts dans le dossier « %1 ».")
                    .arg(QDir::toNativeSeparators(m_startFolder));
    }
    showYear();
    Dialogs::instance().message(this, text, WindowCaption, QMessageBox::Warning);
}

void depart::changeYear()
{
    // Comes back until exactly four characters are confirmed; cancelling
    // gives an empty text and so brings it back too.
    QString answer;
    do {
        // Each round starts from ANNEE again, not from the refused text. toUcs4 counts code
        // points, where QString::size would count a character outside the basic plane as two;
        // nothing but the number of characters is tested here.
        answer = Dialogs::instance().inputBox(this, QString(), YearDialogTitle, Module1::ANNEE);
    } while (answer.toUcs4().size() != 4);

    // Confirming the year already in ANNEE leaves the folder alone and gives no message.
    if (answer == Module1::ANNEE)
        return;
    Module1::ANNEE = answer;
    MODIFAN();
}

void depart::categoryClicked(int index)
{
    if (entryOpen && entryOpen()) {
        emit entryRaiseRequested();
        return;
    }
    // Set before the signal, since directly connected slots run inside the emit and must find the
    // new category there.
    Module1::NUMCAT = index;
    emit categoryChosen(index);
}
