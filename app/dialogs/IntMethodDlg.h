#pragma once
// CIntMethodDlg: "<name> Integration Method" (or "Integration Method"): the
// integration parameters. The slope and height fields show the automatic
// values, disabled, while "Automatic Integration" is checked, and the manual
// values otherwise; the caller takes GetIntMethod after OK. The Assay,
// Instrument and Log Review pages all edit with it.

#include "data/IntMethod.h"
#include "quelio/CString.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CIntMethodDlg : public QDialog
{
    Q_OBJECT
public:
    // An empty name gives the title "Integration Method".
    CIntMethodDlg(const CString& name, const CIntMethod& intMethod, QWidget* parent = nullptr);

    const CIntMethod& GetIntMethod() const { return m_intMethod; }
    // Opens the dialog on a copy of intMethod; on OK intMethod takes the
    // result and 1 is returned.
    static int Edit(const CString& name, CIntMethod& intMethod, QWidget* parent);

    void accept() override;

private:
    void OnAutomatic();
    void ShowModeValues();

    CIntMethod m_intMethod;
    CString m_caption;
    QCheckBox* m_automatic;
    QLineEdit* m_slopeUp;
    QLineEdit* m_slopeDown;
    QLineEdit* m_minHeight;
    QLineEdit* m_minArea;
    QLineEdit* m_intDelay;
    QComboBox* m_filter;
};
