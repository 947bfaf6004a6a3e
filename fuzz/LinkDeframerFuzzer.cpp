// Feeds arbitrary line bytes, in pieces whose sizes come from the input, to
// the deframer and to a protocol engine that has data of its own queued (so
// that forged acknowledgements, polls and syncs reach the sender too). Every
// frame found must encode back to itself; delivered packets are copied into
// small buffers exactly as the link copies them.

#include "quelio/LinkDeframer.h"
#include "quelio/LinkEngine.h"
#include "quelio/LinkFrame.h"
#include "quelio/PacketTarget.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pieceSeed = data[0];
    ++data;
    --size;

    CLinkDeframer deframer;
    CLinkTiming timing;
    timing.window = 1 + pieceSeed % 16;
    timing.maxData = 16 + pieceSeed;
    CLinkEngine engine(timing);
    static uint8_t buffer1[88], buffer2[88];
    engine.SetPacketSink([](const CLinkPacket& packet) {
        CPacketTarget target
            = ChoosePacketTarget(buffer1, buffer2, sizeof buffer1, packet.control, packet.offset, packet.length);
        if (target.buffer && target.count)
            std::memcpy(target.buffer + target.at, packet.data, target.count);
    });
    static const std::vector<uint8_t> outgoing(3000, 0x5A);
    engine.QueueData(1, 0, 100, outgoing.data(), outgoing.size(), 0);
    engine.QueueCommand(0x8A, 0x40, 0, 0);
    engine.QueueData(7, 0x20, 0, outgoing.data(), 218, 0);
    const size_t queued = engine.PendingBytes();
    // What a trace of the line is told must describe a possible frame, or a
    // damaged content no longer than any content is kept.
    auto checkHeader = [](LinkFrameKind kind, size_t length) {
        if (kind < LinkFrameKind::Data || kind > LinkFrameKind::Sync || length > kLinkMaxData
            || (kind != LinkFrameKind::Data && length != 0))
            std::abort();
    };
    auto checkDamage = [&](bool headerKnown, LinkFrameKind kind, size_t length, size_t contentSize) {
        if (contentSize == 0 || contentSize > kLinkMaxContent + 2 || (headerKnown && kind != LinkFrameKind::Data)
            || (!headerKnown && length != 0))
            std::abort();
        checkHeader(kind, length);
    };
    // The observer hears of every content the deframer counts as damaged.
    uint64_t damages = 0;
    deframer.SetDamageObserver([&](const CLinkDeframer::Damage& damage) {
        ++damages;
        checkDamage(damage.headerKnown, damage.header.kind, damage.length, damage.size);
    });
    engine.SetFrameObserver([&](const CLinkFrameEvent& event) {
        if (event.crcOk)
            checkHeader(event.kind, event.length);
        else if (event.sent)
            std::abort();
        else
            checkDamage(event.fieldsKnown, event.kind, event.length, event.size);
    });

    int64_t now = 0;
    size_t at = 0;
    unsigned step = pieceSeed;
    CLinkFrame frame;
    std::vector<uint8_t> encoded;
    while (at < size) {
        step = step * 1103515245u + 12345u;
        size_t piece = std::min<size_t>(1 + (step >> 16) % 64, size - at);
        deframer.Feed(data + at, piece);
        engine.Receive(data + at, piece, now);
        at += piece;
        now += (step >> 8) % 400;
        engine.Tick(now);
        if ((step >> 24) % 5 == 0)
            deframer.Resync();
        while (deframer.Next(frame)) {
            // A frame found (mended or not) encodes to a content that reads
            // back as the same frame.
            encoded.clear();
            AppendLinkContent(encoded, frame.kind, frame.seq, frame.type, frame.control, frame.offset,
                frame.data.data(), frame.data.size(), frame.repairable);
            CLinkFrame again;
            if (frame.data.size() > kLinkMaxData
                || ParseLinkContent(encoded.data(), encoded.size(), &again) != LinkParse::Valid
                || again.data != frame.data || again.seq != frame.seq || again.offset != frame.offset
                || again.kind != frame.kind || again.type != frame.type || again.control != frame.control)
                std::abort();
            // Repairing a valid content leaves it as it is.
            std::vector<uint8_t> copy = encoded;
            if (frame.repairable && (!RepairLinkContent(copy) || copy != encoded))
                std::abort();
        }
        if (engine.PendingBytes() > queued)
            std::abort();
        engine.TakeOutput();
    }
    while (deframer.HasPartial()) {
        deframer.Resync();
        while (deframer.Next(frame)) { }
    }
    if (damages != deframer.DamagedFrames())
        std::abort();
    engine.Tick(now + 100000);
    return 0;
}
