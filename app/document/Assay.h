#pragma once
// CAssay: what an assay file holds, usable without a document or any UI: per
// column an acquisition method; per detector and column an integration
// method, a library sorted by retention time and a reference library; the
// notes, the assay ID (the libraries' version counter), the instrument it is
// meant for and the sample chromatograms. It reads and writes the assay
// record and prints the assay report. Operations report what happened; the
// caller decides what to tell the user.
//
// Indexes: column 0, 1, 2 for A, B, C; detector 0 for ECD and 1 for PID.
// Tables by detector and column are detector-major, and every walk over all
// of them runs ECD then PID and within each column A to C.

#include "data/Chromatogram.h"
#include "data/IntMethod.h"
#include "data/Method.h"
#include "document/LibraryCompound.h"
#include "qc/QcLimits.h"

#include <array>
#include <functional>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

class CPrinter;
class CArchiveFile;
class CQuelArchive;

class CAssay
{
public:
    static constexpr int kColumns = 3;
    static constexpr int kDetectors = 2;
    static constexpr int kDetectorECD = 0;
    static constexpr int kDetectorPID = 1;

    using Library = std::vector<CLibraryCompound>;

    // Detector and column clamped into range.
    static int ClampDetector(int detector);
    static int ClampColumn(int column);

    // --- libraries (detector, column clamped) ----------------------------------
    const Library& GetLibrary(int detector, int column) const;
    const Library& GetRefLibrary(int detector, int column) const;
    // Index of the entry named exactly name (case sensitive), or -1.
    int FindCompound(int detector, int column, const CString& name) const;
    int FindRefCompound(int detector, int column, const CString& name) const;
    // Inserts a copy before the first entry with a retention time not less
    // than its own; raises the assay ID. 0 (nothing changed) for a name
    // already listed.
    int AddCompound(int detector, int column, const CLibraryCompound& compound);
    // 1 removed (assay ID raised), 0 not found.
    int DeleteCompound(int detector, int column, int index);
    // Replaces entry index when compound differs from it (re-sorted, assay ID
    // raised): 1 replaced or nothing to change, 0 when another entry already
    // has compound's name (nothing changes), -1 index not in the list.
    int UpdateCompound(int detector, int column, int index, const CLibraryCompound& compound);
    // Appends a copy; 0 for a name already listed. The assay ID stays.
    int AddRefCompound(int detector, int column, const CLibraryCompound& compound);
    void ClearRefLibrary(int detector, int column);
    // Adds every library entry not yet in the reference library of the same
    // detector and column, for all of them.
    void CopyLibToRefLib();
    // The most compounds any one library holds.
    int GetLargestLibrarySize() const;

    // --- methods (indexes clamped) -------------------------------------------------
    const CMethod& GetMethod(int column) const;
    const CIntMethod& GetIntMethod(int detector, int column) const;
    // Copy in when different from the stored one; sets the modified flag.
    void SetMethod(int column, const CMethod& method);
    void SetIntMethod(int detector, int column, const CIntMethod& intMethod);

    // --- fields (these leave the modified flag alone) ---------------------------------
    const CString& GetNotes() const { return m_notes; }
    void SetNotes(const CString& notes) { m_notes = notes; }
    const CString& GetAssayName() const { return m_assayName; }
    void SetAssayName(const CString& name) { m_assayName = name; }
    // The assay name after its last path separator ("\" or "/").
    CString GetAssayFileTitle() const;
    int GetAssayID() const { return m_assayID; }
    void SetAssayID(int id) { m_assayID = id; }
    CString GetColumnName(int column) const;
    void SetColumnName(int column, const CString& name);
    int GetECDSupport() const { return m_ecdSupport; }
    void SetECDSupport(int support) { m_ecdSupport = support; }
    float GetWizardWindow() const { return m_wizardWindow; }
    void SetWizardWindow(float percent) { m_wizardWindow = percent; }
    float GetRefLibWindow() const { return m_refLibWindow; }
    void SetRefLibWindow(float percent) { m_refLibWindow = percent; }
    const CString& GetSerialNumber() const { return m_serialNumber; }
    void SetSerialNumber(const CString& serial) { m_serialNumber = serial; }
    // Quality-control limits and per-compound values (kept in the optional
    // "[Quality Control]" block; never sent to the instrument). Setting
    // different limits sets the modified flag; the assay ID stays.
    const CQcLimits& GetQcLimits() const { return m_qcLimits; }
    void SetQcLimits(const CQcLimits& limits);
    int IsModified() const { return m_modified; }
    void SetModified(int modified) { m_modified = modified; }

    // --- sample chromatograms (detector 0 ECD, anything else PID) ------------------
    CChromatogram& GetSample(int detector);
    const CString& GetSampleFileName(int detector) const;
    void SetSampleFileName(int detector, const CString& path);
    // Names and loads the analysis file path as the sample of detector (a
    // failure is reported by the loader) and sets the modified flag. Returns
    // the load result.
    int AttachSample(int detector, const CString& path);

    // The new assay of the "New" command: samples, methods and libraries
    // emptied, no name, ECD support as given. Notes, ID, column names and
    // the instrument stay.
    void Renew(int ecdSupport);

    // --- analyses evaluated with this assay -------------------------------------------
    // The question to put before analysis is evaluated with this assay when
    // it was acquired by another instrument than the assay is meant for;
    // empty when there is none.
    CString GetInstrumentQuestion(const CChromatogram& analysis) const;
    // The question to put when analysis was evaluated with no assay, another
    // assay or another version of this one; empty when it used this one.
    CString GetAssayQuestion(const CChromatogram& analysis) const;
    // Ties analysis to this assay: its assay name and ID become this assay's,
    // and the k-factors of the first positions (a library's size) become 1.
    void TieAnalysis(CChromatogram& analysis, int positions) const;

    // --- the assay record ----------------------------------------------------------
    // Writes the assay record; clears the modified flag.
    void ArchiveOut(CQuelArchive& ar);
    // Reads an assay record over the current assay; clears the modified flag.
    // A compound whose library already lists its name is dropped, and
    // onDuplicate (when given) is called for it at that point of the reading.
    // Returns the number of compounds dropped.
    int ArchiveIn(CQuelArchive& ar, const std::function<void()>& onDuplicate = {});
    // True when the file holds at least one block of an assay (an empty file,
    // random bytes or another kind of record hold none); leaves the file at
    // its start.
    static bool HoldsAssayBlock(CArchiveFile& file);

    // --- the assay report ----------------------------------------------------------
    // "ASSAY REPORT: " and the assay name: the print job's caption.
    CString GetAssayReportTitle() const;
    // Per detector and column the method, integration method and library;
    // nothing when the printer is not printing. pump, when given, is called
    // between sections.
    void PrintAssayReport(CPrinter& printer, const std::function<void()>& pump = {}) const;

private:
    static size_t Slot(int detector, int column)
    {
        return static_cast<size_t>(ClampDetector(detector) * kColumns + ClampColumn(column));
    }
    // The names read into one library block so far and the highest retention
    // time among them (NaN while there is none): the reader's adds check a
    // name and find a place without walking the library, so reading grows
    // linearly with its size. The library starts empty with the block.
    struct ReadIndex
    {
        std::unordered_set<std::string> names;
        float latest = std::numeric_limits<float>::quiet_NaN();
    };
    // AddCompound and AddRefCompound for a library being read.
    int AddReadCompound(int detector, int column, const CLibraryCompound& compound, ReadIndex& index);
    int AddReadRefCompound(int detector, int column, const CLibraryCompound& compound, ReadIndex& index);
    // Reads one block; returns the compounds it dropped as duplicates.
    int ReadBlock(CQuelArchive& ar, const CString& name, const std::function<void()>& onDuplicate);
    void ReadOlderSampleBlock(CQuelArchive& ar);

    CString m_notes;
    CString m_assayName; // full path as last opened or saved
    int m_assayID = 0; // version counter of the libraries
    std::array<CString, kColumns> m_columnNames;
    std::array<CMethod, kColumns> m_methods;
    std::array<CIntMethod, kDetectors * kColumns> m_intMethods;
    std::array<Library, kDetectors * kColumns> m_libraries; // by retention time
    std::array<Library, kDetectors * kColumns> m_refLibraries; // in order added
    int m_ecdSupport = 1;
    float m_wizardWindow = 1.0f; // percent
    float m_refLibWindow = 20.0f; // percent
    CString m_serialNumber; // instrument the assay is meant for; empty: any
    CQcLimits m_qcLimits;
    CChromatogram m_ecdSample;
    CChromatogram m_pidSample;
    CString m_ecdSampleFileName;
    CString m_pidSampleFileName;
    int m_modified = 0;
};
