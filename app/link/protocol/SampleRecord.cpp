/*
 * Turns sample records into a factor, a maximum index and a list of samples, and back into bytes.
 * Both decoders share one header reader and one sample reader and differ in where the count comes
 * from: the length for a live record, the count field capped by the length for a log entry.
 * ApplyTo then hands the decoded fields to a chromatogram.
 */
#include "link/protocol/SampleRecord.h"

#include "data/Chromatogram.h"
#include "link/protocol/RecordConvert.h"

#include <algorithm>

namespace {

void ReadHeader(const uint8_t* data, size_t length, CSampleRecord& record)
{
    // A block of full header size lets the fixed offsets below be read even when fewer bytes came.
    CByteBlock header(kSampleHeaderSize);
    if (data && length)
        header.Put(0, data, std::min(length, kSampleHeaderSize));
    record.factor = header.GetF32(4);
    record.maxIndex = header.GetU16(34);
}

void ReadSamples(const uint8_t* data, size_t count, CSampleRecord& record)
{
    // No length reaches this function, so count must already fit the data. With a count of 0 data
    // is not touched and may be null.
    record.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* at = data + kSampleHeaderSize + 2 * i;
        record.samples[i] = static_cast<int16_t>(at[0] | (at[1] << 8));
    }
}

} // namespace

size_t CSampleRecord::LiveSampleCount(size_t length)
{
    // The length test comes first because the unsigned subtraction would wrap below 38. For 43
    // bytes the result is (43 - 38) / 2 = 2; the odd byte is dropped.
    return length < kSampleHeaderSize ? 0 : std::min((length - kSampleHeaderSize) / 2, kMaxSamples);
}

void CSampleRecord::StampLiveSampleCount(uint8_t* data, size_t length)
{
    if (!data || length < kSampleHeaderSize)
        return;
    size_t count = LiveSampleCount(length);
    data[36] = static_cast<uint8_t>(count);
    data[37] = static_cast<uint8_t>(count >> 8);
}

int CSampleRecord::DecodeLive(const uint8_t* data, size_t length, CSampleRecord& record)
{
    if (!data)
        length = 0;
    ReadHeader(data, length, record);
    ReadSamples(data, LiveSampleCount(length), record);
    return length >= kSampleHeaderSize ? 1 : 0;
}

int CSampleRecord::DecodeLog(const uint8_t* data, size_t length, CSampleRecord& record)
{
    if (!data)
        length = 0;
    ReadHeader(data, length, record);
    size_t sent = length >= kSampleHeaderSize ? static_cast<size_t>(data[36] | (data[37] << 8)) : 0;
    // If 100 samples are announced in a record of 138 bytes, only 50 are read and the result is 0.
    size_t count = std::min(sent, LiveSampleCount(length));
    ReadSamples(data, count, record);
    return length >= kSampleHeaderSize && count == sent ? 1 : 0;
}

std::vector<uint8_t> CSampleRecord::Encode() const
{
    const size_t count = std::min(samples.size(), kMaxSamples);
    CByteBlock b(kSampleHeaderSize + 2 * count);
    b.PutF32(4, factor);
    b.PutU16(34, maxIndex);
    b.PutU16(36, static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i)
        b.PutS16(kSampleHeaderSize + 2 * i, samples[i]);
    return std::vector<uint8_t>(b.Data(), b.Data() + b.Size());
}

void CSampleRecord::ApplyTo(CChromatogram& chromatogram) const
{
    chromatogram.SetData(static_cast<int>(samples.size()), samples.data(), maxIndex, factor);
}
