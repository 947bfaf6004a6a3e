/*
 * Passes bytes through a lossy line: Apply returns a copy in which bytes may be missing or have
 * bits flipped, and counts both kinds of damage. The generator's state carries over between calls,
 * so the same seed, rates and calls give the same damage again.
 */
#pragma once
// CSimLineNoise: damage done to the bytes on one direction of the simulated
// line: bit errors and lost bytes, from a seeded generator.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

class CSimLineNoise
{
public:
    CSimLineNoise(double bitErrorRate, double dropRate, uint32_t seed)
        : m_bitErrorRate(bitErrorRate)
        , m_dropRate(dropRate)
        , m_rng(seed)
    { }

    bool IsQuiet() const { return m_bitErrorRate <= 0 && m_dropRate <= 0; }

    std::vector<uint8_t> Apply(const uint8_t* bytes, size_t count)
    {
        // A quiet line draws no random numbers, so the generator stays where it was.
        if (IsQuiet())
            return std::vector<uint8_t>(bytes, bytes + count);
        std::vector<uint8_t> out;
        out.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            // The loss is drawn before the bits, so a lost byte uses one draw and adds nothing to
            // m_flipped.
            if (m_dropRate > 0 && m_chance(m_rng) < m_dropRate) {
                ++m_dropped;
                continue;
            }
            uint8_t byte = bytes[i];
            if (m_bitErrorRate > 0)
                for (int bit = 0; bit < 8; ++bit)
                    if (m_chance(m_rng) < m_bitErrorRate) {
                        // Each bit has its own draw: 0x41 with bit 1 hit becomes 0x43.
                        byte ^= static_cast<uint8_t>(1 << bit);
                        ++m_flipped;
                    }
            out.push_back(byte);
        }
        return out;
    }

    uint64_t FlippedBits() const { return m_flipped; }
    uint64_t DroppedBytes() const { return m_dropped; }

private:
    double m_bitErrorRate;
    double m_dropRate;
    std::mt19937 m_rng;
    std::uniform_real_distribution<double> m_chance { 0.0, 1.0 };
    uint64_t m_flipped = 0;
    uint64_t m_dropped = 0;
};
