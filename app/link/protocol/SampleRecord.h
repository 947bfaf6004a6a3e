#pragma once
// CSampleRecord: a chromatogram's samples as the instrument sends them, live
// while a run goes (type 9) and for a log entry (type 11): a 38-byte header
// (signal factor at 4, maximum index at 34, sample count at 36) and up to
// 5000 samples in the packed 16-bit form.

#include "link/protocol/ProtocolConstants.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CChromatogram;

struct CSampleRecord
{
    float factor = 0.001f; // signal factor of CChromatogram::SetData (packed form)
    uint16_t maxIndex = 0; // stored index of the end of the analysis
    std::vector<int16_t> samples; // packed form

    // The sample count of a live record of length bytes, as the receiver works
    // it out while the record grows: (length - 38) / 2, 0 when shorter.
    static size_t LiveSampleCount(size_t length);
    // Writes that count into the record's count field (when the header is there).
    static void StampLiveSampleCount(uint8_t* data, size_t length);

    // A live record: the count comes from the length. 1 when the header was there.
    static int DecodeLive(const uint8_t* data, size_t length, CSampleRecord& record);
    // A log entry record: the count as sent, but never more samples than the
    // length holds. 1 when the header and every sample counted were there.
    static int DecodeLog(const uint8_t* data, size_t length, CSampleRecord& record);

    // Header and samples (at most 5000); the count field is the number of samples.
    std::vector<uint8_t> Encode() const;

    // CChromatogram::SetData with these samples, maximum index and factor.
    void ApplyTo(CChromatogram& chromatogram) const;
};
