#pragma once
// CDisplayImage: the instrument's 128 x 64 dot display (type 13, 1024 bytes):
// 8 bands of 128 bytes, top band first; byte x of a band holds column x for
// the band's 8 rows, bit 0 the top row; a set bit is a dot that is on.

#include "link/protocol/ProtocolConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CDisplayImage
{
public:
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 64;
    // The remote panel's picture: every dot doubled both ways, 256 x 128, one
    // bit per dot, 32 bytes per row, most significant bit leftmost.
    static constexpr int kPanelWidth = 2 * kWidth;
    static constexpr int kPanelHeight = 2 * kHeight;
    static constexpr size_t kPanelBytes = kPanelWidth / 8 * kPanelHeight; // 4096
    using PanelBitmap = std::array<uint8_t, kPanelBytes>;

    // Dots outside the display are off and cannot be set.
    bool GetDot(int x, int y) const;
    void SetDot(int x, int y, bool on);
    void Clear() { m_bytes.fill(0); }

    // Copies length bytes (at most 1024); the rest is off. 1 when the whole
    // image was there.
    static int Decode(const uint8_t* data, size_t length, CDisplayImage& image);
    const std::array<uint8_t, kDisplayImageSize>& Bytes() const { return m_bytes; }

    PanelBitmap ToPanelBitmap() const;

private:
    std::array<uint8_t, kDisplayImageSize> m_bytes {};
};
