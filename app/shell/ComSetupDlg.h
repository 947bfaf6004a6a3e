#pragma once
// CComSetupDlg: the modal "Com Setup" dialog: one drop-down list "Port:" and
// OK / Cancel.

#include "data/CString.h"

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
    // The selected entry's index, -1 when none.
    int GetSelection() const;
    QComboBox* GetPortList() const { return m_port; }

private:
    QComboBox* m_port;
};
