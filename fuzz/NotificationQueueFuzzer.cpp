// Reads arbitrary bytes as the notification queue and as the delivery log
// (files of the user's data area). A queue that reads is written again and
// must read back with the same items.

#include "link/notify/DeliveryLog.h"
#include "link/notify/DeliveryQueue.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::deque<CDeliveryLogEntry> entries;
    CDeliveryLog::FromBytes(bytes, entries);
    if (entries.size() > CDeliveryLog::kMaxEntries)
        std::abort();

    std::vector<CDeliveryItem> items;
    if (!CDeliveryQueue::FromBytes(bytes, items))
        return 0;
    if (items.size() > CDeliveryQueue::kMaxItems)
        std::abort();
    CDeliveryQueue queue;
    for (const CDeliveryItem& item : items)
        queue.Add(item);
    std::vector<CDeliveryItem> again;
    if (!CDeliveryQueue::FromBytes(queue.ToBytes(), again) || again.size() != items.size()) {
        std::fprintf(stderr, "a queue that reads does not read back as written\n");
        std::abort();
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (again[i].target != items[i].target || again[i].event.ToJson() != items[i].event.ToJson())
            std::abort();
    return 0;
}
