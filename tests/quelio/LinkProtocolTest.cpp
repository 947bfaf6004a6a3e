// The link protocol without any port: CRC, frame codec, deframer and two
// protocol engines talking over a simulated line.

#include "LineNoise.h"
#include "PacketLog.h"

#include "quelio/LinkCrc.h"
#include "quelio/LinkDeframer.h"
#include "quelio/LinkEngine.h"
#include "quelio/LinkFrame.h"
#include "quelio/PacketTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <numeric>
#include <random>

namespace {

std::vector<uint8_t> Encode(const CLinkFrame& frame)
{
    std::vector<uint8_t> bytes;
    AppendLinkFrame(bytes, frame);
    return bytes;
}

CLinkFrame DataFrame(uint8_t seq, uint8_t type, uint8_t control, uint16_t offset, size_t length)
{
    CLinkFrame frame;
    frame.seq = seq;
    frame.type = type;
    frame.control = control;
    frame.offset = offset;
    frame.data.resize(length);
    for (size_t i = 0; i < length; ++i)
        frame.data[i] = static_cast<uint8_t>(i * 7 + 3);
    return frame;
}

void FixCrc(std::vector<uint8_t>& bytes)
{
    bytes[10] = bytes[11] = 0;
    uint16_t crc = LinkCrc16(bytes.data(), bytes.size());
    bytes[10] = static_cast<uint8_t>(crc);
    bytes[11] = static_cast<uint8_t>(crc >> 8);
}

std::vector<uint8_t> Pattern(size_t length, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(rng());
    return bytes;
}

} // namespace

TEST(LinkCrc, CheckValueAndFrameField)
{
    const char* check = "123456789";
    EXPECT_EQ(LinkCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0x29B1);
    EXPECT_EQ(kLinkCrcCheck, 0x29B1);
    // Continuing over pieces gives the same value as one pass.
    uint16_t part = LinkCrc16(reinterpret_cast<const uint8_t*>(check), 4);
    EXPECT_EQ(LinkCrc16(reinterpret_cast<const uint8_t*>(check) + 4, 5, part), 0x29B1);

    // The stored CRC is the CRC of the frame with the field zero, little-endian.
    std::vector<uint8_t> bytes = Encode(DataFrame(5, 9, 0xA0, 1234, 40));
    uint16_t stored = static_cast<uint16_t>(bytes[10] | bytes[11] << 8);
    bytes[10] = bytes[11] = 0;
    EXPECT_EQ(LinkCrc16(bytes.data(), bytes.size()), stored);
}

struct FrameCase
{
    LinkFrameKind kind;
    uint8_t seq, type, control;
    uint16_t offset;
    size_t length;
};

class LinkFrameCodec : public ::testing::TestWithParam<FrameCase>
{ };

TEST_P(LinkFrameCodec, RoundTripPrefixesAndEveryBitFlip)
{
    const FrameCase& c = GetParam();
    CLinkFrame frame = DataFrame(c.seq, c.type, c.control, c.offset, c.length);
    frame.kind = c.kind;
    std::vector<uint8_t> bytes = Encode(frame);
    ASSERT_EQ(bytes.size(), c.length + 12);
    EXPECT_EQ(bytes[6] | bytes[7] << 8, c.offset); // little-endian fields
    EXPECT_EQ(static_cast<size_t>(bytes[8] | bytes[9] << 8), c.length);

    CLinkFrame parsed;
    size_t size = 0;
    ASSERT_EQ(ParseLinkFrame(bytes.data(), bytes.size(), &parsed, &size), LinkParse::Valid);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(parsed.kind, c.kind);
    EXPECT_EQ(parsed.seq, c.seq);
    EXPECT_EQ(parsed.type, c.type);
    EXPECT_EQ(parsed.control, c.control);
    EXPECT_EQ(parsed.offset, c.offset);
    EXPECT_EQ(parsed.data, frame.data);

    for (size_t n = 0; n < bytes.size(); ++n)
        ASSERT_EQ(ParseLinkFrame(bytes.data(), n, nullptr, nullptr), LinkParse::NeedMore) << n;

    for (size_t i = 0; i < bytes.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> damaged = bytes;
            damaged[i] ^= static_cast<uint8_t>(1 << bit);
            ASSERT_NE(ParseLinkFrame(damaged.data(), damaged.size(), nullptr, nullptr), LinkParse::Valid)
                << "byte " << i << " bit " << bit;
        }
}

INSTANTIATE_TEST_SUITE_P(Frames, LinkFrameCodec,
    ::testing::Values(FrameCase { LinkFrameKind::Data, 0, 3, 0xC0, 0, 88 },
        FrameCase { LinkFrameKind::Data, 255, 0x8A, 0x40, 0xFFFF, 0 },
        FrameCase { LinkFrameKind::Data, 17, 1, 0x80, 2250, 1 },
        FrameCase { LinkFrameKind::Data, 200, 9, 0x20, 9216, kLinkMaxData },
        FrameCase { LinkFrameKind::Ack, 42, 0, 0, 7, 0 }, FrameCase { LinkFrameKind::Poll, 1, 0, 0, 65535, 0 },
        FrameCase { LinkFrameKind::Sync, 128, 0, 0, 1, 0 }));

// The example frames of the protocol document, byte for byte.
TEST(LinkFrameCodec, DocumentedExampleFrames)
{
    const uint8_t data[] = { 1, 2, 3, 4 };
    struct Case
    {
        LinkFrameKind kind;
        uint8_t seq, type, control;
        uint16_t offset;
        size_t length;
        std::vector<uint8_t> line;
    };
    const Case cases[] = {
        { LinkFrameKind::Sync, 0, 0, 0, 1, 0, { 0xA5, 0xC3, 0x04, 0, 0, 0, 0x01, 0, 0, 0, 0x49, 0x13 } },
        { LinkFrameKind::Ack, 0, 0, 0, 1, 0, { 0xA5, 0xC3, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0xF6, 0x60 } },
        { LinkFrameKind::Data, 0, 0x8A, 0x40, 0, 0, { 0xA5, 0xC3, 0x01, 0, 0x8A, 0x40, 0, 0, 0, 0, 0x88, 0x25 } },
        { LinkFrameKind::Ack, 1, 0, 0, 0, 0, { 0xA5, 0xC3, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0x75, 0xCE } },
        { LinkFrameKind::Data, 7, 1, 0x80, 2250, 4,
            { 0xA5, 0xC3, 0x01, 0x07, 0x01, 0x80, 0xCA, 0x08, 0x04, 0, 0x6F, 0x83, 1, 2, 3, 4 } },
        { LinkFrameKind::Ack, 5, 0x05, 0, 0, 0, { 0xA5, 0xC3, 0x02, 0x05, 0x05, 0, 0, 0, 0, 0, 0x24, 0x1A } },
        { LinkFrameKind::Poll, 5, 0, 0, 0x1234, 0, { 0xA5, 0xC3, 0x03, 0x05, 0, 0, 0x34, 0x12, 0, 0, 0x2B, 0x54 } },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> line;
        AppendLinkFrame(line, c.kind, c.seq, c.type, c.control, c.offset, data, c.length);
        EXPECT_EQ(line, c.line) << int(c.kind) << " " << int(c.seq);
    }
}

TEST(LinkFrameCodec, StructuralErrorsAreInvalidEvenWithAGoodCrc)
{
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool keepsCrc;
    };
    const Case cases[] = {
        { "first sync byte", [](auto& b) { b[0] = 0xA4; }, true },
        { "second sync byte", [](auto& b) { b[1] = 0xA5; }, true },
        { "kind 0", [](auto& b) { b[2] = 0; }, true },
        { "kind 5", [](auto& b) { b[2] = 5; }, true },
        { "length over the limit",
            [](auto& b) {
                b[8] = 0x01;
                b[9] = 0x04;
            },
            true },
        { "ack with data", [](auto& b) { b[2] = 2; }, true },
        { "poll with a type",
            [](auto& b) {
                b[2] = 3;
                b[8] = 0;
                b.resize(12);
            },
            true },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Encode(DataFrame(1, 7, 0, 0, 4));
        c.damage(bytes);
        if (bytes.size() >= 12)
            FixCrc(bytes);
        bytes.resize(std::max<size_t>(bytes.size(), 12 + 1100));
        EXPECT_EQ(ParseLinkFrame(bytes.data(), bytes.size(), nullptr, nullptr), LinkParse::Invalid) << c.what;
    }
}

TEST(LinkDeframer, FindsEveryFrameAmongGarbageInAnyPieces)
{
    std::mt19937 rng(7);
    std::vector<CLinkFrame> sent;
    std::vector<uint8_t> line;
    for (int i = 0; i < 60; ++i) {
        // Garbage rich in sync bytes and plausible headers.
        for (int g = static_cast<int>(rng() % 30); g > 0; --g) {
            uint32_t r = rng() % 4;
            line.push_back(r == 0 ? kLinkSync1 : r == 1 ? kLinkSync2 : static_cast<uint8_t>(rng()));
        }
        if (i % 7 == 3) {
            // A frame cut short, as when the line dropped its end.
            std::vector<uint8_t> cut = Encode(DataFrame(99, 1, 0, 0, 100));
            line.insert(line.end(), cut.begin(), cut.begin() + static_cast<long>(rng() % cut.size()));
        }
        sent.push_back(DataFrame(
            static_cast<uint8_t>(i), static_cast<uint8_t>(i % 16), 0x40, static_cast<uint16_t>(i), rng() % 300));
        std::vector<uint8_t> bytes = Encode(sent.back());
        line.insert(line.end(), bytes.begin(), bytes.end());
    }

    for (int split = 0; split < 3; ++split) {
        CLinkDeframer deframer;
        std::vector<CLinkFrame> got;
        CLinkFrame frame;
        for (size_t at = 0; at < line.size();) {
            size_t piece = split == 0 ? 1 : split == 1 ? line.size() : 1 + rng() % 97;
            piece = std::min(piece, line.size() - at);
            deframer.Feed(line.data() + at, piece);
            at += piece;
            while (deframer.Next(frame))
                got.push_back(frame);
        }
        // The last frame may wait behind a false start: silence gives it up.
        while (deframer.HasPartial()) {
            deframer.Resync();
            while (deframer.Next(frame))
                got.push_back(frame);
        }
        ASSERT_EQ(got.size(), sent.size()) << "split " << split;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].seq, sent[i].seq);
            EXPECT_EQ(got[i].data, sent[i].data);
        }
    }
}

TEST(LinkDeframer, FalseStartHoldsAFrameUntilResync)
{
    // A sync pair and a header announcing 1000 bytes, then a short real frame.
    std::vector<uint8_t> bytes = { kLinkSync1, kLinkSync2, 1, 0, 0, 0, 0, 0, 0xE8, 0x03, 0, 0 };
    std::vector<uint8_t> real = Encode(DataFrame(3, 3, 0x40, 0, 10));
    bytes.insert(bytes.end(), real.begin(), real.end());
    CLinkDeframer deframer;
    deframer.Feed(bytes.data(), bytes.size());
    CLinkFrame frame;
    EXPECT_FALSE(deframer.Next(frame));
    EXPECT_TRUE(deframer.HasPartial());
    deframer.Resync();
    ASSERT_TRUE(deframer.Next(frame));
    EXPECT_EQ(frame.data, DataFrame(3, 3, 0x40, 0, 10).data);
    EXPECT_FALSE(deframer.HasPartial());
}

// A frame that lost a byte reaches its length with the next frame's first
// byte; now and then its CRC still matches. Such a frame must not be taken.
TEST(LinkDeframer, FrameThatLostAByteIsNotTakenEvenWhenItsCrcMatches)
{
    const std::vector<uint8_t> next = Encode(DataFrame(8, 11, 0x00, 48, 48));
    std::vector<uint8_t> damaged;
    std::vector<uint8_t> sent;
    std::mt19937 rng(5);
    // Look for data whose frame, with byte 20 lost, passes its CRC.
    for (int tries = 0; tries < 2000000 && damaged.empty(); ++tries) {
        CLinkFrame frame = DataFrame(7, 11, 0x00, 0, 48);
        for (auto& b : frame.data)
            b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> bytes = Encode(frame);
        std::vector<uint8_t> lost = bytes;
        lost.erase(lost.begin() + 20);
        lost.insert(lost.end(), next.begin(), next.end());
        if (ParseLinkFrame(lost.data(), lost.size(), nullptr, nullptr) == LinkParse::Valid) {
            damaged = lost;
            sent = bytes;
        }
    }
    ASSERT_FALSE(damaged.empty());

    CLinkDeframer deframer;
    deframer.Feed(damaged.data(), damaged.size());
    CLinkFrame frame;
    ASSERT_TRUE(deframer.Next(frame));
    EXPECT_EQ(Encode(frame), next); // the damaged frame is skipped, the next one found
    EXPECT_EQ(deframer.SuspectFrames(), 1u);
    EXPECT_FALSE(deframer.Next(frame));
}

TEST(LinkDeframer, FrameEndingLikeAFrameStartWaitsForTheNextByte)
{
    // Data whose last byte is the first sync byte.
    CLinkFrame endsInSync = DataFrame(1, 9, 0x00, 0, 20);
    endsInSync.data.back() = kLinkSync1;
    const std::vector<uint8_t> bytes = Encode(endsInSync);
    const std::vector<uint8_t> follower = Encode(DataFrame(2, 9, 0x80, 20, 5));

    // Followed by a frame: taken at once.
    {
        CLinkDeframer deframer;
        std::vector<uint8_t> both = bytes;
        both.insert(both.end(), follower.begin(), follower.end());
        deframer.Feed(both.data(), both.size());
        CLinkFrame frame;
        ASSERT_TRUE(deframer.Next(frame));
        EXPECT_EQ(frame.data, endsInSync.data);
        ASSERT_TRUE(deframer.Next(frame));
        EXPECT_EQ(frame.seq, 2);
    }
    // Alone: it waits, and the quiet line lets it through.
    {
        CLinkDeframer deframer;
        deframer.Feed(bytes.data(), bytes.size());
        CLinkFrame frame;
        EXPECT_FALSE(deframer.Next(frame));
        EXPECT_TRUE(deframer.HasPartial());
        deframer.Resync();
        ASSERT_TRUE(deframer.Next(frame));
        EXPECT_EQ(frame.data, endsInSync.data);
        EXPECT_FALSE(deframer.HasPartial());
        EXPECT_EQ(deframer.SuspectFrames(), 0u);
    }
}

// Two engines over a simulated full-duplex line with 1 ms steps. Bytes are
// handed over in random pieces, through the noise of each direction.
class EnginePair
{
public:
    explicit EnginePair(const CLinkTiming& timing = {}, uint32_t seed = 1)
        : a(timing)
        , b(timing)
        , m_timing(timing)
        , m_rng(seed)
    {
        aToB.rng.seed(seed * 2 + 1);
        bToA.rng.seed(seed * 2 + 2);
        a.SetPacketSink([this](const CLinkPacket& p) { atA.Add(p); });
        b.SetPacketSink([this](const CLinkPacket& p) { atB.Add(p); });
    }

    void RestartB()
    {
        b = CLinkEngine(m_timing);
        b.SetPacketSink([this](const CLinkPacket& p) { atB.Add(p); });
    }

    void Step()
    {
        ++now;
        a.Tick(now);
        b.Tick(now);
        Carry(a, b, aToB, cutAToB);
        Carry(b, a, bToA, cutBToA);
    }

    // Runs until done() or maxMs of simulated time; true when done.
    bool RunUntil(const std::function<bool()>& done, int64_t maxMs)
    {
        for (int64_t end = now + maxMs; now < end;) {
            if (done())
                return true;
            Step();
        }
        return done();
    }
    bool Drain(int64_t maxMs)
    {
        return RunUntil([this] { return a.PendingBytes() == 0 && b.PendingBytes() == 0; }, maxMs);
    }

    CLinkEngine a, b;
    PacketLog atA, atB;
    LineNoise aToB, bToA;
    bool cutAToB = false, cutBToA = false;
    int64_t now = 0;

private:
    void Carry(CLinkEngine& from, CLinkEngine& to, LineNoise& noise, bool cut)
    {
        std::vector<uint8_t> bytes = from.TakeOutput();
        if (cut)
            return;
        bytes = noise.Apply(bytes);
        for (size_t at = 0; at < bytes.size();) {
            size_t piece = std::min<size_t>(1 + m_rng() % 200, bytes.size() - at);
            to.Receive(bytes.data() + at, piece, now);
            at += piece;
        }
    }

    CLinkTiming m_timing;
    std::mt19937 m_rng;
};

// The instrument's assay tables as the assay transfer queues them: header,
// then per column its method, and per detector its integration method and a
// full library of 25 compound records; 13,826 bytes in all.
struct AssayTables
{
    std::vector<uint8_t> header = Pattern(20, 1);
    std::vector<uint8_t> methods = Pattern(3 * 34, 2);
    std::vector<uint8_t> intMethods = Pattern(6 * 34, 3);
    std::vector<uint8_t> libraries = Pattern(6 * 25 * 90, 4);

    template<typename Send> void Queue(Send send) const
    {
        send(QUEL_TYPE_ASSAY_HEADER, 0, header.data(), 20);
        for (int c = 0; c < 3; ++c) {
            send(QUEL_TYPE_METHOD, c * 34, methods.data() + c * 34, 34);
            for (int d = 0; d < 2; ++d) {
                int place = d * 3 + c;
                send(QUEL_TYPE_INT_METHOD, place * 34, intMethods.data() + place * 34, 34);
                for (int j = 0; j < 25; ++j) {
                    int offset = place * 2250 + j * 90;
                    send(QUEL_TYPE_LIBRARY, offset, libraries.data() + offset, 90);
                }
            }
        }
    }
    size_t Size() const { return header.size() + methods.size() + intMethods.size() + libraries.size(); }
    bool Matches(const PacketLog& log) const
    {
        auto table = [&](uint8_t type, const std::vector<uint8_t>& expected) {
            auto found = log.tables.find(type);
            return found != log.tables.end() && std::equal(expected.begin(), expected.end(), found->second.begin());
        };
        return table(QUEL_TYPE_ASSAY_HEADER, header) && table(QUEL_TYPE_METHOD, methods)
            && table(QUEL_TYPE_INT_METHOD, intMethods) && table(QUEL_TYPE_LIBRARY, libraries);
    }
};

TEST(LinkEngine, LargeRecordTravelsInPacketsWithTheLastMarked)
{
    EnginePair pair;
    std::vector<uint8_t> record = Pattern(2000, 9);
    pair.b.QueueData(QUEL_TYPE_LIVE_SAMPLES, 0x20, 0, record.data(), record.size(), pair.now);
    ASSERT_TRUE(pair.Drain(1000));

    const auto& packets = pair.atA.packets;
    ASSERT_EQ(packets.size(), 4u);
    const uint16_t offsets[] = { 0, 512, 1024, 1536 };
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].type, QUEL_TYPE_LIVE_SAMPLES);
        EXPECT_EQ(packets[i].offset, offsets[i]);
        EXPECT_EQ(packets[i].control, i + 1 == packets.size() ? 0xA0 : 0x20) << i;
    }
    EXPECT_EQ(pair.atA.Stream(QUEL_TYPE_LIVE_SAMPLES), record);
}

TEST(LinkEngine, ContiguousRecordsShareFramesAndRunsEndWithTheLastBit)
{
    EnginePair pair;
    std::vector<uint8_t> table = Pattern(25 * 90, 5);
    for (int j = 0; j < 25; ++j)
        pair.a.QueueData(QUEL_TYPE_LIBRARY, 0, 2250 + j * 90, table.data() + j * 90, 90, pair.now);
    // A gap in the offsets, another control byte or a command each end a run.
    pair.a.QueueData(QUEL_TYPE_LIBRARY, 0, 9000, table.data(), 90, pair.now);
    pair.a.QueueData(QUEL_TYPE_LIBRARY, 0x20, 9090, table.data(), 90, pair.now);
    pair.a.QueueCommand(QUEL_CMD_START, QUEL_CONTROL_PID, 2, pair.now);
    pair.a.QueueData(QUEL_TYPE_LIBRARY, 0x20, 9180, table.data(), 90, pair.now);
    // Queued before the link ran: all of it is framed together.
    ASSERT_TRUE(pair.Drain(1000));

    std::vector<std::pair<uint16_t, uint8_t>> got;
    for (const auto& p : pair.atB.packets)
        got.emplace_back(p.offset, p.control);
    const std::vector<std::pair<uint16_t, uint8_t>> expected = { { 2250, 0x00 }, { 2762, 0x00 }, { 3274, 0x00 },
        { 3786, 0x00 }, { 4298, 0x80 }, { 9000, 0x80 }, { 9090, 0xA0 }, { 2, 0x40 }, { 9180, 0xA0 } };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(pair.atB.packets[7].type, QUEL_CMD_START);
    EXPECT_TRUE(pair.atB.packets[7].data.empty());
    EXPECT_TRUE(std::equal(table.begin(), table.end(), pair.atB.tables[QUEL_TYPE_LIBRARY].begin() + 2250));
}

TEST(LinkEngine, RefusesDataBeyondTheOffsetField)
{
    CLinkEngine engine;
    uint8_t bytes[16] = {};
    EXPECT_EQ(engine.QueueData(1, 0, 0xFFF8, bytes, 8, 0), 1);
    EXPECT_EQ(engine.QueueData(1, 0, 0xFFF9, bytes, 8, 0), 0);
    EXPECT_EQ(engine.QueueData(1, 0, 0, nullptr, 8, 0), 0);
    EXPECT_EQ(engine.PendingBytes(), 8u);
}

TEST(LinkEngine, CleanTransferCountsDownAndUsesTheLineWell)
{
    EnginePair pair;
    AssayTables assay;
    assay.Queue([&](uint8_t type, int offset, const uint8_t* data, int length) {
        pair.a.QueueData(type, 0, static_cast<uint16_t>(offset), data, length, pair.now);
    });
    EXPECT_EQ(pair.a.PendingBytes(), assay.Size());
    size_t last = pair.a.PendingBytes();
    ASSERT_TRUE(pair.RunUntil(
        [&] {
            EXPECT_LE(pair.a.PendingBytes(), last);
            last = pair.a.PendingBytes();
            return last == 0;
        },
        2000));
    EXPECT_TRUE(assay.Matches(pair.atB));
    EXPECT_EQ(pair.a.Stats().pollsOut, 0u);
    double line = double(pair.a.Stats().bytesOut + pair.b.Stats().bytesOut);
    EXPECT_GT(double(assay.Size()) / line, 0.9);
}

struct NoiseCase
{
    double bitErrorRate, dropRate, duplicateRate, garbageRate;
    uint32_t seed;
};

class LinkEngineNoise : public ::testing::TestWithParam<NoiseCase>
{ };

// Both directions at once, through noise: every byte arrives once, in order,
// and every command exactly once.
TEST_P(LinkEngineNoise, NothingLostNothingDuplicated)
{
    const NoiseCase& n = GetParam();
    CLinkTiming timing;
    timing.ackTimeoutMs = 50;
    timing.gapTimeoutMs = 20;
    EnginePair pair(timing, n.seed);
    for (LineNoise* noise : { &pair.aToB, &pair.bToA }) {
        noise->bitErrorRate = n.bitErrorRate;
        noise->dropRate = n.dropRate;
        noise->duplicateRate = n.duplicateRate;
        noise->garbageRate = n.garbageRate;
    }

    AssayTables assay;
    std::vector<uint8_t> sentLibrary;
    assay.Queue([&](uint8_t type, int offset, const uint8_t* data, int length) {
        pair.a.QueueData(type, 0, static_cast<uint16_t>(offset), data, length, pair.now);
        if (type == QUEL_TYPE_LIBRARY)
            sentLibrary.insert(sentLibrary.end(), data, data + length);
        if (offset % 900 == 0)
            pair.a.QueueCommand(QUEL_CMD_KEY, QUEL_CONTROL_PID, static_cast<uint16_t>(offset), pair.now);
    });
    std::vector<uint8_t> samples = Pattern(10038, n.seed);
    pair.b.QueueData(QUEL_TYPE_LOG_SAMPLES, 0, 0, samples.data(), samples.size(), pair.now);

    ASSERT_TRUE(pair.Drain(600000)) << "A pending " << pair.a.PendingBytes() << " B pending " << pair.b.PendingBytes();
    EXPECT_TRUE(assay.Matches(pair.atB));
    EXPECT_EQ(pair.atB.Stream(QUEL_TYPE_LIBRARY), sentLibrary);
    EXPECT_EQ(pair.atA.Stream(QUEL_TYPE_LOG_SAMPLES), samples);

    std::vector<uint16_t> keys;
    for (const auto& p : pair.atB.packets)
        if (p.type == QUEL_CMD_KEY)
            keys.push_back(p.offset);
    std::vector<uint16_t> expectedKeys;
    assay.Queue([&](uint8_t, int offset, const uint8_t*, int) {
        if (offset % 900 == 0)
            expectedKeys.push_back(static_cast<uint16_t>(offset));
    });
    EXPECT_EQ(keys, expectedKeys);
    // The last packet of the sample record, and only it, completes the record.
    size_t marked = 0;
    for (const auto& p : pair.atA.packets)
        marked += (p.control & QUEL_CONTROL_LAST) ? 1 : 0;
    EXPECT_EQ(marked, 1u);
    EXPECT_TRUE(pair.atA.packets.back().control & QUEL_CONTROL_LAST);
}

INSTANTIATE_TEST_SUITE_P(Lines, LinkEngineNoise,
    ::testing::Values(NoiseCase { 1e-4, 0.01, 0, 0, 1 }, NoiseCase { 1e-4, 0.01, 0, 0, 2 },
        NoiseCase { 1e-3, 0, 0, 0, 3 }, NoiseCase { 0, 0.02, 0, 0, 4 }, NoiseCase { 0, 0, 0.01, 0.01, 5 },
        NoiseCase { 1e-4, 0.005, 0.005, 0.005, 6 }));

TEST(LinkEngine, AbortDropsTheTransferAndLaterSendsArrive)
{
    EnginePair pair;
    std::vector<uint8_t> record = Pattern(8000, 11);
    pair.a.QueueData(QUEL_TYPE_SETUP, 0, 0, record.data(), record.size(), pair.now);
    // The line dies after the first packets have arrived.
    pair.RunUntil([&] { return pair.atB.packets.size() >= 2; }, 1000);
    pair.cutAToB = pair.cutBToA = true;
    pair.RunUntil([] { return false; }, 2000);
    EXPECT_GT(pair.a.PendingBytes(), 0u);

    pair.a.Abort(pair.now);
    EXPECT_EQ(pair.a.PendingBytes(), 0u);
    pair.cutAToB = pair.cutBToA = false;
    const size_t before = pair.atB.packets.size();
    pair.a.QueueCommand(QUEL_CMD_IDENTIFY, QUEL_CONTROL_PID, 0, pair.now);
    ASSERT_TRUE(pair.Drain(2000));
    ASSERT_EQ(pair.atB.packets.size(), before + 1);
    EXPECT_EQ(pair.atB.packets.back().type, QUEL_CMD_IDENTIFY);
    // What did arrive of the dropped record is its beginning, unchanged.
    std::vector<uint8_t> got = pair.atB.Stream(QUEL_TYPE_SETUP);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), record.begin()));
}

TEST(LinkEngine, SilentPeerSlowsThePollsAndTheTransferResumes)
{
    EnginePair pair;
    std::vector<uint8_t> record = Pattern(3000, 12);
    pair.cutAToB = true;
    pair.a.QueueData(QUEL_TYPE_SETUP, 0, 0, record.data(), record.size(), pair.now);
    pair.RunUntil([] { return false; }, 20000);
    EXPECT_TRUE(pair.a.IsStalled());
    // 10 fast attempts (300 ms), then one every 2 s.
    uint64_t attempts = pair.a.Stats().syncsOut + pair.a.Stats().pollsOut;
    EXPECT_GE(attempts, 13u);
    EXPECT_LE(attempts, 20u);

    pair.cutAToB = false;
    ASSERT_TRUE(pair.Drain(5000));
    EXPECT_FALSE(pair.a.IsStalled());
    EXPECT_EQ(pair.atB.Stream(QUEL_TYPE_SETUP), record);
}

TEST(LinkEngine, PeerRestartMidTransfer)
{
    EnginePair pair;
    std::vector<uint8_t> record = Pattern(6000, 13);
    pair.a.QueueData(QUEL_TYPE_SETUP, 0, 0, record.data(), record.size(), pair.now);
    pair.RunUntil([&] { return pair.atB.packets.size() >= 3; }, 1000);
    pair.RestartB();
    pair.atB = PacketLog();
    ASSERT_TRUE(pair.Drain(5000));
    // The restarted peer follows the sender's numbering; later commands arrive once.
    pair.a.QueueCommand(QUEL_CMD_STOP, QUEL_CONTROL_PID, 0, pair.now);
    ASSERT_TRUE(pair.Drain(2000));
    ASSERT_FALSE(pair.atB.packets.empty());
    EXPECT_EQ(pair.atB.packets.back().type, QUEL_CMD_STOP);
    EXPECT_EQ(std::count_if(pair.atB.packets.begin(), pair.atB.packets.end(),
                  [](const LoggedPacket& p) { return p.type == QUEL_CMD_STOP; }),
        1);
}
