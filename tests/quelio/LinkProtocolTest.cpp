// The link protocol without any port: checks, frame codec, deframer and two
// protocol engines talking over a simulated line.

#include "LineNoise.h"
#include "PacketLog.h"

#include "quelio/LinkCrc.h"
#include "quelio/LinkDeframer.h"
#include "quelio/LinkEngine.h"
#include "quelio/LinkFrame.h"
#include "quelio/PacketTypes.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <deque>
#include <functional>
#include <numeric>
#include <random>

namespace {

std::vector<uint8_t> Encode(const CLinkFrame& frame, bool openingFlag = false)
{
    std::vector<uint8_t> bytes;
    AppendLinkFrame(bytes, frame, openingFlag);
    return bytes;
}

// The frame before escaping and without flags, its CRC in the last kLinkCrcSize bytes, so that a
// test can alter a field and give it to ParseLinkContent.
std::vector<uint8_t> Content(const CLinkFrame& frame)
{
    std::vector<uint8_t> bytes;
    AppendLinkContent(bytes, frame.kind, frame.seq, frame.type, frame.control, frame.offset, frame.data.data(),
        frame.data.size(), frame.repairable);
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
    // Bytes run 3, 10, 17 and on, modulo 256. As 7 is odd, no value comes back within 256 bytes,
    // so shifted or swapped data shows up.
    for (size_t i = 0; i < length; ++i)
        frame.data[i] = static_cast<uint8_t>(i * 7 + 3);
    return frame;
}

std::vector<uint8_t> Pattern(size_t length, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(rng());
    return bytes;
}

// Every frame a deframer finds in the bytes, the quiet line at the end included.
std::vector<CLinkFrame> Deframe(const std::vector<uint8_t>& line, CLinkDeframer* used = nullptr)
{
    CLinkDeframer local;
    CLinkDeframer& deframer = used ? *used : local;
    deframer.Feed(line.data(), line.size());
    std::vector<CLinkFrame> got;
    CLinkFrame frame;
    while (deframer.Next(frame))
        got.push_back(frame);
    // Resync gives up waiting for the closing flag, which may release frames or leave a shorter
    // rest, hence the inner loop and another round. The outer loop ends only if the Resync calls
    // use up what is held.
    while (deframer.HasPartial()) {
        deframer.Resync();
        while (deframer.Next(frame))
            got.push_back(frame);
    }
    return got;
}

bool Same(const CLinkFrame& a, const CLinkFrame& b)
{
    return a.kind == b.kind && a.seq == b.seq && a.type == b.type && a.control == b.control && a.offset == b.offset
        && a.data == b.data;
}

} // namespace

TEST(LinkCrc, CheckValues)
{
    // The customary input for CRC check values. The loop below passes the first piece's result as
    // the start value of the second; splits 0 and 9 make one piece empty, which must leave the
    // running value as it was.
    const auto* check = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(LinkCrc32c(check, 9), kLinkCrc32Check);
    EXPECT_EQ(kLinkCrc32Check, 0xE3069283u);
    EXPECT_EQ(LinkCrc8(check, 9), kLinkCrc8Check);
    EXPECT_EQ(LinkCrc16(check, 9), kLinkCrcCheck);
    // Continuing over pieces gives the same value as one pass, at any split.
    for (size_t split = 0; split <= 9; ++split)
        EXPECT_EQ(LinkCrc32c(check + split, 9 - split, LinkCrc32c(check, split)), kLinkCrc32Check) << split;
}

struct FrameCase
{
    LinkFrameKind kind;
    uint8_t seq, type, control;
    uint16_t offset;
    size_t length;
    bool repairable;
};

// GoogleTest finds this by the argument's type and prints it in place of the raw bytes when a case
// fails.
void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << "type " << static_cast<int>(c.type) << ", " << c.length << " bytes";
}

// Holds no state. The plain tests below share only the name: the parameterised ones run as
// Frames/LinkFrameCodec, so the two kinds do not clash in one suite.
class LinkFrameCodec : public ::testing::TestWithParam<FrameCase>
{ };

// A frame reads back as sent; no bit flipped on the line ever gives another
// frame: a repairable frame is mended, any other one is dropped.
TEST_P(LinkFrameCodec, RoundTripAndEveryBitFlip)
{
    const FrameCase& c = GetParam();
    CLinkFrame frame = DataFrame(c.seq, c.type, c.control, c.offset, c.length);
    frame.kind = c.kind;
    frame.repairable = c.repairable;
    // Data full of the bytes the line reserves.
    for (size_t i = 0; i < frame.data.size(); i += 3)
        frame.data[i] = i % 2 ? kLinkFlag : kLinkEscape;
    // By now every third data byte is reserved, in turn escape at 0, flag at 3, escape at 6.
    // Escaping must hide them all, or a flag in the data would end the frame early; hence the one
    // flag counted here is the closing one.
    const std::vector<uint8_t> bytes = Encode(frame);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), kLinkFlag), 1);
    EXPECT_EQ(bytes.back(), kLinkFlag);

    std::vector<CLinkFrame> got = Deframe(bytes);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(Same(got[0], frame));
    EXPECT_EQ(got[0].repairable, c.repairable);

    // The closing flag is left alone. A flip can also make a flag or an escape out of another
    // byte, so the frame may fall into pieces; at most one frame may come out, and then unchanged.
    // An empty result is accepted here even for a repairable frame: the share mended is measured
    // by RepairsOneDamagedByteAndNeverDeliversAWrongFrame.
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> damaged = bytes;
            damaged[i] ^= static_cast<uint8_t>(1 << bit);
            CLinkDeframer deframer;
            got = Deframe(damaged, &deframer);
            ASSERT_LE(got.size(), 1u) << "byte " << i << " bit " << bit;
            if (!got.empty()) {
                ASSERT_TRUE(Same(got[0], frame)) << "byte " << i << " bit " << bit;
            }
        }
}

// The cases take in the ends of the ranges: no data and kLinkMaxData bytes, offsets 0 and 65535,
// sequence numbers 0 and 255. Headers holding 0x7E and 0x7D show that type, control and offset are
// escaped like data.
INSTANTIATE_TEST_SUITE_P(Frames, LinkFrameCodec,
    ::testing::Values(FrameCase { LinkFrameKind::Data, 0, 3, 0xC0, 0, 88, false },
        FrameCase { LinkFrameKind::Data, 255, 0x8A, 0x40, 0xFFFF, 0, false },
        FrameCase { LinkFrameKind::Data, 17, 1, 0x80, 2250, 1, true },
        FrameCase { LinkFrameKind::Data, 200, 9, 0x20, 9216, kLinkMaxData, true },
        FrameCase { LinkFrameKind::Data, 200, 0x7E, 0x7D, 0x7E7D, 40, true },
        FrameCase { LinkFrameKind::Ack, 42, 0x7E, 0x7D, 7, 0, false },
        FrameCase { LinkFrameKind::Poll, 1, 0, 0, 65535, 0, false },
        FrameCase { LinkFrameKind::Sync, 128, 0, 0, 1, 0, false }));

// The example frames of the protocol document, byte for byte.
TEST(LinkFrameCodec, DocumentedExampleFrames)
{
    const uint8_t data[] = { 1, 2, 3, 0x7E };
    struct Case
    {
        LinkFrameKind kind;
        uint8_t seq, type, control;
        uint16_t offset;
        size_t length;
        bool repairable;
        std::vector<uint8_t> line;
    };
    // Offsets travel low byte first: 0x08CA goes out as CA 08 and 0x1234 as 34 12. In the data
    // frame of four bytes the last one, 0x7E, becomes 7D 5E. Ends that follow the document depend
    // on these bytes, so a mismatch here means that the format has changed.
    const Case cases[] = {
        { LinkFrameKind::Sync, 0, 0x00, 0x00, 0x0001, 0, false,
            { 0x7E, 0x24, 0x00, 0x00, 0x00, 0x01, 0x00, 0x07, 0xC5, 0x89, 0x73, 0x7E } },
        { LinkFrameKind::Ack, 0, 0x00, 0x00, 0x0001, 0, false,
            { 0x7E, 0x22, 0x00, 0x00, 0x00, 0x01, 0x00, 0xB3, 0x52, 0xF0, 0x1A, 0x7E } },
        { LinkFrameKind::Data, 0, 0x8A, 0x40, 0x0000, 0, false,
            { 0x7E, 0x21, 0x00, 0x8A, 0x40, 0x00, 0x00, 0x00, 0x00, 0x44, 0x2A, 0xE2, 0x6C, 0x46, 0x7E } },
        { LinkFrameKind::Ack, 1, 0x00, 0x00, 0x0000, 0, false,
            { 0x7E, 0x22, 0x01, 0x00, 0x00, 0x00, 0x00, 0x68, 0xA5, 0x43, 0x31, 0x7E } },
        { LinkFrameKind::Data, 7, 0x01, 0x80, 0x08CA, 4, true,
            { 0x7E, 0x29, 0x07, 0x01, 0x80, 0xCA, 0x08, 0x04, 0x00, 0x7B, 0x01, 0x02, 0x03, 0x7D, 0x5E, 0x79, 0xC9,
                0xD0, 0xE2, 0x7A, 0xDC, 0x3F, 0x7E } },
        { LinkFrameKind::Ack, 5, 0x05, 0x00, 0x0000, 0, false,
            { 0x7E, 0x22, 0x05, 0x05, 0x00, 0x00, 0x00, 0x93, 0x80, 0x61, 0x77, 0x7E } },
        { LinkFrameKind::Poll, 5, 0x00, 0x00, 0x1234, 0, false,
            { 0x7E, 0x23, 0x05, 0x00, 0x00, 0x34, 0x12, 0x06, 0xB4, 0x97, 0xC1, 0x7E } },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> line;
        AppendLinkFrame(line, c.kind, c.seq, c.type, c.control, c.offset, data, c.length, c.repairable, true);
        EXPECT_EQ(line, c.line) << int(c.kind) << " " << int(c.seq);
    }
}

TEST(LinkFrameCodec, StructuralErrorsAreInvalidEvenWithAGoodCrc)
{
    // Writes the CRC of all that precedes it over the last kLinkCrcSize bytes, low byte first.
    // Without a good CRC each case would be refused for damage, and the test would say nothing
    // about the structure checks.
    auto withCrc = [](std::vector<uint8_t> content) {
        const size_t body = content.size() - kLinkCrcSize;
        const uint32_t crc = LinkCrc32c(content.data(), body);
        for (int i = 0; i < 4; ++i)
            content[body + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
        return content;
    };
    const std::vector<uint8_t> data = Content(DataFrame(1, 7, 0, 0, 4));
    const std::vector<uint8_t> sync = Content(CLinkFrame { LinkFrameKind::Sync, 3, 0, 0, 9, {}, false });
    struct Case
    {
        const char* what;
        std::vector<uint8_t> content;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, std::vector<uint8_t> base, const std::function<void(std::vector<uint8_t>&)>& f) {
        f(base);
        cases.push_back({ what, withCrc(base) });
    };
    // The first byte carries the version in its high digit and the kind, 1 to 4, in its low one,
    // with kLinkRepairBit on top; 0 and 5 lie just outside.
    add("kind 0", sync, [](auto& b) { b[0] = 0x20; });
    add("kind 5", sync, [](auto& b) { b[0] = 0x25; });
    add("poll with a type", sync, [](auto& b) { b[0] = 0x23, b[2] = 1; });
    add("sync with the repair bit", sync, [](auto& b) { b[0] |= kLinkRepairBit; });
    add("ack one byte longer", sync, [](auto& b) { b[0] = 0x22, b.insert(b.begin() + 6, 0); });
    add("data header check wrong", data, [](auto& b) { b[8] ^= 1; });
    // The length says 5 while 4 data bytes follow. Its header check is made good again, so that
    // the disagreement with the size is all that is left to find.
    add("data length one more", data, [](auto& b) { b[6] = 5, b[8] = LinkCrc8(b.data(), 8); });
    // 0x0401 is 1025. The content is resized to match, 9 bytes of header, 1025 of data and 4 of
    // CRC, so nothing but the limit can refuse it.
    add("data length over the limit", data,
        [](auto& b) { b[6] = 0x01, b[7] = 0x04, b[8] = LinkCrc8(b.data(), 8), b.resize(9 + 1025 + 4); });
    add("data frame as short as a sync", data, [](auto& b) { b.resize(kLinkControlSize); });
    for (const Case& c : cases)
        EXPECT_EQ(ParseLinkContent(c.content.data(), c.content.size(), nullptr), LinkParse::Invalid) << c.what;

    // A good CRC over a frame of another version: recognised as such.
    std::vector<uint8_t> v3 = sync;
    // High digit 3, kind 4: a sync of version 3. It is told apart from damage because its CRC is
    // right.
    v3[0] = 0x34;
    v3 = withCrc(v3);
    int version = 0;
    EXPECT_EQ(ParseLinkContent(v3.data(), v3.size(), nullptr, &version), LinkParse::OtherVersion);
    EXPECT_EQ(version, 3);
}

TEST(LinkDeframer, FindsEveryFrameAmongGarbageInAnyPieces)
{
    std::mt19937 rng(7);
    std::vector<CLinkFrame> sent;
    std::vector<uint8_t> line;
    for (int i = 0; i < 60; ++i) {
        // Garbage rich in flags, escapes and plausible frame starts, as noise
        // on an idle line; the frame after it opens with a flag.
        for (int g = static_cast<int>(rng() % 30); g > 0; --g) {
            uint32_t r = rng() % 4;
            line.push_back(r == 0 ? kLinkFlag : r == 1 ? kLinkEscape : r == 2 ? 0x21 : static_cast<uint8_t>(rng()));
        }
        // The cut leaves out at least the closing flag, so the next frame's opening flag must end
        // the piece. Its sequence number 99 is used by none of the 60 real frames, so it would be
        // noticed if it were delivered.
        if (i % 7 == 3) {
            // A frame cut short, as when the line dropped its end.
            std::vector<uint8_t> cut = Encode(DataFrame(99, 1, 0, 0, 100), true);
            line.insert(line.end(), cut.begin(), cut.begin() + static_cast<long>(rng() % cut.size()));
        }
        sent.push_back(DataFrame(
            static_cast<uint8_t>(i), static_cast<uint8_t>(i % 16), 0x40, static_cast<uint16_t>(i), rng() % 300));
        sent.back().repairable = i % 2;
        std::vector<uint8_t> bytes = Encode(sent.back(), true);
        line.insert(line.end(), bytes.begin(), bytes.end());
    }

    for (int split = 0; split < 3; ++split) {
        CLinkDeframer deframer;
        std::vector<CLinkFrame> got;
        CLinkFrame frame;
        for (size_t at = 0; at < line.size();) {
            // One byte at a time, the whole line at once, then random pieces of 1 to 97 bytes: the
            // frames found must not depend on how reads divide the line.
            size_t piece = split == 0 ? 1 : split == 1 ? line.size() : 1 + rng() % 97;
            piece = std::min(piece, line.size() - at);
            deframer.Feed(line.data() + at, piece);
            at += piece;
            while (deframer.Next(frame))
                got.push_back(frame);
        }
        EXPECT_FALSE(deframer.HasPartial());
        ASSERT_EQ(got.size(), sent.size()) << "split " << split;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(Same(got[i], sent[i])) << i;
    }
}

TEST(LinkDeframer, FrameThatLostItsClosingFlagIsTakenWhenTheLineGoesQuiet)
{
    const CLinkFrame sent = DataFrame(3, 3, 0x40, 0, 10);
    std::vector<uint8_t> bytes = Encode(sent, true);
    bytes.pop_back();
    CLinkDeframer deframer;
    deframer.Feed(bytes.data(), bytes.size());
    CLinkFrame frame;
    EXPECT_FALSE(deframer.Next(frame));
    EXPECT_TRUE(deframer.HasPartial());
    deframer.Resync();
    ASSERT_TRUE(deframer.Next(frame));
    EXPECT_TRUE(Same(frame, sent));
    EXPECT_FALSE(deframer.HasPartial());
    // A piece that is no frame is dropped.
    const uint8_t junk[] = { 0x21, 5, 6 };
    deframer.Feed(junk, sizeof junk);
    EXPECT_FALSE(deframer.Next(frame));
    deframer.Resync();
    EXPECT_FALSE(deframer.Next(frame));
    EXPECT_FALSE(deframer.HasPartial());
}

// One byte lost, gained or changed anywhere on the line: a frame with the
// repair check comes out exactly as sent, one without it not at all. Two
// damaged bytes never give a wrong frame.
TEST(LinkDeframer, RepairsOneDamagedByteAndNeverDeliversAWrongFrame)
{
    std::mt19937 rng(11);
    for (bool repairable : { true, false })
        for (size_t length : { size_t(0), size_t(1), size_t(37), size_t(300) }) {
            CLinkFrame sent = DataFrame(9, 1, 0x80, 90, length);
            sent.data = Pattern(length, static_cast<uint32_t>(length));
            sent.repairable = repairable;
            const std::vector<uint8_t> bytes = Encode(sent, true);
            uint64_t mended = 0, cases = 0;
            // Both end flags stay whole; each position between them loses, gains or changes a
            // byte. The inserted byte is random, while the XOR value lies between 1 and 255, as 0
            // would change nothing.
            for (size_t i = 1; i + 1 < bytes.size(); ++i)
                for (int damage = 0; damage < 3; ++damage) {
                    std::vector<uint8_t> line = bytes;
                    if (damage == 0)
                        line.erase(line.begin() + static_cast<long>(i));
                    else if (damage == 1)
                        line.insert(line.begin() + static_cast<long>(i), size_t(1), static_cast<uint8_t>(rng()));
                    else
                        line[i] = static_cast<uint8_t>(line[i] ^ (1 + rng() % 255));
                    // A second damage now and then.
                    if (i % 5 == 0 && line.size() > 4)
                        line[1 + rng() % (line.size() - 2)] ^= static_cast<uint8_t>(1 + rng() % 255);
                    std::vector<CLinkFrame> got = Deframe(line);
                    ++cases;
                    ASSERT_LE(got.size(), 1u);
                    if (!got.empty()) {
                        ASSERT_TRUE(Same(got[0], sent)) << length << " at " << i << " damage " << damage;
                        ++mended;
                    }
                }
            // At every fifth position a second damage is done as well, so about 80 percent of the
            // cases have a single damaged byte; 0.7 leaves room for those among them that cannot
            // be mended.
            if (repairable)
                EXPECT_GT(double(mended) / double(cases), 0.7) << length; // flags and escapes hit aside
            else
                EXPECT_EQ(mended, 0u) << length;
        }
}

TEST(LinkDeframer, RecognisesAPeerOfTheOlderFraming)
{
    // A sync and an acknowledgement of the older framing, among other bytes.
    const std::vector<uint8_t> line = { 0x55, 0xA5, 0xC3, 0x04, 0, 0, 0, 0x01, 0, 0, 0, 0x49, 0x13, 0xA5, 0xC3, 0x02, 0,
        0, 0, 0x01, 0, 0, 0, 0xF6, 0x60 };
    // Passed in so that its counters outlive the call: both pieces start with A5 C3 and each is
    // counted, though neither is delivered as a frame.
    CLinkDeframer deframer;
    EXPECT_TRUE(Deframe(line, &deframer).empty());
    EXPECT_EQ(deframer.ForeignVersion(), 1);
    EXPECT_EQ(deframer.ForeignFrames(), 2u);
    // Random bytes do not look like it.
    CLinkDeframer quiet;
    // In 100,000 random bytes the pair A5 C3 turns up about 1.5 times on average (100,000 /
    // 65,536), so a deframer that went by the pair alone would be likely to fail here.
    Deframe(Pattern(100000, 3), &quiet);
    EXPECT_EQ(quiet.ForeignVersion(), 0);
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
        // The new engine knows nothing of the session, as after a power cut, and the sink went
        // with the old one. The log is kept; a test that wants it empty clears it.
        b = CLinkEngine(m_timing);
        b.SetPacketSink([this](const CLinkPacket& p) { atB.Add(p); });
    }

    void Step()
    {
        ++now;
        a.Tick(now);
        b.Tick(now);
        // The line has no speed limit: all output taken arrives within the step. As this direction
        // goes first, what b answers to it can be back at a in the same millisecond, while a's
        // next output waits for the following step.
        Carry(a, b, aToB, cutAToB);
        Carry(b, a, bToA, cutBToA);
    }

    // Runs until done() or maxMs of simulated time; true when done.
    bool RunUntil(const std::function<bool()>& done, int64_t maxMs)
    {
        // done is asked before each step and once after the last, so a condition met in the final
        // millisecond counts. Tests also use it as a probe that looks at the engines at each step.
        for (int64_t end = now + maxMs; now < end;) {
            if (done())
                return true;
            Step();
        }
        return done();
    }
    bool Drain(int64_t maxMs)
    {
        // Tests wait with this for commands as well, so a queued command has to count as pending
        // though it carries no data.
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
        // Taken even when the line is cut, so these bytes are lost and do not turn up once the
        // line is back.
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
                // Column 1 on detector 1 is place 4, its library at 9000 and record 2 of it at
                // 9180. Columns are the outer loop, so places are sent as 0, 3, 1, 4, 2, 5:
                // offsets jump between libraries, and the records within one are contiguous.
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
            // A type that did not arrive is a mismatch. The comparison takes as many bytes as
            // expected holds, so the log's table must be at least that long.
            return found != log.tables.end() && std::equal(expected.begin(), expected.end(), found->second.begin());
        };
        return table(QUEL_TYPE_ASSAY_HEADER, header) && table(QUEL_TYPE_METHOD, methods)
            && table(QUEL_TYPE_INT_METHOD, intMethods) && table(QUEL_TYPE_LIBRARY, libraries);
    }
};

TEST(LinkEngine, LargeRecordTravelsInPacketsWithTheLastMarked)
{
    CLinkTiming timing;
    timing.maxData = 512;
    EnginePair pair(timing);
    // 2000 bytes at 512 a packet are three full ones and one of 464.
    std::vector<uint8_t> record = Pattern(2000, 9);
    pair.b.QueueData(QUEL_TYPE_LIVE_SAMPLES, 0x20, 0, record.data(), record.size(), pair.now);
    ASSERT_TRUE(pair.Drain(1000));

    const auto& packets = pair.atA.packets;
    ASSERT_EQ(packets.size(), 4u);
    const uint16_t offsets[] = { 0, 512, 1024, 1536 };
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].type, QUEL_TYPE_LIVE_SAMPLES);
        EXPECT_EQ(packets[i].offset, offsets[i]);
        // The caller's control byte stays on each packet and the last adds 0x80, so 0x20 becomes
        // 0xA0.
        EXPECT_EQ(packets[i].control, i + 1 == packets.size() ? 0xA0 : 0x20) << i;
    }
    EXPECT_EQ(pair.atA.Stream(QUEL_TYPE_LIVE_SAMPLES), record);
}

TEST(LinkEngine, ContiguousRecordsShareFramesAndRunsEndWithTheLastBit)
{
    CLinkTiming timing;
    timing.maxData = 512;
    EnginePair pair(timing);
    // 25 records of 90 bytes are 2250 bytes, sent as four frames of 512 and one of 202; the cuts
    // pay no heed to the borders of the records.
    std::vector<uint8_t> table = Pattern(25 * 90, 5);
    for (int j = 0; j < 25; ++j)
        pair.a.QueueData(QUEL_TYPE_LIBRARY, 0, 2250 + j * 90, table.data() + j * 90, 90, pair.now);
    // A gap in the offsets, another control byte or a command each end a run.
    pair.a.QueueData(QUEL_TYPE_LIBRARY, 0, 9000, table.data(), 90, pair.now);
    // 9090 follows directly on 9000 + 90, so the changed control byte is all that ends the run.
    // 9180 likewise follows 9090 + 90 and is parted from it by the command alone.
    pair.a.QueueData(QUEL_TYPE_LIBRARY, 0x20, 9090, table.data(), 90, pair.now);
    pair.a.QueueCommand(QUEL_CMD_START, QUEL_CONTROL_PID, 2, pair.now);
    pair.a.QueueData(QUEL_TYPE_LIBRARY, 0x20, 9180, table.data(), 90, pair.now);
    // Queued before the link ran: all of it is framed together.
    ASSERT_TRUE(pair.Drain(1000));

    std::vector<std::pair<uint16_t, uint8_t>> got;
    for (const auto& p : pair.atB.packets)
        got.emplace_back(p.offset, p.control);
    // The first run ends with the frame at 4298 = 2250 + 4 * 512, which has the last bit. Entry 7
    // is the command, whose offset field carries its argument 2.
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
    // 0xFFF8 + 8 is 0x10000, so the last byte sits at 0xFFFF and just fits; one further on, it
    // would need an offset that 16 bits cannot hold.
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
    // Both directions count, acknowledgements included. 13,826 / 0.9 is about 15,362, which leaves
    // some 1,536 bytes for headers, checks, escapes, syncs and acknowledgements.
    double line = double(pair.a.Stats().bytesOut + pair.b.Stats().bytesOut);
    EXPECT_GT(double(assay.Size()) / line, 0.9);
}

struct NoiseCase
{
    double bitErrorRate, dropRate, duplicateRate, garbageRate;
    uint32_t seed;
};

void PrintTo(const NoiseCase& c, std::ostream* os)
{
    *os << "ber " << c.bitErrorRate << " drop " << c.dropRate << " dup " << c.duplicateRate << " garbage "
        << c.garbageRate;
}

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
    // A command follows each offset divisible by 900. The header, the first method, the first
    // integration method and the first library record all sit at 0, so the keys begin 0, 0, 0, 0,
    // 900, 1800: equal values in a row are right here, and it is the whole list that shows a lost
    // or doubled command.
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
    // Matches cannot see a repeat, since the same bytes put at the same offset change nothing; the
    // stream, in order of arrival, grows by it.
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

// At a bit error rate of 1e-3, 1000 bytes on the line have 8 flipped bits on average, so a long
// frame rarely gets through whole; at 1e-4 it is 0.8. The fifth case has no losses and tests
// doubled and inserted bytes alone.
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
    // Taken after the abort: the command must then be the one new packet, with nothing of the old
    // record coming in late.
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
    // On the schedule tested further down, attempts fall at 0, 300 and so on to 3000 ms, then at
    // 5000 to 19000 every 2 s: 11 + 8 = 19.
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
    // Emptied so that it shows what the new engine delivers. How much of the record that is, the
    // test leaves open.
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

// Rule 7 to the millisecond: the first ten unanswered syncs or polls are each
// followed by the acknowledgement timeout, later ones by 2 s.
TEST(LinkEngine, UnansweredSyncsAndPollsRepeatOnTheDocumentedSchedule)
{
    const std::vector<uint8_t> record = Pattern(300, 21);
    for (bool poll : { false, true }) {
        EnginePair pair;
        if (poll) {
            // Synchronised first, then the line dies with data in flight.
            pair.a.QueueCommand(QUEL_CMD_IDENTIFY, QUEL_CONTROL_PID, 0, pair.now);
            ASSERT_TRUE(pair.Drain(1000));
        }
        pair.cutAToB = pair.cutBToA = true;
        const int64_t start = pair.now;
        pair.a.QueueData(QUEL_TYPE_SETUP, 0, 0, record.data(), record.size(), pair.now);
        std::vector<int64_t> sent;
        // In the poll round earlier attempts may be in the sum already, so changes are watched and
        // not the value. In the sync round a sum above 0 here means that queueing itself sent the
        // sync, at time 0.
        uint64_t count = pair.a.Stats().syncsOut + pair.a.Stats().pollsOut;
        if (count && !poll)
            sent.push_back(0);
        pair.RunUntil(
            [&] {
                const uint64_t now = pair.a.Stats().syncsOut + pair.a.Stats().pollsOut;
                if (now != count) {
                    sent.push_back(pair.now - start);
                    count = now;
                }
                return false;
            },
            10000);
        // A sync goes out at once; a poll when the data frame has waited 300 ms.
        const int64_t first = poll ? 300 : 0;
        // Syncs are due at 0, 300 and on to 3000, then 5000, 7000 and 9000 ms; polls at 300 to
        // 3300, then 5300, 7300 and 9300. There are 11 entries at 300 ms spacing because ten waits
        // lie between them.
        std::vector<int64_t> expected;
        for (int i = 0; i < 11; ++i)
            expected.push_back(first + 300 * i);
        for (int64_t t = expected.back() + 2000; t < 10000; t += 2000)
            expected.push_back(t);
        EXPECT_EQ(sent, expected) << (poll ? "polls" : "syncs");
        EXPECT_TRUE(pair.a.IsStalled());
    }
}

// A peer of the older framing: nothing it sends is taken, nothing it would
// take is sent, and the engine says what is wrong.
TEST(LinkEngine, PeerOfTheOlderFramingIsRefusedWithAClearMessage)
{
    CLinkEngine engine;
    int delivered = 0;
    engine.SetPacketSink([&](const CLinkPacket&) { ++delivered; });
    EXPECT_EQ(engine.PeerVersionProblem(), "");
    // Its sync, then a data frame with the Identify command, in the old layout.
    const std::vector<uint8_t> old = { 0xA5, 0xC3, 0x04, 0, 0, 0, 0x01, 0, 0, 0, 0x49, 0x13, 0xA5, 0xC3, 0x01, 0, 0x8A,
        0x40, 0, 0, 0, 0, 0x88, 0x25 };
    engine.Receive(old.data(), old.size(), 0);
    engine.Tick(1000);
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(engine.TakeOutput().empty()); // no acknowledgement of anything
    EXPECT_EQ(engine.ForeignVersion(), 1);
    EXPECT_EQ(engine.PeerVersionProblem(),
        "The other end speaks version 1 of the link protocol; this end speaks version 2. Its frames are ignored "
        "until both ends speak the same version.");
}
