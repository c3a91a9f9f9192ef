#pragma once

#include "core/register/yearexhibitors.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

// "Exposants": the groups of near spellings of the working year first (a
// group chosen on the left, the spelling to keep on the right, the most
// used one by default, and "Harmoniser"), then every exhibitor of the year
// with its entries per category and in all. It shows a YearExhibitors and
// asks for harmonising through harmoniseRequested; whoever opened it does
// the rest and gives it the year read again (setData).
class ExhibitorsDialog : public QDialog {
    Q_OBJECT

public:
    explicit ExhibitorsDialog(QWidget *parent = nullptr);

    void setData(const QString &year, const YearExhibitors &data);

    // The group chosen and the spelling chosen in it (indexes into
    // YearExhibitors::groups and SpellingGroup::spellings()), -1 when none.
    int currentGroup() const;
    int currentSpelling() const;

    QLabel *groupsTitle = nullptr;
    QListWidget *groups = nullptr;
    QListWidget *spellings = nullptr;
    QPushButton *harmoniser = nullptr;
    QLabel *exhibitorsTitle = nullptr;
    QTableWidget *exhibitors = nullptr;
    QLabel *problems = nullptr;
    QPushButton *fermer = nullptr;

signals:
    void harmoniseRequested(int group, int spelling);

private:
    void showSpellings();

    YearExhibitors m_data;
};
