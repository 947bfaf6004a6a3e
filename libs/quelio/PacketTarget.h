#pragma once
// Where a received packet's data goes among the buffers registered for its type.

#include <cstddef>
#include <cstdint>

struct CPacketTarget
{
    uint8_t* buffer = nullptr; // destination of the copy, null for none
    size_t at = 0; // byte position in buffer
    size_t count = 0; // bytes to copy from the packet's start
    int length = 0; // data bytes in the buffer after the copy (the notification's lParam)
};

// A packet with control bit 0x20, and any packet of a type registered without
// buffer 2, goes to buffer 1; the others to buffer 2. The data lands at the
// packet's offset; nothing is written at or beyond size.
CPacketTarget ChoosePacketTarget(
    uint8_t* buffer1, uint8_t* buffer2, int size, uint8_t control, uint16_t offset, size_t length);
