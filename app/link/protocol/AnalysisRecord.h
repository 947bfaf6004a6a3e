#pragma once
// The analysis record (type 2 for the run just finished, type 10 for a log
// entry; 1420 bytes): the header of a chromatogram, its integration method
// and method, and up to 25 peak records.
//
//    0 char[18] assay name, blank-padded   123 u8 year - 1900 (0: no date)
//   18 i16 assay ID                        124 u8 month, 125 u8 day, 126 unused
//   20 f32[25] k-factors                   127 u8 hour, 128 minute, 129 second
//  120 u8 flags (bit 0 channel 1,          130 u16 analysis number
//      bit 1 channel 2, bit 3 log          132 u16 peak records that follow
//      entry waiting)                      134 u8 column, 135 u8 detector (0 PID)
//  136 u8 column temp, 137 detector temp, 138 ambient temp (degrees C)
//  139 char[11] tag   152 integration-method record   186 method record
//  220 25 x 48 peak records

#include "link/protocol/ProtocolConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CChromatogram;
class CPeak;
class CQuelTime;

using AnalysisRecordBytes = std::array<uint8_t, kAnalysisRecordSize>;

// The number of peak records that follow, at most 25, and never more than
// length holds.
size_t AnalysisPeakCount(const uint8_t* data, size_t length);
// The header, both methods and every peak record the count announces are
// there: length is at least 220 + 48 x count.
bool IsWholeAnalysisRecord(const uint8_t* data, size_t length);
// Flags bit 3: the instrument holds a new log entry.
bool IsLogEntryWaiting(const uint8_t* data, size_t length);

// The header, integration method and method into chromatogram: assay name
// (trailing blanks cut), ID, k-factors, channel, time (now when the year byte
// is 0), analysis number, column, detector (1 when the byte is 0, else 0),
// temperatures and tag. Peaks are left alone. 1 when the header was all there.
int DecodeAnalysisHeader(const uint8_t* data, size_t length, CChromatogram& chromatogram, const CQuelTime& now);
int DecodeAnalysisHeader(const uint8_t* data, size_t length, CChromatogram& chromatogram);
// The peak records, in order.
std::vector<CPeak> DecodeAnalysisPeaks(const uint8_t* data, size_t length);
// All of it: removes the chromatogram's peaks, adds those of the record, then
// decodes the header. 1 when the record was all there.
int DecodeAnalysisRecord(const uint8_t* data, size_t length, CChromatogram& chromatogram);

// A whole analysis record as received, held until it is decoded into the
// chromatogram it belongs to (the live run's, or a log entry's).
struct CAnalysisRecord
{
    AnalysisRecordBytes bytes {};
    size_t length = 0;

    // Copies the record when IsWholeAnalysisRecord holds; false otherwise.
    static bool FromBytes(const uint8_t* data, size_t length, CAnalysisRecord& record);
    bool LogEntryWaiting() const { return IsLogEntryWaiting(bytes.data(), length); }
    // DecodeAnalysisRecord into chromatogram.
    int ApplyTo(CChromatogram& chromatogram) const { return DecodeAnalysisRecord(bytes.data(), length, chromatogram); }
};

// The record of chromatogram: its first 25 peaks, the flags from its channel
// and logEntryWaiting. The assay name is blank-padded (cut at 18 bytes), the
// detector byte is 0 for PID and 1 otherwise.
AnalysisRecordBytes EncodeAnalysisRecord(const CChromatogram& chromatogram, bool logEntryWaiting);
