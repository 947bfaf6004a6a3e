// CAssay: the libraries, methods and fields of an assay.

#include "document/Assay.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Compares names in place: a lookup copies nothing.
int FindByName(const CAssay::Library& list, std::string_view name)
{
    // A linear search in which the first match wins; -1 stands for no match.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].NameView() == name)
            return static_cast<int>(i);
    return -1;
}

bool InList(const CAssay::Library& list, int index)
{
    // The sign is tested first, since a negative index cast to size_t would become a huge one.
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

} // namespace

int CAssay::ClampDetector(int detector)
{
    // An index out of range is moved to the nearest valid one, not refused: -1 gives 0.
    return std::clamp(detector, 0, kDetectors - 1);
}

int CAssay::ClampColumn(int column)
{
    return std::clamp(column, 0, kColumns - 1);
}

// --- libraries -----------------------------------------------------------------

const CAssay::Library& CAssay::GetLibrary(int detector, int column) const
{
    return m_libraries[Slot(detector, column)];
}

const CAssay::Library& CAssay::GetRefLibrary(int detector, int column) const
{
    return m_refLibraries[Slot(detector, column)];
}

int CAssay::FindCompound(int detector, int column, const CString& name) const
{
    return FindByName(GetLibrary(detector, column), name);
}

int CAssay::FindRefCompound(int detector, int column, const CString& name) const
{
    return FindByName(GetRefLibrary(detector, column), name);
}

int CAssay::AddCompound(int detector, int column, const CLibraryCompound& compound)
{
    Library& library = m_libraries[Slot(detector, column)];
    // A name may stand only once in a library; a duplicate returns 0 and changes nothing.
    if (FindByName(library, compound.NameView()) >= 0)
        return 0;
    // Keeps the library ascending by retention time. With entries at 62, 118 and 204, a new one at
    // 118 goes in before the old 118, and one at 300 goes to the end.
    float rt = compound.GetRetentionTime();
    auto at = std::find_if(
        library.begin(), library.end(), [rt](const CLibraryCompound& c) { return c.GetRetentionTime() >= rt; });
    library.insert(at, compound);
    m_modified = 1;
    // GetAssayQuestion compares this ID with the one stored in an analysis, so a library change
    // makes analyses tied earlier raise the question.
    ++m_assayID;
    return 1;
}

int CAssay::DeleteCompound(int detector, int column, int index)
{
    Library& library = m_libraries[Slot(detector, column)];
    if (!InList(library, index))
        return 0;
    library.erase(library.begin() + index);
    m_modified = 1;
    ++m_assayID;
    return 1;
}

// Returns -1 for an index out of range, 0 when another entry has the new name and 1 otherwise. The
// entry is taken out and added again so that it lands at the place of its new retention time; its
// index may change.
int CAssay::UpdateCompound(int detector, int column, int index, const CLibraryCompound& compound)
{
    Library& library = m_libraries[Slot(detector, column)];
    if (!InList(library, index))
        return -1;
    // An equal entry counts as success and leaves the modified flag and the assay ID alone.
    if (library[static_cast<size_t>(index)] == compound)
        return 1;
    // Removing first and then failing to add would lose the entry.
    int other = FindByName(library, compound.NameView());
    if (other >= 0 && other != index)
        return 0;
    CLibraryCompound replacement = compound; // compound may be an entry of the list
    library.erase(library.begin() + index);
    // The name was checked above, so AddCompound does not refuse it as a duplicate; it also raises
    // the assay ID.
    AddCompound(detector, column, replacement);
    m_modified = 1;
    return 1;
}

int CAssay::AddRefCompound(int detector, int column, const CLibraryCompound& compound)
{
    Library& list = m_refLibraries[Slot(detector, column)];
    if (FindByName(list, compound.NameView()) >= 0)
        return 0;
    // Reference lists keep the order of adding, not that of retention time, and a change to them
    // leaves m_assayID as it is.
    list.push_back(compound);
    m_modified = 1;
    return 1;
}

int CAssay::AddReadCompound(int detector, int column, const CLibraryCompound& compound, ReadIndex& index)
{
    Library& library = m_libraries[Slot(detector, column)];
    // The set of names replaces the search through the library. Duplicates are judged by it alone,
    // so one index must serve all the entries read into one library.
    if (!index.names.emplace(compound.NameView()).second)
        return 0;
    // As AddCompound: before the first entry with a retention time not less
    // than this one. None has one when this is above every time read so far
    // (or not a number), which is the usual case of a stored, sorted library.
    const float rt = compound.GetRetentionTime();
    // Times of 62, 118 and 204 are appended one after the other; a following 100 is not above the
    // latest, 204, so it is searched for and goes in before 118.
    if (std::isnan(rt) || std::isnan(index.latest) || rt > index.latest) {
        library.push_back(compound);
    } else {
        auto at = std::find_if(
            library.begin(), library.end(), [rt](const CLibraryCompound& c) { return c.GetRetentionTime() >= rt; });
        library.insert(at, compound);
    }
    // Without the isnan test a NaN in latest would stay there, since comparing with NaN gives
    // false.
    if (!std::isnan(rt) && (std::isnan(index.latest) || rt > index.latest))
        index.latest = rt;
    m_modified = 1;
    ++m_assayID;
    return 1;
}

int CAssay::AddReadRefCompound(int detector, int column, const CLibraryCompound& compound, ReadIndex& index)
{
    if (!index.names.emplace(compound.NameView()).second)
        return 0;
    m_refLibraries[Slot(detector, column)].push_back(compound);
    m_modified = 1;
    return 1;
}

void CAssay::ClearRefLibrary(int detector, int column)
{
    m_refLibraries[Slot(detector, column)].clear();
    m_modified = 1;
}

// Merges instead of replacing: a name already in the reference list keeps its reference entry, so
// a second call in a row adds nothing.
void CAssay::CopyLibToRefLib()
{
    for (int detector = 0; detector < kDetectors; ++detector)
        for (int column = 0; column < kColumns; ++column)
            for (const CLibraryCompound& compound : GetLibrary(detector, column))
                if (FindByName(GetRefLibrary(detector, column), compound.NameView()) < 0)
                    AddRefCompound(detector, column, compound);
}

int CAssay::GetLargestLibrarySize() const
{
    size_t largest = 0;
    for (const Library& library : m_libraries)
        largest = std::max(largest, library.size());
    return static_cast<int>(largest);
}

// --- methods -------------------------------------------------------------------

const CMethod& CAssay::GetMethod(int column) const
{
    return m_methods[static_cast<size_t>(ClampColumn(column))];
}

const CIntMethod& CAssay::GetIntMethod(int detector, int column) const
{
    return m_intMethods[Slot(detector, column)];
}

void CAssay::SetMethod(int column, const CMethod& method)
{
    CMethod& current = m_methods[static_cast<size_t>(ClampColumn(column))];
    // Setting an equal method does not mark the assay as modified.
    if (method != current) {
        current = method;
        m_modified = 1;
    }
}

void CAssay::SetIntMethod(int detector, int column, const CIntMethod& intMethod)
{
    CIntMethod& current = m_intMethods[Slot(detector, column)];
    if (intMethod != current) {
        current = intMethod;
        m_modified = 1;
    }
}

// --- fields and samples -----------------------------------------------------------

CString CAssay::GetAssayFileTitle() const
{
    // Either kind of slash ends the directory part: "data\a.txt" and "data/a.txt" both give
    // "a.txt".
    size_t separator = m_assayName.find_last_of("\\/");
    return separator == CString::npos ? m_assayName : CString(m_assayName.substr(separator + 1));
}

CString CAssay::GetColumnName(int column) const
{
    return m_columnNames[static_cast<size_t>(ClampColumn(column))];
}

void CAssay::SetColumnName(int column, const CString& name)
{
    // GetColumnName clamps, but here a column out of range is ignored, so that it can't overwrite
    // another column's name.
    if (column >= 0 && column < kColumns)
        m_columnNames[static_cast<size_t>(column)] = name;
}

CChromatogram& CAssay::GetSample(int detector)
{
    return detector == kDetectorECD ? m_ecdSample : m_pidSample;
}

const CString& CAssay::GetSampleFileName(int detector) const
{
    return detector == kDetectorECD ? m_ecdSampleFileName : m_pidSampleFileName;
}

void CAssay::SetSampleFileName(int detector, const CString& path)
{
    (detector == kDetectorECD ? m_ecdSampleFileName : m_pidSampleFileName) = path;
}

int CAssay::AttachSample(int detector, const CString& path)
{
    // The path is kept and the assay marked as modified even when loading fails; the caller gets
    // the result of Load.
    SetSampleFileName(detector, path);
    int loaded = GetSample(detector).Load(path, 1);
    m_modified = 1;
    return loaded;
}

CString CAssay::GetInstrumentQuestion(const CChromatogram& analysis) const
{
    // A serial number missing on either side can't be compared and raises no question; an empty
    // result means there is nothing to ask.
    if (m_serialNumber.empty() || analysis.GetInstrument().empty() || analysis.GetInstrument() == m_serialNumber)
        return CString();
    return "This Assay was not intended to be used with the Instrument used to acquire these results. Continuing may "
           "cause compounds to be improperly identified! Do you wish to continue?";
}

CString CAssay::GetAssayQuestion(const CChromatogram& analysis) const
{
    if (analysis.GetAssayName().empty())
        return "No Assay was used with this analysis! Calibration information may not be correct - Do you still wish "
               "to continue?";
    // Only the first mismatch is reported. The ID is compared last, because it tells versions
    // apart only between assays of the same title.
    if (analysis.GetAssayName() != GetAssayFileTitle())
        return "Analysis used a different Assay! Use this Assay anyway?";
    if (analysis.GetAssayID() != m_assayID)
        return "Analysis used a different version of Assay! Use this Assay anyway?";
    return CString();
}

void CAssay::TieAnalysis(CChromatogram& analysis, int positions) const
{
    // Records the title and ID that GetAssayQuestion compares, so a titled assay raises no
    // question for this analysis until either one changes.
    CString title = GetAssayFileTitle();
    analysis.SetAssayName(title);
    analysis.SetAssayID(m_assayID);
    // A count above the factor table is cut to its size; zero or less sets no factor.
    positions = std::min(positions, CChromatogram::kKFactorCount);
    for (int i = 0; i < positions; ++i)
        analysis.SetKFactor(i, 1.0f);
}

void CAssay::SetQcLimits(const CQcLimits& limits)
{
    if (limits != m_qcLimits) {
        m_qcLimits = limits;
        m_modified = 1;
    }
}

// Empties the assay's contents and name, while m_modified, m_assayID, m_serialNumber and
// m_columnNames keep their values.
void CAssay::Renew(int ecdSupport)
{
    m_ecdSample = CChromatogram();
    m_pidSample = CChromatogram();
    m_ecdSampleFileName.clear();
    m_pidSampleFileName.clear();
    for (CMethod& method : m_methods)
        method = CMethod();
    for (CIntMethod& intMethod : m_intMethods)
        intMethod = CIntMethod();
    for (Library& library : m_libraries)
        library.clear();
    for (Library& reference : m_refLibraries)
        reference.clear();
    m_qcLimits = CQcLimits();
    m_ecdSupport = ecdSupport;
    m_assayName.clear();
}
