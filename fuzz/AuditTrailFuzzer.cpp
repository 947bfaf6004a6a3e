// The audit trail reader on any bytes: every line is an entry or a problem,
// and a sound entry encodes back to the line it was read from.
#include "history/AuditTrail.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CAuditTrailRead read = QuelParseAuditTrail(text);
    for (const CAuditEntry& entry : read.entries) {
        CAuditEntry again;
        std::string line = entry.Encode();
        line.pop_back();
        if (!CAuditEntry::Decode(line, again, nullptr) || again.Fields() != entry.Fields())
            std::abort();
    }
    return 0;
}
