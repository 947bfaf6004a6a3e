/*
 * Converts the serial number to and from the identify reply; incoming data is cut or padded to 18
 * bytes first, so short or null data can be read at the same offset.
 */
#include "link/protocol/IdentifyReply.h"

#include "link/protocol/RecordConvert.h"

#include <algorithm>
#include <cstring>

CString DecodeIdentifyReply(const uint8_t* data, size_t length)
{
    CByteBlock b(kIdentifyReplySize);
    if (data)
        b.Put(0, data, std::min(length, kIdentifyReplySize));
    return b.GetText(2, kSerialNumberSize);
}

std::array<uint8_t, kIdentifyReplySize> EncodeIdentifyReply(const CString& serialNumber)
{
    CByteBlock b(kIdentifyReplySize);
    b.PutText(2, serialNumber, kSerialNumberSize);
    std::array<uint8_t, kIdentifyReplySize> bytes {};
    std::memcpy(bytes.data(), b.Data(), kIdentifyReplySize);
    return bytes;
}
