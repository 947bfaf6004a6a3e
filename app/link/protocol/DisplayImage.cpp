/*
 * Keeps the display as packed column bytes and turns it into the doubled, row-ordered bitmap of
 * the remote panel. GetDot and SetDot share one addressing rule, and ToPanelBitmap reads through
 * GetDot, so it does not depend on the band layout itself.
 */
#include "link/protocol/DisplayImage.h"

#include <algorithm>
#include <cstring>

bool CDisplayImage::GetDot(int x, int y) const
{
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight)
        return false;
    // Dot (5, 10) is in band 1, so it is byte 128 + 5 = 133, bit 2.
    return (m_bytes[static_cast<size_t>(y / 8 * kWidth + x)] >> (y % 8)) & 1;
}

void CDisplayImage::SetDot(int x, int y, bool on)
{
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight)
        return;
    uint8_t& byte = m_bytes[static_cast<size_t>(y / 8 * kWidth + x)];
    const uint8_t bit = static_cast<uint8_t>(1 << (y % 8));
    byte = on ? (byte | bit) : (byte & ~bit);
}

int CDisplayImage::Decode(const uint8_t* data, size_t length, CDisplayImage& image)
{
    // Clearing first keeps dots of an earlier picture from surviving behind short data.
    image.Clear();
    const size_t n = data ? std::min(length, kDisplayImageSize) : 0;
    if (n)
        std::memcpy(image.m_bytes.data(), data, n);
    return n == kDisplayImageSize ? 1 : 0;
}

CDisplayImage::PanelBitmap CDisplayImage::ToPanelBitmap() const
{
    PanelBitmap panel {};
    constexpr int rowBytes = kPanelWidth / 8;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!GetDot(x, y))
                continue;
            // Dots 2x and 2x + 1 share one byte: bits 7 - (2x % 8) and the next.
            const uint8_t bits = static_cast<uint8_t>(0xC0 >> ((2 * x) % 8));
            // Dot (5, 10) sets 0x30 in byte 1 of rows 20 and 21, which are panel bytes 641 and
            // 673.
            for (int row = 2 * y; row <= 2 * y + 1; ++row)
                panel[static_cast<size_t>(row * rowBytes + (2 * x) / 8)] |= bits;
        }
    return panel;
}
