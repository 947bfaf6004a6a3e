#pragma once
// IAssayWizardDialogs: the two dialogs of the assay wizard. The program shows
// them as modal dialogs; tests answer them from a script.

#include "quelio/CString.h"

class IAssayWizardDialogs
{
public:
    enum CoElutionChoice { ChoiceCancel = -1, ChoiceFirst = 0, ChoiceSecond = 1, ChoiceNone = 2 };

    virtual ~IAssayWizardDialogs() = default;

    // "Assay Wizard Step #1" showing the notes: 1 for "Continue...", 0 for "Cancel".
    virtual int ShowNotes(const CString& notes) = 0;
    // "Assay Wizard - Step #%i" with step: which of the two co-eluting
    // compounds is required (a CoElutionChoice; the first is preselected).
    virtual int AskCoElution(int step, const CString& first, const CString& second) = 0;
};
