#pragma once
// What one end of a test link received: every packet in order, and the bytes
// of each type laid out at their offsets, as the instrument's tables hold them.

#include "quelio/LinkEngine.h"

#include <cstdint>
#include <map>
#include <vector>

struct LoggedPacket
{
    uint8_t type = 0;
    uint8_t control = 0;
    uint16_t offset = 0;
    std::vector<uint8_t> data;
};

struct PacketLog
{
    std::vector<LoggedPacket> packets;
    std::map<uint8_t, std::vector<uint8_t>> tables; // 65536 bytes per type seen

    void Add(const CLinkPacket& packet)
    {
        packets.push_back({ packet.type, packet.control, packet.offset,
            std::vector<uint8_t>(packet.data, packet.data + packet.length) });
        auto& table = tables[packet.type];
        table.resize(0x10000);
        for (size_t i = 0; i < packet.length; ++i)
            table[packet.offset + i] = packet.data[i];
    }
    // All data bytes of one type in arrival order.
    std::vector<uint8_t> Stream(uint8_t type) const
    {
        std::vector<uint8_t> bytes;
        for (const auto& packet : packets)
            if (packet.type == type)
                bytes.insert(bytes.end(), packet.data.begin(), packet.data.end());
        return bytes;
    }
};
