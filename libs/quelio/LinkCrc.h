#pragma once
// The checks of a link frame.
//
// CRC-32C (Castagnoli): reflected polynomial 0x82F63B78, initial value and
// final XOR 0xFFFFFFFF; check value over the nine ASCII bytes "123456789"
// 0xE3069283. It closes every frame.
//
// CRC-8 (polynomial 0x07, initial value 0, not reflected, no final XOR; check
// value 0xF4): the header check of a data frame.
//
// CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF; check value 0x29B1):
// the check of the older framing, kept to recognise a peer that speaks it.

#include <cstddef>
#include <cstdint>

constexpr uint32_t kLinkCrc32Check = 0xE3069283; // LinkCrc32c of "123456789"
constexpr uint8_t kLinkCrc8Check = 0xF4; // LinkCrc8 of "123456789"
constexpr uint16_t kLinkCrcInit = 0xFFFF;
constexpr uint16_t kLinkCrcCheck = 0x29B1; // LinkCrc16 of "123456789"

// CRC-32C of count bytes. To continue over pieces, pass the previous result.
uint32_t LinkCrc32c(const uint8_t* bytes, size_t count, uint32_t previous = 0);
uint8_t LinkCrc8(const uint8_t* bytes, size_t count);
// Continues crc over count bytes; start with kLinkCrcInit.
uint16_t LinkCrc16(const uint8_t* bytes, size_t count, uint16_t crc = kLinkCrcInit);
