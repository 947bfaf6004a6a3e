#pragma once
// One frame of the instrument link (protocol version 2).
//
// On the line a frame is its content with every 0x7E and 0x7D byte escaped
// (0x7D, then the byte XOR 0x20), closed by the flag 0x7E; a frame sent onto
// an idle line is also opened by a flag. So a flag never occurs inside a
// frame and the frame boundaries are known whatever the data.
//
// Content of a data frame:
//   offset size field
//   0      1    0x21: version 2 (high nibble), kind 1; bit 0x08 set when the
//               repair check follows the CRC
//   1      1    sequence number
//   2      1    packet type
//   3      1    control byte
//   4      2    byte offset of the data, or a command's value
//   6      2    number of data bytes n, 0 to kLinkMaxData
//   8      1    header check: CRC-8 of bytes 0-7
//   9      n    data
//   9+n    4    CRC-32C of bytes 0 to 8+n
//   13+n   3    (bit 0x08) repair check: sum of bytes 0 to 12+n modulo 256,
//               then the sum of (i + 1) x byte i over them modulo 65521
//
// Content of an acknowledgement, poll or sync (10 bytes):
//   0      1    0x20 | kind: 0x22 ack, 0x23 poll, 0x24 sync
//   1      1    sequence number (ack: the next one expected; poll: the
//               sender's oldest unacknowledged; sync: the next one to expect)
//   2      2    ack: map of the frames held after the expected one; others 0
//   4      2    token
//   6      4    CRC-32C of bytes 0-5
//
// Multi-byte fields are little-endian.

#include <cstddef>
#include <cstdint>
#include <vector>

enum class LinkFrameKind : uint8_t { Data = 1, Ack = 2, Poll = 3, Sync = 4 };

constexpr int kLinkVersion = 2;
constexpr uint8_t kLinkFlag = 0x7E;
constexpr uint8_t kLinkEscape = 0x7D;
constexpr uint8_t kLinkEscapeXor = 0x20;
constexpr uint8_t kLinkRepairBit = 0x08;
constexpr size_t kLinkDataHeaderSize = 9;
constexpr size_t kLinkCrcSize = 4;
constexpr size_t kLinkRepairSize = 3;
constexpr size_t kLinkControlSize = 10; // content of an ack, poll or sync
constexpr size_t kLinkMaxData = 1024; // largest data field a receiver accepts
constexpr size_t kLinkMaxContent = kLinkDataHeaderSize + kLinkMaxData + kLinkCrcSize + kLinkRepairSize;
constexpr int kLinkHoldSpan = 16; // frames after the expected one that a receiver holds

struct CLinkFrame
{
    LinkFrameKind kind = LinkFrameKind::Data;
    uint8_t seq = 0;
    uint8_t type = 0; // data: packet type; ack: bits 0-7 of the held-frames map
    uint8_t control = 0; // data: control byte; ack: bits 8-15 of the held-frames map
    uint16_t offset = 0; // data: byte offset or command value; ack, poll, sync: token
    std::vector<uint8_t> data;
    bool repairable = false; // data: carries the repair check
};

// What a parser makes of a frame's content.
enum class LinkParse { Invalid, Valid, OtherVersion };

// Appends the frame's content (unescaped). length must not exceed kLinkMaxData.
void AppendLinkContent(std::vector<uint8_t>& out, LinkFrameKind kind, uint8_t seq, uint8_t type, uint8_t control,
    uint16_t offset, const uint8_t* data, size_t length, bool repairable = false);
// Appends the frame's line bytes: an opening flag when asked, the escaped
// content and the closing flag.
void AppendLinkFrame(std::vector<uint8_t>& out, LinkFrameKind kind, uint8_t seq, uint8_t type, uint8_t control,
    uint16_t offset, const uint8_t* data, size_t length, bool repairable = false, bool openingFlag = false);
void AppendLinkFrame(std::vector<uint8_t>& out, const CLinkFrame& frame, bool openingFlag = false);

// Reads a frame's content. Valid: the frame is stored in *frame (when not
// null). OtherVersion: the content ends in a good CRC-32C of the rest but its
// version is not kLinkVersion; the version is stored in *version.
LinkParse ParseLinkContent(const uint8_t* content, size_t size, CLinkFrame* frame, int* version = nullptr);

// A content with the repair check that lost, gained or changed one byte on the
// line: finds the one change that makes it valid again and applies it. True
// when the content is then valid (or was valid already).
bool RepairLinkContent(std::vector<uint8_t>& content);

// Line bytes of the older framing (version 1): a 12-byte frame without data,
// starting 0xA5 0xC3, whose CRC-16 is good. Used to recognise such a peer.
bool IsVersion1ControlFrame(const uint8_t* bytes);
