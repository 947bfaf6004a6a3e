// Reads arbitrary bytes as a Lindquay raw file in the Linkway stand-in and
// answers the exchange from them: a file is taken only when its point count
// fits, and never more points are sent than it holds or the client asked for.

#include "linkway-standin/LinkwayStandIn.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned asked = data[0] * 7u;
    CLinkwayStandIn standIn;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int loaded = standIn.LoadRaw(bytes);
    if (loaded && 1524 + 4 * standIn.GetSamples().size() > bytes.size())
        std::abort();
    standIn.OnPoke("RAW", "RAW_POINT_COUNT", std::to_string(asked));
    std::string reply;
    const int answered = standIn.OnRequest("RAW", "RAW_DATA_HANDLE", reply);
    if (answered != loaded || reply.size() > 4 * std::min<size_t>(asked, standIn.GetSamples().size()))
        std::abort();
    for (const char* item : { "IN_SAMP_RATE", "IN_RANGE", "AD_NUM_POINTS" })
        if (standIn.OnRequest("RAW", item, reply) != loaded)
            std::abort();
    return 0;
}
