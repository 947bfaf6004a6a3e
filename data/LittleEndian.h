#pragma once
// Fixed byte layouts: little-endian fields at given offsets in a byte block,
// written and read without padding. Reads past the end of the block give 0
// and writes past it are dropped, so a short or damaged block never reads or
// writes out of range.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class CByteBlock
{
public:
    CByteBlock() = default;
    explicit CByteBlock(size_t size)
        : m_bytes(size, 0)
    { }
    CByteBlock(const void* data, size_t size)
        : m_bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
    { }

    size_t Size() const { return m_bytes.size(); }
    uint8_t* Data() { return m_bytes.data(); }
    const uint8_t* Data() const { return m_bytes.data(); }
    void Resize(size_t size) { m_bytes.resize(size, 0); }

    void PutU8(size_t at, uint8_t v) { Put(at, &v, 1); }
    void PutU16(size_t at, uint16_t v) { PutLE(at, v, 2); }
    void PutS16(size_t at, int16_t v) { PutLE(at, static_cast<uint16_t>(v), 2); }
    void PutU32(size_t at, uint32_t v) { PutLE(at, v, 4); }
    void PutS32(size_t at, int32_t v) { PutLE(at, static_cast<uint32_t>(v), 4); }
    void PutF32(size_t at, float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        PutLE(at, bits, 4);
    }
    void PutF64(size_t at, double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        PutLE(at, bits, 8);
    }
    // Copies at most `field` bytes of text; the rest of the field stays as it is.
    void PutText(size_t at, std::string_view text, size_t field)
    {
        Put(at, text.data(), text.size() < field ? text.size() : field);
    }
    void Put(size_t at, const void* data, size_t count)
    {
        if (!data || count == 0 || at >= m_bytes.size())
            return;
        size_t n = count < m_bytes.size() - at ? count : m_bytes.size() - at;
        std::memcpy(m_bytes.data() + at, data, n);
    }

    uint8_t GetU8(size_t at) const { return static_cast<uint8_t>(GetLE(at, 1)); }
    uint16_t GetU16(size_t at) const { return static_cast<uint16_t>(GetLE(at, 2)); }
    int16_t GetS16(size_t at) const { return static_cast<int16_t>(GetLE(at, 2)); }
    uint32_t GetU32(size_t at) const { return static_cast<uint32_t>(GetLE(at, 4)); }
    int32_t GetS32(size_t at) const { return static_cast<int32_t>(GetLE(at, 4)); }
    float GetF32(size_t at) const
    {
        uint32_t bits = GetU32(at);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double GetF64(size_t at) const
    {
        uint64_t bits = GetLE(at, 8);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    // Text of a field, ending at its first zero byte.
    std::string GetText(size_t at, size_t field) const
    {
        std::string s;
        for (size_t i = 0; i < field && at + i < m_bytes.size() && m_bytes[at + i] != 0; ++i)
            s += static_cast<char>(m_bytes[at + i]);
        return s;
    }

private:
    void PutLE(size_t at, uint64_t v, int width)
    {
        uint8_t b[8];
        for (int i = 0; i < width; ++i)
            b[i] = static_cast<uint8_t>(v >> (8 * i));
        Put(at, b, static_cast<size_t>(width));
    }
    uint64_t GetLE(size_t at, int width) const
    {
        uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            if (at + static_cast<size_t>(i) < m_bytes.size())
                v |= static_cast<uint64_t>(m_bytes[at + static_cast<size_t>(i)]) << (8 * i);
        return v;
    }

    std::vector<uint8_t> m_bytes;
};
