// Reads arbitrary bytes as the location file beside an analysis. A text that
// reads is written again: reading that must give the same text once more.

#include "link/location/LocationSidecar.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CLocationFix fix;
    if (!LocationSidecar::Parse(std::string(reinterpret_cast<const char*>(data), size), fix))
        return 0;
    const std::string text = LocationSidecar::Format(fix);
    CLocationFix again;
    if (!LocationSidecar::Parse(text, again) || LocationSidecar::Format(again) != text) {
        std::fprintf(stderr, "a location that reads does not read back as written\n");
        std::abort();
    }
    return 0;
}
