#pragma once
// The 16-bit check of a link frame: CRC-16/CCITT-FALSE (polynomial 0x1021,
// initial value 0xFFFF, bits not reflected, no final XOR). Its check value
// over the nine ASCII bytes "123456789" is 0x29B1.

#include <cstddef>
#include <cstdint>

constexpr uint16_t kLinkCrcInit = 0xFFFF;
constexpr uint16_t kLinkCrcCheck = 0x29B1; // LinkCrc16 of "123456789"

// Continues crc over count bytes; start with kLinkCrcInit.
uint16_t LinkCrc16(const uint8_t* bytes, size_t count, uint16_t crc = kLinkCrcInit);
