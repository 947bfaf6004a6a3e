// Line efficiency of the instrument link: an assay transfer (13,826 payload
// bytes queued as the records of the instrument's tables) between two protocol
// engines over a simulated serial line at 9600 baud, 10 bits per byte, full
// duplex, where the receiving end answers each frame after a 20 ms turnaround.
// Prints the payload share of all bytes on the line in both directions and the
// transfer time, for the default settings and for a few alternatives, and on
// noisy lines (the noise hits both directions).

#include "quelio/LinkEngine.h"
#include "quelio/PacketTypes.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <random>
#include <vector>

namespace {

struct Line
{
    double bitErrorRate = 0;
    double dropRate = 0;
};

struct Result
{
    bool done = false;
    double seconds = 0; // until the sender has every acknowledgement
    uint64_t payload = 0;
    uint64_t bytesForward = 0; // sender to receiver
    uint64_t bytesBack = 0; // receiver to sender
    uint64_t polls = 0;
    uint64_t dataFrames = 0;
    uint64_t acks = 0;
    uint64_t resent = 0;
    uint64_t repaired = 0;
    size_t frameSize = 0; // data bytes per frame at the end
};

// One direction of the line: bytes queued with the time they may start, sent
// one after the other, each arriving a byte time after it started.
class Direction
{
public:
    Direction(double byteTimeUs, const Line& line, uint32_t seed)
        : m_byteTimeUs(byteTimeUs)
        , m_line(line)
        , m_rng(seed)
    { }

    void Put(const std::vector<uint8_t>& bytes, double readyUs)
    {
        for (uint8_t b : bytes)
            m_queue.push_back({ b, readyUs });
        m_sent += bytes.size();
    }

    // Bytes that have arrived by nowUs, after noise.
    std::vector<uint8_t> Arrived(double nowUs)
    {
        std::vector<uint8_t> out;
        std::uniform_real_distribution<double> chance(0, 1);
        while (!m_queue.empty()) {
            double start = std::max(m_freeUs, m_queue.front().readyUs);
            if (start + m_byteTimeUs > nowUs)
                break;
            m_freeUs = start + m_byteTimeUs;
            uint8_t byte = m_queue.front().byte;
            m_queue.pop_front();
            if (m_line.dropRate > 0 && chance(m_rng) < m_line.dropRate)
                continue;
            for (int bit = 0; bit < 8; ++bit)
                if (m_line.bitErrorRate > 0 && chance(m_rng) < m_line.bitErrorRate)
                    byte ^= static_cast<uint8_t>(1 << bit);
            out.push_back(byte);
        }
        return out;
    }
    uint64_t Sent() const { return m_sent; }

private:
    struct Byte
    {
        uint8_t byte;
        double readyUs;
    };
    double m_byteTimeUs;
    Line m_line;
    std::mt19937 m_rng;
    std::deque<Byte> m_queue;
    double m_freeUs = 0;
    uint64_t m_sent = 0;
};

// The records of an assay transfer, in the order the program queues them:
// header; per column the method, then per detector the integration method and
// a full library (24 compounds and the terminator, 90 bytes each).
std::vector<uint8_t> g_tables(20 + 102 + 204 + 13500);

void QueueAssay(CLinkEngine& engine)
{
    const uint8_t* header = g_tables.data();
    const uint8_t* methods = header + 20;
    const uint8_t* intMethods = methods + 102;
    const uint8_t* libraries = intMethods + 204;
    engine.QueueData(QUEL_TYPE_ASSAY_HEADER, 0, 0, header, 20, 0);
    for (int c = 0; c < 3; ++c) {
        engine.QueueData(QUEL_TYPE_METHOD, 0, static_cast<uint16_t>(c * 34), methods + c * 34, 34, 0);
        for (int d = 0; d < 2; ++d) {
            int place = d * 3 + c;
            engine.QueueData(
                QUEL_TYPE_INT_METHOD, 0, static_cast<uint16_t>(place * 34), intMethods + place * 34, 34, 0);
            for (int j = 0; j < 25; ++j) {
                int offset = place * 2250 + j * 90;
                engine.QueueData(QUEL_TYPE_LIBRARY, 0, static_cast<uint16_t>(offset), libraries + offset, 90, 0);
            }
        }
    }
}

Result Simulate(CLinkTiming timing, const Line& line, uint32_t seed, int baud = 9600, double turnaroundMs = 20,
    double limitSeconds = 3600)
{
    const double byteTimeUs = 10e6 / baud;
    timing.byteTimeUs = static_cast<int>(byteTimeUs + 0.5);
    CLinkEngine sender(timing), receiver(timing);
    uint64_t delivered = 0;
    receiver.SetPacketSink([&](const CLinkPacket& p) { delivered += p.length; });
    Direction forward(byteTimeUs, line, seed), back(byteTimeUs, line, seed + 1000);

    QueueAssay(sender);
    Result result;
    const double stepUs = 100;
    for (double now = 0; now < limitSeconds * 1e6; now += stepUs) {
        const int64_t ms = static_cast<int64_t>(now / 1000);
        std::vector<uint8_t> in = forward.Arrived(now);
        if (!in.empty())
            receiver.Receive(in.data(), in.size(), ms);
        in = back.Arrived(now);
        if (!in.empty())
            sender.Receive(in.data(), in.size(), ms);
        sender.Tick(ms);
        receiver.Tick(ms);
        forward.Put(sender.TakeOutput(), now);
        back.Put(receiver.TakeOutput(), now + turnaroundMs * 1000);
        if (sender.PendingBytes() == 0) {
            result.done = true;
            result.seconds = now / 1e6;
            break;
        }
    }
    result.payload = delivered;
    result.bytesForward = forward.Sent();
    result.bytesBack = back.Sent();
    result.polls = sender.Stats().pollsOut;
    result.dataFrames = sender.Stats().dataFramesOut;
    result.acks = receiver.Stats().acksOut;
    result.resent = sender.Stats().resentFrames;
    result.repaired = receiver.Stats().repairedIn;
    result.frameSize = sender.CurrentMaxData();
    return result;
}

void Print(const char* label, const Result& r)
{
    const double line = double(r.bytesForward + r.bytesBack);
    std::printf("%-34s %s payload %6llu  line %6llu + %5llu  efficiency %5.1f %%  time %6.2f s  frames %4llu  "
                "acks %4llu  polls %4llu  resent %4llu  repaired %4llu  size %4zu\n",
        label, r.done ? "   " : "DNF", static_cast<unsigned long long>(r.payload),
        static_cast<unsigned long long>(r.bytesForward), static_cast<unsigned long long>(r.bytesBack),
        line > 0 ? 100.0 * double(r.payload) / line : 0.0, r.seconds, static_cast<unsigned long long>(r.dataFrames),
        static_cast<unsigned long long>(r.acks), static_cast<unsigned long long>(r.polls),
        static_cast<unsigned long long>(r.resent), static_cast<unsigned long long>(r.repaired), r.frameSize);
}

} // namespace

int main()
{
    std::mt19937 rng(1);
    for (auto& b : g_tables)
        b = static_cast<uint8_t>(rng());

    std::printf(
        "Assay transfer of %zu payload bytes, 9600 baud, 10 bits per byte, 20 ms turnaround\n", g_tables.size());
    std::printf("Payload alone on the line: %.2f s\n\n", double(g_tables.size()) * 10 / 9600);

    CLinkTiming defaults;
    const Result clean = Simulate(defaults, {}, 1);
    Print("default (adaptive, window 16)", clean);

    CLinkTiming stopAndWait = defaults;
    stopAndWait.window = 1;
    Print("stop-and-wait (window 1)", Simulate(stopAndWait, {}, 1));
    for (size_t size : { 90, 256, 1024 }) {
        CLinkTiming t = defaults;
        t.maxData = t.minData = size;
        char label[64];
        std::snprintf(label, sizeof label, "fixed data field %zu bytes", size);
        Print(label, Simulate(t, {}, 1));
    }

    std::printf("\nNoisy lines (default settings), three seeds each:\n");
    const struct
    {
        const char* label;
        Line line;
    } noisy[] = {
        { "bit errors 1e-5", { 1e-5, 0 } },
        { "bit errors 1e-4", { 1e-4, 0 } },
        { "bit errors 1e-4, 1% bytes dropped", { 1e-4, 0.01 } },
        { "1% bytes dropped", { 0, 0.01 } },
        { "bit errors 1e-3", { 1e-3, 0 } },
    };
    for (const auto& n : noisy)
        for (uint32_t seed = 1; seed <= 3; ++seed)
            Print(n.label, Simulate(defaults, n.line, seed));

    // The spread over more seeds, as times of the clean line's.
    std::printf("\nTime against the clean line (%.2f s), seeds 1 to 20: min / median / max\n", clean.seconds);
    for (const auto& n : noisy) {
        std::vector<double> times;
        for (uint32_t seed = 1; seed <= 20; ++seed)
            times.push_back(Simulate(defaults, n.line, seed).seconds / clean.seconds);
        std::sort(times.begin(), times.end());
        std::printf("%-34s %5.2f / %5.2f / %5.2f\n", n.label, times.front(), times[times.size() / 2], times.back());
    }
    return 0;
}
