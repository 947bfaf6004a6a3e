/*
 * Computes the three frame checks from tables built at compile time. Each entry of a basic table
 * is one byte value run through eight shift steps, and the functions chain these entries over the
 * input.
 */
#include "quelio/LinkCrc.h"

#include <array>

namespace {

// Slicing by 4: four tables, four bytes a step.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeCrc32Tables()
{
    std::array<std::array<uint32_t, 256>, 4> tables {};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
        tables[0][i] = crc;
    }
    // Table t covers a byte followed by t zero bytes and is derived from table t - 1, so table 0
    // must be complete first.
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t t = 1; t < 4; ++t)
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
    return tables;
}

constexpr std::array<uint8_t, 256> MakeCrc8Table()
{
    std::array<uint8_t, 256> table {};
    for (unsigned i = 0; i < 256; ++i) {
        uint8_t crc = static_cast<uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> MakeCrc16Table()
{
    std::array<uint16_t, 256> table {};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr auto kCrc32 = MakeCrc32Tables();
constexpr auto kCrc8 = MakeCrc8Table();
constexpr auto kCrc16 = MakeCrc16Table();

} // namespace

uint32_t LinkCrc32c(const uint8_t* bytes, size_t count, uint32_t previous)
{
    // Undoes the final inversion of the previous piece; the default 0 becomes the initial
    // 0xFFFFFFFF, and a count of 0 returns previous unchanged.
    uint32_t crc = ~previous;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        crc ^= uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16
            | uint32_t(bytes[i + 3]) << 24;
        // The lowest byte came first and has three more to pass, hence table 3. Nine bytes take
        // two such steps and one in the loop below.
        crc = kCrc32[3][crc & 0xFF] ^ kCrc32[2][(crc >> 8) & 0xFF] ^ kCrc32[1][(crc >> 16) & 0xFF]
            ^ kCrc32[0][crc >> 24];
    }
    for (; i < count; ++i)
        crc = (crc >> 8) ^ kCrc32[0][(crc ^ bytes[i]) & 0xFF];
    return ~crc;
}

uint8_t LinkCrc8(const uint8_t* bytes, size_t count)
{
    uint8_t crc = 0;
    for (size_t i = 0; i < count; ++i)
        crc = kCrc8[crc ^ bytes[i]];
    return crc;
}

uint16_t LinkCrc16(const uint8_t* bytes, size_t count, uint16_t crc)
{
    // Not reflected, so the high byte of crc meets the next input byte.
    for (size_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ kCrc16[((crc >> 8) ^ bytes[i]) & 0xFF]);
    return crc;
}
