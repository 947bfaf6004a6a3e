#pragma once
// CInterAppFrameReader: cuts a byte stream into inter-application frames.
// Bytes are fed as they arrive; Next hands out one frame at a time. A frame
// whose payload does not parse is consumed and reported as malformed, so the
// stream goes on with the next frame. A length above the limit cannot be
// skipped safely: the reader reports it and stays broken (the connection is
// then closed).

#include "interapp/InterAppFrame.h"

#include <string>

class CInterAppFrameReader
{
public:
    enum Result { NeedMore, Frame, Malformed, TooLarge };

    void Feed(const char* data, size_t size);
    Result Next(CInterAppFrame& frame);
    bool IsBroken() const { return m_broken; }
    // Bytes received and not yet handed out.
    size_t Pending() const { return m_buffer.size() - m_start; }

private:
    std::string m_buffer;
    size_t m_start = 0; // first byte not yet consumed
    bool m_broken = false;
};
