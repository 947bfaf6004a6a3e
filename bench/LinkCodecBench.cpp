// CPU cost of the link's frame handling: CRC, framing and finding frames in a
// received byte stream.

#include "quelio/LinkCrc.h"
#include "quelio/LinkDeframer.h"
#include "quelio/LinkFrame.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_LinkCrc512(benchmark::State& state)
{
    std::vector<uint8_t> bytes(524, 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkCrc16(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LinkCrc512);

// A received stream of 512-byte data frames, with a garbage byte before every
// fourth frame, fed in 64-byte pieces as a serial port delivers it.
static void BM_LinkDeframe(benchmark::State& state)
{
    std::vector<uint8_t> stream;
    std::vector<uint8_t> data(512, 0x33);
    for (int i = 0; i < 32; ++i) {
        if (i % 4 == 0)
            stream.push_back(kLinkSync1);
        AppendLinkFrame(stream, LinkFrameKind::Data, static_cast<uint8_t>(i), 1, 0, 0, data.data(), data.size());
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
BENCHMARK(BM_LinkDeframe);

BENCHMARK_MAIN();
