// The Instrument page's handling of what the instrument sends: any sequence
// of packets of any type, control byte, offset and length, complete or not,
// through the page's logic (status, live samples, analysis, identify, TVOC,
// setup and log records). Nothing may be read or written outside the receive
// buffers, and log entries stay inside the data directory.
//
// Input: packets, each a type byte, a control byte, a 16-bit offset and a
// 16-bit length (little-endian), then that many data bytes (fewer at the end).

#include "FuzzFiles.h"

#include "data/QuelMessage.h"
#include "document/GravikDoc.h"
#include "link/instrument/RealTimeController.h"
#include "link/instrument/SilentInstrumentLink.h"
#include "quelio/InstrumentLink.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace {

const std::filesystem::path& Root()
{
    return FuzzScratchDirectory();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuelSetMessageHook([](const CString&) {});
    const std::filesystem::path dataDir = Root() / "data";
    std::filesystem::create_directories(dataDir);
    {
        CGravikDoc doc;
        CSilentInstrumentLink link;
        CRealTimeController page(doc, link);
        page.SetDataDirectory(dataDir.string());
        page.SetSetupEditor([](CSetupValues&) { return 1; });
        page.Initialize("PID", false);
        page.OnSetup();
        size_t at = 0;
        while (at + 6 <= size) {
            const uint8_t type = data[at];
            const uint8_t control = data[at + 1];
            const size_t offset = data[at + 2] | (data[at + 3] << 8);
            size_t length = data[at + 4] | (data[at + 5] << 8);
            at += 6;
            length = std::min(length, size - at);
            page.InjectRecord(type, control & ~0x80, data + at, length, offset, (control & 0x80) != 0);
            at += length;
        }
        for (const CString& path : page.GetStoredFiles()) {
            const std::string stored = std::filesystem::weakly_canonical(path.c_str()).string();
            if (stored.rfind(std::filesystem::weakly_canonical(dataDir).string() + "/", 0) != 0)
                std::abort(); // an entry outside the data directory
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    return 0;
}
