#pragma once

#include "core/show/labelsheet.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

// Asks for the sheet of labels and the label to start from (a sheet partly
// used): the sheets offered (LabelSheet::all), the first label from 1 to
// the sheet's count, 1 by default. Cancel is the default answer of Escape.
class LabelsDialog : public QDialog {
    Q_OBJECT

public:
    explicit LabelsDialog(QWidget *parent = nullptr);

    LabelSheet sheet() const;
    int firstLabel() const;

    QComboBox *sheets = nullptr;
    QSpinBox *first = nullptr;
};
