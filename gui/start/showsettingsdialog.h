#pragma once

#include "core/year/showsettings.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

// "Exposition…": the show's settings of the working year (exposition.ini,
// see core/year/showsettings.h), its judges with the categories each
// judges. "Enregistrer" checks every value (a refusal is told in French and
// the field given the focus, the dialog stays open) and stores the file;
// when another station stored it since the dialog opened, it asks before
// replacing, keeping the other station's by default. Closing or Escape with
// changes asks first, keeping them by default.
class ShowSettingsDialog : public QDialog {
    Q_OBJECT

public:
    ShowSettingsDialog(const QString &year, const QString &yearFolder, QWidget *parent = nullptr);

    void accept() override;
    void reject() override;

    QLineEdit *name = nullptr;
    QLineEdit *place = nullptr;
    QLineEdit *dates = nullptr;
    QLineEdit *club = nullptr;
    QLineEdit *season = nullptr;
    QLineEdit *entryFee = nullptr;
    QLineEdit *catalogueFee = nullptr;
    QLineEdit *prizes = nullptr;
    QLineEdit *best = nullptr;
    QTableWidget *judges = nullptr;
    QPushButton *addJudge = nullptr;
    QPushButton *removeJudge = nullptr;
    QPushButton *save = nullptr;

private:
    void fill(const ShowSettings &settings);
    // The settings as typed; false with the French message and the field to
    // correct when a value is refused.
    bool typed(ShowSettings *settings, QString *error, QWidget **field) const;
    bool changed() const;

    QString m_year;
    QString m_yearFolder;
    ShowSettings m_read;
    QByteArray m_stored; // the file's bytes when read (empty: no file)
};
