#pragma once
// CInjectDlg: "Configure <name>  Injection": loop or syringe injection, the
// inject, pump and volume fields, and the back-flush formula with its result
// worked out live as it is typed. Works on a copy of the method.

#include "data/Method.h"
#include "quelio/CString.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;

class CInjectDlg : public QDialog
{
    Q_OBJECT
public:
    CInjectDlg(const CString& name, const CMethod& method, QWidget* parent = nullptr);

    const CMethod& GetMethod() const { return m_method; }
    // The text of the result static.
    QString GetResultText() const;

    void accept() override;

private:
    void OnInjectMethod();
    void OnFormulaChanged();
    // Takes every field that holds a number into the copy, without messages.
    void ReadFieldsQuietly();
    void ShowResult();

    CMethod m_method;
    CString m_caption;
    QRadioButton* m_loop;
    QRadioButton* m_syringe;
    QLineEdit* m_injectTime;
    QLineEdit* m_pumpTime;
    QLineEdit* m_injectVolume;
    QLineEdit* m_backFlush;
    QLabel* m_result;
    QLineEdit* m_dilution;
};
