#pragma once
// CMethodDlg: "Configure <list text> Method": the column's acquisition method
// (analysis time, oven temperature, pressure, detector states, ECD oven) and
// the "Inject..." button for the injection. Works on a copy; the caller takes
// GetMethod after OK.

#include "data/Method.h"
#include "quelio/CString.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

class CMethodDlg : public QDialog
{
    Q_OBJECT
public:
    CMethodDlg(const CString& listText, const CMethod& method, QWidget* parent = nullptr);

    const CMethod& GetMethod() const { return m_method; }

    void accept() override;
    // The "Inject..." button: the inject dialog on the copy.
    void OnInject();

private:
    CMethod m_method;
    CString m_name;
    CString m_caption;
    QLineEdit* m_analysisTime;
    QLineEdit* m_ovenTemp;
    QLineEdit* m_pressure;
    QComboBox* m_ecdState;
    QComboBox* m_pidState;
    QLineEdit* m_ecdOven;
};
