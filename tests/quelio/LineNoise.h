#pragma once
// Damage done to bytes on their way along a simulated line: bit errors,
// dropped bytes, doubled bytes and inserted garbage, from a seeded generator.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

struct LineNoise
{
    double bitErrorRate = 0; // chance of each bit being flipped
    double dropRate = 0; // chance of each byte being lost
    double duplicateRate = 0; // chance of each byte arriving twice
    double garbageRate = 0; // chance of a random byte being inserted after each byte
    std::mt19937 rng { 1 };

    uint64_t flippedBits = 0;
    uint64_t droppedBytes = 0;

    std::vector<uint8_t> Apply(const uint8_t* bytes, size_t count)
    {
        std::vector<uint8_t> out;
        out.reserve(count);
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        for (size_t i = 0; i < count; ++i) {
            if (dropRate > 0 && chance(rng) < dropRate) {
                ++droppedBytes;
                continue;
            }
            uint8_t byte = bytes[i];
            if (bitErrorRate > 0)
                for (int bit = 0; bit < 8; ++bit)
                    if (chance(rng) < bitErrorRate) {
                        byte ^= static_cast<uint8_t>(1 << bit);
                        ++flippedBits;
                    }
            out.push_back(byte);
            if (duplicateRate > 0 && chance(rng) < duplicateRate)
                out.push_back(byte);
            if (garbageRate > 0 && chance(rng) < garbageRate)
                out.push_back(static_cast<uint8_t>(rng()));
        }
        return out;
    }
    std::vector<uint8_t> Apply(const std::vector<uint8_t>& bytes) { return Apply(bytes.data(), bytes.size()); }
};
