/*
 * Converts an analysis to and from an ANDI chromatogram, a netCDF classic file that is built and
 * parsed in memory. Saving expands the compressed samples to a uniform axis, defines the
 * attributes and variables, writes the values and passes the bytes to an atomic replace. Loading
 * walks the raw header before the netCDF library sees it, compares the declared data with the real
 * size, and resamples the trace to the stored form. Failures travel as a false or 0 result with a
 * text in an optional string. A failed load leaves the caller's analysis as it was.
 */
#include "data/AndiFormat.h"

#include "data/Chromatogram.h"
#include "data/Peak.h"
#include "data/QuelTime.h"
#include "data/TimeAxis.h"
#include "quelio/AtomicFile.h"
#include "quelio/FileOps.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Andi {

namespace {

// A double, so that dividing a count or a position by it keeps the fraction: position 7 lies at 7
// / 15 = 0.467 s.
constexpr double kPositionsPerSecond = TimeAxis::kPositionsPerSecond;

// The result is false in every case, so that a caller can set the text and fail in one statement;
// where the caller returns an int, it becomes 0. A null error drops the text.
bool SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Turns a netCDF status into a bool, so that calls can be chained with || and stop at the first
// failure. The text names the item first and then gives the library's message.
bool Check(int status, std::string* error, const char* what)
{
    if (status == NC_NOERR)
        return true;
    return SetError(error, std::string(what) + ": " + nc_strerror(status));
}

// Writes a text attribute of the file (varid NC_GLOBAL) or of a variable.
bool PutText(int nc, int var, const char* name, const std::string& text, std::string* error)
{
    return Check(nc_put_att_text(nc, var, name, text.size(), text.data()), error, name);
}

// Fixed-width fields from year to second, the layout ParseTimeStamp reads: 17 May 2026 04:40:00
// becomes 20260517044000+0000.
std::string TimeStamp(const CQuelTime& t)
{
    char text[32];
    // The instrument's clock keeps no time zone; the stamp says +0000.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d+0000", t.GetYear(), t.GetMonth(), t.GetDay(),
        t.GetHour(), t.GetMinute(), t.GetSecond());
    return text;
}

// Takes the first 14 digits and ignores what follows, a zone offset included: 20260517044000+0200
// stays 04:40. When the result is false, time has not been touched.
bool ParseTimeStamp(const std::string& text, CQuelTime& time)
{
    if (text.size() < 14 || !std::all_of(text.begin(), text.begin() + 14, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto field = [&](size_t at, size_t n) { return std::atoi(text.substr(at, n).c_str()); };
    int year = field(0, 4), month = field(4, 2), day = field(6, 2), hour = field(8, 2), minute = field(10, 2),
        second = field(12, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    // A leap second (60) passes the test above and is stored as 59.
    time = CQuelTime(year, month, day, hour, minute, std::min(second, 59));
    return true;
}

// Used when writing peak columns: a NaN or an infinity goes out as kAbsent, which the reading
// functions treat as a missing value.
float OrAbsent(float value)
{
    return std::isfinite(value) ? value : kAbsent;
}

// What the standard has no field for, kept in attributes of the file of
// this program's own ("orvane_" names, docs/file-formats.md): the method, the
// integration method, the temperatures and the rest of the analysis header.
// Each is one number; a reader takes a value only when it is finite and in
// its range, else the field keeps its default.
struct OwnNumber
{
    // The key of the value in files already written; after a renaming, their value would no longer
    // be found.
    const char* name;
    // Both limits are included, and they are applied on reading only. They also keep the casts in
    // set within their types: 0 to 255 fits an unsigned char, and the limits of an int are exact
    // in a double.
    double minimum, maximum;
    // True where a value with a fraction is refused instead of cut: a gain of 12.5 is ignored,
    // 12.0 is taken.
    bool whole;
    // Plain function pointers, so the lambdas in the table must not capture anything.
    double (*get)(const CChromatogram&);
    void (*set)(CChromatogram&, double);
};

const OwnNumber kOwnNumbers[] = {
    // Method.
    { "orvane_analysis_time", 0, 100000, false, [](const CChromatogram& c) -> double { return c.GetAnalysisTime(); },
        [](CChromatogram& c, double v) { c.SetAnalysisTime(static_cast<float>(v)); } },
    { "orvane_inject_time", 0, 100000, false, [](const CChromatogram& c) -> double { return c.GetInjectTime(); },
        [](CChromatogram& c, double v) { c.SetInjectTime(static_cast<float>(v)); } },
    { "orvane_back_flush_time", -100000, 100000, false,
        [](const CChromatogram& c) -> double { return c.GetBackFlushTime(); },
        [](CChromatogram& c, double v) { c.SetBackFlushTime(static_cast<float>(v)); } },
    { "orvane_pump_time", 0, 100000, false, [](const CChromatogram& c) -> double { return c.GetPumpTime(); },
        [](CChromatogram& c, double v) { c.SetPumpTime(static_cast<float>(v)); } },
    { "orvane_pressure", -100000, 100000, false, [](const CChromatogram& c) -> double { return c.GetPressure(); },
        [](CChromatogram& c, double v) { c.SetPressure(static_cast<float>(v)); } },
    { "orvane_oven_set_temperature", -1000, 1000, false,
        [](const CChromatogram& c) -> double { return c.GetOvenSetTemp(); },
        [](CChromatogram& c, double v) { c.SetOvenSetTemp(static_cast<float>(v)); } },
    { "orvane_ecd_oven_set_temperature", -1000, 1000, false,
        [](const CChromatogram& c) -> double { return c.GetECDOvenSetTemp(); },
        [](CChromatogram& c, double v) { c.SetECDOvenSetTemp(static_cast<float>(v)); } },
    { "orvane_gain", 0, 255, true, [](const CChromatogram& c) -> double { return c.GetGain(); },
        [](CChromatogram& c, double v) { c.SetGain(static_cast<unsigned char>(v)); } },
    { "orvane_inject_method", 0, 1, true, [](const CChromatogram& c) -> double { return c.GetInjectMethod(); },
        [](CChromatogram& c, double v) { c.SetInjectMethod(static_cast<INJMTH>(v)); } },
    { "orvane_inject_volume", 0, 100000, false, [](const CChromatogram& c) -> double { return c.GetInjectVolume(); },
        [](CChromatogram& c, double v) { c.SetInjectVolume(static_cast<float>(v)); } },
    { "orvane_sample_group_rate", 0, 100000, false,
        [](const CChromatogram& c) -> double { return c.GetSampleGrpRate(); },
        [](CChromatogram& c, double v) { c.SetSampleGrpRate(static_cast<float>(v)); } },
    { "orvane_sample_rate", 0, 100000, false, [](const CChromatogram& c) -> double { return c.GetSampleRate(); },
        [](CChromatogram& c, double v) { c.SetSampleRate(static_cast<float>(v)); } },
    { "orvane_dilution_factor", 0, 1e9, false, [](const CChromatogram& c) -> double { return c.GetDilutionFactor(); },
        [](CChromatogram& c, double v) { c.SetDilutionFactor(static_cast<float>(v)); } },
    { "orvane_ecd_state", 0, 3, true, [](const CChromatogram& c) -> double { return c.GetECDState(); },
        [](CChromatogram& c, double v) { c.SetECDState(static_cast<unsigned char>(v)); } },
    { "orvane_pid_state", 0, 3, true, [](const CChromatogram& c) -> double { return c.GetPIDState(); },
        [](CChromatogram& c, double v) { c.SetPIDState(static_cast<unsigned char>(v)); } },
    // Integration method (the ranges of the integration-method dialog).
    { "orvane_integration_mode", 0, 1, true, [](const CChromatogram& c) -> double { return c.GetMode(); },
        [](CChromatogram& c, double v) { c.SetMode(static_cast<unsigned char>(v)); } },
    { "orvane_auto_slope_up", 0.001, 100000, false, [](const CChromatogram& c) -> double { return c.GetAutoSlopeUp(); },
        [](CChromatogram& c, double v) { c.SetAutoSlopeUp(static_cast<float>(v)); } },
    { "orvane_auto_slope_down", 0.001, 100000, false,
        [](const CChromatogram& c) -> double { return c.GetAutoSlopeDown(); },
        [](CChromatogram& c, double v) { c.SetAutoSlopeDown(static_cast<float>(v)); } },
    { "orvane_auto_min_height", 0, 100000, false, [](const CChromatogram& c) -> double { return c.GetAutoMinHeight(); },
        [](CChromatogram& c, double v) { c.SetAutoMinHeight(static_cast<float>(v)); } },
    { "orvane_manual_slope_up", 0.001, 100000, false,
        [](const CChromatogram& c) -> double { return c.GetManualSlopeUp(); },
        [](CChromatogram& c, double v) { c.SetManualSlopeUp(static_cast<float>(v)); } },
    { "orvane_manual_slope_down", 0.001, 100000, false,
        [](const CChromatogram& c) -> double { return c.GetManualSlopeDown(); },
        [](CChromatogram& c, double v) { c.SetManualSlopeDown(static_cast<float>(v)); } },
    { "orvane_manual_min_height", 0, 100000, false,
        [](const CChromatogram& c) -> double { return c.GetManualMinHeight(); },
        [](CChromatogram& c, double v) { c.SetManualMinHeight(static_cast<float>(v)); } },
    { "orvane_min_area", 0, 100000, false, [](const CChromatogram& c) -> double { return c.GetMinArea(); },
        [](CChromatogram& c, double v) { c.SetMinArea(static_cast<float>(v)); } },
    { "orvane_filter_level", 0, 3, true, [](const CChromatogram& c) -> double { return c.GetFilterSetting(); },
        [](CChromatogram& c, double v) { c.SetFilterLevel(static_cast<unsigned char>(v)); } },
    { "orvane_integration_delay", 0, 1000, true, [](const CChromatogram& c) -> double { return c.GetIntDelay(); },
        [](CChromatogram& c, double v) { c.SetIntDelay(static_cast<int>(v)); } },
    // Analysis header.
    { "orvane_column_temperature", -1000, 1000, false,
        [](const CChromatogram& c) -> double { return c.GetColumnTemp(); },
        [](CChromatogram& c, double v) { c.SetColumnTemp(static_cast<float>(v)); } },
    { "orvane_detector_temperature", -1000, 1000, false,
        [](const CChromatogram& c) -> double { return c.GetDetectorTemp(); },
        [](CChromatogram& c, double v) { c.SetDetectorTemp(static_cast<float>(v)); } },
    { "orvane_ambient_temperature", -1000, 1000, false,
        [](const CChromatogram& c) -> double { return c.GetAmbientTemp(); },
        [](CChromatogram& c, double v) { c.SetAmbientTemp(static_cast<float>(v)); } },
    { "orvane_column", 0, 3, true, [](const CChromatogram& c) -> double { return c.GetColumn(); },
        [](CChromatogram& c, double v) { c.SetColumn(static_cast<unsigned char>(v)); } },
    { "orvane_channel", 0, 2, true, [](const CChromatogram& c) -> double { return c.GetChannel(); },
        [](CChromatogram& c, double v) { c.SetChannel(static_cast<unsigned char>(v)); } },
    { "orvane_analysis_number", -2147483648.0, 2147483647.0, true,
        [](const CChromatogram& c) -> double { return c.GetResultNumber(); },
        [](CChromatogram& c, double v) { c.SetResultNumber(static_cast<int>(v)); } },
    { "orvane_assay_id", -2147483648.0, 2147483647.0, true,
        [](const CChromatogram& c) -> double { return c.GetAssayID(); },
        [](CChromatogram& c, double v) { c.SetAssayID(static_cast<int>(v)); } },
};

// Has to run before nc_enddef, as attributes are added in define mode. Numbers go out as doubles,
// which hold the floats and ints of the table exactly. No limit is applied here: a value outside
// its range is written, and ReadOwnNumbers then passes it over.
bool PutOwnNumbers(int nc, const CChromatogram& c, std::string* error)
{
    for (const OwnNumber& own : kOwnNumbers) {
        const double value = own.get(c);
        if (!Check(nc_put_att_double(nc, NC_GLOBAL, own.name, NC_DOUBLE, 1, &value), error, own.name))
            return false;
    }
    // All factors share one array attribute. ReadOwnNumbers takes it only with exactly
    // kKFactorCount values, so a change of that constant leaves the factors of existing files
    // unread.
    std::vector<float> factors;
    for (int i = 0; i < CChromatogram::kKFactorCount; ++i)
        factors.push_back(c.GetKFactor(i));
    if (!Check(nc_put_att_float(nc, NC_GLOBAL, "orvane_k_factors", NC_FLOAT, factors.size(), factors.data()), error,
            "orvane_k_factors"))
        return false;
    return PutText(nc, NC_GLOBAL, "orvane_back_flush_formula", c.GetBackFlushStr(), error);
}

// Carries the file handle and the place for the error text through the definitions. A handle of -1
// means that no file is open, which the Closer in WriteFile relies on.
struct Writer
{
    int nc = -1;
    std::string* error;

    // Returns the ID of the new variable, or -1 with the error text set. With dims 0 and no dimIds
    // the variable holds a single value; with null units it gets no unit attribute.
    int DefineFloat(const char* name, int dims, const int* dimIds, const char* units)
    {
        int var = -1;
        if (!Check(nc_def_var(nc, name, NC_FLOAT, dims, dimIds, &var), error, name))
            return -1;
        if (units && !PutText(nc, var, "units", units, error))
            return -1;
        return var;
    }
};

// The trace on a uniform axis of 15 points per second: each time position
// takes the value of the stored sample it belongs to.
std::vector<float> ExpandedTrace(const CChromatogram& c)
{
    const std::vector<int32_t>& raw = c.GetRawSamples();
    // A count is 1/10000 mV times the signal scale: 12345 counts are 1.2345 mV at scale 1 and
    // 12.345 mV at scale 10.
    const double toMilliVolts = c.GetSignalScale() * 0.0001;
    std::vector<float> ordinate;
    for (size_t s = 0; s < raw.size(); ++s) {
        // A sample that starts at position 100 and is followed by one at 104 is written four
        // times. The maximum below gives each sample at least one point, even if both indexes were
        // equal.
        int first = CChromatogram::ToLinearIndex(static_cast<int>(s));
        int next = CChromatogram::ToLinearIndex(static_cast<int>(s) + 1);
        for (int t = first; t < std::max(next, first + 1); ++t)
            ordinate.push_back(static_cast<float>(raw[s] * toMilliVolts));
    }
    return ordinate;
}

// The dataset stamp is the time of the export and the injection stamp that of the analysis. The
// tag goes out as title and as sample name, and ReadDescription takes it from the sample name. C2
// is announced only when a peak table follows.
bool PutGlobals(int nc, CChromatogram& c, int peakCount, std::string* error)
{
    const char* detector = c.GetDetector() == 0 ? "ECD" : "PID";
    const std::string stamp = TimeStamp(c.GetTime());
    const CQuelTime now = CQuelTime::GetCurrentTime();
    struct Attribute
    {
        const char* name;
        std::string value;
    };
    const Attribute globals[] = {
        { "dataset_completeness", peakCount > 0 ? "C1+C2" : "C1" },
        { "aia_template_revision", "1.0" },
        { "netcdf_revision", nc_inq_libvers() },
        { "languages", "English only" },
        { "dataset_origin", "Orvane" },
        { "dataset_date_time_stamp", TimeStamp(now) },
        { "injection_date_time_stamp", stamp },
        { "experiment_title", c.GetTag() },
        { "company_method_name", c.GetAssayName() },
        { "administrative_comments", c.GetNotes() },
        { "sample_name", c.GetTag() },
        { "detector_name", detector },
        { "detector_unit", "mV" },
        { "retention_unit", "seconds" },
        { "peak_amount_unit", "ppm" },
        { "instrument_id", c.GetInstrument() },
        { "raw_data_table_name", c.GetFileName() },
        { "separation_experiment_type", "gas chromatography" },
    };
    for (const Attribute& a : globals)
        if (!PutText(nc, NC_GLOBAL, a.name, a.value, error))
            return false;
    return true;
}

// The peak table's float columns.
struct PeakColumn
{
    const char* name;
    const char* units;
    float (*get)(const CPeak&);
};

// WriteFile defines one variable per row and PutPeaks fills it under the same index. Reading does
// not use this table: a new row comes back only if ReadPeaks asks for its name too. An "Unknown"
// peak gets no amount, and the baseline times repeat the peak's start and end.
const PeakColumn kPeakColumns[] = {
    { "peak_retention_time", "seconds", [](const CPeak& p) { return p.GetRetentionTime(); } },
    { "peak_start_time", "seconds", [](const CPeak& p) { return p.GetStartTime(); } },
    { "peak_end_time", "seconds", [](const CPeak& p) { return p.GetEndTime(); } },
    { "peak_width", "seconds", [](const CPeak& p) { return p.GetEndTime() - p.GetStartTime(); } },
    { "peak_area", "mV.s", [](const CPeak& p) { return p.GetArea(); } },
    { "peak_height", "mV", [](const CPeak& p) { return p.GetHeight(); } },
    { "peak_amount", "ppm", [](const CPeak& p) { return p.GetName() == "Unknown" ? kAbsent : p.GetConcentration(); } },
    { "baseline_start_time", "seconds", [](const CPeak& p) { return p.GetStartTime(); } },
    { "baseline_start_value", "mV", [](const CPeak& p) { return p.GetBaselineStart(); } },
    { "baseline_stop_time", "seconds", [](const CPeak& p) { return p.GetEndTime(); } },
    { "baseline_stop_value", "mV", [](const CPeak& p) { return p.GetBaselineEnd(); } },
    // This program's own: the status bits (alarms, calibration) and the mark.
    { "orvane_peak_status", nullptr, [](const CPeak& p) { return static_cast<float>(p.GetStatus()); } },
    { "orvane_peak_mark", nullptr, [](const CPeak& p) { return static_cast<float>(p.GetMark()); } },
};
constexpr size_t kPeakColumnCount = sizeof kPeakColumns / sizeof kPeakColumns[0];

// Must follow nc_enddef, and needs at least one peak, since the peak variables are defined only
// then. vars[k] belongs to kPeakColumns[k]. Each column is gathered over all peaks and written in
// one call.
bool PutPeaks(int nc, const CChromatogram& c, const int (&vars)[kPeakColumnCount], int nameVar, std::string* error)
{
    std::vector<CPeak> peaks(static_cast<size_t>(c.GetPeakCount()));
    for (size_t i = 0; i < peaks.size(); ++i)
        c.GetPeak(static_cast<int>(i), &peaks[i]);
    for (size_t k = 0; k < kPeakColumnCount; ++k) {
        std::vector<float> column;
        for (const CPeak& p : peaks)
            column.push_back(OrAbsent(kPeakColumns[k].get(p)));
        if (!Check(nc_put_var_float(nc, vars[k], column.data()), error, kPeakColumns[k].name))
            return false;
    }
    // Each name has a row of 32 bytes preset to zero, of which at most 31 are filled, so that a
    // closing zero remains. Peak 2 starts at byte 64, and a name of 40 bytes keeps its first 31.
    std::vector<char> names(peaks.size() * 32, '\0');
    for (size_t i = 0; i < peaks.size(); ++i) {
        const CString& name = peaks[i].GetName();
        std::memcpy(&names[i * 32], name.data(), std::min<size_t>(name.size(), 31));
    }
    return Check(nc_put_var_text(nc, nameVar, names.data()), error, "peak_name");
}

// Where a netCDF classic file in memory ends (its header and values), 0 when
// its header is damaged.
uint64_t ClassicFileEnd(const unsigned char* data, size_t size);

// Builds the whole file in memory; the library never opens a file by name,
// so that the bytes reach the disk only through the one atomic replace.
bool WriteFile(CChromatogram& c, std::vector<unsigned char>& bytes, std::string* error)
{
    Writer w { -1, error };
    if (!Check(nc_create_mem("memory.cdf", NC_CLOBBER, 64 * 1024, &w.nc), error, "create"))
        return false;
    // Closes the file on every early return below. It refers to w.nc itself and not to a copy, so
    // setting that to -1 after nc_close_memio prevents a second close.
    struct Closer
    {
        int& nc;
        ~Closer()
        {
            if (nc >= 0)
                nc_close(nc);
        }
    } closer { w.nc };
    const int nc = w.nc;

    std::vector<float> ordinate = ExpandedTrace(c);
    const int peakCount = c.GetPeakCount();

    int pointDim, peakDim = -1, nameDim, codeDim;
    // To netCDF a length of 0 means an unlimited dimension. An empty trace therefore still gets
    // one point, and the peak dimension is left out when there are no peaks.
    if (!Check(nc_def_dim(nc, "point_number", std::max<size_t>(ordinate.size(), 1), &pointDim), error, "point_number")
        || (peakCount > 0
            && !Check(nc_def_dim(nc, "peak_number", static_cast<size_t>(peakCount), &peakDim), error, "peak_number"))
        || !Check(nc_def_dim(nc, "_32_byte_string", 32, &nameDim), error, "_32_byte_string")
        || !Check(nc_def_dim(nc, "_2_byte_string", 2, &codeDim), error, "_2_byte_string"))
        return false;
    // Attributes, dimensions and variables all come before nc_enddef; the values can be written
    // only after it.
    if (!PutGlobals(nc, c, peakCount, error) || !PutOwnNumbers(nc, c, error))
        return false;

    const int runTime = w.DefineFloat("actual_run_time_length", 0, nullptr, "seconds");
    const int interval = w.DefineFloat("actual_sampling_interval", 0, nullptr, "seconds");
    const int delay = w.DefineFloat("actual_delay_time", 0, nullptr, "seconds");
    const int maxValue = w.DefineFloat("detector_maximum_value", 0, nullptr, "mV");
    const int minValue = w.DefineFloat("detector_minimum_value", 0, nullptr, "mV");
    const int values = w.DefineFloat("ordinate_values", 1, &pointDim, "mV");
    // DefineFloat has already set the error text, so a look at the IDs is enough.
    if (runTime < 0 || interval < 0 || delay < 0 || maxValue < 0 || minValue < 0 || values < 0
        || !PutText(nc, values, "uniform_sampling_flag", "Y", error))
        return false;
    int peakVars[kPeakColumnCount];
    int nameVar = -1;
    if (peakCount > 0) {
        for (size_t k = 0; k < kPeakColumnCount; ++k)
            if ((peakVars[k] = w.DefineFloat(kPeakColumns[k].name, 1, &peakDim, kPeakColumns[k].units)) < 0)
                return false;
        int dims[2] = { peakDim, nameDim };
        if (!Check(nc_def_var(nc, "peak_name", NC_CHAR, 2, dims, &nameVar), error, "peak_name"))
            return false;
    }
    if (!Check(nc_enddef(nc), error, "define"))
        return false;

    // The run time is taken from the count before an absent point may be added: 54000 points / 15
    // = 3600 s, and an empty trace says 0. The order has to match scalars below: run time,
    // interval, delay, maximum, minimum.
    float floats[5] = { static_cast<float>(ordinate.size() / kPositionsPerSecond),
        static_cast<float>(1.0 / kPositionsPerSecond), 0.0f, 0.0f, 0.0f };
    if (!ordinate.empty()) {
        floats[3] = *std::max_element(ordinate.begin(), ordinate.end());
        floats[4] = *std::min_element(ordinate.begin(), ordinate.end());
    } else {
        ordinate.push_back(kAbsent); // one absent point: the dimension cannot be empty
    }
    const int scalars[5] = { runTime, interval, delay, maxValue, minValue };
    for (int i = 0; i < 5; ++i)
        if (!Check(nc_put_var_float(nc, scalars[i], &floats[i]), error, "scalar"))
            return false;
    if (!Check(nc_put_var_float(nc, values, ordinate.data()), error, "ordinate_values"))
        return false;
    if (peakCount > 0 && !PutPeaks(nc, c, peakVars, nameVar, error))
        return false;
    // nc_close_memio finishes the file and hands over its buffer, which must then be freed here
    // unless the library flags it as locked. The bytes are copied out before that.
    NC_memio memory {};
    int status = nc_close_memio(nc, &memory);
    w.nc = -1;
    if (!Check(status, error, "close"))
        return false;
    const auto* begin = static_cast<const unsigned char*>(memory.memory);
    // The library's buffer may be larger than the file: cut at the end of the
    // last variable's values.
    const uint64_t end = ClassicFileEnd(begin, memory.size);
    // An end of 0 means that the header did not parse, and an end past the buffer that values are
    // missing. Either way the file is refused and bytes stays empty.
    const bool sized = end > 0 && end <= memory.size;
    if (sized)
        bytes.assign(begin, begin + end);
    if (!(memory.flags & NC_MEMIO_LOCKED))
        std::free(memory.memory);
    return sized ? true : SetError(error, "the netCDF library wrote a damaged header");
}

// Reading.

std::string GetText(int nc, int var, const char* name)
{
    // An attribute that is missing, is not text or is longer than 65536 bytes gives an empty
    // string, so a caller cannot tell these cases from an empty attribute. Text is cut at its
    // first zero byte.
    size_t length = 0;
    nc_type type;
    if (nc_inq_att(nc, var, name, &type, &length) != NC_NOERR || type != NC_CHAR || length > 65536)
        return {};
    std::string text(length, '\0');
    if (nc_get_att_text(nc, var, name, text.data()) != NC_NOERR)
        return {};
    text.resize(std::strlen(text.c_str()));
    return text;
}

// A float variable of at most maxCount values, or nothing when it is missing.
bool GetFloats(int nc, const char* name, size_t maxCount, std::vector<float>& out, bool& present, std::string* error)
{
    // There are three outcomes: true with present set when values were read, true without it when
    // the variable is missing, and false with an error text when its shape or size is refused or
    // reading fails. Whether a missing variable matters is up to the caller.
    present = false;
    int var;
    if (nc_inq_varid(nc, name, &var) != NC_NOERR)
        return true;
    int dims = 0;
    if (!Check(nc_inq_varndims(nc, var, &dims), error, name))
        return false;
    if (dims > 1)
        return SetError(error, std::string(name) + " has more than one dimension");
    // Stays 1 for a variable without dimensions, which holds a single value.
    size_t count = 1;
    if (dims == 1) {
        int dim;
        if (!Check(nc_inq_vardimid(nc, var, &dim), error, name) || !Check(nc_inq_dimlen(nc, dim, &count), error, name))
            return false;
    }
    // Compared before the buffer is allocated, so that a declared length cannot ask for more than
    // maxCount floats.
    if (count > maxCount)
        return SetError(error, std::string(name) + ": too many values (" + std::to_string(count) + ")");
    out.assign(count, 0.0f);
    if (count > 0 && !Check(nc_get_var_float(nc, var, out.data()), error, name))
        return false;
    present = true;
    return true;
}

// For values a file may lack: a missing, badly shaped, non-finite or absent one gives the
// fallback, and the error text is dropped. An array of length 1 is taken like a single value.
float ScalarOr(int nc, const char* name, float fallback)
{
    std::vector<float> v;
    bool present = false;
    std::string ignored;
    if (!GetFloats(nc, name, 1, v, present, &ignored) || !present || v.empty() || !std::isfinite(v[0])
        || v[0] == kAbsent)
        return fallback;
    return v[0];
}

// Walks a netCDF classic header (format versions 1 and 2) and checks that
// every count and length it declares fits in the bytes that follow, before
// the netCDF library sees it: the library allocates what a header declares,
// so a damaged header could otherwise ask for gigabytes.
class CHeaderCheck
{
public:
    CHeaderCheck(const unsigned char* data, size_t size)
        : m_data(data)
        , m_size(size)
    { }

    // Walks the parts in file order: signature, record count, dimensions, attributes of the file,
    // variables. Each step starts where the one before it ended, and && stops at the first damaged
    // part, so the order cannot be changed.
    bool Check()
    {
        if (m_size < 4 || m_data[0] != 'C' || m_data[1] != 'D' || m_data[2] != 'F'
            || (m_data[3] != 1 && m_data[3] != 2))
            return false;
        // Version 2 stores the start of a variable's values in 8 bytes, version 1 in 4.
        m_offsetSize = m_data[3] == 2 ? 8 : 4;
        m_at = 4;
        uint32_t records;
        return Word(records) && List(0x0A, [this] { return Dimension(); }) && List(0x0C, [this] { return Attribute(); })
            && List(0x0B, [this] { return Variable(); });
    }

private:
    bool Word(uint32_t& value)
    {
        if (m_size - m_at < 4)
            return false;
        // The format is big-endian, so the bytes are put together by hand and the result does not
        // depend on the machine.
        value = static_cast<uint32_t>(m_data[m_at]) << 24 | static_cast<uint32_t>(m_data[m_at + 1]) << 16
            | static_cast<uint32_t>(m_data[m_at + 2]) << 8 | m_data[m_at + 3];
        m_at += 4;
        return true;
    }
    bool Skip(uint64_t bytes)
    {
        // Items are padded to a multiple of 4: 5 bytes take (5 + 3) / 4 * 4 = 8. The 64-bit type
        // keeps the rounding from wrapping at a 32-bit length.
        uint64_t padded = (bytes + 3) / 4 * 4;
        if (padded > m_size - m_at)
            return false;
        m_at += static_cast<size_t>(padded);
        return true;
    }
    // A count of things that each take at least minimum bytes.
    bool Count(uint32_t& n, uint64_t minimum) { return Word(n) && static_cast<uint64_t>(n) * minimum <= m_size - m_at; }
    // Reads a tag and a count, then calls item once per entry, and each call moves m_at past that
    // entry. An absent list is written as two zero words. Every entry begins with the 4-byte
    // length of its name, which gives the lower limit for the count.
    template<typename Item> bool List(uint32_t tag, Item item)
    {
        uint32_t t, n;
        if (!Word(t) || !Count(n, 4))
            return false;
        if (t == 0)
            return n == 0;
        if (t != tag)
            return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!item())
                return false;
        return true;
    }
    bool Name()
    {
        uint32_t length;
        return Count(length, 1) && length <= NC_MAX_NAME && Skip(length);
    }
    // Bytes of one value of a netCDF type. 0 stands for a type that these two format versions do
    // not have, and the callers refuse it.
    static uint64_t TypeSize(uint32_t type)
    {
        switch (type) {
        case 1:
        case 2:
            return 1;
        case 3:
            return 2;
        case 4:
        case 5:
            return 4;
        case 6:
            return 8;
        default:
            return 0;
        }
    }
    bool Dimension()
    {
        // The length is not judged here; DataSize and GetFloats compare it later with the file's
        // size and with their limits.
        uint32_t length;
        return Name() && Word(length);
    }
    bool Attribute()
    {
        uint32_t type, n;
        // TypeSize is tested for 0 before it reaches Count: with a minimum of 0 bytes, any number
        // of values would seem to fit.
        if (!Name() || !Word(type) || TypeSize(type) == 0 || !Count(n, TypeSize(type)))
            return false;
        return Skip(static_cast<uint64_t>(n) * TypeSize(type));
    }
    bool Variable()
    {
        uint32_t dims, type, vsize;
        if (!Name() || !Count(dims, 4) || dims > NC_MAX_VAR_DIMS || !Skip(4ull * dims))
            return false;
        if (!List(0x0C, [this] { return Attribute(); }))
            return false;
        // In version 1 the start is one word and high stays 0; in version 2 the upper word comes
        // first.
        uint32_t high = 0, low = 0;
        if (!Word(type) || TypeSize(type) == 0 || !Word(vsize) || (m_offsetSize == 8 && !Word(high)) || !Word(low))
            return false;
        // Values that start at 1200 and take 400 bytes end at 1600. The largest end over all
        // variables is kept, as their order in the file is not assumed.
        m_dataEnd = std::max<uint64_t>(m_dataEnd, (static_cast<uint64_t>(high) << 32 | low) + vsize);
        return true;
    }

    const unsigned char* m_data;
    size_t m_size;
    // The next unread byte. It never passes m_size, since each step forward is compared with the
    // rest first; that keeps m_size - m_at from wrapping around.
    size_t m_at = 0;
    size_t m_offsetSize = 4;
    uint64_t m_dataEnd = 0;

public:
    // After a successful Check: where the file's header and values end.
    uint64_t End() const { return std::max<uint64_t>(m_at, m_dataEnd); }
    // Where the variable list ends. Meaningful only after a successful Check.
    uint64_t HeaderEnd() const { return m_at; }
};

// 0 is free to mean "damaged", because a header that passes takes at least the 4 bytes of its
// signature.
uint64_t ClassicFileEnd(const unsigned char* data, size_t size)
{
    CHeaderCheck header(data, size);
    return header.Check() ? header.End() : 0;
}

uint64_t ClassicHeaderEnd(const unsigned char* data, size_t size)
{
    CHeaderCheck header(data, size);
    return header.Check() ? header.HeaderEnd() : 0;
}

// Bytes the variables' values take at least (each padded to 4 bytes, as the
// classic format stores them); a file shorter than that was cut off.
bool DataSize(int nc, unsigned long long& bytes)
{
    bytes = 0;
    int vars = 0;
    if (nc_inq_nvars(nc, &vars) != NC_NOERR)
        return false;
    for (int v = 0; v < vars; ++v) {
        nc_type type;
        int dims = 0;
        int dimIds[NC_MAX_VAR_DIMS];
        size_t typeSize = 0;
        if (nc_inq_var(nc, v, nullptr, &type, &dims, dimIds, nullptr) != NC_NOERR
            || nc_inq_type(nc, type, nullptr, &typeSize) != NC_NOERR)
            return false;
        // A variable without dimensions counts as one value. Five names of 32 bytes take 160
        // bytes; three 2-byte values take 6, padded to 8.
        unsigned long long count = 1;
        for (int d = 0; d < dims; ++d) {
            size_t length = 0;
            if (nc_inq_dimlen(nc, dimIds[d], &length) != NC_NOERR)
                return false;
            count *= length;
            // A variable declared with more than 2^40 values makes the function fail, which
            // ReadOpenFile reports as a truncated file.
            if (count > (1ull << 40))
                return false;
        }
        bytes += (count * typeSize + 3) / 4 * 4;
    }
    return true;
}

// The stored samples of a trace with any uniform interval and delay: the
// trace interpolated to 15 points per second from time 0, each compressed
// sample the mean of the positions it stands for, in mV x 10000 / signal scale.
// The largest value a stored sample holds: INT32_MAX counts of 1/10000 mV at
// signal scale 10.
constexpr double kLargestMilliVolts = 2147483.0;

// Takes the points by value because it cleans them in place. The run lasts delay + interval x
// points, is cut at kTimeCount positions and gives at least one sample. An empty result means that
// the trace is too large to store; signalScale is set only when samples are returned. The points
// must not be empty and the interval must be positive, which ReadTrace ensures.
std::vector<int32_t> ResampleTrace(
    std::vector<float> ordinate, double interval, double delay, double scaleToMilliVolts, float& signalScale)
{
    // Missing points count as 0 mV; left as they are, a NaN or the absent mark would enter the
    // mean of every sample that touches them.
    for (float& v : ordinate)
        if (!std::isfinite(v) || v == kAbsent)
            v = 0.0f;
    // Interpolates linearly: with an interval of 0.2 s and no delay, 0.5 s gives x = 2.5, halfway
    // between points 2 and 3. Times before the first point take its value and times from the last
    // point on take the last value, so i + 1 stays inside the trace.
    auto valueAt = [&](double seconds) {
        double x = (seconds - delay) / interval;
        if (x <= 0)
            return static_cast<double>(ordinate.front());
        size_t i = static_cast<size_t>(x);
        if (i + 1 >= ordinate.size())
            return static_cast<double>(ordinate.back());
        double f = x - static_cast<double>(i);
        return ordinate[i] * (1 - f) + ordinate[i + 1] * f;
    };
    // The small 1e-6 below makes up for rounding: three points of 1/15 s could come out just under
    // 3 positions, and the floor would then lose the last one.
    const double runSeconds = delay + interval * static_cast<double>(ordinate.size());
    const int positions
        = static_cast<int>(std::min<double>(std::floor(runSeconds * kPositionsPerSecond + 1e-6), TimeAxis::kTimeCount));
    // The compressed index of the last position, plus one, is the number of samples. It is held
    // between 1 and kStoredCount, also when a negative delay leaves no position at all.
    const int stored = std::max(
        1, std::min(CChromatogram::ToCompressedIndex(std::max(positions, 1) - 1) + 1, TimeAxis::kStoredCount));
    std::vector<double> mean(static_cast<size_t>(stored), 0.0);
    double largest = 0;
    for (int s = 0; s < stored; ++s) {
        // The same span of positions as in ExpandedTrace, so a sample that was spread over four
        // equal points averages back to its own value.
        int first = CChromatogram::ToLinearIndex(s);
        int next = std::max(first + 1, CChromatogram::ToLinearIndex(s + 1));
        double sum = 0;
        for (int t = first; t < next; ++t)
            sum += valueAt(t / kPositionsPerSecond);
        mean[static_cast<size_t>(s)] = sum / (next - first) * scaleToMilliVolts;
        largest = std::max(largest, std::fabs(mean[static_cast<size_t>(s)]));
    }
    // A stored sample holds at most this many mV (at signal scale 10); a
    // trace beyond it cannot be stored and is refused (empty result).
    if (!(largest <= kLargestMilliVolts))
        return {};
    // Signal scale 10 holds traces beyond the normal full scale (mV x 1000 counts).
    signalScale = largest > 2498.0 ? 10.0f : 1.0f;
    // 3000 mV is above the limit for scale 1 and is stored at scale 10 as 3000 x 10000 / 10 =
    // 3000000 counts. Rounding to the nearest count matters because the file holds floats: a value
    // just below a whole count would otherwise lose one.
    std::vector<int32_t> samples(mean.size());
    for (size_t s = 0; s < mean.size(); ++s)
        samples[s] = static_cast<int32_t>(std::clamp(
            std::lround(mean[s] * 10000.0 / signalScale), static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX)));
    return samples;
}

bool ReadTrace(int nc, CChromatogram& result, std::string* error)
{
    std::vector<float> ordinate;
    bool present = false;
    if (!GetFloats(nc, "ordinate_values", kMaxPoints, ordinate, present, error))
        return false;
    if (!present)
        return SetError(error, "not an ANDI chromatogram: it has no ordinate_values");
    if (ordinate.empty())
        return SetError(error, "the chromatogram has no points");
    // There is no usable default for the interval, as the points would have no times. The fallback
    // 0 marks a missing one and fails the test below.
    float interval = ScalarOr(nc, "actual_sampling_interval", 0.0f);
    if (!(interval > 0.0f) || interval > 3600.0f)
        return SetError(error, "not an ANDI chromatogram: actual_sampling_interval is missing or not positive");
    // A file without a delay starts at time 0.
    const float delay = ScalarOr(nc, "actual_delay_time", 0.0f);
    if (!(std::fabs(delay) <= 86400.0f))
        return SetError(error, "actual_delay_time is out of range");

    // A missing unit, or one not listed here, leaves the values as mV. A trace in V is multiplied
    // by 1000: 0.25 V becomes 250 mV.
    const std::string unit = GetText(nc, NC_GLOBAL, "detector_unit");
    double scaleToMilliVolts = 1.0;
    if (unit == "V" || unit == "Volts" || unit == "volts")
        scaleToMilliVolts = 1000.0;
    else if (unit == "uV" || unit == "microvolts")
        scaleToMilliVolts = 0.001;

    // The file holds the interval as a float: the detector's rate, 1/15 s,
    // is taken exactly, so that the positions fall on the file's points and
    // a file this program wrote reads back sample for sample.
    double exactInterval = interval;
    // The float nearest to 1/15 is off by less than one part in ten million, well inside this
    // tolerance.
    if (std::fabs(interval * kPositionsPerSecond - 1.0) < 1e-6)
        exactInterval = 1.0 / kPositionsPerSecond;
    float signalScale = 1.0f;
    std::vector<int32_t> samples
        = ResampleTrace(std::move(ordinate), exactInterval, delay, scaleToMilliVolts, signalScale);
    // ResampleTrace makes at least one sample for a trace it accepts, so an empty result can only
    // mean a value beyond the limit.
    if (samples.empty())
        return SetError(error,
            QuelFormat("ordinate values out of range: the trace goes beyond %.0f mV, more than an analysis holds",
                kLargestMilliVolts));
    result.SetSignalScale(signalScale);
    result.SetData(static_cast<int>(samples.size()), samples.data(), static_cast<int>(samples.size()) - 1);
    return true;
}

// One number of an attribute of the file; false when it is missing, not a
// single number, or not finite.
bool GetNumber(int nc, const char* name, double& value)
{
    size_t length = 0;
    nc_type type;
    // Text and arrays are refused before the read, which has room for one double only.
    if (nc_inq_att(nc, NC_GLOBAL, name, &type, &length) != NC_NOERR || type == NC_CHAR || length != 1)
        return false;
    return nc_get_att_double(nc, NC_GLOBAL, name, &value) == NC_NOERR && std::isfinite(value);
}

void ReadOwnNumbers(int nc, CChromatogram& result)
{
    // A value that fails a test is passed over without an error, since files of other programs
    // have none of these attributes. The comparison with floor lets 2.0 through as a whole number
    // and stops 2.5.
    for (const OwnNumber& own : kOwnNumbers) {
        double value = 0;
        if (GetNumber(nc, own.name, value) && value >= own.minimum && value <= own.maximum
            && (!own.whole || value == std::floor(value)))
            own.set(result, value);
    }
    size_t length = 0;
    nc_type type;
    std::vector<float> factors(CChromatogram::kKFactorCount);
    // The length has to match before the read, because the library fills the buffer with as many
    // floats as the attribute holds. A factor that is not finite is skipped alone; the others are
    // still set.
    if (nc_inq_att(nc, NC_GLOBAL, "orvane_k_factors", &type, &length) == NC_NOERR && type != NC_CHAR
        && length == factors.size() && nc_get_att_float(nc, NC_GLOBAL, "orvane_k_factors", factors.data()) == NC_NOERR)
        for (int i = 0; i < CChromatogram::kKFactorCount; ++i)
            if (std::isfinite(factors[static_cast<size_t>(i)]))
                result.SetKFactor(i, factors[static_cast<size_t>(i)]);
    const std::string formula = GetText(nc, NC_GLOBAL, "orvane_back_flush_formula");
    // GetText gives an empty string for a missing formula as well as for an empty one. This second
    // look sets an empty formula and lets a missing one keep the default.
    if (nc_inq_att(nc, NC_GLOBAL, "orvane_back_flush_formula", &type, &length) == NC_NOERR && type == NC_CHAR)
        result.SetBackFlushStr(CString(formula));
}

void ReadDescription(int nc, CChromatogram& result)
{
    // A stamp that cannot be parsed leaves the time as it is in a new analysis, while missing
    // texts below are set to empty strings.
    CQuelTime when;
    if (ParseTimeStamp(GetText(nc, NC_GLOBAL, "injection_date_time_stamp"), when))
        result.SetTime(when);
    result.SetNotes(CString(GetText(nc, NC_GLOBAL, "administrative_comments")));
    result.SetTag(CString(GetText(nc, NC_GLOBAL, "sample_name")));
    result.SetInstrument(CString(GetText(nc, NC_GLOBAL, "instrument_id")));
    // Matches "ECD" anywhere in the name; every other detector, or none, counts as PID.
    const bool ecd = GetText(nc, NC_GLOBAL, "detector_name").find("ECD") != std::string::npos;
    result.SetDetector(ecd ? 0 : 1);
    // A sample run unless the file says otherwise (orvane_channel).
    result.SetChannel(0);
    // Comes after SetChannel, so that orvane_channel can replace the 0 set there.
    ReadOwnNumbers(nc, result);
}

// The names of a char variable of rows names, each at most 1024 bytes wide;
// empty names where the variable is missing or of another shape.
std::vector<std::string> ReadNames(int nc, const char* name, size_t rows)
{
    std::vector<std::string> names(rows);
    int var, dims = 0, dimIds[2];
    size_t count = 0, width = 0;
    nc_type type;
    // The order of the tests matters: dims is known to be 2 before the IDs are written into the
    // two places of dimIds. The limits on rows and width bound the buffer allocated next.
    if (nc_inq_varid(nc, name, &var) != NC_NOERR || nc_inq_vartype(nc, var, &type) != NC_NOERR || type != NC_CHAR
        || nc_inq_varndims(nc, var, &dims) != NC_NOERR || dims != 2 || nc_inq_vardimid(nc, var, dimIds) != NC_NOERR
        || nc_inq_dimlen(nc, dimIds[0], &count) != NC_NOERR || nc_inq_dimlen(nc, dimIds[1], &width) != NC_NOERR
        || count != rows || width == 0 || width > 1024)
        return names;
    std::vector<char> text(rows * width);
    if (nc_get_var_text(nc, var, text.data()) != NC_NOERR)
        return names;
    for (size_t i = 0; i < rows; ++i) {
        // strnlen stops at the width, as a name may fill its row without a closing zero. Blanks
        // that pad a row are then removed.
        names[i] = std::string(&text[i * width], strnlen(&text[i * width], width));
        while (!names[i].empty() && names[i].back() == ' ')
            names[i].pop_back();
    }
    return names;
}

// The peak table: only the retention times are required of it.
bool ReadPeaks(int nc, CChromatogram& result, std::string* error)
{
    std::vector<float> rt;
    bool present = false;
    if (!GetFloats(nc, "peak_retention_time", kMaxPeaks, rt, present, error))
        return false;
    // A file without a peak table is valid and gives an analysis without peaks.
    if (!present || rt.empty())
        return true;
    const size_t n = rt.size();
    // Loads an optional column. One that is missing, or whose length differs from the retention
    // times, is filled with kAbsent, so the loop below can use index i in every column. Only a
    // column that GetFloats refuses fails the whole table.
    auto column = [&](const char* name, std::vector<float>& out) {
        bool have = false;
        if (!GetFloats(nc, name, kMaxPeaks, out, have, error))
            return false;
        if (!have || out.size() != n)
            out.assign(n, kAbsent);
        return true;
    };
    std::vector<float> start, end, area, height, amount, bStart, bStartValue, bStop, bStopValue, status, mark;
    if (!column("peak_start_time", start) || !column("peak_end_time", end) || !column("peak_area", area)
        || !column("peak_height", height) || !column("peak_amount", amount) || !column("baseline_start_time", bStart)
        || !column("baseline_start_value", bStartValue) || !column("baseline_stop_time", bStop)
        || !column("baseline_stop_value", bStopValue) || !column("orvane_peak_status", status)
        || !column("orvane_peak_mark", mark))
        return false;
    // A byte of the file's own, or 0.
    auto byteOr0
        = [](float v) { return std::isfinite(v) && v >= 0.0f && v <= 255.0f ? static_cast<unsigned char>(v) : 0; };
    const std::vector<std::string> names = ReadNames(nc, "peak_name", n);
    // Picks the value if there is one and the fallback otherwise; nested calls form a chain of
    // choices.
    auto presentOr = [](float v, float fallback) { return std::isfinite(v) && v != kAbsent ? v : fallback; };
    // Retention times an analysis can hold: within its longest run.
    const float longest = static_cast<float>(TimeAxis::kTimeCount) / static_cast<float>(kPositionsPerSecond);
    for (size_t i = 0; i < n; ++i) {
        // A peak without a retention time cannot be placed and is skipped alone, while a time
        // outside the run refuses the file.
        if (!std::isfinite(rt[i]) || rt[i] == kAbsent)
            continue;
        if (rt[i] < 0.0f || rt[i] > longest)
            return SetError(error,
                QuelFormat("peak %d: retention time %g s is outside 0 to %.0f s", static_cast<int>(i) + 1,
                    static_cast<double>(rt[i]), static_cast<double>(longest)));
        CPeak peak;
        // An unnamed peak becomes "Unknown", the same word for which the peak table writes no
        // amount.
        peak.SetName(CString(names[i].empty() ? "Unknown" : names[i]));
        peak.SetRetentionTime(rt[i]);
        // With no start time, a baseline start of 112 s is taken; with neither, the start is the
        // retention time itself. The end time follows the same chain.
        peak.SetStartTime(presentOr(start[i], presentOr(bStart[i], rt[i])));
        peak.SetEndTime(presentOr(end[i], presentOr(bStop[i], rt[i])));
        peak.SetArea(presentOr(area[i], 0.0f));
        peak.SetHeight(presentOr(height[i], 0.0f));
        peak.SetConcentration(presentOr(amount[i], 0.0f));
        peak.SetBaselineStart(presentOr(bStartValue[i], 0.0f));
        peak.SetBaselineEnd(presentOr(bStopValue[i], 0.0f));
        peak.SetStatus(byteOr0(status[i]));
        peak.SetMark(byteOr0(mark[i]));
        result.AddPeak(peak);
    }
    return true;
}

bool ReadOpenFile(int nc, unsigned long long fileSize, CChromatogram& c, std::string* error)
{
    unsigned long long dataSize = 0;
    // fileSize is the real size and not that of the padded copy; otherwise the zeros added in
    // LoadAndiMemory could pass as the values of a file that was cut off.
    if (!DataSize(nc, dataSize) || dataSize > fileSize)
        return SetError(error, "the file is truncated: it ends before the data its header announces");
    // Filled apart from c, which is assigned only after the trace and the peaks have been
    // accepted.
    CChromatogram result;
    if (!ReadTrace(nc, result, error) || !ReadPeaks(nc, result, error))
        return false;
    ReadDescription(nc, result);
    c = result;
    // Assignment keeps the target's assay name and ID; the file's method name
    // is the name, and the ID is the file's own (0 when it has none).
    c.SetAssayName(GetText(nc, NC_GLOBAL, "company_method_name").c_str());
    c.SetAssayID(result.GetAssayID());
    return true;
}

} // namespace

int SaveAndiFile(CChromatogram& chromatogram, const std::string& path, std::string* error)
{
    // The destination is checked before the file is built, and written by the
    // same atomic replace as every other file (mode and links kept, devices,
    // read-only files and hard-linked files refused).
    CAtomicFile file;
    if (!file.Open(path.c_str()))
        return SetError(error, QuelFileErrorText(file.GetError()));
    std::vector<unsigned char> bytes;
    // Nothing has been written to file at this point, so a failed build ends without a Commit.
    // WriteFile has set the error text.
    if (!WriteFile(chromatogram, bytes, error))
        return 0;
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit())
        return SetError(error, QuelFileErrorText(file.GetError()));
    return 1;
}

int LoadAndiFile(CChromatogram& chromatogram, const std::string& path, std::string* error)
{
    // Only a regular file, opened without blocking (a FIFO would never end),
    // and no larger than the largest file the limits allow.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return SetError(error, std::strerror(errno));
    struct stat info
    { };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return SetError(error, "not a regular file");
    }
    if (static_cast<unsigned long long>(info.st_size) > kMaxFileBytes) {
        close(fd);
        return SetError(error, "too large for an ANDI chromatogram");
    }
    // Sized from fstat, so bytes added to the file later are not read.
    std::vector<unsigned char> bytes(static_cast<size_t>(info.st_size));
    size_t got = 0;
    // read may return less than was asked for, or stop for a signal (EINTR), so it is repeated
    // until the buffer is full. An end of file or an error leaves the loop early; the bytes that
    // arrived go on to the checks in LoadAndiMemory.
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    return LoadAndiMemory(chromatogram, bytes.data(), bytes.size(), error);
}

int LoadAndiMemory(CChromatogram& chromatogram, const void* data, size_t size, std::string* error)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The HDF5 signature, with which netCDF-4 files begin, gets a message of its own, because such
    // a file is netCDF as well and would else be called damaged.
    if (size >= 4 && bytes[0] == 0x89 && bytes[1] == 'H' && bytes[2] == 'D' && bytes[3] == 'F')
        return SetError(error, "not a netCDF classic file (netCDF-4 files are not read)");
    if (!CHeaderCheck(bytes, size).Check())
        return SetError(error, "not an ANDI chromatogram (no netCDF classic header, or a damaged one)");
    int nc = -1;
    // The library reads the header in blocks that may reach past the end of
    // a small file, which it refuses in memory ("Operation not permitted"):
    // zeros after the end give it room. What the file holds is checked
    // against its real size.
    const size_t headerEnd = static_cast<size_t>(std::min<uint64_t>(ClassicHeaderEnd(bytes, size), size));
    std::vector<unsigned char> copy(bytes, bytes + size);
    // A file of 3000 bytes with a smaller header grows to 3000 + 8192 = 11192 bytes; one of 30000
    // bytes with a header of 20000 grows to 50000. The library works on this buffer without taking
    // it over, so copy has to live until nc_close.
    copy.resize(size + std::max<size_t>(8192, headerEnd), 0);
    int status = nc_open_mem("memory.cdf", NC_NOWRITE, copy.size(), copy.data(), &nc);
    if (status != NC_NOERR)
        return SetError(error, "not an ANDI chromatogram (" + std::string(nc_strerror(status)) + ")");
    // Gets size and not copy.size(), so that the added zeros do not count as file content.
    bool ok = ReadOpenFile(nc, size, chromatogram, error);
    nc_close(nc);
    return ok ? 1 : 0;
}

} // namespace Andi
