// CPU cost of the link's frame handling: CRC, framing and finding frames in a
// received byte stream.

#include "quelio/LinkCrc.h"
#include "quelio/LinkDeframer.h"
#include "quelio/LinkFrame.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

// The frame checks over a 1 KB frame: CRC-32C (the one used), the CRC-32 of
// the other common polynomial (same table method, for the choice) and the
// CRC-16 of the older framing.
static uint32_t Crc32Ieee(const uint8_t* bytes, size_t count)
{
    // Slicing by 4, as the link's CRC-32C.
    static const auto tables = [] {
        std::array<std::array<uint32_t, 256>, 4> t {};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (size_t k = 1; k < 4; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    uint32_t crc = ~0u;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        crc ^= uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16
            | uint32_t(bytes[i + 3]) << 24;
        crc = tables[3][crc & 0xFF] ^ tables[2][(crc >> 8) & 0xFF] ^ tables[1][(crc >> 16) & 0xFF]
            ^ tables[0][crc >> 24];
    }
    for (; i < count; ++i)
        crc = (crc >> 8) ^ tables[0][(crc ^ bytes[i]) & 0xFF];
    return ~crc;
}

static void BM_LinkCrc32c1K(benchmark::State& state)
{
    std::vector<uint8_t> bytes(1037, 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkCrc32c(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LinkCrc32c1K);

static void BM_Crc32Ieee1K(benchmark::State& state)
{
    std::vector<uint8_t> bytes(1037, 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32Ieee(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Crc32Ieee1K);

static void BM_LinkCrc16_1K(benchmark::State& state)
{
    std::vector<uint8_t> bytes(1037, 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkCrc16(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LinkCrc16_1K);

// A received stream of 512-byte data frames, with a garbage byte before every
// fourth frame, fed in 64-byte pieces as a serial port delivers it. The
// repaired variant damages one byte of every frame.
static void BM_LinkDeframe(benchmark::State& state)
{
    std::vector<uint8_t> stream;
    std::vector<uint8_t> data(512, 0x33);
    for (int i = 0; i < 32; ++i) {
        if (i % 4 == 0)
            stream.push_back(0x21);
        const size_t start = stream.size();
        AppendLinkFrame(stream, LinkFrameKind::Data, static_cast<uint8_t>(i), 1, 0, 0, data.data(), data.size(),
            state.range(0) != 0, true);
        if (state.range(0))
            stream[start + 100] ^= 0x10;
    }
    CLinkFrame frame;
    for (auto _ : state) {
        CLinkDeframer deframer;
        int frames = 0;
        for (size_t at = 0; at < stream.size(); at += 64) {
            deframer.Feed(stream.data() + at, std::min<size_t>(64, stream.size() - at));
            while (deframer.Next(frame))
                ++frames;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_LinkDeframe)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
