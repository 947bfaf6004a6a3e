// Lindquay raw files (".RAW"), written by CChromatogram: a fixed
// little-endian layout without padding; every byte not named here is zero.

#include "data/Chromatogram.h"

#include "data/ChromatogramFormats.h"
#include "data/ForeignFields.h"
#include "data/LittleEndian.h"
#include "data/QuelMessage.h"
#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"
#include "quelio/QuelArchive.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using ForeignFields::FormatFailed;
using ForeignFields::TruncateTo;

// Lindquay raw file: header, N samples of s32, trailer.
namespace Lindquay {
// The trailer follows the last sample directly, so N samples make a file of 1524 + 4N + 1824
// bytes.
constexpr size_t kHeaderSize = 1524;
constexpr size_t kTrailerSize = 1824;
// Used both to find the sample count and to map a sample back to its second, so the two stay in
// step.
constexpr int kSamplesPerSecond = 15;
} // namespace Lindquay

} // namespace

// Form for interactive use: it delegates to the overload with a reason and shows that reason in a
// message when saving fails.
int CChromatogram::SaveLQ41FormatFile(const char* path)
{
    std::string reason;
    if (SaveLQ41FormatFile(path, &reason))
        return 1;
    QuelShowMessage(ChromatogramFormatFailureText("Lindquay", false, path ? path : ""), reason);
    return 0;
}

// Shows no message and leaves *reason alone on success. The archive form returns 1 in every case,
// so the outcome here rests on Open and Close, and a failure reported only at closing still makes
// the save fail.
int CChromatogram::SaveLQ41FormatFile(const char* path, std::string* reason)
{
    const char* shown = path ? path : "";
    CArchiveFile file;
    if (!file.Open(shown, CArchiveFile::modeCreate | CArchiveFile::modeWrite))
        return FormatFailed(reason, QuelFileErrorText(file.GetError()));
    SaveLQ41FormatFile(file);
    if (!file.Close())
        return FormatFailed(reason, QuelFileErrorText(file.GetError()));
    return 1;
}

// Samples the curve once per second, finds the offset that lifts it to zero or above, then builds
// the whole file in memory and writes it in one call. The samples must be ready before the header,
// which holds their largest and smallest values.
int CChromatogram::SaveLQ41FormatFile(CQuelArchive& ar)
{
    using namespace Lindquay;
    const float stopTime = GetStopTime();
    // Drops a started last second: a stop time of 90.7 gives 90 seconds and 1350 samples. A
    // negative or NaN stop time gives 0 seconds, hence a file with header and trailer only.
    const int seconds = std::max(0, TruncateTo<int32_t>(stopTime));
    const size_t count = static_cast<size_t>(seconds) * kSamplesPerSecond; // N

    // Microvolts at each whole second; every second's value repeats 15 times.
    std::vector<double> microVolts(static_cast<size_t>(seconds));
    // Held in 64 bits because the lowest 32-bit value, once negated for the offset, does not fit
    // 32 bits.
    int64_t smallest = 0;
    for (int s = 0; s < seconds; ++s) {
        microVolts[static_cast<size_t>(s)] = static_cast<double>(GetData(static_cast<float>(s)) * 1000.0f);
        int32_t value = TruncateTo<int32_t>(microVolts[static_cast<size_t>(s)]);
        smallest = s == 0 ? value : std::min<int64_t>(smallest, value);
    }
    // A curve that dips to -2.5 mV gets offset 2500, so that point is written as 0 and a point at
    // 1.2 mV as 3700. A curve without negative values is not shifted.
    const int64_t offset = smallest < 0 ? -smallest : 0;
    std::vector<int32_t> written(static_cast<size_t>(seconds));
    int32_t largestWritten = 0;
    int32_t smallestWritten = 0;
    for (int s = 0; s < seconds; ++s) {
        // The offset is added before truncation, so -10.6 with offset 2500 becomes 2489, not 2490.
        int32_t value = TruncateTo<int32_t>(microVolts[static_cast<size_t>(s)] + static_cast<double>(offset));
        written[static_cast<size_t>(s)] = value;
        // Both extremes start from the first value; starting from 0 would report a minimum of 0
        // for a curve that stays above it.
        largestWritten = s == 0 ? value : std::max(largestWritten, value);
        smallestWritten = s == 0 ? value : std::min(smallestWritten, value);
    }

    const uint32_t dataBytes = static_cast<uint32_t>(count * 4);
    const size_t trailer = kHeaderSize + count * 4;
    CByteBlock b(trailer + kTrailerSize);

    b.PutU16(0, 1);
    b.PutU16(2, 25);
    b.PutU8(4, static_cast<uint8_t>(m_time.GetDayOfWeek())); // Sunday 1
    b.PutU8(5, static_cast<uint8_t>(m_time.GetDay()));
    b.PutU8(6, static_cast<uint8_t>(m_time.GetMonth()));
    b.PutU16(7, static_cast<uint16_t>(m_time.GetYear()));
    b.PutU8(10, static_cast<uint8_t>(m_time.GetSecond()));
    b.PutU8(11, static_cast<uint8_t>(m_time.GetMinute()));
    b.PutU8(12, static_cast<uint8_t>(m_time.GetHour()));
    b.PutText(13, "Peregrix", 10);
    // Copies bytes 4 to 8, and the next line bytes 9 to 12, so both must come after the date and
    // time fields are filled.
    b.Put(24, b.Data() + 4, 5); // date again
    b.Put(29, b.Data() + 9, 4); // time again
    b.PutText(33, "Orvane", 17);
    b.PutText(50, "File converted from Orvane! Some settings are defaults", 256);
    b.PutU16(306, 0);
    b.PutU16(308, 3);
    b.PutU16(310, 1);
    b.PutText(336, "<NONE>", 68);
    b.PutText(404, "<NONE>", 44);
    // Minutes from the full stop time, including the fraction of a second that the sample count
    // leaves out.
    b.PutF32(448, stopTime / 60.0f);
    b.PutS32(452, largestWritten);
    b.PutS32(456, smallestWritten);
    b.PutU32(460, static_cast<uint32_t>(count));
    b.PutText(464, "UNKNOWN", 16);
    // The three offsets are 1524 plus the data size plus 0, 1192 and 1504. For 90 seconds (5400
    // data bytes) they are 6924, 8116 and 8428. The literals must follow any change of
    // kHeaderSize.
    b.PutU32(480, dataBytes + 1524); // file offset of the trailer
    b.PutU32(484, dataBytes + 2716); // of trailer byte 1192
    b.PutU32(488, dataBytes + 3028); // of trailer byte 1504
    b.PutF32(492, 1.0f);
    b.PutU16(500, 4);
    b.PutText(502, "A", 2);
    for (size_t at : { 504, 506, 508 })
        b.PutU16(at, 1);
    for (size_t at : { 1177, 1185, 1193, 1201, 1209, 1217 })
        b.PutF64(at, 1.0);
    b.PutF64(1233, 100.0);
    b.PutText(1278, "Sample", 16);

    // Integer division repeats each second's value: samples 0 to 14 take second 0, samples 15 to
    // 29 take second 1.
    for (size_t i = 0; i < count; ++i)
        b.PutS32(kHeaderSize + 4 * i, written[i / kSamplesPerSecond]);

    b.PutU16(trailer + 0, 4);
    b.PutU16(trailer + 2, 25);
    b.PutU16(trailer + 820, 0);
    b.PutU16(trailer + 822, 1);
    b.PutF32(trailer + 828, stopTime / 60.0f);
    b.PutF32(trailer + 832, GetMaxTime() / 60.0f);
    // Has to equal kSamplesPerSecond, which sets how many samples are really written.
    b.PutF32(trailer + 836, 15.0f); // samples per second
    b.PutU16(trailer + 842, 1000);
    b.PutU16(trailer + 846, 1);
    b.PutU16(trailer + 848, 100);
    b.PutText(trailer + 850, "Peregrix", 21);
    b.PutText(trailer + 871, "Peregrix", 9);
    b.PutText(trailer + 880, "PID", 16);
    // The offset with its sign turned: adding it to a stored sample gives back the microvolts
    // before the shift, as 3700 - 2500 = 1200.
    b.PutS32(trailer + 1150, TruncateTo<int32_t>(-static_cast<double>(offset)));
    for (size_t at : { 1154, 1162, 1170 })
        b.PutF64(trailer + at, 1.0);
    // This position and trailer byte 1504 are the ones the header points to at bytes 484 and 488,
    // so they must move together.
    b.PutU16(trailer + 1192, 20);
    b.PutU16(trailer + 1194, 25);
    b.PutU16(trailer + 1504, 17);
    b.PutU16(trailer + 1506, 25);

    ar.Write(b.Data(), static_cast<unsigned>(b.Size()));
    return 1;
}
