// CGravikDoc: the main window's file commands by page kind, the instrument
// page's analysis files and the check of an analysis against the assay.

#include "document/GravikDoc.h"

#include "data/QuelMessage.h"
#include "quelio/FileOps.h"
#include "services/UiServices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

// Each file command is routed by the kind of the active page: on the assay page a path leads to
// the assay or, by its extension, to an attached sample, and on the instrument page to one
// analysis per detector. The page holds the current path, and its pending edits are committed
// before a command uses them. New, Open and closing the window share one guard: a modified assay
// is given up only after the user declines to save or the save returns 1.
const char* const kInvalidAnalysisName = "Invalid filename! Must be .PID or .ECD.";
const char* const kAssayModifiedQuestion = "Assay has been modified! Save changes?";
const char* const kSaveAssayFilter = "Assay  (*.APP,*.APM)|*.app;*.apm||";

// Works on its own copy, so the caller's path keeps the case needed to find the file.
CString Upper(CString text)
{
    text.MakeUpper();
    return text;
}

bool EndsWith(const CString& text, const char* end)
{
    // The comparison is case sensitive, so callers pass upper-cased text. The size test comes
    // first because the unsigned subtraction would wrap for a text shorter than the ending.
    CString tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Position of the extension's "." in the file name (after the last path
// separator), or npos. Dots in directory names do not count.
size_t ExtensionDot(const CString& path)
{
    size_t separator = path.find_last_of("\\/");
    size_t dot = path.rfind('.');
    // In "/runs.d/sample" the dot is at 5 and the last separator at 7, so the name has no
    // extension.
    if (dot == CString::npos || (separator != CString::npos && dot < separator))
        return CString::npos;
    return dot;
}

// Looked up, not opened: opening a FIFO would wait for a writer.
bool FileExists(const CString& path)
{
    struct stat status = {};
    // Only the success of the lookup counts, so a directory or a FIFO is reported as existing too.
    return ::stat(path.c_str(), &status) == 0;
}

// Asks before an existing file is overwritten; true when writing may go on.
bool MayWrite(const CString& path)
{
    if (!FileExists(path))
        return true;
    return UiServices().Ask(QuelFormat("File %s exits! Overwrite this file.", path.c_str()), CString(),
               IUiServices::YesNo, IUiServices::Question)
        == IUiServices::IdYes;
}

// Loads an analysis of the instrument page. The loader reports a file that
// cannot be opened; one that opens but holds no analysis (an empty or foreign
// file) it refuses silently, so that is reported here.
void LoadAnalysisFile(CChromatogram& analysis, const CString& path)
{
    if (analysis.Load(path, 1))
        return;
    // A second open tells the two failures apart: if it fails as well, the loader has already
    // shown its message and nothing is added here.
    int fd = QuelOpenInputFile(path.c_str(), nullptr);
    if (fd < 0)
        return;
    ::close(fd);
    QuelShowMessage(QuelFormat("Could not open file: %s!", path.c_str()), "not an analysis file");
}

} // namespace

// --- page and title ------------------------------------------------------------

void CGravikDoc::SetActivePage(IDocumentPage* page)
{
    // Later commands call through this pointer, so it must be replaced or set to null before the
    // page is destroyed.
    m_page = page;
    UpdateTitle();
}

void CGravikDoc::SetTitleListener(std::function<void(const CString&)> listener)
{
    // The listener is not called at once; it first hears a title at the next UpdateTitle with a
    // page. An empty function turns the notice off.
    m_titleListener = std::move(listener);
}

void CGravikDoc::UpdateTitle()
{
    // Without a page the last title stays and the listener is not called.
    if (!m_page)
        return;
    m_title = m_page->GetPageTitle();
    if (m_titleListener)
        m_titleListener(m_title);
}

int CGravikDoc::PageKind() const
{
    return m_page ? m_page->GetPageKind() : -1;
}

bool CGravikDoc::IsCommandEnabled(Command command) const
{
    int kind = PageKind();
    switch (command) {
    case CmdFileNew:
    case CmdFileOpen:
        return kind == PageKindAssay;
    case CmdFileSave:
    case CmdFileSaveAs:
        // PageKind gives -1 when there is no page, which the first test rejects.
        return kind >= 0 && kind != PageKindLog;
    }
    return false;
}

// Gives 1 when saved, 0 when the save failed and -1 when the file dialog was cancelled. Callers
// must compare with 1, since -1 would also pass as true.
int CGravikDoc::SaveAssayBeforeDiscarding(const CString& path)
{
    CString target = path;
    // A new assay has no name yet: ask for one instead of writing ".APP"
    // into the current directory.
    if (target.empty()) {
        target = UiServices().ChooseSaveFile("Save As", kSaveAssayFilter, CString());
        if (target.empty())
            return -1;
    }
    return SaveAssay(target);
}

// --- file commands -------------------------------------------------------------

int CGravikDoc::OpenDocumentFile(const CString& path)
{
    m_recentFiles.Add(path);
    if (m_page)
        m_page->CommitPage();
    int opened = 0;
    // With no page the path is handled as on the assay page, so an assay can be opened before a
    // page is active.
    int kind = m_page ? m_page->GetPageKind() : PageKindAssay;
    if (kind == PageKindAssay) {
        // The last four characters include the dot, so "run1.ecd" gives ".ECD". Samples are
        // attached without the question about unsaved changes, which guards only the replacing of
        // the assay.
        CString extension = Upper(path.Right(4));
        if (extension == ".ECD") {
            opened = AttachSample(kDetectorECD, path);
        } else if (extension == ".PID") {
            opened = AttachSample(kDetectorPID, path);
        } else {
            bool cancelled = false;
            if (m_assay.IsModified()) {
                // "No" leaves cancelled false, so the changes are dropped by the load below.
                int answer = UiServices().Ask(
                    "Assay modified! Save changes?", CString(), IUiServices::YesNoCancel, IUiServices::Question);
                if (answer == IUiServices::IdCancel)
                    cancelled = true;
                else if (answer == IUiServices::IdYes)
                    cancelled = SaveAssayBeforeDiscarding(m_page ? m_page->GetPagePath() : m_assay.GetAssayName()) != 1;
            }
            // Leaves before the page path and the title are touched, so the page still describes
            // the assay that was kept.
            if (cancelled)
                return 0;
            opened = OpenAssay(path);
            // The wizard runs only for an assay that was really read, has notes and finds a hook
            // installed.
            if (opened && !m_assay.GetNotes().empty() && m_wizard)
                m_wizard();
            if (m_page)
                m_page->SetPagePath(path);
        }
    } else if (kind == PageKindInstrument) {
        OpenAnalysis(path);
        m_page->SetPagePath(path);
        // OpenAnalysis returns nothing, so 1 means here that the path was handled, not that an
        // analysis was loaded.
        opened = 1;
    }
    UpdateTitle();
    if (m_page)
        m_page->RefreshPage();
    return opened;
}

void CGravikDoc::OnFileOpen()
{
    if (!m_page)
        return;
    m_page->CommitPage();
    CString path = UiServices().ChooseOpenFile("Open", m_page->GetPageFilter(), m_page->GetPagePath());
    if (!path.empty())
        OpenDocumentFile(path);
}

void CGravikDoc::OnFileSave()
{
    if (!m_page)
        return;
    CString path = m_page->GetPagePath();
    // A page that refuses to commit stops the save before any file is written.
    if (!m_page->CommitPage())
        return;
    if (path.empty()) {
        OnFileSaveAs();
        return;
    }
    int kind = m_page->GetPageKind();
    if (kind == PageKindAssay) {
        // The list names the file actually written (always ".APP").
        if (SaveAssay(path))
            m_recentFiles.Add(m_assay.GetAssayName());
    } else if (kind == PageKindInstrument) {
        SaveAnalysis(path);
        m_recentFiles.Add(path);
    }
}

void CGravikDoc::OnFileSaveAs()
{
    if (!m_page)
        return;
    CString path = m_page->GetPagePath();
    if (!m_page->CommitPage())
        return;
    CString chosen = UiServices().ChooseSaveFile("Save As", m_page->GetPageFilter(), path);
    if (!chosen.empty()) {
        // Set before saving, because a failed assay save or an invalid analysis extension clears
        // the page path. Setting it afterwards would put the rejected name back.
        m_page->SetPagePath(chosen);
        int kind = m_page->GetPageKind();
        if (kind == PageKindAssay) {
            if (SaveAssay(chosen))
                m_recentFiles.Add(m_assay.GetAssayName());
        } else {
            m_recentFiles.Add(chosen);
            if (kind == PageKindInstrument)
                SaveAnalysis(chosen);
        }
    }
    UpdateTitle();
}

void CGravikDoc::OnFileNew()
{
    if (m_page && m_page->GetPageKind() != PageKindAssay)
        return;
    if (m_assay.IsModified()) {
        int answer
            = UiServices().Ask(kAssayModifiedQuestion, CString(), IUiServices::YesNoCancel, IUiServices::Exclamation);
        // Only "No", or "Yes" with a completed save, gets past this block.
        if (answer == IUiServices::IdCancel)
            return;
        // A save that failed or was cancelled keeps the assay.
        if (answer == IUiServices::IdYes && SaveAssayBeforeDiscarding(m_assay.GetAssayName()) != 1)
            return;
    }
    int ecd = UiServices().Ask(
        "Do you want to include support for the ECD?", CString(), IUiServices::YesNoCancel, IUiServices::Exclamation);
    // Asked before the assay is renewed, so cancelling here still leaves the current one in place.
    if (ecd == IUiServices::IdCancel)
        return;

    m_assay.Renew(ecd == IUiServices::IdYes ? 1 : 0);
    if (m_page)
        m_page->RefreshPage();
}

bool CGravikDoc::CanCloseFrame()
{
    if (!m_assay.IsModified())
        return true;
    int answer
        = UiServices().Ask(kAssayModifiedQuestion, CString(), IUiServices::YesNoCancel, IUiServices::Exclamation);
    if (answer == IUiServices::IdCancel)
        return false;
    if (answer == IUiServices::IdYes) {
        // Puts edits still held by the page into the assay, so that they are part of the file
        // saved next.
        if (m_page)
            m_page->CommitPage();
        // A save that failed or was cancelled keeps the window open.
        if (SaveAssayBeforeDiscarding(m_assay.GetAssayName()) != 1)
            return false;
    }
    return true;
}

// --- analyses --------------------------------------------------------------------

void CGravikDoc::OpenAnalysis(const CString& path)
{
    CString upper = Upper(path);
    if (ExtensionDot(path) != CString::npos) {
        // Loaded under the name as given: file names are case sensitive here.
        if (EndsWith(upper, ".GC") || EndsWith(upper, ".PID"))
            LoadAnalysisFile(m_instrument.GetPIDAnalysis(), path);
        else if (EndsWith(upper, ".ECD"))
            LoadAnalysisFile(m_instrument.GetECDAnalysis(), path);
        else
            UiServices().Show(kInvalidAnalysisName, "ERROR", IUiServices::Exclamation);
        return;
    }
    // A name without extension stands for a pair: "run1" loads "run1.ECD" and "run1.PID". Each
    // file reports its own failure, and one failing does not stop the other.
    LoadAnalysisFile(m_instrument.GetECDAnalysis(), path + ".ECD");
    LoadAnalysisFile(m_instrument.GetPIDAnalysis(), path + ".PID");
}

int CGravikDoc::SaveAnalysisFile(CChromatogram& analysis, const CString& path)
{
    // Gives 0 when the user keeps the existing file, otherwise the result of the save.
    return MayWrite(path) ? analysis.Save(path) : 0;
}

void CGravikDoc::SaveAnalysis(const CString& path)
{
    size_t dot = ExtensionDot(path);
    if (dot == CString::npos) {
        CString ecdPath = path + ".ECD";
        if (MayWrite(ecdPath) && m_instrument.GetHasECD())
            m_instrument.GetECDAnalysis().Save(ecdPath);
        SaveAnalysisFile(m_instrument.GetPIDAnalysis(), path + ".PID");
        return;
    }
    // The extension is cut off and written again in capitals: "run1.pid" is saved as "run1.PID",
    // and that is the name checked for overwriting.
    CString base(path.substr(0, dot));
    CString upper = Upper(path);
    if (EndsWith(upper, ".ECD")) {
        if (m_instrument.GetHasECD())
            SaveAnalysisFile(m_instrument.GetECDAnalysis(), base + ".ECD");
        else
            UiServices().Show("No ECD data available to save!", CString(), IUiServices::Exclamation);
    } else if (EndsWith(upper, ".PID")) {
        SaveAnalysisFile(m_instrument.GetPIDAnalysis(), base + ".PID");
    } else {
        UiServices().Show(kInvalidAnalysisName, "ERROR", IUiServices::Exclamation);
        // With the path cleared, the next Save finds it empty and goes to Save As.
        if (m_page)
            m_page->SetPagePath(CString());
    }
}

// Gives 1 when the analysis may be used and 0 when the user declines. An empty question means
// there is nothing to ask. skipAssayQuestions leaves out only the assay question; the instrument
// question is still asked.
int CGravikDoc::CheckAnalysis(CChromatogram& analysis, int skipAssayQuestions)
{
    auto agrees = [](const CString& question) {
        return UiServices().Ask(question, CString(), IUiServices::YesNo, IUiServices::Question) == IUiServices::IdYes;
    };
    CString question = m_assay.GetInstrumentQuestion(analysis);
    if (!question.empty() && !agrees(question))
        return 0;
    if (!skipAssayQuestions) {
        question = m_assay.GetAssayQuestion(analysis);
        // Nothing to settle with the assay, so the analysis is accepted without being tied again.
        if (question.empty())
            return 1;
        if (!agrees(question))
            return 0;
    }
    // Reached after a "Yes" to the assay question or when that question was skipped.
    m_assay.TieAnalysis(analysis, GetCompoundCount());
    return 1;
}
