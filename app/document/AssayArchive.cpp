// CAssay: the assay record.

#include "document/Assay.h"

#include "quelio/ArchiveFile.h"

#include <vector>

#include <algorithm>

#include "quelio/QuelArchive.h"

#include <filesystem>
#include <system_error>

namespace {

const char* const kDetectorWords[CAssay::kDetectors] = { "ECD", "PID" };
const char* const kColumnLetters[CAssay::kColumns] = { "A", "B", "C" };

// The per-detector-and-column block names, by slot (detector-major).
struct BlockNames
{
    CString integrationMethod[CAssay::kDetectors * CAssay::kColumns];
    CString library[CAssay::kDetectors * CAssay::kColumns];
    CString refLibrary[CAssay::kDetectors * CAssay::kColumns];
    CString method[CAssay::kColumns];
};

const BlockNames& Names()
{
    // Built once, on the first call. Writer and reader both take their block names from here, so
    // changing a string changes what is saved and also stops files saved earlier from being
    // recognised.
    static const BlockNames names = [] {
        BlockNames n;
        for (int det = 0; det < CAssay::kDetectors; ++det) {
            for (int col = 0; col < CAssay::kColumns; ++col) {
                // Has to give the same number as CAssay::Slot, with which the members index these
                // arrays: PID B is 1 * 3 + 1 = 4, named "Library - PID B".
                int slot = det * CAssay::kColumns + col;
                CString suffix = QuelFormat("%s %s", kDetectorWords[det], kColumnLetters[col]);
                n.integrationMethod[slot] = "Integration Method - " + suffix;
                n.library[slot] = "Library - " + suffix;
                n.refLibrary[slot] = "RefLibrary - " + suffix;
            }
        }
        for (int col = 0; col < CAssay::kColumns; ++col)
            n.method[col] = CString("Method ") + kColumnLetters[col];
        return n;
    }();
    return names;
}

// A reader that keeps answering "no block name here" is given up after this
// many answers in a row.
constexpr int kMaxEmptyBlockNames = 64;

// Sample files named by older assay files. Anything but a regular file (a
// device, a pipe) is not opened, so that a file cannot make the program wait
// on it; a missing file is left to the loader, which reports it.
bool MayLoadNamedFile(const CString& path)
{
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path.c_str(), ec);
    // A path whose status cannot be read counts as missing, so it too goes on to the loader.
    if (ec || !std::filesystem::exists(status))
        return true;
    return std::filesystem::is_regular_file(status);
}

// Reads up to count compound lines and hands each to add; a compound add
// refuses is reported to onDuplicate. The count is not trusted: reading stops
// where no compound line is left. Returns the compounds refused.
template<class Add> int ReadCompounds(CQuelArchive& ar, int count, const std::function<void()>& onDuplicate, Add add)
{
    CLibraryCompound compound;
    int dropped = 0;
    // The count is only an upper limit and is tested first, so zero or a negative count reads no
    // line. A refused compound has already been read from the record, so the loop simply goes on
    // with the next line.
    for (int i = 0; i < count && compound.ArchiveIn(ar); ++i) {
        if (add(compound))
            continue;
        ++dropped;
        if (onDuplicate)
            onDuplicate();
    }
    return dropped;
}

} // namespace

// The reader identifies blocks by name but the fields inside a block by position, so the order of
// the lines within each block must stay in step with ReadBlock.
void CAssay::ArchiveOut(CQuelArchive& ar)
{
    ar.WriteBlockName("Assay Notes");
    ar << "Notes" << m_notes << "\r\n";

    ar.WriteBlockName("Assay Info");
    ar << "AssayName" << m_assayName << "\r\n";
    ar << "AssayID" << m_assayID << "\r\n";
    ar << "WizardWindow" << m_wizardWindow << "\r\n";
    ar << "RefLibWindow" << m_refLibWindow << "\r\n";

    // ArchiveIn clears the serial number before reading, so leaving the block out brings it back
    // as empty.
    if (!m_serialNumber.empty()) {
        ar.WriteBlockName("Instrument Info");
        ar << "Serial Number" << m_serialNumber << "\r\n";
    }

    // ECD support has no field of its own in the record. With it off the loops start at detector 1
    // and write no ECD block, and that absence is what ArchiveIn takes as "no ECD".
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
            // The name belongs to the column, yet it is repeated in the library block of each
            // detector written. On reading, the later block wins, which is the PID one in a record
            // written here.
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

    // Only an assay with limits has the block, so that one without saves
    // exactly as before; older readers skip it as an unknown block.
    if (m_qcLimits.IsSet())
        m_qcLimits.ArchiveOut(ar);

    // Both samples are saved even without ECD support, because the reader loads two in this order
    // unconditionally.
    ar.WriteBlockName("Sample Chromatograms (Embedded)");
    m_ecdSample.Save(ar);
    m_pidSample.Save(ar);

    m_modified = 0;
}

int CAssay::ArchiveIn(CQuelArchive& ar, const std::function<void()>& onDuplicate)
{
    // Reading goes over the current assay, so these values are reset for records that lack their
    // blocks. Notes, name, ID, methods and PID libraries are not reset: without a block of their
    // own they keep what they held.
    m_ecdSupport = 0;
    m_refLibWindow = 20.0f;
    m_wizardWindow = 1.0f;
    m_serialNumber.clear();
    m_qcLimits = CQcLimits();
    int duplicates = 0;

    int emptyAnswers = 0;
    for (;;) {
        CString name;
        int result = ar.ReadBlockName(&name);
        if (result == 0) {
            // Only an unbroken run counts, since a named block sets the counter back to 0: after
            // 63 empty answers the loop still tries again, the 64th ends it.
            if (++emptyAnswers >= kMaxEmptyBlockNames)
                break;
            continue;
        }
        emptyAnswers = 0;
        // Runs before the test for -1, so that a block whose name arrives together with that last
        // result is still read.
        duplicates += ReadBlock(ar, name, onDuplicate);
        if (result == -1)
            break;
    }

    // Can only be decided after the last block, when no ECD block has set the flag. Without this
    // step the ECD libraries of the assay held before would survive, and the methods just read
    // could keep their own ECD state.
    if (!m_ecdSupport) {
        for (int column = 0; column < kColumns; ++column) {
            m_libraries[Slot(kDetectorECD, column)].clear();
            m_refLibraries[Slot(kDetectorECD, column)].clear();
            m_methods[static_cast<size_t>(column)].SetECDState(0);
        }
    }
    m_modified = 0;
    return duplicates;
}

int CAssay::ReadBlock(CQuelArchive& ar, const CString& name, const std::function<void()>& onDuplicate)
{
    CString label;
    if (name == "Assay Notes") {
        // The label is read only to step over it and is not compared with anything.
        ar >> label >> m_notes >> "\r\n";
        return 0;
    }
    if (name == "Sample Chromatograms (Embedded)") {
        m_ecdSample.Load(ar, 1);
        m_pidSample.Load(ar, 1);
        return 0;
    }
    if (name == "Sample Chromatograms") {
        ReadOlderSampleBlock(ar);
        return 0;
    }
    if (name == "Assay Info") {
        ar >> label >> m_assayName >> "\r\n";
        ar >> label >> m_assayID >> "\r\n";
        ar >> label >> m_wizardWindow >> "\r\n";
        ar >> label >> m_refLibWindow >> "\r\n";
        return 0;
    }
    if (name == "Instrument Info") {
        ar >> label >> m_serialNumber >> "\r\n";
        return 0;
    }
    if (name == CQcLimits::kBlockName) {
        m_qcLimits.ArchiveIn(ar);
        return 0;
    }
    for (int column = 0; column < kColumns; ++column) {
        if (name == Names().method[column]) {
            m_methods[static_cast<size_t>(column)].ArchiveIn(ar);
            return 0;
        }
    }
    for (int detector = 0; detector < kDetectors; ++detector) {
        for (int column = 0; column < kColumns; ++column) {
            if (name == Names().library[Slot(detector, column)]) {
                // The mere presence of an ECD block switches support on, even with a compound
                // count of 0. It is set during the reading because ReadOlderSampleBlock depends on
                // it.
                if (detector == kDetectorECD)
                    m_ecdSupport = 1;
                // The index below starts without names, so entries left in the library would
                // escape its duplicate check. Clearing also means that a repeated block replaces
                // the earlier one instead of adding to it.
                m_libraries[Slot(detector, column)].clear();
                int count = 0;
                ar >> label >> m_columnNames[static_cast<size_t>(column)] >> "\r\n";
                ar >> label >> count >> "\r\n";
                ReadIndex index;
                return ReadCompounds(ar, count, onDuplicate,
                    [&](const CLibraryCompound& c) { return AddReadCompound(detector, column, c, index); });
            }
            if (name == Names().refLibrary[Slot(detector, column)]) {
                if (detector == kDetectorECD)
                    m_ecdSupport = 1;
                m_refLibraries[Slot(detector, column)].clear();
                int count = 0;
                // Unlike a library block, this one has no column name line before the count.
                ar >> label >> count >> "\r\n";
                ReadIndex index;
                return ReadCompounds(ar, count, onDuplicate,
                    [&](const CLibraryCompound& c) { return AddReadRefCompound(detector, column, c, index); });
            }
            if (name == Names().integrationMethod[Slot(detector, column)]) {
                if (detector == kDetectorECD)
                    m_ecdSupport = 1;
                m_intMethods[Slot(detector, column)].ArchiveIn(ar);
                return 0;
            }
        }
    }
    // An unknown name consumes nothing further; the caller's next ReadBlockName carries on from
    // here.
    return 0;
}

void CAssay::ReadOlderSampleBlock(CQuelArchive& ar)
{
    // Older files named analysis files instead of embedding them: one line
    // per detector, the ECD one only when ECD blocks came before.
    CString label;
    // Emptied first, so a sample that is not named, or whose file is not opened, ends up empty
    // rather than keeping the previous chromatogram.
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

// True when the record holds at least one block of an assay; an empty file,
// random bytes or another kind of record hold none. Leaves the file at its
// start.
bool CAssay::HoldsAssayBlock(CArchiveFile& file)
{
    static const std::vector<CString> known = [] {
        std::vector<CString> k = { "Assay Notes", "Assay Info", "Instrument Info", "Sample Chromatograms (Embedded)",
            "Sample Chromatograms" };
        const BlockNames& n = Names();
        for (const CString& name : n.method)
            k.push_back(name);
        for (int slot = 0; slot < kDetectors * kColumns; ++slot) {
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
        // The counter rises only on a 0 result, as the second test is skipped otherwise. The 64th
        // in a row falls through to the lookup and then leaves the loop below.
        if (result == 0 && ++emptyAnswers < kMaxEmptyBlockNames)
            continue;
        // Looked up before the result is tested, so a known name delivered with -1 still counts.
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
