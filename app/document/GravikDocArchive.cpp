// CGravikDoc: the assay record and assay files.

#include "document/GravikDoc.h"

#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"
#include "data/QuelArchive.h"
#include "services/UiServices.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

const char* const kDetectorWords[CGravikDoc::kDetectors] = { "ECD", "PID" };
const char* const kColumnLetters[CGravikDoc::kColumns] = { "A", "B", "C" };

// The per-detector-and-column block names, by slot (detector-major).
struct BlockNames
{
    CString integrationMethod[CGravikDoc::kDetectors * CGravikDoc::kColumns];
    CString library[CGravikDoc::kDetectors * CGravikDoc::kColumns];
    CString refLibrary[CGravikDoc::kDetectors * CGravikDoc::kColumns];
    CString method[CGravikDoc::kColumns];
};

const BlockNames& Names()
{
    static const BlockNames names = [] {
        BlockNames n;
        for (int det = 0; det < CGravikDoc::kDetectors; ++det) {
            for (int col = 0; col < CGravikDoc::kColumns; ++col) {
                int slot = det * CGravikDoc::kColumns + col;
                CString suffix = QuelFormat("%s %s", kDetectorWords[det], kColumnLetters[col]);
                n.integrationMethod[slot] = "Integration Method - " + suffix;
                n.library[slot] = "Library - " + suffix;
                n.refLibrary[slot] = "RefLibrary - " + suffix;
            }
        }
        for (int col = 0; col < CGravikDoc::kColumns; ++col)
            n.method[col] = CString("Method ") + kColumnLetters[col];
        return n;
    }();
    return names;
}

// A reader that keeps answering "no block name here" is given up after this
// many answers in a row.
constexpr int kMaxEmptyBlockNames = 64;

// path with the extension of its file name replaced by ".APP".
CString AssayFilePath(const CString& path)
{
    size_t separator = path.find_last_of("\\/");
    size_t dot = path.rfind('.');
    CString base = path;
    if (dot != CString::npos && (separator == CString::npos || dot > separator))
        base = CString(path.substr(0, dot));
    return base + ".APP";
}

// Sample files named by older assay files. Anything but a regular file (a
// device, a pipe) is not opened, so that a file cannot make the program wait
// on it; a missing file is left to the loader, which reports it.
bool MayLoadNamedFile(const CString& path)
{
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path.c_str(), ec);
    if (ec || !std::filesystem::exists(status))
        return true;
    return std::filesystem::is_regular_file(status);
}

// True when the record holds at least one block of an assay; an empty file,
// random bytes or another kind of record hold none. Leaves the file at its
// start.
bool HoldsAssayBlock(CArchiveFile& file)
{
    static const std::vector<CString> known = [] {
        std::vector<CString> k = { "Assay Notes", "Assay Info", "Instrument Info", "Sample Chromatograms (Embedded)",
            "Sample Chromatograms" };
        const BlockNames& n = Names();
        for (const CString& name : n.method)
            k.push_back(name);
        for (int slot = 0; slot < CGravikDoc::kDetectors * CGravikDoc::kColumns; ++slot) {
            k.push_back(n.integrationMethod[slot]);
            k.push_back(n.library[slot]);
            k.push_back(n.refLibrary[slot]);
        }
        return k;
    }();
    bool found = false;
    int emptyAnswers = 0;
    for (;;) {
        CString name;
        int result = file.ReadBlockName(&name);
        if (result == 0 && ++emptyAnswers < kMaxEmptyBlockNames)
            continue;
        if (std::find(known.begin(), known.end(), name) != known.end()) {
            found = true;
            break;
        }
        emptyAnswers = 0;
        if (result == -1 || result == 0)
            break;
    }
    file.Seek(0, 0);
    return found;
}

} // namespace

void CGravikDoc::ArchiveOut(CQuelArchive& ar)
{
    Selection saved = GetSelection();
    m_detector = kDetectorECD;
    m_column = 0;

    ar.WriteBlockName("Assay Notes");
    ar << "Notes" << m_notes << "\r\n";

    ar.WriteBlockName("Assay Info");
    ar << "AssayName" << m_assayName << "\r\n";
    ar << "AssayID" << m_assayID << "\r\n";
    ar << "WizardWindow" << m_wizardWindow << "\r\n";
    ar << "RefLibWindow" << m_refLibWindow << "\r\n";

    if (!m_serialNumber.empty()) {
        ar.WriteBlockName("Instrument Info");
        ar << "Serial Number" << m_serialNumber << "\r\n";
    }

    int firstDetector = m_ecdSupport ? kDetectorECD : kDetectorPID;
    for (int detector = firstDetector; detector < kDetectors; ++detector) {
        for (int column = 0; column < kColumns; ++column) {
            ar.WriteBlockName(Names().integrationMethod[Slot(detector, column)]);
            m_intMethods[Slot(detector, column)].ArchiveOut(ar);
        }
    }

    for (int column = 0; column < kColumns; ++column) {
        ar.WriteBlockName(Names().method[column]);
        m_methods[static_cast<size_t>(column)].ArchiveOut(ar);
    }

    for (int detector = firstDetector; detector < kDetectors; ++detector) {
        for (int column = 0; column < kColumns; ++column) {
            const std::vector<CLibraryCompound>& library = m_libraries[Slot(detector, column)];
            ar.WriteBlockName(Names().library[Slot(detector, column)]);
            ar << "ColumnName" << m_columnNames[static_cast<size_t>(column)] << "\r\n";
            ar << "CompoundCount" << static_cast<int>(library.size()) << "\r\n";
            for (const CLibraryCompound& compound : library)
                compound.ArchiveOut(ar);

            const std::vector<CLibraryCompound>& reference = m_refLibraries[Slot(detector, column)];
            ar.WriteBlockName(Names().refLibrary[Slot(detector, column)]);
            ar << "CompoundCount" << static_cast<int>(reference.size()) << "\r\n";
            for (const CLibraryCompound& compound : reference)
                compound.ArchiveOut(ar);
        }
    }

    ar.WriteBlockName("Sample Chromatograms (Embedded)");
    m_ecdSample.Save(ar);
    m_pidSample.Save(ar);

    RestoreSelection(saved);
    m_modified = 0;
}

int CGravikDoc::ArchiveIn(CQuelArchive& ar)
{
    m_ecdSupport = 0;
    m_refLibWindow = 20.0f;
    m_wizardWindow = 1.0f;
    m_serialNumber.clear();
    Selection saved = GetSelection();
    m_detector = kDetectorPID;
    m_column = 0;

    int emptyAnswers = 0;
    for (;;) {
        CString name;
        int result = ar.ReadBlockName(&name);
        if (result == 0) {
            if (++emptyAnswers >= kMaxEmptyBlockNames)
                break;
            continue;
        }
        emptyAnswers = 0;
        ReadBlock(ar, name);
        if (result == -1)
            break;
    }

    if (!m_ecdSupport) {
        for (int column = 0; column < kColumns; ++column) {
            m_libraries[Slot(kDetectorECD, column)].clear();
            m_refLibraries[Slot(kDetectorECD, column)].clear();
            m_methods[static_cast<size_t>(column)].SetECDState(0);
        }
    }
    m_modified = 0;
    RestoreSelection(saved);
    return 1;
}

void CGravikDoc::ReadBlock(CQuelArchive& ar, const CString& name)
{
    CString label;
    if (name == "Assay Notes") {
        ar >> label >> m_notes >> "\r\n";
        return;
    }
    if (name == "Sample Chromatograms (Embedded)") {
        m_ecdSample.Load(ar, 1);
        m_pidSample.Load(ar, 1);
        return;
    }
    if (name == "Sample Chromatograms") {
        ReadOlderSampleBlock(ar);
        return;
    }
    if (name == "Assay Info") {
        ar >> label >> m_assayName >> "\r\n";
        ar >> label >> m_assayID >> "\r\n";
        ar >> label >> m_wizardWindow >> "\r\n";
        ar >> label >> m_refLibWindow >> "\r\n";
        return;
    }
    if (name == "Instrument Info") {
        ar >> label >> m_serialNumber >> "\r\n";
        return;
    }
    for (int column = 0; column < kColumns; ++column) {
        if (name == Names().method[column]) {
            m_methods[static_cast<size_t>(column)].ArchiveIn(ar);
            return;
        }
    }
    for (int detector = 0; detector < kDetectors; ++detector) {
        for (int column = 0; column < kColumns; ++column) {
            if (name == Names().library[Slot(detector, column)]) {
                if (detector == kDetectorECD)
                    m_ecdSupport = 1;
                m_detector = detector;
                m_column = column;
                CurrentLibrary().clear();
                int count = 0;
                ar >> label >> m_columnNames[static_cast<size_t>(column)] >> "\r\n";
                ar >> label >> count >> "\r\n";
                // The count is not trusted: reading stops where no line is left.
                CLibraryCompound compound;
                for (int i = 0; i < count && compound.ArchiveIn(ar); ++i)
                    AddCompound(compound);
                return;
            }
            if (name == Names().refLibrary[Slot(detector, column)]) {
                if (detector == kDetectorECD)
                    m_ecdSupport = 1;
                std::vector<CLibraryCompound>& reference = m_refLibraries[Slot(detector, column)];
                reference.clear();
                int count = 0;
                ar >> label >> count >> "\r\n";
                CLibraryCompound compound;
                for (int i = 0; i < count && compound.ArchiveIn(ar); ++i)
                    AddRefCompoundTo(reference, compound);
                return;
            }
            if (name == Names().integrationMethod[Slot(detector, column)]) {
                if (detector == kDetectorECD)
                    m_ecdSupport = 1;
                m_intMethods[Slot(detector, column)].ArchiveIn(ar);
                return;
            }
        }
    }
}

void CGravikDoc::ReadOlderSampleBlock(CQuelArchive& ar)
{
    // Older files named analysis files instead of embedding them: one line
    // per detector, the ECD one only when ECD blocks came before.
    CString label;
    m_pidSample.RemoveAll();
    m_ecdSample.RemoveAll();
    if (m_ecdSupport) {
        ar >> label >> m_ecdSampleFileName >> "\r\n";
        if (!m_ecdSampleFileName.empty() && MayLoadNamedFile(m_ecdSampleFileName))
            m_ecdSample.Load(m_ecdSampleFileName, 1);
    }
    ar >> label >> m_pidSampleFileName >> "\r\n";
    if (!m_pidSampleFileName.empty() && MayLoadNamedFile(m_pidSampleFileName))
        m_pidSample.Load(m_pidSampleFileName, 1);
}

int CGravikDoc::SaveAssay(const CString& path)
{
    CString target = AssayFilePath(path);
    CArchiveFile file;
    bool stored = file.Open(target.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite);
    if (stored) {
        CString previousName = m_assayName;
        int wasModified = m_modified;
        m_assayName = target;
        ArchiveOut(file);
        // The file is replaced only now; when that fails the old one is kept.
        stored = file.Close();
        if (!stored) {
            m_assayName = previousName;
            m_modified = wasModified;
        }
    }
    if (!stored) {
        UiServices().Show("Could not save Assay file!", CString(), IUiServices::Exclamation);
        if (m_page)
            m_page->SetPagePath(CString());
        return 0;
    }
    return 1;
}

int CGravikDoc::OpenAssay(const CString& path)
{
    BusyScope busy;
    CArchiveFile file;
    // Only a regular file that holds an assay block is read: anything else
    // (a directory, an empty or foreign file) would give a default assay.
    const bool opened = file.Open(path.c_str(), CArchiveFile::modeRead) != 0;
    if (!opened || !HoldsAssayBlock(file)) {
        UiServices().ShowWithDetail(QuelFormat("Could not open file \"%s\"!", path.c_str()),
            opened ? CString("no assay block found in it") : CString(QuelFileErrorText(file.GetError())), CString(),
            IUiServices::Exclamation);
        return 0;
    }
    m_assayName = path;
    m_assayID = 0;
    ArchiveIn(file);
    file.Close();
    return 1;
}
