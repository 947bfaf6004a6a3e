// The assay wizard: after an assay with notes is opened, shows the notes and
// lets the user resolve the co-eluting neighbours of every library.

#include "document/GravikDoc.h"

#include "document/AssayWizardDialogs.h"
#include "services/UiServices.h"

namespace {

// true when the user confirms aborting the wizard.
bool ConfirmAbort()
{
    // Any answer but "Yes" lets the wizard go on.
    return UiServices().Ask("Aborting Assay Wizard now will leave co-elutions in the application. Are you sure you "
                            "want to abort now?",
               CString(), IUiServices::YesNo, IUiServices::Question)
        == IUiServices::IdYes;
}

} // namespace

void CGravikDoc::StartWizard(IAssayWizardDialogs& dialogs)
{
    // Dismissing the notes ends the wizard only when confirmed; otherwise the co-elution steps
    // still follow.
    if (!dialogs.ShowNotes(m_assay.GetNotes()) && ConfirmAbort())
        return;
    RunWizard(dialogs);
}

void CGravikDoc::RunWizard(IAssayWizardDialogs& dialogs)
{
    bool abort = false;
    int step = 0;
    // The window is a percentage: 5 gives 0.05, so a compound at 10.0 co-elutes with a next one
    // strictly between 9.5 and 10.5.
    const double w = static_cast<double>(m_assay.GetWizardWindow()) * 0.01;
    for (int d = 0; d < kDetectors && !abort; ++d) {
        for (int c = 0; c < kColumns && !abort; ++c) {
            const CAssay::Library& library = m_assay.GetLibrary(d, c);
            size_t i = 0;
            // The index moves on only when a pair does not co-elute. After a deletion the same
            // position is tested again, so a survivor is also compared with its new neighbour. The
            // size is read anew each time because the library shrinks.
            while (i + 1 < library.size() && !abort) {
                const double r = library[i].GetRetentionTime();
                const double next = library[i + 1].GetRetentionTime();
                if (!(r * (1.0 - w) < next && next < r * (1.0 + w))) {
                    ++i;
                    continue;
                }
                m_assay.SetModified(1);
                ++step;
                // The first question is shown as step 2, after the notes.
                int choice = dialogs.AskCoElution(step + 1, library[i].GetName(), library[i + 1].GetName());
                const int index = static_cast<int>(i);
                switch (choice) {
                case IAssayWizardDialogs::ChoiceNone:
                    m_assay.DeleteCompound(d, c, index);
                    // The same index again: the second compound has moved into the place of the
                    // first.
                    m_assay.DeleteCompound(d, c, index);
                    break;
                case IAssayWizardDialogs::ChoiceSecond:
                    m_assay.DeleteCompound(d, c, index);
                    break;
                case IAssayWizardDialogs::ChoiceFirst:
                    m_assay.DeleteCompound(d, c, index + 1);
                    break;
                default: // "Cancel": asked again as the next step unless aborted
                    abort = ConfirmAbort();
                    break;
                }
            }
        }
    }
}

void CGravikDoc::UseWizardDialogs(IAssayWizardDialogs* dialogs)
{
    // The hook keeps the bare pointer and this document, so both must outlive it. Null installs an
    // empty hook.
    if (dialogs)
        SetAssayWizard([this, dialogs] { StartWizard(*dialogs); });
    else
        SetAssayWizard({});
}
