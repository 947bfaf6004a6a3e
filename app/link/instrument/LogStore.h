#pragma once
// CLogStore: where and under which name received log entries are stored.
// A GC entry becomes an analysis file of its detector, a TVOC entry a ".VOC"
// file, in the instrument's subdirectory of the data directory:
//   GC    column letter, five date digits, GC counter (two digits or more), ".PID"/".ECD"
//   TVOC  "V", five date digits, TVOC counter, ".VOC"
// The five date digits are "%y%m%d" without the year's first digit. Both
// counters are 8-bit, move on with every name given, live as long as the
// store and skip names already taken.
//
// The serial number comes from the instrument, so it is made safe as one
// directory name: only letters, digits, blank, "-", "_" and "." are kept
// (others become "_"), and a name of dots alone is not used as such; no entry
// is ever written outside the data directory. An existing file is never
// overwritten by a generated name.

#include "quelio/CString.h"

#include <cstdint>
#include <ctime>

class CChromatogram;
class CQuelTime;
class CVOCAnalysis;

class CLogStore
{
public:
    struct Result
    {
        int stored = 0; // 1 when the file was written
        CString path; // where it went (or was to go)
    };

    void SetDataDirectory(const CString& directory) { m_dataDirectory = directory; }
    const CString& GetDataDirectory() const { return m_dataDirectory; }

    // The directory name a serial number becomes (empty stays empty).
    static CString SafeDirectoryName(const CString& serial);
    // The five date digits of a date.
    static CString DateDigits(const CQuelTime& time);
    static CString DateDigits(std::time_t time);

    // The path a GC entry gets; nextName (the document's next-log-file name of
    // its detector), when set, is used as it stands. Empty when no name is free.
    CString GcPath(const CChromatogram& chromatogram, const CString& serial, const CString& nextName);
    CString VocPath(const CVOCAnalysis& voc, const CString& serial);

    uint8_t GetGcCounter() const { return m_gcCounter; }
    uint8_t GetVocCounter() const { return m_vocCounter; }

private:
    // The entry directory: data directory plus the serial level, created when
    // missing; the current directory where that fails. skipSerialWhenMissing:
    // a missing data directory gives the current directory itself (GC entries).
    CString EntryDirectory(const CString& serial, bool skipSerialWhenMissing) const;
    // Advances counter past taken names; empty when all 256 are taken.
    static CString FreePath(const CString& directory, const CString& stem, const char* extension, uint8_t& counter);

    CString m_dataDirectory;
    uint8_t m_gcCounter = 0;
    uint8_t m_vocCounter = 0;
};
