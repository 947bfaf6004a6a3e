// The choice of the frame CRC, measured: for the two common 32-bit
// polynomials, searches every error of two, three and four flipped bits in a
// frame of a given length for one the CRC does not see. A CRC is linear, so
// an error is unseen exactly when the syndromes (CRC of the error pattern
// alone) of its bits XOR to zero: two bits with equal syndromes, three where
// one syndrome is the XOR of two others, four where two pairs XOR alike.
//
// Usage: bench_link_crc_distance [BYTES...]   (default 64 600 1045)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

struct Polynomial
{
    const char* name;
    uint32_t reflected;
};

// Syndrome of a single flipped bit at each position of an n-byte frame: the
// register after the bit, then zeros to the end (init and final XOR cancel).
std::vector<uint32_t> Syndromes(uint32_t poly, size_t bytes)
{
    const size_t bits = bytes * 8;
    std::vector<uint32_t> s(bits);
    // Walk backwards: the syndrome of the last bit is the register after
    // clocking in a one; each earlier bit is one more zero clock.
    uint32_t reg = poly; // a one shifted in and reduced: (1 >> 1) ^ poly
    for (size_t k = 0; k < bits; ++k) {
        // Bit order within a byte: LSB first (reflected CRC).
        const size_t position = bits - 1 - k;
        s[(position / 8) * 8 + (7 - position % 8)] = reg;
        reg = (reg & 1) ? (reg >> 1) ^ poly : reg >> 1;
    }
    return s;
}

// The smallest number of flipped bits (2 to 4) that goes unseen; 5 if none of
// at most four does.
int UnseenWeight(const std::vector<uint32_t>& s, uint64_t& examples)
{
    const size_t n = s.size();
    std::unordered_set<uint32_t> single(s.begin(), s.end());
    if (single.size() < n)
        return 2;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (single.count(s[i] ^ s[j])) {
                ++examples;
                return 3;
            }
    std::vector<uint32_t> pairs;
    pairs.reserve(n * (n - 1) / 2);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            pairs.push_back(s[i] ^ s[j]);
    std::sort(pairs.begin(), pairs.end());
    for (size_t k = 1; k < pairs.size(); ++k)
        if (pairs[k] == pairs[k - 1])
            ++examples;
    return examples ? 4 : 5;
}

// Plain bitwise CRC, to check the syndromes against.
uint32_t Crc(uint32_t poly, const std::vector<uint8_t>& bytes)
{
    uint32_t crc = ~0u;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ poly : crc >> 1;
    }
    return ~crc;
}

bool SyndromesHold(uint32_t poly)
{
    std::vector<uint8_t> frame(50);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<uint32_t> s = Syndromes(poly, frame.size());
    const uint32_t base = Crc(poly, frame);
    for (size_t bit = 0; bit < s.size(); ++bit) {
        std::vector<uint8_t> flipped = frame;
        flipped[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        if ((Crc(poly, flipped) ^ base) != s[bit])
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<size_t> lengths;
    for (int i = 1; i < argc; ++i)
        lengths.push_back(std::strtoul(argv[i], nullptr, 10));
    if (lengths.empty())
        lengths = { 64, 600, 1045 };
    const Polynomial polynomials[]
        = { { "CRC-32C (0x1EDC6F41)", 0x82F63B78u }, { "CRC-32 (0x04C11DB7)", 0xEDB88320u } };
    for (const Polynomial& p : polynomials)
        if (!SyndromesHold(p.reflected)) {
            std::printf("syndromes of %s do not match the CRC\n", p.name);
            return 1;
        }
    std::printf("Smallest number of flipped bits that a CRC misses in a frame (5: none of 2 to 4 is missed)\n");
    for (size_t bytes : lengths)
        for (const Polynomial& p : polynomials) {
            uint64_t examples = 0;
            const int weight = UnseenWeight(Syndromes(p.reflected, bytes), examples);
            std::printf("%5zu bytes  %-22s  %d%s\n", bytes, p.name, weight,
                weight == 4 ? (", " + std::to_string(examples) + " pairs of pairs").c_str() : "");
        }
    return 0;
}
