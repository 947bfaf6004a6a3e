// The trace of the line: the engine reports every frame it puts out and takes
// in, and every content dropped as damaged, each as one trace line.

#include "quelio/LinkTrace.h"
#include "quelio/LinkEngine.h"
#include "quelio/LinkFrame.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<CString> Traced(CLinkEngine& engine, const std::vector<uint8_t>& bytes)
{
    std::vector<CString> lines;
    engine.SetFrameObserver([&](const CLinkFrameEvent& frame) { lines.push_back(CLinkTrace::Describe(frame)); });
    engine.Receive(bytes.data(), bytes.size(), 0);
    engine.Tick(1000); // the line has gone quiet: nothing is held back
    engine.SetFrameObserver({});
    return lines;
}

} // namespace

TEST(LinkTrace, FramesInAndOutWithTheirCrcVerdict)
{
    const uint8_t data[5] = { 1, 2, 3, 4, 5 };
    std::vector<uint8_t> line;
    AppendLinkFrame(line, LinkFrameKind::Sync, 0, 0, 0, 7, nullptr, 0);
    AppendLinkFrame(line, LinkFrameKind::Data, 0, 0x8A, 0x80, 0, data, sizeof data);
    // A data frame with one data bit flipped, then a good one after it.
    std::vector<uint8_t> damaged;
    AppendLinkFrame(damaged, LinkFrameKind::Data, 1, 0x06, 0x00, 512, data, sizeof data);
    const auto at = std::search(damaged.begin(), damaged.end(), data, data + sizeof data);
    ASSERT_NE(at, damaged.end());
    at[2] ^= 0x10;
    line.insert(line.end(), damaged.begin(), damaged.end());
    AppendLinkFrame(line, LinkFrameKind::Data, 1, 0x06, 0x80, 512, data, sizeof data);

    CLinkEngine engine;
    const std::vector<CString> lines = Traced(engine, line);
    const std::vector<CString> expected = {
        "in  sync seq=0   token=7 crc=ok",
        "in  data seq=0   type=0x8A control=0x80 offset=0 length=5 crc=ok",
        "in  data seq=1   type=0x06 control=0x00 offset=512 length=5 crc=BAD",
        "in  data seq=1   type=0x06 control=0x80 offset=512 length=5 crc=ok",
        // The answer to all of it: the next frame expected, nothing held, the sync's token.
        "out ack  seq=2   held=0x0000 token=7 crc=ok",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(engine.Stats().packetsIn, 2u); // the damaged frame is not delivered
}

// Contents without a DATA header whose check is right (noise, a damaged
// acknowledgement, a frame cut short) give no fields, only their size.
TEST(LinkTrace, DamagedContentsWithoutAHeaderCheckGiveOnlyTheirSize)
{
    std::vector<uint8_t> line = { kLinkFlag, 0x00, 0xA5, 0x17, 0xA5, 0xC3, 0x09, kLinkFlag }; // noise
    std::vector<uint8_t> ack;
    AppendLinkFrame(ack, LinkFrameKind::Ack, 3, 0x05, 0x00, 0, nullptr, 0);
    ack[1] ^= 0x01; // the sequence number: no check but the CRC covers it
    line.insert(line.end(), ack.begin(), ack.end());
    std::vector<uint8_t> cut;
    AppendLinkFrame(cut, LinkFrameKind::Poll, 3, 0, 0, 9, nullptr, 0);
    line.insert(line.end(), cut.begin(), cut.begin() + 7); // cut short
    CLinkEngine engine;
    const std::vector<CString> expected = {
        "in  ?    size=6 crc=BAD",
        "in  ?    size=10 crc=BAD",
        "in  ?    size=7 crc=BAD",
    };
    EXPECT_EQ(Traced(engine, line), expected);
    EXPECT_EQ(engine.Stats().framesIn, 0u);
}
