// Integrity of the link framing on a very noisy line: millions of data frames
// (random lengths, data rich in flag and escape bytes, half of them with the
// repair check) go through bit errors, lost, doubled and inserted bytes, and
// the deframer's output is checked against what was sent. Each frame carries
// its own number in its header fields and data made from that number, so any
// frame delivered with a wrong byte is seen. Prints the counts; a corrupted
// delivery makes the program fail.
//
// Usage: bench_link_integrity [FRAMES]    (default 10,000,000)

#include "quelio/LinkDeframer.h"
#include "quelio/LinkFrame.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Noise
{
    double bitErrorRate = 1e-3;
    double dropRate = 0.01;
    double duplicateRate = 0.002;
    double garbageRate = 0.002;
};

// The frame numbered n: its fields and data follow from n alone.
CLinkFrame MakeFrame(uint64_t n)
{
    std::mt19937 rng(static_cast<uint32_t>(n * 2654435761u + 7));
    CLinkFrame frame;
    frame.seq = static_cast<uint8_t>(n);
    frame.offset = static_cast<uint16_t>(n >> 8);
    frame.type = static_cast<uint8_t>(n >> 24);
    frame.control = static_cast<uint8_t>(rng());
    frame.repairable = (n & 1) != 0;
    // Mostly short frames, as on a noisy line, now and then a full one.
    const size_t length = rng() % 16 == 0 ? rng() % (kLinkMaxData + 1) : rng() % 160;
    frame.data.resize(length);
    for (auto& b : frame.data) {
        const uint32_t r = rng();
        b = (r & 3) == 0 ? kLinkFlag : (r & 3) == 1 ? kLinkEscape : static_cast<uint8_t>(r >> 8);
    }
    return frame;
}

// Bytes to the next damaged one, for a rate per byte.
size_t Gap(std::mt19937_64& rng, double rate)
{
    std::geometric_distribution<size_t> gap(rate);
    return gap(rng);
}

} // namespace

int main(int argc, char** argv)
{
    const uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000ull;
    const Noise noise;
    std::mt19937_64 rng(12345);
    const double byteRate = 1.0
        - (1.0 - noise.dropRate) * (1.0 - noise.duplicateRate) * (1.0 - noise.garbageRate)
            * std::pow(1.0 - noise.bitErrorRate, 8);
    size_t untilDamage = Gap(rng, byteRate);

    CLinkDeframer deframer;
    std::vector<uint8_t> line, damaged;
    CLinkFrame got;
    uint64_t delivered = 0, corrupted = 0, outOfOrder = 0, lineBytes = 0, damagedBytes = 0;
    int64_t last = -1;
    const auto start = std::chrono::steady_clock::now();
    const uint64_t batch = 1000;
    for (uint64_t first = 0; first < frames; first += batch) {
        line.clear();
        for (uint64_t n = first; n < std::min(frames, first + batch); ++n)
            AppendLinkFrame(line, MakeFrame(n), true);
        lineBytes += line.size();
        damaged.clear();
        for (uint8_t b : line) {
            if (untilDamage--) {
                damaged.push_back(b);
                continue;
            }
            ++damagedBytes;
            untilDamage = Gap(rng, byteRate);
            std::uniform_real_distribution<double> which(0, byteRate);
            double w = which(rng);
            if ((w -= noise.dropRate) < 0)
                continue;
            if ((w -= noise.duplicateRate) < 0) {
                damaged.push_back(b);
                damaged.push_back(b);
            } else if ((w -= noise.garbageRate) < 0) {
                damaged.push_back(b);
                damaged.push_back(static_cast<uint8_t>(rng()));
            } else {
                damaged.push_back(static_cast<uint8_t>(b ^ (1u << (rng() % 8))));
            }
        }
        deframer.Feed(damaged.data(), damaged.size());
        while (deframer.Next(got)) {
            const uint64_t n = uint64_t(got.seq) | uint64_t(got.offset) << 8 | uint64_t(got.type) << 24;
            const CLinkFrame expected = MakeFrame(n);
            if (n >= frames || got.data != expected.data || got.control != expected.control
                || got.repairable != expected.repairable)
                ++corrupted;
            else if (int64_t(n) <= last)
                ++outOfOrder;
            else {
                ++delivered;
                last = int64_t(n);
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("frames sent %llu, line bytes %llu, damaged bytes %llu (%.3f %%)\n", (unsigned long long)frames,
        (unsigned long long)lineBytes, (unsigned long long)damagedBytes,
        100.0 * double(damagedBytes) / double(lineBytes));
    std::printf("delivered intact %llu (%.1f %%), of them mended %llu; dropped as damaged %llu\n",
        (unsigned long long)delivered, 100.0 * double(delivered) / double(frames),
        (unsigned long long)deframer.RepairedFrames(), (unsigned long long)deframer.DamagedFrames());
    std::printf("corrupted deliveries %llu, out of order %llu, %.1f s\n", (unsigned long long)corrupted,
        (unsigned long long)outOfOrder, seconds);
    return corrupted == 0 && outOfOrder == 0 ? 0 : 1;
}
