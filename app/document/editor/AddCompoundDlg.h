#pragma once
// CAddCompoundDlg: "Add Compound": a name (typed, or picked from the sorted
// candidates), the peak number and the calibration concentration. The
// result is a copy of the candidate of that name, or a new compound of the
// typed name, with the entered concentration.

#include "document/LibraryCompound.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;
class CPeakNumberField;

class CAddCompoundDlg : public QDialog
{
    Q_OBJECT
public:
    CAddCompoundDlg(std::vector<CLibraryCompound> candidates, int peakNumber, QWidget* parent = nullptr);

    int GetPeakNumber() const { return m_peakNumber; }
    const CLibraryCompound& GetCompound() const { return m_compound; }

    void accept() override;
    void done(int result) override;

private:
    std::vector<CLibraryCompound> m_candidates;
    CLibraryCompound m_compound;
    int m_peakNumber;
    QComboBox* m_name;
    CPeakNumberField* m_peak;
    QLineEdit* m_concentration;
};
