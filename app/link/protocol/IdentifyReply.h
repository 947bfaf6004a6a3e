#pragma once
// The identify reply (type 0x8A, 18 bytes): the instrument's serial number as
// text at offset 2, in a 16-byte field (zero-terminated unless it fills it).

#include "link/protocol/ProtocolConstants.h"
#include "quelio/CString.h"

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kSerialNumberSize = 16;

// The serial number; empty when the data ends before it.
CString DecodeIdentifyReply(const uint8_t* data, size_t length);
// A longer serial number is cut at 16 bytes.
std::array<uint8_t, kIdentifyReplySize> EncodeIdentifyReply(const CString& serialNumber);
