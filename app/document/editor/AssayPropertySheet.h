#pragma once
// CAssayPropertySheet: "Assay Properties" with its four pages "Assay Notes",
// "Serial Number", "Reference Library" and "Assay Wizard". The pages start
// with the values given; "Copy Lib to Ref Lib..." only marks that the copy is
// wanted, which the caller carries out after OK.

#include "quelio/CString.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;

class CAssayPropertySheet : public QDialog
{
    Q_OBJECT
public:
    struct Values
    {
        CString notes;
        CString serialNumber;
        float refLibWindow = 20.0f; // percent
        float wizardWindow = 1.0f; // percent
    };

    explicit CAssayPropertySheet(const Values& values, QWidget* parent = nullptr);

    const Values& GetValues() const { return m_values; }
    bool IsCopyLibToRefLibWanted() const { return m_copyWanted; }
    QTabWidget* Pages() const { return m_pages; }

    void accept() override;

private:
    Values m_values;
    bool m_copyWanted = false;
    QTabWidget* m_pages;
    QLineEdit* m_notes;
    QLineEdit* m_serial;
    QLineEdit* m_refWindow;
    QPushButton* m_copy;
    QLineEdit* m_wizardWindow;
};
