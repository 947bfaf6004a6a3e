/*
 * Picks the buffer for one received packet and clamps the copy to that buffer's size.
 */
#include "quelio/PacketTarget.h"

#include "quelio/PacketTypes.h"

#include <algorithm>

CPacketTarget ChoosePacketTarget(
    uint8_t* buffer1, uint8_t* buffer2, int size, uint8_t control, uint16_t offset, size_t length)
{
    CPacketTarget target;
    uint8_t* buffer = ((control & QUEL_CONTROL_ECD_BIT) || !buffer2) ? buffer1 : buffer2;
    if (!buffer || size <= 0)
        return target;
    const auto limit = static_cast<size_t>(size);
    target.buffer = buffer;
    // With size 88, offset 80 and length 20, at is 80, count 8 and length 88; offset 100 gives at
    // 88, count 0.
    target.at = std::min<size_t>(offset, limit);
    target.count = std::min(length, limit - target.at);
    target.length = static_cast<int>(std::min(size_t(offset) + length, limit));
    return target;
}
