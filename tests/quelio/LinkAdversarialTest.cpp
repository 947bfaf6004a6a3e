// Payloads made to confuse the framing, through clean and noisy lines between
// two protocol engines: every record arrives once, in order, byte for byte.

#include "LineNoise.h"
#include "PacketLog.h"

#include "quelio/LinkEngine.h"
#include "quelio/LinkFrame.h"

#include <gtest/gtest.h>

#include <ostream>

#include <random>

namespace {

// Endings that look like the start of a frame, of an escape, or of a frame of
// the older framing, in every length up to three bytes.
const std::vector<std::vector<uint8_t>> kEndings = {
    {},
    { kLinkFlag },
    { kLinkEscape },
    { kLinkFlag, 0x21 },
    { kLinkFlag, 0x29 },
    { kLinkFlag, 0x22, 0x00 },
    { kLinkFlag, 0x21, 0x07 },
    { kLinkEscape, 0x5E },
    { kLinkEscape, kLinkFlag },
    { kLinkFlag, kLinkFlag },
    { 0xA5 },
    { 0xA5, 0xC3 },
    { 0xA5, 0xC3, 0x01 },
};

struct Record
{
    uint8_t type = 0;
    std::vector<uint8_t> data;
};

// Bytes mostly from the framing's own.
uint8_t FramingRich(std::mt19937& rng)
{
    static const uint8_t kBytes[] = { kLinkFlag, kLinkEscape, 0x5E, 0x5D, 0x21, 0x29, 0x22, 0xA5, 0xC3, 0x00 };
    return rng() % 3 ? kBytes[rng() % sizeof kBytes] : static_cast<uint8_t>(rng());
}

std::vector<Record> AdversarialRecords(bool everyLength, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<Record> records;
    auto add = [&](std::vector<uint8_t> data) {
        // Types alternate, so that no record continues the one before.
        records.push_back({ static_cast<uint8_t>(records.size() % 2 ? 9 : 11), std::move(data) });
    };
    if (everyLength) {
        for (size_t length = 0; length <= kLinkMaxData; ++length)
            for (const auto& ending : kEndings) {
                if (ending.size() > length)
                    continue;
                std::vector<uint8_t> data(length - ending.size());
                for (auto& b : data)
                    b = FramingRich(rng);
                data.insert(data.end(), ending.begin(), ending.end());
                add(std::move(data));
            }
    } else {
        // Lengths and endings sampled, for the slow lines.
        for (int i = 0; i < 1500; ++i) {
            const auto& ending = kEndings[rng() % kEndings.size()];
            std::vector<uint8_t> data(ending.size() + rng() % (kLinkMaxData + 1 - ending.size()));
            for (size_t j = 0; j + ending.size() < data.size(); ++j)
                data[j] = FramingRich(rng);
            std::copy(ending.begin(), ending.end(), data.end() - static_cast<long>(ending.size()));
            add(std::move(data));
        }
    }
    // And random ones, rich in framing bytes, up to whole records of samples.
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> data(rng() % 3000);
        for (auto& b : data)
            b = FramingRich(rng);
        add(std::move(data));
    }
    return records;
}

// Puts the packets received back together into records: each record's packets
// follow each other at increasing offsets, and the last carries bit 0x80.
// Returns an empty text when they match the records sent.
std::string Compare(const std::vector<Record>& sent, const PacketLog& log)
{
    size_t record = 0;
    std::vector<uint8_t> growing;
    for (size_t i = 0; i < log.packets.size(); ++i) {
        const LoggedPacket& p = log.packets[i];
        if (record >= sent.size())
            return "packet " + std::to_string(i) + " beyond the records sent";
        if (p.type != sent[record].type || p.offset != growing.size())
            return "packet " + std::to_string(i) + " of record " + std::to_string(record) + " out of place";
        growing.insert(growing.end(), p.data.begin(), p.data.end());
        if (p.control & 0x80) {
            if (growing != sent[record].data)
                return "record " + std::to_string(record) + " differs";
            growing.clear();
            ++record;
        }
    }
    if (record != sent.size())
        return std::to_string(record) + " of " + std::to_string(sent.size()) + " records arrived";
    return "";
}

struct LineCase
{
    const char* name;
    double bitErrorRate, dropRate;
    bool everyLength;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkAdversarial : public ::testing::TestWithParam<LineCase>
{ };

TEST_P(LinkAdversarial, EveryRecordOnceInOrderByteExact)
{
    const LineCase& c = GetParam();
    CLinkTiming timing;
    timing.ackTimeoutMs = 50;
    timing.gapTimeoutMs = 20;
    CLinkEngine a(timing), b(timing);
    PacketLog atA, atB;
    a.SetPacketSink([&](const CLinkPacket& p) { atA.Add(p); });
    b.SetPacketSink([&](const CLinkPacket& p) { atB.Add(p); });
    LineNoise aToB, bToA;
    aToB.rng.seed(101);
    bToA.rng.seed(202);
    for (LineNoise* n : { &aToB, &bToA }) {
        n->bitErrorRate = c.bitErrorRate;
        n->dropRate = c.dropRate;
    }

    const std::vector<Record> forward = AdversarialRecords(c.everyLength, 1);
    const std::vector<Record> back = AdversarialRecords(false, 2);
    for (const Record& r : forward)
        ASSERT_EQ(a.QueueData(r.type, 0, 0, r.data.data(), r.data.size(), 0), 1);
    for (size_t i = 0; i < back.size() / 4; ++i)
        ASSERT_EQ(b.QueueData(back[i].type, 0, 0, back[i].data.data(), back[i].data.size(), 0), 1);

    std::mt19937 pieces(3);
    auto carry = [&](CLinkEngine& from, CLinkEngine& to, LineNoise& noise, int64_t now) {
        std::vector<uint8_t> bytes = noise.Apply(from.TakeOutput());
        for (size_t at = 0; at < bytes.size();) {
            const size_t piece = std::min<size_t>(1 + pieces() % 300, bytes.size() - at);
            to.Receive(bytes.data() + at, piece, now);
            at += piece;
        }
    };
    int64_t now = 0;
    for (; now < 20000000 && (a.PendingBytes() || b.PendingBytes()); ++now) {
        a.Tick(now);
        b.Tick(now);
        carry(a, b, aToB, now);
        carry(b, a, bToA, now);
    }
    ASSERT_EQ(a.PendingBytes() + b.PendingBytes(), 0u) << "not done after " << now << " ms";
    EXPECT_EQ(Compare(forward, atB), "");
    EXPECT_EQ(Compare(std::vector<Record>(back.begin(), back.begin() + static_cast<long>(back.size() / 4)), atA), "");
    if (c.bitErrorRate > 0 || c.dropRate > 0) {
        EXPECT_GT(aToB.flippedBits + aToB.droppedBytes, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, LinkAdversarial,
    ::testing::Values(LineCase { "clean", 0, 0, true }, LineCase { "ber1e4", 1e-4, 0, true },
        LineCase { "ber1e3", 1e-3, 0, true }, LineCase { "ber1e4drop1", 1e-4, 0.01, true }),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

} // namespace
