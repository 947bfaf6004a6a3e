#pragma once
// CUpdateCompoundDlg: "Update Compound  <name> ": the peak number (0 means
// none) and the concentration of a calibration.

#include "quelio/CString.h"

#include <QDialog>

class QLineEdit;
class CPeakNumberField;

class CUpdateCompoundDlg : public QDialog
{
    Q_OBJECT
public:
    CUpdateCompoundDlg(const CString& name, int peakNumber = 1, float concentration = 0.0f, QWidget* parent = nullptr);

    int GetPeakNumber() const { return m_peakNumber; }
    float GetConcentration() const { return m_concentration; }

    void accept() override;

private:
    CString m_caption;
    int m_peakNumber;
    float m_concentration;
    CPeakNumberField* m_peak;
    QLineEdit* m_concentrationEdit;
};
