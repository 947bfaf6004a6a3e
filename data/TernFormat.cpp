// Tern200 analysis files (".GC"), written and read by CChromatogram: a fixed
// little-endian layout without padding; every byte not named here is zero.

#include "data/Chromatogram.h"

#include "data/ChromatogramFormats.h"
#include "data/ForeignFields.h"
#include "data/IntMethodParameters.h"
#include "data/LittleEndian.h"
#include "data/QuelMessage.h"
#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"
#include "quelio/QuelArchive.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using ForeignFields::FormatFailed;
using ForeignFields::TruncateScaled;
using ForeignFields::TruncateTo;

// Why a Tern200 file is refused once it is open.
constexpr const char* kTernRefused = "cut short, or more samples or peaks than a Tern200 file holds";

// Tern200 analysis file: sections in file order and their sizes in bytes.
namespace Tern {
constexpr char kFileSignature[14] = "GC File V 1.0"; // and one zero byte
constexpr size_t kSignatureSize = 14;
constexpr size_t kCountsSize = 6; // n, p, k as s16
constexpr size_t kSettingsSize = 42;
constexpr size_t kInstrumentSize = 1312;
constexpr size_t kIntegrationSize = 60;
constexpr size_t kLibraryRecordSize = 72;
constexpr size_t kResultsSize = 54;
constexpr size_t kPeakSize = 60;
constexpr size_t kWindowSize = 16;
constexpr size_t kScanSize = 24;
constexpr size_t kNotesSize = 386;
constexpr size_t kNotesRead = 385; // a reader takes at most this much of the notes field
constexpr size_t kPeakNameSize = 20;
constexpr int16_t kSignalRange = 1000; // settings block, offset 20
constexpr float kWindowSignalUnit = 10240.0f;

constexpr size_t kHeadSize = kSignatureSize + kCountsSize;

// Where each section starts, for n samples, p peaks and k library records.
struct Layout
{
    size_t settings, instrument, integration, library, results, peaks, window, scan, samples, notes, end;
    Layout(size_t n, size_t p, size_t k)
    {
        settings = kHeadSize;
        instrument = settings + kSettingsSize;
        integration = instrument + kInstrumentSize;
        library = integration + kIntegrationSize;
        results = library + k * kLibraryRecordSize;
        peaks = results + kResultsSize;
        window = peaks + p * kPeakSize;
        scan = window + kWindowSize;
        samples = scan + kScanSize;
        notes = samples + n * 2;
        end = notes + kNotesSize;
    }
};
} // namespace Tern

} // namespace

// --- Tern200 ---------------------------------------------------------------

int CChromatogram::SaveTernFormatFile(const char* path)
{
    std::string reason;
    if (SaveTernFormatFile(path, &reason))
        return 1;
    QuelShowMessage(ChromatogramFormatFailureText("Tern200", false, path ? path : ""), reason);
    return 0;
}

int CChromatogram::SaveTernFormatFile(const char* path, std::string* reason)
{
    const char* shown = path ? path : "";
    CArchiveFile file;
    if (!file.Open(shown, CArchiveFile::modeCreate | CArchiveFile::modeWrite))
        return FormatFailed(reason, QuelFileErrorText(file.GetError()));
    SaveTernFormatFile(file);
    // The file is stored only now; a failure here leaves any old file.
    if (!file.Close())
        return FormatFailed(reason, QuelFileErrorText(file.GetError()));
    return 1;
}

int CChromatogram::SaveTernFormatFile(CQuelArchive& ar)
{
    using namespace Tern;
    const int n = std::min(GetRawStop(), kTernMaxSamples);
    const int p = std::min(GetPeakCount(), kTernMaxPeaks);
    const Layout at(static_cast<size_t>(n), static_cast<size_t>(p), 0);
    CByteBlock b(at.end);

    b.Put(0, kFileSignature, kSignatureSize);
    b.PutS16(14, static_cast<int16_t>(n));
    b.PutS16(16, static_cast<int16_t>(p));
    b.PutS16(18, 0); // no library records

    // Settings: fixed values of the Tern200.
    const int16_t settings[] = { 100, 100, 100, 0, 0, 0, 50, 2, 4, 80, kSignalRange };
    for (size_t i = 0; i < std::size(settings); ++i)
        b.PutS16(at.settings + 2 * i, settings[i]);
    b.PutF32(at.settings + 22, 10.0f);

    b.PutS16(at.instrument + 0, 100);
    b.PutS16(at.instrument + 2, 20);
    b.PutS16(at.instrument + 6, 10000);
    b.PutS16(at.instrument + 8, 1000);
    b.PutS16(at.instrument + 10, 20);

    const size_t integration = at.integration;
    b.PutU8(integration + 0, m_filterLevel);
    b.PutU8(integration + 1, m_mode);
    b.PutF32(integration + 4, m_manualSlopeUp);
    b.PutF32(integration + 8, m_manualSlopeDown);
    b.PutF32(integration + 12, m_manualMinHeight);
    b.PutS32(integration + 16, TruncateScaled<int32_t>(m_autoSlopeUp, 10.0));
    b.PutS32(integration + 20, TruncateScaled<int32_t>(m_autoSlopeDown, 10.0));
    b.PutS32(integration + 24, TruncateScaled<int32_t>(m_autoMinHeight, 10.0));
    b.PutS32(integration + 28, 0);
    b.PutF32(integration + 32, 10.0f);
    b.PutS16(integration + 36, TruncateTo<int16_t>(m_intDelay));

    const size_t results = at.results;
    b.PutText(results + 2, "6823 results", 20);
    b.PutU8(results + 23, static_cast<uint8_t>(m_time.GetYear() - 1900));
    b.PutU8(results + 24, static_cast<uint8_t>(m_time.GetMonth()));
    b.PutU8(results + 25, static_cast<uint8_t>(m_time.GetDay()));
    b.PutU8(results + 27, static_cast<uint8_t>(m_time.GetHour()));
    b.PutU8(results + 28, static_cast<uint8_t>(m_time.GetMinute()));
    b.PutU8(results + 29, static_cast<uint8_t>(m_time.GetSecond()));
    b.PutS32(results + 30, 0);
    b.PutS16(results + 36, static_cast<int16_t>(p));
    // Whole degrees, low byte.
    b.PutU8(results + 38, static_cast<uint8_t>(TruncateTo<int32_t>(m_columnTemp) & 0xFF));
    b.PutU8(results + 39, static_cast<uint8_t>(TruncateTo<int32_t>(m_ambientTemp) & 0xFF));
    b.PutS32(results + 40, TruncateScaled<int32_t>(m_manualSlopeUp, 10.0));
    b.PutS32(results + 44, TruncateScaled<int32_t>(m_manualSlopeDown, 10.0));
    b.PutS32(results + 48, TruncateScaled<int32_t>(m_manualMinHeight, 10.0));

    for (int i = 0; i < p; ++i) {
        const CPeak& peak = m_peaks[static_cast<size_t>(i)];
        const size_t r = at.peaks + static_cast<size_t>(i) * kPeakSize;
        b.PutText(r, peak.m_name, kPeakNameSize - 1); // the last byte stays the terminator
        b.PutU8(r + 20, peak.m_status & (CPeak::kAlarm | CPeak::kAlarm2));
        b.PutF32(r + 22, peak.m_concentration);
        b.PutF32(r + 26, peak.m_area);
        b.PutS32(r + 30, TruncateScaled<int32_t>(peak.m_baselineStart, 10000.0));
        b.PutS32(r + 34, TruncateScaled<int32_t>(peak.m_baselineEnd, 10000.0));
        b.PutS32(r + 38, TruncateScaled<int32_t>(peak.m_height, 10000.0));
        b.PutS16(r + 42, TruncateScaled<int16_t>(peak.m_retentionTime, 10.0));
        // Start and end as stored indexes of their time positions.
        int startIndex = ToCompressedIndex(TruncateScaled<int32_t>(peak.m_startTime, 15.0));
        int endIndex = ToCompressedIndex(TruncateScaled<int32_t>(peak.m_endTime, 15.0));
        b.PutS16(r + 44, TruncateTo<int16_t>(startIndex));
        b.PutS16(r + 46, TruncateTo<int16_t>(endIndex));
    }

    // The view window, time per sample and signal in the Tern200's units (an
    // empty chromatogram writes a time range of 0 rather than dividing by 0).
    const float count = static_cast<float>(n);
    b.PutF32(at.window + 0, n > 0 ? m_window.left / count : 0.0f);
    b.PutF32(at.window + 4, n > 0 ? m_window.right / count : 0.0f);
    b.PutF32(at.window + 8, m_window.bottom / kWindowSignalUnit);
    b.PutF32(at.window + 12, m_window.top / kWindowSignalUnit);

    b.PutS16(at.scan + 4, static_cast<int16_t>(n));
    b.PutS16(at.scan + 6, static_cast<int16_t>(n));

    for (int i = 0; i < n; ++i)
        b.PutU16(at.samples + 2 * static_cast<size_t>(i), PackSample(m_rawData[static_cast<size_t>(i)]));

    CString notes = m_notes.substr(0, kNotesSize);
    notes.resize(kNotesSize, ' ');
    b.Put(at.notes, notes.data(), kNotesSize);

    ar.Write(b.Data(), static_cast<unsigned>(b.Size()));
    return 1;
}

int CChromatogram::LoadTernFormatFile(const char* path, int withRawData)
{
    const char* shown = path ? path : "";
    CArchiveFile file;
    if (!file.Open(shown, CArchiveFile::modeRead)) {
        QuelShowMessage(ChromatogramFormatFailureText("Tern200", true, shown), QuelFileErrorText(file.GetError()));
        return 0;
    }
    // A file that is refused (cut short, or more than the reader holds) is
    // reported the same way, so that a conversion never passes it silently.
    if (!LoadTernFormatFile(file, withRawData)) {
        QuelShowMessage(ChromatogramFormatFailureText("Tern200", true, shown), kTernRefused);
        return 0;
    }
    return 1;
}

int CChromatogram::ImportTernFormatFile(const char* path, unsigned char detector)
{
    std::string reason;
    if (ImportTernFormatFile(path, detector, &reason))
        return 1;
    QuelShowMessage(ChromatogramFormatFailureText("Tern200", true, path ? path : ""), reason);
    return 0;
}

int CChromatogram::ImportTernFormatFile(const char* path, unsigned char detector, std::string* reason)
{
    const char* shown = path ? path : "";
    CArchiveFile file;
    if (!file.Open(shown, CArchiveFile::modeRead))
        return FormatFailed(reason, QuelFileErrorText(file.GetError()));
    if (!ReadTernFormat(file, 1, true))
        return FormatFailed(reason, kTernRefused);
    SetDetector(detector);
    return 1;
}

int CChromatogram::LoadTernFormatFile(CQuelArchive& ar, int withRawData)
{
    return ReadTernFormat(ar, withRawData, false);
}

int CChromatogram::ReadTernFormat(CQuelArchive& ar, int withRawData, bool whole)
{
    using namespace Tern;
    // Everything is read and checked before anything is changed.
    CByteBlock head(kHeadSize);
    if (ar.Read(head.Data(), static_cast<unsigned>(head.Size())) != head.Size())
        return 0;
    const int n = head.GetS16(14);
    const int p = head.GetS16(16);
    const int k = head.GetS16(18);
    if (n < 0 || n > kTernMaxSamples || p < 0 || p > kTernMaxPeaks || k < 0 || k > kTernMaxLibrary)
        return 0;
    const Layout at(static_cast<size_t>(n), static_cast<size_t>(p), static_cast<size_t>(k));
    // The rest of the file up to the end of the notes, at positions of the
    // whole file (the head is copied in front).
    CByteBlock b(at.end);
    b.Put(0, head.Data(), kHeadSize);
    const unsigned rest = static_cast<unsigned>(at.end - kHeadSize);
    if (ar.Read(b.Data() + kHeadSize, rest) != rest)
        return 0;

    std::vector<CPeak> peaks(static_cast<size_t>(p));
    for (int i = 0; i < p; ++i) {
        const size_t r = at.peaks + static_cast<size_t>(i) * kPeakSize;
        CPeak& peak = peaks[static_cast<size_t>(i)];
        peak.m_name = b.GetText(r, kPeakNameSize);
        peak.m_status = b.GetU8(r + 20) & (CPeak::kAlarm | CPeak::kAlarm2);
        peak.m_concentration = b.GetF32(r + 22);
        peak.m_area = b.GetF32(r + 26);
        peak.m_baselineStart = static_cast<float>(b.GetS32(r + 30) * 0.0001);
        peak.m_baselineEnd = static_cast<float>(b.GetS32(r + 34) * 0.0001);
        peak.m_height = static_cast<float>(b.GetS32(r + 38) * 0.0001);
        peak.m_retentionTime = static_cast<float>(b.GetS16(r + 42)) * 0.1f;
        peak.m_startTime = static_cast<float>(ToLinearIndex(b.GetS16(r + 44))) / 15.0f;
        peak.m_endTime = static_cast<float>(ToLinearIndex(b.GetS16(r + 46))) / 15.0f;
    }

    if (withRawData) {
        // The window in the chromatogram's units: seconds from the time per
        // sample, mV from the signal range. A window that does not come out
        // as finite numbers is not taken.
        const float range = static_cast<float>(b.GetS16(at.settings + 20)) * kWindowSignalUnit;
        CFRect window(static_cast<float>(n) * b.GetF32(at.window + 0), range * b.GetF32(at.window + 12),
            static_cast<float>(n) * b.GetF32(at.window + 4), range * b.GetF32(at.window + 8), 0);
        if (window.right == window.left)
            window.right += 1.0f;
        if (window.top == window.bottom)
            window.top += 1.0f;
        if (std::isfinite(window.left) && std::isfinite(window.right) && std::isfinite(window.top)
            && std::isfinite(window.bottom))
            SetWindow(window);
        m_rawData.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            m_rawData[static_cast<size_t>(i)] = UnpackSample(b.GetU16(at.samples + 2 * static_cast<size_t>(i)));
    }

    // The peaks after the samples, so that their overlays lie on the new curve.
    RemoveAllPeaks();
    for (const CPeak& peak : peaks)
        AddPeak(peak);
    m_notes = b.GetText(at.notes, kNotesRead);
    m_modified = 1;
    if (!whole)
        return 1;

    // The writer pads the notes with blanks.
    const size_t kept = m_notes.find_last_not_of(' ');
    m_notes.resize(kept == CString::npos ? 0 : kept + 1);
    const size_t results = at.results;
    const CQuelTime time(1900 + b.GetU8(results + 23), b.GetU8(results + 24), b.GetU8(results + 25),
        b.GetU8(results + 27), b.GetU8(results + 28), b.GetU8(results + 29));
    if (time.IsValid())
        m_time = time;
    // Whole degrees in a byte: the oven runs above 127 degrees, the air
    // never does but may be below 0.
    m_columnTemp = static_cast<float>(b.GetU8(results + 38));
    m_ambientTemp = static_cast<float>(static_cast<int8_t>(b.GetU8(results + 39)));
    // Integration values from outside: each taken only inside the range the
    // integration-method dialog accepts, else the chromatogram's own stays.
    const size_t integration = at.integration;
    auto take = [](float& field, IntMethodParameterId id, double value) {
        if (IsValidIntMethodValue(kIntMethodParameters[id], value))
            field = static_cast<float>(value);
    };
    const int filter = b.GetU8(integration + 0);
    if (IsValidIntMethodValue(kIntMethodParameters[kParamFilter], filter + 1))
        m_filterLevel = static_cast<unsigned char>(filter);
    m_mode = b.GetU8(integration + 1) ? 1 : 0;
    take(m_manualSlopeUp, kParamSlopeUp, b.GetF32(integration + 4));
    take(m_manualSlopeDown, kParamSlopeDown, b.GetF32(integration + 8));
    take(m_manualMinHeight, kParamMinHeight, b.GetF32(integration + 12));
    take(m_autoSlopeUp, kParamSlopeUp, b.GetS32(integration + 16) / 10.0);
    take(m_autoSlopeDown, kParamSlopeDown, b.GetS32(integration + 20) / 10.0);
    take(m_autoMinHeight, kParamMinHeight, b.GetS32(integration + 24) / 10.0);
    const int delay = b.GetS16(integration + 36);
    if (IsValidIntMethodValue(kIntMethodParameters[kParamDelay], delay))
        m_intDelay = delay;
    if (withRawData)
        SetAnalysisTime(GetMaxTime());
    return 1;
}
