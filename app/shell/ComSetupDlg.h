#pragma once
// CComSetupDlg: the modal "Com Setup" dialog: one drop-down list "Port:" and
// OK / Cancel. The list can be typed in, so that a port it does not show (a
// device path such as /dev/ttyUSB0) can be chosen.

#include "quelio/CString.h"

#include <QDialog>

#include <vector>

class QComboBox;

class CComSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CComSetupDlg(QWidget* parent = nullptr);

    // The entries, with selection (-1: none) selected.
    void SetEntries(const std::vector<CString>& entries, int selection);
    // The selected entry's index, -1 when none (or a name was typed that is no entry).
    int GetSelection() const;
    // The port chosen: the selected entry or the name typed, without blanks
    // around it; empty when none.
    CString GetPort() const;
    QComboBox* GetPortList() const { return m_port; }

private:
    QComboBox* m_port;
};
