#pragma once
// One frame of the instrument link as it travels on the line:
//
//   offset size field
//   0      1    0xA5 (first sync byte)
//   1      1    0xC3 (second sync byte)
//   2      1    kind: 1 data, 2 acknowledgement, 3 poll, 4 sync
//   3      1    sequence number (data: the frame's own; ack: the next one expected;
//               poll: the sender's oldest unacknowledged; sync: the next one to expect)
//   4      1    data: packet type; ack: bits 0-7 of the held-frames map; others 0
//   5      1    data: control byte; ack: bits 8-15 of the held-frames map; others 0
//   6      2    data: byte offset of the data, or a command's value; others: token
//   8      2    number of data bytes, 0 to kLinkMaxData (data frames only)
//   10     2    CRC-16/CCITT-FALSE of the whole frame with this field zero
//   12     n    data
//
// Multi-byte fields are little-endian. The line length of a frame is always its
// data size plus kLinkHeaderSize; nothing is escaped.

#include <cstddef>
#include <cstdint>
#include <vector>

enum class LinkFrameKind : uint8_t { Data = 1, Ack = 2, Poll = 3, Sync = 4 };

constexpr uint8_t kLinkSync1 = 0xA5;
constexpr uint8_t kLinkSync2 = 0xC3;
constexpr size_t kLinkHeaderSize = 12;
constexpr size_t kLinkMaxData = 1024; // largest data field a receiver accepts
constexpr int kLinkHoldSpan = 16; // frames after the expected one that a receiver holds

struct CLinkFrame
{
    LinkFrameKind kind = LinkFrameKind::Data;
    uint8_t seq = 0;
    uint8_t type = 0;
    uint8_t control = 0;
    uint16_t offset = 0; // data: byte offset or command value; ack, poll, sync: token
    std::vector<uint8_t> data;
};

// What a parser makes of the bytes at the start of a buffer.
enum class LinkParse { Invalid, Valid, NeedMore };

// Appends the frame's line bytes to out. length must not exceed kLinkMaxData.
void AppendLinkFrame(std::vector<uint8_t>& out, LinkFrameKind kind, uint8_t seq, uint8_t type, uint8_t control,
    uint16_t offset, const uint8_t* data, size_t length);
void AppendLinkFrame(std::vector<uint8_t>& out, const CLinkFrame& frame);

// Looks for one frame starting at bytes[0]. Valid: the frame is stored in *frame
// (when not null) and its line length in *frameSize. NeedMore: the bytes are a
// plausible start of a frame that is not complete yet. Invalid: no frame starts
// at bytes[0].
LinkParse ParseLinkFrame(const uint8_t* bytes, size_t size, CLinkFrame* frame, size_t* frameSize);
