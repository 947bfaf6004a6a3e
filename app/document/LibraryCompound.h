#pragma once
// CLibraryCompound: one compound of an assay library or reference library:
// its name, retention time and search window, alarm level, response factor
// and calibration settings. The base is the compound's calibration curve,
// with x = peak area (mV.s) and y = concentration (ppm); the base's fit type
// is the compound's curve fit (0 point to point, 1 quadratic).

#include "data/CurveFitData.h"
#include "quelio/CString.h"

#include <array>
#include <cstdint>
#include <string_view>

struct CCompoundRecord;
class CPeak;
class CQuelArchive;

// Calibrate-on modes: which peak of the search window belongs to the compound.
constexpr int kCalibrateClosest = 0; // closest to the retention time
constexpr int kCalibrateLargest = 1; // largest area inside the window

class CLibraryCompound : public CCurveFitData
{
public:
    static constexpr int kNameLength = 20; // bytes of the name field
    static constexpr int kRecordSize = 90; // bytes of the instrument record

    // The origin as the only calibration point, linear fit, default fields.
    CLibraryCompound();
    CLibraryCompound(const CLibraryCompound& other) = default;
    CLibraryCompound& operator=(const CLibraryCompound& other) = default;
    ~CLibraryCompound() override = default;

    // Curves equal (CCurveFitData) and names and all own fields equal.
    bool operator==(const CLibraryCompound& other) const;
    bool operator!=(const CLibraryCompound& other) const { return !(*this == other); }

    // Stores every value (at most 20 characters of the name; averaging runs
    // of 0 or less become 1) and recalculates the fit for the fit type.
    void SetFields(const CString& name, float alarmLevel, float retentionTime, int calCompound, int averaging,
        int averagingRuns, float calConcentration, float window, int calibrateOn, int fitType);
    // Reads the same values out; averaging runs of 0 are first made 1.
    void GetFields(CString& name, float& alarmLevel, float& retentionTime, int& calCompound, int& averaging,
        int& averagingRuns, float& calConcentration, float& window, int& calibrateOn, int& fitType);

    // The name, at most 20 characters (up to its first zero byte).
    CString GetName() const;
    // The same name without a copy; valid while the compound is.
    std::string_view NameView() const;
    void SetName(const CString& name);
    float GetAlarmLevel() const { return m_alarmLevel; }
    void SetAlarmLevel(float ppm) { m_alarmLevel = ppm; }
    float GetRetentionTime() const { return m_retentionTime; }
    void SetRetentionTime(float seconds) { m_retentionTime = seconds; }
    float GetKFactor() const { return m_kFactor; }
    void SetKFactor(float factor) { m_kFactor = factor; }
    int GetCalCompound() const { return m_calCompound; }
    void SetCalCompound(int flag) { m_calCompound = flag; }
    int GetAveraging() const { return m_averaging; }
    void SetAveraging(int flag) { m_averaging = flag; }
    int GetAveragingRuns() const { return m_averagingRuns; }
    // Values of 0 or less become 1, above 255 become 255.
    void SetAveragingRuns(int runs);
    float GetCalConcentration() const { return m_calConcentration; }
    void SetCalConcentration(float ppm) { m_calConcentration = ppm; }
    // The search window; GetWindow and SetWindow are the graph view's.
    float GetWindowPercent() const { return m_window; }
    void SetWindowPercent(float percent) { m_window = percent; }
    int GetCalibrateOn() const { return m_calibrateOn; }
    void SetCalibrateOn(int mode) { m_calibrateOn = mode; }

    // True when the retention time r lies strictly inside the search window
    // t x (1 - w %) < r < t x (1 + w %).
    bool InWindow(float r) const;

    // Concentration (ppm) of a peak of the given area (mV.s): the curve's
    // forward value of the area, multiplied first by the k-factor when
    // applyKFactor is nonzero; 0.0 while the curve has only one point.
    float GetConcentration(float area, int applyKFactor) const;
    // Calibrates from a peak of the calibration concentration: the first
    // calibration adds the point (area, concentration) with k-factor 1.0;
    // later ones keep the curve and set the k-factor to expected area / area.
    // The retention time becomes the peak's. A zero area changes nothing.
    void Calibrate(const CPeak& peak);
    // Adds a calibration point as the editor's "Store" does: 1 when added
    // (the k-factor becomes 1.0 when the curve then has exactly two points),
    // 0 when the point does not fit into the curve ("New point cannot be fit
    // into table!" is shown).
    int StoreFitPoint(float area, float concentration);
    // Recalculates the fit for the fit type (quadratic for 1, else linear).
    void RecalcFit();

    // One compound line of the assay record. ArchiveIn returns 0 (and changes
    // nothing) when no compound line is left at this place.
    void ArchiveOut(CQuelArchive& ar) const;
    int ArchiveIn(CQuelArchive& ar);

    // The instrument's compound record: averaging runs 1 unless averaging is
    // on, the first five calibration points, the second alarm level twice the
    // alarm level.
    CCompoundRecord ToRecord() const;
    // The same record encoded into its 90 bytes.
    void PackRecord(uint8_t* record) const;
    // The compound an instrument record describes: its calibration points
    // of nonzero area on the curve through the origin, closest-peak mode (the
    // record does not carry it), averaging on for more than one run.
    static CLibraryCompound FromRecord(const CCompoundRecord& record);

private:
    std::array<char, kNameLength> m_name {}; // zero-padded; no terminator when full
    float m_alarmLevel = 100.0f; // ppm
    float m_retentionTime = 0.0f; // s
    float m_kFactor = 1.0f; // multiplies peak areas before the curve is applied
    int m_calCompound = 1; // calibration compound for the instrument
    int m_averaging = 0; // calibrations averaged over several runs
    unsigned char m_averagingRuns = 1; // runs to average
    float m_calConcentration = 100.0f; // ppm, of the calibration standard
    float m_window = 3.0f; // percent of the retention time, half-width
    int m_calibrateOn = kCalibrateClosest;
};
