// CGravikDoc: construction, settings, selection and the library tables.

#include "document/GravikDoc.h"

#include "document/AssayStaging.h"
#include "document/DocumentSettings.h"
#include "services/UiServices.h"

#include <algorithm>

namespace {

const char* const kDuplicateMessage = "Error! Compound already in library.";

int FindByName(const std::vector<CLibraryCompound>& list, const CString& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].GetName() == name)
            return static_cast<int>(i);
    return -1;
}

bool InList(const std::vector<CLibraryCompound>& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

int ClampColumn(int column)
{
    return std::clamp(column, 0, CGravikDoc::kColumns - 1);
}

int ClampDetector(int detector)
{
    return std::clamp(detector, 0, CGravikDoc::kDetectors - 1);
}

} // namespace

CGravikDoc::CGravikDoc(IDocumentSettings* settings)
    : m_staging(std::make_unique<CAssayStaging>())
    , m_settings(settings)
    , m_recentFiles(settings)
{
    ReadSettings();
    m_recentFiles.Load();
}

CGravikDoc::~CGravikDoc()
{
    WriteSettings();
}

void CGravikDoc::OnNewDocument()
{
    if (!m_assayName.empty() && !OpenAssay(m_assayName))
        m_assayName.clear();
}

void CGravikDoc::ReadSettings()
{
    if (!m_settings)
        return;
    m_settings->ReadString(CString(), "Assay", m_assayName);
    m_settings->ReadString(CString(), "ProgramDirectory", m_programDirectory);
    m_settings->ReadString(CString(), "AlarmPhoneNumber", m_alarmPhoneNumber);
    m_settings->ReadString(CString(), "AlarmPortName", m_alarmPortName);
    CString flag;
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
    m_settings->WriteString(CString(), "Assay", m_assayName);
    m_settings->WriteString(CString(), "AlarmPhoneNumber", m_alarmPhoneNumber);
    m_settings->WriteString(CString(), "AlarmPortName", m_alarmPortName);
    m_settings->WriteString(CString(), "DialOnAlarm", m_dialOnAlarm ? "TRUE " : "FALSE");
    m_settings->WriteString(CString(), "DialOnFault", m_dialOnFault ? "TRUE " : "FALSE");
}

// --- selection ---------------------------------------------------------------

int CGravikDoc::SetColumn(int column)
{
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
    SetDetector(selection.detector);
    SetColumn(selection.column);
}

// --- current library ---------------------------------------------------------

CLibraryCompound& CGravikDoc::GetCompound(int index)
{
    m_workingCompound.SetName(CString());
    if (InList(CurrentLibrary(), index))
        m_workingCompound = CurrentLibrary()[static_cast<size_t>(index)];
    return m_workingCompound;
}

CLibraryCompound& CGravikDoc::GetCompound(const CString& name)
{
    return GetCompound(FindCompound(name));
}

int CGravikDoc::FindCompound(const CString& name) const
{
    return FindByName(CurrentLibrary(), name);
}

int CGravikDoc::GetCompoundCount() const
{
    return static_cast<int>(CurrentLibrary().size());
}

int CGravikDoc::AddCompound(const CLibraryCompound& compound)
{
    if (FindCompound(compound.GetName()) >= 0) {
        UiServices().Show(kDuplicateMessage, CString(), IUiServices::Exclamation);
        return 0;
    }
    std::vector<CLibraryCompound>& library = CurrentLibrary();
    float rt = compound.GetRetentionTime();
    auto at = std::find_if(
        library.begin(), library.end(), [rt](const CLibraryCompound& c) { return c.GetRetentionTime() >= rt; });
    library.insert(at, compound);
    m_modified = 1;
    ++m_assayID;
    return 1;
}

int CGravikDoc::DeleteCompound(int index)
{
    std::vector<CLibraryCompound>& library = CurrentLibrary();
    if (!InList(library, index))
        return 0;
    library.erase(library.begin() + index);
    m_modified = 1;
    ++m_assayID;
    return 1;
}

int CGravikDoc::DeleteCompound(const CString& name)
{
    return DeleteCompound(FindCompound(name));
}

void CGravikDoc::UpdateCompound(int index, const CLibraryCompound& compound)
{
    std::vector<CLibraryCompound>& library = CurrentLibrary();
    if (!InList(library, index) || library[static_cast<size_t>(index)] == compound)
        return;
    // Removing first and then failing to add would lose the entry.
    int other = FindCompound(compound.GetName());
    if (other >= 0 && other != index) {
        UiServices().Show(kDuplicateMessage, CString(), IUiServices::Exclamation);
        return;
    }
    CLibraryCompound replacement = compound; // compound may be an entry of the list
    library.erase(library.begin() + index);
    AddCompound(replacement);
    m_modified = 1;
}

// --- current reference library -----------------------------------------------

CLibraryCompound& CGravikDoc::GetRefCompound(int index)
{
    m_workingCompound.SetName(CString());
    if (InList(CurrentRefLibrary(), index))
        m_workingCompound = CurrentRefLibrary()[static_cast<size_t>(index)];
    return m_workingCompound;
}

int CGravikDoc::FindRefCompound(const CString& name) const
{
    return FindByName(CurrentRefLibrary(), name);
}

int CGravikDoc::GetRefCompoundCount() const
{
    return static_cast<int>(CurrentRefLibrary().size());
}

int CGravikDoc::AddRefCompoundTo(std::vector<CLibraryCompound>& list, const CLibraryCompound& compound)
{
    if (FindByName(list, compound.GetName()) >= 0) {
        UiServices().Show(kDuplicateMessage, CString(), IUiServices::Exclamation);
        return 0;
    }
    list.push_back(compound);
    m_modified = 1;
    return 1;
}

int CGravikDoc::AddRefCompound(const CLibraryCompound& compound)
{
    return AddRefCompoundTo(CurrentRefLibrary(), compound);
}

void CGravikDoc::ClearRefLibrary()
{
    CurrentRefLibrary().clear();
    m_modified = 1;
}

void CGravikDoc::CopyLibToRefLib()
{
    Selection saved = GetSelection();
    for (int detector = 0; detector < kDetectors; ++detector) {
        for (int column = 0; column < kColumns; ++column) {
            SetDetector(detector);
            SetColumn(column);
            for (const CLibraryCompound& compound : CurrentLibrary())
                if (FindRefCompound(compound.GetName()) < 0)
                    AddRefCompound(compound);
        }
    }
    RestoreSelection(saved);
}

const std::vector<CLibraryCompound>& CGravikDoc::GetLibrary(int detector, int column) const
{
    return m_libraries[Slot(ClampDetector(detector), ClampColumn(column))];
}

const std::vector<CLibraryCompound>& CGravikDoc::GetRefLibrary(int detector, int column) const
{
    return m_refLibraries[Slot(ClampDetector(detector), ClampColumn(column))];
}

// --- methods -----------------------------------------------------------------

void CGravikDoc::SetMethod(const CMethod& method)
{
    CMethod& current = m_methods[static_cast<size_t>(m_column)];
    if (method != current) {
        current = method;
        m_modified = 1;
    }
}

void CGravikDoc::SetIntMethod(const CIntMethod& intMethod)
{
    CIntMethod& current = m_intMethods[Slot(m_detector, m_column)];
    if (intMethod != current) {
        current = intMethod;
        m_modified = 1;
    }
}

const CMethod& CGravikDoc::GetMethod(int column) const
{
    return m_methods[static_cast<size_t>(ClampColumn(column))];
}

const CIntMethod& CGravikDoc::GetIntMethod(int detector, int column) const
{
    return m_intMethods[Slot(ClampDetector(detector), ClampColumn(column))];
}

// --- assay fields and samples ------------------------------------------------

CString CGravikDoc::GetAssayFileTitle() const
{
    size_t separator = m_assayName.find_last_of("\\/");
    return separator == CString::npos ? m_assayName : CString(m_assayName.substr(separator + 1));
}

CString CGravikDoc::GetColumnName(int column) const
{
    return m_columnNames[static_cast<size_t>(ClampColumn(column))];
}

void CGravikDoc::SetColumnName(int column, const CString& name)
{
    if (column >= 0 && column < kColumns)
        m_columnNames[static_cast<size_t>(column)] = name;
}

CChromatogram& CGravikDoc::GetSample(int detector)
{
    return detector == kDetectorECD ? m_ecdSample : m_pidSample;
}

const CString& CGravikDoc::GetSampleFileName(int detector) const
{
    return detector == kDetectorECD ? m_ecdSampleFileName : m_pidSampleFileName;
}

void CGravikDoc::SetSampleFileName(int detector, const CString& path)
{
    (detector == kDetectorECD ? m_ecdSampleFileName : m_pidSampleFileName) = path;
}

int CGravikDoc::AttachSample(int detector, const CString& path)
{
    SetSampleFileName(detector, path);
    int loaded = GetSample(detector).Load(path, 1);
    m_modified = 1;
    return loaded;
}

const CString& CGravikDoc::GetStatusText(int detector) const
{
    return m_statusTexts[static_cast<size_t>(ClampDetector(detector))];
}

void CGravikDoc::SetStatusText(int detector, const CString& text)
{
    m_statusTexts[static_cast<size_t>(ClampDetector(detector))] = text;
}

const CString& CGravikDoc::GetLogFileName(int detector) const
{
    return m_logFileNames[static_cast<size_t>(ClampDetector(detector))];
}

void CGravikDoc::SetLogFileName(int detector, const CString& path)
{
    m_logFileNames[static_cast<size_t>(ClampDetector(detector))] = path;
}
