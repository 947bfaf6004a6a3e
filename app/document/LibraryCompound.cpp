/*
 * Keeps one compound and its calibration curve, turns peak areas into concentrations, and moves
 * the compound between editor fields, archive lines and instrument records. The points sit in the
 * base class with area as x and concentration as y, and the fit is derived from them, so code here
 * that changes points or fit type ends with RecalcFit. The k-factor scales an area before the
 * curve is read, which lets a repeated calibration correct the response without touching the
 * stored points.
 */
#include "document/LibraryCompound.h"

#include "data/AbsentValue.h"

#include "data/Peak.h"
#include "link/protocol/AssayRecords.h"
#include "quelio/QuelArchive.h"
#include "services/UiServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CLibraryCompound::CLibraryCompound()
{
    CalcFitLinear();
}

// The name is compared over all 20 bytes, which works because SetName zero-fills the rest of the
// field. Floats are compared exactly, without tolerance.
bool CLibraryCompound::operator==(const CLibraryCompound& other) const
{
    return CCurveFitData::operator==(other) && m_name == other.m_name && m_alarmLevel == other.m_alarmLevel
        && m_retentionTime == other.m_retentionTime && m_kFactor == other.m_kFactor
        && m_calCompound == other.m_calCompound && m_averaging == other.m_averaging
        && m_averagingRuns == other.m_averagingRuns && m_calConcentration == other.m_calConcentration
        && m_window == other.m_window && m_calibrateOn == other.m_calibrateOn;
}

CString CLibraryCompound::GetName() const
{
    return CString(NameView());
}

std::string_view CLibraryCompound::NameView() const
{
    size_t n = 0;
    // The size check comes first because a name of exactly 20 characters has no terminator to stop
    // at.
    while (n < m_name.size() && m_name[n] != '\0')
        ++n;
    return std::string_view(m_name.data(), n);
}

void CLibraryCompound::SetName(const CString& name)
{
    // Clearing the whole field first removes the tail of a longer earlier name, which would
    // otherwise show up in NameView and operator==.
    m_name.fill('\0');
    size_t n = std::min(name.size(), m_name.size());
    for (size_t i = 0; i < n && name[i] != '\0'; ++i)
        m_name[i] = name[i];
}

void CLibraryCompound::SetAveragingRuns(int runs)
{
    // Clamping has to precede the narrowing: 256 would wrap to 0 in an unsigned char, but is
    // stored as 255.
    m_averagingRuns = static_cast<unsigned char>(std::clamp(runs, 1, 255));
}

void CLibraryCompound::SetFields(const CString& name, float alarmLevel, float retentionTime, int calCompound,
    int averaging, int averagingRuns, float calConcentration, float window, int calibrateOn, int fitType)
{
    SetName(name);
    m_alarmLevel = alarmLevel;
    m_retentionTime = retentionTime;
    m_calCompound = calCompound;
    m_averaging = averaging;
    SetAveragingRuns(averagingRuns);
    m_calConcentration = calConcentration;
    m_window = window;
    m_calibrateOn = calibrateOn;
    // Any value other than 1 selects the linear fit. The type is assigned directly, so the fit
    // must be recalculated afterwards.
    m_fitType = fitType == 1 ? FitQuadratic : FitLinear;
    RecalcFit();
}

void CLibraryCompound::GetFields(CString& name, float& alarmLevel, float& retentionTime, int& calCompound,
    int& averaging, int& averagingRuns, float& calConcentration, float& window, int& calibrateOn, int& fitType)
{
    if (m_averagingRuns == 0)
        m_averagingRuns = 1;
    name = GetName();
    alarmLevel = m_alarmLevel;
    retentionTime = m_retentionTime;
    calCompound = m_calCompound;
    averaging = m_averaging;
    averagingRuns = m_averagingRuns;
    calConcentration = m_calConcentration;
    window = m_window;
    calibrateOn = m_calibrateOn;
    fitType = m_fitType;
}

bool CLibraryCompound::InWindow(float r) const
{
    // The window is a percentage, so it widens with the retention time: 100 s with 3 % gives about
    // 97 to 103 s, 200 s gives about 194 to 206 s. At a retention time of 0 both limits are 0 and
    // nothing matches.
    float low = m_retentionTime * (1.0f - m_window * 0.01f);
    float high = m_retentionTime * (1.0f + m_window * 0.01f);
    return low < r && r < high;
}

void CLibraryCompound::RecalcFit()
{
    if (m_fitType == FitQuadratic)
        CalcFitQuadratic();
    else
        CalcFitLinear();
}

float CLibraryCompound::GetConcentration(float area, int applyKFactor) const
{
    float x = applyKFactor ? area * m_kFactor : area;
    // A single point gives the curve no slope to read a concentration from.
    if (GetFitCount() <= 1)
        return 0.0f;
    return m_fitType != FitLinear ? GetDataQuadratic(x) : GetDataLinear(x);
}

void CLibraryCompound::Calibrate(const CPeak& peak)
{
    float area = peak.GetArea();
    // A zero area would be the divisor of the k-factor below.
    if (area == 0.0f)
        return;
    if (GetFitCount() < 2) {
        AddFitPoint(area, m_calConcentration);
        m_kFactor = 1.0f;
    } else {
        // The curve is read backwards to find the area it expects for the standard. With linear
        // points (0, 0) and (200, 100), a 100 ppm standard and a measured area of 160, expected is
        // 200 and the factor 1.25, so an area of 160 then reads as 100 ppm.
        float expected = m_fitType == FitQuadratic ? GetReverseDataQuadratic(m_calConcentration)
                                                   : GetReverseDataLinear(m_calConcentration);
        m_kFactor = expected / area;
    }
    // Taking over the measured time also moves the search window, which is computed from it.
    m_retentionTime = peak.GetRetentionTime();
    RecalcFit();
}

int CLibraryCompound::StoreFitPoint(float area, float concentration)
{
    if (!AddFitPoint(area, concentration)) {
        UiServices().Show("New point cannot be fit into table!", CString(), IUiServices::Exclamation);
        return 0;
    }
    // With the second point the curve itself describes the response, so a factor from earlier
    // calibrations would distort it. Points added later leave the factor as it is.
    if (GetFitCount() == 2)
        m_kFactor = 1.0f;
    RecalcFit();
    return 1;
}

// The order of the fields must match ArchiveIn. The number of averaging runs is not written, so
// reading a line leaves that member as it was.
void CLibraryCompound::ArchiveOut(CQuelArchive& ar) const
{
    ar << GetName() << m_kFactor << m_alarmLevel << m_retentionTime << m_calCompound << m_averaging
       << m_calConcentration << m_window;
    ar << (m_fitType == FitQuadratic ? "Quadratic" : "Linear");
    ar << (m_calibrateOn == kCalibrateClosest ? "Closest" : "Largest");
    int count = GetFitCount();
    ar << count;
    for (int i = 0; i < count; ++i)
        ar << m_x[static_cast<size_t>(i)] << m_y[static_cast<size_t>(i)];
    ar << "\r\n";
}

int CLibraryCompound::ArchiveIn(CQuelArchive& ar)
{
    CString name;
    // The absent marker shows afterwards whether a factor was read. The other locals start from
    // the current members and are stored only after the empty-line check.
    float kFactor = AbsentValue();
    float alarmLevel = m_alarmLevel;
    float retentionTime = m_retentionTime;
    int calCompound = m_calCompound;
    int averaging = m_averaging;
    float calConcentration = m_calConcentration;
    float window = m_window;
    CString fitWord;
    CString modeWord;
    int count = 0;
    ar >> name >> kFactor >> alarmLevel >> retentionTime >> calCompound >> averaging >> calConcentration >> window
        >> fitWord >> modeWord >> count;
    // Nothing at all on the line: the record holds fewer lines than it says.
    if (name.empty() && IsAbsent(kFactor))
        return 0;
    if (!IsAbsent(kFactor))
        m_kFactor = kFactor;
    m_alarmLevel = alarmLevel;
    m_retentionTime = retentionTime;
    m_calCompound = calCompound;
    m_averaging = averaging;
    m_calConcentration = calConcentration;
    m_window = window;
    // Any word other than "Linear" gives the quadratic fit, and any word other than "Closest"
    // gives largest-peak mode.
    m_fitType = fitWord == "Linear" ? FitLinear : FitQuadratic;
    m_calibrateOn = modeWord == "Closest" ? kCalibrateClosest : kCalibrateLargest;

    // The count is not trusted: points are read as far as the line holds them.
    EmptyFitPoints();
    for (int i = 0; i < count; ++i) {
        float x = AbsentValue();
        float y = AbsentValue();
        ar >> x >> y;
        // A pair with only one value is dropped, and reading ends there even if count promises
        // more.
        if (IsAbsent(x) || IsAbsent(y))
            break;
        AddFitPoint(x, y);
    }
    RecalcFit();
    SetName(name);
    ar >> "\r\n";
    return 1;
}

CCompoundRecord CLibraryCompound::ToRecord() const
{
    CCompoundRecord r;
    r.name = GetName();
    r.averagingRuns = m_averaging && m_averagingRuns != 0 ? m_averagingRuns : 1;
    r.curveType = m_fitType == FitQuadratic ? 2 : 0;
    r.flags = m_calCompound ? 3 : 2;
    r.calibrationConc = m_calConcentration;
    r.retentionTime = m_retentionTime;
    r.window = m_window;
    // Curve points beyond the record's capacity are left out. The axes change names here: y goes
    // to the concentrations, x to the areas.
    int points = std::min(GetFitCount(), CCompoundRecord::kPointCount);
    for (int i = 0; i < points; ++i) {
        r.pointConc[i] = m_y[static_cast<size_t>(i)];
        r.pointArea[i] = m_x[static_cast<size_t>(i)];
    }
    r.kFactor = m_kFactor;
    r.alarmLevel = m_alarmLevel;
    r.alarmLevel2 = m_alarmLevel * 2.0f;
    return r;
}

void CLibraryCompound::PackRecord(uint8_t* record) const
{
    std::array<uint8_t, kCompoundRecordSize> bytes = ToRecord().Encode();
    // The caller must provide room for kRecordSize bytes at record.
    std::memcpy(record, bytes.data(), kRecordSize);
}

CLibraryCompound CLibraryCompound::FromRecord(const CCompoundRecord& record)
{
    CLibraryCompound c;
    c.SetFields(record.name, record.alarmLevel, record.retentionTime, record.IsCalibrationCompound() ? 1 : 0,
        record.averagingRuns > 1 ? 1 : 0, record.averagingRuns, record.calibrationConc, record.window,
        kCalibrateClosest, record.curveType == 2 ? FitQuadratic : FitLinear);
    for (int i = 0; i < CCompoundRecord::kPointCount; ++i)
        if (record.pointArea[i] > 0.0f)
            c.AddFitPoint(record.pointArea[i], record.pointConc[i]);
    // SetFields does not carry the k-factor, and it computed the fit before the points were added,
    // hence the second RecalcFit.
    c.m_kFactor = record.kFactor;
    c.RecalcFit();
    return c;
}
