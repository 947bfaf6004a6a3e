// CGravikDoc: construction, settings, selection and the operations on the
// current library, methods and identification, which go to the assay.

#include "document/GravikDoc.h"

#include "data/Printer.h"
#include "document/AssaySender.h"
#include "document/DocumentSettings.h"
#include "document/PeakIdentifier.h"
#include "services/UiServices.h"

namespace {

const char* const kDuplicateMessage = "Error! Compound already in library.";

} // namespace

CGravikDoc::CGravikDoc(IDocumentSettings* settings)
    : m_sender(std::make_unique<CAssaySender>())
    , m_settings(settings)
    , m_recentFiles(settings)
{
    // Takes over the assay's name but does not open its file; OnNewDocument does that later.
    ReadSettings();
    m_recentFiles.Load();
}

// Settings are written while the members still exist, since they are destroyed after this body.
// The destructor has to be defined where CAssaySender is a complete type, because m_sender deletes
// one.
CGravikDoc::~CGravikDoc()
{
    WriteSettings();
}

void CGravikDoc::OnNewDocument()
{
    // An empty name skips the opening altogether. After a failed opening the name is cleared, so
    // unless another is set, WriteSettings stores an empty "Assay" and the next start does not try
    // that file again.
    if (!m_assay.GetAssayName().empty() && !OpenAssay(m_assay.GetAssayName()))
        m_assay.SetAssayName(CString());
}

void CGravikDoc::ReadSettings()
{
    if (!m_settings)
        return;
    // Seeded with the current name because ReadString leaves the value alone when the setting is
    // missing; the name then survives.
    CString assayName = m_assay.GetAssayName();
    m_settings->ReadString(CString(), "Assay", assayName);
    m_assay.SetAssayName(assayName);
    m_settings->ReadString(CString(), "ProgramDirectory", m_programDirectory);
    m_settings->ReadString(CString(), "AlarmPhoneNumber", m_alarmPhoneNumber);
    m_settings->ReadString(CString(), "AlarmPortName", m_alarmPortName);
    CString flag;
    // Only the first character counts, so "TRUE " with its trailing space reads as true, while
    // "true" or an empty string reads as false. A missing setting keeps the present flag.
    if (m_settings->ReadString(CString(), "DialOnAlarm", flag))
        m_dialOnAlarm = !flag.empty() && flag[0] == 'T';
    flag.clear();
    if (m_settings->ReadString(CString(), "DialOnFault", flag))
        m_dialOnFault = !flag.empty() && flag[0] == 'T';
}

void CGravikDoc::WriteSettings()
{
    if (!m_settings)
        return;
    // The program directory is read by ReadSettings but not written back here.
    m_settings->WriteString(CString(), "Assay", m_assay.GetAssayName());
    m_settings->WriteString(CString(), "AlarmPhoneNumber", m_alarmPhoneNumber);
    m_settings->WriteString(CString(), "AlarmPortName", m_alarmPortName);
    m_settings->WriteString(CString(), "DialOnAlarm", m_dialOnAlarm ? "TRUE " : "FALSE");
    m_settings->WriteString(CString(), "DialOnFault", m_dialOnFault ? "TRUE " : "FALSE");
}

// --- selection ---------------------------------------------------------------

int CGravikDoc::SetColumn(int column)
{
    // The previous column is returned even when the new one is refused, so a caller can always
    // pass the result back to undo its change.
    int previous = m_column;
    if (column >= 0 && column < kColumns)
        m_column = column;
    return previous;
}

int CGravikDoc::SetDetector(int detector)
{
    int previous = m_detector;
    if (detector >= 0 && detector < kDetectors)
        m_detector = detector;
    return previous;
}

void CGravikDoc::RestoreSelection(const Selection& selection)
{
    // Each setter checks its own range: detector 5 with column 1 keeps the present detector and
    // still selects column 1.
    SetDetector(selection.detector);
    SetColumn(selection.column);
}

// --- current library ---------------------------------------------------------

void CGravikDoc::ShowDuplicate()
{
    UiServices().Show(kDuplicateMessage, CString(), IUiServices::Exclamation);
}

CLibraryCompound& CGravikDoc::GetCompound(int index)
{
    // Only the name is cleared, so for an index outside the list the other fields keep what the
    // last lookup left; callers should test the name. GetRefCompound fills the same object, so a
    // returned reference changes with the next call of either method. Copy the compound to keep
    // it.
    m_workingCompound.SetName(CString());
    const CAssay::Library& library = CurrentLibrary();
    if (index >= 0 && static_cast<size_t>(index) < library.size())
        m_workingCompound = library[static_cast<size_t>(index)];
    return m_workingCompound;
}

CLibraryCompound& CGravikDoc::GetCompound(const CString& name)
{
    // An unknown name gives index -1, which the bounds check turns into a working compound without
    // a name.
    return GetCompound(FindCompound(name));
}

int CGravikDoc::FindCompound(const CString& name) const
{
    return m_assay.FindCompound(m_detector, m_column, name);
}

int CGravikDoc::GetCompoundCount() const
{
    return static_cast<int>(CurrentLibrary().size());
}

int CGravikDoc::AddCompound(const CLibraryCompound& compound)
{
    // The assay does the duplicate check and the insertion; a 0 from it is the refusal that the
    // user is told about here.
    if (m_assay.AddCompound(m_detector, m_column, compound))
        return 1;
    ShowDuplicate();
    return 0;
}

int CGravikDoc::DeleteCompound(int index)
{
    return m_assay.DeleteCompound(m_detector, m_column, index);
}

int CGravikDoc::DeleteCompound(const CString& name)
{
    // Find and delete both use the current detector and column, so the index refers to the right
    // library. An unknown name passes on -1, which removes nothing and gives 0.
    return DeleteCompound(FindCompound(name));
}

void CGravikDoc::UpdateCompound(int index, const CLibraryCompound& compound)
{
    // Only a result of 0 brings up the message. The caller gets no return value, so it cannot tell
    // a refusal from a stored change here.
    if (m_assay.UpdateCompound(m_detector, m_column, index, compound) == 0)
        ShowDuplicate();
}

// --- current reference library -----------------------------------------------

CLibraryCompound& CGravikDoc::GetRefCompound(int index)
{
    m_workingCompound.SetName(CString());
    // Same steps as GetCompound, but on the reference library of the current selection.
    const CAssay::Library& reference = m_assay.GetRefLibrary(m_detector, m_column);
    if (index >= 0 && static_cast<size_t>(index) < reference.size())
        m_workingCompound = reference[static_cast<size_t>(index)];
    return m_workingCompound;
}

int CGravikDoc::FindRefCompound(const CString& name) const
{
    return m_assay.FindRefCompound(m_detector, m_column, name);
}

int CGravikDoc::GetRefCompoundCount() const
{
    return static_cast<int>(m_assay.GetRefLibrary(m_detector, m_column).size());
}

int CGravikDoc::AddRefCompound(const CLibraryCompound& compound)
{
    if (m_assay.AddRefCompound(m_detector, m_column, compound))
        return 1;
    ShowDuplicate();
    return 0;
}

void CGravikDoc::ClearRefLibrary()
{
    m_assay.ClearRefLibrary(m_detector, m_column);
}

void CGravikDoc::CopyLibToRefLib()
{
    m_assay.CopyLibToRefLib();
}

const std::vector<CLibraryCompound>& CGravikDoc::GetLibrary(int detector, int column) const
{
    return m_assay.GetLibrary(detector, column);
}

const std::vector<CLibraryCompound>& CGravikDoc::GetRefLibrary(int detector, int column) const
{
    return m_assay.GetRefLibrary(detector, column);
}

// --- methods -----------------------------------------------------------------

void CGravikDoc::SetMethod(const CMethod& method)
{
    m_assay.SetMethod(m_column, method);
}

void CGravikDoc::SetIntMethod(const CIntMethod& intMethod)
{
    // An integration method belongs to a detector and a column, whereas SetMethod needs the column
    // alone because both detectors share that method.
    m_assay.SetIntMethod(m_detector, m_column, intMethod);
}

const CMethod& CGravikDoc::GetMethod(int column) const
{
    return m_assay.GetMethod(column);
}

const CIntMethod& CGravikDoc::GetIntMethod(int detector, int column) const
{
    return m_assay.GetIntMethod(detector, column);
}

// --- identification ----------------------------------------------------------

void CGravikDoc::Identify(CChromatogram& chromatogram)
{
    // The identifier is built for this one call from the library of the current selection. The
    // chromatogram's own detector is not consulted here, so the caller must select the matching
    // detector and column first.
    CPeakIdentifier(CurrentLibrary()).Identify(chromatogram);
}

void CGravikDoc::IdentifyClosest(CChromatogram& chromatogram)
{
    CPeakIdentifier(CurrentLibrary()).IdentifyClosest(chromatogram);
}

void CGravikDoc::IdentifyLargest(CChromatogram& chromatogram)
{
    CPeakIdentifier(CurrentLibrary()).IdentifyLargest(chromatogram);
}

float CGravikDoc::GetPeakConcentration(const CChromatogram& chromatogram, int position, float area) const
{
    // position counts within the current library, so it loses its meaning when the selection
    // changes or the library is re-sorted.
    return CPeakIdentifier(CurrentLibrary()).GetPeakConcentration(chromatogram, position, area);
}

// --- assay report ------------------------------------------------------------

void CGravikDoc::PrintAssayReport(CPrinter& printer, const std::function<void()>& pump)
{
    if (!printer.IsPrinting())
        return;
    // Created after the printing check, so a call that prints nothing never shows the program as
    // busy; it lasts until the report is done, calls to pump included.
    BusyScope busy;
    m_assay.PrintAssayReport(printer, pump);
}
