#include "quelio/LinkFrame.h"

#include "quelio/LinkCrc.h"

namespace {

void Put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t Get16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

} // namespace

void AppendLinkFrame(std::vector<uint8_t>& out, LinkFrameKind kind, uint8_t seq, uint8_t type, uint8_t control,
    uint16_t offset, const uint8_t* data, size_t length)
{
    if (length > kLinkMaxData)
        length = kLinkMaxData;
    uint8_t header[kLinkHeaderSize] = { kLinkSync1, kLinkSync2, static_cast<uint8_t>(kind), seq, type, control };
    Put16(header + 6, offset);
    Put16(header + 8, static_cast<uint16_t>(length));
    uint16_t crc = LinkCrc16(header, kLinkHeaderSize);
    if (length)
        crc = LinkCrc16(data, length, crc);
    Put16(header + 10, crc);
    out.insert(out.end(), header, header + kLinkHeaderSize);
    if (length)
        out.insert(out.end(), data, data + length);
}

void AppendLinkFrame(std::vector<uint8_t>& out, const CLinkFrame& frame)
{
    AppendLinkFrame(
        out, frame.kind, frame.seq, frame.type, frame.control, frame.offset, frame.data.data(), frame.data.size());
}

LinkParse ParseLinkFrame(const uint8_t* bytes, size_t size, CLinkFrame* frame, size_t* frameSize)
{
    if (size < 1)
        return LinkParse::NeedMore;
    if (bytes[0] != kLinkSync1)
        return LinkParse::Invalid;
    if (size < 2)
        return LinkParse::NeedMore;
    if (bytes[1] != kLinkSync2)
        return LinkParse::Invalid;
    if (size < 3)
        return LinkParse::NeedMore;
    uint8_t kind = bytes[2];
    if (kind < static_cast<uint8_t>(LinkFrameKind::Data) || kind > static_cast<uint8_t>(LinkFrameKind::Sync))
        return LinkParse::Invalid;
    if (size < kLinkHeaderSize)
        return LinkParse::NeedMore;
    size_t length = Get16(bytes + 8);
    if (length > kLinkMaxData)
        return LinkParse::Invalid;
    // Only data frames carry data; polls and syncs carry no type or control byte.
    if (kind != static_cast<uint8_t>(LinkFrameKind::Data) && length != 0)
        return LinkParse::Invalid;
    if ((kind == static_cast<uint8_t>(LinkFrameKind::Poll) || kind == static_cast<uint8_t>(LinkFrameKind::Sync))
        && (bytes[4] != 0 || bytes[5] != 0))
        return LinkParse::Invalid;
    if (size < kLinkHeaderSize + length)
        return LinkParse::NeedMore;

    uint8_t header[kLinkHeaderSize];
    for (size_t i = 0; i < kLinkHeaderSize; ++i)
        header[i] = bytes[i];
    header[10] = header[11] = 0;
    uint16_t crc = LinkCrc16(header, kLinkHeaderSize);
    crc = LinkCrc16(bytes + kLinkHeaderSize, length, crc);
    if (crc != Get16(bytes + 10))
        return LinkParse::Invalid;

    if (frame) {
        frame->kind = static_cast<LinkFrameKind>(kind);
        frame->seq = bytes[3];
        frame->type = bytes[4];
        frame->control = bytes[5];
        frame->offset = Get16(bytes + 6);
        frame->data.assign(bytes + kLinkHeaderSize, bytes + kLinkHeaderSize + length);
    }
    if (frameSize)
        *frameSize = kLinkHeaderSize + length;
    return LinkParse::Valid;
}
