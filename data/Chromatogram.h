#pragma once
// CChromatogram: one analysis of one detector. The detector samples lie on
// the instrument's compressed time axis (see TimeAxis.h); signal in mV is
// sample x signal scale x 0.0001. It carries the peak list, the analysis
// header, the acquisition and integration methods it ran with (as its own
// bases) and the graph overlays that show the peaks, and is itself a graph
// data source: x is seconds, y is mV.
//
// Stored as an analysis file: the 14-byte signature "Gravik  V 1.0 " and the
// record blocks "Assay", "Results", "Method", "Integration Method",
// "PeakListing", "Notes" (only with notes) and "RawData" with the samples as
// raw 32-bit little-endian values after the marker byte.

#include "data/GraphData.h"
#include "data/IntMethod.h"
#include "data/Method.h"
#include "data/Peak.h"
#include "data/QuelTime.h"

#include <cstdint>
#include <vector>

class CPrinter;
class CQuelArchive;

// How peaks are labelled on the graph.
using LABELMODE = int;
constexpr LABELMODE kLabelNone = 0;
constexpr LABELMODE kLabelNumber = 1;
constexpr LABELMODE kLabelName = 2;
constexpr LABELMODE kLabelNumberAndName = 3;

class CChromatogram : public CMethod, public CIntMethod, public CGraphData
{
public:
    static constexpr int kKFactorCount = 25;
    static constexpr char kSignature[15] = "Gravik  V 1.0 "; // 14 bytes on file
    static constexpr int kMarkerLines = 3; // moveable lines that begin every line overlay list

    // Report sections of Print.
    enum : int { kPrintResults = 1, kPrintMethod = 2, kPrintIntMethod = 4, kPrintPeaks = 8, kPrintNotes = 16 };

    CChromatogram();
    // A complete copy, assay name and ID included.
    CChromatogram(const CChromatogram& other) = default;
    // Copies everything but the assay name and assay ID, which stay the
    // target's; the peak overlays are rebuilt.
    CChromatogram& operator=(const CChromatogram& other);
    // Copy in the method or integration method; sets the modified flag.
    CChromatogram& operator=(const CMethod& method);
    CChromatogram& operator=(const CIntMethod& intMethod);
    ~CChromatogram() override = default;

    // Stored index <-> time index (15 per second).
    static int ToLinearIndex(int stored);
    static int ToCompressedIndex(int time);
    // The instrument's 16-bit sample form: 12-bit mantissa, sign in bit 12,
    // exponent e in bits 13 to 15 (value = mantissa << 2e).
    static int UnpackSample(uint16_t packed);
    static uint16_t PackSample(int value);

    // Samples. Stored data never exceeds the time axis table
    // (TimeAxis::kStoredCount samples); longer input is cut there.
    // Replaces the samples and the maximum index; rebuilds the overlays.
    void SetData(int count, const int32_t* samples, int maxIndex);
    // Packed samples. A factor above 0.01 selects signal scale 10.0 (and is
    // multiplied by 0.1), otherwise scale 1.0; each sample becomes factor x
    // unpacked x 10000.
    void SetData(int count, const int16_t* packed, int maxIndex, float factor);
    // Foreign samples at rate per second, resampled onto the time axis (at most
    // one hour); scale 1.0, maximum index the new count. Overlays are kept.
    void SetData(int count, const uint32_t* samples, unsigned reserved, float rate, float factor);
    // Overwrites one stored sample; an index outside the data is ignored.
    void SetData(int index, int32_t value);
    // index -1 appends; a larger index first fills the gap with -1. Indexes
    // beyond the time axis table are ignored. Rebuilds the overlays.
    void AddRawData(int32_t value, int index = -1);
    // The smoothed signal (mV) at stored index s; 0.0 outside the data.
    float GetRawData(int s) const;
    // GetRawData of every stored index at once, value for value the same.
    std::vector<float> GetRawDataAll() const;
    const std::vector<int32_t>& GetRawSamples() const { return m_rawData; }
    // The samples the file's raw-data block announced (0 when none was read),
    // and whether fewer were there: the file was cut short.
    int GetAnnouncedSampleCount() const { return m_announcedSamples; }
    bool IsTruncated() const { return m_announcedSamples > static_cast<int>(m_rawData.size()); }
    // "truncated: N of M samples", empty when the samples are all there.
    CString GetTruncationText() const;
    int GetRawStart() const { return 0; }
    int GetRawStop() const { return static_cast<int>(m_rawData.size()); }
    float GetSignalScale() const { return m_signalScale; }
    void SetSignalScale(float scale);
    // 2498.0 at signal scale 1.0, else 249800.0.
    float GetFullScale() const;
    int GetMaxIndex() const { return m_maxIndex; }
    void SetMaxIndex(int index);

    // Graph data source. x in seconds (float forms) or time index (int forms).
    float GetData(float seconds) override;
    float GetData(int time) override;
    void GetDataSeries(const float* seconds, float* values, long count) override;
    int GetStart() override { return 0; }
    int GetStop() override;
    float GetStartTime() override { return 0.0f; }
    float GetStopTime() override;
    float GetMaxTime() override;
    CString CvtToTime(float seconds, int scale) override;
    CString CvtToTime(int time, int scale) override;
    CString CvtToSignal(float mV, int scale) override;
    CString GetTimeUnits(int scale) override;
    CString GetSignalUnits(int scale) override;
    int TipHitTest(float time, float signal) override;
    CString GetTip(float time, float signal) override;
    // The smoothed signal at a time index, as GetData (int), for const users.
    float SignalAt(int time) const;
    float SignalAtTime(float seconds) const;

    // Header.
    const CString& GetAssayName() const { return m_assayName; }
    // Cuts trailing blanks, from the caller's string as well.
    void SetAssayName(CString& name);
    void SetAssayName(const char* name);
    int GetAssayID() const { return m_assayID; }
    void SetAssayID(int id);
    // 1.0 for an index outside 0..24; setting such an index is ignored.
    float GetKFactor(int i) const;
    void SetKFactor(int i, float value);
    unsigned char GetChannel() const { return m_channel; }
    void SetChannel(unsigned char channel);
    const CQuelTime& GetTime() const { return m_time; }
    void SetTime(const CQuelTime& time);
    int GetResultNumber() const { return m_resultNumber; }
    void SetResultNumber(int number);
    unsigned char GetColumn() const { return m_column; }
    void SetColumn(unsigned char column);
    unsigned char GetDetector() const { return m_detector; }
    void SetDetector(unsigned char detector);
    bool IsPID() const { return m_detector == 1; }
    float GetColumnTemp() const { return m_columnTemp; }
    void SetColumnTemp(float temp);
    float GetDetectorTemp() const { return m_detectorTemp; }
    void SetDetectorTemp(float temp);
    float GetAmbientTemp() const { return m_ambientTemp; }
    void SetAmbientTemp(float temp);
    const CString& GetTag() const { return m_tag; }
    void SetTag(const CString& tag);
    const CString& GetNotes() const { return m_notes; }
    // Sets the modified flag when the text changes.
    void SetNotes(const CString& notes);
    const CString& GetFileName() const { return m_fileName; }
    void SetFileName(const CString& path) { m_fileName = path; }
    const CString& GetInstrument() const { return m_instrument; }
    void SetInstrument(const CString& name);

    // Methods. The pointer forms copy out; the reference forms copy in and set
    // the modified flag.
    using CMethod::GetMethod;
    using CMethod::SetMethod;
    void GetMethod(CMethod* method) const;
    void GetIntMethod(CIntMethod* intMethod) const;
    void SetMethod(const CMethod& method);
    void SetIntMethod(const CIntMethod& intMethod);

    // Peak list.
    int GetPeakCount() const { return static_cast<int>(m_peaks.size()); }
    // Appends a copy (an empty name becomes "Unknown", a zero height is
    // worked out from the reference baseline) and adds its overlays.
    void AddPeak(const CPeak& peak);
    // 1 and a copy of peak i, or 0 for i outside the list.
    int GetPeak(int i, CPeak* peak) const;
    const CPeak* PeakAt(int i) const;
    // Replaces peak i and its label (not its lines); 0 for i outside the list.
    int SetPeak(int i, const CPeak& peak);
    // Removes peak i (ignored outside the list); overlays are left for the
    // caller to rebuild.
    void DelPeak(int i);
    // Empties the peaks, lines and texts (rectangles stay) and puts back the
    // marker lines.
    void RemoveAllPeaks();
    // Empties samples, peaks and notes.
    void RemoveAll();
    // Rebuilds every overlay from the peak list and the samples.
    void UpdateAllPeaks();
    // Index of the first peak named exactly name, or -1.
    int FindPeak(const CString& name) const;
    // The peak with its retention time strictly within time +- window percent
    // (only "Unknown" peaks when unknownOnly): mode 1 the closest, otherwise
    // the largest area; ties keep the earlier peak. -1 when none.
    int FindPeak(float time, float window, int mode, int unknownOnly) const;
    LABELMODE GetPeakLabelMode() const { return m_labelMode; }
    void SetPeakLabelMode(LABELMODE mode);
    CString GetPeakLabel(const CPeak& peak, int i) const;

    // Files. Failures to open or create are shown to the user.
    int Save(const CString& path);
    int Save(CQuelArchive& ar);
    // withRawData 0 reads header, methods, peaks and notes only.
    int Load(const CString& path, int withRawData);
    int Load(CQuelArchive& ar, int withRawData);
    // As Load without samples, and without building the graph overlays: the
    // header, methods, peaks and notes of a listing row.
    int LoadHeader(CQuelArchive& ar);
    // True when the archive holds the analysis signature followed by at least
    // one block: a file cut short before its first block is not an analysis.
    // For file archives (it seeks back to where it started).
    static bool HasAnalysisRecord(CQuelArchive& ar);
    void ArchiveOut(CQuelArchive& ar) const;
    void ArchiveIn(CQuelArchive& ar, int withRawData);

    // Foreign formats (TernFormat.cpp, LindquayFormat.cpp; the conversions
    // reach them through the table of data/ChromatogramFormats.h): Tern200
    // analysis files (".GC"), written and read, and Lindquay raw files
    // (".RAW"), written. Both are fixed little-endian byte layouts written and
    // read with the archive's raw Read and Write; docs/file-formats.md gives
    // them field by field. The path forms show a message naming the file when
    // it cannot be created, opened or stored, and return 0.
    static constexpr int kTernMaxSamples = 5000;
    static constexpr int kTernMaxPeaks = 50;
    static constexpr int kTernMaxLibrary = 25; // library records a Tern file may carry
    // Writes the first kTernMaxSamples samples (packed) and kTernMaxPeaks peaks.
    int SaveTernFormatFile(const char* path);
    // The path forms with a reason: 0 with why in *reason (when given) and
    // nothing shown; the format table's readers and writers.
    int SaveTernFormatFile(const char* path, std::string* reason);
    int SaveTernFormatFile(CQuelArchive& ar);
    // Replaces the peak list and the notes, and with withRawData the samples
    // (unpacked, signal scale kept) and the view window. Header, methods, date
    // and temperatures stay. The signature is not checked. A file whose counts
    // exceed the kTernMax... limits, or that ends early, is refused: 0 and the
    // chromatogram unchanged (the path form also shows the import message).
    int LoadTernFormatFile(const char* path, int withRawData);
    int LoadTernFormatFile(CQuelArchive& ar, int withRawData);
    // A Tern200 file as a whole analysis, for conversions: what
    // LoadTernFormatFile takes, and also the date and time, the column and
    // ambient temperatures (whole degrees) and the integration method (filter
    // level, mode, both modes' slopes and minimum height, the delay) the file
    // holds; the notes without the blanks the writer pads them with; the
    // analysis time from the trace (GetMaxTime); and detector (1 PID, 0 ECD),
    // which the file does not hold. What the file cannot hold (assay,
    // instrument, tag, detector temperature, method, column) stays as it is.
    int ImportTernFormatFile(const char* path, unsigned char detector);
    int ImportTernFormatFile(const char* path, unsigned char detector, std::string* reason);
    // The detector field an analysis file of that name stands for: 0 (ECD)
    // for a name ending in ".ECD" in any case, else 1 (PID).
    static unsigned char DetectorOfFileName(const CString& path);
    // Writes 15 samples per whole second of GetStopTime, in microvolts, lifted
    // by an offset that makes the smallest of them 0 when any is negative.
    int SaveLQ41FormatFile(const char* path);
    int SaveLQ41FormatFile(const char* path, std::string* reason);
    int SaveLQ41FormatFile(CQuelArchive& ar);

    // Analysis report pieces, selected by the kPrint... bits.
    void Print(CPrinter* printer, int sections);

private:
    // LoadTernFormatFile; whole: also what ImportTernFormatFile takes.
    int ReadTernFormat(CQuelArchive& ar, int withRawData, bool whole);
    void AddMarkerLines();
    void AddPeakOverlays(const CPeak& peak, int i);
    // AddPeak without the overlays.
    void AppendPeak(const CPeak& peak);
    void ReadPeakListing(CQuelArchive& ar);
    void ReadRawData(CQuelArchive& ar);
    // ArchiveIn without the overlays.
    void ReadRecord(CQuelArchive& ar, int withRawData);
    void PrintNotes(CPrinter* printer) const;

    std::vector<int32_t> m_rawData; // stored samples
    int m_announcedSamples = 0; // by the raw-data block read, 0 when none
    std::vector<CPeak> m_peaks; // in insertion order
    CString m_assayName;
    int m_assayID = 0;
    float m_kFactors[kKFactorCount];
    unsigned char m_channel = 1; // 0 to 2
    CQuelTime m_time; // when the analysis ran
    int m_resultNumber = 0; // the instrument's analysis number
    unsigned char m_column = 0; // 0, 1, 2 for A, B, C
    unsigned char m_detector = 0; // 1 PID, anything else ECD
    float m_columnTemp = 50.0f; // degrees C
    float m_detectorTemp = 50.0f; // degrees C
    float m_ambientTemp = 50.0f; // degrees C
    CString m_tag;
    LABELMODE m_labelMode = kLabelNumberAndName;
    int m_maxIndex = -1; // stored index of the end of the analysis, -1 unknown
    CString m_notes;
    CString m_fileName;
    float m_signalScale = 1.0f; // 1.0 or 10.0
    CString m_instrument;
};
