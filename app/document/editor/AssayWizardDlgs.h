#pragma once
// CAssayWizardDlgs: the assay wizard's two dialogs as modal windows: step 1
// with the assay's notes, and the co-elution step that asks which of two
// compounds to keep.

#include "document/AssayWizardDialogs.h"

class QWidget;

class CAssayWizardDlgs : public IAssayWizardDialogs
{
public:
    explicit CAssayWizardDlgs(QWidget* parent = nullptr)
        : m_parent(parent)
    { }

    void SetParent(QWidget* parent) { m_parent = parent; }

    int ShowNotes(const CString& notes) override;
    int AskCoElution(int step, const CString& first, const CString& second) override;

private:
    QWidget* m_parent;
};
