/*
 * Converts frames to bytes and back. Encoding puts the length first; parsing expects a payload
 * with the length field already removed. Neither checks the kind or its number of fields;
 * InterAppFieldCount gives the number to compare with.
 */
#include "interapp/InterAppFrame.h"

namespace {

void AppendU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

uint32_t ReadU32(const char* data)
{
    uint32_t value = 0;
    // The uint8_t cast stops a byte such as 0x80 from being sign-extended where char is signed.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(data[i])) << (8 * i);
    return value;
}

} // namespace

int InterAppFieldCount(uint8_t kind)
{
    switch (kind) {
    case InterApp::kConnect:
    case InterApp::kPoke:
    case InterApp::kNack:
        return 2;
    case InterApp::kRequest:
    case InterApp::kExecute:
    case InterApp::kData:
        return 1;
    case InterApp::kDisconnect:
    case InterApp::kAck:
        return 0;
    default:
        return -1;
    }
}

std::string EncodeInterAppFrame(const CInterAppFrame& frame)
{
    // Starts at 1 for the kind byte. A kRequest for "ab" gives 1 + 4 + 2 = 7 and takes 11 bytes
    // with the length field. 64 bits keep the sum from wrapping before the limit is checked.
    uint64_t length = 1;
    for (const std::string& field : frame.fields)
        length += 4 + field.size();
    if (length > InterApp::kMaxFrame)
        return std::string();
    std::string out;
    out.reserve(static_cast<size_t>(length) + InterApp::kLengthSize);
    AppendU32(out, static_cast<uint32_t>(length));
    out.push_back(static_cast<char>(frame.kind));
    for (const std::string& field : frame.fields) {
        AppendU32(out, static_cast<uint32_t>(field.size()));
        out += field;
    }
    return out;
}

bool ParseInterAppPayload(const char* data, size_t size, CInterAppFrame& frame)
{
    frame = CInterAppFrame();
    if (size < 1)
        return false;
    frame.kind = static_cast<uint8_t>(data[0]);
    size_t at = 1;
    while (at < size) {
        if (size - at < 4)
            return false;
        const uint32_t fieldSize = ReadU32(data + at);
        at += 4;
        // Compared with what is left, because at + fieldSize could wrap where size_t has 32 bits.
        // On false, frame may hold the fields read so far.
        if (fieldSize > size - at)
            return false;
        frame.fields.emplace_back(data + at, fieldSize);
        at += fieldSize;
    }
    return true;
}

uint32_t InterAppReadLength(const char* data)
{
    return ReadU32(data);
}
