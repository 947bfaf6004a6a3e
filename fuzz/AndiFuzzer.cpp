// Reads arbitrary bytes as an ANDI chromatography file. What reads must stay
// within the stored-sample and peak limits.

#include "data/AndiFormat.h"
#include "data/Chromatogram.h"
#include "data/TimeAxis.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CChromatogram c;
    std::string error;
    if (Andi::LoadAndiMemory(c, data, size, &error)) {
        if (c.GetRawStop() > TimeAxis::kStoredCount || c.GetPeakCount() > static_cast<int>(Andi::kMaxPeaks)) {
            std::fprintf(stderr, "reader went past its limits\n");
            std::abort();
        }
    } else if (error.empty()) {
        std::fprintf(stderr, "refused without a reason\n");
        std::abort();
    }
    return 0;
}
