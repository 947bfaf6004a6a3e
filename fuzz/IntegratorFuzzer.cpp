// Runs the peak integrator over arbitrary samples with arbitrary parameters.
// Layout: byte 0 filter level (signed), byte 1 flags, then the slope up, slope
// down, minimum height, full scale (floats) and delay (int32), then samples.
// Flags: bit 0 samples as 16-bit counts of 0.01 mV (else raw floats, NaN and
// infinity included); bit 1 thresholds from single bytes (reaches the state
// machines more often than raw floats do); bit 2 the full scale from the data
// (else 2498 mV); bit 3 a second run on the same integrator.
#include "integrator/PeakIntegrator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    template<typename T> T Take()
    {
        T value {};
        if (pos + sizeof(T) <= size)
            std::memcpy(&value, data + pos, sizeof(T));
        pos += sizeof(T);
        return value;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in { data, size };
    const int filterLevel = in.Take<int8_t>();
    const uint8_t flags = in.Take<uint8_t>();
    IntegratorInput input;
    input.filterLevel = filterLevel;
    input.slopeUp = in.Take<float>();
    input.slopeDown = in.Take<float>();
    input.minHeight = in.Take<float>();
    const float fullScale = in.Take<float>();
    input.integrationDelay = in.Take<int32_t>();
    if (flags & 2) {
        // The low byte of each field, as a small sane value.
        const uint8_t* field = data + 2;
        auto byteAt = [&](size_t offset) { return 2 + offset < size ? field[offset] : 0; };
        input.slopeUp = byteAt(0) / 16.0f;
        input.slopeDown = byteAt(4) / 16.0f;
        input.minHeight = byteAt(8) / 4.0f;
        input.integrationDelay = byteAt(16) - 8;
    }
    input.fullScale = (flags & 4) ? fullScale : 2498.0f;

    std::vector<float> samples;
    while (in.pos < size) {
        if (flags & 1)
            samples.push_back(in.Take<int16_t>() * 0.01f);
        else
            samples.push_back(in.Take<float>());
    }
    input.signal = samples;

    static CPeakIntegrator integrator;
    std::vector<IntegratedPeak> peaks;
    const int count = integrator.Integrate(input, peaks);
    if (count != static_cast<int>(peaks.size()) || count > 24)
        std::abort();
    if (flags & 8) {
        std::vector<IntegratedPeak> again;
        integrator.Integrate(input, again);
        if (again.size() != peaks.size())
            std::abort();
    }
    return 0;
}
