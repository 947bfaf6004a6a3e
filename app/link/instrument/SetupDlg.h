#pragma once
// CSetupDlg: the modal "Instrument Setup" dialog: "Tag" (at most 10
// characters), "Auto Cycle", "Delay Time" in minutes and "Number of runs:",
// each 0 to 1000.

#include "link/instrument/SetupValues.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;

class CSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CSetupDlg(QWidget* parent = nullptr);

    void SetValues(const CSetupValues& values);
    CSetupValues GetValues() const;

    // Shows the dialog on values; 1 and the values changed on OK.
    static int Edit(CSetupValues& values, QWidget* parent);

private:
    QLineEdit* m_tag;
    QCheckBox* m_autoCycle;
    QSpinBox* m_delay;
    QSpinBox* m_runs;
};
