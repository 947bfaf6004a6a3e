#pragma once
// CDialOutDlg: the modal "Dial Out" dialog: "Phone Number:", "Modem Status:"
// and the buttons "Close", "Dial" and "Hang Up". The modem steps run
// asynchronously (CDialOutController): the dialog stays responsive and shows
// a busy bar while one runs; "Dial" waits until it has ended, "Hang Up"
// cancels a dial in progress. Leaving the dialog, either way, cancels what
// still runs. "Close" keeps the number typed; Escape does not.

#include "quelio/CString.h"

#include <QDialog>

class CDialOutController;
class IModemControl;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class CDialOutDlg : public QDialog
{
    Q_OBJECT
public:
    CDialOutDlg(IModemControl& modem, const CString& number, QWidget* parent = nullptr);
    ~CDialOutDlg() override;

    // The number in "Phone Number:".
    CString GetNumber() const;
    CDialOutController& Controller() const { return *m_controller; }
    // Opens on number; 1 when left with "Close", number then holds the one typed.
    static int Run(IModemControl& modem, CString& number, QWidget* parent);

    void done(int result) override;

private:
    void Update();

    CDialOutController* m_controller;
    QLineEdit* m_number;
    QPlainTextEdit* m_status;
    QProgressBar* m_busy;
    QPushButton* m_close;
    QPushButton* m_dial;
    QPushButton* m_hangUp;
};
