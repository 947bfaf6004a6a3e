#pragma once
// The frames of the inter-application transport (docs/interapp.md): a 32-bit
// little-endian length, a kind byte and the kind's fields, each a 32-bit
// little-endian size and that many bytes. Pure functions on byte buffers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace InterApp {
// Client to server.
constexpr uint8_t kConnect = 0x01; // fields: service, topic
constexpr uint8_t kDisconnect = 0x02; // no fields
constexpr uint8_t kRequest = 0x03; // fields: item
constexpr uint8_t kPoke = 0x04; // fields: item, data
constexpr uint8_t kExecute = 0x05; // fields: command data
// Server to client: one reply per frame, in order.
constexpr uint8_t kAck = 0x80; // no fields
constexpr uint8_t kData = 0x81; // fields: data
constexpr uint8_t kNack = 0x82; // fields: reason word, message text

// Largest length field accepted (the bytes after the length: kind and fields).
constexpr uint32_t kMaxFrame = 16u * 1024u * 1024u;
constexpr size_t kLengthSize = 4;

// Reason words of a negative reply.
constexpr const char* kRefused = "refused"; // connect: not this service
constexpr const char* kNoData = "no-data"; // request: unknown topic or item
constexpr const char* kNotProcessed = "not-processed"; // poke: item not taken
constexpr const char* kMalformed = "malformed"; // fields do not fit the frame or the kind
constexpr const char* kTooLarge = "too-large"; // length above kMaxFrame; the server closes
constexpr const char* kUnknownKind = "unknown-kind";
constexpr const char* kNotConnected = "not-connected"; // no conversation yet
constexpr const char* kAlreadyConnected = "already-connected";
} // namespace InterApp

struct CInterAppFrame
{
    uint8_t kind = 0;
    std::vector<std::string> fields;
};

// Number of fields a frame of kind carries; -1 for a kind that does not exist.
int InterAppFieldCount(uint8_t kind);

// The frame's bytes, length field included. Empty when it would exceed kMaxFrame.
std::string EncodeInterAppFrame(const CInterAppFrame& frame);

// The 32-bit little-endian value at data (the length field of a frame).
uint32_t InterAppReadLength(const char* data);

// Splits a payload (the bytes after the length field) into kind and fields.
// false when it is empty, a field runs past its end, or bytes are left over.
bool ParseInterAppPayload(const char* data, size_t size, CInterAppFrame& frame);
